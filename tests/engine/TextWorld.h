#pragma once
// A report for the text and band tests of the engine: one page of paper
// 256, 100 x 100 mm with 10 mm margins (80 mm printable), fixed text
// metrics, bands and text objects made in a line, and the prepared pages
// read back through the dump.
#include "report/model/MeasureCanvas.h"
#include "tests/engine/FakeReportData.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/Handlers.h"

class TextWorld
{
public:
    TextWorld()
    {
        DQDefaultDrawCanvas()->SetMetrics(&Fixed);
        Report.FShowErrorMsg = false;
        Page = templateparts::AddPage(Report);
    }
    ~TextWorld() { DQDefaultDrawCanvas()->SetMetrics(nullptr); }

    template <class T> T *Band(const QString &aName, double aTopMM, double aHeightMM = 10)
    {
        return templateparts::AddBand<T>(Page, aName, aTopMM, aHeightMM);
    }
    // A text object of 30 x 5 mm at aLeftMM on the band.
    TDQMemoView *Memo(TDQBand *aBand, const QString &aName, const QString &aText, double aLeftMM = 1)
    {
        return templateparts::AddMemo(Page, aBand, aName, aText, aLeftMM);
    }
    // The texts of the objects called aName, in page order, "|" between pages.
    QString Texts(const QString &aName) { return templateparts::DumpTexts(Report, aName); }
    // "top+height" in whole millimetres of the objects called aName.
    QString Cells(const QString &aName) { return templateparts::DumpCells(Report, aName); }
    bool Build() { return Report.PrepareReport(); }

    TFixedTextMetrics Fixed;
    TDQReport Report;
    TDQReportPage *Page = nullptr;
};

// Rows of (Region, Amount) under the alias "Sales"; it hands out values
// only, which bound text objects show as text.
class Sales : public TableDataset
{
public:
    explicit Sales(QList<QList<Variant>> aRows) : TableDataset(nullptr, "Sales", {"Region", "Amount"}, std::move(aRows))
    {
        SetAliasName("Sales");
    }
};


#pragma once
// A report for the text and band tests of the engine: one page of paper
// 256, 100 x 100 mm with 10 mm margins (80 mm printable), fixed text
// metrics, bands and text objects made in a line, and the prepared pages
// read back through the dump.
#include <QStringList>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoView.h"
#include "tests/engine/FakeReportData.h"

class TextWorld
{
public:
    TextWorld()
    {
        DQDefaultDrawCanvas()->SetMetrics(&Fixed);
        Report.FShowErrorMsg = false;
        Page = new TDQReportPage(&Report, 256, 1000, 1000, 65535, dqpoPortrait);
        Report.Pages()->Append(Page);
        for (int i = 0; i < 4; ++i)
            Page->SetMargin(i, 10000);
    }
    ~TextWorld() { DQDefaultDrawCanvas()->SetMetrics(nullptr); }

    template <class T> T *Band(const QString &aName, double aTopMM, double aHeightMM = 10)
    {
        auto *b = new T;
        b->NeedCreateName = false;
        b->SetParentPage(Page);
        b->SetParentReport(&Report);
        b->SetName(aName);
        b->FmmTop = int32_t(aTopMM * 1000);
        b->FmmHeight = int32_t(aHeightMM * 1000);
        b->FmmWidth = 80000;
        return b;
    }
    // A text object of 30 x 5 mm at aLeftMM on the band.
    TDQMemoView *Memo(TDQBand *aBand, const QString &aName, const QString &aText, double aLeftMM = 1)
    {
        auto *m = new TDQMemoView;
        m->NeedCreateName = false;
        m->SetParentPage(Page);
        m->SetParentReport(&Report);
        m->SetName(aName);
        m->Memo()->SetText(aText);
        m->FmmLeft = int32_t(aLeftMM * 1000);
        m->FmmTop = aBand->FmmTop;
        m->FmmWidth = 30000;
        m->FmmHeight = 5000;
        return m;
    }
    // The texts of the objects called aName, in page order, "|" between pages.
    QString Texts(const QString &aName)
    {
        QStringList pages;
        for (const QString &line : DQDumpEndPages(&Report)) {
            if (line.startsWith(u"Page=")) {
                pages << QString();
                continue;
            }
            if (!line.contains(QStringLiteral(" Name=%1 ").arg(aName)))
                continue;
            pages.last() += line.mid(line.indexOf(u"Text=") + 5) + u',';
        }
        for (QString &p : pages)
            p.chop(1);
        return pages.join(u'|');
    }
    // "top+height" in whole millimetres of the objects called aName.
    QString Cells(const QString &aName)
    {
        QStringList out;
        for (const QString &line : DQDumpEndPages(&Report)) {
            if (!line.contains(QStringLiteral(" Name=%1 ").arg(aName)))
                continue;
            const int top = line.section(QStringLiteral("Top="), 1).section(u' ', 0, 0).toInt();
            const int height = line.section(QStringLiteral("Height="), 1).section(u' ', 0, 0).toInt();
            out << QStringLiteral("%1+%2").arg(top / 1000).arg(height / 1000);
        }
        return out.join(u' ');
    }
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

template <class F> TMethod Handler(F *aFn, TObject *aData)
{
    TMethod m;
    m.Code = reinterpret_cast<void (*)()>(aFn);
    m.Data = aData;
    return m;
}


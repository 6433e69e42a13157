#pragma once
// Small templates built in code for the engine tests: a 100 x 100 mm page
// with 10 mm margins (80 x 80 mm to print on), bands and text objects
// placed in millimetres, and the prepared pages read back from their dump.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <optional>
#include <string>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/Variables.h"
#include "tests/engine/FakeReportData.h"

namespace templateparts {

// Paper 256, 100 x 100 mm, margins 10 mm.
inline TDQReportPage *AddPage(TDQReport &r)
{
    auto *page = new TDQReportPage(&r, 256, 1000, 1000, 65535, dqpoPortrait);
    r.Pages()->Append(page);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    return page;
}

// Any object on the page, named as given and placed in millimetres.
template <class T>
T *Add(TDQReportPage *Page, const QString &Name, double LeftMM, double TopMM, double WidthMM, double HeightMM)
{
    auto *v = new T;
    v->NeedCreateName = false;
    v->SetParentPage(Page);
    v->SetParentReport(Page->ParentReport());
    v->SetName(Name);
    v->FmmLeft = int32_t(LeftMM * 1000);
    v->FmmTop = int32_t(TopMM * 1000);
    v->FmmWidth = int32_t(WidthMM * 1000);
    v->FmmHeight = int32_t(HeightMM * 1000);
    return v;
}

// A band across the printable width.
template <class T> T *AddBand(TDQReportPage *Page, const QString &Name, double TopMM, double HeightMM = 10)
{
    return Add<T>(Page, Name, 0, TopMM, 80, HeightMM);
}

// A text object of 30 x 5 mm at the band's top, LeftMM from the left.
inline TDQMemoView *AddMemo(TDQReportPage *Page, TDQBand *Band, const QString &Name, const QString &Text,
                            double LeftMM = 1)
{
    auto *m = Add<TDQMemoView>(Page, Name, LeftMM, 0, 30, 5);
    m->FmmTop = Band->FmmTop;
    m->Memo()->SetText(Text);
    return m;
}

// A 10 mm band with one text object at its top showing Text, named after
// the band in lower case.
template <class T> T *Band(TDQReportPage *Page, const QString &Name, double TopMM, const QString &Text)
{
    auto *b = AddBand<T>(Page, Name, TopMM);
    AddMemo(Page, b, Name.toLower(), Text);
    return b;
}

// A band whose one text object, 20 mm wide and at most 5 mm high, shows the
// band's name as plain text and is named after it in lower case: where a
// band printed reads from its object alone.
template <class T> T *LabelBand(TDQReportPage *Page, const QString &Name, double TopMM, double HeightMM = 10)
{
    auto *b = AddBand<T>(Page, Name, TopMM, HeightMM);
    auto *m = Add<TDQMemoView>(Page, Name.toLower(), 1, 0, 20, std::min(HeightMM, 5.0));
    m->FmmTop = b->FmmTop;
    m->SetTextOnly(true);
    m->Memo()->SetText(Name);
    return b;
}

// A sub-report object on aPage embedding page aSubPage of the report,
// named "Sub<aSubPage>".
inline TDQSubReportView *AddSubReport(TDQReportPage *aPage, int aSubPage, TDQSubReportType aType, double aLeftMM,
                                      double aTopMM, double aWidthMM, double aHeightMM)
{
    auto *s = Add<TDQSubReportView>(aPage, QStringLiteral("Sub%1").arg(aSubPage), aLeftMM, aTopMM, aWidthMM,
                                    aHeightMM);
    s->SetSubPage(aSubPage);
    s->SetSubReportType(aType);
    return s;
}

// A whole-number field of a dump line, e.g. Field(line, "Top").
inline int Field(const QString &Line, const char *Name)
{
    return Line.section(QStringLiteral(" %1=").arg(QLatin1String(Name)), 1).section(u' ', 0, 0).toInt();
}

// A dump line's object name.
inline QString NameOf(const QString &Line)
{
    return Line.section(QStringLiteral(" Name="), 1).section(u' ', 0, 0);
}

// A dump line's text, as the dump escapes it.
inline QString TextOf(const QString &Line)
{
    return Line.mid(Line.indexOf(u"Text=") + 5);
}

// The object lines of every prepared page turned into items by Item (no
// item leaves the line out), items joined by ItemSep and pages by PageSep.
template <class F> QString DumpPages(TDQReport &r, F Item, const QString &ItemSep, const QString &PageSep)
{
    QList<QStringList> pages;
    for (const QString &line : DQDumpEndPages(&r)) {
        if (line.startsWith(u"Page=")) {
            pages << QStringList();
            continue;
        }
        if (const std::optional<QString> item = Item(line))
            pages.last() << *item;
    }
    QStringList out;
    for (const QStringList &p : pages)
        out << p.join(ItemSep);
    return out.join(PageSep);
}

// The texts of the objects called Name (of every object when Name is
// empty), "," between objects and "|" between pages.
inline QString DumpTexts(TDQReport &r, const QString &Name = {})
{
    return DumpPages(
        r,
        [&](const QString &line) -> std::optional<QString> {
            if (!Name.isEmpty() && NameOf(line) != Name)
                return std::nullopt;
            return TextOf(line);
        },
        QStringLiteral(","), QStringLiteral("|"));
}

// The texts of the objects of every prepared page, "|" between pages.
inline QString Texts(TDQReport &r) { return DumpTexts(r); }

// Every object as "name@top" (top in whole millimetres), pages joined by
// " | " (readable in failures).
inline QString DumpPlaces(TDQReport &r)
{
    return DumpPages(
        r,
        [](const QString &line) -> std::optional<QString> {
            return QStringLiteral("%1@%2").arg(NameOf(line)).arg(Field(line, "Top") / 1000);
        },
        QStringLiteral(" "), QStringLiteral(" | "));
}

// Prepares the report and reads every prepared page back as
// "text@left,top ..." (whole millimetres) in stream order, pages joined by
// " | ". A last line of character 1 alone (the lines were wrapped when
// measured) is left out.
inline std::string BuildTextsAt(TDQReport &r)
{
    EXPECT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    return DumpPages(
               r,
               [](const QString &line) -> std::optional<QString> {
                   QString text = TextOf(line);
                   if (text.endsWith(QStringLiteral("\\n\u0001")))
                       text.chop(3);
                   return QStringLiteral("%1@%2,%3")
                       .arg(text)
                       .arg(Field(line, "Left") / 1000)
                       .arg(Field(line, "Top") / 1000);
               },
               QStringLiteral(" "), QStringLiteral(" | "))
        .toStdString();
}

// A report of a main page and the page (index 1) its sub-report objects
// embed; errors are kept in ErrorMsg instead of a message box.
struct MainAndSubPage
{
    MainAndSubPage() : Main(AddPage(R)), Sub(AddPage(R)) { R.FShowErrorMsg = false; }
    // The main page's header "H" at the top and footer "P<page>" at 70 mm.
    void Frame()
    {
        Band<TDQBandPageHeader>(Main, "PH", 0, "H");
        Band<TDQBandPageFooter>(Main, "PF", 70, "P[_DQ_Page]");
    }
    TDQReport R;
    TDQReportPage *Main;
    TDQReportPage *Sub;
};

// "top+height" in whole millimetres of the objects called Name, all pages.
inline QString DumpCells(TDQReport &r, const QString &Name)
{
    QStringList out;
    for (const QString &line : DQDumpEndPages(&r))
        if (line.startsWith(u"Object=") && NameOf(line) == Name)
            out << QStringLiteral("%1+%2").arg(Field(line, "Top") / 1000).arg(Field(line, "Height") / 1000);
    return out.join(u' ');
}

// A report of one page from AddPage that keeps its errors to itself (the
// tests read ErrorMsg).
struct OnePageReport
{
    TDQReport Report;
    TDQReportPage *Page = nullptr;
    OnePageReport()
    {
        Report.FShowErrorMsg = false;
        Page = AddPage(Report);
    }
    // Builds the report and gives its pages as DumpPlaces does.
    std::string Places()
    {
        EXPECT_TRUE(Report.PrepareReport()) << Report.ErrorMsg.toStdString();
        return DumpPlaces(Report).toStdString();
    }
};

// Fixed rows whose first Mirrored fields are copied into report variables
// of the same names as the cursor moves, so that group conditions, which
// read variables, can follow them.
class MirroredTable : public TableDataset
{
public:
    MirroredTable(TDQReport *aReport, const QString &aName, const QStringList &aFields, QList<QList<Variant>> aRows,
                  int aMirrored = 1)
        : TableDataset(nullptr, aName, aFields, std::move(aRows)), Report(aReport), Mirrored(aMirrored)
    {
    }
    void First() override { TableDataset::First(), Mirror(); }
    void Next() override { TableDataset::Next(), Mirror(); }
    void Prior() override { TableDataset::Prior(), Mirror(); }
    void Mirror()
    {
        const bool in = RecordNo() >= 0 && RecordNo() < Rows.size();
        for (int f = 0; f < Mirrored; ++f)
            Report->Variables()->SetVariable(Fields[f], in ? Rows[RecordNo()][f] : Variant::Null());
    }
    TDQReport *Report;
    int Mirrored;
};

} // namespace templateparts

// Stretchable sub-reports: the embedded page is rendered for each record
// of the band that holds the object, its objects become the band's own and
// the band stretches to them, splitting across pages like any stretched
// band. Read back from the canonical dump as "text@left,top" (whole
// millimetres).
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

// A 5 mm row of a sub-report page showing Text.
TDQBandMasterData *Row(TDQReportPage *aPage, const QString &aName, double aTopMM, const QString &aDataSet,
                       const QString &aText)
{
    auto *b = AddBand<TDQBandMasterData>(aPage, aName, aTopMM, 5);
    AddMemo(aPage, b, aName.toLower(), aText);
    b->SetDataSetName(aDataSet);
    return b;
}

// The main page's stretched master band M over aRecords records, showing
// "M<line>", with a stretchable sub-report of page 1 at 40 mm across.
TDQBandMasterData *StretchedMaster(MainAndSubPage &t, double aTopMM, const QString &aRecords)
{
    auto *m = Band<TDQBandMasterData>(t.Main, "M", aTopMM, "M[_DQ_Line]");
    m->SetDataSetName(aRecords);
    m->SetStretched(true);
    AddSubReport(t.Main, 1, dqstStretcheable, 40, aTopMM, 30, 5);
    return m;
}

// A text object that counts the copies of it alive: registered for the
// text type code, every text read from a stream is one.
class TCountedLentMemo : public TDQMemoView
{
    DQ_CLASS(TCountedLentMemo, TDQMemoView)
public:
    TCountedLentMemo() { ++Alive; }
    ~TCountedLentMemo() override { --Alive; }
    static inline int Alive = 0;
};

// Fails the build when band aName begins to print.
struct FailingBandStart : TObject
{
    void Begin(TObject *aBand)
    {
        if (auto *b = dynamic_cast<TDQBand *>(aBand); b && b->Name() == Name)
            throw Exception(QStringLiteral("band %1 fails").arg(Name));
    }
    QString Name;
};

} // namespace

DQ_IMPLEMENT_CLASS(TCountedLentMemo)

using StretchSubReports = EngineTest;

// The rows a stretchable sub-report lends its band are freed when the
// band's print stops half-way: an error in its child band, raised after
// the rows were read onto the band.
TEST_F(StretchSubReports, RowsLentToABandAreFreedWhenItsPrintFails)
{
    const TClass text = DQObjectClass(0);
    DQRegisterObjectClass(0, TCountedLentMemo::StaticClass());
    for (const char *failing : {"C", ""}) {
        SCOPED_TRACE(failing);
        {
            MainAndSubPage t;
            StretchedMaster(t, 0, "2")->SetChildBandName(QStringLiteral("C"));
            Band<TDQBandChild>(t.Main, "C", 20, "c");
            Row(t.Sub, "S", 0, "3", "S[_DQ_Line]");
            FailingBandStart fail;
            fail.Name = QString::fromLatin1(failing);
            t.R.FOnBeginBand = MakeMethod<&FailingBandStart::Begin>(&fail);
            EXPECT_EQ(t.R.PrepareReport(), fail.Name.isEmpty());
            EXPECT_GT(TCountedLentMemo::Alive, 0);
        }
        EXPECT_EQ(TCountedLentMemo::Alive, 0);
    }
    DQRegisterObjectClass(0, text);
}

// Three sub-report rows under each of five records: every band grows from
// its 10 mm to the 15 mm of the rows, in one pass and in two (the first
// pass renders the sub-report too, or the heights would differ). The
// summary no longer fits and starts the second page; the template keeps
// its objects.
TEST_F(StretchSubReports, BandStretchesToItsSubReportRows)
{
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses);
        MainAndSubPage t;
        t.R.FDoublePass = twoPasses;
        StretchedMaster(t, 0, "5");
        Band<TDQBandReportSummary>(t.Main, "End", 10, "End");
        Row(t.Sub, "S", 0, "3", "S[_DQ_Line]");
        const int mainObjects = t.Main->Count(), subObjects = t.Sub->Count();

        EXPECT_EQ(BuildTextsAt(t.R), "M1@1,0 S1@41,0 S2@41,5 S3@41,10 "
                                     "M2@1,15 S1@41,15 S2@41,20 S3@41,25 "
                                     "M3@1,30 S1@41,30 S2@41,35 S3@41,40 "
                                     "M4@1,45 S1@41,45 S2@41,50 S3@41,55 "
                                     "M5@1,60 S1@41,60 S2@41,65 S3@41,70 | End@1,0");
        // The build reloads the template: read the pages afresh.
        EXPECT_EQ(t.R.Pages()->Pages(0)->Count(), mainObjects);
        EXPECT_EQ(t.R.Pages()->Pages(1)->Count(), subObjects);
        EXPECT_EQ(t.R.EndPages()->Count(), 2);
    }
}

// A sub-report with no rows leaves the band at its design height.
TEST_F(StretchSubReports, EmptySubReportKeepsTheDesignHeight)
{
    MainAndSubPage t;
    StretchedMaster(t, 0, "3");
    Row(t.Sub, "S", 0, "0", "S[_DQ_Line]");
    EXPECT_EQ(BuildTextsAt(t.R), "M1@1,0 M2@1,10 M3@1,20");
}

// Sixteen rows of 5 mm under each of two records, below a page header:
// the band splits across pages as a stretched band does. The printable
// area ends 13 micrometres below the fourteenth row, so the fifteenth is
// cut there (an empty sliver: no line fits) and prints on the next page
// below its header with the rest. The second record does not fit below
// what the first left and starts a page of its own, with its own text.
TEST_F(StretchSubReports, SubReportLongerThanThePageSplitsTheBand)
{
    MainAndSubPage t;
    Band<TDQBandPageHeader>(t.Main, "PH", 0, "H");
    StretchedMaster(t, 10, "2");
    Row(t.Sub, "S", 0, "16", "S[_DQ_Line]");

    // No empty part of a row is left at the page's end: the row goes on whole.
    const std::string rows = "S1@41,10 S2@41,15 S3@41,20 S4@41,25 S5@41,30 S6@41,35 S7@41,40 S8@41,45 S9@41,50 "
                             "S10@41,55 S11@41,60 S12@41,65 S13@41,70 S14@41,75 | H@1,0 S15@41,10 S16@41,14";
    EXPECT_EQ(BuildTextsAt(t.R), "H@1,0 M1@1,10 " + rows + " | H@1,0 M2@1,10 " + rows);
    EXPECT_EQ(t.R.EndPages()->Count(), 4);
}

// A sub-report page that embeds itself is rendered once where it is met and
// not again inside itself; two that embed each other are refused, as a
// cycle of child bands is.
TEST_F(StretchSubReports, PageNestedInItselfIsNotRenderedAgain)
{
    const struct
    {
        const char *Name;
        bool Loop;
        const char *Expected;
    } cases[] = {
        {"names itself", false, "M1@1,0 S1@41,0 S2@41,5"},
        {"two pages name each other", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        MainAndSubPage t;
        StretchedMaster(t, 0, "1");
        TDQBandMasterData *s = Row(t.Sub, "S", 0, "2", "S[_DQ_Line]");
        s->SetStretched(true);
        if (!c.Loop) {
            AddSubReport(t.Sub, 1, dqstStretcheable, 10, 0, 10, 5);
        } else {
            TDQReportPage *third = AddPage(t.R);
            AddSubReport(t.Sub, 2, dqstStretcheable, 30, 0, 10, 5);
            TDQBandMasterData *u = Row(third, "T", 0, "1", "T[_DQ_Line]");
            u->SetStretched(true);
            AddSubReport(third, 1, dqstStretcheable, 10, 0, 10, 5);
        }
        if (!c.Loop) {
            EXPECT_EQ(BuildTextsAt(t.R), c.Expected);
            continue;
        }
        EXPECT_FALSE(t.R.PrepareReport());
        EXPECT_TRUE(t.R.ErrorMsg.startsWith(QStringLiteral("Sub-reports form a cycle"))) << t.R.ErrorMsg.toStdString();
    }
}

// In the second page column the band, and the sub-report's rows with it,
// move across by the column; the rows of a band rendered there are not
// moved by it twice.
TEST_F(StretchSubReports, RowsFollowTheirBandIntoTheNextPageColumn)
{
    MainAndSubPage t;
    t.Main->SetColumnCount(2);
    StretchedMaster(t, 0, "6");
    Row(t.Sub, "S", 0, "4", "S[_DQ_Line]");
    EXPECT_EQ(BuildTextsAt(t.R), "M1@1,0 S1@41,0 S2@41,5 S3@41,10 S4@41,15 "
                                 "M2@1,20 S1@41,20 S2@41,25 S3@41,30 S4@41,35 "
                                 "M3@1,40 S1@41,40 S2@41,45 S3@41,50 S4@41,55 "
                                 "M4@1,60 S1@41,60 S2@41,65 S3@41,70 S4@41,75 "
                                 "M5@41,0 S1@81,0 S2@81,5 S3@81,10 S4@81,15 "
                                 "M6@41,20 S1@81,20 S2@81,25 S3@81,30 S4@81,35");
}

// A sub-report row of three lines crossing the page end prints the lines
// that fit; the next page goes on with the line left, not with the row's
// first line again.
TEST_F(StretchSubReports, RowCutAtThePageEndGoesOnWithItsLastLine)
{
    MainAndSubPage t;
    StretchedMaster(t, 0, "1");
    auto *row = AddBand<TDQBandMasterData>(t.Sub, "S", 0, 12);
    row->SetDataSetName("8");
    AddMemo(t.Sub, row, "s", "A[_DQ_Line]\r\nB[_DQ_Line]\r\nC[_DQ_Line]")->FmmHeight = 12000;
    EXPECT_EQ(BuildTextsAt(t.R), "M1@1,0 A1\\nB1\\nC1@41,0 A2\\nB2\\nC2@41,12 A3\\nB3\\nC3@41,24 A4\\nB4\\nC4@41,36 "
                                 "A5\\nB5\\nC5@41,48 A6\\nB6\\nC6@41,60 A7\\nB7@41,72 | C7@41,0 A8\\nB8\\nC8@41,3");
}

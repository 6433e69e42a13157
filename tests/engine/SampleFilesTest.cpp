// Sample template and template-library files: the seeds of the file
// readers' fuzz targets and inputs for the dqtool commands. Built here and
// compared with the checked-in copies (DQ_UPDATE_FIXTURES=1 writes them).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/Dataset.h"
#include "report/engine/Dictionary.h"
#include "report/model/MemoView.h"
#include "report/model/Variables.h"
#include "tests/engine/EngineFixture.h"
#include "report/engine/CalcMemoView.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// Seven small reports are built in memory, turned into bytes and checked against stored files,
// which are then loaded back. The builder functions fill an empty TDQReport given by reference;
// SaveReport and SaveLibrary make the bytes, and the first test compares them and reads the files
// again. The second test loads two of the same files and checks their dump against lines written
// out by hand, so a change to Waybill or Banded needs new files and new expected lines. The last
// test builds its own report and touches no file.
QString FixtureDir(const char *Kind)
{
    return DQFixturePath(QLatin1String(Kind));
}

// Makes an object on the page and returns the raw pointer, so a caller can chain one more setting
// or keep it for several. No caller here deletes it. A text gets the page as its parent, never a
// band: only its position places it over one.
template <class T>
T *Add(TDQCustomPage *Page, const char *Name, int Left, int Top, int Width, int Height)
{
    auto *v = new T;
    // Cleared before the page is set, with the name given afterwards, so the object carries
    // exactly the name passed in.
    v->NeedCreateName = false;
    v->SetParentPage(Page);
    v->SetName(QString::fromLatin1(Name));
    // Positions and sizes are in thousandths of a millimetre: a Left of 10000 is 10 mm.
    v->FmmLeft = Left;
    v->FmmTop = Top;
    v->FmmWidth = Width;
    v->FmmHeight = Height;
    return v;
}

// A waybill: one user-sized page with text fields, a dictionary variable
// and a script.
void Waybill(TDQReport &r)
{
    r.ReportInfo.Title = QStringLiteral("运单");
    r.Script()->SetText(QStringLiteral("begin\r\nend.\r\n"));
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    // Paper sizes are in tenths of a millimetre, unlike object positions: 1500 by 1200 is 150 x
    // 120 mm.
    page->ChangePaper(256, 1500, 1200, 65535, dqpoPortrait);
    Add<TDQMemoView>(page, "Sender", 10000, 20000, 60000, 6000)->Memo()->SetText(QStringLiteral("[Sender]"));
    // The text has a non-Latin script, an inner line break, a backslash and a closing line break.
    // The dump test relies on all of these: the inner break shows as \n, the backslash is doubled
    // and the closing break is dropped.
    Add<TDQMemoView>(page, "Address", 10000, 30000, 90000, 12000)
        ->Memo()
        ->SetText(QString::fromUtf8("北京市\r\n海淀区 C:\\path\r\n"));
    Add<TDQMemoView>(page, "Total", 80000, 60000, 30000, 6000)->Memo()->SetText(QStringLiteral("[Rate] * 2"));
    // Both variables are stored as strings. This one has single quotes inside its value, while
    // Rate is the bare text 12.5.
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Sender"), Variant(QStringLiteral("'Li Lei'")));
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Rate"), Variant(QStringLiteral("12.5")));
}

// Bands of several kinds on a report page, a dialog page and a data page.
void Banded(TDQReport &r)
{
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    Add<TDQBandPageHeader>(page, "PageHeader1", 0, 0, 180000, 10000);
    auto *data = Add<TDQBandMasterData>(page, "MasterData1", 0, 20000, 180000, 8000);
    // A number in place of a data set name gives the band that many rows, here five.
    data->SetDataSetName(QStringLiteral("5"));
    data->SetGroupCondition(QStringLiteral("[Line] > 2"));
    // Lies inside MasterData1 by position: the band covers 20 to 28 mm and the text 21 to 26 mm.
    Add<TDQMemoView>(page, "Line", 5000, 21000, 40000, 5000)->Memo()->SetText(QStringLiteral("[Line#]"));
    Add<TDQBandPageFooter>(page, "PageFooter1", 0, 250000, 180000, 10000);
    // The dialog and data pages stay empty, so the dump shows one line for each. Added after the
    // report page, they are pages 1 and 2 there.
    r.Pages()->AddDialogPage()->SetName(QStringLiteral("DialogPage1"));
    r.Pages()->AddDataPage()->SetName(QStringLiteral("Data"));
}

// Several A4 pages: a page header saying which page it is over 120 rows,
// for printing page ranges and copies from the command line.
void Paged(TDQReport &r)
{
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    Add<TDQBandPageHeader>(page, "PageHeader1", 0, 0, 180000, 10000);
    Add<TDQMemoView>(page, "PageNo", 5000, 1000, 60000, 6000)->Memo()->SetText(QStringLiteral("Page [_DQ_Page]"));
    // 120 rows of 8 mm need 960 mm, so even without the header they fill more than three A4
    // heights of 297 mm.
    Add<TDQBandMasterData>(page, "MasterData1", 0, 20000, 180000, 8000)->SetDataSetName(QStringLiteral("120"));
    Add<TDQMemoView>(page, "Row", 5000, 21000, 60000, 6000)->Memo()->SetText(QStringLiteral("Row [_DQ_LineThough]"));
}

// Six rows on a 100 x 100 mm page whose text object starts a new page
// from its OnBeforePrint on the third row.
void NewPageInEvent(TDQReport &r)
{
    // The procedure's name must stay the same as the OnBeforePrint value set on the text object
    // below, which refers to it only by that string.
    r.Script()->SetText(QStringLiteral("procedure LineBefore(Sender: TObject);\r\n"
                                       "begin\r\n"
                                       "  if _DQ_Line = 3 then NEWPAGE;\r\n"
                                       "end;\r\n"
                                       "\r\n"
                                       "begin\r\n"
                                       "end.\r\n"));
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    page->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
    // Margins of 10 mm on all four sides leave 80 x 80 mm to print on, which is the band's width.
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    // Six rows of 10 mm take 60 mm of the 80 mm available, so the rows alone never fill the page
    // and a page break has to come from the script.
    Add<TDQBandMasterData>(page, "MasterData1", 0, 0, 80000, 10000)->SetDataSetName(QStringLiteral("6"));
    auto *line = Add<TDQMemoView>(page, "Line", 1000, 0, 30000, 5000);
    line->Memo()->SetText(QStringLiteral("[_DQ_Line]"));
    line->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrint"), Variant(QStringLiteral("LineBefore")));
}

// Two 100 x 100 mm pages of two rows each, the second printing to the
// previous page: its rows go on below the first page's.
void PrevPageSample(TDQReport &r)
{
    for (const char *name : {"A", "B"}) {
        TDQReportPage *page = r.Pages()->AddReportPage();
        page->SetName(QStringLiteral("Page") + QLatin1String(name));
        page->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
        for (int i = 0; i < 4; ++i)
            page->SetMargin(i, 10000);
        // Wrapping the name in QByteArray compares the characters; a bare == on the two char
        // pointers would compare addresses.
        page->SetPrintToPrevPage(QByteArray(name) == "B");
        // The temporary string lives until the whole statement ends, so the pointer from c_str()
        // stays valid while Add copies the name. Two rows from each page take 40 mm together,
        // which fits in the first page's 80 mm.
        Add<TDQBandMasterData>(page, (std::string("Rows") + name).c_str(), 0, 0, 80000, 10000)
            ->SetDataSetName(QStringLiteral("2"));
        // The page's letter starts the text, so the output tells whose row it is: A1, A2, B1, B2.
        Add<TDQMemoView>(page, (std::string("Row") + name).c_str(), 1000, 0, 30000, 5000)
            ->Memo()
            ->SetText(QLatin1String(name) + QStringLiteral("[_DQ_Line]"));
    }
}

// 320 rows on forty 100 x 100 mm pages (enough for a PDF to be drawn on
// several threads) whose script counts the pages
// drawn in OnBeginPrintPage and marks each at the bottom of its printable
// area with a black bar 20 pixels long per page drawn so far, and the text
// "Drawn N" above it.
void BeginPrintPageSample(TDQReport &r)
{
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    page->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    // Eight rows of 10 mm fit in the 80 mm between the margins, so 320 rows make the forty pages.
    Add<TDQBandMasterData>(page, "Rows", 0, 0, 80000, 10000)->SetDataSetName(QStringLiteral("320"));
    Add<TDQMemoView>(page, "Row", 1000, 0, 30000, 5000)->Memo()->SetText(QStringLiteral("[_DQ_Line]"));
    // Drawn is a script global that the main block sets to 0 before it hooks up the handler. It
    // counts drawing calls, not page numbers: the third page drawn gets a bar 60 long and the text
    // "Drawn 3", whichever page it is.
    r.Script()->SetText(QStringLiteral("var Drawn: Integer;\r\n"
                                       "procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\r\n"
                                       "begin\r\n"
                                       "  Drawn := Drawn + 1;\r\n"
                                       "  Canvas.Brush.Color := clBlack;\r\n"
                                       "  Canvas.FillRect(Rect(PrintRect[0], PrintRect[3] - 10, PrintRect[0] + 20 * Drawn, "
                                       "PrintRect[3]));\r\n"
                                       "  Canvas.Brush.Color := clWhite;\r\n"
                                       "  Canvas.TextOut(Round((PrintRect[0] + 150) * kx), Round((PrintRect[3] - 40) * ky), "
                                       "'Drawn ' + IntToStr(Drawn));\r\n"
                                       "end;\r\n"
                                       "begin\r\n"
                                       "  Drawn := 0;\r\n"
                                       "  CurReport.OnBeginPrintPage := Printing;\r\n"
                                       "end."));
}

// The main block makes a string list; the handler run as each page is
// drawn writes its items at the foot of the page. Three pages of rows.
void ScriptListSample(TDQReport &r)
{
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    page->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    // At eight rows a page, 20 rows fall as 8, 8 and 4.
    Add<TDQBandMasterData>(page, "Rows", 0, 0, 80000, 10000)->SetDataSetName(QStringLiteral("20"));
    Add<TDQMemoView>(page, "Row", 1000, 0, 30000, 5000)->Memo()->SetText(QStringLiteral("Row [_DQ_Line]"));
    // The list is a global because the handler reads it after the main block has ended, and the
    // script does not free it for the same reason. Items stand 60 apart: Alpha at 150 from the
    // left edge, Beta at 210.
    r.Script()->SetText(QStringLiteral("var Items: TStringList;\r\n"
                                       "procedure Printing(Canvas: TCanvas; PrintRect: Variant; kx, ky: Double);\r\n"
                                       "var i: Integer;\r\n"
                                       "begin\r\n"
                                       "  for i := 0 to Items.Count - 1 do\r\n"
                                       "    Canvas.TextOut(Round((PrintRect[0] + 150 + 60 * i) * kx), "
                                       "Round((PrintRect[3] - 40) * ky), Items[i]);\r\n"
                                       "end;\r\n"
                                       "begin\r\n"
                                       "  Items := TStringList.Create;\r\n"
                                       "  Items.Add('Alpha');\r\n"
                                       "  Items.Add('Beta');\r\n"
                                       "  CurReport.OnBeginPrintPage := Printing;\r\n"
                                       "end."));
}

// Serves both for making a sample and for saving a loaded one again, so the two byte strings
// compared come from the same writer.
QByteArray SaveReport(TDQReport &r)
{
    TMemoryStream s;
    r.SaveToStream(&s);
    return s.Bytes();
}

// SaveTemplate writes to a path, so the bytes go through a real file and are read back. The file
// stays behind for the caller to remove. Without Picture an empty bitmap is still passed.
QByteArray SaveLibrary(TDQReport &r, const QString &Path, bool Picture)
{
    TStringList desc;
    desc.Add(QStringLiteral("Sample"));
    TBitmap bmp;
    if (Picture) {
        // One flat colour keeps the picture's content the same on every run, as a byte comparison
        // needs.
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(qRgb(200, 10, 10));
        bmp.SetImage(img);
    }
    r.SaveTemplate(Path, &desc, &bmp);
    return DQReadFile(Path);
}

} // namespace

using SampleFiles = EngineTest;

TEST_F(SampleFiles, FixturesMatchTheWriterAndRoundTrip)
{
    TDQReport waybill, banded, paged, newPage, prevPage, beginPrintPage, scriptList;
    Waybill(waybill);
    Banded(banded);
    Paged(paged);
    NewPageInEvent(newPage);
    PrevPageSample(prevPage);
    BeginPrintPageSample(beginPrintPage);
    ScriptListSample(scriptList);
    // The process id in the name keeps test processes running side by side from writing to the
    // same file.
    const QString scratch = QDir::temp().filePath(QStringLiteral("dq-sample-%1.dqt").arg(QCoreApplication::applicationPid()));
    // Braced initializers are evaluated in order, so both libraries can share the scratch path:
    // the bytes of plain.dqt are read before picture.dqt is written there.
    const struct
    {
        const char *Kind;
        const char *File;
        QByteArray Bytes;
    } samples[] = {
        {"dqf", "waybill.dqf", SaveReport(waybill)},
        {"dqf", "bands.dqf", SaveReport(banded)},
        {"dqf", "pages.dqf", SaveReport(paged)},
        {"dqf", "newpage-event.dqf", SaveReport(newPage)},
        {"dqf", "prevpage.dqf", SaveReport(prevPage)},
        {"dqf", "begin-print-page.dqf", SaveReport(beginPrintPage)},
        {"dqf", "script-list.dqf", SaveReport(scriptList)},
        {"dqt", "plain.dqt", SaveLibrary(banded, scratch, false)},
        {"dqt", "picture.dqt", SaveLibrary(waybill, scratch, true)},
    };
    // The array already holds the bytes, so the scratch file is no longer needed.
    QFile::remove(scratch);
    for (const auto &s : samples) {
        SCOPED_TRACE(s.File);
        const QString path = QDir(FixtureDir(s.Kind)).filePath(QString::fromLatin1(s.File));
        // A fatal failure inside the helper would only leave the helper; this wrapper ends the
        // test at the first sample that fails that way.
        ASSERT_NO_FATAL_FAILURE(DQExpectFixture(path, s.Bytes));
        // Loading and saving again gives the same bytes.
        TDQReport back;
        if (QByteArray(s.Kind) == "dqf") {
            EXPECT_TRUE(back.LoadFromFile(path)) << back.ErrorMsg.toStdString();
            // Compared as hex so that a mismatch prints as readable text.
            EXPECT_EQ(SaveReport(back).toHex(), s.Bytes.toHex());
        } else {
            // Libraries are only loaded, not saved again. The description was added as the single
            // line "Sample" and reads back with a line break at its end.
            TStringList desc;
            TBitmap bmp;
            EXPECT_TRUE(back.LoadTemplate(path, &desc, &bmp));
            EXPECT_EQ(desc.Text(), QStringLiteral("Sample\r\n"));
        }
    }
}

#include "report/engine/TemplateDump.h"

TEST_F(SampleFiles, DumpLinesOfTheSampleTemplates)
{
    struct Case
    {
        const char *File;
        QStringList Lines;
    } cases[] = {
        {"waybill.dqf",
         {QStringLiteral("Page=0 Class=TDQReportPage Name=Page1"),
          QStringLiteral("Object=0 Class=TDQMemoView Name=Sender Left=10000 Top=20000 Width=60000 Height=6000 "
                         "Text=[Sender]"),
          QString::fromUtf8("Object=0 Class=TDQMemoView Name=Address Left=10000 Top=30000 Width=90000 "
                            "Height=12000 Text=北京市\\n海淀区 C:\\\\path"),
          QStringLiteral("Object=0 Class=TDQMemoView Name=Total Left=80000 Top=60000 Width=30000 Height=6000 "
                         "Text=[Rate] * 2")}},
        {"bands.dqf",
         {QStringLiteral("Page=0 Class=TDQReportPage Name=Page1"),
          QStringLiteral("Object=52 Class=TDQBandPageHeader Name=PageHeader1 Left=0 Top=0 Width=180000 "
                         "Height=10000 BandType=2"),
          QStringLiteral("Object=60 Class=TDQBandMasterData Name=MasterData1 Left=0 Top=20000 Width=180000 "
                         "Height=8000 BandType=6"),
          QStringLiteral("Object=0 Class=TDQMemoView Name=Line Left=5000 Top=21000 Width=40000 Height=5000 "
                         "Text=[Line#]"),
          QStringLiteral("Object=53 Class=TDQBandPageFooter Name=PageFooter1 Left=0 Top=250000 Width=180000 "
                         "Height=10000 BandType=3"),
          QStringLiteral("Page=1 Class=TDQDialogPage Name=DialogPage1"), QStringLiteral("Page=2 Class=TDQDataPage Name=Data")}},
    };
    for (const Case &c : cases) {
        TDQReport r;
        // Reads the stored file rather than a freshly built report, so the expected lines describe
        // what is on disk.
        ASSERT_TRUE(r.LoadFromFile(QDir(FixtureDir("dqf")).filePath(QString::fromLatin1(c.File))));
        // The whole list is compared, so the number and order of lines count too; objects are
        // listed in the order the builder added them.
        EXPECT_EQ(DQDumpPages(r), c.Lines) << c.File;
    }
}

// The text-style dump shows every text class, also one that publishes no
// alignments (the calculated text).
TEST(SampleFileDump, TextStyleLinesOfEveryTextClass)
{
    TDQReport r;
    TDQReportPage *page = templateparts::AddPage(r);
    templateparts::Add<TDQMemoView>(page, QStringLiteral("Plain"), 10, 10, 40, 6);
    templateparts::Add<TDQCalcMemoView>(page, QStringLiteral("Total"), 10, 20, 40, 6);
    const QStringList lines = DQDumpPages(r, true);
    ASSERT_EQ(lines.size(), 3);
    // The spaces around the searched text make the values match whole, not as the start of a
    // longer one.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" HAlign=dqhLeft VAlign=dqvTop "))) << lines[1].toStdString();
    // A dash stands where the class publishes no alignment, so the columns are still there.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Name=Total ")) && lines[2].contains(QStringLiteral(" HAlign=- VAlign=- ")))
        << lines[2].toStdString();
}

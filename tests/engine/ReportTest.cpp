// The report component: template-library files, the dictionary carried by
// templates, expressions over it, flags and anchors, and the unit start-up.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/Dataset.h"
#include "report/engine/Dictionary.h"
#include "report/model/ResourceManager.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterAdapter.h"
#include "report/model/AddIns.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

// The closing character tells file kinds apart: a template ends its magic in 27, and the same
// words ending in 26 are refused in RefusedAndOldFiles.
const QString TemplateMagic = QStringLiteral("Dovetailquire Template File") + QChar(27);

// A report with one data page named Data.
void OnePage(TDQReport &r) { r.Pages()->AddDataPage()->SetName(QStringLiteral("Data")); }

// The page list of OnePage as the report writes it.
QByteArray PageList(TDQReport &r, int Offset)
{
    // The leading zero holds the place of the list's end position, which is known only once the
    // rest is written.
    ByteWriter w;
    w.I32(0).U8(255).Str(QStringLiteral("TDQDataPage")).U16(1).Str(QStringLiteral("Data")).I32(1000).I32(1000).U16(0);
    // The dictionary follows the page record as a block of its own, with its own version and
    // magic, so even a report without variables writes it.
    w.U8(254).U16(69).Str(QStringLiteral("Dovetailquire Dictionary File 30") + QChar(26)).I32(0).I32(0);
    w.LongText(QString());
    w.U8(253).U16(1).I32(0);
    // The end is stored as an absolute file position, so Offset must be where the list starts in
    // the file. For a list of 90 bytes starting at 100, the first four bytes hold 190.
    w.Patch32(0, Offset + w.Pos());
    (void)r;
    return w.B;
}

} // namespace

using TemplateLibrary = EngineTest;

// Compares the saved file byte for byte with one built by hand, so any change to the written
// layout fails here even if the reader changes along with the writer.
TEST_F(TemplateLibrary, WithoutBitmapTheListFollowsTheFlag)
{
    QTemporaryDir dir;
    TDQReport r;
    OnePage(r);
    TStringList desc;
    desc.Add(QStringLiteral("运单"));
    desc.Add(QStringLiteral("two"));
    TBitmap empty;
    // The name is given without an extension and the file is then read as t.dqt, so saving adds
    // the extension. The load below relies on the same rule.
    r.SaveTemplate(dir.filePath(QStringLiteral("t")), &desc, &empty);
    const QByteArray bytes = DQReadFile(dir.filePath(QStringLiteral("t.dqt")));
    ByteWriter w;
    w.U16(69).Str(TemplateMagic).LongText(QStringLiteral("运单\r\ntwo\r\n"));
    const int at = w.Pos();
    // The position field points at the page list. It takes four bytes and the bitmap flag one, so
    // with at = 100 the list starts at 105. Without a bitmap nothing stands between flag and list.
    w.I32(at + 5).Bool(false);
    // The position is taken before the list is appended, so it equals at + 5, the value just
    // written to the position field.
    w.Raw(PageList(r, w.Pos()));
    EXPECT_EQ(bytes.toHex(), w.B.toHex());

    TDQReport back;
    TStringList readDesc;
    TBitmap readBmp;
    EXPECT_TRUE(back.LoadTemplate(dir.filePath(QStringLiteral("t")), &readDesc, &readBmp));
    EXPECT_EQ(readDesc.Text(), desc.Text());
    EXPECT_TRUE(readBmp.Empty());
    ASSERT_EQ(back.Pages()->Count(), 1);
    EXPECT_EQ(back.Pages()->Pages(0)->Name(), QStringLiteral("Data"));
}

TEST_F(TemplateLibrary, BitmapAndPagesComeBack)
{
    QTemporaryDir dir;
    TDQReport r;
    OnePage(r);
    // Width and height differ so that swapped dimensions would show in the width check below.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    TBitmap bmp;
    bmp.SetImage(img);
    // Both saving and loading accept a null description, so a caller that only wants the bitmap
    // and pages need not supply a list.
    r.SaveTemplate(dir.filePath(QStringLiteral("b.dqt")), nullptr, &bmp);
    TDQReport back;
    TBitmap readBmp;
    EXPECT_TRUE(back.LoadTemplate(dir.filePath(QStringLiteral("b.dqt")), nullptr, &readBmp));
    ASSERT_FALSE(readBmp.Empty());
    EXPECT_EQ(readBmp.Width(), 4);
    // An exact colour match needs the bitmap to be stored without loss.
    EXPECT_EQ(readBmp.ToImage().pixel(1, 1), qRgb(10, 200, 30));
    EXPECT_EQ(back.Pages()->Count(), 1);
}

TEST_F(TemplateLibrary, RefusedAndOldFiles)
{
    QTemporaryDir dir;
    TDQReport r;
    OnePage(r);
    // A report file's magic (ending in 26) is not a template.
    ByteWriter wrong;
    wrong.U16(69).Str(QStringLiteral("Dovetailquire Template File") + QChar(26)).LongText(QStringLiteral("x"));
    DQWriteFile(dir.filePath(QStringLiteral("w.dqt")), wrong.B);
    TStringList desc;
    desc.Add(QStringLiteral("stale"));
    // The caller's description list is emptied even though the file is refused, while the report
    // keeps the page it had. The magic is therefore checked before any pages are replaced.
    EXPECT_FALSE(r.LoadTemplate(dir.filePath(QStringLiteral("w.dqt")), &desc, nullptr));
    EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral("错误|不是Dovetailquire报表模板文件!")});
    EXPECT_EQ(desc.Count(), 0);
    EXPECT_EQ(r.Pages()->Count(), 1);

    // Newer versions are refused too.
    Ui.Messages.clear();
    ByteWriter newer;
    // Version 70 is one above the 69 that saving writes. The magic is correct here, so the version
    // alone causes the refusal.
    newer.U16(70).Str(TemplateMagic).LongText(QString()).I32(0).Bool(false);
    DQWriteFile(dir.filePath(QStringLiteral("n.dqt")), newer.B);
    EXPECT_FALSE(r.LoadTemplate(dir.filePath(QStringLiteral("n.dqt")), nullptr, nullptr));
    // ErrorMsg carries the detail with the version number, while the user sees only a general
    // message about the format.
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("unsupported template file version 70")));
    EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral("错误|不支持的dqf格式")});

    // Version 64: the description is an old memo, the page list has no end.
    ByteWriter old;
    old.U16(64).Str(TemplateMagic).AnsiMemo("old\r\n");
    const int at = old.Pos();
    old.I32(0).Bool(false);
    // The position is patched in after the flag, so it points directly at the first page record.
    // The record starts with its 255 marker, with no end position before it as in version 69.
    old.Patch32(at, old.Pos());
    old.U8(255).Str(QStringLiteral("TDQDataPage")).U16(1).Str(QStringLiteral("OldData")).I32(5).I32(6).U16(0);
    DQWriteFile(dir.filePath(QStringLiteral("o.dqt")), old.B);
    TStringList oldDesc;
    EXPECT_TRUE(r.LoadTemplate(dir.filePath(QStringLiteral("o.dqt")), &oldDesc, nullptr));
    EXPECT_EQ(oldDesc.Text(), QStringLiteral("old\r\n"));
    // The report still held a page named Data from OnePage, so finding OldData at index 0 shows
    // that the load replaced the old pages.
    EXPECT_EQ(r.Pages()->Pages(0)->Name(), QStringLiteral("OldData"));

    // A page-list position outside the file.
    QByteArray bad = old.B;
    // The fourth byte is the highest of the little-endian position, so the value becomes at least
    // 0x7F000000: still positive, but far past the end of this small file.
    bad[at + 3] = char(0x7F);
    DQWriteFile(dir.filePath(QStringLiteral("d.dqt")), bad);
    // Damage throws, unlike a wrong magic or version, which return false. Callers have to handle
    // both ways of failing.
    EXPECT_THROW(r.LoadTemplate(dir.filePath(QStringLiteral("d.dqt")), nullptr, nullptr), EReadError);
    // The offset reported is that of the position field itself, not the place it points to.
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("damaged file at offset %1").arg(at)));
}

using Report = EngineTest;

TEST_F(Report, DictionaryTravelsWithTheTemplateAndFeedsExpressions)
{
    DQInitReportUnit();
    TDQReport r;
    r.Pages()->AddReportPage()->SetName(QStringLiteral("Page1"));
    // The value is stored as text, yet the first case below adds 1 to it and expects 3.5, so the
    // parser has to turn it into a number.
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Rate"), Variant(QStringLiteral("2.5")));
    r.Dictionary()->Variables()->SetVariable(QStringLiteral("Twice"), Variant(QStringLiteral("[Rate] * 2")));
    TMemoryStream s;
    r.SaveToStream(&s);
    TDQReport back;
    // Saving moves the stream's position forward, so it must go back to the start before the
    // report can be read.
    s.SetPosition(0);
    back.LoadFromStream(&s);
    EXPECT_FALSE(back.ErrorFlag) << back.ErrorMsg.toStdString();
    // ROUND takes a half to the even neighbour, so 2.5 gives 2 and not 3. IIF must not let the
    // division by zero in the branch not chosen spoil the result. COPY counts characters from 1.
    struct Case
    {
        const char *Expr;
        const char *Text;
    } cases[] = {
        {"[Rate] + 1", "3.5"},
        {"ROUND(2.5)", "2"},
        {"IIF(1 > 0, 'yes', 1 / 0)", "yes"},
        {"COPY('waybill', 1, 3)", "way"},
    };
    for (const Case &c : cases) {
        const Variant v = back.Parser()->Calc(Variant(QString::fromLatin1(c.Expr)));
        EXPECT_EQ(VarToStr(v), QString::fromLatin1(c.Text)) << c.Expr;
    }
    DQDoneReportUnit();
}

TEST_F(Report, ClearKeepsInfoAndFlagsHaveTwoBits)
{
    TDQReport r;
    r.ReportInfo.Title = QStringLiteral("T");
    r.Pages()->AddDataPage();
    r.FDoublePass = true;
    r.Clear();
    EXPECT_EQ(r.Pages()->Count(), 0);
    EXPECT_FALSE(r.FDoublePass);
    EXPECT_EQ(r.ReportInfo.Title, QStringLiteral("T"));
    r.SetFlags(1, true);
    r.SetFlags(5, true);
    // Flag 1 is stored as 1 << 1 = 2. Flag 5 would add 32 and make 34, but an index beyond the two
    // bits is ignored, both when set and when read.
    EXPECT_EQ(r.FReportFlags, 2);
    EXPECT_TRUE(r.GetFlags(1));
    EXPECT_FALSE(r.GetFlags(5));
    EXPECT_EQ(r.GetAnchorPage(QStringLiteral("none")), -1);
    // The build counts pages from 0 while anchors report them from 1, so page number 3 comes back
    // as 4. That leaves -1 free to mean an unknown anchor.
    r.Build().FPageNo = 3;
    r.AddAnchor(QStringLiteral("here"));
    EXPECT_EQ(r.GetAnchorPage(QStringLiteral("here")), 4);
    r.SetPrintOffset(0, 96);
    // The offset is given in screen pixels but kept in thousandths of a millimetre. The property
    // read below converts it back to 96.
    EXPECT_EQ(r.FmmPrintOffsetLeft, DQToMMThousandths(96, dqutScreenPixels));
    Variant v;
    EXPECT_TRUE(r.GetPropValue(&r, QStringLiteral("SPPRINTOFFSETLEFT"), v));
    EXPECT_EQ(v.AsInteger(), 96);
    // The data page is made on demand, once.
    TDQDataPage *d = r.GetDataPage();
    // Clear removed the earlier data page, so the first call had to create one, and the second
    // must return that same page.
    EXPECT_EQ(r.GetDataPage(), d);
}

TEST_F(Report, ReportsShareThePrinterUntilASecondThreadStarts)
{
    // The note about a second thread outlives a single report, so it is reset before the test, and
    // again at the end to keep later tests on the shared printer.
    DQNoteSecondThread(false);
    TDQReport a;
    EXPECT_EQ(a.GetPrinter(), DQPrinter());
    DQNoteSecondThread();
    TDQReport b;
    EXPECT_NE(b.GetPrinter(), DQPrinter());
    // A report with its own printer creates it once. A new one per call would lose settings made
    // on the earlier one.
    EXPECT_EQ(b.GetPrinter(), b.GetPrinter());
    DQNoteSecondThread(false);
}

// The threads that compress the prepared pages are a second thread too.
TEST_F(Report, PageCompressionWorkersAreASecondThread)
{
    DQNoteSecondThread(false);
    templateparts::OnePageReport w;
    templateparts::Band<TDQBandMasterData>(w.Page, "M", 0, "[_DQ_Line]")->SetDataSetName("30");
    // Nothing here calls DQNoteSecondThread() directly; preparing the report with this flag on has
    // to do it.
    w.Report.FCompressThread = true;
    ASSERT_TRUE(w.Report.PrepareReport()) << w.Report.ErrorMsg.toStdString();
    TDQReport after;
    EXPECT_NE(after.GetPrinter(), DQPrinter());
    DQNoteSecondThread(false);
}

TEST_F(Report, StartUpRegistersBindingsBeforeDoInitAndOnlyOnce)
{
    DQInitReportUnit();
    const QStringList steps = DQReportUnitSteps();
    // The bound units in their fixed order (the test main filled the hook),
    // the report's own last, then DoInit.
    EXPECT_EQ(steps, QStringLiteral("System SysUtils Classes Windows Graphics Types Db Forms Dialogs DQ_Class cDovetailquire DoInit")
                         .split(u' '));
    // The counts are taken after the first start-up, so a repeated registration would show up as a
    // larger number.
    const int handlers = GlobalInterpreterAdapter()->FEventHandlerList.Count();
    const int classes = GlobalInterpreterAdapter()->FClassList.Count();
    TDQVariables *vars = DQVariables();
    DQInitReportUnit();
    EXPECT_EQ(DQReportUnitSteps(), steps);
    EXPECT_EQ(GlobalInterpreterAdapter()->FEventHandlerList.Count(), handlers);
    EXPECT_EQ(GlobalInterpreterAdapter()->FClassList.Count(), classes);
    // The same pointer means that the global variables were not rebuilt, so pointers held by
    // others stay valid across a repeated start-up.
    EXPECT_EQ(DQVariables(), vars);
    bool std = false;
    for (int i = 0; i < DQAddInFunctionCount(); ++i)
        std = std || DQAddInFunctions(i)->ClassName() == QStringLiteral("TDQStdFunctionLibrary");
    EXPECT_TRUE(std);
    DQDoneReportUnit();
    // The second shutdown has nothing left to undo and must be harmless.
    DQDoneReportUnit();
    // A start-up after the shutdown registers nothing twice.
    DQInitReportUnit();
    EXPECT_EQ(DQReportUnitSteps(), steps);
    EXPECT_EQ(GlobalInterpreterAdapter()->FEventHandlerList.Count(), handlers);
    EXPECT_EQ(GlobalInterpreterAdapter()->FClassList.Count(), classes);
}

#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterVars.h"

TEST_F(Report, PageAndBandEventsReachTheScript)
{
    DQInitReportUnit();
    TDQReport r;
    r.ScriptEngine()->SetSource(QStringLiteral(
        "unit Report; var Got: Integer;\n"
        "procedure PageBegin(PageNo: Integer); begin Got := PageNo; end;\n"
        "function Twice(Value: Integer): Integer; begin Result := Value * 2; end;\n"
        "procedure Click(View: TObject; Button: Integer; Shift: Integer; var Modified: Boolean);\n"
        "begin Modified := True; end;\n"
        "end."));
    // The order matters: the script is compiled, the events are given procedure names, and
    // SetObjectsEvent then ties those names to the script.
    r.ScriptEngine()->Compile();
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->GetEventPropVars()->SetVariable(QStringLiteral("OnBeginPage"), Variant(QStringLiteral("PageBegin")));
    auto *band = new TDQBandMasterData;
    band->NeedCreateName = false;
    band->SetParentPage(page);
    band->GetEventPropVars()->SetVariable(QStringLiteral("OnBeforePrintRecord"), Variant(QStringLiteral("Twice")));
    page->SetObjectsEvent();
    // One entry is the page's event and the other the band's, so a single call on the page covers
    // its objects too.
    EXPECT_EQ(page->EventList().size(), 2);

    page->FOnBeginPage(page, 5);
    TInterpreterVar *got = r.ScriptEngine()->Adapter()->SrcVarList().FindVar(QString(), QStringLiteral("Got"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Value.AsInteger(), 5);
    // Each call hands the script the value it is asked about.
    for (int in : {3, 10}) {
        // The handler takes its value by reference and the script function's result is written
        // back into it: 3 becomes 6, then 10 becomes 20. A second, different input would expose an
        // argument kept from the first call.
        int32_t value = in;
        band->FOnBeforePrintRecord(band, value);
        EXPECT_EQ(value, 2 * in);
    }
    // A preview click handler that sets its fourth parameter reports the
    // page as modified.
    TEvent<TObject *, int32_t, int32_t, bool &> click =
        r.ScriptEngine()->NewEvent(QStringLiteral("Report"), QStringLiteral("Click"),
                                   QStringLiteral("TDQPreviewClickEvent"), band, QStringLiteral("OnPreviewClick"));
    ASSERT_TRUE(bool(click));
    bool modified = false;
    click(band, 0, 9, modified);
    EXPECT_TRUE(modified);
    // This event was made directly through NewEvent and not by SetObjectsEvent, so it is freed by
    // hand. The method's Data pointer is the object to free.
    r.ScriptEngine()->FreeEvent(static_cast<TObject *>(click.Method().Data));
    page->ClearEventList();
    DQDoneReportUnit();
}

TEST_F(Report, SavedSettingsHandlerRunsAfterATemplateLoads)
{
    TDQReport r;
    r.Pages()->AddReportPage();
    TMemoryStream s;
    r.SaveToStream(&s);
    struct Probe : TObject
    {
        int Calls = 0;
        // A method is a code pointer plus an object handed over as first argument, so a static
        // function with Self in front fits. The cast below hides the signature from the compiler,
        // so the parameters must be kept in step with the event by hand.
        static void On(TObject *Self, TDQReport *) { ++static_cast<Probe *>(Self)->Calls; }
    } probe;
    // Declared after probe and so destroyed before it, which keeps the handler's target alive as
    // long as the report.
    TDQReport back;
    back.FOnLoadReportSetting = TMethod{reinterpret_cast<void (*)()>(&Probe::On), &probe};
    s.SetPosition(0);
    back.LoadFromStream(&s);
    EXPECT_EQ(probe.Calls, 1);
    EXPECT_FALSE(back.ErrorFlag);
}

TEST_F(Report, AppendReportTakesObjectsOfMatchingPages)
{
    TDQReport other;
    TDQReportPage *p = other.Pages()->AddReportPage();
    // B is also the name of a band in the receiving report, to force a clash; A has no rival and
    // keeps its name.
    for (const char *n : {"A", "B"}) {
        auto *b = new TDQBandChild;
        b->NeedCreateName = false;
        b->SetParentPage(p);
        b->SetName(QString::fromLatin1(n));
    }
    other.Pages()->AddDialogPage();
    TMemoryStream s;
    other.SaveToStream(&s);
    TDQReport r;
    TDQReportPage *mine = r.Pages()->AddReportPage();
    auto *own = new TDQBandChild;
    own->NeedCreateName = false;
    own->SetParentPage(mine);
    own->SetName(QStringLiteral("B"));
    r.Pages()->AddDataPage();
    // The stream is not rewound here, unlike before the LoadFromStream calls, so appending must
    // not depend on the caller doing it.
    r.AppendReport(&s);
    ASSERT_EQ(mine->Count(), 3);
    // Appended in their order; the clashing name is replaced by a free one.
    EXPECT_EQ(mine->Objects()[1]->Name(), QStringLiteral("A"));
    EXPECT_EQ(mine->Objects()[2]->Name(), QStringLiteral("Child1"));
    // The band already in the report keeps its name; only the newcomer is renamed.
    EXPECT_EQ(r.FindObject(QStringLiteral("B")), own);
    EXPECT_EQ(mine->Objects()[2]->ParentReport(), &r);
    EXPECT_EQ(mine->Objects()[2]->ParentPage(), mine);
    // The other report's dialog page has no counterpart here and is not added, so the two pages
    // remain two.
    EXPECT_EQ(r.Pages()->Count(), 2);
}

TEST_F(Report, TemplateInItsTextForm)
{
    TDQReport r;
    r.Pages()->AddDataPage()->SetName(QStringLiteral("Data"));
    const QString text = r.SaveToAnsiString();
    EXPECT_TRUE(text.endsWith(u'#'));
    TDQReport back;
    EXPECT_TRUE(back.LoadFromAnsiString(text));
    EXPECT_EQ(back.Pages()->Pages(0)->Name(), QStringLiteral("Data"));
    // Saving again must give identical text, which catches anything lost or changed in loading
    // that the name check would miss.
    EXPECT_EQ(back.SaveToAnsiString(), text);
    // The cut text still ends in '#', so it must be refused for its contents and not for a missing
    // end mark.
    EXPECT_FALSE(back.LoadFromAnsiString(text.left(40) + QStringLiteral("ZZ#")));
    EXPECT_TRUE(back.ErrorFlag);
}

// Report template files: header and page list for every version the
// readers know, byte-exact saving, load-save identity, and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFiles.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/engine/TextWorld.h"

namespace {

// Both magic strings end in character 26, which belongs to the string. This one has 30 characters,
// and a string takes two bytes per character plus four more, so the version word of a file follows
// at offset 4 + 60 = 64.
const QString TemplateFileMagic = QStringLiteral("Dovetailquire Report File 3.0") + QChar(26);
const QString DictionaryFileMagic = QStringLiteral("Dovetailquire Dictionary File 30") + QChar(26);

// The master data band of the fixture, its view part from the model (which
// pins that part itself) and its band part written here.
void SetUpBand(TDQBandMasterData &b)
{
    b.SetName(QStringLiteral("MasterData1"));
    b.FmmLeft = 0;
    b.FmmTop = 20000;
    b.FmmWidth = 180000;
    b.FmmHeight = 8000;
    b.StreamMode = dqsmDesigning;
}

// The qualified call bypasses virtual dispatch, so a band passed in writes its TDQReportView part
// and none of its band fields. BandPart supplies those by hand.
QByteArray ViewPart(TDQReportView &v)
{
    TMemoryStream s;
    v.StreamMode = dqsmDesigning;
    v.TDQReportView::SaveToStream(&s);
    return s.Bytes();
}

// These are the literal bytes expected after the view part. Each value has its counterpart in
// FillBand, for example 5 lines per page, column gap 5292, 2 columns of width 52917. Change the
// two together, or the byte comparison of the first test fails.
QByteArray BandPart()
{
    ByteWriter w;
    w.U16(6).Str(QStringLiteral("Orders")).Str(QString()).Bool(false);
    w.Font(QStringLiteral("Arial"), -13, 2, 0, 134);
    w.I32(5).Str(QStringLiteral("[Orders.Total] > 100")).Str(QString()).U8(0).U8(3).I32(0);
    w.I32(5292).I32(2).I32(52917).Str(QStringLiteral("[Orders.Kind] = 1")).I32(0).Str(QStringLiteral("Child1"));
    w.I32(0x14).Str(QString()).Str(QStringLiteral("[Orders.Name]")).Str(QString());
    return w.B;
}

// The same band built through the object's own properties.
void FillBand(TDQBandMasterData &b)
{
    // Name, geometry and stream mode come from the same helper that ObjectBytes uses, so the view
    // part of the expected bytes and that of the real band cannot drift apart.
    SetUpBand(b);
    b.SetDataSetName(QStringLiteral("Orders"));
    b.Font()->SetName(QStringLiteral("Arial"));
    b.Font()->SetHeight(-13);
    b.Font()->SetStyle(TFontStyles{fsBold});
    b.Font()->SetColor(0);
    b.Font()->SetCharset(134);
    b.SetLinesPerPage(5);
    b.SetNewPageCondition(QStringLiteral("[Orders.Total] > 100"));
    b.FRangeBegin = dqrbFirst;
    b.FRangeEnd = dqreDefault;
    b.FmmColumnGap = 5292;
    b.SetColumns(2);
    b.FmmColumnWidth = 52917;
    b.SetGroupCondition(QStringLiteral("[Orders.Kind] = 1"));
    b.SetChildBandName(QStringLiteral("Child1"));
    b.SetKeepTogether(true);
    b.SetCalcPriority(true);
    b.SetOutlineText(QStringLiteral("[Orders.Name]"));
}

// The body of an object record as it follows the page index byte: view part first, then band part.
// Tests cut it with left(40) to get an object whose stream ends too early.
QByteArray ObjectBytes()
{
    TDQBandMasterData b;
    SetUpBand(b);
    return ViewPart(b) + BandPart();
}

// Appends the body of a report page record. It must get the writer that holds the file from its
// first byte, because the picture's end is an absolute file position. A separate writer pasted in
// later would store a wrong one.
void ReportPage(ByteWriter &w, const QString &name)
{
    w.U16(5).Str(name).Bool(true).I32(9).I32(2100).I32(2970);
    w.I32(15000).I32(15000).I32(15000).I32(15000).U8(0).Bool(false).I32(65535).Bool(false).Bool(false);
    w.U8(0);
    w.I32(w.Pos() + 4); // empty picture: its absolute end
    w.I32(0).I32(0).I32(-1).I32(-1).U8(0).Bool(false).Bool(false).U16(0).I32(1).I32(0);
    w.U16(1).Str(QStringLiteral("OnBeginPage")).Str(QStringLiteral("Page1OnBeginPage"));
    w.Str(QString());
}

// Describes one template file for Build. The defaults give exactly the file that FillReport's
// report saves, so a test changes a single field and knows that any difference comes from it.
struct FileSpec
{
    int Version = 69;
    // Build writes this byte for each version, but the reader takes it over from version 64 on.
    // Files of versions 50 to 63 load with mode 0 although the byte is 1.
    int Composite = 1;
    QString Printer = QStringLiteral("Default Printer");
    // Reaches the file from version 52 on. Older files have no such word and load with flags 0.
    int Flags = 1;
    // Reaches the file from version 57 on. Older files load with false.
    bool ConvertNulls = true;
    // Leading byte and page index of the object record.
    int ObjectCode = 60;
    int PageIndex = 0;
    // Replaces the object's end position when set.
    long long ObjectEnd = -1;
    // Evaluated anew for each FileSpec, since a default member initializer runs whenever the spec
    // is made without its own value.
    QByteArray ObjectBody = ObjectBytes();
    // An extra record between the pages and the objects.
    QByteArray Extra;
};

// Writes the file in the order the reader expects: header, page records, f.Extra, one object
// record, dictionary record, closing record. End positions are absolute and unknown while their
// place is passed, so a 0 is written first and patched later. The version decides which fields
// exist: 51 brings class names for pages and the data page, 52 the header's end and the flags, 57
// ConvertNulls, 65 the script as long text, 66 the end of the list.
QByteArray Build(const FileSpec &f)
{
    ByteWriter w;
    w.Str(TemplateFileMagic).U16(f.Version);
    // Stays -1 for versions below 52, which store no end of the header. The check before the patch
    // relies on that.
    int patch = -1;
    if (f.Version >= 52) {
        w.U16(0);
        patch = w.Pos();
        w.I32(0);
    }
    w.Str(QStringLiteral("Waybill")).Str(QStringLiteral("Li")).Str(QStringLiteral("Dovetail")).Str(QString())
        .Str(QStringLiteral("note"));
    w.Bool(true).I32(1000).I32(2000).U8(f.Composite).Bool(true).Bool(false).Str(f.Printer);
    if (f.Version >= 65)
        w.LongText(QStringLiteral("begin\r\nend.\r\n"));
    else
        w.AnsiMemo("begin\r\nend.\r\n");
    if (f.Version >= 52)
        w.U16(f.Flags);
    if (f.Version >= 57)
        w.Bool(f.ConvertNulls);
    if (patch >= 0)
        w.Patch32(patch, w.Pos());
    // The list's own end position, where there is one, is its first field. Its place is remembered
    // here and filled in after the last record.
    const int list = w.Pos();
    if (f.Version >= 66)
        w.I32(0);
    // Lead byte 255 marks a page record. The page kind follows as a class name from version 51 on,
    // before that as a number: 1 for the report page, 0 for the dialog page.
    w.U8(255);
    if (f.Version >= 51)
        w.Str(QStringLiteral("TDQReportPage"));
    else
        w.U8(1);
    ReportPage(w, QStringLiteral("Page1"));
    w.U8(255);
    if (f.Version >= 51)
        w.Str(QStringLiteral("TDQDialogPage"));
    else
        w.U8(0);
    w.U16(1).Str(QStringLiteral("DialogPage1")).Bool(true).Str(QStringLiteral("Form")).I32(220).I32(180).I32(380);
    w.I32(300).I32(int32_t(clBtnFace)).I32(3).I32(4).U16(0);
    // Version 50 gets no data page, which is why that version loads with two pages and the later
    // ones with three.
    if (f.Version >= 51) {
        w.U8(255).Str(QStringLiteral("TDQDataPage"));
        w.U16(1).Str(QStringLiteral("Data")).I32(1000).I32(1000).U16(0);
    }
    // Extra lands exactly where the object record would otherwise start. Tests can therefore find
    // that offset in the default file and use it for the extra record.
    w.Raw(f.Extra);
    w.U8(f.ObjectCode).Str(QStringLiteral("TDQBandMasterData"));
    // Remembers where the object record keeps its end position, right after the type code and the
    // class name.
    const int end = w.Pos();
    w.I32(0).U8(f.PageIndex).Raw(f.ObjectBody);
    // An ObjectEnd of 0 counts as set and is written as it is. Only a negative value asks for the
    // true end, which is the writer's position after the body.
    w.Patch32(end, f.ObjectEnd >= 0 ? f.ObjectEnd : w.Pos());
    // The dictionary record has a version word of its own. It stays 69 whatever f.Version says, so
    // the old files here differ in header and pages but not in this record.
    w.U8(254).U16(69).Str(DictionaryFileMagic).I32(0).I32(0).LongText(QString());
    w.U8(253).U16(1).I32(0);
    // Patched last, so the stored end of the list covers the closing record too.
    if (f.Version >= 66)
        w.Patch32(list, w.Pos());
    return w.B;
}

// The fixture built through the component.
void FillReport(TDQReport &r)
{
    r.ReportInfo = {QStringLiteral("Waybill"), QStringLiteral("Li"), QStringLiteral("Dovetail"), QString(),
                    QStringLiteral("note")};
    r.FColorPrint = true;
    r.FmmPrintOffsetTop = 1000;
    r.FmmPrintOffsetLeft = 2000;
    r.FPageCompositeMode = dqPagePerPage;
    r.FPrintbackgroundPicture = true;
    r.Script()->SetText(QStringLiteral("begin\r\nend.\r\n"));
    r.FReportFlags = 1;
    r.FConvertNulls = true;
    TDQReportPage *page = r.Pages()->AddReportPage();
    page->SetName(QStringLiteral("Page1"));
    page->GetEventPropVars()->SetVariable(QStringLiteral("OnBeginPage"), Variant(QStringLiteral("Page1OnBeginPage")));
    r.Pages()->AddDialogPage()->SetName(QStringLiteral("DialogPage1"));
    r.Pages()->AddDataPage()->SetName(QStringLiteral("Data"));
    auto *band = new TDQBandMasterData;
    // Cleared before the band joins its page. The band gets its name, MasterData1, from FillBand
    // afterwards.
    band->NeedCreateName = false;
    band->SetParentPage(page);
    FillBand(*band);
}

QByteArray Save(TDQReport &r)
{
    TMemoryStream s;
    r.SaveToStream(&s);
    return s.Bytes();
}

// Lets exceptions of LoadFromStream through, so a test can expect EReadError for a damaged record.
// LoadFromFile behaves differently and reports the same damage by returning false.
void Load(TDQReport &r, const QByteArray &bytes)
{
    TMemoryStream s;
    LoadBytes(s, bytes);
    r.LoadFromStream(&s);
}

} // namespace

using TemplateFile = EngineTest;

// Checks the writer and the reader against bytes that neither of them made. A fault shared by both
// would survive a mere load-save round trip, but not the comparison with Build. Hexadecimal text
// keeps a failure readable.
TEST_F(TemplateFile, SavesTheFixtureByteForByteAndLoadSaveIsIdentity)
{
    TDQReport r;
    FillReport(r);
    const QByteArray expected = Build(FileSpec{});
    EXPECT_EQ(Save(r).toHex(), expected.toHex());

    TDQReport again;
    Load(again, expected);
    EXPECT_FALSE(again.ErrorFlag) << again.ErrorMsg.toStdString();
    // Print offsets are never taken from a file.
    EXPECT_EQ(again.FmmPrintOffsetTop, 0);
    // The expected bytes hold offsets 1000 and 2000, while the loaded report has dropped them.
    // They are set again by hand so that the second save can match.
    again.FmmPrintOffsetTop = 1000;
    again.FmmPrintOffsetLeft = 2000;
    EXPECT_EQ(Save(again).toHex(), expected.toHex());
}

// Loads the same content in the layout of each listed version. The numbers sit around the layout
// changes, so each row shows which fields the file has and which keep their defaults: version 51
// expects flags 0, version 52 flags 1, version 57 also ConvertNulls.
TEST_F(TemplateFile, EveryKnownVersionLoads)
{
    struct Case
    {
        int Version;
        int Composite;  // as loaded
        int Flags;
        bool ConvertNulls;
        int Pages;
    } cases[] = {
        {50, 0, 0, false, 2}, {51, 0, 0, false, 3}, {52, 0, 1, false, 3}, {57, 0, 1, true, 3},
        {63, 0, 1, true, 3},  {64, 1, 1, true, 3},  {65, 1, 1, true, 3},  {66, 1, 1, true, 3},
        {69, 1, 1, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Version);
        FileSpec f;
        f.Version = c.Version;
        TDQReport r;
        Load(r, Build(f));
        EXPECT_FALSE(r.ErrorFlag) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.FReportVersion, c.Version);
        EXPECT_EQ(int(r.FPageCompositeMode), c.Composite);
        EXPECT_EQ(r.FReportFlags, c.Flags);
        EXPECT_EQ(r.FConvertNulls, c.ConvertNulls);
        EXPECT_EQ(r.ReportInfo.Comment, QStringLiteral("note"));
        EXPECT_EQ(r.Script()->Text(), QStringLiteral("begin\r\nend.\r\n"));
        // An assertion that stops the test, because the next lines index pages 0 and 1.
        ASSERT_EQ(r.Pages()->Count(), c.Pages);
        EXPECT_EQ(r.Pages()->Pages(0)->ClassName(), QStringLiteral("TDQReportPage"));
        EXPECT_EQ(r.Pages()->Pages(1)->ClassName(), QStringLiteral("TDQDialogPage"));
        // The name is stored as MasterData1, so this lookup also requires FindObject to ignore
        // case.
        auto *band = dynamic_cast<TDQBandMasterData *>(r.FindObject(QStringLiteral("masterdata1")));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->ParentPage(), r.Pages()->Pages(0));
        EXPECT_EQ(band->GroupCondition(), QStringLiteral("[Orders.Kind] = 1"));
        EXPECT_EQ(band->NewPageCondition(), QStringLiteral("[Orders.Total] > 100"));
    }
}

// These files are refused without an exception: Load returns and the report carries ErrorFlag and
// ErrorMsg. The newer version is made by overwriting byte 64, the low byte of the version word
// behind the 64-byte magic string, with 70.
TEST_F(TemplateFile, RefusedFilesLeaveAClearError)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Error;    // start of ErrorMsg
        const char *Message;  // message box text, empty: none
        // The page count after the refusal depends on the cause: a wrong magic string leaves one
        // page, the other two cases leave none.
        int Pages;
    } cases[] = {
        {"nine bytes", QByteArray(9, 'x'), "damaged file: only 9 bytes", "", 0},
        {"wrong magic", ByteWriter().Str(QStringLiteral("Something else")).U16(69).B,
         "Not Dovetailquire Report File!", "错误|不是Dovetailquire报表文件！", 1},
        {"newer version", [] { FileSpec f; QByteArray b = Build(f); b[64] = 70; return b; }(),
         "unsupported report file version 70", "错误|不支持的dqf格式", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture's message list lives through the whole loop. Without clearing it, the box of
        // one case would count for the next.
        Ui.Messages.clear();
        TDQReport r;
        Load(r, c.Bytes);
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_TRUE(r.ErrorMsg.startsWith(QString::fromUtf8(c.Error))) << r.ErrorMsg.toStdString();
        EXPECT_EQ(Ui.Messages.join(u';'), QString::fromUtf8(c.Message));
        EXPECT_EQ(r.Pages()->Count(), c.Pages);
    }
}

// A damaged record makes LoadFromStream throw and also leaves the error in the report. Each
// message names the absolute offset of the faulty field: the record's start for an unknown lead
// byte, the end position field for a bad end.
TEST_F(TemplateFile, DamagedRecordsNameTheirOffset)
{
    // Where the fixture's object record starts and keeps its end position.
    const QByteArray head = ByteWriter().U8(60).Str(QStringLiteral("TDQBandMasterData")).B;
    // The type code and class name together are searched, which finds the record without counting
    // the bytes of header and pages.
    const int recordAt = int(Build(FileSpec{}).indexOf(head));
    const int objectEndAt = recordAt + int(head.size());
    struct Case
    {
        const char *Name;
        FileSpec Spec;
        QString Error;
    };
    // An end of 0 leaves only the object's own stream to find the next
    // record: an object that cannot be read leaves no sound position.
    FileSpec zeroUnknown, zeroCut, backwards, past, lead101, lead252;
    zeroUnknown.ObjectEnd = 0;
    zeroUnknown.ObjectCode = 5;
    zeroCut.ObjectEnd = 0;
    zeroCut.ObjectBody = ObjectBytes().left(40);
    // 100 lies before the record itself, so following it would send the reader back.
    backwards.ObjectEnd = 100;
    // 1 << 24 is 16777216, far past the end of this small file. The expected message repeats that
    // number.
    past.ObjectEnd = 1 << 24;
    lead101.Extra = ByteWriter().U8(101).B;
    lead252.Extra = ByteWriter().U8(252).B;
    const Case cases[] = {
        {"end zero, unknown type code", zeroUnknown,
         QStringLiteral("damaged file at offset %1: object record end 0 and its object (TDQBandMasterData) cannot be read")
             .arg(objectEndAt)},
        {"end zero, object cut short", zeroCut,
         QStringLiteral("damaged file at offset %1: object record end 0 and its object (TDQBandMasterData) cannot be read")
             .arg(objectEndAt)},
        {"end backwards", backwards, QStringLiteral("damaged file at offset %1: object record end 100").arg(objectEndAt)},
        {"end past the list", past, QStringLiteral("damaged file at offset %1: object record end 16777216").arg(objectEndAt)},
        {"lead byte 101", lead101, QStringLiteral("damaged file at offset %1: unknown record kind 101").arg(recordAt)},
        {"lead byte 252", lead252, QStringLiteral("damaged file at offset %1: unknown record kind 252").arg(recordAt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        EXPECT_THROW(Load(r, Build(c.Spec)), EReadError);
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_TRUE(r.ErrorMsg.startsWith(c.Error)) << r.ErrorMsg.toStdString();
    }
    // A truncated file: every cut inside the header or a record is refused
    // cleanly.
    const QByteArray whole = Build(FileSpec{});
    // Starts at 10 because nine bytes have a case of their own in the test above. Steps of 7 put
    // the cuts at changing places within fields and records.
    for (int cut = 10; cut < whole.size(); cut += 7) {
        TDQReport r;
        // A cut may or may not raise an exception, depending on where it falls. Both are accepted
        // as long as ErrorFlag is set.
        try {
            Load(r, whole.left(cut));
        } catch (const Exception &) {
        }
        EXPECT_TRUE(r.ErrorFlag) << cut;
    }
}

// An object that cannot be created is skipped when the reader still knows where the next record
// starts, either from the record's end position or from the object's own stream. The load then
// succeeds with one warning and no message box, in contrast to the damaged records above.
TEST_F(TemplateFile, UnreadableObjectRecordsAreSkippedWithAWarning)
{
    // A record in front of the fixture's band: where it starts, and the
    // record itself with its end position patched (or left 0).
    const QByteArray head = ByteWriter().U8(60).Str(QStringLiteral("TDQBandMasterData")).B;
    const int recordAt = int(Build(FileSpec{}).indexOf(head));
    auto record = [&](int code, int pageIndex, const QByteArray &body, bool openEnd) {
        ByteWriter w;
        w.U8(code).Str(QStringLiteral("TDQBandMasterData"));
        const int endAt = w.Pos();
        w.I32(0).U8(pageIndex).Raw(body);
        // The record is built in a writer that starts at 0 but is placed at recordAt in the file,
        // so its absolute end is the sum of the two.
        if (!openEnd)
            w.Patch32(endAt, recordAt + w.Pos());
        return w.B;
    };
    // Warning holds the start of the expected text. For the cut object just the common prefix is
    // given, so the reader's own wording of the inner error is left open.
    struct Case
    {
        const char *Name;
        QByteArray Extra;
        QString Warning; // empty: the record's object is taken
    };
    const QString skipped = QStringLiteral("object record at offset %1 (TDQBandMasterData, type code %2) skipped: ");
    const Case cases[] = {
        {"end zero", record(60, 0, ObjectBytes(), true), QString()},
        {"unknown type code", record(5, 0, ObjectBytes(), false),
         skipped.arg(recordAt).arg(5) + QStringLiteral("no object class for type code 5")},
        {"type code past the known ones", record(99, 0, QByteArray(7, 'x'), false),
         skipped.arg(recordAt).arg(99) + QStringLiteral("no object class for type code 99")},
        {"page index past the page count", record(60, 7, ObjectBytes(), false),
         skipped.arg(recordAt).arg(60) + QStringLiteral("page index 7 past the 3 pages")},
        {"page index past the page count, end zero", record(60, 3, ObjectBytes(), true),
         skipped.arg(recordAt).arg(60) + QStringLiteral("page index 3 past the 3 pages")},
        {"error inside the object's stream", record(60, 0, ObjectBytes().left(40), false),
         skipped.arg(recordAt).arg(60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Messages.clear();
        FileSpec f;
        f.Extra = c.Extra;
        TDQReport r;
        Load(r, Build(f));
        EXPECT_FALSE(r.ErrorFlag) << r.ErrorMsg.toStdString();
        EXPECT_TRUE(Ui.Messages.isEmpty());
        // The rest of the file loads: every page and the band that follows.
        ASSERT_EQ(r.Pages()->Count(), 3);
        // value(0) gives a null pointer for an empty list, so a page without objects fails the
        // check below instead of reading past the list.
        auto *band = dynamic_cast<TDQBandMasterData *>(r.Pages()->Pages(0)->Objects().value(0));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->GroupCondition(), QStringLiteral("[Orders.Kind] = 1"));
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(r.LoadWarnings().isEmpty()) << r.LoadWarnings().join(u'\n').toStdString();
            // Two objects: the one from the extra record and the fixture's band behind it. With a
            // skipped record the band alone remains.
            EXPECT_EQ(r.Pages()->Pages(0)->Count(), 2);
        } else {
            ASSERT_EQ(r.LoadWarnings().size(), 1);
            EXPECT_TRUE(r.LoadWarnings()[0].startsWith(c.Warning)) << r.LoadWarnings()[0].toStdString();
            EXPECT_EQ(r.Pages()->Pages(0)->Count(), 1);
        }
    }
    // A file that loads cleanly has no warnings, also after one that had.
    TDQReport r;
    // cases[1] is the record with type code 5, which gives one warning. Loading a good file into
    // the same report must then drop it.
    Load(r, Build([&] { FileSpec f; f.Extra = cases[1].Extra; return f; }()));
    EXPECT_EQ(r.LoadWarnings().size(), 1);
    Load(r, Build(FileSpec{}));
    EXPECT_TRUE(r.LoadWarnings().isEmpty());
}

// Runs the tool as a separate process on a file whose single object is skipped. A warning goes to
// the error stream and leaves the exit code 0.
TEST_F(TemplateFile, DumpToolPrintsSkippedRecordsAsWarnings)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("skipped.dqf"));
    FileSpec f;
    // The file has pages 0 to 2, so index 9 makes the reader skip the band. That is why
    // MasterData1 must be absent from the output.
    f.PageIndex = 9;
    const QByteArray bytes = Build(f);
    ASSERT_NO_FATAL_FAILURE(DQWriteFile(file, bytes));
    const int recordAt = int(bytes.indexOf(ByteWriter().U8(60).Str(QStringLiteral("TDQBandMasterData")).B));
    const ToolRun run = RunTool({QStringLiteral("dump-dqf"), file});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    QStringList warnings;
    // Other lines on the error stream are ignored, so the comparison covers the warnings alone.
    for (const QString &line : run.Err.split(u'\n'))
        if (line.startsWith(u"WARNING: "))
            warnings << line;
    EXPECT_EQ(warnings.join(u'\n'), QStringLiteral("WARNING: object record at offset %1 (TDQBandMasterData, type code 60) skipped: "
                                      "page index 9 past the 3 pages")
                           .arg(recordAt));
    EXPECT_TRUE(run.Out.startsWith(QStringLiteral("Version=69\nPage=0 Class=TDQReportPage Name=Page1\n")))
        << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains(QStringLiteral("MasterData1")));
}

// Type code 100 and an unknown page class set the error and show one message box, whereas codes 5
// and 99 above merely cause a warning. The component is named by the class name in its record,
// which for the object is TDQBandMasterData.
TEST_F(TemplateFile, UnknownClassesAreReportedAsNonPluggedComponents)
{
    FileSpec addIn;
    addIn.ObjectCode = 100;
    addIn.ObjectBody = QByteArray(10, '\0');
    FileSpec page;
    page.Extra = ByteWriter().U8(255).Str(QStringLiteral("TDQNoSuchPage")).B;
    for (const FileSpec &f : {addIn, page}) {
        Ui.Messages.clear();
        TDQReport r;
        Load(r, Build(f));
        EXPECT_TRUE(r.ErrorFlag);
        ASSERT_EQ(Ui.Messages.size(), 1);
        EXPECT_TRUE(Ui.Messages[0].startsWith(
            QStringLiteral("错误|Opened report contains the following non-plugged components:\r")));
        // The type code tells the two specs apart: 100 belongs to the object, the default 60 to
        // the file with the unknown page.
        EXPECT_TRUE(r.ErrorMsg.contains(f.ObjectCode == 100 ? QStringLiteral("TDQBandMasterData")
                                                            : QStringLiteral("TDQNoSuchPage")));
    }
}

// For the unknown name "Nowhere" three results differ: PrinterName still returns it, the index is
// 0, and the saved header names the printer of entry 0.
TEST_F(TemplateFile, PrinterNamesInTheHeader)
{
    // The virtual printer is list entry 1; a name the list does not know
    // selects entry 0 and is kept.
    struct Case
    {
        QString Stored;
        int Index;
        QString Saved;
    } cases[] = {
        {QStringLiteral("Virtual Printer"), 1, QStringLiteral("Virtual Printer")},
        {QStringLiteral("Default Printer"), 0, QStringLiteral("Default Printer")},
        {QStringLiteral("Nowhere"), 0, QStringLiteral("Default Printer")},
        {QStringLiteral("Labels"), 3, QStringLiteral("Labels")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Stored.toStdString());
        TDQReport r;
        r.SetPrinterName(c.Stored);
        EXPECT_EQ(r.PrinterName(), c.Stored);
        EXPECT_EQ(r.PrinterIndex(), c.Index);
        TMemoryStream s;
        r.SaveToStream(&s);
        s.SetPosition(0);
        DQReadString(&s);
        // Four words are eight bytes: the version, the zero word, and the header's end position,
        // which is read as two words. The five report info strings follow.
        for (int i = 0; i < 4; ++i)
            DQReadWord(&s);
        for (int i = 0; i < 5; ++i)
            DQReadString(&s);
        // Skips the colour flag (1 byte), the two print offsets (8) and three single bytes:
        // composite mode, background picture and one more flag. The printer name comes next.
        s.SetPosition(s.Position() + 1 + 8 + 3);
        EXPECT_EQ(DQReadString(&s), c.Saved);
    }
}

TEST_F(TemplateFile, FilesAreSavedAtomicallyAndPageCountIsLimited)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report"));
    TDQReport r;
    FillReport(r);
    // The path has no extension. SaveToFile adds .dqf, and LoadFromFile below finds the file by
    // the same bare path.
    r.SaveToFile(path);
    const QString file = path + QStringLiteral(".dqf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    EXPECT_EQ(saved, Save(r));

    TDQReport back;
    EXPECT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.FileName(), file);
    EXPECT_NE(back.FindObject(QStringLiteral("MasterData1")), nullptr);
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(QStringLiteral("missing"))));

    // 257 pages do not fit one-byte page indexes: refused, old file kept.
    for (int i = 0; i < 254; ++i)
        r.Pages()->AddDataPage();
    // FillReport made 3 pages and the loop added 254. A one-byte index reaches from 0 to 255, so
    // 256 pages would be the limit.
    ASSERT_EQ(r.Pages()->Count(), 257);
    EXPECT_THROW(r.SaveToFile(path), EWriteError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
    // A single file in the directory shows that neither save left a temporary file behind, the
    // refused one included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// A value the reader refuses, set behind the inspector's back (by a
// script, say), is not saved: the file stays as it was.
TEST_F(TemplateFile, AFileItsReaderRefusesIsNotSaved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.dqf"));
    TDQReport r;
    FillReport(r);
    r.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();

    // Each entry spoils one value in an otherwise complete report. The casts rely on FillReport's
    // page order: report page at 0, dialog page at 1.
    const std::function<void(TDQReport &)> breaks[] = {
        [](TDQReport &rep) { static_cast<TDQReportPage *>(rep.Pages()->Pages(0))->SetDuplexOrd(200); },
        [](TDQReport &rep) { static_cast<TDQDialogPage *>(rep.Pages()->Pages(1))->SetBorderStyle(9); },
    };
    for (const auto &brk : breaks) {
        TDQReport broken;
        FillReport(broken);
        brk(broken);
        // Caught by hand because the message is checked as well. Reaching the line after
        // SaveToFile means that the bad value was written, which counts as a failure.
        try {
            broken.SaveToFile(file);
            ADD_FAILURE() << "saved";
        } catch (const EWriteError &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("报表没有保存"))) << e.Message().toStdString();
        }
        // Opened again for each case, so the bytes are those on disk after that attempt.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), saved);
        f.close();
    }
}

// The same backward end position makes LoadFromStream throw in the test of damaged records.
// Through LoadFromFile the caller sees false and the error text instead.
TEST_F(TemplateFile, AFailedLoadReturnsFalseWithTheError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.dqf"));
    FileSpec f;
    f.ObjectEnd = 100;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Build(f));
    out.close();
    TDQReport r;
    EXPECT_FALSE(r.LoadFromFile(file));
    EXPECT_TRUE(r.ErrorFlag);
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("damaged file at offset")));
}

// A multiple report and the name of its data set ride between the header
// and the page list, where readers skip whatever they find; a simple
// report's file has nothing there.
TEST_F(TemplateFile, AMultipleReportKeepsItsDataSetNameBeforeThePageList)
{
    // A one-page report's file; a multiple one has its block right before
    // the page list: word 0x4D31, byte report type, string data set name.
    auto file = [](bool Multiple) {
        TDQReport r;
        templateparts::AddPage(r);
        if (Multiple) {
            r.FReportType = dqrtMultiple;
            r.FDataSetName = QStringLiteral("Orders");
        }
        TMemoryStream s;
        r.SaveToStream(&s);
        return s.Bytes();
    };
    const QByteArray plain = file(false), multiple = file(true);
    // Mark word 2, type byte 1, then the name: 4 bytes beside its characters and 2 for each of the
    // 6 letters of "Orders", 19 in all.
    const int blockSize = 2 + 1 + 2 + 2 + 2 * 6;
    ASSERT_EQ(multiple.size(), plain.size() + blockSize);
    TMemoryStream head(multiple);
    DQReadString(&head);
    DQReadWord(&head);
    DQReadWord(&head);
    // The header's end position points at the page list, behind the block, so the block starts 19
    // bytes earlier. Before it come the magic string, the version and a zero word.
    const int block = DQReadInt32(&head) - blockSize;
    // The mark 0x4D31 is stored low byte first, as 31 4D. The 01 after it is the report type.
    EXPECT_EQ(multiple.mid(block, 3), QByteArray("\x31\x4D\x01", 3));
    // The same file with Bytes written over the block at Offset.
    auto patched = [&](int Offset, const QByteArray &Bytes) {
        QByteArray f = multiple;
        // Overwrites as many bytes as it inserts, so the file keeps its length and its absolute
        // positions stay right. Offset 0 is the mark, 2 the report type, 3 the start of the name.
        f.replace(block + Offset, Bytes.size(), Bytes);
        return f;
    };
    const struct
    {
        const char *What;
        QByteArray File;
        bool SetByProgram;  // multiple before loading, with no name (else by a template: "Old")
        TDQReportType Type;
        const char *Name;
    } cases[] = {
        {"the block", multiple, false, dqrtMultiple, "Orders"},
        {"no block, after a program's setting", plain, true, dqrtMultiple, ""},
        {"no block, after a template's setting", plain, false, dqrtSimple, ""},
        {"bytes of another writer", patched(0, QByteArray("\x07\x00", 2)), true, dqrtMultiple, ""},
        {"a report type past the known ones", patched(2, QByteArray("\x07", 1)), false, dqrtSimple, ""},
        {"a name running into the page list", patched(3, QByteArray("\x20\x00", 2)), false, dqrtSimple, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDQReport r;
        r.FShowErrorMsg = false;
        // Each case starts as a multiple report, and the data set name tells where that came from.
        // Without a usable block, an empty name means the program's setting, which stays; a name
        // such as "Old" means an earlier template, and the type falls back to simple.
        r.FReportType = dqrtMultiple;
        if (!c.SetByProgram)
            r.FDataSetName = QStringLiteral("Old");
        TMemoryStream in(c.File);
        r.LoadFromStream(&in);
        // An unusable block is no error: the header's end position still leads to the page list,
        // and the page loads.
        EXPECT_FALSE(r.ErrorFlag) << r.ErrorMsg.toStdString();
        EXPECT_EQ(r.Pages()->Count(), 1);
        EXPECT_EQ(r.FReportType, c.Type);
        EXPECT_EQ(r.FDataSetName, QString::fromLatin1(c.Name));
    }
    // Read and saved again, the block comes back as it was; a new report
    // is a simple one.
    TDQReport r;
    TMemoryStream in(multiple);
    r.LoadFromStream(&in);
    TMemoryStream out;
    r.SaveToStream(&out);
    EXPECT_EQ(out.Bytes(), multiple);
    r.NewReport();
    EXPECT_EQ(r.FReportType, dqrtSimple);
    EXPECT_TRUE(r.FDataSetName.isEmpty());
}

// A dictionary variable made a formula in the dictionary editor (its
// "计算公式" ticked: not constant text) is still one when the saved
// template is opened again; constant text still prints as written.
TEST_F(TemplateFile, FormulaVariablesStayFormulasInTheSavedTemplate)
{
    const struct
    {
        const char *Name;
        bool ConstText;
        const char *Memo;
        const char *Expected;
    } cases[] = {
        {"formula", false, "[Twice]", "2,8"},
        {"formula inside an expression", false, "[[Twice] + 1]", "3,9"},
        {"constant text", true, "[Twice]", "[Sales.Amount] * 2,[Sales.Amount] * 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TextWorld w;
        Sales data({{Variant("A"), Variant(1)}, {Variant("B"), Variant(4)}});
        auto *m = w.Band<TDQBandMasterData>("M", 0, 10);
        m->SetDataSetName("Sales");
        w.Memo(m, "m", QString::fromLatin1(c.Memo));
        TDQVariables *vars = w.Report.Dictionary()->Variables();
        vars->AddCategory(QStringLiteral("Sums"));
        vars->SetVariable(QStringLiteral("Twice"), Variant(QStringLiteral("[Sales.Amount] * 2")));
        // As the dictionary editor leaves it.
        TDQVariableItem *item = vars->GetItem(vars->IndexOfName(QStringLiteral("Twice")));
        // The two flags are set as opposites, and both must survive in the file for the formula to
        // be evaluated after loading.
        item->SetIsConstString(c.ConstText);
        item->SetIsExpression(!c.ConstText);

        TMemoryStream saved;
        w.Report.SaveToStream(&saved);
        // Saving leaves the stream at its end, so it is rewound before the report reads itself
        // back.
        saved.SetPosition(0);
        w.Report.LoadFromStream(&saved);
        ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
        EXPECT_EQ(w.Texts("m").toStdString(), c.Expected);
    }
}

using TemplateFileTotals = EngineFunctionsTest;

// Carries the formula variable through aggregates as well: the group footer and the summary must
// sum the evaluated values of the rows after a save and load.
TEST_F(TemplateFileTotals, FormulaVariablesSumInFootersOfTheSavedTemplate)
{
    TextWorld w;
    // The rows are ordered by region, A, A, B, so the group condition changes once and gives two
    // groups.
    Sales data({{Variant("A"), Variant(1)}, {Variant("A"), Variant(2)}, {Variant("B"), Variant(4)}});
    auto *g = w.Band<TDQBandGroupHeader>("G", 0, 5);
    g->SetGroupCondition(QStringLiteral("[Sales.Region]"));
    auto *m = w.Band<TDQBandMasterData>("M", 10, 5);
    m->SetDataSetName("Sales");
    w.Memo(m, "m", QStringLiteral("[Twice]"));
    auto *gf = w.Band<TDQBandGroupFooter>("GF", 20, 5);
    gf->SetGroupHeaderBandName(QStringLiteral("G"));
    w.Memo(gf, "gf", QStringLiteral("[SUM([Twice], M)]"));
    auto *sb = w.Band<TDQBandReportSummary>("S", 30, 5);
    w.Memo(sb, "s", QStringLiteral("[SUM([Twice], M)]"));
    // Sums the plain field as a control. 1 + 2 + 4 is 7, half of what the doubled variable must
    // give.
    w.Memo(sb, "s2", QStringLiteral("[SUM([Sales.Amount], M)]"), 50);
    TDQVariables *vars = w.Report.Dictionary()->Variables();
    vars->AddCategory(QStringLiteral("Sums"));
    vars->SetVariable(QStringLiteral("Twice"), Variant(QStringLiteral("[Sales.Amount] * 2")));
    TDQVariableItem *item = vars->GetItem(vars->IndexOfName(QStringLiteral("Twice")));
    item->SetIsConstString(false);
    item->SetIsExpression(true);

    TMemoryStream saved;
    w.Report.SaveToStream(&saved);
    saved.SetPosition(0);
    w.Report.LoadFromStream(&saved);
    ASSERT_TRUE(w.Build()) << w.Report.ErrorMsg.toStdString();
    // Twice over the rows: 2, 4 | 8.
    EXPECT_EQ(w.Texts("m").toStdString(), "2,4,8");
    // Group A gives 2 + 4 = 6 and group B 8, so the sum starts again with each group. The summary
    // spans both, 6 + 8 = 14.
    EXPECT_EQ(w.Texts("gf").toStdString(), "6,8");
    EXPECT_EQ(w.Texts("s").toStdString(), "14");
    EXPECT_EQ(w.Texts("s2").toStdString(), "7");
}

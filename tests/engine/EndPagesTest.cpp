// Prepared pages and the prepared-report file: round trips under every
// compression setting, files of older versions, refused and damaged files
// that leave the current pages alone, compression on the worker pool, and
// the page list operations.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/db/DBQuery.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/engine/PrintSettings.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "report/model/ZStreams.h"
#include "tests/db/DBTestSupport.h"
#include "tests/support/ByteWriter.h"
#include "tests/engine/EngineFixture.h"

namespace {

const QString PreparedMagic = QStringLiteral("Dovetailquire Prepared Report File") + QChar(26);

// A report whose one template page is 100 x 100 mm (user paper) with 10 mm
// margins.
std::unique_ptr<TDQReport> NewReport(TDQCompressionLevel Level = dqzcNone, bool Thread = false)
{
    auto r = std::make_unique<TDQReport>();
    r->FCompressLevel = Level;
    r->FCompressThread = Thread;
    TDQReportPage *page = r->Pages()->AddReportPage();
    page->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
    page->FmmMarginLeft = page->FmmMarginTop = page->FmmMarginRight = page->FmmMarginBottom = 10000;
    page->PageBuild().FPageNumber = 1;
    r->EndPages()->SetCompressionFromReport();
    r->FCanRebuild = true;
    return r;
}

TDQReportPage *TemplatePage(TDQReport &r) { return static_cast<TDQReportPage *>(r.Pages()->Pages(0)); }

void AddMemo(TDQReport &r, TDQEndPage *p, const QString &Name, int Top, const QStringList &Lines)
{
    auto *m = new TDQMemoView();
    m->NeedCreateName = false;
    m->SetName(Name);
    m->FmmLeft = 10000;
    m->FmmTop = Top;
    m->FmmWidth = 80000;
    m->FmmHeight = 10000;
    for (const QString &l : Lines)
        m->Memo()->Add(l);
    m->SetParentPage(p->EnsureCachePage(&r));
}

void AddLine(TDQReport &r, TDQEndPage *p, int Top)
{
    auto *l = new TDQLineView();
    l->NeedCreateName = false;
    l->FmmLeft = 10000;
    l->FmmTop = Top;
    l->FmmWidth = 80000;
    l->FmmHeight = 0;
    l->SetParentPage(p->EnsureCachePage(&r));
}

// Two prepared pages: two texts (one of two lines with a backslash) and a
// line on the first, one text on the second.
void BuildTwoPages(TDQReport &r)
{
    TDQEndPage *p1 = r.EndPages()->Add(TemplatePage(r));
    AddMemo(r, p1, QStringLiteral("Memo1"), 10000, {QStringLiteral("1 of 2")});
    AddMemo(r, p1, QStringLiteral("Memo2"), 20000, {QStringLiteral("a\\b"), QStringLiteral("second")});
    AddLine(r, p1, 30000);
    p1->ObjectsToStream(&r);
    p1->RemoveCachePage();
    TDQEndPage *p2 = r.EndPages()->Add(TemplatePage(r));
    AddMemo(r, p2, QStringLiteral("Memo1"), 10000, {QStringLiteral("2 of 2")});
    p2->ObjectsToStream(&r);
    p2->RemoveCachePage();
}

const QStringList TwoPagesDump = {
    QStringLiteral("Page=1 Paper=256 Width=1000 Height=1000 Orientation=0"),
    QStringLiteral("Object=0 Class=TDQMemoView Name=Memo1 Left=10000 Top=10000 Width=80000 Height=10000 Text=1 of 2"),
    QStringLiteral("Object=0 Class=TDQMemoView Name=Memo2 Left=10000 Top=20000 Width=80000 Height=10000 "
                   "Text=a\\\\b\\nsecond"),
    QStringLiteral("Object=3 Class=TDQLineView Name= Left=10000 Top=30000 Width=80000 Height=0"),
    QStringLiteral("Page=2 Paper=256 Width=1000 Height=1000 Orientation=0"),
    QStringLiteral("Object=0 Class=TDQMemoView Name=Memo1 Left=10000 Top=10000 Width=80000 Height=10000 Text=2 of 2"),
};

QByteArray Save(TDQReport &r)
{
    TMemoryStream s;
    r.EndPages()->SaveToStream(&s);
    return s.Bytes();
}

bool Load(TDQReport &r, const QByteArray &Bytes)
{
    TMemoryStream s;
    LoadBytes(s, Bytes);
    return r.LoadPreparedReportFromStream(&s);
}

// One object record as the page generator writes it.
QByteArray MemoRecord(const QString &Name, const QString &Text)
{
    TDQMemoView m;
    m.NeedCreateName = false;
    m.SetName(Name);
    m.FmmLeft = 1000;
    m.FmmTop = 2000;
    m.FmmWidth = 3000;
    m.FmmHeight = 4000;
    m.Memo()->Add(Text);
    m.Memo1()->Assign(m.Memo());
    m.StreamMode = dqsmPrinting;
    TMemoryStream s;
    DQWriteByte(&s, 0);
    m.SaveToStream(&s);
    return s.Bytes();
}

// zlib stream of Bytes, made without the engine's writer.
QByteArray Zlib(const QByteArray &Bytes) { return qCompress(Bytes).mid(4); }

// A file of the given version with one 100 x 100 mm page holding Objects.
QByteArray OneReportFile(int Version, const QByteArray &Objects, bool Compressed = false)
{
    ByteWriter w;
    w.Str(PreparedMagic).U8(Version);
    if (Version >= 54)
        w.Bool(Compressed).U8(1);
    w.I32(0).Str(QString());
    if (Version >= 56)
        w.Str(QStringLiteral("T")).Str(QString()).Str(QString()).Str(QString()).Str(QString());
    if (Version >= 65)
        w.I32(0).LongText(QString()).LongText(QStringLiteral("Outline 1\r\n"));
    else if (Version >= 57)
        w.I32(0).AnsiMemo(QByteArray()).AnsiMemo(QByteArray("Outline 1\r\n"));
    w.I32(1);
    const int at = w.Pos();
    w.I32(0).U16(256).I32(1000).I32(1000).U8(0).I32(65535).I32(10000).I32(10000).I32(10000).I32(10000).U8(0);
    if (Version >= 55)
        w.Bool(false);
    if (Version >= 62)
        w.I32(0);
    w.Raw(Compressed ? Zlib(Objects) : Objects);
    w.Patch32(at, w.Pos());
    return w.B;
}

// One line object's record.
QByteArray LineRecord()
{
    TDQLineView l;
    l.NeedCreateName = false;
    l.FmmWidth = 10000;
    l.StreamMode = dqsmPrinting;
    TMemoryStream s;
    DQWriteByte(&s, 3);
    l.SaveToStream(&s);
    return s.Bytes();
}

const QString OneMemoLine =
    QStringLiteral("Object=0 Class=TDQMemoView Name=M Left=1000 Top=2000 Width=3000 Height=4000 Text=x");

} // namespace

using EndPages = EngineTest;

TEST_F(EndPages, KeptInABlobField)
{
    QTemporaryDir dir;
    std::unique_ptr<TDBConnection> db = MakeConnection(dir.filePath(QStringLiteral("pages.sqlite")), QString(), true);
    db->Open();
    TDBQuery setup(db.get());
    setup.SetSQL(QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY, pages BLOB)"));
    setup.ExecSQL();
    setup.SetSQL(QStringLiteral("INSERT INTO kept (pages) VALUES (NULL), (x'00010203')"));
    setup.ExecSQL();

    TDBQuery rows(db.get());
    rows.SetSQL(QStringLiteral("SELECT id, pages FROM kept ORDER BY id"));
    rows.Open();
    auto writer = NewReport(dqzcFastest);
    BuildTwoPages(*writer);
    rows.Edit();
    writer->SavePreparedReportToBlobField(rows.FieldByName(QStringLiteral("pages")));
    rows.Post();

    rows.Close();
    rows.Open();
    auto reader = NewReport();
    ASSERT_TRUE(reader->LoadPreparedReportFromBlobField(rows.FieldByName(QStringLiteral("pages"))));
    EXPECT_FALSE(reader->FCanRebuild);
    EXPECT_EQ(DQDumpEndPages(reader.get()), TwoPagesDump);
    // A damaged blob leaves the pages as they were.
    rows.Next();
    EXPECT_FALSE(reader->LoadPreparedReportFromBlobField(rows.FieldByName(QStringLiteral("pages"))));
    EXPECT_EQ(DQDumpEndPages(reader.get()), TwoPagesDump);
}

TEST_F(EndPages, RoundTripUnderEveryCompressionSetting)
{
    struct Case
    {
        const char *Name;
        TDQCompressionLevel WriteLevel;
        bool Thread;
        TDQCompressionLevel ReadLevel;
    } cases[] = {
        {"plain to plain", dqzcNone, false, dqzcNone},
        {"compressed at once to plain", dqzcFastest, false, dqzcNone},
        {"compressed on the pool to compressed", dqzcMax, true, dqzcDefault},
        {"plain to compressed", dqzcNone, false, dqzcFastest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto writer = NewReport(c.WriteLevel, c.Thread);
        BuildTwoPages(*writer);
        EXPECT_EQ(DQDumpEndPages(writer.get()), TwoPagesDump);
        const QByteArray file = Save(*writer);

        TMemoryStream head;
        LoadBytes(head, file);
        EXPECT_EQ(DQReadString(&head), PreparedMagic);
        EXPECT_EQ(DQReadByte(&head), 69);
        EXPECT_EQ(DQReadBoolean(&head), c.WriteLevel != dqzcNone);

        auto reader = NewReport(c.ReadLevel);
        ASSERT_TRUE(Load(*reader, file)) << reader->ErrorMsg.toStdString();
        EXPECT_FALSE(reader->FCanRebuild);
        EXPECT_EQ(reader->Build().FTotalPages, 2);
        EXPECT_EQ(reader->EndPages()->Pages(0)->FStreamCompressed, c.ReadLevel != dqzcNone);
        EXPECT_EQ(DQDumpEndPages(reader.get()), TwoPagesDump);
        // Saved again from the loaded pages: the same pages.
        auto again = NewReport(dqzcNone);
        ASSERT_TRUE(Load(*again, Save(*reader)));
        EXPECT_EQ(DQDumpEndPages(again.get()), TwoPagesDump);
    }
}

// A page's compressed bytes inflated as the page readers inflate them.
QByteArray EndPagesInflateAll(const QByteArray &Packed)
{
    TMemoryStream src;
    LoadBytes(src, Packed);
    TZDecompressionStream z(&src);
    QByteArray out;
    char buffer[65536];
    for (int64_t n; (n = z.Read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<qsizetype>(n));
    return out;
}

// The engine's page compression writes zlib streams the readers inflate
// to the same bytes, at every level: an empty page, page text, and noise
// too big for the output buffer a thread keeps. Levels change from call to
// call on one thread, so the kept compressor is remade for each.
TEST_F(EndPages, PageCompressionInflatesBackAtEveryLevel)
{
    DQSetPageDeflate(nullptr);
    const TDQPageDeflate deflate = DQSetPageDeflate(nullptr); // the engine's own
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "Object=0 Class=TDQMemoView Name=Memo" + QByteArray::number(i) + " Text='北京市 " +
                QByteArray::number(i * 7919 % 1000) + "'\n";
    QByteArray noise((8 << 20) + 4096, Qt::Uninitialized);
    uint32_t x = 2463534242u;
    for (char &c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    const struct
    {
        const char *Name;
        QByteArray Plain;
    } inputs[] = {{"empty", QByteArray()}, {"one byte", QByteArray("x")}, {"page text", text}, {"8 MB of noise", noise}};
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.Name);
        std::map<TZCompressionLevel, qsizetype> sizes;
        for (TZCompressionLevel level : {zcNone, zcMax, zcFastest, zcDefault, zcNone, zcFastest}) {
            SCOPED_TRACE(int(level));
            const QByteArray packed = deflate(in.Plain, level);
            ASSERT_GE(packed.size(), 6);
            EXPECT_EQ(packed[0] & 0x0F, 8); // zlib header: deflate
            EXPECT_EQ(EndPagesInflateAll(packed), in.Plain);
            sizes[level] = packed.size();
        }
        if (in.Plain == text) {
            // Stored, then ever smaller as the level rises.
            EXPECT_GT(sizes[zcNone], text.size());
            EXPECT_LT(sizes[zcFastest], text.size() / 4);
            EXPECT_LE(sizes[zcDefault], sizes[zcFastest]);
            EXPECT_LE(sizes[zcMax], sizes[zcDefault]);
        }
    }
}

TEST_F(EndPages, OlderVersionsReadAndMatchTheReportsCompression)
{
    const QByteArray objects = MemoRecord(QStringLiteral("M"), QStringLiteral("x"));
    struct Case
    {
        int Version;
        bool Compressed;
        TDQCompressionLevel Level;
    } cases[] = {
        {53, false, dqzcFastest}, // no flag: uncompressed, compressed on loading
        {53, false, dqzcNone},
        {56, true, dqzcNone}, // inflated on loading
        {64, true, dqzcMax},
        {69, false, dqzcNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Version);
        auto r = NewReport(c.Level);
        ASSERT_TRUE(Load(*r, OneReportFile(c.Version, objects, c.Compressed))) << r->ErrorMsg.toStdString();
        TDQEndPage *page = r->EndPages()->Pages(0);
        EXPECT_EQ(page->FStreamCompressed, c.Level != dqzcNone);
        const QByteArray stored = page->EndPageStream()->Bytes();
        EXPECT_EQ(stored == objects, c.Level == dqzcNone);
        EXPECT_EQ(page->PlainStreamBytes(), objects);
        EXPECT_EQ(DQDumpEndPages(r.get()),
                  QStringList({QStringLiteral("Page=1 Paper=256 Width=1000 Height=1000 Orientation=0"), OneMemoLine}));
        if (c.Version >= 57) {
            EXPECT_EQ(r->EndPages()->OutLines()->Strings(0), QStringLiteral("Outline 1"));
        }
    }
}

TEST_F(EndPages, RefusedAndDamagedFilesLeaveTheCurrentPages)
{
    auto r = NewReport(dqzcFastest);
    BuildTwoPages(*r);
    const QByteArray good = OneReportFile(69, MemoRecord(QStringLiteral("M"), QStringLiteral("x")));
    const int pageRecord = good.size() - MemoRecord(QStringLiteral("M"), QStringLiteral("x")).size() - 41;
    auto patched = [&](int At, long long Value) {
        ByteWriter w;
        w.B = good;
        return w.Patch32(At, Value).B;
    };
    // Offsets in the good file: the picture count follows magic (2 + 2 +
    // 70 bytes), version and the two compression bytes.
    const int pictureCountAt = 2 + 2 + PreparedMagic.size() * 2 + 3;
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Error; // part of ErrorMsg; null: refused by its magic
    } cases[] = {
        {"not a prepared report", QByteArray("Dovetailquire Report File"), nullptr},
        {"empty", QByteArray(), nullptr},
        {"newer version", [&] { QByteArray b = good; b[pictureCountAt - 3] = char(70); return b; }(),
         "unsupported prepared report file version 70"},
        {"cut in the header", good.left(pictureCountAt + 2), "position"},
        {"cut in the page", good.left(good.size() - 5), "ends at"},
        {"picture count beyond the file", patched(pictureCountAt, 0x7fffffff), "picture count"},
        {"page count beyond the file", patched(pageRecord - 4, 1000000), "page count"},
        {"page end beyond the file", patched(pageRecord, good.size() + 1), "ends at"},
        {"page end inside its header", patched(pageRecord, pageRecord + 8), "ends at"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Messages.clear();
        r->FCanRebuild = true;
        EXPECT_FALSE(Load(*r, c.Bytes));
        EXPECT_TRUE(r->ErrorFlag);
        if (c.Error) {
            EXPECT_TRUE(r->ErrorMsg.contains(QLatin1String(c.Error))) << r->ErrorMsg.toStdString();
            EXPECT_TRUE(Ui.Messages.isEmpty());
        } else {
            EXPECT_EQ(Ui.Messages, QStringList(QStringLiteral("错误|不是Dovetailquire报表文件!")));
        }
        EXPECT_TRUE(r->FCanRebuild);
        EXPECT_EQ(DQDumpEndPages(r.get()), TwoPagesDump);
    }
    // The good file itself loads (the cases above are near misses of it).
    EXPECT_TRUE(Load(*r, good));
}

TEST_F(EndPages, DamagedObjectStreamsAreReportedOrCutWhenDumped)
{
    const QByteArray memo = MemoRecord(QStringLiteral("M"), QStringLiteral("x"));
    const QStringList oneMemo = {QStringLiteral("Page=1 Paper=256 Width=1000 Height=1000 Orientation=0"),
                                 OneMemoLine};
    // A code without a class, or above 100, ends the page's objects.
    for (const QByteArray &tail : {QByteArray("\x05garbage"), QByteArray("\x65\x01\x02")}) {
        auto r = NewReport();
        ASSERT_TRUE(Load(*r, OneReportFile(69, memo + tail)));
        EXPECT_EQ(DQDumpEndPages(r.get()), oneMemo);
    }
    // A cut object and a compressed stream that is no zlib data raise a
    // read error naming the page.
    auto cut = NewReport();
    ASSERT_TRUE(Load(*cut, OneReportFile(69, memo.left(memo.size() - 3))));
    EXPECT_THROW(DQDumpEndPages(cut.get()), EReadError);
    auto bad = NewReport(dqzcFastest);
    QByteArray file = OneReportFile(69, memo, true);
    file[file.size() - 6] = char(file[file.size() - 6] ^ 0x55);
    ASSERT_TRUE(Load(*bad, file));
    try {
        DQDumpEndPages(bad.get());
        ADD_FAILURE() << "no error";
    } catch (const EReadError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged prepared page"))) << e.Message().toStdString();
    }
    // The same file on a report that does not compress fails on loading.
    auto plain = NewReport(dqzcNone);
    EXPECT_FALSE(Load(*plain, file));
    EXPECT_TRUE(plain->ErrorMsg.contains(QStringLiteral("damaged prepared page 1")));
}

TEST_F(EndPages, PagesInflatingToMoreThanAPageHoldsAreRefused)
{
    const QString tooMany = QStringLiteral("damaged prepared page 1: more than %1 objects").arg(DQMaxPageObjects);
    struct Case
    {
        const char *Name;
        QByteArray Objects;
        const QString Error; // empty: the page reads
    } cases[] = {
        // 16 KB of zlib data: 16 MB of zeros, each 128 of them a text
        // object of its own.
        {"zeros", QByteArray(16 << 20, '\0'), tooMany},
        {"one object too many", LineRecord().repeated(DQMaxPageObjects + 1), tooMany},
        {"as many objects as a page may hold", LineRecord().repeated(DQMaxPageObjects), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray file = OneReportFile(69, c.Objects, true);
        EXPECT_LT(file.size(), 40000);
        // Kept compressed on loading, or inflated then: the page is refused
        // when its objects are rebuilt, the same way every time.
        for (TDQCompressionLevel level : {dqzcFastest, dqzcNone}) {
            auto r = NewReport(level);
            ASSERT_TRUE(Load(*r, file)) << r->ErrorMsg.toStdString();
            TDQEndPage *page = r->EndPages()->Pages(0);
            if (c.Error.isEmpty()) {
                EXPECT_EQ(DQDumpEndPages(r.get()).size(), DQMaxPageObjects + 1);
                EXPECT_TRUE(page->Damage().isEmpty());
                continue;
            }
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    DQDumpEndPages(r.get());
                    ADD_FAILURE() << "no error";
                } catch (const EReadError &e) {
                    EXPECT_TRUE(e.Message().startsWith(c.Error)) << e.Message().toStdString();
                }
            }
            EXPECT_TRUE(page->Damage().startsWith(c.Error));
            EXPECT_EQ(page->CachePage(), nullptr);
        }
    }
}

TEST_F(EndPages, NoObjectRecordIsShorterThanTheBuildsObjectCountAssumes)
{
    // A build counts the objects of a page only when its stream is long
    // enough to hold too many: every record, read from zeros (empty
    // strings, no optional parts), takes at least the bytes it assumes.
    int classes = 0;
    for (int code = 0; code < DQAddInObjectCode; ++code) {
        if (!DQObjectClass(uint8_t(code)))
            continue;
        std::unique_ptr<TDQCustomView> created = DQCreateObject(uint8_t(code), QString());
        auto *view = dynamic_cast<TDQView *>(created.get());
        if (!view)
            continue;
        ++classes;
        view->StreamMode = dqsmPrinting;
        TMemoryStream zeros;
        LoadBytes(zeros, QByteArray(4096, '\0'));
        try {
            view->LoadFromStream(&zeros);
        } catch (const Exception &) {
            continue; // needs more than zeros: longer still
        }
        EXPECT_GE(1 + zeros.Position(), DQMinPlacedObjectBytes) << view->ClassName().toStdString();
    }
    EXPECT_GT(classes, 5);
}

TEST_F(EndPages, PoolCompressionIsWaitedForByEveryReader)
{
    auto r = NewReport(dqzcMax, true);
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        TDQEndPage *p = r->EndPages()->Add(TemplatePage(*r));
        QStringList lines;
        for (int k = 0; k < 200; ++k)
            lines << QStringLiteral("page %1 line %2 ......................................").arg(i).arg(k);
        AddMemo(*r, p, QStringLiteral("M"), 10000, lines);
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
        EXPECT_TRUE(p->FStreamCompressed);
    }
    // Read straight after: every page is whole.
    const QStringList dump = DQDumpEndPages(r.get());
    ASSERT_EQ(dump.size(), 80);
    EXPECT_TRUE(dump[79].endsWith(QStringLiteral("page 39 line 199 ......................................")));
    // Saving right after finishing pages waits too; the file loads whole.
    TDQEndPage *last = r->EndPages()->Add(TemplatePage(*r));
    AddMemo(*r, last, QStringLiteral("Last"), 10000, {QStringLiteral("end")});
    last->ObjectsToStream(r.get());
    auto copy = NewReport(dqzcFastest);
    ASSERT_TRUE(Load(*copy, Save(*r)));
    EXPECT_EQ(DQDumpEndPages(copy.get()).mid(0, 81), DQDumpEndPages(r.get()).mid(0, 81));
    EXPECT_TRUE(r->FCompressThread); // switched off only while saving
    // Freeing the report while compressions run waits for each of them.
    for (int i = 0; i < 10; ++i) {
        TDQEndPage *p = r->EndPages()->Add(TemplatePage(*r));
        AddMemo(*r, p, QStringLiteral("M"), 10000, {QStringLiteral("x")});
        p->ObjectsToStream(r.get());
    }
    r.reset();
}

// A page deflate that holds every compression until the test lets it go
// (at most a few seconds, so that a page that waited for it shows as a
// failure, not a hang), then compresses as the engine does.
std::mutex HeldDeflateLock;
std::condition_variable HeldDeflateChanged;
bool HeldDeflateReleased = false;
TDQPageDeflate HeldDeflateEngine = nullptr;

QByteArray HeldDeflate(const QByteArray &Plain, TZCompressionLevel Level)
{
    {
        std::unique_lock<std::mutex> lock(HeldDeflateLock);
        HeldDeflateChanged.wait_for(lock, std::chrono::seconds(5), [] { return HeldDeflateReleased; });
    }
    return HeldDeflateEngine(Plain, Level);
}

void ReleaseHeldDeflate()
{
    {
        std::lock_guard<std::mutex> lock(HeldDeflateLock);
        HeldDeflateReleased = true;
    }
    HeldDeflateChanged.notify_all();
}

TEST_F(EndPages, AFinalPageIsToldOfOnceItsCompressionIsTakenIn)
{
    // What the PDF path does with each finished page of the final pass:
    // it is told of it and takes a copy to draw on another thread. While
    // the page's compression still runs on the pool the page is not told
    // of (a copy would keep its plain bytes from serving the next pages);
    // once the compression is taken in, the copy shares the compressed
    // bytes. A copy taken while the compression runs shares the plain
    // bytes, and the page is stored compressed as it would have been at
    // once.
    HeldDeflateReleased = false;
    DQSetPageDeflate(nullptr);
    HeldDeflateEngine = DQSetPageDeflate(&HeldDeflate);
    auto r = NewReport(dqzcFastest, true);
    struct Restore
    {
        ~Restore()
        {
            ReleaseHeldDeflate();
            DQWaitForPageCompressions();
            DQSetPageDeflate(nullptr);
        }
    } restore;
    // The copies' pages name the report: they go before it, and the hook
    // that fills them before they do.
    std::vector<std::unique_ptr<TDQEndPage>> copies;
    std::vector<int> told;
    TDQEndPages *pages = r->EndPages();
    struct Unhook
    {
        TDQEndPages *Pages;
        ~Unhook() { Pages->FOnFinalPage = nullptr; }
    } unhook{pages};
    pages->FOnFinalPage = [&](TDQEndPage *Page) {
        if (!Page)
            return;
        EXPECT_TRUE(Page->ThreadDone());
        told.push_back(pages->IndexOf(Page));
        copies.push_back(Page->Snapshot());
    };
    pages->BeginFinalPages();
    auto addPage = [&](int i) {
        TDQEndPage *p = pages->Add(TemplatePage(*r));
        QStringList lines;
        for (int k = 0; k < 40; ++k)
            lines << QStringLiteral("page %1 line %2").arg(i).arg(k);
        AddMemo(*r, p, QStringLiteral("M"), 10000, lines);
        p->ObjectsToStream(r.get()); // its compression starts
    };
    for (int i = 0; i < 3; ++i)
        addPage(i);
    // Pages 0 and 1 are finished, their compressions held.
    EXPECT_TRUE(told.empty());
    const std::unique_ptr<TDQEndPage> running = pages->Pages(0)->Snapshot();
    ReleaseHeldDeflate();
    DQWaitForPageCompressions();
    // The next page takes the compressions in: every page before it is
    // told of, in order.
    addPage(3);
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2}));
    pages->FinishPages();
    pages->EndFinalPages();
    const QByteArray plain0 = pages->Pages(0)->PlainStreamBytes();
    EXPECT_FALSE(running->FStreamCompressed);
    EXPECT_EQ(running->StoredBytes(), plain0);
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        TDQEndPage *page = pages->Pages(int(i));
        const QByteArray plain = page->PlainStreamBytes();
        EXPECT_TRUE(page->FStreamCompressed);
        EXPECT_EQ(page->StoredBytes(), HeldDeflateEngine(plain, zcFastest));
        EXPECT_TRUE(copies[i]->FStreamCompressed);
        EXPECT_EQ(copies[i]->StoredBytes(), page->StoredBytes());
        // The copy reads back to the page's objects.
        TDQEndPage *copy = copies[i].get();
        copy->StreamToObjects(r.get(), false);
        ASSERT_EQ(copy->CachePage()->Objects().size(), 1);
        auto *memo = dynamic_cast<TDQMemoView *>(copy->CachePage()->Objects()[0]);
        ASSERT_TRUE(memo);
        ASSERT_EQ(memo->Memo()->Count(), 40);
        EXPECT_EQ(memo->Memo()->Strings(39), QStringLiteral("page %1 line 39").arg(i));
    }
    // Read back, the copy taken while the compression ran is page 0 too.
    running->StreamToObjects(r.get(), false);
    ASSERT_EQ(running->CachePage()->Objects().size(), 1);
}

TEST_F(EndPages, APageIsCompressedAtOnceWhenTheThreadsAreBehind)
{
    // A report that compresses on other threads compresses a page at once
    // on the building thread while the hook says those threads are behind,
    // and hands the next one over again when they are not.
    auto r = NewReport(dqzcFastest, true);
    TDQEndPages *pages = r->EndPages();
    bool behind = true;
    int asked = 0;
    pages->FCompressAtOnce = [&] {
        ++asked;
        return behind;
    };
    struct Unhook
    {
        TDQEndPages *Pages;
        ~Unhook() { Pages->FCompressAtOnce = nullptr; }
    } unhook{pages};
    const QString text = QStringLiteral("compressed here");
    TDQEndPage *p = pages->Add(TemplatePage(*r));
    AddMemo(*r, p, QStringLiteral("M"), 10000, {text});
    p->ObjectsToStream(r.get());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(p->ThreadDone());
    EXPECT_TRUE(p->FStreamCompressed);
    behind = false;
    TDQEndPage *q = pages->Add(TemplatePage(*r));
    AddMemo(*r, q, QStringLiteral("M"), 10000, {text});
    q->ObjectsToStream(r.get());
    EXPECT_EQ(asked, 2);
    DQWaitForPageCompressions();
    EXPECT_TRUE(q->CollectCompression());
    EXPECT_TRUE(q->FStreamCompressed);
    // The same objects give the same bytes either way.
    EXPECT_EQ(q->PlainStreamBytes(), p->PlainStreamBytes());
    EXPECT_EQ(q->StoredBytes(), p->StoredBytes());
}

TEST_F(EndPages, FinishedPoolCompressionsAreTakenInAsPagesAreAdded)
{
    // A page whose compression has finished must give up its plain bytes
    // while the build goes on, not when a reader first touches it:
    // otherwise memory grows with the page count.
    auto r = NewReport(dqzcFastest, true);
    for (int i = 0; i < 6; ++i) {
        TDQEndPage *p = r->EndPages()->Add(TemplatePage(*r));
        AddMemo(*r, p, QStringLiteral("M"), 10000, {QStringLiteral("page %1").arg(i)});
        p->ObjectsToStream(r.get()); // starts its compression
    }
    DQWaitForPageCompressions();
    r->EndPages()->Add(TemplatePage(*r));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(r->EndPages()->Pages(i)->ThreadDone()) << "page " << i;
    const QStringList dump = DQDumpEndPages(r.get());
    EXPECT_TRUE(dump.contains(QStringLiteral("Object=0 Class=TDQMemoView Name=M Left=10000 Top=10000 Width=80000 Height=10000 Text=page 5")))
        << dump.join(u'\n').toStdString();
}

// A compressed page's plain stream, once nothing else holds it, is the
// memory of a later page's stream (fresh memory costs a trap into the
// system for every page of it); memory still shared with a reader is not
// taken, and neither is memory too small for the previous page's bytes.
TEST_F(EndPages, PlainStreamsLetGoServeLaterPages)
{
    // The records of a page with one large text, as a build writes them.
    auto scratch = NewReport();
    TDQEndPage *s = scratch->EndPages()->Add(TemplatePage(*scratch));
    AddMemo(*scratch, s, QStringLiteral("M"), 10000, {QString(30000, u'x')});
    s->ObjectsToStream(scratch.get());
    const QByteArray records = s->EndPageStream()->Bytes();

    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread);
        auto r = NewReport(dqzcFastest, thread);
        TDQEndPages *pages = r->EndPages();
        TDQEndPage *p = pages->Add(TemplatePage(*r));
        p->EndPageStream()->WriteBuffer(records.constData(), records.size());
        const char *first = p->EndPageStream()->Bytes().constData();

        QByteArray shared(200000, 'y');
        const QByteArray reader = shared;
        pages->KeepSpareStream(std::move(shared));
        QByteArray small(100, 'z');
        pages->KeepSpareStream(std::move(small));
        QByteArray own(200000, 'w');
        const char *kept = own.constData();
        pages->KeepSpareStream(std::move(own));

        // Compressed at once, the first page's stream is there first;
        // on the pool it may not be back yet.
        TDQEndPage *next = pages->Add(TemplatePage(*r));
        const char *second = next->EndPageStream()->Bytes().constData();
        if (thread)
            EXPECT_TRUE(second == first || second == kept);
        else
            EXPECT_TRUE(second == first);
        EXPECT_EQ(next->EndPageStream()->Size(), 0);
        EXPECT_TRUE(reader == QByteArray(200000, 'y'));
        next->EndPageStream()->WriteBuffer(records.constData(), records.size());
        DQWaitForPageCompressions();
        TDQEndPage *third = pages->Add(TemplatePage(*r));
        const char *memory = third->EndPageStream()->Bytes().constData();
        EXPECT_TRUE(memory == first || memory == kept || memory == second);
        EXPECT_FALSE(memory == reader.constData());
        pages->FinishPages();
        DQWaitForPageCompressions();
        const QStringList dump = DQDumpEndPages(r.get());
        EXPECT_EQ(dump.count(QStringLiteral("Object=0 Class=TDQMemoView Name=M Left=10000 Top=10000 Width=80000 Height=10000 Text=") + QString(30000, u'x')), 2)
            << dump.join(u'\n').left(300).toStdString();
    }
}

// Small kept blocks do not crowd out the memory a page's stream needs: once
// the list keeps all it may, larger memory takes the smallest one's place.
TEST_F(EndPages, LargerSpareMemoryReplacesTheSmallestKept)
{
    auto r = NewReport(dqzcFastest);
    TDQEndPages *pages = r->EndPages();
    TDQEndPage *p = pages->Add(TemplatePage(*r));
    const QByteArray records(40000, '\0');
    p->EndPageStream()->WriteBuffer(records.constData(), records.size());
    for (int i = 0; i < 16; ++i)
        pages->KeepSpareStream(QByteArray(100, 'z'));
    QByteArray large(200000, 'w');
    const char *memory = large.constData();
    pages->KeepSpareStream(std::move(large));
    // The first page's own plain stream is offered when it is compressed;
    // either it or the large block serves the next page.
    const char *first = p->EndPageStream()->Bytes().constData();
    TDQEndPage *next = pages->Add(TemplatePage(*r));
    const char *taken = next->EndPageStream()->Bytes().constData();
    EXPECT_TRUE(taken == memory || taken == first);
}

// The building thread goes on touching pages while workers compress
// others: it reads a page whose job may still run, writes to a finished
// one (inflated and compressed again), deletes one and moves finished
// pages to the temporary file. Whatever the workers' timing, the pages
// and the file come out as when every page is compressed at once. (Run
// under a thread checker, this also shows whether the hand-over of a
// page's bytes to a worker and back is ordered.)
TEST_F(EndPages, PagesOnTheWorkersComeBackWholeWhateverTheBuildDoesMeanwhile)
{
    QTemporaryDir spillFolder;
    ASSERT_TRUE(spillFolder.isValid());
    const auto buildPages = [&](bool Thread, QStringList &Reads) {
        auto r = NewReport(dqzcFastest, Thread);
        TDQEndPages *pages = r->EndPages();
        pages->SetPagesInMemory(16 << 10);
        pages->SetSpillDirectory(spillFolder.path());
        for (int i = 0; i < 60; ++i) {
            TDQEndPage *p = pages->Add(TemplatePage(*r));
            QStringList lines;
            for (int k = 0; k < 150 + i % 7; ++k)
                lines << QStringLiteral("page %1 line %2 %3").arg(i).arg(k).arg(QString(k % 13, u'x'));
            AddMemo(*r, p, QStringLiteral("M"), 10000, lines);
            p->ObjectsToStream(r.get());
            p->RemoveCachePage();
            const int n = pages->Count();
            if (i % 3 == 0 && n >= 2) // the page before, its job perhaps running
                Reads << QString::number(pages->Pages(n - 2)->PlainStreamBytes().size());
            if (i % 5 == 4 && n >= 3) { // an earlier page takes one more object
                TDQEndPage *earlier = pages->Pages(n - 3);
                AddMemo(*r, earlier, QStringLiteral("Late%1").arg(i), 50000, {QStringLiteral("late")});
                earlier->ObjectsToStream(r.get());
                earlier->RemoveCachePage();
            }
            if (i % 11 == 10) // a page whose job was just started goes
                pages->Delete(n - 1);
        }
        pages->FinishPages();
        EXPECT_EQ(pages->SpillError(), QString());
        EXPECT_TRUE(pages->Pages(pages->Count() - 1)->Spilled());
        Reads << DQDumpEndPages(r.get());
        return Save(*r);
    };
    QStringList atOnce, onWorkers;
    const QByteArray expected = buildPages(false, atOnce);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        onWorkers.clear();
        EXPECT_EQ(buildPages(true, onWorkers), expected);
        EXPECT_EQ(onWorkers, atOnce);
    }
    EXPECT_TRUE(atOnce.contains(QStringLiteral(
        "Object=0 Class=TDQMemoView Name=Late59 Left=10000 Top=50000 Width=80000 Height=10000 Text=late")));
}

TEST_F(EndPages, SavingALoadedReportWritesItsObjectsAgain)
{
    // Junk after the end code survives as long as the pages came from a
    // build; pages loaded from a file are written again from their objects.
    const QByteArray objects = MemoRecord(QStringLiteral("M"), QStringLiteral("x")) + QByteArray("\xff junk");
    auto r = NewReport();
    ASSERT_TRUE(Load(*r, OneReportFile(53, objects)));
    r->FCanRebuild = true;
    EXPECT_TRUE(Save(*r).contains(QByteArray("\xff junk")));
    r->FCanRebuild = false;
    const QByteArray again = Save(*r);
    EXPECT_FALSE(again.contains(QByteArray("\xff junk")));
    auto copy = NewReport();
    ASSERT_TRUE(Load(*copy, again));
    EXPECT_EQ(copy->EndPages()->Pages(0)->PlainStreamBytes(), MemoRecord(QStringLiteral("M"), QStringLiteral("x")));
}

TEST_F(EndPages, ListOperations)
{
    auto r = NewReport();
    TDQEndPages *list = r->EndPages();
    TDQReportPage *tp = TemplatePage(*r);

    // Begin-page events of the report and of the template page, in order.
    struct Log : TObject
    {
        QStringList Lines;
        static void Report(TObject *Self, TObject *, int32_t n)
        {
            static_cast<Log *>(Self)->Lines << QStringLiteral("report %1").arg(n);
        }
        static void Page(TObject *Self, TObject *, int32_t n)
        {
            static_cast<Log *>(Self)->Lines << QStringLiteral("page %1").arg(n);
        }
    } log;
    r->FOnBeginPage = TMethod{reinterpret_cast<void (*)()>(&Log::Report), &log};
    tp->FOnBeginPage = TMethod{reinterpret_cast<void (*)()>(&Log::Page), &log};
    r->Build().FPageNo = 4;
    TDQEndPage *first = list->Add(tp);
    EXPECT_EQ(log.Lines, QStringList({QStringLiteral("report 4"), QStringLiteral("page 4")}));

    // Picture index: the last record when the page shows its picture, else 0.
    TPicture none;
    for (int i = 0; i < 3; ++i)
        list->AddbkPicture(i, 0, 10, 10, &none);
    EXPECT_EQ(list->Add(tp)->FbkPictureIndex, 2);
    tp->FShowBackPicture = false;
    EXPECT_EQ(list->Add(tp)->FbkPictureIndex, 0);
    EXPECT_EQ(first->FbkPictureIndex, 0);

    // A copy of a page's paper without its objects, inserted or appended.
    AddMemo(*r, first, QStringLiteral("M"), 10000, {QStringLiteral("x")});
    first->ObjectsToStream(r.get());
    first->FmmMarginLeft = 1234;
    TDQEndPage *copy = list->InsertFromEndPage(1, first);
    EXPECT_EQ(list->Pages(1), copy);
    EXPECT_EQ(copy->FmmMarginLeft, 1234);
    EXPECT_EQ(copy->FPageWidth, 1000);
    EXPECT_EQ(copy->PrinterInfo, first->PrinterInfo);
    EXPECT_EQ(copy->PlainStreamBytes(), QByteArray());
    TDQEndPage *appended = list->Insert(99, tp);
    EXPECT_EQ(appended, list->Pages(list->Count() - 1));
    EXPECT_EQ(list->Count(), 5);
    list->Delete(99);
    list->Delete(-1);
    list->Delete(1);
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Pages(4), nullptr);
    EXPECT_EQ(list->GetbkPicture(3), nullptr);

    // A clear handler replaces the emptying.
    int cleared = 0;
    list->FOnClearEvent = [&] { ++cleared; };
    list->Clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(list->Count(), 4);
    list->FOnClearEvent = nullptr;
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->bkPictureCount(), 0);
}

TEST_F(EndPages, AppendingShiftsPictureIndexes)
{
    auto source = NewReport();
    TPicture none;
    source->EndPages()->AddbkPicture(0, 0, 1, 1, &none);
    source->EndPages()->AddbkPicture(0, 0, 2, 2, &none);
    TDQEndPage *p = source->EndPages()->Add(TemplatePage(*source));
    EXPECT_EQ(p->FbkPictureIndex, 1);
    const QByteArray file = Save(*source);

    auto r = NewReport();
    for (int i = 0; i < 3; ++i)
        r->EndPages()->AddbkPicture(0, 0, 5, 5, &none);
    r->EndPages()->Add(TemplatePage(*r));
    TMemoryStream s;
    LoadBytes(s, file);
    ASSERT_TRUE(r->EndPages()->AppendFromStream(&s));
    EXPECT_EQ(r->EndPages()->Count(), 2);
    EXPECT_EQ(r->EndPages()->bkPictureCount(), 5);
    EXPECT_EQ(r->EndPages()->Pages(1)->FbkPictureIndex, 4);
    EXPECT_EQ(r->EndPages()->GetbkPicture(4)->Width(), 2);
}

namespace {

// A page compressor for the tests below: the engine's own zlib stream of a
// page, then changed as a case asks (cut, a byte flipped, another page's
// bytes). The page keeps its plain size, so a reader knows how many bytes
// the stream should give.
QByteArray (*InflateCaseChange)(const QByteArray &Packed, const QByteArray &Plain) = nullptr;
TDQPageDeflate InflateCaseEngineDeflate = nullptr;
QByteArray InflateCaseLastPlain;

QByteArray InflateCaseDeflate(const QByteArray &Plain, TZCompressionLevel Level)
{
    InflateCaseLastPlain = Plain;
    const QByteArray packed = InflateCaseEngineDeflate(Plain, Level);
    return InflateCaseChange ? InflateCaseChange(packed, Plain) : packed;
}

struct InflateCaseSwap
{
    InflateCaseSwap()
    {
        DQSetPageDeflate(nullptr);
        InflateCaseEngineDeflate = DQSetPageDeflate(&InflateCaseDeflate); // the engine's own
    }
    ~InflateCaseSwap()
    {
        DQSetPageDeflate(nullptr);
        InflateCaseChange = nullptr;
    }
};

// The page's bytes as the page reader gives them, or its error.
struct InflateCaseOutcome
{
    QByteArray Bytes;
    QString Error;
};

// What inflating Packed through the zlib stream gives, worded as the page
// readers word it: the outcome every page read must match.
InflateCaseOutcome InflateCaseByStream(const QByteArray &Packed, int PageNo)
{
    InflateCaseOutcome r;
    TMemoryStream src;
    LoadBytes(src, Packed);
    try {
        TZDecompressionStream z(&src);
        z.SetOutputLimit(DQMaxPageStreamSize);
        char buffer[4096];
        for (int64_t n; (n = z.Read(buffer, sizeof buffer)) > 0;)
            r.Bytes.append(buffer, static_cast<qsizetype>(n));
    } catch (const EZLibError &e) {
        r.Bytes.clear();
        r.Error = QStringLiteral("damaged prepared page %1: compressed object stream: %2").arg(PageNo).arg(e.Message());
    }
    return r;
}

InflateCaseOutcome InflateCaseRead(TDQEndPage *Page)
{
    InflateCaseOutcome r;
    try {
        r.Bytes = Page->PlainStreamBytes();
    } catch (const EReadError &e) {
        r.Error = e.Message();
    }
    return r;
}

} // namespace

// Pages compressed in this process know their plain size, pages of a saved
// file kept compressed do not; whatever their stored stream became, reading
// it gives the bytes or the error the zlib stream gives for it, and a page
// that cannot be read is refused when its objects are made as well.
TEST_F(EndPages, DamagedPageStreamsOfKnownOrUnknownSizeFailAsTheZlibStreamDoes)
{
    InflateCaseSwap swap;
    const QString dataError = QStringLiteral("damaged prepared page 3: compressed object stream: data error");
    const struct
    {
        const char *Name;
        QByteArray (*Change)(const QByteArray &Packed, const QByteArray &Plain);
        const QString Error; // empty: read as the zlib stream's bytes
    } cases[] = {
        {"whole", nullptr, QString()},
        {"cut in the deflate data", [](const QByteArray &p, const QByteArray &) { return p.left(p.size() / 2); },
         dataError},
        {"cut in the checksum", [](const QByteArray &p, const QByteArray &) { return p.chopped(1); }, dataError},
        {"flipped byte", [](const QByteArray &p, const QByteArray &) {
             QByteArray b = p;
             b[b.size() / 3] = char(b[b.size() / 3] ^ 0x55);
             return b;
         }, dataError},
        {"wrong checksum", [](const QByteArray &p, const QByteArray &) {
             QByteArray b = p;
             b[b.size() - 1] = char(b[b.size() - 1] ^ 0x01);
             return b;
         }, dataError},
        {"bytes after the stream", [](const QByteArray &p, const QByteArray &) { return p + QByteArray("tail"); },
         QString()},
        {"longer than the page says", [](const QByteArray &, const QByteArray &Plain) {
             return InflateCaseEngineDeflate(Plain + LineRecord(), zcFastest);
         }, QString()},
        {"shorter than the page says", [](const QByteArray &, const QByteArray &Plain) {
             return InflateCaseEngineDeflate(Plain.chopped(3), zcFastest);
         }, QString()},
        {"empty", [](const QByteArray &, const QByteArray &) { return QByteArray(); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = NewReport(dqzcFastest);
        BuildTwoPages(*r); // the third page's stream is changed
        InflateCaseChange = c.Change;
        TDQEndPage *page = r->EndPages()->Add(TemplatePage(*r));
        AddMemo(*r, page, QStringLiteral("Memo1"), 10000, {QStringLiteral("3 of 3"), QStringLiteral("北京市")});
        page->ObjectsToStream(r.get());
        page->RemoveCachePage();
        InflateCaseChange = nullptr;
        const QByteArray plain = InflateCaseLastPlain;
        ASSERT_TRUE(page->FStreamCompressed);

        const InflateCaseOutcome expected = InflateCaseByStream(page->EndPageStream()->Bytes(), 3);
        EXPECT_EQ(expected.Error, c.Error);
        const InflateCaseOutcome got = InflateCaseRead(page);
        EXPECT_EQ(got.Error, expected.Error);
        EXPECT_EQ(got.Bytes, expected.Bytes);
        if (!c.Change) {
            EXPECT_EQ(got.Bytes, plain);
        }
        if (!expected.Error.isEmpty()) {
            try {
                page->StreamToObjects(r.get(), false);
                ADD_FAILURE() << "no error";
            } catch (const EReadError &e) {
                EXPECT_EQ(e.Message(), expected.Error);
            }
        }

        // Saved and loaded by a report that keeps pages compressed: the
        // plain size is not known.
        const QByteArray file = Save(*r);
        auto kept = NewReport(dqzcFastest);
        ASSERT_TRUE(Load(*kept, file)) << kept->ErrorMsg.toStdString();
        TDQEndPage *keptPage = kept->EndPages()->Pages(2);
        EXPECT_EQ(keptPage->PlainSizeSoFar(), -1);
        const InflateCaseOutcome loaded = InflateCaseRead(keptPage);
        EXPECT_EQ(loaded.Error, expected.Error);
        EXPECT_EQ(loaded.Bytes, expected.Bytes);
        // Stored anew in the same report, its size forgotten.
        page->SetStoredBytes(page->StoredBytes(), true);
        const InflateCaseOutcome stored = InflateCaseRead(page);
        EXPECT_EQ(stored.Error, expected.Error);
        EXPECT_EQ(stored.Bytes, expected.Bytes);
        // Loaded by a report that keeps pages plain: inflated on loading,
        // where a damaged page refuses the file.
        auto plainReport = NewReport(dqzcNone);
        EXPECT_EQ(Load(*plainReport, file), expected.Error.isEmpty());
        if (expected.Error.isEmpty()) {
            EXPECT_EQ(plainReport->EndPages()->Pages(2)->PlainStreamBytes(), expected.Bytes);
        } else {
            EXPECT_TRUE(plainReport->ErrorMsg.contains(expected.Error)) << plainReport->ErrorMsg.toStdString();
        }
    }
}

// A page inflating to more than a page stream may hold is refused with the
// zlib stream's limit error, kept compressed on loading or inflated then.
TEST_F(EndPages, PagesInflatingBeyondTheStreamLimitAreRefused)
{
    const QString beyond = QStringLiteral("damaged prepared page 1: compressed object stream: the data inflates "
                                          "beyond the limit of %1 bytes")
                               .arg(DQMaxPageStreamSize);
    // A plain file holding the zlib data, then marked compressed (the flag
    // follows the magic and the version).
    const QByteArray zeros(static_cast<qsizetype>(DQMaxPageStreamSize + 1), '\0');
    QByteArray file = OneReportFile(69, DQZCompressBuffer(zeros.constData(), zeros.size(), zcFastest));
    file[2 + 2 + PreparedMagic.size() * 2 + 1] = char(1);
    EXPECT_LT(file.size(), 2 << 20);
    auto kept = NewReport(dqzcFastest);
    ASSERT_TRUE(Load(*kept, file)) << kept->ErrorMsg.toStdString();
    const InflateCaseOutcome read = InflateCaseRead(kept->EndPages()->Pages(0));
    EXPECT_EQ(read.Error, beyond);
    EXPECT_TRUE(read.Bytes.isEmpty());
    auto plain = NewReport(dqzcNone);
    EXPECT_FALSE(Load(*plain, file));
    EXPECT_TRUE(plain->ErrorMsg.contains(beyond)) << plain->ErrorMsg.toStdString();
}

// Pages of several sizes, compressed at once or on the workers, read back
// to the bytes they were written as.
TEST_F(EndPages, CompressedPagesOfEverySizeReadBackToTheirBytes)
{
    const int memoCounts[] = {0, 1, 40, 1500};
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "on the workers" : "at once");
        auto plain = NewReport(dqzcNone);
        auto packed = NewReport(dqzcFastest, thread);
        for (TDQReport *r : {plain.get(), packed.get()}) {
            for (int count : memoCounts) {
                TDQEndPage *p = r->EndPages()->Add(TemplatePage(*r));
                for (int i = 0; i < count; ++i)
                    AddMemo(*r, p, QStringLiteral("Memo%1").arg(i), 10000 + i % 50,
                            {QStringLiteral("line %1 of page with %2 北京市").arg(i).arg(count)});
                p->ObjectsToStream(r);
                p->RemoveCachePage();
            }
        }
        int64_t largest = 0;
        for (int i = 0; i < int(std::size(memoCounts)); ++i) {
            SCOPED_TRACE(memoCounts[i]);
            TDQEndPage *page = packed->EndPages()->Pages(i);
            EXPECT_TRUE(page->FStreamCompressed);
            const QByteArray bytes = plain->EndPages()->Pages(i)->PlainStreamBytes();
            EXPECT_EQ(page->PlainStreamBytes(), bytes);
            largest = std::max<int64_t>(largest, bytes.size());
        }
        EXPECT_GT(largest, TCustomZStream::BufferSize);
        EXPECT_EQ(DQDumpEndPages(packed.get()), DQDumpEndPages(plain.get()));

        // Saved, then loaded by a report that compresses (kept as stored,
        // or compressed on loading, knowing the plain size) or by one that
        // does not (inflated on loading): every page reads back the same.
        const struct
        {
            const char *Name;
            TDQReport *Saver;
            TDQCompressionLevel Level;
        } loads[] = {
            {"compressed file, kept compressed", packed.get(), dqzcFastest},
            {"compressed file, inflated on loading", packed.get(), dqzcNone},
            {"plain file, compressed on loading", plain.get(), dqzcDefault},
        };
        for (const auto &l : loads) {
            SCOPED_TRACE(l.Name);
            auto loaded = NewReport(l.Level);
            ASSERT_TRUE(Load(*loaded, Save(*l.Saver))) << loaded->ErrorMsg.toStdString();
            ASSERT_EQ(loaded->EndPages()->Count(), int(std::size(memoCounts)));
            for (int i = 0; i < int(std::size(memoCounts)); ++i) {
                SCOPED_TRACE(memoCounts[i]);
                TDQEndPage *page = loaded->EndPages()->Pages(i);
                const QByteArray bytes = plain->EndPages()->Pages(i)->PlainStreamBytes();
                EXPECT_EQ(page->PlainStreamBytes(), bytes);
                EXPECT_EQ(page->PlainSizeSoFar(), l.Saver == packed.get() && l.Level != dqzcNone ? -1 : bytes.size());
            }
            EXPECT_EQ(DQDumpEndPages(loaded.get()), DQDumpEndPages(plain.get()));
        }
    }
}

namespace {

// Every property the prepared-page form of a text object stores, set to a
// value of its own (varied by K) where the defaults would hide a fault.
void SetEveryStoredProperty(TDQMemoView *m, int K)
{
    m->FmmGapLeft = 100 + K;
    m->FmmGapTop = 200 + K;
    // Word wrap, word break, hide zeros, underlines, right to left,
    // export as number, char wrap, printable, print frame, stretched.
    m->FFlags = 0x1 | 0x2 | 0x20 | 0x40 | 0x80 | 0x1000 | 0x8000 | 0x18000000u | 0x80000000u;
    m->FNewFlags = 0x80000001u;
    m->FFillColor = 0x00FF00 + K;
    m->SetBandAlign(dqbaRight);
    m->SetRestrictions(TDQRestrictions::FromOrd(0x15));
    int side = 0;
    for (TDQFrameLine *f : {m->FLeftFrame.get(), m->FTopFrame.get(), m->FRightFrame.get(), m->FBottomFrame.get()}) {
        f->FVisible = true;
        f->FStyle = TPenStyle((K + side) % 7);
        f->FColor = 0x10 * side + K;
        f->FmmWidth = 265 * (side + 1);
        f->FDoubleFrame = side % 2 == 1;
        ++side;
    }
    m->FLeftRightFrame = 3;
    m->FVisible = K % 2 == 0;
    m->FShadowStyle->FVisible = true;
    m->FShadowStyle->FmmWidth = 2000 + K;
    m->FShadowStyle->FColor = 0x808080;
    m->FBrushStyle = bsDiagCross;
    m->FCursor = -21;
    m->GetEventPropVars()->SetVariable(QStringLiteral("OnPreviewClick"), Variant(QStringLiteral("Click%1").arg(K)));
    m->GetEventPropVars()->SetVariable(QStringLiteral("OnPreviewClickUrl"), Variant(QStringLiteral("Url%1").arg(K)));
    m->FUrl = QStringLiteral("https://example.com/%1").arg(K);
    m->FormatFlag = TDQFormat{1, 2, 3, u','};
    m->Font()->SetName(K % 2 ? QStringLiteral("Microsoft YaHei") : QStringLiteral("宋体"));
    m->Font()->SetHeight(-15 - K % 3);
    m->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    m->Font()->SetColor(0x0000FF);
    m->Font()->SetCharset(134);
    m->FHAlign = dqhEuqal;
    m->FVAlign = dqvCenter;
    m->FLineSpacing = 5;
    m->FCharacterSpacing = -1;
    m->RepeatedOptions()->FMasterMemoView = QStringLiteral("Memo0");
    m->RepeatedOptions()->FMergeRepeated = true;
    m->RepeatedOptions()->FSuppressRepeated = K % 2 == 1;
    m->FRotationType = dqrt270;
    m->FScaleFontType = dqstByWidth;
    m->FFontScaleWidth = 12;
    m->FDisplayBeginLine = 0;
    m->FDisplayEndLine = 2;
}

} // namespace

TEST_F(EndPages, ObjectsReadBackWriteTheirBytesAgain)
{
    // Text objects with every stored property set, on texts of every kind,
    // each text twice (the second copy is read back from what the first
    // left), read back and written again twice: the same bytes each time,
    // and the same lines.
    const QString longCjk = QString(64, QChar(0x4E2D)); // more than a short text's 128 bytes
    const QStringList texts[] = {
        {},
        {QString()},
        {QStringLiteral("plain")},
        {QStringLiteral("华东区")},        // stored as UTF-16
        {QStringLiteral("客户 1")},        // stored as UTF-8
        {QStringLiteral("客户 2")},
        {QStringLiteral("a"), QStringLiteral("二行")},
        {QStringLiteral("北京"), QString()},
        {QString(63, QChar(0x4E2D))},      // 126 bytes of UTF-16 and its break: kept
        {longCjk},
    };
    auto r = NewReport();
    TDQEndPage *p = r->EndPages()->Add(TemplatePage(*r));
    int k = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (const QStringList &lines : texts) {
            auto *m = new TDQMemoView();
            m->NeedCreateName = false;
            m->SetName(QStringLiteral("Memo%1").arg(k));
            m->FmmLeft = 1000 * k;
            m->FmmTop = 500 * k;
            m->FmmWidth = 30000;
            m->FmmHeight = 5000;
            SetEveryStoredProperty(m, k);
            m->Memo()->SetLines(lines);
            m->SetParentPage(p->EnsureCachePage(r.get()));
            ++k;
        }
    }
    p->ObjectsToStream(r.get());
    p->RemoveCachePage();
    const QByteArray written = p->PlainStreamBytes();

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        p->StreamToObjects(r.get(), false);
        const QList<TDQView *> &objects = p->CachePage()->Objects();
        ASSERT_EQ(objects.size(), 2 * int(std::size(texts)));
        for (int i = 0; i < objects.size(); ++i) {
            QStringList read;
            for (int l = 0; l < objects[i]->Memo()->Count(); ++l)
                read << objects[i]->Memo()->Strings(l);
            EXPECT_EQ(read, texts[i % std::size(texts)]) << "object " << i;
        }
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
        EXPECT_EQ(p->PlainStreamBytes().toHex().toStdString(), written.toHex().toStdString());
    }
}

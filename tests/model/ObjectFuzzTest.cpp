// Damaged object streams for every printable and dialog object class, with
// a fixed seed: loading may fail only with the system's own exceptions, and
// whatever loads must draw, dump and save, and reload to the same fields.
// DQ_OBJECT_FUZZ_ROUNDS raises the number of mutated copies per seed stream
// and DQ_OBJECT_FUZZ_SEED picks another random sequence (sanitizer runs).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <random>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/DialogControls.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/model/ViewStream.h"
#include "tests/support/FakeReport.h"
#include "tests/support/ByteMutator.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DQ_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DQ_FUZZ_ASAN 1
#endif

#ifdef DQ_FUZZ_ASAN
// The sanitizer runtime's allocation hooks (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
#endif

namespace {

using Rng = std::mt19937;


// The largest single allocation a damaged object stream may cause.
constexpr size_t AllocationBound = size_t(64) << 20;

#ifdef DQ_FUZZ_ASAN
std::atomic<bool> GWatching{false};
std::atomic<size_t> GLargest{0};

void OnMalloc(const volatile void *, size_t Size)
{
    if (!GWatching.load(std::memory_order_relaxed))
        return;
    size_t cur = GLargest.load(std::memory_order_relaxed);
    while (Size > cur && !GLargest.compare_exchange_weak(cur, Size))
        ;
}
void OnFree(const volatile void *) {}
#endif

// Tracks the largest allocation (sanitizer builds) or the growth of the
// peak resident size (other builds) while it lives.
class TAllocationWatch
{
public:
    TAllocationWatch()
    {
#ifdef DQ_FUZZ_ASAN
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
            return true;
        }();
        (void)installed;
        GLargest = 0;
        GWatching = true;
#endif
        FPeakBefore = PeakKb();
    }
    ~TAllocationWatch()
    {
#ifdef DQ_FUZZ_ASAN
        GWatching = false;
#endif
    }
    void Check() const
    {
#ifdef DQ_FUZZ_ASAN
        // The sanitizer's quarantine keeps freed blocks resident: watch the
        // single allocations instead of the peak.
        EXPECT_LT(GLargest.load(), AllocationBound) << "largest single allocation";
#else
        EXPECT_LT(size_t(PeakKb() - FPeakBefore) * 1024, 4 * AllocationBound) << "peak resident size grew";
#endif
    }

private:
    static long PeakKb()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    }
    long FPeakBefore = 0;
};

class TFuzzReport : public TFakeReport
{
public:
    explicit TFuzzReport(TDQDocMode Mode) { FDocMode = Mode; }
};

struct TObjectKind
{
    const char *Name;
    std::function<std::unique_ptr<TDQView>()> Make;
    QStringList Fixtures; // sample files in printing form
};

template <class T>
std::unique_ptr<TDQView> Make()
{
    return std::make_unique<T>();
}

// The classes behind the factory's type codes (other tests may register
// their own classes for a code, so they are made directly), and the dialog
// objects, which have no code.
QList<TObjectKind> Kinds()
{
    return {
        {"text", Make<TDQMemoView>, {"memo-center.bin", "memo-justified.bin", "memo-rot90.bin", "memo-rot180.bin"}},
        {"picture", Make<TDQPictureView>, {"pic.bin"}},
        {"sub-report", Make<TDQSubReportView>, {}},
        {"line", Make<TDQLineView>, {"line.bin", "hline.bin"}},
        {"shape", Make<TDQShapeView>, {"shape0.bin", "shape5.bin", "shape9.bin", "shape13.bin"}},
        {"outline", Make<TDQOutlineView>, {}},
        {"dialog component", Make<TDQDialogComponent>, {}},
        {"dialog control", Make<TDQDialogControl>, {}},
    };
}

// The test's source folder comes from the build (absolute); __FILE__ may be
// relative to a build folder when the compiler cache rewrites paths.
QString FixturePath(const QString &Name)
{
    return QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR)).filePath(QStringLiteral("../fixtures/objects/") + Name);
}

// Loads into a fresh object on a report; throws what the load throws.
std::unique_ptr<TDQView> Load(const TObjectKind &Kind, TFuzzReport &Report, TDQStreamMode Mode,
                              const QByteArray &Bytes)
{
    std::unique_ptr<TDQView> v = Kind.Make();
    v->SetParentReport(&Report);
    v->StreamMode = Mode;
    TMemoryStream s;
    LoadBytes(s, Bytes);
    v->LoadFromStream(&s);
    return v;
}

QStringList Dump(TDQView *View)
{
    QStringList lines;
    View->DumpFields(lines);
    // Every save writes the newest stream versions.
    lines.removeIf([](const QString &l) { return l.contains(QStringLiteral("Version=")); });
    return lines;
}

// Valid streams of one kind in one form: a plain new object, a filled-in
// one, and the sample files converted through the object's own writer.
QList<QByteArray> Seeds(const TObjectKind &Kind, TDQStreamMode Mode)
{
    QList<QByteArray> out;
    std::unique_ptr<TDQView> plain = Kind.Make();
    out << SaveView(plain.get(), Mode);

    std::unique_ptr<TDQView> full = Kind.Make();
    full->SetName(QStringLiteral("Obj中1"));
    full->FmmLeft = 2000;
    full->FmmTop = 1000;
    full->FmmWidth = 30000;
    full->FmmHeight = 12000;
    full->FFlags |= DQFlagStretched | DQFlagPrintable | DQFlagPrintFrame;
    full->FFillColor = 0x00FFCC;
    full->FLeftFrame->FVisible = true;
    full->FBottomFrame->FVisible = true;
    full->FShadowStyle->FVisible = true;
    full->FTag = 7;
    full->FUrl = QStringLiteral("http://a/b");
    full->FMemo->SetText(QStringLiteral("第一行 [Expr]\r\nsecond line"));
    full->FMemo1->Assign(full->FMemo.get());
    out << SaveView(full.get(), Mode);

    TFuzzReport report(dqdmPrinting);
    for (const QString &name : Kind.Fixtures) {
        QFile f(FixturePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        if (Mode == dqsmPrinting) {
            out << bytes;
        } else {
            std::unique_ptr<TDQView> v = Load(Kind, report, dqsmPrinting, bytes);
            out << SaveView(v.get(), dqsmDesigning);
        }
    }
    return out;
}

// Runs Body; only the system's own exceptions may leave it. True when
// nothing was thrown.
bool Survives(const std::function<void()> &Body, const QString &What)
{
    try {
        Body();
        return true;
    } catch (const Exception &) {
    } catch (const std::exception &e) {
        ADD_FAILURE() << What.toStdString() << ": foreign exception " << e.what();
    } catch (...) {
        ADD_FAILURE() << What.toStdString() << ": unknown exception";
    }
    return false;
}

int GLoads = 0; // inputs that loaded

// One input: load it on a report in the given mode; when it loads, dump,
// save, reload and draw.
// Returns an empty string when all went well, else what differed.
QString Exercise(const TObjectKind &Kind, TDQStreamMode Mode, const QByteArray &Bytes, const QString &What,
                 TDQDocMode DocMode = dqdmPrinting)
{
    TFuzzReport report(DocMode);
    std::unique_ptr<TDQView> v;
    if (!Survives([&] { v = Load(Kind, report, Mode, Bytes); }, What + QStringLiteral(" load")))
        return QString();
    ++GLoads;

    QStringList before;
    QByteArray saved;
    if (!Survives(
            [&] {
                before = Dump(v.get());
                // A printing-form stream carries the computed text, which the
                // engine fills in from the loaded text before it saves again.
                if (Mode == dqsmPrinting)
                    v->FMemo1->Assign(v->FMemo.get());
                saved = SaveView(v.get(), Mode);
            },
            What + QStringLiteral(" dump and save")))
        return QString();

    QString diff;
    Survives(
        [&] {
            std::unique_ptr<TDQView> again;
            try {
                again = Load(Kind, report, Mode, saved);
            } catch (const Exception &e) {
                diff = QStringLiteral("%1: its own saved stream does not load: %2").arg(What, e.Message());
                return;
            }
            const QStringList after = Dump(again.get());
            if (after != before) {
                for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
                    const QString a = i < before.size() ? before[i] : QStringLiteral("(none)");
                    const QString b = i < after.size() ? after[i] : QStringLiteral("(none)");
                    if (a != b) {
                        diff = QStringLiteral("%1: %2 became %3").arg(What, a, b);
                        break;
                    }
                }
            }
        },
        What + QStringLiteral(" reload of the saved stream"));
    Survives(
        [&] {
            TRecordingCanvas rec(96, TRect{0, 0, 200, 200});
            v->Draw(&rec);
        },
        What + QStringLiteral(" draw on recording canvas"));
    Survives(
        [&] {
            QImage img(48, 32, QImage::Format_RGB32);
            img.fill(Qt::white);
            TQtCanvas canvas(&img, 96);
            v->Draw(&canvas);
        },
        What + QStringLiteral(" draw on image"));
    // Drawing fills in the computed text; the object must still save.
    Survives([&] { SaveView(v.get(), Mode); }, What + QStringLiteral(" save after drawing"));
    return diff;
}

int Rounds()
{
    const int n = qEnvironmentVariableIntValue("DQ_OBJECT_FUZZ_ROUNDS");
    return n > 0 ? n : 500;
}

} // namespace

TEST(ObjectFuzz, DamagedStreamsLoadCleanlyAndRoundTrip)
{
    const int start = qEnvironmentVariableIntValue("DQ_OBJECT_FUZZ_SEED");
    Rng rng(start > 0 ? uint32_t(start) : 20261212u);
    const int rounds = Rounds();
    TAllocationWatch watch;
    int tried = 0, failures = 0;
    GLoads = 0;
    for (const TObjectKind &kind : Kinds()) {
        for (TDQStreamMode mode : {dqsmDesigning, dqsmPrinting}) {
            const QString modeName = mode == dqsmDesigning ? QStringLiteral("designing") : QStringLiteral("printing");
            const QList<QByteArray> seeds = Seeds(kind, mode);
            for (int s = 0; s < seeds.size(); ++s) {
                const QByteArray &seed = seeds[s];
                const QString tag = QStringLiteral("%1/%2/seed %3").arg(QLatin1String(kind.Name), modeName).arg(s);
                // The unharmed seed must round-trip too.
                QString diff = Exercise(kind, mode, seed, tag);
                EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
                // Every cut of a short stream.
                if (seed.size() <= 1024)
                    for (int n = 0; n < seed.size(); ++n)
                        Exercise(kind, mode, seed.left(n), tag + QStringLiteral(" cut %1").arg(n));
                for (int r = 0; r < rounds; ++r) {
                    const QByteArray bytes = DQMutateBytes(rng, seed, 3);
                    // Every other round on a report open for design: the objects draw differently there.
                    diff = Exercise(kind, mode, bytes, tag + QStringLiteral(" round %1").arg(r),
                                    r % 2 ? dqdmDesigning : dqdmPrinting);
                    if (!diff.isEmpty() && ++failures <= 5)
                        ADD_FAILURE() << "reload differs: " << diff.toStdString() << "\n  input "
                                      << bytes.toHex().toStdString();
                    ++tried;
                }
            }
        }
    }
    watch.Check();
    EXPECT_EQ(failures, 0);
    // Enough copies get past the reader to reach drawing and saving.
    EXPECT_GT(GLoads, tried / 10) << tried << " copies tried, " << GLoads << " loaded";
}

namespace {

// The printable view part (version 15, printing form) with the given
// bounds (thousandths of a millimetre) and frame line width.
ByteWriter ViewPart(int L, int T, int W, int H, int32_t FrameWidth = 265, int32_t ShadowWidth = 1058,
                    const QString &Text = QString())
{
    TViewBytes v{.Bounds = {L, T, W, H, 0, 0}, .Shadow = {ShadowWidth, 0}, .Text = Text};
    for (TViewBytes::TFrame &f : v.Frames)
        f = {.Visible = true, .Width = FrameWidth};
    return v.Writer();
}

ByteWriter PlainView() { return ViewPart(0, 0, 40000, 20000); }

// Text part, version 5, printing form.
QByteArray Memo(const ByteWriter &View, long long FontHeight, long long LineSpacing, long long CharSpacing,
                int ScaleFont = 0, long long ScaleWidth = 0)
{
    ByteWriter w = View;
    w.U16(5).Str(QStringLiteral("Arial")).I32(FontHeight).U16(0).I32(0).U16(0);
    w.U8(0).U8(0).I32(LineSpacing).I32(CharSpacing).Str(QString());
    w.U8(0).U8(ScaleFont).I32(ScaleWidth).I32(-1).I32(-1);
    return w.B;
}

QByteArray Shape(int Kind, int Brush) { return ByteWriter(PlainView()).U16(1).U8(Kind).U8(Brush).B; }

QByteArray Picture(int Source, int Blob, int Format)
{
    ByteWriter w = PlainView();
    w.U16(1).U8(Source).U8(0);
    w.I32(w.B.size() + 4); // empty picture: its end is right here
    return w.U8(Blob).U8(Format).B;
}

QByteArray SubReport(int Type) { return ByteWriter(PlainView()).U16(1).U8(Type).U16(0).B; }

// Dialog object stream, version 2, printing form.
QByteArray Dialog(long long W, long long H)
{
    return ByteWriter().U16(2).U16(0).I32(0).I32(0).I32(W).I32(H).I32(0).U8(0).Str(QStringLiteral("Edit1")).U8(1)
        .Str(QString()).B;
}

} // namespace

// Damaged values the fuzzing found: each is refused with a read error that
// names the field, and the largest sane value still loads and draws.
TEST(ObjectFuzz, OutOfRangeStoredValues)
{
    struct Case
    {
        const char *Name;
        std::function<std::unique_ptr<TDQView>()> Make;
        QByteArray Bytes;
        const char *Error; // null: loads and draws
    };
    const Case cases[] = {
        // Enumeration bytes past the last value.
        {"shape kind", Make<TDQShapeView>, Shape(14, 0), "shape kind 14"},
        {"last shape kind", Make<TDQShapeView>, Shape(13, 7), nullptr},
        {"shape brush", Make<TDQShapeView>, Shape(0, 8), "shape brush style 8"},
        {"picture source", Make<TDQPictureView>, Picture(3, 0, 0), "picture source 3"},
        {"blob type", Make<TDQPictureView>, Picture(0, 6, 0), "blob type 6"},
        {"picture format", Make<TDQPictureView>, Picture(0, 5, 3), "picture format 3"},
        {"last picture values", Make<TDQPictureView>, Picture(2, 5, 2), nullptr},
        {"sub-report type", Make<TDQSubReportView>, SubReport(3), "sub-report type 3"},
        // Lengths whose pixel sums overflowed.
        {"huge left", Make<TDQShapeView>, ByteWriter(ViewPart(0x7FFFFFFF, 0, 100, 100)).U16(1).U8(0).U8(0).B,
         "left 2147483647"},
        {"huge negative width", Make<TDQShapeView>, ByteWriter(ViewPart(0, 0, -2000000000, 100)).U16(1).U8(0).U8(0).B,
         "width -2000000000"},
        {"100 m object", Make<TDQShapeView>, ByteWriter(ViewPart(100000000, 0, 100000000, 100)).U16(1).U8(0).U8(0).B,
         nullptr},
        {"frame width", Make<TDQShapeView>, ByteWriter(ViewPart(0, 0, 100, 100, 0x7FFFFFFF)).U16(1).U8(0).U8(0).B,
         "frame line width 2147483647"},
        {"shadow width", Make<TDQShapeView>,
         ByteWriter(ViewPart(0, 0, 100, 100, 265, -0x7FFFFFFF)).U16(1).U8(0).U8(0).B, "shadow width -2147483647"},
        {"dialog width", Make<TDQDialogControl>, Dialog(0x7FFFFFFF, 100), "width 2147483647"},
        // Fonts and spacings that overflowed the text measures; a stored
        // point size beyond a pixel height even came back as another font.
        {"huge point size", Make<TDQMemoView>, Memo(PlainView(), 0x7FFFFFFF, 2, 0), "Font size"},
        {"huge pixel height", Make<TDQMemoView>, Memo(PlainView(), -2185, 2, 0), "Font size"},
        {"largest font", Make<TDQMemoView>, Memo(PlainView(), 1638, 2, 0), nullptr},
        {"line spacing", Make<TDQMemoView>, Memo(PlainView(), -16, 0x40000000, 0), "LineSpacing value 1073741824"},
        {"character spacing", Make<TDQMemoView>, Memo(PlainView(), -16, 2, -5000), "CharacterSpacing value -5000"},
        {"character width", Make<TDQMemoView>, Memo(PlainView(), -16, 2, 0, 0, 1000000), "FontScaleWidth value"},
        {"largest spacings", Make<TDQMemoView>, Memo(PlainView(), -16, 1000, -1000, 0, 2184), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TFuzzReport report(dqdmPrinting);
        std::unique_ptr<TDQView> v = c.Make();
        v->SetParentReport(&report);
        v->StreamMode = dqsmPrinting;
        TMemoryStream s;
        LoadBytes(s, c.Bytes);
        if (c.Error) {
            try {
                v->LoadFromStream(&s);
                ADD_FAILURE() << "loaded";
            } catch (const EReadError &e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String(c.Error))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("position"))) << e.Message().toStdString();
            }
            continue;
        }
        ASSERT_NO_THROW(v->LoadFromStream(&s));
        EXPECT_EQ(s.Position(), s.Size());
        TRecordingCanvas rec(96, TRect{0, 0, 200, 200});
        EXPECT_NO_THROW(v->Draw(&rec));
    }
}

// A control of a damaged, screen-sized-many-times-over stream drew its
// design picture at full size: hundreds of megabytes.
TEST(ObjectFuzz, HugeDialogControlDrawsABoundedPicture)
{
    TFuzzReport report(dqdmPrinting);
    TDQDialogControl v;
    v.SetParentReport(&report);
    v.StreamMode = dqsmPrinting;
    TMemoryStream s;
    LoadBytes(s, Dialog(90000000, 90000000)); // 90 m square
    v.LoadFromStream(&s);
    TRecordingCanvas rec(96, TRect{0, 0, 200, 200});
    v.Draw(&rec);
    int pictures = 0;
    for (const TRecordedOp &op : rec.Ops())
        if (op.Op == TRecordedOp::Picture) {
            ++pictures;
            EXPECT_LE(op.GraphicSize.cx, 2049);
            EXPECT_LE(op.GraphicSize.cy, 2049);
        }
    EXPECT_EQ(pictures, 1);
}

// Shrinking the font to the height of the box went down one point at a
// time, re-wrapping the whole text at every step: a stored 1600-point font
// took half a minute. The result is the largest size that fits.
TEST(ObjectFuzz, ShrinkingAHugeFontToTheBoxFindsTheFittingSize)
{
    for (int scale : {1, 2}) { // by width, by height
        SCOPED_TRACE(scale);
        TFuzzReport report(dqdmPrinting);
        TDQMemoView v;
        v.SetParentReport(&report);
        v.StreamMode = dqsmPrinting;
        // About 151 x 38 pixels.
        const ByteWriter text = ViewPart(0, 0, 40000, 10000, 265, 1058, QStringLiteral("Big text 大\r\n"));
        TMemoryStream s;
        LoadBytes(s, Memo(text, 1600, 2, 0, scale));
        v.LoadFromStream(&s);
        ASSERT_EQ(v.Memo()->Text(), QStringLiteral("Big text 大\r\n"));
        TRecordingCanvas rec(96, TRect{0, 0, 200, 200});
        v.Draw(&rec);
        int texts = 0;
        for (const TRecordedOp &op : rec.Ops())
            if (op.Op == TRecordedOp::Text) {
                ++texts;
                EXPECT_LT(std::abs(op.Output.Font.Height), 60) << "font not shrunk";
            }
        EXPECT_GT(texts, 0);
    }
}

/*
 * Checks a report's text object, TDQMemoView, through its stream bytes, named properties, styles
 * and drawing. ViewPart and MemoPart build stream bytes by hand and Fill sets up the object they
 * describe, so the writer and the reader can each be held against bytes neither of them made. The
 * fixture puts fixed text metrics on the shared measuring canvas for the length of a test, which
 * turns wrap points and coordinates into exact numbers; MemoDrawTest adds a report in preview mode
 * and a recording canvas. The last test does without the fixture, draws into a QImage with the
 * installed fonts and looks at pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FakeReport.h"
#include "tests/model/ViewStream.h"

namespace {

// Mark character U+0001, used in two ways: in front of a line it says that wrapping broke the
// line, and alone as the last line it says that the text is wrapped already.
const QString M = QString(QChar(1));

// Gives the base fake a style list, so that SetStyleName has something to look up, and a log of
// exported text in place of real output.
class FakeReport : public TFakeReport
{
public:
    FakeReport() : Styles(this) {}
    TDQTextStyles *TextStyles() override { return &Styles; }
    void ExportText(const TRect &, int X, int Y, TDQCustomMemoView *, const QString &Text) override
    {
        // The text goes in last because each arg call fills the lowest numbered marker left; a
        // percent marker inside the text is then not filled by a later call.
        Exported << QStringLiteral("%1,%2,%3").arg(X).arg(Y).arg(Text);
    }
    TDQTextStyles Styles;
    QStringList Exported;
};

// The printable view's part of the fixture object (version 15).
void ViewPart(ByteWriter &w, TDQStreamMode mode, uint32_t flags, const QStringList &text)
{
    // A CR LF closes each line, the last one too, so the two lines Hello and 中文 are stored as two
    // closed lines and an empty list as an empty string.
    QString stored;
    for (const QString &l : text)
        stored += l + QStringLiteral("\r\n");
    // Name, bounds and gaps repeat the values in Fill, so a change in one place needs the same
    // change in the other. NewFlags is the word of a fresh object, with just the AutoAddBlank bit
    // set.
    w.Raw(TViewBytes{.Designing = mode == dqsmDesigning,
                     .Name = QStringLiteral("Memo1"),
                     .Bounds = {1000, 2000, 30000, 5000, 529, 529},
                     .Flags = flags,
                     .NewFlags = 0x80000000u,
                     .Text = stored,
                     .TextForm = TViewBytes::Shortest}
              .Bytes());
}

// Printable | PrintFrame | StretchedMax | HideZeros | DBFieldOnly.
constexpr uint32_t DefaultFlags = 0x18010028;

// The text part of the fixture object at a version.
void MemoPart(ByteWriter &w, TDQStreamMode mode, int version)
{
    // The order of the writes is the file layout. Everything up to FontScaleWidth is the same in
    // both modes and at each version, which lets the damage test use one table of offsets for both
    // forms.
    w.U16(version);
    w.Font(QStringLiteral("Arial"), -13, 0, 0, 1);
    // The enumerations are stored as one-byte ordinals: HAlign 1 is centre, VAlign 2 is bottom,
    // RotationType 1 is 90 degrees and ScaleFontType 2 is by height, as in Fill.
    w.U8(1).U8(2).I32(4).I32(1).Str(QStringLiteral("Memo2")).U8(1).U8(2).I32(7);
    // The highlight's colour, condition and font exist in the designing form only. Version 3 adds
    // the merge height flag behind them and version 5 the style name; version 4 adds no bytes
    // here.
    if (mode == dqsmDesigning) {
        w.I32(255).Str(QStringLiteral("[a] > 1"));
        w.Font(QStringLiteral("Tahoma"), -16, 1, 0xFF0000, 134);
        if (version >= 3)
            w.U8(1);
        if (version >= 5)
            w.Str(QStringLiteral("S1"));
    } else if (version == 0) {
        // Old value block: one number, the count 2, then the two values 1 and 2. The reader must
        // step over it, or the end-of-stream check in Load fails.
        w.I32(77).I32(2).I32(1).I32(2);
    }
    // First and last displayed line, at the end in both modes. Streams before version 2 lack them,
    // and the object then reads as -1 for both.
    if (version >= 2)
        w.I32(1).I32(3);
}

class MemoViewTest : public ::testing::Test
{
protected:
    // The canvas keeps a pointer to a member of the fixture, so TearDown has to take it back
    // before the fixture is destroyed; the canvas itself lives on into later tests.
    void SetUp() override { DQDefaultDrawCanvas()->SetMetrics(&fixed); }
    void TearDown() override { DQDefaultDrawCanvas()->SetMetrics(nullptr); }

    // The object the stream bytes above describe.
    static void Fill(TDQMemoView &m)
    {
        m.SetName(QStringLiteral("Memo1"));
        m.FmmLeft = 1000;
        m.FmmTop = 2000;
        m.FmmWidth = 30000;
        m.FmmHeight = 5000;
        m.FmmGapLeft = m.FmmGapTop = 529;
        // Memo and Memo1 get different text on purpose: the designing form stores Memo, the
        // printing form Memo1, and the saved bytes show which of them was taken.
        m.Memo()->Add(QStringLiteral("Hello"));
        m.Memo()->Add(QStringLiteral("中文"));
        m.Memo1()->Add(QStringLiteral("Hel"));
        m.SetHAlign(dqhCenter);
        m.SetVAlign(dqvBottom);
        m.FLineSpacing = 4;
        m.FCharacterSpacing = 1;
        m.RepeatedOptions()->FMasterMemoView = QStringLiteral("Memo2");
        // This flag has no field of its own in the text part; it travels as a bit of the view's
        // flag word. The height flag below has its own byte, in the designing form only.
        m.RepeatedOptions()->FMergeRepeated = true;
        m.RepeatedOptions()->FMergeStretchedHeight = true;
        m.FRotationType = dqrt90;
        m.FScaleFontType = dqstByHeight;
        m.FFontScaleWidth = 7;
        m.Highlight()->SetColor(255);
        m.Highlight()->SetCondition(QStringLiteral("[a] > 1"));
        m.Highlight()->Font()->SetName(QStringLiteral("Tahoma"));
        m.Highlight()->Font()->SetHeight(-16);
        m.Highlight()->Font()->SetStyle(TFontStyles{fsItalic});
        m.Highlight()->Font()->SetColor(0xFF0000);
        m.Highlight()->Font()->SetCharset(134);
        m.FStyleName = QStringLiteral("S1");
        m.FDisplayBeginLine = 1;
        m.FDisplayEndLine = 3;
    }

    static QByteArray Save(TDQMemoView &m, TDQStreamMode mode)
    {
        TMemoryStream s;
        // The mode has to be set before the call, since it selects which of the two forms is
        // written.
        m.StreamMode = mode;
        m.SaveToStream(&s);
        return s.Bytes();
    }

    static void Load(TDQMemoView &m, const QByteArray &bytes, TDQStreamMode mode)
    {
        TMemoryStream s;
        LoadBytes(s, bytes);
        m.StreamMode = mode;
        m.LoadFromStream(&s);
        // A reader that misses a field at the end could still get the checked values right; bytes
        // left over give it away.
        EXPECT_EQ(s.Position(), s.Size());
    }

    TFixedTextMetrics fixed;
};

TEST_F(MemoViewTest, FreshObjectDefaults)
{
    TDQMemoView m;
    EXPECT_EQ(m.Typ, 0);
    EXPECT_EQ(m.BaseName, QStringLiteral("Memo"));
    EXPECT_EQ(m.Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(m.Font()->Size(), 10);
    // 10 points at 96 dots per inch are 10 * 96 / 72 = 13.3, rounded to 13. The minus sign marks a
    // character height, as in Windows fonts.
    EXPECT_EQ(m.Font()->Height(), -13);
    EXPECT_EQ(m.Font()->PixelsPerInch(), 96);
    EXPECT_TRUE(m.Font()->Style().Empty());
    EXPECT_EQ(m.Font()->Color(), clBlack);
    EXPECT_EQ(m.Font()->Charset(), DEFAULT_CHARSET);
    EXPECT_TRUE(m.Highlight()->Font()->Bold());
    EXPECT_EQ(m.Highlight()->Font()->Color(), clBlack);
    EXPECT_EQ(m.FFlags, DefaultFlags);
    EXPECT_EQ(m.FNewFlags, 0x80000000u);
    EXPECT_FALSE(m.GetStretched());
    EXPECT_TRUE(m.GetAutoAddBlank());
    EXPECT_EQ(m.HAlign(), dqhLeft);
    EXPECT_EQ(m.VAlign(), dqvTop);
    EXPECT_EQ(m.FLineSpacing, 2);
    EXPECT_EQ(m.FCharacterSpacing, 0);
    EXPECT_EQ(m.FRotationType, dqrtNone);
    EXPECT_EQ(m.FScaleFontType, dqstNone);
    EXPECT_EQ(m.FFontScaleWidth, 0);
    EXPECT_EQ(m.FDisplayBeginLine, -1);
    EXPECT_EQ(m.FDisplayEndLine, -1);
    EXPECT_EQ(m.FLastValuePage, -1);
    EXPECT_EQ(m.CurStrNo, 0);
    EXPECT_EQ(m.FSMemo->Count(), 0);
    EXPECT_TRUE(m.RepeatedOptions()->FMasterMemoView.isEmpty());
    EXPECT_FALSE(m.RepeatedOptions()->FSuppressRepeated || m.RepeatedOptions()->FMergeRepeated ||
                 m.RepeatedOptions()->FMergeStretchedHeight);
    EXPECT_FALSE(m.DrawAsPicture());
    EXPECT_EQ(m.GetExportMode(), dqemText);

    // The factory has to make this class from type number 0, the same number as Typ above; the
    // cast gives null for an unrelated class.
    std::unique_ptr<TDQCustomView> made = DQCreateObject(0, QString());
    ASSERT_NE(dynamic_cast<TDQMemoView *>(made.get()), nullptr);
}

TEST_F(MemoViewTest, FlagAccessorsOwnTheirBits)
{
    struct Case {
        void (TDQCustomMemoView::*Set)(bool);
        bool (TDQCustomMemoView::*Get)() const;
        uint32_t Mask;
    };
    const Case cases[] = {
        {&TDQCustomMemoView::SetWordWrap, &TDQCustomMemoView::GetWordWrap, 0x1},
        {&TDQCustomMemoView::SetWordBreak, &TDQCustomMemoView::GetWordBreak, 0x2},
        {&TDQCustomMemoView::SetAutoWidth, &TDQCustomMemoView::GetAutoWidth, 0x4},
        {&TDQCustomMemoView::SetUnderlines, &TDQCustomMemoView::GetUnderlines, 0x40},
        {&TDQCustomMemoView::SetMangeTag, &TDQCustomMemoView::GetMangeTag, 0x800},
        {&TDQCustomMemoView::SetExportAsNumber, &TDQCustomMemoView::GetExportAsNumber, 0x1000},
        {&TDQCustomMemoView::SetIsCurrency, &TDQCustomMemoView::GetIsCurrency, 0x4000},
        {&TDQCustomMemoView::SetCharWrap, &TDQCustomMemoView::GetCharWrap, 0x8000},
        {&TDQCustomMemoView::SetPrintAtAppendBlank, &TDQCustomMemoView::GetPrintAtAppendBlank, 0x1000000},
    };
    // A fresh object for each case makes a setter that touches a neighbouring bit show up as a
    // wrong word. None of these masks is part of DefaultFlags, so for WordWrap the word goes from
    // 0x18010028 to 0x18010029 and back.
    for (const Case &c : cases) {
        TDQMemoView m;
        (m.*c.Set)(true);
        EXPECT_EQ(m.FFlags, DefaultFlags | c.Mask) << std::hex << c.Mask;
        EXPECT_TRUE((m.*c.Get)());
        (m.*c.Set)(false);
        EXPECT_EQ(m.FFlags, DefaultFlags & ~c.Mask) << std::hex << c.Mask;
    }
    TDQMemoView m;
    // This bit is on in a fresh object, so clearing it is the telling step: 0x18010028 becomes
    // 0x18010020. AutoAddBlank sits in the second flag word instead.
    m.SetDBFieldOnly(false);
    EXPECT_EQ(m.FFlags, DefaultFlags & ~0x8u);
    m.SetAutoAddBlank(false);
    EXPECT_EQ(m.FNewFlags, 0u);
}

TEST_F(MemoViewTest, StreamBothFormsAgainstBytes)
{
    for (TDQStreamMode mode : {dqsmDesigning, dqsmPrinting}) {
        TDQMemoView m;
        Fill(m);
        ByteWriter w;
        // MergeRepeated goes into bit 8 of the flag word as it is written.
        ViewPart(w, mode, DefaultFlags | 0x100,
                 mode == dqsmDesigning ? QStringList{QStringLiteral("Hello"), QStringLiteral("中文")}
                                       : QStringList{QStringLiteral("Hel")});
        MemoPart(w, mode, 5);
        const QByteArray saved = Save(m, mode);
        // The position of the first differing byte serves the failure message only, as two long
        // hex strings are hard to compare by eye.
        qsizetype diff = 0;
        while (diff < saved.size() && diff < w.B.size() && saved[diff] == w.B[diff])
            ++diff;
        EXPECT_EQ(saved.toHex().toStdString(), w.B.toHex().toStdString())
            << "mode " << mode << ", first difference at " << diff;

        TDQMemoView back;
        // Loads the hand-built bytes, not the saved ones, so a mistake made alike in writing and
        // reading cannot cancel itself out.
        Load(back, w.B, mode);
        EXPECT_EQ(back.HAlign(), dqhCenter);
        EXPECT_EQ(back.VAlign(), dqvBottom);
        EXPECT_EQ(back.FLineSpacing, 4);
        EXPECT_EQ(back.FCharacterSpacing, 1);
        EXPECT_EQ(back.RepeatedOptions()->FMasterMemoView, QStringLiteral("Memo2"));
        EXPECT_TRUE(back.RepeatedOptions()->FMergeRepeated);
        EXPECT_FALSE(back.RepeatedOptions()->FSuppressRepeated);
        EXPECT_EQ(back.FRotationType, dqrt90);
        EXPECT_EQ(back.FScaleFontType, dqstByHeight);
        EXPECT_EQ(back.FFontScaleWidth, 7);
        EXPECT_EQ(back.FDisplayBeginLine, 1);
        EXPECT_EQ(back.FDisplayEndLine, 3);
        // The prepared-page form carries no highlight and no style.
        const bool design = mode == dqsmDesigning;
        EXPECT_EQ(back.Highlight()->Condition(), design ? QStringLiteral("[a] > 1") : QString());
        EXPECT_EQ(back.Highlight()->Color(), design ? 255 : clNone);
        EXPECT_EQ(back.Highlight()->Font()->Name(), design ? QStringLiteral("Tahoma") : TDQMemoView().Highlight()->Font()->Name());
        EXPECT_EQ(back.StyleName(), design ? QStringLiteral("S1") : QString());
        EXPECT_EQ(back.RepeatedOptions()->FMergeStretchedHeight, design);
    }
}

TEST_F(MemoViewTest, OlderVersionsRead)
{
    struct Case {
        TDQStreamMode Mode;
        int Version;
        int Begin;
        bool Merge;
        QString Style;
    };
    // After mode and version come the expected first displayed line, merge height flag and style
    // name. Each turns from its default at the version that brought it: 2 for the line, 3 for the
    // flag, 5 for the style.
    const Case cases[] = {
        {dqsmDesigning, 0, -1, false, QString()},
        {dqsmDesigning, 1, -1, false, QString()},
        {dqsmDesigning, 2, 1, false, QString()},
        {dqsmDesigning, 3, 1, true, QString()},
        {dqsmDesigning, 4, 1, true, QString()},
        {dqsmDesigning, 5, 1, true, QStringLiteral("S1")},
        {dqsmPrinting, 0, -1, false, QString()}, // skips its old value block
        {dqsmPrinting, 1, -1, false, QString()},
        {dqsmPrinting, 2, 1, false, QString()},
    };
    for (const Case &c : cases) {
        ByteWriter w;
        // Suppress-repeated comes from bit 4 of the flag word.
        ViewPart(w, c.Mode, DefaultFlags | 0x10, {QStringLiteral("x")});
        MemoPart(w, c.Mode, c.Version);
        TDQMemoView m;
        // 9 is neither in the stream nor a default, so a result of -1 for versions 0 and 1 shows
        // that loading resets the field and does not just leave it alone.
        m.FDisplayBeginLine = 9;
        Load(m, w.B, c.Mode);
        EXPECT_EQ(m.FMemoVersion, c.Version);
        EXPECT_EQ(m.FDisplayBeginLine, c.Begin) << "version " << c.Version;
        EXPECT_EQ(m.FDisplayEndLine, c.Begin < 0 ? -1 : 3);
        EXPECT_EQ(m.RepeatedOptions()->FMergeStretchedHeight, c.Merge) << "version " << c.Version;
        EXPECT_EQ(m.StyleName(), c.Style);
        EXPECT_TRUE(m.RepeatedOptions()->FSuppressRepeated);
        EXPECT_EQ(m.FFontScaleWidth, 7);
    }
}

TEST_F(MemoViewTest, DamagedStreamsRaiseReadErrors)
{
    for (TDQStreamMode mode : {dqsmDesigning, dqsmPrinting}) {
        SCOPED_TRACE(mode);
        ByteWriter good;
        ViewPart(good, mode, DefaultFlags, {QStringLiteral("x")});
        // The cuts begin here, behind a complete view part, so the error has to come from reading
        // the text part. The first cut leaves not even the version.
        const int textStart = good.B.size();
        MemoPart(good, mode, 5);
        // Cut anywhere in the text part.
        for (int cut = textStart; cut < good.B.size(); ++cut) {
            TDQMemoView m;
            m.StreamMode = mode;
            TMemoryStream s;
            LoadBytes(s, good.B.left(cut));
            EXPECT_THROW(m.LoadFromStream(&s), EReadError) << "cut at " << cut;
        }
        // A value outside its range, named with where it starts. After the
        // version: the font (name of 14 bytes, height, style, colour,
        // charset), HAlign, VAlign, two spacings, the master name (14
        // bytes), RotationType, ScaleFontType, FontScaleWidth.
        struct Bad
        {
            int Offset;
            int Width;
            int32_t Value;
            const char *Message; // position: the value's (the font's for its size)
        };
        // Offsets count from the start of the text part, 2 being the version. HAlign follows at 26
        // after that: 14 bytes of font name, 4 of height and 8 of style, colour and charset.
        const Bad bads[] = {
            {2 + 14, 4, -3000, "Invalid Font size at position %1"},
            {2 + 26, 1, 9, "Invalid HAlign value 9 at position %1"},
            {2 + 27, 1, 9, "Invalid VAlign value 9 at position %1"},
            {2 + 28, 4, 5000, "Invalid LineSpacing value 5000 at position %1"},
            {2 + 32, 4, -5000, "Invalid CharacterSpacing value -5000 at position %1"},
            {2 + 36 + 14, 1, 9, "Invalid RotationType value 9 at position %1"},
            {2 + 36 + 15, 1, 9, "Invalid ScaleFontType value 9 at position %1"},
            {2 + 36 + 16, 4, 3000, "Invalid FontScaleWidth value 3000 at position %1"},
        };
        for (const Bad &b : bads) {
            // The value is overwritten in place, low byte first: 5000 is 0x1388 and becomes 88 13
            // 00 00. The length stays the same, so the range check has to raise the error, not a
            // short read.
            QByteArray bad = good.B;
            for (int i = 0; i < b.Width; ++i)
                bad[textStart + b.Offset + i] = char(uint32_t(b.Value) >> (8 * i));
            TDQMemoView m;
            m.StreamMode = mode;
            TMemoryStream s;
            LoadBytes(s, bad);
            // A bad size is reported at the start of the font, right behind the version; the other
            // values are reported at their own first byte.
            const int at = textStart + (b.Offset == 2 + 14 ? 2 : b.Offset);
            try {
                m.LoadFromStream(&s);
                // ADD_FAILURE records the failure and carries on, so the remaining cases still
                // run.
                ADD_FAILURE() << "no error at offset " << b.Offset;
            } catch (const EReadError &e) {
                EXPECT_EQ(e.Message(), QString::fromLatin1(b.Message).arg(at));
            }
        }
        // A size in points (older files) is no damage.
        QByteArray points = good.B;
        // A positive number in the height field is a size in points: 12 points give 12 * 96 / 72 =
        // 16, so the height becomes -16.
        points[textStart + 2 + 14] = char(12);
        points[textStart + 2 + 15] = points[textStart + 2 + 16] = points[textStart + 2 + 17] = char(0);
        TDQMemoView m;
        Load(m, points, mode);
        EXPECT_EQ(m.Font()->Height(), -16);
        EXPECT_EQ(m.HAlign(), dqhCenter);
        EXPECT_EQ(m.FDisplayEndLine, 3);
    }
    // A prepared-page value block claiming more values than the stream holds.
    for (int count : {-1, 1000000}) {
        // Version 0 in the printing form is the one with a value block. After FontScaleWidth come
        // a number, the count and here a single value, so a million values run past the end; a
        // negative count must be refused as well.
        ByteWriter w;
        ViewPart(w, dqsmPrinting, DefaultFlags, {});
        w.U16(0);
        w.Font(QStringLiteral("Arial"), -13, 0, 0, 1);
        w.U8(0).U8(0).I32(2).I32(0).Str(QString()).U8(0).U8(0).I32(0).I32(0).I32(count).I32(5);
        TDQMemoView m;
        m.StreamMode = dqsmPrinting;
        TMemoryStream s;
        LoadBytes(s, w.B);
        EXPECT_THROW(m.LoadFromStream(&s), EReadError) << count;
    }
}

// A font height past the largest a file keeps (a script may set any) is
// written as the largest, for the text's font and the highlight's, so
// that the object reads back.
TEST_F(MemoViewTest, AFontPastTheLargestIsWrittenAsTheLargest)
{
    // 2185 is one past the limit, as 1638 * 96 / 72 = 2184. The two extremes would show an
    // overflow in the scaling; both can be negated within an int, which the lowest int cannot.
    for (TDQStreamMode mode : {dqsmDesigning, dqsmPrinting})
        for (int height : {-2185, 2185, -2147483647, 2147483647}) {
            SCOPED_TRACE(height);
            TDQMemoView m;
            m.Font()->SetHeight(height);
            m.Highlight()->Font()->SetHeight(height);
            TDQMemoView back;
            Load(back, Save(m, mode), mode);
            // Positive heights come back negative too: a positive number in the stream would be
            // read as points.
            EXPECT_EQ(back.Font()->Height(), -2184); // 1638 points
            if (mode == dqsmDesigning) {
                EXPECT_EQ(back.Highlight()->Font()->Height(), back.Font()->Height());
            }
        }
}

TEST_F(MemoViewTest, DumpListsTheTextPart)
{
    TDQMemoView m;
    Fill(m);
    const QByteArray bytes = Save(m, dqsmDesigning);
    TDQMemoView back;
    // The dump is taken from a loaded object, so its lines show what came through the stream and
    // not just what Fill set.
    Load(back, bytes, dqsmDesigning);
    QStringList lines;
    back.DumpFields(lines);
    EXPECT_EQ(lines.first(), QStringLiteral("Name=Memo1"));
    // Enumerations are dumped as their ordinals, for example HAlign=1 for centre, and Memo gives
    // one entry for each line of text.
    for (const char *expected : {"Memo=Hello", "Memo=中文", "HAlign=1", "VAlign=2", "RotationType=1",
                                 "LineSpacing=4", "CharacterSpacing=1", "ScaleFontType=2", "FontScaleWidth=7",
                                 "MasterMemoView=Memo2", "StyleName=S1", "DisplayBeginLine=1",
                                 "DisplayEndLine=3", "Highlight.Condition=[a] > 1", "MergeStretchedHeight=1"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(MemoViewTest, PropertiesByName)
{
    TDQMemoView m;
    Variant v;
    ASSERT_TRUE(m.GetPropValue(&m, QStringLiteral("LASTVALUE"), v));
    EXPECT_EQ(v.AsString(), QString());
    // The value goes in with a line break at its end and is read back without it.
    ASSERT_TRUE(m.SetPropValue(&m, QStringLiteral("LASTVALUE"), Variant(QStringLiteral("abc\r\n"))));
    ASSERT_TRUE(m.GetPropValue(&m, QStringLiteral("LASTVALUE"), v));
    EXPECT_EQ(v.AsString(), QStringLiteral("abc"));
    // Written under one name and read under another: both reach the same flag.
    ASSERT_TRUE(m.SetPropValue(&m, QStringLiteral("VALUECHANGED"), Variant(true)));
    ASSERT_TRUE(m.GetPropValue(&m, QStringLiteral("LASTVALUECHANGED"), v));
    EXPECT_TRUE(v.AsBoolean());

    // Two styles are set first, so that switching bold off has to leave italic in place; the whole
    // set must not be replaced.
    m.Font()->SetStyle(TFontStyles{fsBold, fsItalic});
    ASSERT_TRUE(m.SetPropValue(&m, QStringLiteral("FONT.BOLD"), Variant(false)));
    EXPECT_EQ(m.Font()->Style(), TFontStyles{fsItalic});
    ASSERT_TRUE(m.SetPropValue(&m, QStringLiteral("FONT.STRIKEOUT"), Variant(true)));
    EXPECT_EQ(m.Font()->Style(), (TFontStyles{fsItalic, fsStrikeOut}));

    // Published properties reach the fields.
    ASSERT_TRUE(DQSetPropValue(&m, QStringLiteral("RotationType"), Variant(int32_t(2))));
    EXPECT_EQ(m.FRotationType, dqrt180);
    // The published name differs from the accessor's: AllowHtmlTag is the bit that SetMangeTag
    // sets.
    ASSERT_TRUE(DQSetPropValue(&m, QStringLiteral("AllowHtmlTag"), Variant(true)));
    EXPECT_EQ(m.FFlags & DQFlagMangeTag, DQFlagMangeTag);
    ASSERT_TRUE(DQGetPropValue_1(&m, QStringLiteral("LineSpacing"), v));
    EXPECT_EQ(v.AsInteger(), 2);

    // Repeated options copy everything but the merge height.
    TDQRepeatedOptions o;
    o.FMasterMemoView = QStringLiteral("M");
    // The height flag is set in the source as well, so finding it false afterwards shows that the
    // copy left it out.
    o.FSuppressRepeated = o.FMergeRepeated = o.FMergeStretchedHeight = true;
    m.SetRepeatedOptions(&o);
    EXPECT_EQ(m.RepeatedOptions()->FMasterMemoView, QStringLiteral("M"));
    EXPECT_TRUE(m.RepeatedOptions()->FSuppressRepeated && m.RepeatedOptions()->FMergeRepeated);
    EXPECT_FALSE(m.RepeatedOptions()->FMergeStretchedHeight);
}

TEST_F(MemoViewTest, TextStyles)
{
    FakeReport report;
    report.FDocMode = dqdmDesigning;
    TDQTextStyle *style = report.Styles.Add();
    style->SetStyleName(QStringLiteral("Big"));
    style->Font()->SetSize(20);
    style->SetHAlign(dqhRight);
    style->SetFillColor(clRed);
    // Set at index 0 on the style, the 120 arrives at index 2 of the object, which is its width.
    style->SetspLeft(0, 120);
    TDQMemoView m;
    m.SetParentReport(&report);
    // The lookup ignores case: big finds the style Big, and the object keeps the spelling it was
    // given.
    m.SetStyleName(QStringLiteral("big"));
    EXPECT_EQ(m.StyleName(), QStringLiteral("big"));
    EXPECT_EQ(m.Font()->Size(), 20);
    EXPECT_EQ(m.HAlign(), dqhRight);
    EXPECT_EQ(m.FillColor(), clRed);
    EXPECT_EQ(m.GetspLeft(2), 120);

    // A manual change while designing detaches the object from its style.
    m.SetVAlign(dqvCenter);
    EXPECT_TRUE(m.StyleName().isEmpty());
    // The field is written directly because SetStyleName would apply the style again. SetFont then
    // follows in preview mode, where a change leaves the style name alone.
    m.FStyleName = QStringLiteral("Big");
    report.FDocMode = dqdmPreviewing;
    m.SetFont(m.Font());
    EXPECT_EQ(m.StyleName(), QStringLiteral("Big"));

    // A name the report has no style for is not kept, and the earlier name goes with it.
    m.SetStyleName(QStringLiteral("Missing"));
    EXPECT_TRUE(m.StyleName().isEmpty());
}

class MemoDrawTest : public MemoViewTest
{
protected:
    void SetUp() override
    {
        MemoViewTest::SetUp();
        report.FDocMode = dqdmPreviewing;
        m.SetParentReport(&report);
        // Text starts 2 units in from the corner, at 12, 22. The width of 64 less 2 on either side
        // leaves 60, room for ten characters of 6 units each.
        m.SetspBounds(10, 20, 64, 40);
    }
    FakeReport report;
    TDQMemoView m;
    TRecordingCanvas canvas;
};

TEST_F(MemoDrawTest, WrapsAtScaleOneAndStretchesBrokenLines)
{
    // Fourteen characters need 84 units, so the line has to break after the second word.
    m.Memo()->Add(QStringLiteral("aaaa bbbb cccc"));
    m.SetWordWrap(true);
    m.Draw(&canvas);
    const QList<TTextOutput> t = canvas.Texts();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].Text, QStringLiteral("aaaa bbbb "));
    EXPECT_EQ(t[0].X, 12);
    EXPECT_EQ(t[0].Y, 22);
    // A line broken by wrapping is put out with the full inner width, so that it is spread to the
    // edge. The last line keeps its natural width, 4 * 6 = 24.
    EXPECT_EQ(t[0].Width, m.RealRect.Width() - 4);
    EXPECT_EQ(t[1].Text, QStringLiteral("cccc"));
    EXPECT_EQ(t[1].Width, 24);
    EXPECT_EQ(m.CurStrNo, 2);
    EXPECT_EQ(m.Memo()->Count(), 1); // the template lines stay as they were

    // At twice the size the wrap is the same and the lines twice as wide.
    canvas.ClearOps();
    m.FactorX = m.FactorY = 2;
    m.Draw(&canvas);
    ASSERT_EQ(canvas.Texts().size(), 2);
    EXPECT_EQ(canvas.Texts()[1].Width, 48);
    EXPECT_EQ(canvas.Texts()[1].Font.Height, -26);

    // The character width is scaled for the drawing and put back after.
    canvas.ClearOps();
    m.FFontScaleWidth = 5;
    m.Draw(&canvas);
    ASSERT_FALSE(canvas.Texts().isEmpty());
    EXPECT_EQ(canvas.Texts()[0].Font.CharWidth, 10);
    EXPECT_EQ(m.FFontScaleWidth, 5);
}

TEST_F(MemoDrawTest, ExportDrawsOnTheMeasuringCanvasItWrapsOn)
{
    // Exporting holds the shared measuring canvas while the object wraps
    // and measures, which needs a measuring canvas too.
    m.Memo()->Add(QStringLiteral("aaaa bbbb cccc"));
    m.SetWordWrap(true);
    m.ExportData();
    EXPECT_EQ(report.Exported, (QStringList{QStringLiteral("12,22,aaaa bbbb "), QStringLiteral("12,37,cccc")}));
    // Both outlast the call if not put back, and the lock is on a canvas shared with other
    // objects.
    EXPECT_FALSE(m.Exporting);
    EXPECT_FALSE(DQDefaultDrawCanvas()->Locked());
    // The export text keeps the marks of the broken lines.
    EXPECT_EQ(m.GetExportData(), M + QStringLiteral("aaaa bbbb \r\ncccc\r\n"));
}

TEST_F(MemoDrawTest, WrappedTextAndEmptyText)
{
    // The trailing marker says "wrapped already": no re-wrap, marker not drawn.
    m.Memo()->Add(QStringLiteral("aaaa bbbb cccc"));
    m.Memo()->Add(M);
    m.SetWordWrap(true);
    m.Draw(&canvas);
    // The text is 84 units wide in a room of 60, so a single output proves that no wrapping took
    // place.
    EXPECT_EQ(canvas.TextStrings(), QStringList{QStringLiteral("aaaa bbbb cccc")});

    // No lines: background, frame and underlines only.
    canvas.ClearOps();
    m.Memo()->Clear();
    m.SetUnderlines(true);
    m.SetFrameVisible(true);
    m.Draw(&canvas);
    EXPECT_TRUE(canvas.Texts().isEmpty());
    EXPECT_FALSE(canvas.Ops().isEmpty());
    EXPECT_EQ(m.CurStrNo, 1); // unchanged from the last drawing with lines
}

TEST_F(MemoDrawTest, RotationClearsTagsAndAutoWidthFitsTheWidestLine)
{
    m.SetMangeTag(true);
    m.FRotationType = dqrt270;
    m.Memo()->Add(QStringLiteral("ab"));
    // Drawing changes the object here: with a rotation set, it switches the tag flag off, and the
    // flag stays off afterwards.
    m.Draw(&canvas);
    EXPECT_FALSE(m.GetMangeTag());

    TDQMemoView a;
    a.SetParentReport(&report);
    // The width of 10 is too narrow on purpose. Drawing widens the object to its widest line, 8 *
    // 6 = 48, plus the gap on both sides.
    a.SetspBounds(0, 0, 10, 40);
    a.Memo()->Add(QStringLiteral("abc"));
    a.Memo()->Add(QStringLiteral("abcdefgh"));
    a.SetAutoWidth(true);
    a.Draw(&canvas);
    EXPECT_EQ(a.GetspLeft(2), 48 + 2 * a.GetspGapX(0));
}

TEST_F(MemoDrawTest, WrappedLinesEndingInAMarkerLineKeepTheirBlock)
{
    // Lines wrapped on a prepared page are not wrapped again; a second
    // marker line at their end is not drawn but still counts in the block.
    m.SetVAlign(dqvBottom);
    m.SetWordWrap(true);
    struct Case {
        QStringList Memo;
        QStringList Drawn;
    };
    // The last marker says that the text is wrapped already. In the first case the marker before
    // it takes up a line without being drawn, so both cases make a block two lines high.
    const Case cases[] = {
        {{QStringLiteral("a"), M, M}, {QStringLiteral("a")}},
        {{QStringLiteral("a"), QStringLiteral("b"), M}, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    // With bottom alignment the first line's position depends on the height of the block, so equal
    // values mean that both blocks have the same height.
    QList<int> firstY;
    // The marker alone: nothing to draw.
    m.Memo()->Add(M);
    m.Draw(&canvas);
    EXPECT_TRUE(canvas.Texts().isEmpty());
    EXPECT_EQ(m.FSMemo->Count(), 0);
    for (const Case &c : cases) {
        canvas.ClearOps();
        m.Memo()->Clear();
        for (const QString &line : c.Memo)
            m.Memo()->Add(line);
        m.Draw(&canvas);
        EXPECT_EQ(canvas.TextStrings(), c.Drawn);
        ASSERT_FALSE(canvas.Texts().isEmpty());
        firstY.append(canvas.Texts()[0].Y);
        // The same object draws both cases, so these counts also show that lines from the drawing
        // before do not pile up.
        EXPECT_EQ(m.FSMemo->Count(), c.Drawn.size());
        EXPECT_EQ(m.Memo1()->Count(), c.Drawn.size());
    }
    EXPECT_EQ(firstY[0], firstY[1]);
}

// Real drawing at 96 dots per inch with the installed fonts.
TEST(MemoRenderTest, DrawsCjkLatinRotatedJustifiedAndFramed)
{
    // The fixed metrics are not installed in this test, so wrapping is measured with the real
    // fonts that the image is drawn with.
    FakeReport report;
    report.FDocMode = dqdmPreviewing;
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the canvas's life before the image is saved and its pixels are
        // read.
        TQtCanvas canvas(&img);
        TDQMemoView text;
        text.SetParentReport(&report);
        text.SetspBounds(10, 10, 150, 80);
        text.Font()->SetName(QStringLiteral("宋体"));
        text.Font()->SetSize(12);
        text.SetWordWrap(true);
        text.SetFrameVisible(true);
        text.Memo()->Add(QStringLiteral("Hello 中文 world 报表 text wrap"));
        text.Draw(&canvas);

        TDQMemoView turned;
        turned.SetParentReport(&report);
        turned.SetspBounds(200, 10, 40, 150);
        turned.Font()->SetSize(14);
        turned.FRotationType = dqrt90;
        turned.Memo()->Add(QStringLiteral("Rotated 旋转"));
        turned.Draw(&canvas);
    }
    // Setting this variable to a folder keeps the picture for viewing; the checks below do not
    // depend on it.
    if (!qEnvironmentVariableIsEmpty("DQ_TEST_PNG_DIR"))
        img.save(qEnvironmentVariable("DQ_TEST_PNG_DIR") + QStringLiteral("/memo.png"));

    // The threshold at half brightness leaves out the pale edge pixels of smoothed glyphs.
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    // The frame: left side at x 10, nothing just outside it.
    EXPECT_TRUE(dark(10, 50));
    EXPECT_FALSE(dark(8, 50));
    EXPECT_TRUE(dark(100, 10));

    // The first (broken) line is spread to the right inner edge.
    int right = 0, inked = 0;
    // The scan covers the height of the first line and stays inside the frame, whose sides at
    // about 10 and 160 would otherwise count as ink.
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 159; ++x)
            if (dark(x, y)) {
                right = std::max(right, x);
                ++inked;
            }
    EXPECT_GT(inked, 40);
    // The inner edge is near 158; ten pixels of slack allow for glyph shapes that differ between
    // installed fonts.
    EXPECT_GE(right, 148);

    // The rotated text reads upward: its ink is taller than wide.
    int minX = 320, maxX = 0, minY = 200, maxY = 0;
    // The limits start out reversed, so with no ink at all minX stays 320 and maxX 0, and the
    // ASSERT_LE below stops the test before the sizes are compared.
    for (int y = 10; y < 161; ++y)
        for (int x = 200; x < 241; ++x)
            if (dark(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_LE(minX, maxX);
    EXPECT_GT(maxY - minY, 3 * (maxX - minX));
    EXPECT_GE(maxY, 150); // starts at the bottom
}

} // namespace

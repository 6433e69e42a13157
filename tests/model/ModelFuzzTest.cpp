// Damaged and random input for the byte readers and the expression parser,
// with a fixed seed: nothing may crash, hang or allocate without bound, and
// the only failures are the system's own exceptions.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/gui/RecordingCanvas.h"
#include "report/model/Bases.h"
#include "report/model/DisplayFormat.h"
#include "report/model/HtmlMarkup.h"
#include "report/model/ObjectStream.h"
#include "report/model/Parser.h"
#include "report/model/ReportStream.h"
#include "report/model/Styles.h"
#include "report/model/TextUtils.h"
#include "report/model/Variables.h"
#include "report/model/ZStreams.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/ByteMutator.h"

namespace {

// Carries one property of each streamed kind used here: an integer, a text, an owned collection
// and a reference to another component. The class block further down publishes them, so damage to
// a saved tree can land in any of the four.
class TFuzzNode : public TComponent
{
    DQ_CLASS(TFuzzNode, TComponent)
public:
    using TComponent::TComponent;
    int FSize = 0;
    QString FText;
    TObjectRef<TComponent> FLink;
    TDQVariables *Items() { return &FItems; }
    TDQVariables FItems{nullptr};
    TComponent *Link() const { return FLink.Get(); }
    void SetLink(TComponent *Value) { FLink = Value; }
};

using Rng = std::mt19937;

// Callers use the result directly as an index, so it has to lie from 0 to N-1, and N must be at
// least 1.
int Pick(Rng &R, int N) { return DQRandomBelow(R, N); }

// Runs Body; only the system's own exceptions may leave it.
void Survives(const std::function<void()> &Body, const char *What, int Round)
{
    // One of the system's own exceptions ends the body quietly and counts as survival. The other
    // two handlers record a non-fatal failure, so the remaining rounds still run.
    try {
        Body();
    } catch (const Exception &) {
    } catch (const std::exception &e) {
        ADD_FAILURE() << What << " round " << Round << ": foreign exception " << e.what();
    } catch (...) {
        ADD_FAILURE() << What << " round " << Round << ": unknown exception";
    }
}

QByteArray Compressed(const QByteArray &Data)
{
    TMemoryStream out;
    TZCompressionStream z(&out, zcDefault);
    z.WriteBuffer(Data.constData(), Data.size());
    // Finish has to come before the bytes are taken, because the compressor holds back data and
    // the stream's ending until then.
    z.Finish();
    return out.Bytes();
}

} // namespace

DQ_BEGIN_CLASS(TFuzzNode)
    b.Int("Size", &Self::FSize, &Self::FSize, 0);
    b.Str("Text", &Self::FText, &Self::FText);
    // Items has no setter, unlike Link: the collection belongs to the node and can only be filled
    // in place.
    b.Obj("Items", TDQVariables::StaticClass(), &Self::Items, nullptr);
    b.Obj("Link", TComponent::StaticClass(), &Self::Link, &Self::SetLink);
DQ_END_CLASS

TEST(ModelFuzz, StreamReadersSurviveDamagedBytes)
{
    // The test supplies the root object itself, but a child found in a stream has to be created by
    // the reader, so the class is registered before any tree is read.
    RegisterClass(TFuzzNode::StaticClass());
    // All mutations below draw from this one generator in sequence. Adding or removing a draw
    // changes every later input, and a reported round number then no longer means the same bytes.
    Rng rng(20261212);

    // Atoms: a string, an old string, long texts in both forms, an old long
    // text, a font and a display-format record.
    const QByteArray atoms = ByteWriter()
                                 .Str(QString::fromUtf8("Ab中"))
                                 .U16(3).Raw("abc")
                                 .U8(18).I32(3).Raw("x\r\n")
                                 .U8(16).I32(2).Utf16(QString::fromUtf8("中文"))
                                 .I32(2).Bytes({0xD6, 0xD0})
                                 .Str(QStringLiteral("Arial")).I32(-12).U16(3).I32(0xFF).U16(134)
                                 .Bytes({1, 2, 3}).U16('.')
                                 .B;

    // Object streams: a collection through the wrapper and a component tree.
    TDQVariables vars;
    // An integer, a non-Latin text and a fraction give the saved collection values of three
    // different types.
    vars.SetVariable(QStringLiteral("a"), Variant(1));
    vars.SetVariable(QStringLiteral("b"), Variant(QString::fromUtf8("文本")));
    vars.SetVariable(QStringLiteral("c"), Variant(2.5));
    TMemoryStream varsStream;
    vars.SaveToStream(&varsStream);
    TFuzzNode root;
    root.SetName(QStringLiteral("Root"));
    root.FText = QStringLiteral("t");
    root.Items()->SetVariable(QStringLiteral("v"), Variant(7));
    // Root is passed as the owner, which is why the child is not deleted here.
    auto *child = new TFuzzNode(&root);
    child->SetName(QStringLiteral("Child"));
    // 300 does not fit in one byte, so the value needs a wider integer form than a small number
    // would.
    child->FSize = 300;
    // The two nodes refer to each other, so whichever is read first names one that is not complete
    // yet.
    child->SetLink(&root);
    root.SetLink(child);
    TMemoryStream treeStream;
    DQWriteObjToStream(&treeStream, &root);
    TDQTextStyles styles;
    styles.Add()->FStyleName = QStringLiteral("s");
    TMemoryStream stylesStream;
    styles.SaveToStream(&stylesStream);

    // The repeated words give the compressor matches to encode, while the atoms add less regular
    // bytes.
    const QByteArray zlib = Compressed(QByteArray("hello hello hello ") + atoms);

    for (int round = 0; round < 8000; ++round) {
        // Each round damages a new copy of the intact bytes, so harm does not pile up from round
        // to round.
        const QByteArray a = DQMutateBytes(rng, atoms);
        Survives([&] {
            TMemoryStream s;
            LoadBytes(s, a);
            TFont font;
            QStringList lines;
            // The reads follow the order in which the atoms were written. A damaged length shifts
            // all later readers onto foreign bytes, and an exception skips the rest of them for
            // this round.
            DQReadString(&s);
            DQReadString(&s);
            DQReadUnicodeMemo(&s, lines);
            DQReadUnicodeMemoText(&s);
            DQReadAnsiMemo_1(&s);
            DQReadFont(&s, &font);
            TDQFormat f;
            // The flag alternates, so both ways of reading the format record meet damaged input.
            _ReadDisplayFormat(&s, f, round % 2 == 0);
        }, "atoms", round);

        const QByteArray v = DQMutateBytes(rng, varsStream.Bytes());
        Survives([&] {
            TMemoryStream s;
            LoadBytes(s, v);
            TDQVariables back;
            back.LoadFromStream(&s);
        }, "collection", round);

        const QByteArray t = DQMutateBytes(rng, treeStream.Bytes());
        Survives([&] {
            TMemoryStream s;
            LoadBytes(s, t);
            TFuzzNode back;
            DQReadObjFromStream(&s, &back);
        }, "component tree", round);

        const QByteArray st = DQMutateBytes(rng, stylesStream.Bytes());
        Survives([&] {
            TMemoryStream s;
            LoadBytes(s, st);
            TDQTextStyles back;
            back.LoadFromStream(&s);
        }, "text styles", round);

        const QByteArray z = DQMutateBytes(rng, zlib);
        Survives([&] {
            TMemoryStream s;
            LoadBytes(s, z);
            TZDecompressionStream d(&s);
            char buf[4096];
            int64_t total = 0;
            for (int64_t got; (got = d.Read(buf, sizeof buf)) > 0;) {
                total += got;
                // The intact data unpacks to far less than 1 MiB (1 << 20), so reaching that bound
                // means runaway output. The assertion returns from the lambda only, and the next
                // round still runs.
                ASSERT_LT(total, 1 << 20) << "round " << round;
            }
        }, "zlib", round);

        // Hex text: random digits, marks and junk.
        QString hex;
        // The length runs from 0 to 11, so empty and odd-length texts occur too.
        for (int n = Pick(rng, 12); n > 0; --n)
            hex += QChar(u"0123456789abcdefABCDEF#xG "[Pick(rng, 26)]);
        Survives([&] {
            TMemoryStream s;
            DQTXT2Stream(hex, &s);
            // Two digits make one byte: 11 characters may give at most 5 bytes, and junk may only
            // lower that.
            EXPECT_LE(s.Size(), hex.size() / 2);
        }, "hex text", round);
    }
}

namespace {

struct FuzzHooks : TObject
{
    // Not owned; it must be set before an expression naming SELF is evaluated.
    TDQParser *Parser = nullptr;
    // Answers S with a text, N with null and other names with 2. SELF calls the same parser again
    // on an expression that names SELF, and nothing in this hook ends that recursion, so the
    // parser must stop it with one of its own exceptions.
    void GetValue(const QString &name, Variant &value)
    {
        if (name == u"S")
            value = Variant(QStringLiteral("x"));
        else if (name == u"N")
            value = Variant::Null();
        else if (name == u"SELF")
            value = Parser->Calc(Variant(QStringLiteral("[SELF]+1")));
        else
            value = Variant(2);
    }
    void Function(const QString &name, QList<Variant> &params, Variant &value, bool &found)
    {
        // Only F in this exact case is known; its value is the number of parameters, so two
        // parameters give 2. For other names value stays untouched.
        found = name == u"F";
        if (found)
            value = Variant(int(params.size()));
    }
};

} // namespace

TEST(ModelFuzz, ParserSurvivesRandomAndDamagedExpressions)
{
    Rng rng(4242);
    TDQParser parser;
    FuzzHooks hooks;
    hooks.Parser = &parser;
    parser.FOnGetValue = MakeMethod<&FuzzHooks::GetValue>(&hooks);
    parser.FOnFunction = MakeMethod<&FuzzHooks::Function>(&hooks);

    static const char *const tokens[] = {
        "1", "2.5", "1,5", "0", "A", "S", "N", "SELF", "[A]", "[S]", "'t'", "'it''s'", "\"q\"", "F(1,2)", "F()",
        "G(1)", "(", ")", "+", "-", "*", "/", "<", ">", "=", "<>", ">=", "<=", "OR", "AND", "NOT", "MOD",
        " ", ";", "[", "]", "'", ",", "%", "\r", "x[1]", "TRUE", "FALSE",
    };
    // Starting points for the damage in the second half of each round. They are close to real
    // expressions, so a small edit gets deeper into the parser than random tokens usually do.
    const QStringList seeds = {
        QStringLiteral("1+2*3"), QStringLiteral("(A+B)*-C MOD 2"), QStringLiteral("F(1,(2+3),'a,b')+[S]"),
        QStringLiteral("NOT (A>=1) AND B<>2 OR C<=3"), QStringLiteral("'x'+S;comment"),
        QStringLiteral("x[A+1]*2"), QStringLiteral("\"quoted\""),
    };

    // Aggregate calls are looked for through variables, some of which name
    // each other or themselves.
    TStringList match;
    match.Add(QStringLiteral("SUM"));
    match.Add(QStringLiteral("F"));
    TStringList found;
    TDQVariables vars;
    // A and B name each other and themselves, so a splitter that followed names without a limit
    // would never return.
    vars.SetVariable(QStringLiteral("A"), Variant(QStringLiteral("[B] + Sum([A])")));
    vars.SetVariable(QStringLiteral("B"), Variant(QStringLiteral("[A]*F(1,[B])")));
    vars.SetVariable(QStringLiteral("SELF"), Variant(QStringLiteral("[SELF]")));
    // The splitter is given the addresses of these three locals, which are declared before it and
    // so outlive it.
    TDQFunctionSplitter splitter(&match, &found, &vars);

    // The three paths are guarded separately, so an exception in one does not keep the others from
    // seeing the same expression.
    auto run = [&](const QString &expr, int round) {
        Survives([&] {
            // Conversion and evaluation share one body: when the conversion throws, there is no
            // converted text to evaluate.
            const QString rpn = parser.Str2OPZ(expr);
            parser.CalcOPZ(rpn);
        }, "rpn", round);
        Survives([&] { parser.Calc(Variant(expr)); }, "calc", round);
        Survives([&] {
            // Cleared before each split, otherwise the results of 20,000 calls would pile up in
            // the list.
            found.Clear();
            splitter.Split(expr);
        }, "splitter", round);
    };

    for (int round = 0; round < 10000; ++round) {
        QString expr;
        // Joins 1 to 14 tokens without separators, so neighbours can merge: "1" followed by "2.5"
        // reads as 12.5.
        for (int n = 1 + Pick(rng, 14); n > 0; --n)
            expr += QString::fromLatin1(tokens[Pick(rng, int(std::size(tokens)))]);
        run(expr, round);

        QString m = seeds[Pick(rng, int(seeds.size()))];
        for (int e = 1 + Pick(rng, 3); e > 0; --e) {
            // The extra 1 allows a position just past the last character, and keeps the bound at 1
            // when earlier removals have emptied the text.
            const int at = Pick(rng, int(m.size()) + 1);
            switch (Pick(rng, 3)) {
            case 0: m.insert(at, QChar(u"()[]'\";,+-*/<>= AZ019"[Pick(rng, 22)])); break;
            // Removes 1 to 3 characters; QString cuts the count at the end of the text and ignores
            // a position already there.
            case 1: m.remove(at, 1 + Pick(rng, 3)); break;
            // Any code unit from 0 to 0x2FFF, which includes the null and control characters but
            // no surrogates.
            default: m.insert(at, QChar(char16_t(Pick(rng, 0x3000)))); break;
            }
        }
        run(m, round);
    }

    // Long chains reach the value stack's limit with a parse error.
    QString deep;
    // The 200 opening brackets are matched by 200 closing ones below, so the expression is well
    // formed and the error can only come from its depth.
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("(1+");
    EXPECT_THROW(parser.Calc(Variant(deep + u'1' + QString(200, u')'))), EDQParserError);
}

TEST(ModelFuzz, FormatsAndWrapSurviveRandomText)
{
    Rng rng(777);
    // Declared before the canvas that points to it, so it is destroyed after the canvas.
    TFixedTextMetrics metrics;
    TRecordingCanvas canvas;
    canvas.SetMetrics(&metrics);
    canvas.Font()->SetHeight(-12);
    static const char *const pieces[] = {
        "a", "bc ", "-", " ", "\r", "中", "，", "。", "<b>", "</b>", "<font color=red size=9>", "</font>",
        "<font size=x color=zz>", "<i", ">", "\xF0\x9F\x98\x80", "#", "0", ".", "%", "d", "\"", "=",
        "<font face='x' color=#12345>", "</i>", "<u>", "<font size=-5>", "<font size=99999999999>",
    };
    // Covers different value types, with 1e300 far beyond any 64-bit integer.
    const Variant values[] = {Variant(1.5), Variant(-3), Variant(QStringLiteral("t")), Variant::Null(),
                              Variant(true), Variant::FromDate(45000.25), Variant(1e300)};
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (int n = Pick(rng, 16); n > 0; --n)
            text += QString::fromUtf8(pieces[Pick(rng, int(std::size(pieces)))]);
        Survives([&] {
            QStringList out;
            // The argument after the canvas runs from -2 to 37, so zero and negative values occur
            // as well as very narrow ones.
            DQWrapStrings({text}, out, &canvas, Pick(rng, 40) - 2, 0, Pick(rng, 2), Pick(rng, 2), Pick(rng, 2),
                          true, Pick(rng, 2));
            // At most 15 short pieces go in, so 200 lines would mean that wrapping no longer moves
            // forward.
            ASSERT_LT(out.size(), 200) << "round " << round;
        }, "wrap", round);

        TDQFormat f;
        f.FormatIndex1 = uint8_t(Pick(rng, 7));
        f.FormatIndex2 = uint8_t(Pick(rng, 12));
        f.FormatPercent = uint8_t(Pick(rng, 256));
        // Half of the rounds use a comma, the others any 16-bit unit, including zero and lone
        // surrogates.
        f.FormatdelimiterChar = Pick(rng, 2) ? u',' : char16_t(Pick(rng, 0x10000));
        Survives([&] { DQFormatValue(values[Pick(rng, int(std::size(values)))], f, text); }, "format", round);
        Survives([&] {
            TDQHtmlList elements;
            // The elements are applied in order to one font, with a stack that starts empty each
            // round, so closing tags without an opening one reach it too.
            DQHtmlAnalyseElement(text, elements);
            TFont font;
            TDQHtmlFontStack stack;
            QStringList open;
            for (const TDQtmlElement &e : elements)
                DQHtmlSetFont(&font, e, &stack, dqdmPrinting, 1, &open);
            TColor colour;
            // These two get the whole random text instead of a single parsed tag.
            DQHtmlGetFontColor(text, colour);
            DQHtmlGetFontSize(&font, text, dqdmPrinting, 1);
        }, "markup", round);
        Survives([&] {
            QString expr = text;
            QString fmt;
            TDQFormat g;
            DQGetFormatStr(nullptr, expr, fmt, g);
        }, "format text", round);
    }
}

// The report dictionary: its stored layout (byte-exact, every version),
// refusals of foreign, newer and damaged files, expression variables and
// the name lookups a build makes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DictBytes.h"
#include "EngineFixture.h"
#include "FakeReportData.h"
#include "tests/support/TestFiles.h"
#include "platform/core/SysUtils.h"
#include "report/model/LibrarySettings.h"

namespace {

const QString DictionaryMagic = QStringLiteral("Dovetailquire Dictionary File 30") + QChar(26);

// The dictionary of the byte-exact case: a category, a constant text, an
// expression, an integer, a date and a null; two aliases; one enabled set.
void FillSample(TDQDictionary &d)
{
    // The order of these calls is part of the expected bytes: variables are written in the order
    // they were added, so moving one here means moving its entry in SampleBytes too.
    TDQVariables *v = d.Variables();
    v->AddCategory(QStringLiteral("Totals"));
    v->SetVariable(QStringLiteral("Title"), Variant(QString::fromUtf8("运单")));
    // SetVariable stores only the value, so the flag is set afterwards on the item found by name.
    // Title is the one entry whose constant flag is true in SampleBytes.
    v->GetItem(v->IndexOfName(QStringLiteral("Title")))->SetIsConstString(true);
    v->SetVariable(QStringLiteral("Total"), Variant(QStringLiteral("[Count] + 1")));
    // This flag leaves no trace in the saved bytes. On loading it is worked out again from the
    // value, which LoadThenSaveIsIdentity checks.
    v->GetItem(v->IndexOfName(QStringLiteral("Total")))->SetIsExpression(true);
    v->SetVariable(QStringLiteral("Count"), Variant(42));
    v->SetVariable(QStringLiteral("When"), Variant::FromDate(EncodeDate(2014, 12, 25)));
    v->SetVariable(QStringLiteral("Nothing"), Variant::Null());
    d.AddDataSet(QStringLiteral("Orders"), QString::fromUtf8("订单"));
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Amt"), QString::fromUtf8("金额"));
    // The set is enabled by its real name here, and that is the text the file's last block holds.
    d.EnabledDatasets()->Add(QStringLiteral("Orders"));
}

// The expected file, put together by DictBytes and not by the dictionary's own writer, so a
// mistake made alike in saving and loading still shows up. The order is header, variable count,
// variables, alias count, aliases, enabled datasets.
QByteArray SampleBytes()
{
    DictBytes b;
    // The count of 6 includes the category, which is stored as an ordinary entry beside the five
    // real variables.
    b.Header(69).I32(6);
    // A category is told from a variable by the leading blank in its name: AddCategory was given
    // "Totals" and the file holds " Totals" with an empty value.
    b.Entry(69, QStringLiteral(" Totals"), 258, QString());
    b.Entry(69, QStringLiteral("Title"), 258, QString::fromUtf8("运单"), true);
    b.Entry(69, QStringLiteral("Total"), 258, QStringLiteral("[Count] + 1"));
    b.Entry(69, QStringLiteral("Count"), 3, QStringLiteral("42"));
    // Values are stored as text next to their type number. A date is its day count from 30
    // December 1899, so 25 December 2014 becomes 41998.
    b.Entry(69, QStringLiteral("When"), 7, QStringLiteral("41998"));
    b.Entry(69, QStringLiteral("Nothing"), 1, QString());
    // Dataset and field aliases share one list, so one dataset and one field make a count of 2.
    b.I32(2);
    b.Entry(69, QStringLiteral("Orders"), 258, QString::fromUtf8("订单"));
    // A field alias is keyed by dataset, dot and quoted field name. The quotes are part of the
    // key, so look-ups in the alias list must spell them as well.
    b.Entry(69, QStringLiteral("Orders.\"Amt\""), 258, QString::fromUtf8("金额"));
    b.LongText({QStringLiteral("Orders")});
    return b.B;
}

// Bytes returns the whole stream, so no rewind is needed after saving. Callers compare the result
// as hex, which makes a differing byte readable in the failure text.
QByteArray Saved(TDQDictionary &d)
{
    TMemoryStream s;
    d.SaveToStream(&s);
    return s.Bytes();
}

struct DictionaryFixture : ::testing::Test
{
    FakeReportData R;
    DialogsScope D;
    RecordingUi Ui;
    // The host's callback hands out a pointer to Ui, so Ui has to be declared before it: members
    // are built in this order and destroyed in reverse, and Ui therefore outlives the host.
    TFakeWindowHost UiHost{DQWindowHostWith([this](TDQWindowHost &H) { H.EngineUi = &Ui; })};
    // Refers into R and must stay declared after it, because members are initialised in
    // declaration order.
    TDQDictionary &Dict = R.Dictionary;

    // Replaces the content of Dict with what the bytes hold. Each call uses a stream of its own,
    // so a load that stops halfway leaves no position behind for the next one.
    bool Load(const QByteArray &bytes)
    {
        TMemoryStream s;
        LoadDictBytes(s, bytes);
        return Dict.LoadFromStream(&s);
    }
    // Like Load, but adds to what Dict already holds. On failure the dictionary must be unchanged,
    // whereas a failed Load empties it.
    bool Merge(const QByteArray &bytes)
    {
        TMemoryStream s;
        LoadDictBytes(s, bytes);
        return Dict.MergeFromStream(&s);
    }
    // Gives null for an unknown name, so tests that go on to use the item check it first. The item
    // belongs to the dictionary, so look it up again after a load or Clear.
    TDQVariableItem *Var(const QString &name)
    {
        const int i = Dict.Variables()->IndexOfName(name);
        return i < 0 ? nullptr : Dict.Variables()->GetItem(i);
    }
};

TEST_F(DictionaryFixture, SavesTheLayoutByteForByte)
{
    FillSample(Dict);
    EXPECT_EQ(Saved(Dict).toHex(), SampleBytes().toHex());
}

TEST_F(DictionaryFixture, LoadThenSaveIsIdentity)
{
    ASSERT_TRUE(Load(SampleBytes()));
    // Saving what was just read must give the same bytes. This covers everything the file stores,
    // and the checks below cover what the bytes alone cannot show.
    EXPECT_EQ(Saved(Dict).toHex(), SampleBytes().toHex());

    TDQVariableItem *when = Var(QStringLiteral("When"));
    ASSERT_TRUE(when);
    EXPECT_EQ(when->Value().Type(), varDate);
    // The text "41998" has to come back as a date and not as the number or string it looks like,
    // so both the type and the day count are checked.
    EXPECT_EQ(when->Value().AsDouble(), EncodeDate(2014, 12, 25));
    EXPECT_EQ(Var(QStringLiteral("Count"))->Value().Type(), varInteger);
    EXPECT_TRUE(Var(QStringLiteral("Nothing"))->Value().IsNull());
    EXPECT_TRUE(Var(QStringLiteral("Title"))->IsConstString());
    EXPECT_FALSE(Var(QStringLiteral("Count"))->IsConstString());
    // The expression flag is not stored: a text that is not constant text
    // is the formula the dictionary editor made of it; other values and
    // constant text are no formulas.
    const struct
    {
        const char *Name;
        bool Formula;
    } read[] = {{"Total", true}, {"Title", false}, {"Count", false}, {"When", false}, {"Nothing", false}};
    for (const auto &r : read)
        EXPECT_EQ(Var(QString::fromLatin1(r.Name))->IsExpression(), r.Formula) << r.Name;
    EXPECT_EQ(Dict.FieldAliases()->Count(), 2);
    EXPECT_EQ(Dict.EnabledDatasets()->Count(), 1);
}

TEST_F(DictionaryFixture, EveryValueKindComesBackAsItWas)
{
    // The values sit where a text form could lose something: 0.1 has no exact binary form,
    // 9007199254740993 is 2^53 + 1 and would be rounded if it passed through a double, and the
    // date carries 0.75 of a day, which is 18:00.
    const Variant values[] = {Variant(true), Variant(false), Variant(0.1), Variant(-2.5e300),
                              Variant::FromCurrency(123456), Variant(int64_t(9007199254740993LL)),
                              Variant::FromSmallint(-7), Variant::FromByte(200), Variant(QString::fromUtf8("文本 'x'")),
                              Variant::FromDate(EncodeDate(1999, 1, 2) + 0.75), Variant()};
    // The values are written by one dictionary and read by another, so nothing left in memory can
    // stand in for a value that was not stored.
    TDQDictionary source(&R);
    int n = 0;
    for (const Variant &v : values)
        source.Variables()->SetVariable(QStringLiteral("V%1").arg(n++), v);
    TMemoryStream s;
    source.SaveToStream(&s);
    // Writing leaves the position at the end of the stream. Without the rewind the reader would
    // find nothing to read.
    s.SetPosition(0);
    ASSERT_TRUE(Dict.LoadFromStream(&s)) << Dict.LastError().toStdString();
    n = 0;
    for (const Variant &v : values) {
        SCOPED_TRACE(n);
        const Variant back = Dict.Variables()->GetVariable(QStringLiteral("V%1").arg(n++));
        // The type is compared as well as the text, since a number that came back as a string
        // would still print the same.
        EXPECT_EQ(back.Type(), v.Type());
        EXPECT_EQ(VarToStr(back), VarToStr(v));
    }
}

TEST_F(DictionaryFixture, ReadsEveryStoredVersion)
{
    // Each row gives what a version can carry. The value type is kept from 61 on, so 55 and 60
    // give 42 back as a string; the constant flag is kept from 67 on, and the enabled datasets
    // from 69 on.
    const struct
    {
        int version;
        VarType type;   // of the integer entry as read
        bool constFlag; // as read
        int enabled;    // enabled datasets read
    } cases[] = {
        {55, varUString, false, 0}, {60, varUString, false, 0}, {61, varInteger, false, 0},
        {66, varInteger, false, 0}, {67, varInteger, true, 0},  {68, varInteger, true, 0},
        {69, varInteger, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        DictBytes b;
        // The flag is passed as true for every version, so a false result below 67 comes from the
        // format and not from the input.
        b.Header(c.version).I32(1).Entry(c.version, QStringLiteral("N"), 3, QStringLiteral("42"), true);
        b.I32(1).Entry(c.version, QStringLiteral("Orders"), 258, QString::fromUtf8("订单"));
        // Only version 69 has the closing list. For older files the reader must stop after the
        // aliases and leave the list empty.
        if (c.version >= 69)
            b.LongText({QStringLiteral("Orders"), QStringLiteral("Cust")});
        ASSERT_TRUE(Load(b.B)) << Dict.LastError().toStdString();
        TDQVariableItem *n = Var(QStringLiteral("N"));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->Value().Type(), c.type);
        EXPECT_EQ(VarToStr(n->Value()), QStringLiteral("42"));
        EXPECT_EQ(n->IsConstString(), c.constFlag);
        EXPECT_EQ(VarToStr(Dict.FieldAliases()->GetVariable(QStringLiteral("Orders"))), QString::fromUtf8("订单"));
        EXPECT_EQ(Dict.EnabledDatasets()->Count(), c.enabled);
    }
}

TEST_F(DictionaryFixture, RefusesForeignNewerAndDamagedStreams)
{
    const QByteArray good = SampleBytes();
    DictBytes hugeCount;
    // The header takes 72 bytes, so the variable count starts at offset 72. The count must be
    // refused before anything is sized by it or looped over.
    hugeCount.Header(69).I32(0x7FFFFFFF);
    DictBytes negativeCount;
    negativeCount.Header(69).I32(-1);
    DictBytes foreign;
    // The version number is one the reader knows, so it is the magic text alone that gets this
    // file refused.
    foreign.U16(69).Str(QStringLiteral("Something else"));
    DictBytes newer;
    // Everything after the version number is well formed, so version 70 itself is the only ground
    // for refusal.
    newer.Header(70).I32(0).I32(0).LongText({});
    DictBytes truncatedName;
    // The count of 1 passes the check, but the name claims a length of 40 with only 12 bytes after
    // it. The error gives offset 76, the start of the entry: 72 for the header plus 4 for the
    // count.
    truncatedName.Header(69).I32(1).U16(40).U8(0xFF).U8(0xFF).I32(0x41004100).I32(0x41004100).U16(0x41);
    DictBytes longTextTooLong;
    // The length of 1000 has no data behind it. The reported offset is where the list begins: 72
    // for the header plus two four-byte counts of zero makes 80.
    longTextTooLong.Header(69).I32(0).I32(0).U8(18).I32(1000);

    // Offsets in the messages name the start of the item that failed, not the byte where the data
    // ran out. In "truncated entry" 90 bytes are kept, which leaves 14 after the count; that is
    // too little for 6 entries, so the count itself is refused at 72.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"empty", QByteArray(), "damaged file at offset 0: version"},
        {"foreign magic", foreign.B, "不是Dovetailquire数据字典文件!"},
        {"newer version", newer.B, "newer"},
        {"huge count", hugeCount.B, "damaged file at offset 72: Invalid variable count 2147483647"},
        {"negative count", negativeCount.B, "damaged file at offset 72: Invalid variable count -1"},
        {"truncated entry", good.left(90), "damaged file at offset 72: Invalid variable count 6"},
        {"truncated name", truncatedName.B, "damaged file at offset 76: variable 0"},
        {"truncated long text", good.left(good.size() - 3), "damaged file at offset 314: enabled datasets"},
        {"long text past the end", longTextTooLong.B, "damaged file at offset 80: enabled datasets"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The dictionary is filled first, because finding it empty after the refusal proves
        // something only if it held entries before.
        ASSERT_TRUE(Load(good));
        Ui.Messages.clear();
        // The report's error state is not cleared by a good load here, so it is reset by hand;
        // otherwise the checks below could pass on the previous case's error.
        R.FErrorFlag = false;
        R.FErrorMsg.clear();

        EXPECT_FALSE(Load(c.bytes));
        EXPECT_TRUE(Dict.LastError().contains(QString::fromUtf8(c.message))) << Dict.LastError().toStdString();
        // A failed load leaves an empty dictionary, says so in the report's
        // error list and shows the error box.
        EXPECT_EQ(Dict.Variables()->Count(), 0);
        EXPECT_EQ(Dict.FieldAliases()->Count(), 0);
        EXPECT_TRUE(R.FErrorFlag);
        EXPECT_EQ(R.FErrorMsg, Dict.LastError());
        // Comparing the whole list also proves that the box was shown exactly once.
        EXPECT_EQ(Ui.Messages, QStringList(QString::fromUtf8("错误|") + Dict.LastError()));

        // A failed merge leaves the dictionary as it was.
        ASSERT_TRUE(Load(good));
        EXPECT_FALSE(Merge(c.bytes));
        // Comparing the saved bytes catches a partial merge anywhere: in the variables, the
        // aliases or the enabled list.
        EXPECT_EQ(Saved(Dict).toHex(), good.toHex());
    }
}

// Every cut and every overwritten byte of a valid file either loads or is
// refused with an error; none crashes or leaves a half-read dictionary.
TEST_F(DictionaryFixture, DamagedCopiesNeverCrash)
{
    const QByteArray good = SampleBytes();
    int refused = 0;
    for (int n = 0; n < good.size(); ++n) {
        if (!Load(good.left(n)))
            ++refused;
        // After each cut there are two allowed states: no variables, or no error. Variables
        // together with an error would mean a half-read file was kept.
        EXPECT_TRUE(Dict.Variables()->Count() == 0 || Dict.LastError().isEmpty()) << n;
    }
    // The loop stops one byte short of the full size, so every copy is incomplete and each one,
    // the empty one included, must be refused.
    EXPECT_EQ(refused, good.size());
    for (int i = 0; i < good.size(); ++i) {
        // A replacement may equal the byte already there, or fall inside a text, and the file then
        // still loads. So no number of refusals is expected, only that each refusal carries an
        // error.
        for (char b : {char(0xFF), char(0x00), char(0x7F)}) {
            QByteArray bad = good;
            bad[i] = b;
            if (!Load(bad)) {
                EXPECT_FALSE(Dict.LastError().isEmpty());
            }
        }
    }
    // After all the failed loads the same dictionary must still read a good file, this time
    // through the blob calls, which use the same layout.
    EXPECT_TRUE(Dict.LoadFromBlobField(good));
    EXPECT_EQ(Dict.SaveToBlobField().toHex(), good.toHex());
}

TEST_F(DictionaryFixture, MergeAddsAndReplacesButKeepsTheRest)
{
    ASSERT_TRUE(Load(SampleBytes()));
    DictBytes b;
    b.Header(69).I32(2);
    b.Entry(69, QStringLiteral("Count"), 3, QStringLiteral("7"));
    b.Entry(69, QStringLiteral("Fresh"), 258, QStringLiteral("new"));
    // Empty lists act differently in a merge: an empty alias list removes nothing, so both aliases
    // stay, while an empty enabled list clears the one that was there.
    b.I32(0).LongText({});
    ASSERT_TRUE(Merge(b.B));
    EXPECT_EQ(VarToStr(Var(QStringLiteral("Count"))->Value()), QStringLiteral("7"));
    EXPECT_EQ(VarToStr(Var(QStringLiteral("Fresh"))->Value()), QStringLiteral("new"));
    EXPECT_TRUE(Var(QStringLiteral("Title")));
    EXPECT_EQ(Dict.FieldAliases()->Count(), 2);
    // The stored list of enabled datasets replaces the old one.
    EXPECT_EQ(Dict.EnabledDatasets()->Count(), 0);
}

TEST_F(DictionaryFixture, FilesGetTheirExtensionAndSaveAtomically)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("vars"));
    FillSample(Dict);
    Dict.SaveToFile(base);
    // The name was given without an extension and the file appears with .dqd. Loading and merging
    // below use the same bare name, so they must add it too.
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".dqd")));

    TDQDictionary other(&R);
    // An empty name and a missing file are both reported by the return value, not by an exception.
    // Saving differs: it throws, as the end of this test shows.
    EXPECT_FALSE(other.LoadFromFile(QString()));
    EXPECT_FALSE(other.LoadFromFile(dir.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(other.LoadFromFile(base));
    EXPECT_EQ(Saved(other).toHex(), SampleBytes().toHex());

    // Only the variables are cleared. Kept is not in the file, so it can survive only if the merge
    // leaves unknown names alone.
    other.Variables()->Clear();
    other.Variables()->SetVariable(QStringLiteral("Kept"), Variant(1));
    ASSERT_TRUE(other.MergeFromFile(base));
    EXPECT_GE(other.Variables()->IndexOfName(QStringLiteral("Kept")), 0);
    EXPECT_GE(other.Variables()->IndexOfName(QStringLiteral("Title")), 0);

    // A save that cannot finish (a text too long for its field) leaves
    // the old file as it was.
    Dict.Variables()->SetVariable(QStringLiteral("Changed"), Variant(QString(70000, u'x')));
    // The value has 70000 characters, more than the 65535 a 16-bit length can express. The failure
    // comes up while the dictionary is being written, so the target must not be touched until all
    // of it has been produced.
    EXPECT_THROW(Dict.SaveToFile(base), Exception);
    QFile f(base + QStringLiteral(".dqd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(), SampleBytes().toHex());
}

// ---- expression variables -----------------------------------------------------

void SetExpr(TDQDictionary &d, const QString &name, const QString &text)
{
    // The variable must exist before its flag can be set: for an unknown name IndexOfName gives a
    // negative index, which is no item.
    d.Variables()->SetVariable(name, Variant(text));
    d.Variables()->GetItem(d.Variables()->IndexOfName(name))->SetIsExpression(true);
}

TEST_F(DictionaryFixture, ExpressionVariablesEvaluate)
{
    // Base is itself an expression, so Sum needs a nested evaluation: [Base] gives 40, and adding
    // 2 gives 42.
    SetExpr(Dict, QStringLiteral("Base"), QStringLiteral("40"));
    SetExpr(Dict, QStringLiteral("Sum"), QStringLiteral("[Base] + 2"));
    SetExpr(Dict, QStringLiteral("Quoted"), QStringLiteral("'a b'"));
    SetExpr(Dict, QStringLiteral("Broken"), QStringLiteral("(1 +"));
    Dict.Variables()->SetVariable(QStringLiteral("Plain"), Variant(QStringLiteral("[Base] + 2")));
    SetExpr(Dict, QStringLiteral("Literal"), QStringLiteral("[Base] + 2"));
    // Literal now carries both flags, and the constant one wins: the text comes back unevaluated
    // although it equals that of Sum.
    Dict.Variables()->GetItem(Dict.Variables()->IndexOfName(QStringLiteral("Literal")))->SetIsConstString(true);

    const struct
    {
        const char *name;
        const char *value;
    } cases[] = {
        {"Sum", "42"},
        {"Quoted", "a b"},
        {"Broken", "(1 +"},          // a failing expression keeps its text
        {"Plain", "[Base] + 2"},     // not marked as an expression
        {"Literal", "[Base] + 2"},   // constant text is never evaluated
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarToStr(Dict.GetValue(QString::fromLatin1(c.name))), QString::fromLatin1(c.value)) << c.name;

    EXPECT_TRUE(Dict.IsExpr(QStringLiteral("[Base] + 2")));
    // Here the report's evaluator starts the work and calls back into the dictionary: [Sum] gives
    // 42, doubled to 84.
    EXPECT_EQ(VarToStr(R.Eval(QStringLiteral("[Sum] * 2"))), QStringLiteral("84"));
    // The flag must be down once evaluation is over. The count is checked beside it, because a
    // flag that was never raised would pass this line as well.
    EXPECT_FALSE(R.InDictionary);
    EXPECT_GT(R.InDictionaryCount, 0);
}

TEST_F(DictionaryFixture, SelfReferenceNamesTheVariable)
{
    // The second case needs three steps to come back to its start: A asks for B, B for C, and C
    // reaches A through the branch IIF takes. The error must name A, the variable that was asked
    // for.
    const struct
    {
        const char *name;
        QList<std::pair<QString, QString>> vars;
    } cases[] = {
        {"direct", {{QStringLiteral("A"), QStringLiteral("[A] + 1")}}},
        {"cycle",
         {{QStringLiteral("A"), QStringLiteral("[B] * 2")}, {QStringLiteral("B"), QStringLiteral("[C]")},
          {QStringLiteral("C"), QStringLiteral("IIF(1, [A], 0)")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dict.Clear();
        for (const auto &[name, text] : c.vars)
            SetExpr(Dict, name, text);
        try {
            Dict.GetValue(QStringLiteral("A"));
            // Reached only if GetValue returns normally, which would mean the cycle went
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EDQDictionaryCycle &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"A\""))) << e.Message().toStdString();
        }
        // The exception leaves the evaluation midway, so the flag has to be lowered on that path
        // too.
        EXPECT_FALSE(R.InDictionary);
        // The next evaluation starts clean.
        SetExpr(Dict, QStringLiteral("A"), QStringLiteral("5"));
        // A mark left on A by the aborted run would report a cycle here again, though A is now a
        // plain 5. In the second case B and C still lead to A, which does no harm because A no
        // longer asks for them.
        EXPECT_EQ(VarToStr(Dict.GetValue(QStringLiteral("A"))), QStringLiteral("5"));
    }
}

TEST_F(DictionaryFixture, OtherVariablesAnswerWhenTheDictionaryHasNone)
{
    R.Variables.SetVariable(QStringLiteral("ReportVar"), Variant(7));
    // The dictionary holds no ReportVar, so the answer comes from the report's own variables. A
    // name found in neither place gives null and raises no error.
    EXPECT_EQ(VarToStr(Dict.GetValue(QStringLiteral("ReportVar"))), QStringLiteral("7"));
    EXPECT_TRUE(Dict.GetValue(QStringLiteral("NoSuchName")).IsNull());
}

// ---- names --------------------------------------------------------------------

TEST(DictionaryNames, ExtractFieldName)
{
    // The split is at the last dot outside quotes, so Form.Orders."A.B" gives Form.Orders and A.B,
    // and the quotes are dropped.
    const struct
    {
        const char *text, *ds, *field;
    } cases[] = {
        {"Orders.Amount", "Orders", "Amount"},
        {"Orders.\"Amount\"", "Orders", "Amount"},
        {"Form.Orders.\"A.B\"", "Form.Orders", "A.B"},
        {"NoDot", "keep", "keep"},
        {"\"a.b\"", "keep", "keep"},
    };
    for (const auto &c : cases) {
        // Both outputs start with a marker text. Without a dot outside quotes it must still be
        // there afterwards, so callers have to set their own defaults before the call.
        QString ds = QStringLiteral("keep"), field = QStringLiteral("keep");
        TDQDictionary::ExtractFieldName(QString::fromLatin1(c.text), ds, field);
        EXPECT_EQ(ds, QString::fromLatin1(c.ds)) << c.text;
        EXPECT_EQ(field, QString::fromLatin1(c.field)) << c.text;
    }
}

TEST(DictionaryNames, RealNamesAndDisabledSets)
{
    TDQDictionary d;
    d.AddDataSet(QStringLiteral("Orders"), QStringLiteral("Orders (all)"));
    EXPECT_EQ(d.GetRealDataSetName(QStringLiteral("Orders (all)")), QStringLiteral("Orders"));
    // No alias matches here, so the name is what stands before the blank and bracket. For " (x)"
    // nothing stands there, and the result is empty.
    EXPECT_EQ(d.GetRealDataSetName(QStringLiteral("Other (x)")), QStringLiteral("Other"));
    EXPECT_EQ(d.GetRealDataSetName(QStringLiteral(" (x)")), QString());
    // A null dataset is accepted: the field name is then taken from the text alone, without its
    // dataset part and quotes.
    EXPECT_EQ(d.GetRealFieldName(nullptr, QStringLiteral("Orders.\"Amt\"")), QStringLiteral("Amt"));
    EXPECT_EQ(d.GetRealFieldName(nullptr, QStringLiteral("Amt")), QStringLiteral("Amt"));

    // A star at the end matches any rest, even none, so CUST* covers Cust, and case does not
    // matter. The match starts at the first letter, which leaves MyCust enabled; an entry without
    // a star must match the whole name, which leaves Hidden2 enabled.
    d.DisabledDatasets()->Add(QStringLiteral("CUST*"));
    d.DisabledDatasets()->Add(QStringLiteral("Hidden"));
    for (const char *name : {"CUSTOMERS", "customers", "Cust", "hidden"})
        EXPECT_FALSE(d.DatasetEnabled(QString::fromLatin1(name))) << name;
    for (const char *name : {"Orders", "MyCust", "Hidden2"})
        EXPECT_TRUE(d.DatasetEnabled(QString::fromLatin1(name))) << name;
}

TEST(DictionaryNames, CategoryListInsertsAHeader)
{
    TDQDictionary d;
    d.Variables()->SetVariable(QStringLiteral("A"), Variant(1));
    d.Variables()->SetVariable(QStringLiteral("B"), Variant(2));
    TStringList list;
    // The call changes the dictionary as well as filling the list: variables standing before any
    // category get a header inserted at index 0, which shifts their own indexes by one.
    d.GetCategoryList(&list);
    EXPECT_GE(list.IndexOf(QStringLiteral("Category1")), 0);
    EXPECT_EQ(d.Variables()->GetName(0), QStringLiteral(" Category1"));
    TStringList vars;
    // The category is asked for without its leading blank. The list holds the two variables and
    // not the header.
    d.GetVariablesList(QStringLiteral("Category1"), &vars);
    ASSERT_EQ(vars.Count(), 2);
    EXPECT_EQ(vars.Strings(1), QStringLiteral("B"));
}

TEST_F(DictionaryFixture, FieldNamesResolveThroughAliasesAndAreCached)
{
    TDQComponent owner;
    auto *orders = new TableDataset(&owner, QStringLiteral("Orders"), {QStringLiteral("Amt"), QStringLiteral("Note")},
                                    {{Variant(10), Variant::Null()}, {Variant(20), Variant(QStringLiteral("x"))}});
    // Declared after owner, so it is destroyed first and does not outlive the component it was
    // built on.
    FakeReportData report(&owner);
    TDQDictionary &d = report.Dictionary;
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Amt"), QString::fromUtf8("金额"));
    orders->First();

    const QString byAlias = QString::fromUtf8("Orders.金额");
    EXPECT_TRUE(d.IsVariable(byAlias));
    EXPECT_EQ(d.GetValue(byAlias).AsInteger(), 10);
    // Cached: the answer no longer needs the alias.
    d.FieldAliases()->Clear();
    EXPECT_TRUE(d.IsVariable(byAlias));
    orders->Next();
    // The cache remembers which field the name leads to, not its value: after Next the same name
    // gives 20 from the second row.
    EXPECT_EQ(d.GetValue(byAlias).AsInteger(), 20);

    EXPECT_TRUE(d.IsVariable(QStringLiteral("Orders.\"Note\"")));
    // Note is null in the first row and "x" in the second, so false is right only because the
    // dataset now stands on the second row.
    EXPECT_FALSE(d.FieldIsNull(QStringLiteral("Orders.\"Note\"")));
    EXPECT_FALSE(d.IsVariable(QStringLiteral("Orders.Missing")));

    // A plain name is a field of the band's default dataset.
    EXPECT_FALSE(d.IsVariable(QStringLiteral("Note")));
    report.BandType = 6; // master data
    report.BandDataset = orders;
    EXPECT_TRUE(d.IsVariable(QStringLiteral("Note")));
    EXPECT_EQ(VarToStr(d.GetValue(QStringLiteral("Note"))), QStringLiteral("x"));

    // A stale alias is dropped and the name itself tried.
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Gone"), QStringLiteral("Note"));
    EXPECT_TRUE(d.IsVariable(QStringLiteral("Orders.Note")));
    EXPECT_EQ(d.FieldAliases()->IndexOfName(QStringLiteral("Orders.\"Gone\"")), -1);

    // Pack drops aliases of datasets and fields that do not exist.
    d.FieldAliases()->Clear();
    d.AddDataSet(QStringLiteral("Orders"), QStringLiteral("O"));
    d.AddDataSet(QStringLiteral("NoSet"), QStringLiteral(""));
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Amt"), QStringLiteral("A"));
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Nope"), QStringLiteral("N"));
    d.Pack();
    // Two of the four aliases stay: Orders, and its field Amt. NoSet goes for want of a dataset,
    // and Nope for want of a field.
    EXPECT_EQ(d.FieldAliases()->Count(), 2);
    EXPECT_GE(d.FieldAliases()->IndexOfName(QStringLiteral("Orders.\"Amt\"")), 0);
}

TEST_F(DictionaryFixture, CachedValuesFollowTheCacheInAnySpelling)
{
    TDQComponent owner;
    auto *orders = new TableDataset(&owner, QStringLiteral("Orders"), {QStringLiteral("Amt"), QStringLiteral("Qty")},
                                    {{Variant(10), Variant(3)}, {Variant(20), Variant(4)}});
    FakeReportData report(&owner);
    TDQDictionary &d = report.Dictionary;
    orders->First();
    Variant v;
    // CachedValue only looks in the cache and never fills it. It is the IsVariable call below that
    // enters the name.
    EXPECT_FALSE(d.CachedValue(QStringLiteral("Orders.\"Amt\""), v)) << "not cached before its first look-up";
    ASSERT_TRUE(d.IsVariable(QStringLiteral("Orders.\"Amt\"")));
    // The name was cached under the first spelling only, so the other two are found only if the
    // cache ignores case.
    for (const char *spelling : {"Orders.\"Amt\"", "ORDERS.\"AMT\"", "orders.\"amt\""}) {
        SCOPED_TRACE(spelling);
        for (int row : {10, 20}) {
            row == 10 ? orders->First() : orders->Next();
            // Emptied before each read, so that a value left from the previous round cannot pass
            // for a fresh one.
            v = Variant();
            ASSERT_TRUE(d.CachedValue(QString::fromLatin1(spelling), v));
            EXPECT_EQ(v.AsInteger(), row);
        }
    }
    // The name pointed at another field reads that one; a cleared cache
    // answers nothing.
    d.AddCacheItem(QStringLiteral("orders.\"amt\""), orders, QStringLiteral("Qty"));
    ASSERT_TRUE(d.CachedValue(QStringLiteral("Orders.\"Amt\""), v));
    EXPECT_EQ(v.AsInteger(), 4);
    d.ClearCache();
    EXPECT_FALSE(d.CachedValue(QStringLiteral("Orders.\"Amt\""), v));
}

TEST(DictionaryStreams, CompressionRoundTrip)
{
    TMemoryStream src, packed, back;
    const QByteArray text = QByteArray("dictionary ").repeated(200);
    src.WriteBuffer(text.constData(), text.size());
    // Neither stream is rewound after being written, so both calls have to work from the start of
    // their source wherever its position stands.
    DQCompressStream(&src, &packed, zcMax);
    EXPECT_LT(packed.Size(), src.Size());
    DQDeCompressStream(&packed, &back);
    EXPECT_EQ(back.Bytes(), text);
}

// The seed files of the dictionary reader's fuzz target: built by the
// independent writer and compared with the checked-in copies (set
// DQ_UPDATE_FIXTURES=1 to write them again).
TEST(DictionarySamples, FixturesMatchTheWriter)
{
    const QString dir = DQFixturePath(QStringLiteral("dqd"));
    DictBytes v60;
    v60.Header(60).I32(2).Entry(60, QStringLiteral(" Main"), 0, QString()).Entry(60, QStringLiteral("Name"), 0,
                                                                                 QStringLiteral("Acme"));
    v60.I32(0);
    DictBytes v67;
    // The file ends after the aliases, since version 67 has no list of enabled datasets; a later
    // version used here would need one.
    v67.Header(67).I32(2).Entry(67, QStringLiteral("Rate"), 5, QStringLiteral("0.5")).Entry(
        67, QStringLiteral("Label"), 258, QString::fromUtf8("标签"), true);
    v67.I32(1).Entry(67, QStringLiteral("Orders"), 258, QString::fromUtf8("订单"));
    DictBytes empty69;
    // The smallest complete file of version 69: even with both counts at zero the closing list
    // must be present.
    empty69.Header(69).I32(0).I32(0).LongText({});
    const struct
    {
        const char *file;
        QByteArray bytes;
    } samples[] = {{"full-v69.dqd", SampleBytes()}, {"text-v60.dqd", v60.B}, {"flags-v67.dqd", v67.B},
                   {"empty-v69.dqd", empty69.B}};
    for (const auto &s : samples) {
        SCOPED_TRACE(s.file);
        // A fatal failure inside a helper only ends the helper. This macro carries it over to the
        // test, so it stops before loading a sample that does not match its file.
        ASSERT_NO_FATAL_FAILURE(DQExpectFixture(QDir(dir).filePath(QString::fromLatin1(s.file)), s.bytes));
        // No report is attached here, so reading a file must work on a dictionary that stands
        // alone.
        TDQDictionary d;
        TMemoryStream m;
        LoadDictBytes(m, s.bytes);
        EXPECT_TRUE(d.LoadFromStream(&m)) << d.LastError().toStdString();
    }
}

} // namespace

namespace {

// The lists the designer offers: datasets of the application's forms and
// their fields, filtered by the disabled and enabled lists and renamed by
// the aliases.
struct DesignerListsFixture : ::testing::Test
{
    // Declared before R, which is built on it, so it is also destroyed after R.
    TDQComponent Module;
    FakeReportData R{&Module};
    TableDataset *Orders;
    TableDataset *Cust;

    void SetUp() override
    {
        Module.SetName(QStringLiteral("Data"));
        Orders = new TableDataset(&Module, QStringLiteral("Orders"),
                                  {QStringLiteral("Id"), QStringLiteral("Amt"), QStringLiteral("Note")}, {});
        Cust = new TableDataset(&Module, QStringLiteral("Cust"), {QStringLiteral("Name")}, {});
        auto *hidden = new TableDataset(&Module, QStringLiteral("Hidden"), {}, {});
        // Made invisible, so it must stay out of every list below, even the one that asks for all
        // datasets.
        hidden->SetVisible(false);
        DQRegisterGlobalComponent(&Module);
    }
    // Module is destroyed with the fixture, so it has to leave the global list first; otherwise
    // the next test would search through a dangling pointer.
    void TearDown() override { DQUnregisterGlobalComponent(&Module); }

    QStringList DataSets(bool all = false)
    {
        TStringList l;
        R.Dictionary.GetDataSets(&l, all);
        QStringList out;
        for (int i = 0; i < l.Count(); ++i)
            out << l.Strings(i);
        return out;
    }
    QStringList Fields(const QString &set)
    {
        TStringList l;
        R.Dictionary.GetDataSetFields(set, &l);
        QStringList out;
        for (int i = 0; i < l.Count(); ++i)
            out << l.Strings(i);
        return out;
    }
};

TEST_F(DesignerListsFixture, DataSets)
{
    TDQDictionary &d = R.Dictionary;
    // The list is sorted by name: Orders was created first but comes second.
    EXPECT_EQ(DataSets(), QStringList({QStringLiteral("Cust"), QStringLiteral("Orders")}));
    d.DisabledDatasets()->Add(QStringLiteral("CU*"));
    EXPECT_EQ(DataSets(), QStringList({QStringLiteral("Orders")}));
    d.DisabledDatasets()->Clear();

    // With aliases only aliased datasets show, under their alias.
    d.AddDataSet(QStringLiteral("Orders"), QString::fromUtf8("订单"));
    EXPECT_EQ(DataSets(), QStringList({QString::fromUtf8("订单")}));
    // An empty alias still counts as listing the dataset, which then shows under its own name. For
    // fields it means the opposite: an empty alias hides the field.
    d.AddDataSet(QStringLiteral("Cust"), QString());
    EXPECT_EQ(DataSets(), QStringList({QStringLiteral("Cust"), QString::fromUtf8("订单")}));

    // A list of enabled datasets limits the offer (by alias where there is one).
    d.EnabledDatasets()->Add(QString::fromUtf8("订单"));
    EXPECT_EQ(DataSets(), QStringList({QString::fromUtf8("订单")}));
    // Passing true lifts the limit set by the enabled list, so Cust is offered again. The hidden
    // dataset still is not.
    EXPECT_EQ(DataSets(true).size(), 2);
}

TEST_F(DesignerListsFixture, FieldsOfADataSet)
{
    TDQDictionary &d = R.Dictionary;
    EXPECT_EQ(Fields(QStringLiteral("Orders")),
              QStringList({QStringLiteral("Amt"), QStringLiteral("Id"), QStringLiteral("Note")}));
    EXPECT_TRUE(Fields(QStringLiteral("NoSuchSet")).isEmpty());

    d.AddField(QStringLiteral("Orders"), QStringLiteral("Amt"), QString::fromUtf8("金额"));
    d.AddField(QStringLiteral("Orders"), QStringLiteral("Id"), QString());
    // Id has an empty alias and drops out, Note has none and keeps its name, and Amt shows its
    // alias. The result is sorted by the names shown, not by the field names.
    EXPECT_EQ(Fields(QStringLiteral("Orders")), QStringList({QStringLiteral("Note"), QString::fromUtf8("金额")}));

    // The dataset's own list keeps only the fields it names; its alias
    // gives way to the dictionary's.
    Orders->FieldAlias()->Add(QStringLiteral("Amt=Amount"));
    // The blanks around the alias are trimmed, so the list shows "Remark". Note has no alias in
    // the dictionary, so this one applies, while Amt keeps the dictionary's.
    Orders->FieldAlias()->Add(QStringLiteral("Note= Remark "));
    EXPECT_EQ(Fields(QStringLiteral("Orders")), QStringList({QStringLiteral("Remark"), QString::fromUtf8("金额")}));
    Orders->FieldAlias()->Clear();
    // A minus sign as alias hides the field. Amt and Id go as well, because a list that is not
    // empty admits only the fields it names.
    Orders->FieldAlias()->Add(QStringLiteral("Note=-"));
    EXPECT_TRUE(Fields(QStringLiteral("Orders")).isEmpty());
}

// A data set with an alias name of its own, listed under a dictionary
// alias of that name: its fields are found by the dictionary's name, and
// the field aliases keyed by the data set's alias name apply.
TEST_F(DesignerListsFixture, FieldsOfADataSetKnownByItsAliasName)
{
    TDQDictionary &d = R.Dictionary;
    // From here on the dictionary knows the dataset as Clients: both the dataset alias and the
    // field alias below use that name as their key, not Cust.
    Cust->SetAliasName(QStringLiteral("Clients"));
    d.AddDataSet(QStringLiteral("Clients"), QString::fromUtf8("客户"));
    EXPECT_EQ(Fields(QString::fromUtf8("客户")), QStringList({QStringLiteral("Name")}));
    // The alias name works as well as the displayed one, so a caller may pass either.
    EXPECT_EQ(Fields(QStringLiteral("Clients")), QStringList({QStringLiteral("Name")}));
    d.AddField(QStringLiteral("Clients"), QStringLiteral("Name"), QString::fromUtf8("名称"));
    EXPECT_EQ(Fields(QString::fromUtf8("客户")), QStringList({QString::fromUtf8("名称")}));
    QString real;
    EXPECT_EQ(d.FindDataSet(QString::fromUtf8("客户"), nullptr, real), Cust);
    // The third argument returns the name the aliases are keyed by, which is the one to use when
    // building a field alias key. Here that is Clients, although the component found is named
    // Cust.
    EXPECT_EQ(real, QStringLiteral("Clients"));
}

} // namespace

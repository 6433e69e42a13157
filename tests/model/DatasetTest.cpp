/*
 * Drives a user dataset through its events: the record loop with a counted end, the search for a
 * field name through aliases and field lists, the entry in a process-wide list, and the copying of
 * blob values. Events supplies the handlers and records what they were asked, so a test sees which
 * name the dataset passed on and how often the field list was requested. Init and Exit enclose one
 * use, during which found names are kept.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/Picture.h"
#include "report/model/Dataset.h"
#include "tests/support/ByteWriter.h"

namespace {

struct Events : TObject
{
    QList<int> NextAt;
    int Inits = 0, Firsts = 0;
    int FieldLists = 0;
    QStringList FieldNames{QStringLiteral("Name"), QStringLiteral("Qty")};
    QString AskedField;
    Variant Value;
    bool ForceEof = false;
    void Init(TObject *) { ++Inits; }
    void First(TObject *) { ++Firsts; }
    // The cast holds because the sender is the dataset that fires the event. RecordNo is read at
    // that moment, when it has already advanced.
    void Next(TObject *sender) { NextAt.append(static_cast<TDQDataset *>(sender)->RecordNo()); }
    void GetValue(TObject *, const QString &field, Variant &value)
    {
        AskedField = field;
        value = Value;
    }
    void Fields(TObject *, TStrings *list)
    {
        ++FieldLists;
        for (const QString &f : FieldNames)
            list->Add(f);
    }
    // An end already reached is kept: the handler can add an end but not take one back.
    void CheckEof(TObject *, bool &eof) { eof = eof || ForceEof; }
};

// Nine bytes get the bounds 0 to 8. The cast through uint8_t keeps bytes above 127 positive where
// char is signed.
Variant ByteArray(const QByteArray &b)
{
    Variant a = VarArrayCreate({0, int(b.size()) - 1}, varByte);
    for (int i = 0; i < b.size(); ++i)
        VarArrayPut(a, Variant(int(uint8_t(b[i]))), {i});
    return a;
}

} // namespace

TEST(Dataset, CountedRangeAndEvents)
{
    TDQUserDataset ds;
    Events ev;
    ds.FOnInit = MakeMethod<&Events::Init>(&ev);
    ds.FOnFirst = MakeMethod<&Events::First>(&ev);
    ds.FOnNext = MakeMethod<&Events::Next>(&ev);
    ds.SetRangeEnd(dqreCount);
    ds.SetRangeEndCount(3);
    ds.Init();
    ds.First();
    int records = 0;
    while (!ds.Eof()) {
        ++records;
        ds.Next();
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(ev.Inits, 1);
    EXPECT_EQ(ev.Firsts, 1);
    // Three records take three calls of Next, yet OnNext fires just at 1 and 2: the step that
    // reaches the end is silent.
    EXPECT_EQ(ev.NextAt, (QList<int>{1, 2}));

    // With this range end the count no longer limits the loop, so the same position is no end
    // until the event says so.
    ds.SetRangeEnd(dqreLast);
    EXPECT_FALSE(ds.Eof());
    ds.FOnCheckEOF = MakeMethod<&Events::CheckEof>(&ev);
    ev.ForceEof = true;
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Active());
}

TEST(Dataset, FieldNamesThroughAliases)
{
    TDQUserDataset ds;
    Events ev;
    ds.FOnGetFieldValue = MakeMethod<&Events::GetValue>(&ev);
    EXPECT_EQ(ds.FindField(QStringLiteral("Name")), QString()) << "no field list, no event";
    ds.FOnGetFieldsList = MakeMethod<&Events::Fields>(&ev);
    // The real name stands before the equals sign and the alias after it, with surrounding spaces
    // ignored. The second alias is the real name of another field and hides it.
    ds.FieldAlias()->Add(QString::fromUtf8("Name= 姓名 "));
    ds.FieldAlias()->Add(QStringLiteral("Qty=Name"));
    EXPECT_EQ(ds.FindField(QString::fromUtf8("姓名")), QStringLiteral("Name"));
    EXPECT_EQ(ds.FindField(QStringLiteral("name")), QStringLiteral("Qty")) << "an alias wins over a real name";
    // A real name comes back in the caller's spelling, not in that of the list.
    EXPECT_EQ(ds.FindField(QStringLiteral("QTY")), QStringLiteral("QTY"));
    EXPECT_EQ(ds.FindField(QStringLiteral("Missing")), QString());
    EXPECT_EQ(ds.FindField(QString()), QString());

    ev.Value = Variant(7);
    EXPECT_EQ(ds.GetFieldValue(QString::fromUtf8("姓名")).AsInteger(), 7);
    EXPECT_EQ(ev.AskedField, QStringLiteral("Name"));
    ds.GetFieldValue(QStringLiteral("Missing"));
    EXPECT_EQ(ev.AskedField, QString());

    ds.FieldList()->Add(QStringLiteral("Only"));
    TStringList list;
    ds.GetFieldsList(&list);
    EXPECT_EQ(list.CommaText(), QStringLiteral("Only"));
}

TEST(Dataset, FieldNamesAreAskedOncePerUse)
{
    TDQUserDataset ds;
    Events ev;
    ds.FOnGetFieldValue = MakeMethod<&Events::GetValue>(&ev);
    ds.FOnGetFieldsList = MakeMethod<&Events::Fields>(&ev);
    ds.FieldAlias()->Add(QStringLiteral("Qty=Amount"));
    // Outside a use every lookup asks.
    EXPECT_EQ(ds.FindField(QStringLiteral("qty")), QStringLiteral("qty"));
    EXPECT_EQ(ds.FindField(QStringLiteral("Name")), QStringLiteral("Name"));
    EXPECT_EQ(ev.FieldLists, 2);

    ds.Init();
    ds.First();
    // Nine lookups in three rounds add a single request to the two made above, which gives 3.
    for (int i = 0; i < 3; ++i) {
        ds.GetFieldValue(QStringLiteral("Amount"));
        EXPECT_EQ(ev.AskedField, QStringLiteral("Qty"));
        ds.GetFieldValue(QStringLiteral("NAME"));
        EXPECT_EQ(ev.AskedField, QStringLiteral("NAME"));
        ds.GetFieldDisplayText(QStringLiteral("Missing"));
        EXPECT_EQ(ev.AskedField, QString());
        ds.Next();
    }
    EXPECT_EQ(ev.FieldLists, 3);
    ds.Exit();

    // The next use sees the names as they are then.
    ev.FieldNames = {QStringLiteral("Price")};
    ds.Init();
    EXPECT_EQ(ds.FindField(QStringLiteral("Name")), QString());
    EXPECT_EQ(ds.FindField(QStringLiteral("price")), QStringLiteral("price"));
    EXPECT_EQ(ev.FieldLists, 4);
    ds.Exit();
    // A fixed field list is read as it stands, without the event.
    ds.FieldList()->Add(QStringLiteral("Fixed"));
    ds.Init();
    EXPECT_EQ(ds.FindField(QStringLiteral("FIXED")), QStringLiteral("FIXED"));
    EXPECT_EQ(ds.FindField(QStringLiteral("Price")), QString());
    EXPECT_EQ(ev.FieldLists, 4);
}

TEST(Dataset, FieldAnswersKeptDuringAUseYieldToAliasesAndListsAddedMeanwhile)
{
    TDQUserDataset ds;
    Events ev;
    ds.FOnGetFieldsList = MakeMethod<&Events::Fields>(&ev);
    ds.FOnGetFieldValue = MakeMethod<&Events::GetValue>(&ev);
    ds.Init();
    // The steps run in order on one dataset, and each starts from the aliases and lists left by
    // the one before. Real is in no field list, so the target of an alias is taken without looking
    // it up there.
    const struct
    {
        const char *Name;
        std::function<void()> Change;
        const char *Asked;
        const char *Expected;
    } steps[] = {
        {"listed name", [] {}, "Name", "Name"},
        {"other case", [] {}, "nAME", "nAME"},
        {"not listed", [] {}, "Missing", ""},
        {"alias added", [&] { ds.FieldAlias()->Add(QStringLiteral("Real=Name")); }, "Name", "Real"},
        {"alias gone", [&] { ds.FieldAlias()->Clear(); }, "Name", "Name"},
        {"fixed list added", [&] { ds.FieldList()->Add(QStringLiteral("Missing")); }, "Name", ""},
        {"fixed list holds it", [] {}, "MISSING", "MISSING"},
        {"fixed list gone", [&] { ds.ClearFieldList(); }, "Missing", ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        // Asked twice: the second answer may come from what the first kept.
        // The value events get the same name as FindField gives.
        const QString asked = QString::fromLatin1(step.Asked), expected = QString::fromLatin1(step.Expected);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ds.FindField(asked), expected);
            // The marker shows that the event really ran: an empty expected name could not
            // otherwise be told from a leftover.
            ev.AskedField = QStringLiteral("?");
            ds.GetFieldValue(asked);
            EXPECT_EQ(ev.AskedField, expected);
            ev.AskedField = QStringLiteral("?");
            ds.GetFieldDisplayText(asked);
            EXPECT_EQ(ev.AskedField, expected);
        }
    }
    // Eight steps make 48 lookups, yet the event is asked once; changing aliases or the fixed list
    // does not call for it again.
    EXPECT_EQ(ev.FieldLists, 1);
    ds.Exit();
}

TEST(Dataset, RegistersInTheProcessWideList)
{
    // Other datasets may be alive in the process, so the sizes are compared with this one and not
    // with 0.
    const qsizetype before = DQDataSetList().size();
    {
        TDQUserDataset ds;
        EXPECT_EQ(DQDataSetList().size(), before + 1);
        EXPECT_TRUE(DQDataSetList().contains(&ds));
        Variant v;
        EXPECT_TRUE(DQGetPropValue_1(&ds, QStringLiteral("OnNext"), v));
        EXPECT_EQ(v.AsString(), QStringLiteral("TNotifyEvent"));
        EXPECT_TRUE(DQGetPropValue_1(&ds, QStringLiteral("Visible"), v));
        EXPECT_EQ(v.AsInteger(), 1);
    }
    EXPECT_EQ(DQDataSetList().size(), before);
}

TEST(Dataset, BlobValuesWithAndWithoutHeader)
{
    TDQUserDataset ds;
    Events ev;
    ds.FOnGetFieldValue = MakeMethod<&Events::GetValue>(&ev);
    const QByteArray payload("PAYLOAD!!");
    // The header is the words 1 and 256 and a 32-bit length, 8 bytes together. It is cut off when
    // the length equals what follows, here 9; with 99 below, the whole 17 bytes are kept.
    ev.Value = ByteArray(ByteWriter().U16(1).U16(256).I32(payload.size()).Raw(payload).B);
    TMemoryStream out;
    ds.AssignBlobFieldTo(QStringLiteral("Pic"), &out);
    EXPECT_EQ(out.Bytes(), payload);
    EXPECT_EQ(out.Position(), 0);

    const QByteArray plain = ByteWriter().U16(1).U16(256).I32(99).Raw(payload).B; // wrong length: no header
    ev.Value = ByteArray(plain);
    TMemoryStream out2;
    ds.AssignBlobFieldTo(QStringLiteral("Pic"), &out2);
    EXPECT_EQ(out2.Bytes(), plain);

    // A picture's current graphic loads the bytes.
    TBitmap bmp;
    bmp.SetSize(2, 3);
    const QByteArray bmpBytes = bmp.SaveToBytes();
    ev.Value = ByteArray(bmpBytes);
    TPicture pic;
    // Has to come before the assignment, because the bytes go to the graphic the picture already
    // holds.
    pic.SetGraphic(std::make_unique<TBitmap>());
    ds.AssignBlobFieldTo(QStringLiteral("Pic"), &pic);
    EXPECT_EQ(pic.Width(), 2);
    EXPECT_EQ(pic.Height(), 3);
}

// What the band, group, aggregate and highlight editors load and apply,
// the picture preview's geometry, the inspector's name lists and the event
// editor's calls on the designer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/objedit/EventBinding.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/ObjectEdits.h"
#include "tests/support/FakeDesigner.h"

namespace {

// Owns the objects of a page list.
struct TEditPage
{
    // The vector owns the objects and Objects holds raw pointers to them in the order they were
    // added, so the list is good only while the page lives.
    std::vector<std::unique_ptr<TDQView>> Owned;
    QList<TDQView *> Objects;

    // Places are given in millimetres and stored in thousandths: topMM 42 becomes FmmTop 42000.
    // The width is the same 50 mm for every object.
    template <class T> T *Add(const QString &name, int topMM = 0, int heightMM = 10)
    {
        auto v = std::make_unique<T>();
        v->SetName(name);
        v->FmmTop = topMM * 1000;
        v->FmmHeight = heightMM * 1000;
        v->FmmWidth = 50000;
        // The pointer is taken before the move, which leaves v null. It stays good when the vector
        // grows, because only the unique_ptr moves and not the object.
        T *raw = v.get();
        Objects << raw;
        Owned.push_back(std::move(v));
        return raw;
    }
};

} // namespace

TEST(BandSourceEdit, LoadsAndAppliesEachRow)
{
    TDQBandMasterData band;
    const QStringList sets{"Orders", "Customers"};

    // A data set name that is a number stands for a virtual data set of that many records, so "20"
    // loads as row 1 with RecordCount 20.
    band.SetDataSetName(QStringLiteral("20"));
    TDQBandSourceEdit e = DQBandSourceLoad(&band, sets);
    EXPECT_EQ(e.Rows, (QStringList{"[无]", "虚拟数据集", "Orders", "Customers"}));
    EXPECT_EQ(e.Row, 1);
    EXPECT_EQ(e.RecordCount, 20);

    // Row 0 must undo both marks of a source, the name and the virtual flag.
    e.Row = 0;
    EXPECT_EQ(DQBandSourceApply(&band, e), QString());
    EXPECT_EQ(band.DataSetName(), QString());
    EXPECT_FALSE(band.FIsVirtualDataSet);

    // Two fixed rows stand before the data sets, so row 3 is sets[1], "Customers". Apply returns
    // the name of a real data set; for the none and virtual rows it returns an empty string.
    e.Row = 3;
    EXPECT_EQ(DQBandSourceApply(&band, e), QStringLiteral("Customers")) << "remembered for the field pickers";
    EXPECT_EQ(DQBandSourceLoad(&band, sets).Row, 3);

    // The way back from the first load: the count 5 is written into the data set name as the text
    // "5", and the virtual flag goes up.
    e.Row = 1;
    e.RecordCount = 5;
    EXPECT_EQ(DQBandSourceApply(&band, e), QString());
    EXPECT_TRUE(band.FIsVirtualDataSet);
    EXPECT_EQ(band.DataSetName(), QStringLiteral("5"));

    // A name the dictionary does not list is a row of its own, chosen, and
    // OK without another choice keeps it.
    band.SetDataSetName(QStringLiteral("Gone"));
    // The rows depend on the band as well as on the list of sets, so the edit is loaded anew after
    // the name changes.
    e = DQBandSourceLoad(&band, sets);
    EXPECT_EQ(e.Rows, (QStringList{"[无]", "虚拟数据集", "Orders", "Customers", "Gone"}));
    EXPECT_EQ(e.Row, 4);
    EXPECT_EQ(DQBandSourceApply(&band, e), QStringLiteral("Gone"));
    EXPECT_EQ(band.DataSetName(), QStringLiteral("Gone"));
}

TEST(BandSourceEdit, RecordCountBelowOneIsRefused)
{
    TDQBandMasterData band;
    band.SetDataSetName(QStringLiteral("Orders"));
    TDQBandSourceEdit e = DQBandSourceLoad(&band, {"Orders"});
    // The band loads on the row of Orders. The count matters once the virtual row is chosen, so
    // the row is switched before bad counts are tried.
    e.Row = 1;
    for (int n : {0, -3}) {
        e.RecordCount = n;
        // The count has to be checked before anything is written to the band, or a refused edit
        // would still have replaced Orders.
        EXPECT_THROW(DQBandSourceApply(&band, e), EDQObjEditor) << n;
        EXPECT_EQ(band.DataSetName(), QStringLiteral("Orders")) << "unchanged";
    }
}

TEST(GroupEdit, LoadsAndAppliesConditionFlagsAndOutline)
{
    TDQBandGroupHeader band;
    band.SetGroupCondition(QStringLiteral("[Orders.\"City\"]"));
    band.SetKeepFooter(true);
    TDQGroupEdit e = DQGroupLoad(&band);
    EXPECT_EQ(e.Condition, QStringLiteral("[Orders.\"City\"]"));
    EXPECT_TRUE(e.KeepFooter);
    EXPECT_FALSE(e.KeepTogether);
    EXPECT_FALSE(e.Outline);

    e.Condition = QStringLiteral("[City]");
    // Outline is a yes or no in the edit but a text in the band: switched on it copies the
    // condition, here "[City]", and switched off it empties the text.
    e.Outline = true;
    e.NewPageAfter = true;
    e.KeepFooter = false;
    DQGroupApply(&band, e);
    EXPECT_EQ(band.GroupCondition(), QStringLiteral("[City]"));
    EXPECT_EQ(band.OutlineText(), QStringLiteral("[City]"));
    EXPECT_TRUE(band.GetNewPageAfter());
    EXPECT_FALSE(band.GetKeepFooter());

    e.Outline = false;
    DQGroupApply(&band, e);
    EXPECT_TRUE(band.OutlineText().isEmpty());
}

TEST(CalcEdit, LoadsAndAppliesEveryValueIncludingTheUserCalculation)
{
    // Row numbers follow the order of adding. The group header goes to its own list, so Detail1,
    // third on the page, is row 2 of the bands after the none row and Master1.
    TEditPage page;
    page.Add<TDQBandMasterData>("Master1");
    page.Add<TDQBandGroupHeader>("Group1");
    page.Add<TDQBandDetailData>("Detail1");
    auto *a = page.Add<TDQCalcMemoView>("Calc1");
    auto *b = page.Add<TDQCalcMemoView>("Calc2");

    TDQCalcOptions *o = a->CalcOptions();
    o->SetCalcType(dqdcUser);
    // Spelt in lower case on purpose. Load still finds the band, and apply then writes the name as
    // the band itself spells it, "Detail1".
    o->SetAggrBandName(QStringLiteral("detail1"));
    o->SetResetGroupName(QStringLiteral("Group1"));
    o->SetFilter(QStringLiteral("[x] > 0"));
    o->SetIntalizeValue(QStringLiteral("0"));
    o->SetAggregateValue(QStringLiteral("[Total] + [x]"));
    o->SetResetAfterPrint(false);

    TDQCalcEdit e = DQCalcLoad(a, page.Objects);
    // The band rows show the kind after the name, so apply must store the bare name and not the
    // text of the row.
    EXPECT_EQ(e.BandRows, (QStringList{"[无]", "Master1 (Master Data)", "Detail1 (Detail Data)"}));
    EXPECT_EQ(e.GroupRows, (QStringList{"[无]", "Group1"}));
    EXPECT_EQ(e.CalcType, int(dqdcUser));
    EXPECT_EQ(e.BandRow, 2) << "matched ignoring case";
    EXPECT_EQ(e.GroupRow, 1);
    EXPECT_FALSE(e.ResetAfterPrint);
    EXPECT_EQ(e.InitialValue, QStringLiteral("0"));
    EXPECT_EQ(e.AggregateValue, QStringLiteral("[Total] + [x]"));

    // Blanks around the filter are trimmed when applied; the ones inside it stay.
    e.Filter = QStringLiteral("  [y] < 3  ");
    e.AggregateValue = QStringLiteral("[Total] * 2");
    // Calc2 was never loaded and has none of these options set, so whatever the loop finds in it
    // came from the edit. Several selected objects all take the full set of values.
    DQCalcApply(e, {a, b});
    for (TDQCalcMemoView *v : {a, b}) {
        EXPECT_EQ(v->CalcOptions()->CalcType(), dqdcUser);
        EXPECT_EQ(v->CalcOptions()->AggrBandName(), QStringLiteral("Detail1"));
        EXPECT_EQ(v->CalcOptions()->ResetGroupName(), QStringLiteral("Group1"));
        EXPECT_EQ(v->CalcOptions()->Filter(), QStringLiteral("[y] < 3"));
        EXPECT_EQ(v->CalcOptions()->IntalizeValue(), QStringLiteral("0"));
        EXPECT_EQ(v->CalcOptions()->AggregateValue(), QStringLiteral("[Total] * 2"));
        EXPECT_FALSE(v->CalcOptions()->ResetAfterPrint());
    }
}

TEST(CalcEdit, AVanishedCountingBandOpensAtNoneAndIsCleared)
{
    TEditPage page;
    page.Add<TDQBandMasterData>("Master1");
    auto *a = page.Add<TDQCalcMemoView>("Calc1");
    a->CalcOptions()->SetAggrBandName(QStringLiteral("Gone"));
    a->CalcOptions()->SetResetGroupName(QStringLiteral("GoneToo"));
    // Unlike a lost data set name, which gets a row of its own, a lost band or group falls back to
    // row 0. Applying the edit untouched therefore clears both names.
    const TDQCalcEdit e = DQCalcLoad(a, page.Objects);
    EXPECT_EQ(e.BandRow, 0);
    EXPECT_EQ(e.GroupRow, 0);
    DQCalcApply(e, {a});
    EXPECT_TRUE(a->CalcOptions()->AggrBandName().isEmpty());
    EXPECT_TRUE(a->CalcOptions()->ResetGroupName().isEmpty());
}

TEST(HighlightEdit, ColoursAndStylesRoundTrip)
{
    TDQMemoView a, b;
    TDQHighlightEdit e = DQHighlightLoad(&a);
    EXPECT_TRUE(e.Transparent) << "a new highlight has no background";

    // Set on b alone, while the edit was loaded from a. The edit cannot know of the strike-out, so
    // apply must change its own style bits and not replace the whole set.
    b.Highlight()->Font()->SetStyle(TFontStyles{fsStrikeOut});
    e.Condition = QStringLiteral("[Value] < 0");
    e.FontColor = clRed;
    e.Bold = true;
    e.Transparent = false;
    e.Background = clYellow;
    DQHighlightApply(e, {&a, &b});
    for (TDQMemoView *v : {&a, &b}) {
        EXPECT_EQ(v->Highlight()->Condition(), QStringLiteral("[Value] < 0"));
        EXPECT_EQ(v->Highlight()->Font()->Color(), clRed);
        EXPECT_EQ(v->Highlight()->Color(), clYellow);
        EXPECT_TRUE(v->Highlight()->Font()->Style().Contains(fsBold));
        EXPECT_FALSE(v->Highlight()->Font()->Style().Contains(fsItalic));
    }
    EXPECT_TRUE(b.Highlight()->Font()->Style().Contains(fsStrikeOut)) << "other style bits stay";

    TDQHighlightEdit back = DQHighlightLoad(&a);
    EXPECT_FALSE(back.Transparent);
    EXPECT_EQ(back.Background, clYellow);
    // Background still holds clYellow here. Transparent wins over it, and the colour is stored as
    // clNone.
    back.Transparent = true;
    DQHighlightApply(back, {&a});
    EXPECT_EQ(a.Highlight()->Color(), clNone);
}

TEST(PicturePreview, Geometry)
{
    struct TPreviewCase
    {
        int W, H;
        QRect Expected;
    };
    // The area is 231 by 231. A picture that fits keeps its size and is centred with whole-number
    // halves: 100 by 50 gives left (231 - 100) / 2 = 65 and top (231 - 50) / 2 = 90. A larger one
    // is scaled by its longer side and put at the corner, not centred: 462 by 200 is halved to 231
    // by 100. For 3 by 1000 the width works out at 0.69 and comes out as 1, so a thin picture does
    // not vanish. A zero side gives an empty rectangle.
    const TPreviewCase cases[] = {
        {100, 50, QRect(65, 90, 100, 50)},
        {462, 200, QRect(0, 0, 231, 100)},
        {200, 462, QRect(0, 0, 100, 231)},
        {231, 231, QRect(0, 0, 231, 231)},
        {300, 300, QRect(0, 0, 231, 231)},
        {3, 1000, QRect(0, 0, 1, 231)},
        {0, 10, QRect()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQPicturePreviewRect(c.W, c.H, 231, 231), c.Expected) << c.W << "x" << c.H;
}

TEST(InspectorLists, BandsByKindAndOtherNames)
{
    TEditPage page;
    // The master band covers 0 to 20 mm, which holds Memo1 and Memo2. Memo3 at 42 mm lies in the
    // detail band, at 40 to 50 mm.
    auto *master = page.Add<TDQBandMasterData>("Master1", 0, 20);
    page.Add<TDQBandChild>("Child1", 20);
    page.Add<TDQBandGroupHeader>("Group1", 30);
    page.Add<TDQBandDetailData>("Detail1", 40);
    page.Add<TDQBandCrossMasterData>("CrossM", 50);
    auto *crossChild = page.Add<TDQBandCrossChild>("CrossC", 60);
    auto *memo = page.Add<TDQMemoView>("Memo1", 2, 5);
    auto *stretched = page.Add<TDQMemoView>("Memo2", 5, 5);
    stretched->SetStretched(true);
    auto *outside = page.Add<TDQMemoView>("Memo3", 42, 5);
    outside->SetStretched(true);

    // CrossC is a child band too, but a band that is not a cross band gets no cross bands offered.
    EXPECT_EQ(DQBandNamesFor(dqblChild, master, page.Objects), QStringList{"Child1"});
    EXPECT_EQ(DQBandNamesFor(dqblChild, crossChild, page.Objects), QStringList{})
        << "a cross band lists cross children, never itself";
    // The asking band is left out of its own list. A memo is no band, so the next check finds
    // Master1 there as well; CrossM is in neither.
    EXPECT_EQ(DQBandNamesFor(dqblDataBands, master, page.Objects), QStringList{"Detail1"});
    EXPECT_EQ(DQBandNamesFor(dqblDataBands, memo, page.Objects), (QStringList{"Master1", "Detail1"}));
    EXPECT_EQ(DQBandNamesFor(dqblGroupHeaders, memo, page.Objects), QStringList{"Group1"});
    // Stretching and place play no part in this list: every memo but the asking one is in it.
    EXPECT_EQ(DQMemoViewNames(memo, page.Objects), (QStringList{"Memo2", "Memo3"}));
    EXPECT_EQ(DQShiftWithNames(memo, page.Objects), QStringList{"Memo2"})
        << "stretched objects within the master band's extent only";
}

TEST(EventBinding, NamesAndHeadings)
{
    // Letters, digits and the underscore are allowed, with no digit in front. Letters outside
    // ASCII are refused, as the Chinese name shows.
    const std::pair<const char *, bool> names[] = {
        {"Memo1_OnBeforePrint", true}, {"_x", true},  {"a1", true},   {"1a", false},
        {"a b", false},                {"a-b", false}, {"", false},   {"备注", false},
    };
    for (const auto &[n, ok] : names)
        EXPECT_EQ(DQIsPascalIdentifier(QString::fromUtf8(n)), ok) << n;
    EXPECT_EQ(DQEventProcProposal(QStringLiteral("Report"), QStringLiteral("OnStartReport")),
              QStringLiteral("Report_OnStartReport"));
    EXPECT_EQ(DQEventProcHeader(nullptr, QStringLiteral("Memo1_OnBeforePrint")),
              QStringLiteral("procedure Memo1_OnBeforePrint(Sender: TObject);"));
}

namespace {

// Records the script operations asked of it; procedures named in Procs
// exist, DefineMethod adds to them unless CanDefine is off, RenameMethod
// renames unless CanRename is off.
class TEventScriptDesigner : public TFakeDesignerBase
{
public:
    // Filled by the test before the call, then changed by the fake, so that a later FunctionExists
    // sees what a define or rename did.
    QStringList Procs;
    QStringList Calls;
    bool CanDefine = true, CanRename = true;

    // The lookup ignores case, as Pascal names do.
    bool FunctionExists(const QString &n) override
    {
        Calls << "exists " + n;
        return Procs.contains(n, Qt::CaseInsensitive);
    }
    bool DefineMethod(const QString &n, const QString &h) override
    {
        // The whole header is logged and not just the name, so the expected calls also check the
        // parameters the new procedure gets.
        Calls << "define " + h;
        if (CanDefine)
            Procs << n;
        return CanDefine;
    }
    void GotoMethod(const QString &n) override { Calls << "goto " + n; }
    // Nothing is returned, so a caller learns whether the rename worked by asking FunctionExists
    // for the new name afterwards.
    void RenameMethod(const QString &o, const QString &n) override
    {
        Calls << "rename " + o + " " + n;
        // With CanRename off the list is not touched and the old name stays. removeAll gives the
        // number removed, so renaming a name that is not there adds nothing.
        if (CanRename && Procs.removeAll(o))
            Procs << n;
    }
};

} // namespace

TEST(EventBinding, CallsOnTheDesignerInOrder)
{
    struct TEventCase
    {
        const char *Name;
        QStringList Procs;
        const char *Old, *New;
        bool CanDefine, CanRename;
        QStringList Calls;
        int Outcome; // 0 nothing, 1 bind, 2 bind and rename bindings, -1 refused
    };
    // In "rename" New1 is not found, Old1 is renamed and the second lookup finds New1, so the
    // bindings follow. With CanRename off that lookup fails too, and New1 is defined and bound
    // instead. "p" and "P" count as the same name: the editor just goes there. Two blanks trim to
    // an empty name, which is bound without any call on the designer.
    const TEventCase cases[] = {
        {"new procedure", {}, "", "Memo1_OnBeforePrint", true, true,
         {"exists Memo1_OnBeforePrint", "define procedure Memo1_OnBeforePrint(Sender: TObject);",
          "goto Memo1_OnBeforePrint"}, 1},
        {"existing procedure", {"Shared"}, "", "Shared", true, true, {"exists Shared", "goto Shared"}, 1},
        {"same name", {"P"}, "p", "P", true, true, {"goto P"}, 0},
        {"rename", {"Old1"}, "Old1", "New1", true, true, {"exists New1", "rename Old1 New1", "exists New1"}, 2},
        {"rename failed, defined instead", {"Old1"}, "Old1", "New1", true, false,
         {"exists New1", "rename Old1 New1", "exists New1", "define procedure New1(Sender: TObject);", "goto New1"}, 1},
        {"neither found nor defined", {}, "", "Nope", false, true,
         {"exists Nope", "define procedure Nope(Sender: TObject);"}, -1},
        {"cleared", {"Old1"}, "Old1", "  ", true, true, {}, 1},
        {"not an identifier", {}, "", "9 lives", true, true, {}, -1},
    };
    for (const auto &c : cases) {
        // A fresh designer for each case, so no calls or procedures carry over from the one
        // before.
        TEventScriptDesigner d;
        d.Procs = c.Procs;
        d.CanDefine = c.CanDefine;
        d.CanRename = c.CanRename;
        // Keeps this value when the call throws, which is how a refusal is told from the other
        // outcomes.
        int outcome = -1;
        try {
            const TDQEventChange ch = DQEventChangeProc(&d, QString::fromUtf8(c.Old), QString::fromUtf8(c.New), nullptr);
            // RenameBindings is asked first, so a change that has Bind set as well still counts as
            // 2.
            outcome = ch.RenameBindings ? 2 : ch.Bind ? 1 : 0;
        } catch (const EDQObjEditor &e) {
            // The refusal is told in the program's language, naming the procedure.
            const QString m = e.Message();
            EXPECT_TRUE(m.contains(QString::fromUtf8("过程")) && m.contains(QString::fromUtf8(c.New).trimmed()))
                << c.Name << ": " << m.toStdString();
        }
        EXPECT_EQ(outcome, c.Outcome) << c.Name;
        EXPECT_EQ(d.Calls, c.Calls) << c.Name;
    }
    // Without a designer a valid name is bound, an invalid one refused.
    EXPECT_TRUE(DQEventChangeProc(nullptr, QString(), QStringLiteral("P1"), nullptr).Bind);
    // The name is checked even when there is no script to look in.
    EXPECT_THROW(DQEventChangeProc(nullptr, QString(), QStringLiteral("P 1"), nullptr), EDQObjEditor);
}

TEST(ObjectRestrictions, DontModifyMakesAnEditorReadOnly)
{
    TDQMemoView m;
    EXPECT_TRUE(DQObjectModifiable(&m));
    m.SetRestrictions(TDQRestrictions{dqrtDontModify});
    EXPECT_FALSE(DQObjectModifiable(&m));
    // A restriction on moving does not close the editors; the flag against modifying does.
    m.SetRestrictions(TDQRestrictions{dqrtDontMove});
    EXPECT_TRUE(DQObjectModifiable(&m));
}

// Binding objects to data fields: where the drop-down button and its list
// are, which objects show it, what a pick writes, and a field dropped on
// the page as a new text object (refused on data and dialog pages).
#include <gtest/gtest.h>

#include "report/designer/FieldDropDown.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "tests/designer/DesignerFixture.h"

// Follows a data field from its name to a bound text object, by two routes. On the first, the
// mouse over a suitable object shows a button, a click there opens a list, and DQBindField writes
// the pick into the object. On the second, a field's text dropped on the page becomes a new object
// through DQDropField, placed on the grid, with the band under it grown where needed. Both must
// end in the same bracketed binding and leave steps in the session's undo history. The fixture's
// Open must run first, because it starts the session and fetches the page editor the tests work
// on.
TEST(FieldDropDown, BindingTextAndListPlacement)
{
    EXPECT_EQ(DQFieldBinding(QStringLiteral("Customers"), QStringLiteral("Name")),
              QStringLiteral("[Customers.\"Name\"]"));
    // Quotes in a field name: the binding is written only when the report
    // reads it back as that field.
    EXPECT_EQ(DQFieldBinding(QStringLiteral("Customers"), QStringLiteral("a\"\"b")),
              QStringLiteral("[Customers.\"a\"\"b\"]"));
    // A closing bracket inside the quotes does not end the binding, so it needs no escape. A
    // single quote mark does end the name, which is why the names below give an empty string,
    // while the doubled one above passes unchanged.
    EXPECT_EQ(DQFieldBinding(QStringLiteral("Customers"), QStringLiteral("a]b")),
              QStringLiteral("[Customers.\"a]b\"]"));
    for (const char *unreadable : {"a\"b", "\"", "x\"]\"y"})
        EXPECT_EQ(DQFieldBinding(QStringLiteral("Customers"), QString::fromLatin1(unreadable)), QString())
            << unreadable;
    struct TCase
    {
        const char *Name;
        QRect Object;
        int ClientHeight;
        QRect Expected;
    };
    // The list is 200 high and starts 6 above the object's bottom edge: 100 + 24 - 6 = 118. For
    // the object at 900 that would be 918 to 1118, past the client height of 1000, so the list
    // starts at 1000 - 200 = 800. The object at 782 gives 800 to 1000, which still fits.
    const TCase cases[] = {
        {"below a wide object", {40, 100, 200, 24}, 1000, {40, 118, 200, 200}},
        {"a narrow object opens 140 wide", {40, 100, 60, 24}, 1000, {40, 118, 140, 200}},
        {"a negative left starts at 0", {-30, 100, 200, 24}, 1000, {0, 118, 200, 200}},
        {"near the bottom the list opens upwards", {40, 900, 200, 24}, 1000, {40, 800, 200, 200}},
        {"ending exactly at the bottom stays", {40, 782, 200, 24}, 1000, {40, 800, 200, 200}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DQFieldListBounds(c.Object, c.ClientHeight), c.Expected);
    }
}

TEST(FieldDropDown, OnlyFieldTextsAreDropped)
{
    // An empty Field means the text is refused. Outer blanks and one pair of outer brackets are
    // taken off; what is left must be a single field with a data set before it and a quoted name
    // that is not empty. Brackets inside the quotes belong to the name, so [Orders."[Qty]"] gives
    // Orders."[Qty]", whereas a lone quote mark inside the name refuses the whole text.
    const struct
    {
        const char *Text;
        const char *Field;
    } cases[] = {
        {"Orders.\"Ship To\"", "Orders.\"Ship To\""},
        {" [Form1.Orders.\"收件人\"] ", "Form1.Orders.\"收件人\""},
        {"hello", ""},
        {"Orders.Name", ""},
        {"[Orders.\"A\"] and more", ""},
        {"Orders.\"A\"\nOrders.\"B\"", ""},
        {".\"A\"", ""},
        {"Orders.\"\"", ""},
        {"[]", ""},
        {"", ""},
        {"Orders.\"a\"\"b\"", "Orders.\"a\"\"b\""},
        {"[Orders.\"[Qty]\"]", "Orders.\"[Qty]\""},
        {"Orders.\"a\"b\"", ""},
        {"[Orders.\"x\"]\"y\"]", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQDroppedField(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Field)) << c.Text;
}

class DesignerFieldDrop : public TDesignerTestBench
{
protected:
    void Open()
    {
        // The grid is set before the session starts and the page is selected, so the editor
        // fetched below already works with steps of 8 pixels. The positions expected in the tests
        // depend on that step.
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridSizePT = 8;
        grid.GridAlign = true;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        // A failed ASSERT here leaves only Open, not the test that called it.
        ASSERT_NE(Editor, nullptr);
    }
    TDQBand *FieldBand(const QString &DataSet, double TopMM)
    {
        // The factory returns a base pointer in a unique_ptr. release() gives up that ownership,
        // so the band outlives this helper and can be returned as a plain pointer.
        std::unique_ptr<TDQCustomView> made = DQCreateBand(dqbtMasterData);
        auto *band = dynamic_cast<TDQBand *>(made.release());
        band->SetParentPage(Page1);
        band->SetParentReport(Report.get());
        band->CreateName(Report.get());
        // Fmm fields count thousandths of a millimetre, so TopMM 10 becomes 10000 and the band,
        // 20000 high, reaches from 10 to 30 mm.
        band->FmmTop = int32_t(TopMM * 1000);
        band->FmmWidth = 150000;
        band->FmmHeight = 20000;
        band->FDataSetName = DataSet;
        Session->SetObjectID(band);
        return band;
    }
    TDQReportPageEditor *Editor = nullptr;
};

TEST_F(DesignerFieldDrop, OnlyDataBoundObjectsOnBandsWithADataSetShowTheButton)
{
    Open();
    // The two bands cover 10 to 30 and 40 to 60 mm, and only the upper one has a data set. The
    // objects' tops at 12, 42 and 80 therefore put them on the bound band, on the band without
    // data, and on no band.
    TDQBand *bound = FieldBand(QStringLiteral("Customers"), 10);
    FieldBand(QString(), 40);
    auto *memo = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("OnBound"), 10, 12, 40, 6);
    templateparts::Add<TDQMemoView>(Page1, QStringLiteral("OnEmpty"), 10, 42, 40, 6);
    templateparts::Add<TDQMemoView>(Page1, QStringLiteral("OnNoBand"), 10, 80, 40, 6);
    // Placed on the bound band like the memo, so only its kind can be the reason why it gets no
    // button.
    auto *shape = templateparts::Add<TDQShapeView>(Page1, QStringLiteral("Shape"), 100, 12, 20, 6);
    Session->SetObjectsID();
    auto mid = [](TDQView *v) { return QPoint(v->DesignLeft() + 5, v->DesignTop() + 5); };
    TDQBand *band = nullptr;
    const QPoint m = mid(memo);
    EXPECT_EQ(DQDropDownTarget(*Session, m.x(), m.y(), band), memo);
    // The band comes back through the last argument. It still holds this band when the loop below
    // begins, so the nullptr expected there shows that a miss clears it.
    EXPECT_EQ(band, bound);
    for (const char *name : {"OnEmpty", "OnNoBand", "Shape"}) {
        SCOPED_TRACE(name);
        TDQView *v = nullptr;
        for (TDQView *o : Page1->PageObjects())
            if (o->GetName() == QLatin1String(name))
                v = o;
        ASSERT_NE(v, nullptr);
        const QPoint p = mid(v);
        EXPECT_EQ(DQDropDownTarget(*Session, p.x(), p.y(), band), nullptr);
        EXPECT_EQ(band, nullptr);
    }
    (void)shape;
    // The button is the 16 x 16 square at the top-right corner.
    const int right = memo->DesignRight(), top = memo->DesignTop();
    // Both limits count as inside: 16 left of the right edge and 16 below the top still hit, 17
    // misses either way. The last check asks about a band, which has no such button.
    EXPECT_TRUE(DQIsDropDownField(memo, right, top));
    EXPECT_TRUE(DQIsDropDownField(memo, right - 16, top + 16));
    EXPECT_FALSE(DQIsDropDownField(memo, right - 17, top));
    EXPECT_FALSE(DQIsDropDownField(memo, right, top + 17));
    EXPECT_FALSE(DQIsDropDownField(bound, bound->DesignRight() + 1, bound->DesignTop()));

    // A pick writes the binding, each time as one change.
    for (int round = 0; round < 2; ++round) {
        const int undo = Session->History().UndoCount();
        // The second round writes the text that is already there and still has to add one undo
        // step.
        ASSERT_TRUE(DQBindField(*Session, memo, bound, QStringLiteral("Name")));
        EXPECT_EQ(memo->Memo()->Strings(0), QStringLiteral("[Customers.\"Name\"]"));
        EXPECT_TRUE(memo->GetDBFieldOnly());
        EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    }
    // This text is set past the history, so no step belongs to it. The undo takes back the second
    // round, and the state before that round was already the Name binding left by the first.
    memo->Memo()->SetText(QStringLiteral("[Customers.\"Other\"]"));
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(memo->Memo()->Strings(0), QStringLiteral("[Customers.\"Name\"]"));

    // A field the report could not read back is not bound: nothing changes.
    const int undo = Session->History().UndoCount();
    // The flag is cleared first because the earlier changes may have set it; only then does the
    // last check speak for the refused call alone.
    Session->SetModified(false);
    EXPECT_FALSE(DQBindField(*Session, memo, bound, QStringLiteral("Say \"hi")));
    EXPECT_EQ(memo->Memo()->Strings(0), QStringLiteral("[Customers.\"Name\"]"));
    EXPECT_EQ(Session->History().UndoCount(), undo);
    EXPECT_FALSE(Session->GetModified());
}

TEST_F(DesignerFieldDrop, TheMouseShowsTheButtonAndAClickOnItOpensTheList)
{
    Open();
    FieldBand(QStringLiteral("Customers"), 10);
    auto *memo = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("OnBound"), 10, 12, 40, 6);
    auto *other = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Other"), 10, 80, 40, 6);
    Session->SetObjectsID();
    const int right = memo->DesignRight(), top = memo->DesignTop();
    // The button point is the middle of the 16 x 16 square; the body point lies at the same height
    // near the left edge, so the two differ only in being on the button or off it.
    const QPoint button(right - 8, top + 8), body(memo->DesignLeft() + 4, top + 8);
    auto input = [](TDQWorkspaceInput::TKind Kind, QPoint At, int Button = 0, bool Shift = false) {
        TDQWorkspaceInput in;
        in.Kind = Kind;
        in.X = At.x();
        in.Y = At.y();
        in.Button = Button;
        in.Shift = Shift;
        return in;
    };
    struct TCase
    {
        const char *Name;
        bool Show;
        QPoint At;
        bool Shift;
        bool Opens;
        QStringList After;
    };
    const TCase cases[] = {
        {"the button opens the list and keeps the selection", true, button, false, true, {"Other"}},
        {"the object's body selects it", true, body, false, false, {"OnBound"}},
        {"shift toggles instead", true, button, true, false, {"OnBound", "Other"}},
        {"the option off shows no button", false, button, false, false, {"OnBound"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Session->SetShowDropDownField(c.Show);
        // Each case starts with only Other selected. That tells the outcomes apart: still Other
        // when the list opens, OnBound alone after a plain click, both after a shift click.
        Session->SelectByNames({QStringLiteral("Other")});
        Session->WorkspaceInput(input(TDQWorkspaceInput::Move, c.At));
        // Moving over the object is enough to show the button, even at the body point. The move
        // has to come before the press, as it sets the view the mouse code remembers.
        EXPECT_EQ(Editor->Mouse().DropDownView(), c.Show ? memo : nullptr);
        const TDQWorkspaceResponse r = Session->WorkspaceInput(input(TDQWorkspaceInput::Press, c.At, 1, c.Shift));
        // The release ends the click, so the next case does not begin with a button held down.
        Session->WorkspaceInput(input(TDQWorkspaceInput::Release, c.At, 1));
        EXPECT_EQ(r.OpenFieldList, c.Opens);
        if (c.Opens) {
            // The response carries the object's rectangle, the same kind of input
            // DQFieldListBounds takes to place the list.
            EXPECT_EQ(r.FieldListObject, QRect(memo->DesignLeft(), top, memo->DesignWidth(),
                                               memo->DesignHeight()));
            EXPECT_EQ(Editor->Mouse().DropDownBand(), Session->GetParentBand(memo));
        }
        // Names are gathered in page order, not in the order of selection, so the expected lists
        // hold OnBound before Other.
        QStringList selected;
        for (TDQView *v : Page1->PageObjects())
            if (Session->Selection().Contains(v))
                selected << v->GetName();
        EXPECT_EQ(selected, c.After);
    }
    (void)other;
}

TEST_F(DesignerFieldDrop, DroppedFieldBecomesABoundTextObject)
{
    Open();
    ASSERT_TRUE(DQAcceptsFieldDrop(*Session));
    // The preview is not snapped: its corner is 9 pixels left of and above the drop point, at 36,
    // 52. The object made from the same point stands on the 8-pixel grid, at 4 and 6 steps, and
    // its 96 x 24 is 12 by 3 steps.
    EXPECT_EQ(DQFieldDropPreview(*Editor, 45, 61), QRect(36, 52, 96, 24));
    const int undo = Session->History().UndoCount();
    TDQView *made = DQDropField(*Editor, 45, 61, QStringLiteral("Customers.\"Name\""));
    auto *memo = dynamic_cast<TDQMemoView *>(made);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo()->Text().trimmed(), QStringLiteral("[Customers.\"Name\"]"));
    EXPECT_TRUE(memo->GetDBFieldOnly());
    EXPECT_TRUE(Session->Selection().Contains(memo));
    EXPECT_EQ(QRect(memo->DesignLeft(), memo->DesignTop(), memo->DesignWidth(),
                    memo->DesignHeight()),
              QRect(32, 48, 96, 24));
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);

    // Refused on the data page and on a dialog page, and when the designer
    // forbids new objects.
    for (int tab : {1, 4}) {
        SCOPED_TRACE(tab);
        Session->SelectTab(tab);
        auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(DQAcceptsFieldDrop(*Session));
        // DQDropField refuses by itself and returns nullptr, so a caller that did not ask
        // DQAcceptsFieldDrop first still adds nothing.
        EXPECT_EQ(DQDropField(*editor, 45, 61, QStringLiteral("Customers.\"Name\"")), nullptr);
    }
    // Back on the page that took the drop before, so that the refusal below can only come from the
    // restriction. The component is not handed to the session here.
    Session->SelectTab(2);
    TDQDesigner comp;
    comp.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontCreateObj});
    EXPECT_FALSE(DQAcceptsFieldDrop(*Session));
}

// A dropped field is placed as a click places the preview: its corner on
// the nearest grid line, its size the default truncated to the grid.
TEST_F(DesignerFieldDrop, DroppedFieldLandsOnTheGridAtTheDefaultSize)
{
    Open();
    TDQDesignerGridOption grid = Session->Grid();
    grid.GridSizePT = 10;
    Session->SetGrid(grid);
    // Leaving the page and coming back makes the new grid count for its editor. The pointer is
    // then fetched again instead of trusting the one from before the switch.
    Session->SelectTab(1);
    Session->SelectTab(2);
    Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(Editor, nullptr);
    TDQView *made = DQDropField(*Editor, 100, 100, QStringLiteral("Customers.\"Name\""));
    ASSERT_NE(made, nullptr);
    // With steps of 10 the default 96 x 24 is cut down to 90 x 20, not rounded to 100.
    EXPECT_EQ(DesignerBounds(made), QRect(100, 100, 90, 20));

    // On the millimetre grid (3.78 pixels a step) every edge stands on a
    // grid line and the object is no larger than the default 96 x 24.
    grid.UnitType = dqutMillimeters;
    // 0.1 cm is 1 mm, and at 96 pixels an inch that is 96 / 25.4 = 3.78 pixels.
    grid.GridSizeCM = 0.1;
    Session->SetGrid(grid);
    Session->SelectTab(1);
    Session->SelectTab(2);
    Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    made = DQDropField(*Editor, 203, 151, QStringLiteral("Customers.\"Name\""));
    ASSERT_NE(made, nullptr);
    const double step = Editor->FGridX;
    ASSERT_GT(step, 3.7);
    ASSERT_LT(step, 3.8);
    for (int edge : {0, 1, 2, 3}) {
        SCOPED_TRACE(edge);
        // Read as fractions, because a 3.78-pixel step rarely falls on a whole pixel. The index
        // picks one of four values, of which 2 and 3 are the width and the height. The tolerance
        // is a hundredth of a step, about 0.04 pixel.
        const double steps = made->GetspLeft_Designer1(edge) / step;
        EXPECT_NEAR(steps, std::round(steps), 0.01);
    }
    EXPECT_LE(made->GetspLeft_Designer1(2), 96.0);
    EXPECT_LE(made->GetspLeft_Designer1(3), 24.0);
    // The lower limit keeps the cut to less than two steps: 25 steps make about 94.5 pixels, and
    // 26 would pass 96.
    EXPECT_GT(made->GetspLeft_Designer1(2), 90.0);
}

// A field dropped onto a band lower than itself: the band grows to hold
// it (a build would otherwise print it apart from the band), the band
// below moves down with what lies in it, and the undo takes back the
// object first, then the growth.
TEST_F(DesignerFieldDrop, ABandGrowsToHoldWhatIsPlacedAcrossItsBottom)
{
    Open();
    TDQBand *data = FieldBand(QStringLiteral("Orders"), 20);
    // From 20 mm the band now ends at 26.1 mm, exactly where the next one begins, so any growth
    // must push that one down.
    data->FmmHeight = 6100; // 0.61 cm, lower than a dropped field
    TDQBand *below = FieldBand(QString(), 26.1);
    below->FmmHeight = 8000;
    auto *caption = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Caption1"), 3, 26.1, 15, 5);
    Session->SetObjectID(caption);
    ASSERT_TRUE(DQLiesInBand(caption, below));
    Session->SelectTab(1);
    Session->SelectTab(2);
    Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    const int dataTop = data->DesignTop(), belowTop = below->FmmTop, heightBefore = data->FmmHeight;
    const int undo = Session->History().UndoCount();
    // The band is about 23 pixels high (6.1 x 3.78) and a dropped field 24, so the object cannot
    // fit however it is snapped.
    TDQView *made = DQDropField(*Editor, 100, dataTop + 14, QStringLiteral("Orders.\"Qty\""));
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->DesignBottom(), dataTop + 23) << "taller than the band was";
    EXPECT_TRUE(DQLiesInBand(made, data));
    EXPECT_GE(below->FmmTop, data->FmmTop + data->FmmHeight) << "the bands do not overlap";
    EXPECT_GT(below->FmmTop, belowTop);
    EXPECT_TRUE(DQLiesInBand(caption, below));
    EXPECT_FALSE(DQLiesInBand(caption, data));
    EXPECT_TRUE(DQObjectsOnNoBand(Page1).isEmpty());
    // Two steps, the growth and the new object. The undos below must run in this order, the object
    // first and the band heights after it.
    EXPECT_EQ(Session->History().UndoCount(), undo + 2);
    ASSERT_TRUE(Session->History().Undo());
    // The object is only looked up by its address; after the undo the pointer is not followed any
    // more.
    EXPECT_FALSE(Page1->PageObjects().contains(made));
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(data->FmmHeight, heightBefore);
    EXPECT_EQ(below->FmmTop, belowTop);

    // An object wholly inside a band, or drawn below every band, changes
    // no band; one placed across a band's top shows as on no band.
    const int steps = Session->History().UndoCount();
    Editor->ChooseTool(dqtlMemo);
    TDQView *inside = Editor->InsertControl(QPoint(200, data->DesignTop() + 8), QPoint(240, data->DesignTop() + 24));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(data->FmmHeight, heightBefore);
    // One step instead of two: the insertion alone was recorded and no growth.
    EXPECT_EQ(Session->History().UndoCount(), steps + 1);
    // It spans 18 to 23 mm, across the band's top at 20. Being added directly and not through the
    // editor, it moves no band and is only reported.
    auto *across = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Across"), 80, 18, 15, 5);
    EXPECT_EQ(DQObjectsOnNoBand(Page1), (QList<TDQView *>{across}));
}

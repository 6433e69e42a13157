// The designer's selection: its operations, the first object, the one
// notice per change, objects freed while chosen, and a build from the
// designer leaving the selection as the user made it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "report/designer/PageEditor.h"
#include "report/designer/Selection.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

namespace {

// Keeps the order of Views(), so comparing with a list checks the order of choosing as well as
// which objects are chosen.
QStringList ChosenNames(const TDQSelection &Selection)
{
    QStringList names;
    for (TDQView *v : Selection.Views())
        names << v->GetName();
    return names;
}

// A null view becomes "-", which lets a table row state "no first object" as plain text.
QString ChosenFirstName(TDQView *V) { return V ? V->GetName() : QStringLiteral("-"); }

} // namespace

// Page1 holds a title band, two memos at the band's height and one memo far below it. Notices
// counts the calls of the selection's listener.
class DesignerSelection : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        Title = AddBand<TDQBandReportTitle>(Page1, QStringLiteral("Title"), 0, 20);
        A = Add<TDQMemoView>(Page1, QStringLiteral("A"), 30, 2, 20, 5);
        B = Add<TDQMemoView>(Page1, QStringLiteral("B"), 55, 2, 20, 5);
        // On no band: the build prints it with the free objects.
        Free = Add<TDQMemoView>(Page1, QStringLiteral("Free"), 10, 100, 20, 5);
        for (TDQView *v : Page1->PageObjects())
            Session->SetObjectID(v);
        Session->Start();
        Session->SelectTab(2);
        // The listener is set last, so changes made by Start and SelectTab are not counted.
        Session->Selection().SetListener([this] { ++Notices; });
    }
    TDQBand *Title = nullptr;
    TDQMemoView *A = nullptr, *B = nullptr, *Free = nullptr;
    int Notices = 0;
};

// The rows form one chain on one selection: each starts from what the row before left, so none can
// be moved or dropped alone. A first object that leaves is not replaced: with Free and A chosen
// and Free first, toggling Free out leaves A and no first. Select all keeps B in front and adds
// the others in page order.
TEST_F(DesignerSelection, OperationsKeepTheOrderTheFirstAndTellOncePerChange)
{
    TDQSelection &s = Session->Selection();
    struct TCase
    {
        const char *Name;
        std::function<void()> Do;
        QStringList Views;
        const char *First;
        // Compared exactly, so an operation that repeats the present state must stay silent.
        int Notices;  // 0: the operation changed nothing
    };
    const TCase cases[] = {
        {"select one", [&] { s.Select(B); }, {"B"}, "-", 1},
        {"select it again", [&] { s.Select(B); }, {"B"}, "-", 0},
        {"select another", [&] { s.Select(A); }, {"B", "A"}, "-", 1},
        {"make one the first", [&] { s.SetFirst(A); }, {"B", "A"}, "A", 1},
        {"deselect the first", [&] { s.Deselect(A); }, {"B"}, "-", 1},
        {"deselect what is not chosen", [&] { s.Deselect(A); }, {"B"}, "-", 0},
        {"only one", [&] { s.SelectOnly(Free); }, {"Free"}, "Free", 1},
        {"only the same one again", [&] { s.SelectOnly(Free); }, {"Free"}, "Free", 0},
        {"toggle in", [&] { s.Toggle(A); }, {"Free", "A"}, "Free", 1},
        {"toggle the first out", [&] { s.Toggle(Free); }, {"A"}, "-", 1},
        {"toggle the last out", [&] { s.Toggle(A); }, {}, "-", 1},
        {"toggle in as the only one", [&] { s.Toggle(B); }, {"B"}, "B", 1},
        {"select all on the page", [&] { s.SelectAll(Page1->PageObjects()); },
         {"B", "Title", "A", "Free"}, "B", 1},
        {"select all again", [&] { s.SelectAll(Page1->PageObjects()); },
         {"B", "Title", "A", "Free"}, "B", 0},
        {"a batch of changes", [&] {
             // The batch ends with the lambda, before the count is read. Clear and two Selects are
             // three changes, yet one notice is expected.
             TDQSelection::TBatch batch(s);
             s.Clear();
             s.Select(A);
             s.Select(Free);
         },
         {"A", "Free"}, "-", 1},
        {"clear", [&] { s.Clear(); }, {}, "-", 1},
        {"clear nothing", [&] { s.Clear(); }, {}, "-", 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the count starts anew; the selection itself carries over to the next row.
        Notices = 0;
        c.Do();
        EXPECT_EQ(ChosenNames(s), c.Views);
        EXPECT_EQ(s.Count(), c.Views.size());
        EXPECT_EQ(ChosenFirstName(s.First()), QString::fromLatin1(c.First));
        EXPECT_EQ(Notices, c.Notices);
        // Asks about every object on the page, so one wrongly reported as chosen shows up as well
        // as one missing.
        for (TDQView *v : Page1->PageObjects())
            EXPECT_EQ(s.Contains(v), c.Views.contains(v->GetName())) << v->GetName().toStdString();
    }
}

TEST_F(DesignerSelection, AnObjectFreedWhileChosenLeavesIt)
{
    TDQSelection &s = Session->Selection();
    // SelectOnly makes A the first object, so the deletion below takes away the first and not just
    // a member.
    s.SelectOnly(A);
    s.Select(B);
    // Freed by its page, as an undo step does, without a word to the
    // selection.
    Page1->Delete(int(Page1->PageObjects().indexOf(A)));
    // The fixture's pointer dangles after the deletion and is cleared so that nothing can use it.
    A = nullptr;
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(ChosenNames(s), QStringList{QStringLiteral("B")});
    // B remains but does not inherit the first place.
    EXPECT_EQ(s.First(), nullptr);
    // An object made where the freed one was is not chosen.
    auto fresh = std::make_unique<TDQMemoView>();
    // The selection must tell objects apart by more than a bare address, since the allocator may
    // hand out the freed one again.
    EXPECT_FALSE(s.Contains(fresh.get()));
}

TEST_F(DesignerSelection, UserActionsTellTheListenerOnce)
{
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    // Taken once for all rows. This holds because a click presses and releases at the same point
    // and so drags nothing.
    const QRect a = DesignerBounds(A), b = DesignerBounds(B);
    // Sends the whole sequence of a click: the pointer arrives, then presses and releases on the
    // same spot. Shift goes with the press and the release.
    auto click = [this](QPoint At, bool Shift) {
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, At.x(), At.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Press, At.x(), At.y(), 1, Shift));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Release, At.x(), At.y(), 1, Shift));
    };
    struct TCase
    {
        const char *Name;
        std::function<void()> Do;
        QStringList Views;
    };
    // These rows are a chain too: the shift-click adds B to the A of the row before, and select
    // all appends Title and Free to both. Choosing by names follows the order of the names given,
    // not the page order.
    const TCase cases[] = {
        {"a click", [&] { click(a.center(), false); }, {"A"}},
        {"a shift-click", [&] { click(b.center(), true); }, {"A", "B"}},
        {"select all", [&] { Session->WorkspaceInput(DesignerKey(Qt::Key_A, true)); },
         {"A", "B", "Title", "Free"}},
        {"by names", [&] { Session->SelectByNames({QStringLiteral("Free"), QStringLiteral("A")}); }, {"Free", "A"}},
        {"Esc", [&] { Session->WorkspaceInput(DesignerKey(Qt::Key_Escape)); }, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Notices = 0;
        c.Do();
        EXPECT_EQ(ChosenNames(Session->Selection()), c.Views);
        // Going from four objects to Free and A takes several removals and additions, but the
        // listener may hear of it only once.
        EXPECT_EQ(Notices, 1);
    }
}

TEST_F(DesignerSelection, APreviewLeavesTheSelectionAsItWas)
{
    // Objects on a band, the band itself and an object on no band: the
    // build marks them all while it places and prints them.
    ASSERT_EQ(Session->SelectByNames({QStringLiteral("B"), QStringLiteral("Free"), QStringLiteral("Title")}), 3);
    // Free stands second in the list, so the first object and the front of the list differ and
    // each is checked on its own.
    Session->Selection().SetFirst(Free);
    // Names are kept instead of pointers, because the reload puts other objects in place of these.
    const QStringList before = ChosenNames(Session->Selection());
    const int page = Session->CurPage();

    Session->PreviewReport();
    // Without a prepared page no build took place, and the comparisons below would prove nothing.
    ASSERT_GE(Report->EndPages()->Count(), 1);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();

    // The build reloads the template: the same objects by name and place,
    // in the order chosen, the same one first, on the same page.
    EXPECT_EQ(Session->CurPage(), page);
    EXPECT_EQ(ChosenNames(Session->Selection()), before);
    EXPECT_EQ(ChosenFirstName(Session->Selection().First()), QStringLiteral("Free"));
    // Equal names would not reveal a pointer to an object from before the reload; membership in
    // the current page's objects does.
    for (TDQView *v : Session->Selection().Views())
        EXPECT_TRUE(Session->PageObjects().contains(v)) << v->GetName().toStdString();
    // The page editor has to agree with the selection: three objects give the multiple status, and
    // its first object is the selection's.
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->GetSelectionStatus().Contains(dqssMultiple));
    EXPECT_EQ(editor->GetFirstSelected()->GetName(), QStringLiteral("Free"));

    // Nothing chosen stays so.
    Session->UnSelectAll();
    Session->PreviewReport();
    EXPECT_EQ(Session->Selection().Count(), 0);
}

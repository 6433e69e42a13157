// The position box beside the status bar: a single object's place and
// size, a group's top-left corner, the pointer with nothing selected, and
// the rectangle of an object being drawn.
#include <gtest/gtest.h>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/model/MemoView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

// Keeps two memos on Page1 with the grid unit at screen pixels and alignment off, so the numbers
// handed to Put come back unrounded in the box.
class DesignerPositionBox : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        // Grid() is read into a local copy, so the changes count only once SetGrid hands them
        // back.
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridAlign = false;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        A = Put(QStringLiteral("A"), 10, 20, 96, 24);
        B = Put(QStringLiteral("B"), 5, 40, 30, 10);
    }
    // The memo is added with empty bounds and sized through SetspBounds, which takes the same
    // pixel numbers the tests expect to read.
    TDQMemoView *Put(const QString &Name, int L, int T, int W, int H)
    {
        auto *m = Add<TDQMemoView>(Page1, Name, 0, 0, 0, 0);
        m->SetspBounds(L, T, W, H);
        Session->SetObjectID(m);
        return m;
    }
    TDQReportPageEditor *Editor() { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    // The bar parts place from size, so an empty size still shows as a trailing bar, as in "5;20|"
    // for two objects.
    QString Box() { return Editor()->PositionText() + u'|' + Editor()->SizeText(); }
    TDQMemoView *A = nullptr, *B = nullptr;
};

TEST_F(DesignerPositionBox, ShowsWhatTheSelectionOrThePointerIs)
{
    struct TCase
    {
        const char *Name;
        std::function<void()> Do;
        const char *Shown;
    };
    const TCase cases[] = {
        {"one object", [this] { Session->SelectByNames({QStringLiteral("A")}); }, "10;20|96;24"},
        {"two objects: their top-left corner",
         [this] { Session->SelectByNames({QStringLiteral("A"), QStringLiteral("B")}); }, "5;20|"},
        {"nothing: the pointer",
         [this] { Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 300, 444, 0)); }, "300;444|"},
        {"nothing, a tool chosen", [this] {
             Editor()->ChooseTool(dqtlMemo);
             Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 300, 444, 0));
         },
         "|"},
        {"a new object being drawn", [this] {
             Editor()->ChooseTool(dqtlMemo);
             Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 300, 400, 0));
             // No release follows, so the drawing is still under way when the box is read: 348 -
             // 300 gives 48 and 424 - 400 gives 24.
             Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Press, 300, 400, 1));
             Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 348, 424, 1));
         },
         "300;400|48;24"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh session, or a chosen tool or selection would carry over. The
        // framework's own SetUp and TearDown still pair with these calls.
        TearDown();
        SetUp();
        c.Do();
        EXPECT_EQ(Box(), QString::fromUtf8(c.Shown));
    }
}

// In centimetres the box shows the stored place and size rounded as the
// inspector rounds them, not the whole pixel the object is drawn on.
TEST_F(DesignerPositionBox, CentimetresAreTheStoredValues)
{
    const TDQUnitType units = DQUnits;
    DQUnits = dqutMillimeters;
    // Stored in thousandths of a millimetre: 22860 is 2.286 cm, shown as 2.29, and 16160 is 1.616
    // cm, shown as 1.62.
    A->FmmLeft = 22860;
    A->FmmTop = 16160;
    A->FmmWidth = 51100;
    A->FmmHeight = 11100;
    Session->SelectByNames({QStringLiteral("A")});
    EXPECT_EQ(Box(), QStringLiteral("2.29;1.62|5.11;1.11"));
    DQUnits = units;
}

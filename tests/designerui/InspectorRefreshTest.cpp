// The inspector as the designer's workspace is used: an edit that leaves
// the selection as it was re-reads the rows' values without building the
// rows again; a selection of other objects builds them for those.
#include <gtest/gtest.h>

#include "report/inspector/InspForm.h"
#include "report/model/LineShape.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

using namespace templateparts;

namespace {

TDQInspForm *InspectorOf(QObject *Form)
{
    for (QObject *child : Form->children())
        if (auto *f = dynamic_cast<TDQInspForm *>(child))
            return f;
    return nullptr;
}

class InspectorRefresh : public TDesignerWindowBench
{
protected:
    void Play(const QString &Line)
    {
        QString error;
        ASSERT_TRUE(DQPlayDesignerEvent(Form, Line, error)) << error.toStdString();
    }
};

} // namespace

TEST_F(InspectorRefresh, RowsBuiltAgainOnlyWhenTheSelectedObjectsChange)
{
    MakeReport();
    // Two shapes of 20 x 10 mm: Box at page pixels (76..151, 76..113),
    // Crate at (76..151, 189..227), the page's 10 mm margins included.
    Add<TDQShapeView>(Page, QStringLiteral("Box"), 10, 10, 20, 10);
    Add<TDQShapeView>(Page, QStringLiteral("Crate"), 10, 40, 20, 10);
    OpenDesigner(1000, 760, 2);
    TDQInspForm *insp = InspectorOf(Form);
    ASSERT_NE(insp, nullptr);
    TDQInspectorCore *core = insp->Inspector();

    const struct
    {
        const char *Events;    // played in turn, "|" between lines
        const char *Selected;  // the inspected objects afterwards
        bool Rebuilt;
    } cases[] = {
        {"click 100 90", "Box", true},
        {"click 100 90", "Box", false},                        // the same object clicked again
        {"drag 100 90 138 128", "Box", false},                 // moved: the release keeps the selection
        {"click 100 200 shift", "Crate,Box", true},            // one more object; the last one leads
        {"drag 100 200 100 238|key Left", "Crate,Box", false}, // both moved by mouse and key
        {"click 160 170 shift", "Crate", true},                // Box (now at 113..188, 152..189) left out
        {"key Delete|key Z ctrl", "", true},                   // deleted and back: the page, then new objects
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Events);
        const int builds = core->RowBuilds();
        for (const QString &line : QString::fromLatin1(c.Events).split(u'|'))
            Play(line);
        QStringList names;
        for (TObject *o : core->Objects())
            if (auto *v = dynamic_cast<TDQView *>(o))
                names << v->GetName();
        if (*c.Selected) {
            EXPECT_EQ(names.join(u','), QString::fromLatin1(c.Selected));
        }
        EXPECT_EQ(core->RowBuilds() > builds, c.Rebuilt);
        // Whatever happened, the rows show the first object's values.
        if (auto *v = dynamic_cast<TDQView *>(core->ObjectCount() > 0 ? core->Object(0) : nullptr);
            v && names.size() == 1) {
            TDQPropertyInspectorItem *probe = core->FindRow(QStringLiteral("Name"));
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->GetDisplayValue(), v->GetName());
        }
    }
}

// The values follow a drag that keeps the selection: the row shows where
// the object went.
TEST_F(InspectorRefresh, ADragKeepingTheSelectionRefreshesTheValues)
{
    MakeReport();
    auto *box = Add<TDQShapeView>(Page, QStringLiteral("Box"), 10, 10, 20, 10);
    OpenDesigner(1000, 760, 2);
    TDQInspForm *insp = InspectorOf(Form);
    ASSERT_NE(insp, nullptr);
    TDQInspectorCore *core = insp->Inspector();
    Play(QStringLiteral("click 100 90"));
    TDQPropertyInspectorItem *top = core->FindRow(QStringLiteral("Top"));
    ASSERT_NE(top, nullptr);
    const QString before = top->GetDisplayValue();
    const auto mmTop = box->FmmTop;
    const int builds = core->RowBuilds();
    Play(QStringLiteral("drag 100 90 100 128"));
    ASSERT_NE(box->FmmTop, mmTop);
    EXPECT_EQ(core->RowBuilds(), builds);
    ASSERT_EQ(core->FindRow(QStringLiteral("Top")), top) << "the same row, not one built again";
    EXPECT_NE(top->GetDisplayValue(), before);
}

/*
 * Shows a narrow column of tool buttons for the kind of page being designed and passes the chosen
 * tool to the page editor. CreateObjects rebuilds the buttons when the page kind changes,
 * RefreshControls places those that fit between the two spin buttons, and a click leads either to
 * ChooseTool or to a group's pop-up menu. The editor holds the selected tool; SyncTool copies it
 * back into the pressed states, so it has to run after the tool changes.
 */
#include "report/designerui/ObjectPaletteBar.h"

#include <QMenu>
#include <QToolButton>

#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerGlyphs.h"
#include "report/model/AddIns.h"

TDQToolbarComponent::TDQToolbarComponent(TDQDesignSession *Session, QWidget *parent) : QFrame(parent), FSession(Session)
{
    setObjectName(QStringLiteral("ObjectPalette"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFixedWidth(34);
    FGroupMenu = new QMenu(this);
    // The spin buttons: up under the no-selection button, down at the
    // bottom; both scroll the tool buttons between them by one.
    auto spin = [this](const char *Name, Qt::ArrowType Arrow) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setArrowType(Arrow);
        b->setAutoRaise(true);
        b->setFixedSize(DQPaletteButtonSize, 16);
        return b;
    };
    FBtnUp = spin("FBtnUp", Qt::UpArrow);
    FBtnDown = spin("FBtnDown", Qt::DownArrow);
    FBtnUp->move(3, 3 + DQPaletteButtonSize);
    connect(FBtnUp, &QToolButton::clicked, this, [this] {
        // FFirstShown counts only the scrolling buttons, so 0 means FButtons[1]; the button at
        // index 0 never scrolls.
        if (!FBusy && FFirstShown >= 1) {
            --FFirstShown;
            RefreshControls();
        }
    });
    connect(FBtnDown, &QToolButton::clicked, this, [this] {
        if (!FBusy && FFirstShown < FButtons.size() - 1) {
            ++FFirstShown;
            RefreshControls();
        }
    });
    // There are no tool buttons before CreateObjects, so this call only places the lower spin
    // button and sets the state of both.
    RefreshControls();
}

void TDQToolbarComponent::resizeEvent(QResizeEvent *Event)
{
    QFrame::resizeEvent(Event);
    FBtnDown->move(3, height() - FBtnDown->height() - 2);
    if (!FBusy)
        RefreshControls();
}

void TDQToolbarComponent::RefreshControls()
{
    // While this is set, resizeEvent and the spin buttons do not start another layout inside this
    // one.
    FBusy = true;
    // The lower spin button must be in place first, because its top is the lower limit handed to
    // DQPaletteLayout.
    FBtnDown->move(3, height() - FBtnDown->height() - 2);
    // The no-selection button stays at the top; the others scroll.
    if (!FButtons.isEmpty()) {
        FButtons.first()->move(3, 3);
        FButtons.first()->show();
    }
    // The fixed first button is left out of the count, and the lower bound turns the -1 of an
    // empty palette into 0.
    const int count = std::max<int>(int(FButtons.size()) - 1, 0);
    const TDQPaletteLayout l =
        DQPaletteLayout(count, FFirstShown, FBtnUp->y() + FBtnUp->height(), FBtnDown->y());
    for (int i = 0; i < count; ++i) {
        QToolButton *b = FButtons[i + 1];
        // A negative top marks a button that is not to be shown at the current scroll position.
        if (l.Tops[i] >= 0) {
            b->move(3, l.Tops[i]);
            b->show();
        } else {
            b->hide();
        }
    }
    FBtnUp->setEnabled(l.UpEnabled);
    FBtnDown->setEnabled(l.DownEnabled);
    FBusy = false;
}

// The result is null without a session, and also when the page editor is not a
// TDQReportPageEditor; callers must test it.
TDQReportPageEditor *TDQToolbarComponent::Editor() const
{
    return FSession ? dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor()) : nullptr;
}

void TDQToolbarComponent::CreateObjects(TDQDesignPageKind Kind)
{
    const int k = DQPalettePageKind(Kind);
    // Page kinds that map to the same palette keep their buttons, scroll position and tool.
    if (k == FOldPageType)
        return;
    FOldPageType = k;
    // The tool is dropped before the buttons go, as the new palette need not offer it.
    if (TDQReportPageEditor *e = Editor())
        e->ChooseTool(dqtlNone);
    qDeleteAll(FButtons);
    FButtons.clear();
    FFirstShown = 0;
    for (const TDQPaletteButton &b : DQPaletteButtons(Kind)) {
        auto *button = new QToolButton(this);
        button->setFixedSize(28, 28);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setIconSize(QSize(24, 24));
        button->setIcon(DQPaletteGlyph(b.Glyph));
        button->setToolTip(DQLoadStr(b.Hint));
        // The tag is the link between button and tool: SyncTool, ChooseTool and ToolOfKind all
        // read it back from this property.
        button->setProperty("tag", b.Tag);
        button->setObjectName(b.Glyph);
        button->setProperty("group", b.Group);
        const QString group = b.Group;
        connect(button, &QToolButton::clicked, this, [this, button, group] {
            if (!group.isEmpty())
                OpenGroup(button, group);
            else
                ChooseTool(button->property("tag").toInt());
        });
        FButtons << button;
    }
    RefreshControls();
    SyncTool();
}

void TDQToolbarComponent::SyncTool()
{
    TDQReportPageEditor *e = Editor();
    const int tool = e ? e->SelectedTool() : dqtlNone;
    // A tool from dqtlAddIn upwards that has no button of its own was taken from the pop-up, so
    // the shape group's button is shown pressed in its place.
    bool inGroup = tool >= dqtlAddIn;
    for (QToolButton *b : FButtons)
        if (b->property("tag").toInt() == tool)
            inGroup = false;
    for (QToolButton *b : FButtons) {
        const int tag = b->property("tag").toInt();
        b->setChecked(tag == tool || (inGroup && tag == dqtlShapeGroup));
    }
}

// Returns false and leaves the tool alone when there is no page editor or the current palette does
// not offer Tag, either as a button or in the Shape pop-up.
bool TDQToolbarComponent::ChooseTool(int Tag)
{
    TDQReportPageEditor *e = Editor();
    if (!e)
        return false;
    bool offered = false;
    for (QToolButton *b : FButtons)
        offered = offered || b->property("tag").toInt() == Tag;
    // Pop-up entries have no button, so they are looked up here; ToolOfKind yields a shape's tag
    // only while the group button is on the palette.
    for (const TDQPaletteButton &g : DQPaletteGroup(QStringLiteral("Shape")))
        offered = offered || (g.Tag == Tag && ToolOfKind(QStringLiteral("Shape")) >= 0);
    if (!offered)
        return false;
    e->ChooseTool(Tag);
    // A click has already toggled the checkable button, so its state is set again from the
    // editor's tool.
    SyncTool();
    return true;
}

// Gives the tag for a kind by name, or dqtlNone if this palette does not offer it. The built-in
// kinds need their own button; Line and Shape need the group button.
int TDQToolbarComponent::ToolOfKind(const QString &Kind) const
{
    int builtin = Kind == QStringLiteral("Memo")        ? dqtlMemo
                  : Kind == QStringLiteral("Picture")   ? dqtlPicture
                  : Kind == QStringLiteral("SubReport") ? dqtlSubReport
                  : Kind == QStringLiteral("CalcMemo")  ? dqtlCalcMemo
                  : Kind == QStringLiteral("Band")      ? dqtlBand
                                                        : dqtlNone;
    bool hasShape = false;
    for (QToolButton *b : FButtons) {
        const int tag = b->property("tag").toInt();
        if (builtin != dqtlNone && tag == builtin)
            return tag;
        hasShape = hasShape || tag == dqtlShapeGroup;
    }
    if (builtin != dqtlNone || !hasShape)
        return dqtlNone;
    // Line and Shape: the first entry of the group's pop-up of that kind.
    for (const TDQPaletteButton &g : DQPaletteGroup(QStringLiteral("Shape"))) {
        const bool line = DQIsLineTool(g.Tag);
        if ((Kind == QStringLiteral("Line") && line) || (Kind == QStringLiteral("Shape") && !line))
            return g.Tag;
    }
    return dqtlNone;
}

void TDQToolbarComponent::OpenGroup(QToolButton *Button, const QString &Group)
{
    if (TDQReportPageEditor *e = Editor())
        e->ChooseTool(dqtlNone);
    // Clearing deletes the actions of the last opening together with their connections.
    FGroupMenu->clear();
    for (const TDQPaletteButton &g : DQPaletteGroup(Group)) {
        QString caption = DQLoadStr(g.Hint);
        // An add-in without a hint text is captioned with its class name; its index is the tag
        // less dqtlAddIn.
        if (caption.isEmpty())
            if (TDQAddInObjectInfo *info = DQAddIns(g.Tag - dqtlAddIn); info && info->FClassRef)
                caption = info->FClassRef->ClassName();
        QAction *a = FGroupMenu->addAction(DQPaletteGlyph(g.Glyph), caption);
        const int tag = g.Tag;
        connect(a, &QAction::triggered, this, [this, tag] { ChooseTool(tag); });
    }
    Button->setChecked(true);
    // The buttons are square, so the height serves as width and the menu opens at the button's
    // right edge. popup returns at once, without waiting for a choice.
    FGroupMenu->popup(mapToGlobal(QPoint(Button->x() + Button->height(), Button->y())));
    // When the menu closes without a choice, SyncTool releases the group button. The connection is
    // single-shot, so repeated openings do not pile up handlers.
    connect(FGroupMenu, &QMenu::aboutToHide, this, [this] { SyncTool(); }, Qt::SingleShotConnection);
}

/*
 * Holds tool buttons and tool windows and keeps the sizes around them in step. The toolbar filters
 * its children's events and sets its width from them, except between BeginUpdate and EndUpdate. A
 * dock site stacks windows in a vertical layout: DockOver records a size, DockDrop takes the
 * window in, and DoUnDock returns it to its owner as a floating tool window. The splitter changes
 * the site's width, and the site in turn places the splitter through SetSplitterPosition. The
 * owner set with DQSetOwner outlasts these changes of Qt parent and decides where a window may
 * dock.
 */
#include "platform/widgets/DockToolbar.h"

#include <QApplication>
#include <QChildEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/gui/Colors.h"
#include "platform/widgets/ButtonGlyph.h"

void DQSetOwner(QWidget *control, QObject *owner)
{
    if (!control)
        return;
    control->setProperty("dqOwner", QVariant::fromValue<QObject *>(owner));
    // The control is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted control.
    if (owner) // never a dangling owner
        QObject::connect(owner, &QObject::destroyed, control, [control] { control->setProperty("dqOwner", QVariant()); });
}

QObject *DQOwner(const QWidget *control)
{
    if (!control)
        return nullptr;
    // A property that was never set, or was cleared by the owner's destruction, reads as an
    // invalid variant and gives null.
    const QVariant v = control->property("dqOwner");
    return v.isValid() ? v.value<QObject *>() : nullptr;
}

// --- toolbar -------------------------------------------------------------

TDQDockableToolbar::TDQDockableToolbar(QWidget *parent) : QWidget(parent)
{
    resize(0, 26);
}

void TDQDockableToolbar::BeginUpdate()
{
    hide();
    ++FUpdating;
}

void TDQDockableToolbar::EndUpdate()
{
    if (FUpdating > 0)
        --FUpdating;
    // Pairs may nest: after two BeginUpdate calls the first EndUpdate leaves the counter at 1 and
    // measures nothing, the second reaches 0 and aligns.
    if (FUpdating == 0)
        AlignControls();
    show();
}

// Compares left edges and returns the right edge of the control that starts furthest right; an
// empty toolbar gives 0. Controls at x 1 and x 25, each 23 wide, give 48. isHidden looks at the
// control's own state, so this also works while the toolbar itself is hidden by BeginUpdate.
int TDQDockableToolbar::GetRightMostControlPos() const
{
    const QWidget *candidate = nullptr;
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow())
            continue;
        if (!candidate)
            candidate = w;
        else if (!w->isHidden() && w->x() > candidate->x())
            candidate = w;
    }
    return candidate ? candidate->x() + candidate->width() : 0;
}

void TDQDockableToolbar::AddControl(QWidget *control)
{
    if (!control)
        return;
    // The place is worked out before the control becomes a child, so that it is not measured
    // against itself. The first control of an empty toolbar lands at x 1.
    control->move(GetRightMostControlPos() + 1, control->y());
    control->setParent(this);
    // Changing the parent hides a widget, so it has to be shown again.
    control->show();
    AlignControls();
}

void TDQDockableToolbar::AlignControls()
{
    if (FUpdating > 0)
        return;
    resize(GetRightMostControlPos(), height());
}

bool TDQDockableToolbar::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // From here on eventFilter hears of the control's moves, resizes, shows and hides, whether
        // it came through AddControl or was created with the toolbar as parent.
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            w->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        AlignControls();
    }
    return QWidget::event(event);
}

bool TDQDockableToolbar::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The filter is not taken off a control that moves to another parent, so strangers are
        // sorted out here. AlignControls resizes the toolbar and not the children, so it does not
        // set off this case again.
        if (watched->parent() == this)
            AlignControls();
        break;
    default:
        break;
    }
    // False lets the control handle the event as usual.
    return false;
}

void TDQDockableToolbar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ColorToQColor(clBtnFace));
}

TDQToolBarPanel::TDQToolBarPanel(QWidget *parent) : QWidget(parent)
{
    resize(24, 22);
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDQToolBarPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ColorToQColor(clBtnFace));
}

TDQToolbarSep::TDQToolbarSep(QWidget *parent) : QWidget(parent)
{
    resize(8, 22);
}

void TDQToolbarSep::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clBtnFace));
    // At the initial width of 8 the shadow line is at x 3 and the highlight at x 4, which together
    // look like a groove.
    const int x = width() / 2 - 1;
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawLine(x, 1, x, height() - 2);
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawLine(x + 1, 1, x + 1, height() - 2);
}

// --- splitter --------------------------------------------------------------

TDockSplitter::TDockSplitter(TDQDockSite *site, QWidget *parent) : QWidget(parent), FDockSite(site)
{
    // Without tracking, move events come only while a button is held, and the grip could not light
    // up under a hovering pointer.
    setMouseTracking(true);
    resize(6, 10);
    hide();
}

// Both limits are exclusive: at height 100 the grip takes y from 31 to 69.
bool TDockSplitter::OnGrip(int y) const
{
    const int mid = height() / 2;
    return mid - 20 < y && y < mid + 20;
}

void TDockSplitter::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool wasIn = FMouseIn;
    if (OnGrip(pos.y()) && !FDown) {
        FMouseIn = true;
        setCursor(Qt::PointingHandCursor);
    } else {
        FMouseIn = false;
        setCursor(Qt::SplitHCursor);
        if (FDown) {
            // The splitter travels with the site's edge, so dx is the step since the last move and
            // not the whole drag. With the press at x 2 and the pointer now at 12, a left site of
            // 100 becomes 110 and a right one 90.
            const int dx = pos.x() - FDragStart;
            FDockSite->SetAutoSize(false);
            FDockSite->SetSiteWidth(std::max(0, FDockSite->Align() == dqalRight ? FDockSite->width() - dx
                                                                                   : FDockSite->width() + dx));
            // Switching this back on fits the site to its widest visible window, so a window that
            // cannot shrink as far as the drag asks pushes the edge back out.
            FDockSite->SetAutoSize(true);
        }
    }
    if (wasIn != FMouseIn)
        update();
}

void TDockSplitter::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FDown = true;
    FDragStart = pos.x();
    if (!OnGrip(pos.y()))
        return;
    // A press on the grip folds the site away or brings it back.
    FDown = false;
    // A site of 180 saves 180 and goes to 0; the next press finds 0 and asks for 180 again.
    // Automatic width stays off while folded, as switching it on would widen the site to its
    // windows at once.
    if (FDockSite->width() > 10) {
        FDockSite->SetSavedSize(FDockSite->width());
        FDockSite->SetAutoSize(false);
        FDockSite->SetSiteWidth(0);
    } else {
        FDockSite->SetAutoSize(false);
        FDockSite->SetSiteWidth(FDockSite->SavedSize());
        FDockSite->SetAutoSize(true);
    }
    FDockSite->SetSplitterPosition();
}

void TDockSplitter::mouseReleaseEvent(QMouseEvent *) { FDown = false; }

void TDockSplitter::leaveEvent(QEvent *)
{
    FMouseIn = false;
    update();
}

void TDockSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clBtnFace));
    // Eleven dots at a step of 3 take 33 rows, the height of the highlight: at height 100 it
    // starts at y 35. Each dot is a white pixel with three grey ones around it.
    const int mid = height() / 2, top = mid - 15;
    if (FMouseIn)
        p.fillRect(QRect(0, top, width(), mid + 18 - top), ColorToQColor(BlendColors(clHighlight, clWindow, 0.6)));
    for (int i = 0; i < 11; ++i) {
        const int y = top + 3 * i;
        p.setPen(Qt::white);
        p.drawPoint(2, y);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawPoint(3, y);
        p.drawPoint(2, y + 1);
        p.drawPoint(3, y + 1);
    }
}

// --- dock site -------------------------------------------------------------

TDQDockSite::TDQDockSite(QWidget *parent) : QWidget(parent), FLayout(new QVBoxLayout(this))
{
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    resize(10, 10);
    // The splitter lies beside the site, where a child would be clipped, so it gets the site's
    // parent.
    FSplitter = new TDockSplitter(this, parent);
}

TDQDockSite::~TDQDockSite()
{
    // The splitter lives with the site's parent; it goes with the site.
    delete FSplitter;
}

void TDQDockSite::SetAlign(TDQAlign value)
{
    FAlign = value;
    SetSplitterPosition();
}

void TDQDockSite::SetAutoSize(bool value)
{
    FAutoSize = value;
    if (value)
        ApplyAutoSize();
}

void TDQDockSite::ApplyAutoSize()
{
    // The -1 stands for no visible window, in which case the site keeps its width. Windows of 120
    // and 180 make the site 180, and SetSiteWidth then widens the first to match.
    int widest = -1;
    for (const auto &c : FClients)
        if (c && !c->isHidden())
            widest = std::max(widest, c->width());
    if (widest >= 0)
        SetSiteWidth(widest);
}

void TDQDockSite::SetSiteWidth(int value)
{
    // The limit comes first and the floor of 0 after it, so a negative limit also ends as 0. The
    // windows get the limited value: 300 asked with a limit of 250 makes them 250.
    if (FWidthLimit)
        value = std::min(value, FWidthLimit());
    resize(std::max(0, value), height());
    // Docked windows fill the site across (a folded site leaves them be).
    if (value > 0)
        for (const auto &c : FClients)
            if (c)
                c->resize(value, c->height());
    // A hidden site gets its resize event only when shown, so the splitter is placed here as well.
    if (!FDontUpdate)
        SetSplitterPosition();
}

void TDQDockSite::SetSplitterPosition()
{
    if (!FSplitter)
        return;
    // The site may have been given another parent since its construction, and x() and y() below
    // are relative to the current one.
    if (FSplitter->parentWidget() != parentWidget())
        FSplitter->setParent(parentWidget());
    bool anyVisible = false;
    for (const auto &c : FClients)
        anyVisible = anyVisible || (c && !c->isHidden());
    // The site's width plays no part, so a folded site keeps its splitter and can be opened again.
    FSplitter->setVisible(anyVisible);
    // At x 0 and width 200 a left site has its splitter at 200; a right site at x 600 has it at
    // 594.
    const int left = FAlign == dqalRight ? x() - 6 : x() + width();
    FSplitter->setGeometry(left, y(), 6, std::max(height(), 1));
}

void TDQDockSite::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!FDontUpdate)
        SetSplitterPosition();
}

void TDQDockSite::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!FDontUpdate)
        SetSplitterPosition();
}

void TDQDockSite::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ColorToQColor(clBtnFace));
}

bool TDQDockSite::Accepts(QWidget *control) const
{
    // Tool windows of another form stay out of this form's sites.
    QObject *owner = DQOwner(control);
    if (!FTopParentWin || !owner)
        return true;
    // Forms are matched by object name, not by pointer. A control without an owner, or a site
    // without a top window, has passed above.
    return owner->objectName() == FTopParentWin->objectName();
}

bool TDQDockSite::DockOver(QWidget *control)
{
    if (!control || !Accepts(control))
        return false;
    FPanelSize = (FAlign == dqalLeft || FAlign == dqalRight) ? control->width() : control->height();
    return true;
}

bool TDQDockSite::DockDrop(QWidget *control)
{
    if (!control || !Accepts(control))
        return false;
    // Read before docking, since the layout may change the width; it serves when no DockOver has
    // recorded a size.
    const int controlWidth = control->width();
    control->setParent(this);
    control->setWindowFlags(Qt::Widget);
    FLayout->addWidget(control);
    control->show();
    if (!FClients.contains(control))
        FClients.append(control);
    if (FPanelSize < 1)
        FPanelSize = controlWidth;
    FAutoSize = false;
    SetSiteWidth(FPanelSize);
    if ((FAlign == dqalLeft || FAlign == dqalRight) && width() < FPanelSize)
        control->resize(FPanelSize, control->height());
    SetSplitterPosition();
    return true;
}

bool TDQDockSite::DoUnDock(QWidget *newTarget, QWidget *control)
{
    if (newTarget && DQOwner(newTarget) != DQOwner(this))
        return false;
    FClients.removeAll(nullptr);
    // Counted after dead pointers are dropped but before the control leaves, so 1 means the last
    // window is going.
    const int count = int(FClients.size()); // the leaving control still counts
    FAutoSize = true;
    if (control && FClients.contains(control)) {
        FLayout->removeWidget(control);
        FClients.removeAll(control);
        QWidget *home = qobject_cast<QWidget *>(DQOwner(control));
        // Qt::Tool makes it a window of its own again, attached to its owner when that is a
        // widget. Changing the parent hides it, and nothing here shows it.
        control->setParent(home ? home : nullptr, Qt::Tool);
    }
    if (count <= 1) {
        FAutoSize = false;
        // Keeps the resize from placing the splitter again while it is being put away.
        FDontUpdate = true;
        resize(0, height());
        FSplitter->hide();
        FSplitter->resize(0, FSplitter->height());
        FDontUpdate = false;
    }
    return true;
}

QWidget *TDQDockSite::ReloadDockedControl(const QString &controlName) const
{
    if (!controlName.isEmpty() && FTopParentWin) {
        const auto components = FTopParentWin->findChildren<QWidget *>();
        for (QWidget *w : components) {
            // Part of a name is enough here, and the first match decides: if it is hidden the
            // result is null, with no search beyond the form.
            if (w->objectName().contains(controlName))
                return w->isHidden() ? nullptr : w;
        }
    }
    // Outside the form the whole name must match, but a hidden widget counts.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == controlName && !controlName.isEmpty())
            return w;
    return nullptr;
}

// --- menu items ------------------------------------------------------------

TDQMenuItem::TDQMenuItem(QObject *parent) : QAction(parent) {}

void TDQMenuItem::AddToMenu(QMenuBar *parent)
{
    if (parent)
        parent->addAction(this);
}

void TDQMenuItem::AddToMenu(QMenu *parent)
{
    if (parent)
        parent->addAction(this);
}

void TDQMenuItem::AddToMenu(TDQMenuItem *parent)
{
    if (!parent)
        return;
    if (!parent->menu()) {
        // QAction::setMenu does not take ownership, so the item keeps the menu itself. The title
        // is the item's text at this moment, and later sub-items reuse the menu.
        parent->FSubMenu = std::make_unique<QMenu>(parent->text());
        parent->setMenu(parent->FSubMenu.get());
    }
    parent->menu()->addAction(this);
}

TDQSeparatorMenuItem::TDQSeparatorMenuItem(QObject *parent) : TDQMenuItem(parent)
{
    setText(QStringLiteral("-"));
    setSeparator(true);
}

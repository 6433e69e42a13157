#include "report/designerui/ToolDocking.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSizeGrip>
#include <QWindow>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/gui/Colors.h"
#include "platform/widgets/DockToolbar.h"

namespace {

// How near (pixels) a floating window's edge must come to the page area's
// edge to dock, and how long it must rest there (ms).
constexpr int DockSnapDistance = 16;
constexpr int DockRestMs = 400;
constexpr int DockCaptionHeight = 18;
// A tool window's window flags and bounds while it floated, kept on it
// while it is docked.
constexpr const char *FloatFlagsProperty = "dqFloatFlags";
constexpr const char *FloatBoundsProperty = "dqFloatBounds";

// What a dock site holds for one tool window: the strip and the window.
// A double click on the strip rolls the window up to the strip and back:
// docked, this strip is the only caption the program gets mouse events from.
class TDockToolFrame : public QWidget
{
public:
    TDockToolFrame(TDQDockHost *Host, QWidget *Tool);
    bool RolledUp() const { return FRolledUp; }
    // A site's layout would centre rolled-up windows in the room no window
    // takes; they keep to the top unless an unrolled window takes the room.
    static void AlignRolled(QWidget *Site)
    {
        auto *box = Site ? Site->layout() : nullptr;
        if (!box)
            return;
        QList<TDockToolFrame *> frames;
        bool anyOpen = false;
        for (int i = 0; i < box->count(); ++i)
            if (auto *frame = dynamic_cast<TDockToolFrame *>(box->itemAt(i)->widget())) {
                frames << frame;
                anyOpen = anyOpen || (!frame->isHidden() && !frame->FRolledUp);
            }
        for (TDockToolFrame *frame : frames)
            box->setAlignment(frame, frame->FRolledUp && !anyOpen ? Qt::AlignTop : Qt::Alignment());
    }
    void ToggleRollUp()
    {
        if (FRolledUp)
            RollDown();
        else
            RollUp();
    }
    void RollUp()
    {
        if (FRolledUp || !FTool)
            return;
        FRolledUp = true;
        FSaveHeight = height();
        FToolMin = FTool->minimumHeight();
        FToolMax = FTool->maximumHeight();
        // The window stays shown (hiding it would close it); it only gets
        // no room below the strip.
        FTool->setFixedHeight(0);
        setFixedHeight(DockCaptionHeight);
        AlignRolled(parentWidget());
    }
    void RollDown()
    {
        if (!FRolledUp)
            return;
        FRolledUp = false;
        if (FTool) {
            FTool->setMinimumHeight(FToolMin);
            FTool->setMaximumHeight(FToolMax);
        }
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), FSaveHeight);
        AlignRolled(parentWidget());
        // Heights read right after (the settings) are the window's own.
        if (parentWidget() && parentWidget()->layout())
            parentWidget()->layout()->activate();
        layout()->activate();
        // and its splitters have their heights back.
        if (FTool && FTool->layout())
            FTool->layout()->activate();
    }

private:
    QPointer<QWidget> FTool;
    bool FRolledUp = false;
    int FSaveHeight = 0, FToolMin = 0, FToolMax = QWIDGETSIZE_MAX;
};

// The strip above a docked tool window: its title, and a cross that hides
// it; a drag on it floats the window. A floating tool window has the same
// strip at its top instead of the window manager's title bar: a drag on it
// moves the window, and a double click rolls the window up to it and back.
class TDockCaptionStrip : public QWidget
{
public:
    TDockCaptionStrip(TDQDockHost *Host, QWidget *Tool, QWidget *Parent, bool Floating = false)
        : QWidget(Parent), FHost(Host), FTool(Tool), FFloating(Floating)
    {
        setObjectName(Floating ? QStringLiteral("FloatCaption") : QStringLiteral("DockCaption"));
        setFixedHeight(DockCaptionHeight);
        setCursor(Qt::SizeAllCursor);
        if (Floating) {
            // It spans the window's top, above what the window lays out.
            Parent->installEventFilter(this);
            setGeometry(0, 0, Parent->width(), DockCaptionHeight);
            raise();
        }
    }
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == parentWidget() && Event->type() == QEvent::Resize) {
            QWidget *tool = parentWidget();
            setGeometry(0, 0, tool->width(), DockCaptionHeight);
            raise();
            if (auto *grip = tool->findChild<QWidget *>(QStringLiteral("FloatGrip"), Qt::FindDirectChildrenOnly)) {
                grip->move(tool->width() - grip->width(), tool->height() - grip->height());
                grip->raise();
            }
        }
        return QWidget::eventFilter(Watched, Event);
    }
    QRect CloseBox() const { return QRect(width() - DockCaptionHeight, 0, DockCaptionHeight, DockCaptionHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ColorToQColor(clBtnFace));
        p.setPen(ColorToQColor(clBtnShadow));
        p.drawLine(0, height() - 1, width(), height() - 1);
        p.setPen(palette().color(QPalette::WindowText));
        const QString title = FTool ? FTool->windowTitle() : QString();
        p.drawText(rect().adjusted(4, 0, -DockCaptionHeight, -1), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, width() - DockCaptionHeight - 4)));
        const QRect x = CloseBox().adjusted(5, 5, -5, -5);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    }
    void mousePressEvent(QMouseEvent *Event) override
    {
        if (Event->button() != Qt::LeftButton)
            return;
        if (CloseBox().contains(Event->position().toPoint())) {
            if (FTool)
                FTool->hide();
            return;
        }
        FPressed = true;
        FPressAt = Event->globalPosition().toPoint();
        FOffset = Event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *Event) override
    {
        if (!FPressed || !(Event->buttons() & Qt::LeftButton))
            return;
        const QPoint at = Event->globalPosition().toPoint();
        if ((at - FPressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        if (FFloating) {
            // The window follows the mouse (the window manager moves it
            // where it can, as it moves a title bar).
            if (!FMoving && FTool && FTool->windowHandle() && FTool->windowHandle()->startSystemMove()) {
                FPressed = false;
                return;
            }
            FMoving = true;
            if (FTool)
                FTool->move(at - FOffset - mapTo(FTool, QPoint(0, 0)));
            return;
        }
        FPressed = false;
        if (FHost && FTool)
            FHost->Float(FTool, at - FOffset);
    }
    void mouseReleaseEvent(QMouseEvent *) override { FPressed = FMoving = false; }
    void mouseDoubleClickEvent(QMouseEvent *Event) override
    {
        if (Event->button() != Qt::LeftButton || CloseBox().contains(Event->position().toPoint()))
            return;
        FPressed = FMoving = false;
        if (auto *frame = dynamic_cast<TDockToolFrame *>(parentWidget())) {
            frame->ToggleRollUp();
        } else if (FTool) {
            // The window rolls up as on its title bar's double click.
            QMouseEvent title(QEvent::NonClientAreaMouseButtonDblClick, Event->position(), Event->scenePosition(),
                              Event->globalPosition(), Qt::LeftButton, Qt::LeftButton, Event->modifiers());
            QApplication::sendEvent(FTool, &title);
        }
    }

private:
    QPointer<TDQDockHost> FHost;
    QPointer<QWidget> FTool;
    bool FFloating;
    bool FPressed = false, FMoving = false;
    QPoint FPressAt, FOffset;
};

// A floating tool window draws its own caption strip: frameless, moved by
// the strip, resized by a grip in its bottom right corner.
constexpr Qt::WindowFlags FloatingToolFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

void AddFloatingCaption(TDQDockHost *Host, QWidget *Tool)
{
    if (Tool->findChild<TDockCaptionStrip *>(QStringLiteral("FloatCaption"), Qt::FindDirectChildrenOnly))
        return;
    const QMargins m = Tool->contentsMargins();
    Tool->setContentsMargins(m.left(), DockCaptionHeight, m.right(), m.bottom());
    auto *strip = new TDockCaptionStrip(Host, Tool, Tool, true);
    strip->show();
    auto *grip = new QSizeGrip(Tool);
    grip->setObjectName(QStringLiteral("FloatGrip"));
    grip->resize(grip->sizeHint());
    grip->move(Tool->width() - grip->width(), Tool->height() - grip->height());
    grip->show();
    grip->raise();
}

void RemoveFloatingCaption(QWidget *Tool)
{
    delete Tool->findChild<TDockCaptionStrip *>(QStringLiteral("FloatCaption"), Qt::FindDirectChildrenOnly);
    delete Tool->findChild<QSizeGrip *>(QStringLiteral("FloatGrip"), Qt::FindDirectChildrenOnly);
    const QMargins m = Tool->contentsMargins();
    Tool->setContentsMargins(m.left(), 0, m.right(), m.bottom());
}

TDockToolFrame::TDockToolFrame(TDQDockHost *Host, QWidget *Tool) : FTool(Tool)
{
    {
        setObjectName(QStringLiteral("DockFrame_") + Tool->objectName());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new TDockCaptionStrip(Host, Tool, this));
        const bool hidden = Tool->isHidden();
        Tool->setParent(this, Qt::Widget);
        layout->addWidget(Tool, 1);
        Tool->setVisible(!hidden);
        setVisible(!hidden);
    }
}

} // namespace

TDQDockHost::TDQDockHost(QWidget *Owner, QWidget *Client, QWidget *Parent)
    : QWidget(Parent), FOwner(Owner), FClient(Client), FLeft(new TDQDockSite(this)), FRight(new TDQDockSite(this))
{
    setObjectName(QStringLiteral("DockHost"));
    FClient->setParent(this);
    FLeft->setObjectName(QStringLiteral("Dock971"));
    FRight->setObjectName(QStringLiteral("Dock972"));
    FLeft->SetAlign(dqalLeft);
    FRight->SetAlign(dqalRight);
    for (TDQDockSite *site : {FLeft, FRight}) {
        site->SetTopParentWin(Owner);
        DQSetOwner(site, Owner);
        site->SetAutoSize(false);
        site->resize(0, height());
        site->installEventFilter(this);
        site->Splitter()->installEventFilter(this);
        site->SetWidthLimit([this, site] { return RoomFor(site); });
    }
    FRestTimer.setSingleShot(true);
    FRestTimer.setInterval(DockRestMs);
    connect(&FRestTimer, &QTimer::timeout, this, [this] { DockRestingWindow(); });
    LayOutSites();
}

TDQDockSite *TDQDockHost::SiteNamed(const QString &Name) const
{
    for (TDQDockSite *site : {FLeft, FRight})
        if (!Name.isEmpty() && site->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return site;
    return nullptr;
}

TDQDockSite *TDQDockHost::HostSite(const QWidget *Tool)
{
    QWidget *frame = Tool ? Tool->parentWidget() : nullptr;
    if (!dynamic_cast<TDockToolFrame *>(frame))
        return nullptr;
    return dynamic_cast<TDQDockSite *>(frame->parentWidget());
}

bool TDQDockHost::Dock(QWidget *Tool, TDQDockSite *Site)
{
    if (!Tool || !Site || (Site != FLeft && Site != FRight))
        return false;
    TDQDockSite *old = HostSite(Tool);
    if (old == Site)
        return true;
    FRestTimer.stop();
    const bool hidden = Tool->isHidden();
    QWidget *frame = nullptr;
    int width = Tool->width();
    // Until its site lays it out, the window keeps its height under the strip.
    int height = Tool->height() + DockCaptionHeight;
    bool made = false;
    if (old) {
        frame = Tool->parentWidget();
        width = frame->width() > 0 ? frame->width() : old->SavedSize();
        height = frame->height();
        old->DoUnDock(Site, frame);
    } else {
        if (Tool->isWindow()) {
            Tool->setProperty(FloatFlagsProperty, int(Tool->windowFlags()));
            Tool->setProperty(FloatBoundsProperty, Tool->geometry());
        }
        // Docked, the site's strip is its caption.
        RemoveFloatingCaption(Tool);
        frame = new TDockToolFrame(this, Tool);
        DQSetOwner(frame, FOwner);
        made = true;
    }
    // Docked, it leaves the page area at least half of the room.
    width = DockedWidth(width);
    frame->resize(std::max(width, 1), height);
    if (!Site->DockOver(frame) || !Site->DockDrop(frame)) {
        if (made)
            Float(Tool, Tool->property(FloatBoundsProperty).toRect().topLeft());
        return false;
    }
    Tool->removeEventFilter(this);
    Tool->installEventFilter(this);
    Site->SetAutoSize(false);
    Site->SetSavedSize(std::max(width, 1));
    DockedShown(Tool, !hidden);
    LayOutSites();
    return true;
}

int TDQDockHost::DockedWidth(int Width) const
{
    // Places the settings give back are taken as they were kept (the host
    // may not have its size yet).
    return !FApplying && isVisible() && width() > 1 ? std::min(Width, width() / 2) : Width;
}

int TDQDockHost::RoomFor(const TDQDockSite *Site) const
{
    if (FLaying || FApplying || !isVisible() || width() <= 1)
        return std::numeric_limits<int>::max();
    const TDQDockSite *other = Site == FLeft ? FRight : FLeft;
    return std::max(0, width() / 2 - other->width());
}

void TDQDockHost::Float(QWidget *Tool, const QPoint &GlobalTopLeft)
{
    TDQDockSite *site = HostSite(Tool);
    if (!site)
        return;
    // Floated, the window has its own height again.
    RollDown(Tool);
    QWidget *frame = Tool->parentWidget();
    const bool hidden = Tool->isHidden();
    const int docked = frame->width();
    site->DoUnDock(nullptr, frame);
    const QVariant flags = Tool->property(FloatFlagsProperty);
    Tool->setParent(FOwner, (flags.isValid() ? Qt::WindowFlags(flags.toInt()) : FloatingToolFlags) |
                                Qt::FramelessWindowHint);
    AddFloatingCaption(this, Tool);
    QRect bounds = Tool->property(FloatBoundsProperty).toRect();
    if (bounds.isEmpty())
        bounds = QRect(0, 0, std::max(docked, 100), std::max(Tool->height(), 100));
    bounds.moveTopLeft(GlobalTopLeft);
    // Floated, the window fits the screen it is dropped on: the height it
    // had docked beside a tall designer may be more than the screen holds.
    QScreen *screen = QGuiApplication::screenAt(GlobalTopLeft);
    if (!screen)
        screen = FOwner ? FOwner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        bounds.setSize(bounds.size().boundedTo(avail.size()));
        // It stays where it was let go and ends at the screen's bottom; let
        // go too low for a usable window, it moves up instead.
        constexpr int Usable = 150;
        const int room = avail.bottom() + 1 - bounds.top();
        if (room >= std::min(Usable, bounds.height()))
            bounds.setHeight(std::min(bounds.height(), room));
        else
            bounds.moveTop(avail.bottom() + 1 - bounds.height());
    }
    FApplying = true;
    Tool->setGeometry(bounds);
    Tool->setVisible(!hidden);
    FApplying = false;
    frame->deleteLater();
    // Another window still docked there keeps the site open.
    bool anyLeft = false;
    for (int i = 0; i < site->DockClientCount(); ++i)
        anyLeft = anyLeft || (site->DockClient(i) && site->DockClient(i) != frame && !site->DockClient(i)->isHidden());
    if (!anyLeft) {
        site->SetAutoSize(false);
        site->SetSiteWidth(0);
    }
    site->SetSplitterPosition();
    LayOutSites();
}

void TDQDockHost::Watch(QWidget *Tool)
{
    if (!Tool)
        return;
    Tool->removeEventFilter(this);
    Tool->installEventFilter(this);
    // Floating, it has the program's caption strip instead of the window
    // manager's title bar, whose double click the program never gets.
    if (Tool->isWindow()) {
        if (!Tool->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            const bool shown = Tool->isVisible();
            const QRect bounds = Tool->geometry();
            Tool->setWindowFlags(Tool->windowFlags() | Qt::FramelessWindowHint);
            Tool->setGeometry(bounds);
            if (shown)
                Tool->show();
        }
        AddFloatingCaption(this, Tool);
    }
}

TDQDockSite *TDQDockHost::SiteAt(const QRect &GlobalFrame) const
{
    if (!isVisible())
        return nullptr;
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    const int middle = GlobalFrame.center().y();
    if (middle < area.top() || middle > area.bottom())
        return nullptr;
    if (std::abs(GlobalFrame.left() - area.left()) <= DockSnapDistance)
        return FLeft;
    if (std::abs(GlobalFrame.right() - area.right()) <= DockSnapDistance)
        return FRight;
    return nullptr;
}

void TDQDockHost::DockRestingWindow()
{
    FRestTimer.stop();
    QWidget *tool = FResting;
    FResting = nullptr;
    if (!tool || !tool->isWindow() || !tool->isVisible())
        return;
    if (TDQDockSite *site = SiteAt(tool->frameGeometry()))
        Dock(tool, site);
}

void TDQDockHost::RollDown(QWidget *Tool)
{
    if (HostSite(Tool))
        static_cast<TDockToolFrame *>(Tool->parentWidget())->RollDown();
}

bool TDQDockHost::RolledUp(const QWidget *Tool)
{
    return HostSite(Tool) && static_cast<const TDockToolFrame *>(Tool->parentWidget())->RolledUp();
}

void TDQDockHost::GetPlacement(QWidget *Tool, TDQToolWindowPlacement &P) const
{
    if (TDQDockSite *site = HostSite(Tool)) {
        // A rolled-up window is kept at its full height.
        RollDown(Tool);
        QRect bounds = Tool->property(FloatBoundsProperty).toRect();
        const int width = Tool->parentWidget()->isHidden() ? site->SavedSize() : Tool->parentWidget()->width();
        if (bounds.isEmpty())
            bounds = QRect(Tool->mapToGlobal(QPoint(0, 0)), Tool->size());
        P.Left = bounds.x();
        P.Top = bounds.y();
        P.Width = width;
        // Its docked height: the splitters kept with it are measured in it.
        P.Height = !Tool->isHidden() && Tool->height() > 0 ? Tool->height() : bounds.height();
        P.Maximized = false;
        P.DockName = site->objectName();
        P.DockSiteWidth = site->SavedSize();
        return;
    }
    const QRect g = Tool->geometry();
    P.Left = g.x();
    P.Top = g.y();
    P.Width = g.width();
    P.Height = g.height();
    P.Maximized = Tool->isMaximized();
    P.DockName.clear();
    P.DockSiteWidth = -1;
}

void TDQDockHost::SetPlacement(QWidget *Tool, const TDQToolWindowPlacement &P)
{
    FApplying = true;
    TDQDockSite *site = SiteNamed(P.DockName);
    if (!P.Maximized) {
        const QRect bounds(P.Left, P.Top, P.Width, P.Height);
        if (HostSite(Tool)) {
            Tool->setProperty(FloatBoundsProperty, bounds);
        } else {
            Tool->setWindowState(Tool->windowState() & ~Qt::WindowMaximized);
            Tool->setGeometry(bounds);
        }
    }
    if (site) {
        Dock(Tool, site);
        if (!P.Maximized && P.Width > 0) {
            site->SetSavedSize(P.Width);
            if (!Tool->isHidden())
                site->SetSiteWidth(P.Width);
        }
    } else if (HostSite(Tool)) {
        Float(Tool, Tool->property(FloatBoundsProperty).toRect().topLeft());
    }
    FApplying = false;
    LayOutSites();
}

QList<TDQDockSitePlacement> TDQDockHost::SitePlacements() const
{
    QList<TDQDockSitePlacement> out;
    for (TDQDockSite *site : {FLeft, FRight}) {
        TDQDockSitePlacement p;
        p.Name = site->objectName();
        QStringList names;
        for (int i = 0; i < site->DockClientCount(); ++i)
            if (QWidget *frame = site->DockClient(i))
                names << frame->objectName().mid(QStringLiteral("DockFrame_").size());
        p.Layout = names.join(u';').toUtf8();
        p.Width = site->width();
        p.Height = site->height();
        p.Size = site->SavedSize();
        out << p;
    }
    return out;
}

void TDQDockHost::DockedShown(QWidget *Tool, bool Shown)
{
    TDQDockSite *site = HostSite(Tool);
    if (!site)
        return;
    QWidget *frame = Tool->parentWidget();
    if (Shown) {
        frame->show();
        site->SetAutoSize(false);
        site->SetSiteWidth(std::max(site->SavedSize(), 100));
    } else {
        if (frame->width() > 0 && !frame->isHidden())
            site->SetSavedSize(frame->width());
        frame->hide();
        bool anyShown = false;
        for (int i = 0; i < site->DockClientCount(); ++i)
            anyShown = anyShown || (site->DockClient(i) && !site->DockClient(i)->isHidden());
        if (!anyShown)
            site->SetSiteWidth(0);
    }
    site->SetSplitterPosition();
    LayOutSites();
}

void TDQDockHost::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    LayOutSites();
}

bool TDQDockHost::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *w = qobject_cast<QWidget *>(Watched);
    const QEvent::Type type = Event->type();
    if ((Watched == FLeft || Watched == FRight) && (type == QEvent::Resize || type == QEvent::Show)) {
        LayOutSites();
    } else if (w && (w == FLeft->Splitter() || w == FRight->Splitter()) &&
               (type == QEvent::Show || type == QEvent::Hide)) {
        LayOutSites();
    } else if (w && HostSite(w)) {
        // Hidden or shown by itself (also while the designer is hidden),
        // not with the whole designer.
        if (type == QEvent::HideToParent)
            DockedShown(w, false);
        else if (type == QEvent::ShowToParent)
            DockedShown(w, true);
    } else if (w && w->isWindow() && type == QEvent::Move && !FApplying && w->isVisible()) {
        // A floating window moved (the window manager drags it): it docks
        // when it comes to rest at an edge of the page area.
        if (SiteAt(w->frameGeometry())) {
            FResting = w;
            FRestTimer.start();
        } else if (FResting == w) {
            FRestTimer.stop();
            FResting = nullptr;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TDQDockHost::LayOutSites()
{
    if (FLaying)
        return;
    FLaying = true;
    const int h = height(), w = width();
    int lw = FLeft->width(), rw = FRight->width();
    // A window grown smaller narrows both sites alike, so that the page
    // area keeps at least half of the room.
    if (!FApplying && isVisible() && w > 1 && lw + rw > w / 2) {
        const int room = w / 2, total = lw + rw;
        lw = int(qint64(lw) * room / total);
        rw = room - lw;
        FLeft->SetSiteWidth(lw);
        FRight->SetSiteWidth(rw);
    }
    FLeft->setGeometry(0, 0, lw, h);
    FRight->setGeometry(w - rw, 0, rw, h);
    FLeft->SetSplitterPosition();
    FRight->SetSplitterPosition();
    TDockToolFrame::AlignRolled(FLeft);
    TDockToolFrame::AlignRolled(FRight);
    const int ls = FLeft->Splitter()->isHidden() ? 0 : 6;
    const int rs = FRight->Splitter()->isHidden() ? 0 : 6;
    FClient->setGeometry(lw + ls, 0, std::max(0, w - lw - ls - rw - rs), h);
    FLeft->Splitter()->raise();
    FRight->Splitter()->raise();
    FLaying = false;
}

#pragma once
// Containers for tool buttons and tool windows: the flat toolbar that keeps
// its controls where they were appended and sizes itself to them, the panel
// that holds an edit or combo box inside a toolbar, the separator, the dock
// site at a form's edge with the splitter that resizes or collapses it, and
// the menu items of the designer's menus.
#include <QAction>
#include <QPointer>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class QVBoxLayout;
class TDQDockSite;

// The component that owns a tool window (its form), kept apart from the Qt
// parent, which changes as the window is docked and undocked.
void DQSetOwner(QWidget *control, QObject *owner);
QObject *DQOwner(const QWidget *control);

class TDQDockableToolbar : public QWidget
{
public:
    explicit TDQDockableToolbar(QWidget *parent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    void AddControl(QWidget *control);
    int GetRightMostControlPos() const;
    // Arranges nothing: the width follows the right-most control.
    void AlignControls();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int FUpdating = 0;
};

class TDQToolBarPanel : public QWidget
{
public:
    explicit TDQToolBarPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TDQToolbarSep : public QWidget
{
public:
    explicit TDQToolbarSep(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

enum TDQAlign { dqalLeft, dqalRight, dqalTop, dqalBottom };

class TDockSplitter : public QWidget
{
public:
    TDockSplitter(TDQDockSite *site, QWidget *parent);
    bool MouseIn() const { return FMouseIn; }
    bool IsDown() const { return FDown; }
    // Whether a point lies on the grip in the middle.
    bool OnGrip(int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool FDown = false;
    TDQDockSite *FDockSite;
    bool FMouseIn = false;
    int FDragStart = 0;
};

class TDQDockSite : public QWidget
{
public:
    explicit TDQDockSite(QWidget *parent = nullptr);
    ~TDQDockSite() override;

    TDQAlign Align() const { return FAlign; }
    void SetAlign(TDQAlign value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    QWidget *TopParentWin() const { return FTopParentWin; }
    void SetTopParentWin(QWidget *value) { FTopParentWin = value; }
    int PanelSize() const { return FPanelSize; }
    int SavedSize() const { return FSavedSize; }
    void SetSavedSize(int value) { FSavedSize = value; }
    TDockSplitter *Splitter() const { return FSplitter; }
    int DockClientCount() const { return int(FClients.size()); }
    QWidget *DockClient(int i) const { return FClients.value(i); }

    // Changes the site's width (the splitter follows unless updates are
    // off), at most to the limit when one is set.
    void SetSiteWidth(int value);
    // The widest the site may become, asked at each change (null: none):
    // a drag of its splitter and the windows docked in it keep to it.
    void SetWidthLimit(std::function<int()> limit) { FWidthLimit = std::move(limit); }
    void SetSplitterPosition();

    // Docking: whether the control may be dropped here (learns its size),
    // the drop itself, and undocking towards `newTarget` (null: floating).
    bool DockOver(QWidget *control);
    bool DockDrop(QWidget *control);
    bool DoUnDock(QWidget *newTarget, QWidget *control);
    // The control a saved dock layout names.
    QWidget *ReloadDockedControl(const QString &controlName) const;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool Accepts(QWidget *control) const;
    void ApplyAutoSize();

    int FPanelSize = 0;
    int FSavedSize = 0;
    TDockSplitter *FSplitter = nullptr; // sibling: shares the site's parent
    QPointer<QWidget> FTopParentWin;
    bool FDontUpdate = false;
    TDQAlign FAlign = dqalLeft;
    bool FAutoSize = true;
    QList<QPointer<QWidget>> FClients;
    std::function<int()> FWidthLimit;
    QVBoxLayout *FLayout;
};

class TDQMenuItem : public QAction
{
public:
    explicit TDQMenuItem(QObject *parent = nullptr);
    void AddToMenu(QMenuBar *parent);
    void AddToMenu(QMenu *parent);
    // As a sub-item of another item (which gets a sub-menu when it has none).
    void AddToMenu(TDQMenuItem *parent);

private:
    std::unique_ptr<QMenu> FSubMenu;
};

class TDQSeparatorMenuItem : public TDQMenuItem
{
public:
    explicit TDQSeparatorMenuItem(QObject *parent = nullptr);
};

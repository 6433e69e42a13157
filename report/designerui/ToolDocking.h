#pragma once
// The designer's dock sites for its tool windows (the object inspector and
// the insert-fields window): "Dock971" on the left and "Dock972" on the
// right of the page area, under the page tabs. A floating tool window that
// comes to rest with its left edge on the page area's left edge (or its
// right edge on the right one) docks there. Docked, it sits under a caption
// strip with its title: a drag on the strip floats it again where the
// mouse lets go, the strip's cross hides it. A hidden docked window folds
// its site away and gets the site's width back when shown again.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "report/designer/DesignerSettings.h"

class TDQDockSite;

class TDQDockHost : public QWidget
{
public:
    // Owner: the designer window (the sites' top window and the tool
    // windows' owner); Client: what fills the space between the sites.
    TDQDockHost(QWidget *Owner, QWidget *Client, QWidget *Parent);

    TDQDockSite *LeftSite() const { return FLeft; }
    TDQDockSite *RightSite() const { return FRight; }
    // The site of that name ("Dock971", "Dock972"), or null.
    TDQDockSite *SiteNamed(const QString &Name) const;
    // The site holding a tool window, or null while it floats.
    static TDQDockSite *HostSite(const QWidget *Tool);
    // A double click on a docked window's caption strip rolls it up to the
    // strip; these tell whether it is and give it its height back.
    static bool RolledUp(const QWidget *Tool);
    static void RollDown(QWidget *Tool);

    // Docks the tool window into the site (from another site too); it keeps
    // its shown or hidden state. False when the site refuses it.
    bool Dock(QWidget *Tool, TDQDockSite *Site);
    // A docked tool window floats again, its top-left corner at a point of
    // the screen, with the size it had when it last floated.
    void Float(QWidget *Tool, const QPoint &GlobalTopLeft);
    // Watches a tool window's moves while it floats (see above).
    void Watch(QWidget *Tool);
    // The site a floating window at these screen bounds would dock into.
    TDQDockSite *SiteAt(const QRect &GlobalFrame) const;
    // Docks the window whose move is waiting to come to rest, at once.
    void DockRestingWindow();

    // A tool window's place as the settings keep it: its floating bounds
    // (docked: its last floating ones, at the site's width), state and dock
    // site. The visibility is the caller's.
    void GetPlacement(QWidget *Tool, TDQToolWindowPlacement &P) const;
    // Puts it there: the bounds unless maximized, then into the named site
    // or floating. The visibility is the caller's.
    void SetPlacement(QWidget *Tool, const TDQToolWindowPlacement &P);
    // Each site's section: the names of the windows docked in it, its size
    // and remembered width.
    QList<TDQDockSitePlacement> SitePlacements() const;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void LayOutSites();
    // A docked window's width: at most half of the host's, so the page
    // area and its rulers keep room.
    int DockedWidth(int Width) const;
    // The widest Site may be beside the other site: together they leave
    // the page area at least half of the room (no limit while the host is
    // laid out, places are restored, or it has no size yet).
    int RoomFor(const TDQDockSite *Site) const;
    // A docked window was hidden or shown by itself (not with the
    // designer): its site folds away or opens at its remembered width.
    void DockedShown(QWidget *Tool, bool Shown);

    QPointer<QWidget> FOwner;
    QWidget *FClient;
    TDQDockSite *FLeft, *FRight;
    bool FLaying = false;
    bool FApplying = false;
    QTimer FRestTimer;
    QPointer<QWidget> FResting;
};

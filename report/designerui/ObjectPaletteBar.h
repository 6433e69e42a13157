#pragma once
// The object palette: the column of tool buttons at the left of the page
// view, one per kind of object the current page offers (the core's
// DQPaletteButtons), rebuilt when the page kind changes. A button chooses
// its tool on the page editor; the "Shape" button opens the group's
// pop-up of line and shape tools.
#include <QFrame>
#include <QList>

#include "report/designer/WorkspaceGeometry.h"

class QMenu;
class QToolButton;
class TDQDesignSession;
class TDQReportPageEditor;

class TDQToolbarComponent : public QFrame
{
public:
    TDQToolbarComponent(TDQDesignSession *Session, QWidget *parent = nullptr);

    // Rebuilds the buttons for a page kind (nothing when it is the kind
    // they were built for).
    void CreateObjects(TDQDesignPageKind Kind);
    // The button of the chosen tool down (the no-selection button when none).
    void SyncTool();
    // Chooses a tool as its button or pop-up item does; false when this
    // palette offers none of that tag.
    bool ChooseTool(int Tag);
    // The tool of an object kind as the event files name it (Memo, Picture,
    // Line, Shape, SubReport, CalcMemo, Band), or -1 when this palette does
    // not offer it.
    int ToolOfKind(const QString &Kind) const;
    QList<QToolButton *> Buttons() const { return FButtons; }
    QMenu *GroupMenu() const { return FGroupMenu; }
    // The spin buttons that scroll the tool buttons when the column is
    // taller than the palette.
    QToolButton *UpButton() const { return FBtnUp; }
    QToolButton *DownButton() const { return FBtnDown; }
    // Shows the scrollable buttons from the first one not scrolled away,
    // as many as fit above the down button.
    void RefreshControls();

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    TDQReportPageEditor *Editor() const;
    void OpenGroup(QToolButton *Button, const QString &Group);

    TDQDesignSession *FSession;
    int FOldPageType = -1;
    QList<QToolButton *> FButtons;
    QList<int> FGroupTags;  // the tools the shown group buttons stand for
    QMenu *FGroupMenu = nullptr;
    QToolButton *FBtnUp = nullptr;
    QToolButton *FBtnDown = nullptr;
    int FFirstShown = 0;  // the first scrollable button shown
    bool FBusy = false;
};

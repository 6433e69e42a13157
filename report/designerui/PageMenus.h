#pragma once
// The page editor's Edit and Tools menus in the designer window: the edit
// commands with the page editor's command state, locking the objects, and
// the switches that show or hide the tool bars and the palette.
#include <QList>
#include <QString>
#include <array>
#include <span>
#include <utility>

#include "platform/core/Object.h"
#include "report/designer/CommandState.h"
#include "report/designer/PagePopup.h"
#include "report/model/ReportServices.h"

class QAction;
class QMenu;
class QPoint;
class TDQDesignSession;
class TDQDesigner;
class TDQView;
class TDQDesignerForm;
class TDQFormatToolbars;
class TDQReportPageEditor;
class QWidget;

class TDQPageMenus
{
public:
    TDQPageMenus(TDQDesignerForm *Form, TDQDesignSession *Session, TDQFormatToolbars *Bars);
    // The items' states after a change of the selection or the page.
    void Refresh();
    QMenu *EditMenu() const { return FEdit; }
    QMenu *ToolsMenu() const { return FTools; }
    // An item by its name ("padUndo", "itmEditLockControls", "itmTextBar"...).
    QAction *Item(const QString &Name) const;
    // Locking the objects as its item does, from the item's checked state
    // before the click.
    void LockObjects(bool WasChecked);
    // The page's pop-up at a screen point, built for the selection as it
    // is now (not waiting for the choice); the last one built.
    void Popup(const QPoint &Global);
    QMenu *PopupMenu() const { return FPopup; }

private:
    // One Edit item: its name, caption and shortcut, when it is enabled and
    // what choosing it does. A row without a name is a separator.
    struct TEditRow
    {
        const char *Name = nullptr;
        int Caption = 0;
        const char *Shortcut = "";
        bool (*Enabled)(const TDQPageMenus &, const TDQPageCommandStates &) = nullptr;
        void (*Run)(TDQDesignerForm &, TDQDesignSession &, TDQReportPageEditor *) = nullptr;
    };
    // What one kind of the pop-up's entries does when chosen, and the
    // window's own condition for it beside the entry's state (null: none).
    // The separator and the object's entries have no work.
    struct TPopupRow
    {
        TDQPopupEntryKind Kind;
        bool (*Available)(const TDQPageMenus &) = nullptr;
        void (*Run)(TDQDesignerForm &, TDQDesignSession &, TDQReportPageEditor *) = nullptr;
    };
    // One switch of the tool-bar menu: the window it shows and hides (null
    // Window: the object inspector, which the session shows).
    struct TToolRow
    {
        const char *Name;
        int Caption;
        const char *Shortcut;
        QWidget *(*Window)(const TDQPageMenus &);
    };
    static std::span<const TEditRow> EditRows();
    static std::span<const TToolRow> ToolRows();
    static const std::array<TPopupRow, dqpeCount> &PopupRows();

    QAction *Add(QMenu *Menu, const QString &Name, int Caption, const QString &Shortcut);
    // The pop-up's entries of the selected objects' own class (text,
    // calculated text, picture, band, other printable objects).
    void AddObjectEntries(TDQView *Owner);
    // Edit, Delete on the script tab: the script's selected text goes.
    void DeleteScriptSelection();
    // What the designer component forbids by itself, read the first time
    // this window sees the component (it may be made after the window).
    TDQDesignerRestrictions Imposed();

    TDQDesignerForm *FForm;
    TDQDesignSession *FSession;
    TDQFormatToolbars *FBars;
    QMenu *FEdit = nullptr;
    QMenu *FTools = nullptr;
    QMenu *FPopup = nullptr;
    QList<QAction *> FItems;
    QList<std::pair<QAction *, const TEditRow *>> FEditActions;
    QList<std::pair<QAction *, const TToolRow *>> FToolActions;
    TDQDesignerRestrictions FImposed;
    // The component FImposed was read from; it is read again for another
    // one, and once that one is gone.
    TObjectRef<TDQDesigner> FImposedFrom;
    bool FImposedRead = false;
};

#pragma once
// Page editors: the designer forwards everything page-related to the
// editor registered for the current page's class. TDQCustomPageEditor is
// the interface (every operation does nothing unless an editor overrides
// it); TDQDefaultPageEditor shows a notice for pages without an editor;
// TDQReportPageEditor edits report, data and dialog pages: the page
// switch with its geometry and dialog host, the grid and the rounding to
// it, the band order. Its widgets are the designer window's; its member
// functions are defined by concern, in the files the groups below name.
#include <QList>
#include <optional>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/core/Component.h"
#include "report/designer/CommandState.h"
#include "report/designer/DesignerServices.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PagePainter.h"
#include "report/designer/UndoHistory.h"
#include "report/designer/WorkspaceGeometry.h"
#include "report/designer/WorkspaceMouse.h"

class TDQDesignSession;
class TDQView;

// The formatting commands of the text and frame tool bars and of the
// Ctrl+B/I/U/F/D keys. Each value is also the tag of its bar control, as
// the frame-style drop-down reports it (25 and up).
enum class TDQFormatCommand : int {
    None = 0,  // a bar button with a command of its own
    TopFrame = 1,
    LeftFrame = 2,
    BottomFrame = 3,
    RightFrame = 4,
    FillColor = 5,
    FontName = 7,
    FontSize = 8,
    Bold = 9,
    Italic = 10,
    Underline = 11,
    // The horizontal alignments, in the order of TDQHAlign.
    AlignLeft = 12,
    AlignCenter = 13,
    AlignRight = 14,
    AlignJustify = 15,
    FrameWidth = 16,
    FontColor = 17,
    FrameColor = 19,
    AllFrames = 20,
    NoFrames = 21,
    // The frame line styles, in the order of TPenStyle.
    FrameSolid = 25,
    FrameDash = 26,
    FrameDot = 27,
    FrameDashDot = 28,
    FrameDashDotDot = 29,
    DoubleFrame = 30,
    // The vertical alignments, in the order of TDQVAlign.
    AlignTop = 31,
    AlignMiddle = 32,
    AlignBottom = 33,
};

// What the text and frame tool bars hold when one of their controls is
// used: the formatting command reads the part it names.
struct TDQFormatState
{
    bool FontChosen = false;
    QString FontName;
    bool SizeChosen = false;
    int FontSize = 0;  // negative: a font height
    bool Bold = false, Italic = false, Underline = false;
    TColor FontColor = 0, FillColor = 0, FrameColor = 0;
    bool TopFrame = false, LeftFrame = false, BottomFrame = false, RightFrame = false;
    QString FrameWidthText;  // screen pixels, a decimal number
};

// What is selected: exactly one band, one text object, one other object,
// or several.
enum TDQSelectionKind { dqssBand, dqssMemo, dqssOther, dqssMultiple };
using TDQSelectionType = TSet<TDQSelectionKind>;

class TDQCustomPageEditor : public TComponent
{
    DQ_CLASS(TDQCustomPageEditor, TComponent)
public:
    explicit TDQCustomPageEditor(TComponent *AOwner = nullptr);

    // The design session the editor works for (not owned; null before the
    // session takes the editor).
    TDQDesignSession *Session() const { return FSession; }
    void SetSession(TDQDesignSession *Session) { FSession = Session; }

    virtual void Editor_Init() {}
    virtual void Editor_SetCurPage() {}
    virtual void Editor_DisableDraw() {}
    virtual void Editor_EnableDraw() {}
    virtual void Editor_RedrawPage() {}
    virtual void Editor_Tab1Changed() {}
    virtual void Editor_SelectionChanged(bool) {}
    virtual void Editor_ShowPosition() {}
    virtual QList<TDQView *> *Editor_PageObjects() { return nullptr; }
    virtual void Editor_OnInspGetObjects(QStringList &) {}
    virtual void Editor_SelectObject(const QString &) {}
    virtual void Editor_AfterChange() {}
    // The inspector wrote a property of what it shows.
    virtual void Editor_OnInspAfterModify() {}
    virtual void Editor_AddUndoAction(TDQUndoAction) {}
    virtual void Editor_SetObjectsToAlign() {}
    // At the end of the window's command enabling.
    virtual void Editor_EnableControls(TDQCommandInputs &) {}
    virtual void Editor_BtnDeletePageClick() {}
    // A mouse or key event of the workspace: the cursor, what to repaint
    // and what to open.
    virtual TDQWorkspaceResponse Editor_WorkspaceInput(const TDQWorkspaceInput &) { return {}; }
    // What the workspace draws over the page during a drag; null: nothing.
    virtual const TDQWorkspaceOverlay *Editor_Overlay() const { return nullptr; }
    virtual void Editor_BtnUndoClick() {}
    virtual void Editor_BtnRedoClick() {}

private:
    TDQDesignSession *FSession = nullptr;
};

class TDQDefaultPageEditor : public TDQCustomPageEditor
{
    DQ_CLASS(TDQDefaultPageEditor, TDQCustomPageEditor)
public:
    explicit TDQDefaultPageEditor(TComponent *AOwner = nullptr) : TDQCustomPageEditor(AOwner) {}
    void Editor_SetCurPage() override;
};

class TDQReportPageEditor : public TDQCustomPageEditor
{
    DQ_CLASS(TDQReportPageEditor, TDQCustomPageEditor)
public:
    explicit TDQReportPageEditor(TComponent *AOwner = nullptr) : TDQCustomPageEditor(AOwner), FMouse(this) {}

    // --- the page, drawing, grid and commands (PageEditor.cpp) -------------------
    void Editor_Init() override;
    void Editor_SetCurPage() override;
    void Editor_DisableDraw() override { FDisableDraw = true; }
    void Editor_EnableDraw() override { FDisableDraw = false; }
    void Editor_RedrawPage() override;
    // Paints again only what changed since Before was taken, when the
    // change left every object's content as it was.
    void Editor_RedrawChanged(const TDQPaintSnapshot &Before);
    TDQPaintSnapshot Editor_PaintSnapshot() const;
    void Editor_Tab1Changed() override;
    QList<TDQView *> *Editor_PageObjects() override;
    void Editor_AfterChange() override { Editor_RedrawPage(); }
    void Editor_SetObjectsToAlign() override;
    void Editor_EnableControls(TDQCommandInputs &In) override;
    void Editor_BtnDeletePageClick() override;
    TDQWorkspaceResponse Editor_WorkspaceInput(const TDQWorkspaceInput &Input) override;
    const TDQWorkspaceOverlay *Editor_Overlay() const override { return &FMouse.Overlay(); }

    TDQWorkspaceMouse &Mouse() { return FMouse; }
    // The grid step of the current page in its unit, then rounding to it.
    void SetGridXY(TDQUnitType Units);
    double RoundX(double X) const;
    double RoundY(double Y) const;
    // Width and height of a new object drawn without dragging.
    void GetDefaultSize(int &Width, int &Height) const;
    void SendBandsToDown();

    const TDQPageGeometry &Geometry() const { return FGeometry; }
    bool DrawDisabled() const { return FDisableDraw; }
    bool DialogHostShown() const { return FDialogHost; }
    // The last events the workspace delivered, at most MaxKeptInputs (for
    // the tools that replay events and check where they arrived).
    static constexpr int MaxKeptInputs = 256;
    const QList<TDQWorkspaceInput> &Inputs() const { return FInputs; }

    // --- selection display and the inspector (PageEditorSelection.cpp) -----------
    void Editor_SelectionChanged(bool RefreshInspector) override;
    void Editor_ShowPosition() override;
    void Editor_FillInspFields();
    // Status-bar text of the selection: a single object's name, with the
    // band kind or its text's first line.
    QString Editor_ShowContent() const;
    // The position box: "left;top" and "width;height" (empty when they do
    // not show), in the designer's units.
    QString PositionText() const;
    QString SizeText() const;
    // The position box as the selection shows it (Editor_ShowPositionBox).
    TDQPositionBox PositionBox() const;
    // The position box alone (after a mouse event).
    void Editor_ShowPositionBox();
    TDQSelectionType GetSelectionStatus() const;
    // The first selected band in list order.
    bool IsBandsSelect(TDQView *&Band) const;
    TDQView *GetFirstSelected() const;
    TDQView *TopSelectedView() const;
    // The object is in the session's selection.
    bool IsSelected(const TDQView *View) const;
    // The number of objects selected (0 without a session).
    int SelectedCount() const;
    void Editor_OnInspGetObjects(QStringList &List) override;
    void Editor_SelectObject(const QString &Name) override;
    // After a write through the inspector: a renamed object is shown again
    // under its new name, the report is modified and repainted, the page
    // tabs follow a changed page, the selection display is refreshed.
    void Editor_OnInspAfterModify() override;

    // --- undo (PageEditorUndo.cpp) -----------------------------------------------
    // Records one step for the selection (a drawing-order step: every
    // object); objects marked DontUndo are never recorded.
    void Editor_AddUndoAction(TDQUndoAction Action) override;
    void Editor_BtnUndoClick() override;
    void Editor_BtnRedoClick() override;

    // --- clipboard, deletion, select all (PageEditorClipboard.cpp) ---------------
    // The selected objects in the private format (a count of 0 with none).
    void CopyToClipboard();
    // The clipboard's objects onto the page, the group's top-left at the
    // workspace point At when it lies inside the workspace, else at the
    // origin of the workspace's parent; one insertion step. False when the
    // clipboard holds no whole block (nothing is pasted then).
    bool PasteFromClipboard(QPoint At);
    // The selection less what refuses deletion; the undo step names only
    // what really goes.
    void DeleteObjects(bool AddUndoAction);
    void CutToClipboard();
    // Every object, or with a band selected every object inside it.
    void SelectAll();

    // --- formatting (PageEditorFormat.cpp) ---------------------------------------
    // A formatting button or box of the text or frame tool bar, by its
    // command, applied to every selected object that is not a band (text
    // formats to text objects only) as one undo step and remembered as the
    // default of new objects. False when nothing was applied (busy, or a
    // frame width that is no number).
    bool Editor_DoClick(TDQFormatCommand Command, const TDQFormatState &State);

    // --- object editors, clearing, drawing order (PageEditorObjects.cpp) ---------
    // Runs Edit on View (an editor dialog) as one undo step; true when it
    // changed the object.
    bool EditObject(TDQView *View, const std::function<bool(TDQView *)> &Edit);
    // Opens the editor of the top-most selected object (a double click,
    // F2): nothing for a locked object or when the designer forbids
    // editing; a sub-report object shows its page instead.
    void ShowEditor();
    // Empties the contents of every selected object but bands, as one step.
    void padpopClearContentsClick();
    // The selection to the end (front) or the start (back) of the drawing
    // order, keeping its order, as one step; bands stay under the rest.
    void BringToFront();
    void SendToBack();

    // --- keys (PageEditorKeys.cpp) -----------------------------------------------
    // Keys of the page: the Edit menu's shortcuts, Esc, Delete.
    TDQWorkspaceResponse Editor_KeyDown(const TDQWorkspaceInput &Key);
    // Moves (Resize false) or sizes the selection by (dx, dy) as one step.
    void MoveObjects(double dx, double dy, bool Resize);
    // The nearest unselected non-band object in an arrow's direction from
    // the one selected object (never one lying the other way), or null.
    TDQView *FindNeighbour(int DirX, int DirY) const;

    // --- automatic arrangement (AutoArrange.cpp) ---------------------------------
    // Lines up the objects inside the selected bands side by side from
    // their first object; with several bands the first one sets the
    // columns (left and widths) for the others. One undo step.
    void OnpadAutoArrangeClick();

    // --- insertion from the palette (PageEditorInsert.cpp) -----------------------
    // The palette's chosen tool (-1 none, see ObjectPalette.h); choosing one
    // ends the repeat of the previous one.
    void ChooseTool(int Tool);
    int SelectedTool() const { return FSelectedObjIndex; }
    // A new object of the chosen tool in the rectangle dragged from Down to
    // Up (a click: the tool's default size), given the last-used defaults
    // when it is a text object, a grid-aligned place, an object number, the
    // single selection and one undo step; then the tool returns to none
    // unless FObjRepeat. Null when nothing was made (no tool, the designer
    // forbids creating objects, a tool this editor cannot insert).
    TDQView *InsertControl(QPoint Down, QPoint Up);
    // The same for the rectangle the workspace shows (DQInsertPlacement):
    // the preview a click or a dropped field stands in.
    TDQView *InsertControlAt(const QRectF &Shown);
    TDQInsertGeometry InsertGeometry() const;
    // Bands grow to hold the objects just placed that start inside one and
    // reach past its bottom, so that a build prints them with it (the
    // bands below move down when a grown band would reach into them); one
    // undo step of the changed bands, recorded before the placement's own.
    // False when no band had to grow.
    bool HoldInBands(const QList<TDQView *> &Placed);
    // A line of the chosen line tool from Down to Up as drawn (its width or
    // height may be negative); the tool stays chosen. Null for a single point.
    // Start is where it begins (Down unless a grid point of no whole pixel).
    TDQView *InsertLine(QPoint Down, QPoint Up, std::optional<QPointF> Start = std::nullopt);
    bool FObjRepeat = false;

    double FGridX = 0, FGridY = 0; // workspace pixels at the zoom
    int FOldFactor = -1;

private:
    void MoveSelectionInOrder(bool ToFront);
    TDQPageGeometry FGeometry;
    bool FDisableDraw = false;
    bool FDialogHost = false;
    QList<TDQWorkspaceInput> FInputs;
    int FSelectedObjIndex = -1;
    // The name the inspector shows its first object under.
    QString FInspName;
    TDQWorkspaceMouse FMouse;
};

// The editor class registered for a page class name (exactly, in
// registration order); TDQDefaultPageEditor when none is.
TClass DQPageEditorClassFor(const QString &PageClassName);

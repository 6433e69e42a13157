// The report page editor's editing side: what the designer shows of the
// selection (commands, inspector, status bar, position box), the undo and
// redo commands and the page's keys.
#include <Qt>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/core/SysUtils.h"
#include "platform/core/ScopeGuard.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/FormatBars.h"
#include "report/designer/ObjectClipboard.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportView.h"
#include "report/model/ReportStream.h"
#include "report/model/Styles.h"
#include "report/model/View.h"

namespace {

// Takes screen pixels, unlike Stored, which takes thousandths of a millimetre. The mask shows at
// most two decimals and drops trailing zeros, so 12.50 reads 12.5 and 3 reads 3.
QString Num(double Pixels) { return FormatFloat(QStringLiteral("0.##"), DQFromScreenPixels(Pixels, DQUnits)); }

// An object's stored position or size in the designer's unit, as the
// inspector shows it (not the pixel it is drawn on at the zoom).
QString Stored(int32_t Thousandths) { return FormatFloat(QStringLiteral("0.##"), DQFromMMThousandths(Thousandths, DQUnits)); }

} // namespace

// ---------------------------------------------------------------------------
// The selection

TDQView *TDQReportPageEditor::TopSelectedView() const
{
    // The list is searched from its end because later objects are drawn on top. Null means no page
    // objects or nothing selected on this page. The cast is needed because Editor_PageObjects() is
    // not callable on a const editor.
    QList<TDQView *> *objects = const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects();
    if (!objects)
        return nullptr;
    for (int i = objects->size() - 1; i >= 0; --i)
        if (TDQView *v = objects->at(i); v && IsSelected(v))
            return v;
    return nullptr;
}

// Prefers the selection's own first object, which need not be the top-most one; the drawing order
// decides only when the selection gives none.
TDQView *TDQReportPageEditor::GetFirstSelected() const
{
    if (FDesignerForm && FDesignerForm->Selection().First())
        return FDesignerForm->Selection().First();
    return TopSelectedView();
}

bool TDQReportPageEditor::IsSelected(const TDQView *View) const
{
    // Without a session nothing counts as selected, so callers may ask before one is attached.
    return FDesignerForm && FDesignerForm->Selection().Contains(View);
}

int TDQReportPageEditor::SelectedCount() const { return FDesignerForm ? FDesignerForm->Selection().Count() : 0; }

// Several objects give only dqssMultiple, whatever their kinds. A single one gives exactly one of
// band, memo or other, with the band test first. The set stays empty without a session, without a
// selection, or when the selected object is not in the page's list.
TDQSelectionType TDQReportPageEditor::GetSelectionStatus() const
{
    TDQSelectionType s;
    if (!FDesignerForm)
        return s;
    if (SelectedCount() > 1) {
        s.Include(dqssMultiple);
    } else if (SelectedCount() == 1) {
        TDQView *v = TopSelectedView();
        if (v && v->FIsBand)
            s.Include(dqssBand);
        else if (dynamic_cast<TDQCustomMemoView *>(v))
            s.Include(dqssMemo);
        else if (v)
            s.Include(dqssOther);
    }
    return s;
}

// Band receives the first selected band in page order, not the top-most one, and is null whenever
// the result is false. Other objects may be selected along with it.
bool TDQReportPageEditor::IsBandsSelect(TDQView *&Band) const
{
    Band = nullptr;
    if (QList<TDQView *> *objects = const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects())
        for (TDQView *v : *objects)
            if (v && IsSelected(v) && v->FIsBand) {
                Band = v;
                return true;
            }
    return false;
}

// Refreshes what depends on the selection. It does nothing while FBusy is set, so a caller that
// holds the flag has to clear it before calling.
void TDQReportPageEditor::Editor_SelectionChanged(bool RefreshInspector)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || d->FBusy)
        return;
    // Set before EnableControls() so that a command or refresh triggered by the update finds the
    // flag and stops; the scope guard clears it on the way out.
    d->FBusy = true;
    TScopeExit clear([d] { d->FBusy = false; });
    d->EnableControls();
    if (RefreshInspector)
        Editor_ShowPosition();
    if (IDQDesignerWindow *window = d->Window())
        window->ShowStatus(2, Editor_ShowContent());
}

// Rebuilds the inspector's object list from the selection. FInspBusy keeps a call made during the
// rebuild from starting another one, and BeginUpdate() is matched by an EndUpdate() on both ways
// out.
void TDQReportPageEditor::Editor_FillInspFields()
{
    TDQDesignSession *d = FDesignerForm;
    IDQInspectorLink *insp = d ? d->Inspector() : nullptr;
    if (!insp || d->FInspBusy)
        return;
    d->FInspBusy = true;
    TScopeExit clear([d] { d->FInspBusy = false; });
    insp->BeginUpdate();
    insp->ClearObjects();
    insp->SetReadOnly(false);
    TDQView *top = TopSelectedView();
    // With nothing selected the page itself is shown, and it stays editable because read-only was
    // just switched off. FInspName keeps the name on display so that a later rename can be
    // noticed.
    if (!top) {
        if (d->Page) {
            insp->AddObject(d->Page);
            insp->SetCurrentObject(d->Page->ClassName(), d->Page->GetName());
            FInspName = d->Page->GetName();
        }
        insp->EndUpdate();
        return;
    }
    // The top-most selected object leads; the inspector is read-only when
    // the designer forbids changes or one of the other objects does.
    insp->AddObject(top);
    bool readOnly = d->GetDesignerRestrictions().Contains(dqdrDontModifyObj);
    for (TDQView *v : *Editor_PageObjects())
        if (v && IsSelected(v) && v != top) {
            insp->AddObject(v);
            readOnly = readOnly || v->Restrictions().Contains(dqrtDontModify);
        }
    insp->SetReadOnly(readOnly);
    insp->SetCurrentObject(top->ClassName(), top->GetName());
    // Remembered for Editor_OnInspAfterModify(), which compares it with the current name.
    FInspName = top->GetName();
    insp->EndUpdate();
}

// Runs after the inspector has changed a property. It catches up with a renamed object, marks the
// report modified, repaints, and refreshes the status bar without refilling the inspector that the
// change came from.
void TDQReportPageEditor::Editor_OnInspAfterModify()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d)
        return;
    // What the inspector shows first: the top-most selected object, else
    // the page.
    TDQView *top = TopSelectedView();
    // Both branches are cast to TObject because the two pointer types differ; the result is null
    // when there is neither a selected object nor a page.
    TObject *first = top ? static_cast<TObject *>(top) : static_cast<TObject *>(d->Page);
    // A dialog page's window takes the page's form properties again.
    if (!top && FDialogHost && d->Window())
        if (auto *dialog = dynamic_cast<TDQDialogPage *>(d->Page))
            d->Window()->ShowDialogHost(dialog);
    // Taken from the same object as first, so that class name and name passed to the inspector
    // belong together.
    const QString name = top ? top->GetName() : d->Page ? d->Page->GetName() : QString();
    if (IDQInspectorLink *insp = d->Inspector(); insp && first && name != FInspName) {
        // Renamed: the inspector finds it again under the new name.
        insp->SetCurrentObject(first->ClassName(), name);
        FInspName = name;
    }
    d->SetModified(true);
    Editor_RedrawPage();
    // Without a selected object the page was being edited, so its tab may need a new caption.
    if (!top)
        d->SetPageTabs();
    // Called directly because Editor_SelectionChanged(false) leaves the position text alone.
    Editor_ShowPositionBox();
    Editor_SelectionChanged(false);
}

// The inspector is refilled only while a page tab is active; the position box is updated either
// way, since PositionText() decides for itself what to show.
void TDQReportPageEditor::Editor_ShowPosition()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d)
        return;
    if (d->PageTabActive())
        Editor_FillInspFields();
    Editor_ShowPositionBox();
}

void TDQReportPageEditor::Editor_ShowPositionBox()
{
    // Pane 1 holds position and size, pane 2 the content text. The two spaces are added only if
    // there is a size, which is missing for instance when several objects are selected.
    if (IDQDesignerWindow *window = FDesignerForm ? FDesignerForm->Window() : nullptr) {
        const QString pos = PositionText(), size = SizeText();
        window->ShowStatus(1, size.isEmpty() ? pos : pos + QStringLiteral("  ") + size);
    }
}

// Describes the one selected object as its name, followed by its band kind or the first line of
// its memo: a memo Memo1 starting with Total gives "Memo1: Total". With no object or several the
// text is empty.
QString TDQReportPageEditor::Editor_ShowContent() const
{
    if (SelectedCount() != 1)
        return {};
    TDQView *v = TopSelectedView();
    if (!v)
        return {};
    if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
        // The kind indexes DQBandNames, so it is checked against the table's size first; a kind
        // outside it leaves the part after the colon empty.
        const int kind = int(band->BandType());
        return v->GetName() + QStringLiteral(": ") + (kind >= 0 && kind < DQBandNameCount ? DQBandNames[kind] : QString());
    }
    if (v->Memo() && v->Memo()->Count() > 0)
        return v->GetName() + QStringLiteral(": ") + v->Memo()->Strings(0);
    return v->GetName();
}

// The first case that applies wins: a rectangle being drawn, one selected object, several, then
// the pointer. Off a page tab the text is empty.
QString TDQReportPageEditor::PositionText() const
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->PageTabActive())
        return {};
    // A new object being drawn shows where its rectangle starts.
    if (FMouse.DrawingRect())
        return Num(FMouse.OldRect().left()) + u';' + Num(FMouse.OldRect().top());
    if (SelectedCount() == 1) {
        TDQView *v = TopSelectedView();
        // Uses the stored millimetre values rather than design pixels, so the text is free of
        // pixel rounding.
        return v ? Stored(v->FmmLeft) + u';' + Stored(v->FmmTop) : QString();
    }
    if (SelectedCount() > 1) {
        // Finds the top-left corner of the whole group, which need not be the corner of one
        // object: objects at 5000;2000 and 3000;7000 give 3000;2000, before conversion to the
        // designer's unit. INT32_MAX left over means that no selected object was on this page.
        int32_t l = INT32_MAX, t = INT32_MAX;
        for (TDQView *v : *const_cast<TDQReportPageEditor *>(this)->Editor_PageObjects())
            if (v && IsSelected(v)) {
                l = std::min(l, v->FmmLeft);
                t = std::min(t, v->FmmTop);
            }
        return l == INT32_MAX ? QString() : Stored(l) + u';' + Stored(t);
    }
    // Nothing selected and no tool chosen: where the pointer was last.
    if (FSelectedObjIndex < 0 && FMouse.MousePos().x() >= 0)
        return Num(FMouse.MousePos().x()) + u';' + Num(FMouse.MousePos().y());
    return {};
}

// Follows the same order as PositionText(), but a group of several objects has no size here.
QString TDQReportPageEditor::SizeText() const
{
    if (FMouse.DrawingRect()) {
        const QRect r = FMouse.OldRect();
        return Num(r.right() - r.left()) + u';' + Num(r.bottom() - r.top());
    }
    if (SelectedCount() != 1)
        return {};
    TDQView *v = TopSelectedView();
    return v ? Stored(v->FmmWidth) + u';' + Stored(v->FmmHeight) : QString();
}

// ---------------------------------------------------------------------------
// Undo

void TDQReportPageEditor::Editor_AddUndoAction(TDQUndoAction Action)
{
    // Has to be called before the change, as the step is built from the objects as they are now.
    // It covers the selected objects, so a change to an unselected one would not be recorded.
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || !DQUndoEnabled())
        return;
    // A change of drawing order affects the place of unselected objects too, so ZOrder takes in
    // the whole page. Objects that ask not to be undone are left out in either case.
    QList<TDQView *> objects;
    for (TDQView *v : d->Page->PageObjects())
        if (v && (IsSelected(v) || Action == TDQUndoAction::ZOrder) && !v->GetDontUndo())
            objects << v;
    // With nothing to record no empty step is added, but the redo steps still go, because they
    // belong to the state before this change.
    if (objects.isEmpty()) {
        d->History().ClearRedo();
        return;
    }
    d->History().AddStep(Action, objects);
    if (!d->FBusy)
        d->EnableControls();
}

void TDQReportPageEditor::Editor_BtnUndoClick()
{
    // Undo acts on the page designer only, so it is ignored while another kind of tab is active or
    // the history has nothing to undo.
    if (FDesignerForm && FDesignerForm->PageTabActive() && FDesignerForm->History().CanUndo())
        FDesignerForm->History().Undo();
}

void TDQReportPageEditor::Editor_BtnRedoClick()
{
    // Takes the same conditions as undo, asked of the redo side.
    if (FDesignerForm && FDesignerForm->PageTabActive() && FDesignerForm->History().CanRedo())
        FDesignerForm->History().Redo();
}

// ---------------------------------------------------------------------------
// Clipboard, deletion, select all

void TDQReportPageEditor::CopyToClipboard()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || !d->Clipboard())
        return;
    // Gathered in page order rather than in the order of selection, so the encoded list follows
    // the drawing order.
    QList<TDQView *> selected;
    for (TDQView *v : d->Page->PageObjects())
        if (v && IsSelected(v))
            selected << v;
    d->Clipboard()->SetObjects(DQEncodeClipboardObjects(selected));
    // Paste may have become possible.
    if (!d->FBusy)
        d->EnableControls();
}

bool TDQReportPageEditor::PasteFromClipboard(QPoint At)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || !d->FReport)
        return false;
    TDQCustomPage *page = d->Page;
    // The new objects and the marks of the old selection are painted.
    const TDQPaintSnapshot before = Editor_PaintSnapshot();
    // The old selection goes and the pasted objects come as one change.
    std::optional<TDQSelection::TBatch> batch;
    // Opened before the old selection is cleared, so that clearing and the later Select() calls
    // fall within one batch.
    batch.emplace(d->Selection());
    d->UnSelectAll();
    IDQDesignerClipboard *clip = d->Clipboard();
    if (!clip || !clip->HasObjects())
        return false;
    std::vector<std::unique_ptr<TDQView>> objects;
    QString error;
    if (!DQDecodeClipboardObjects(clip->Objects(), objects, error, d->FReport))
        return false;
    int minLeft = 32767, minTop = 32767;
    for (const auto &v : objects) {
        minLeft = std::min(minLeft, v->DesignLeft());
        minTop = std::min(minTop, v->DesignTop());
    }
    const QRect ws = FGeometry.Workspace;
    int dx, dy;
    // At is measured from the workspace's corner. A point inside it puts the group's top-left
    // corner there: with minLeft 50 and At.x() 120, dx is 70 and an object at 80 goes to 150.
    if (At.x() >= 0 && At.y() >= 0 && At.x() < ws.width() && At.y() < ws.height()) {
        dx = At.x() - minLeft;
        dy = At.y() - minTop;
    } else {
        dx = -ws.left() - minLeft;
        dy = -ws.top() - minTop;
    }
    const bool dialogPage = page->IsDialogPage();
    QList<TDQView *> pasted;
    for (auto &owned : objects) {
        TDQView *v = owned.get();
        // Sub-reports are not pasted, dialog components need a dialog page, and report views are
        // kept off one. A skipped object stays with its unique_ptr and is freed.
        if (v->Typ == dqtcSubReport || (v->IsDialogComponent() && !dialogPage) ||
            (dialogPage && dynamic_cast<TDQReportView *>(v)))
            continue;
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
            const TDQBandType kind = band->BandType();
            // Headers through detail data and the group bands may occur more than once. For other
            // kinds DQCheckBand decides whether the band is skipped.
            const bool repeatable = (kind >= dqbtHeader && kind <= dqbtDetailData) || kind == dqbtGroupHeader ||
                                    kind == dqbtGroupFooter;
            if (!repeatable && d->DQCheckBand(int(kind)))
                continue;
        }
        // An object with a free name keeps it and only a clash brings a new one. The lookup is
        // done before the object is given its page.
        const bool taken = !v->GetName().isEmpty() && d->FReport->FindObject(v->GetName());
        owned.release();
        v->SetParentPage(page);
        if (taken)
            v->CreateName(d->FReport);
        // Placed by the offset, on the grid when it is on.
        double x = v->DesignLeft() + dx, y = v->DesignTop() + dy;
        // Rounding works on the final position, after the offset, because an object on the grid
        // can leave it when shifted by a mouse position.
        FMouse.RoundCoord(x, y);
        v->SetspLeft_Designer(0, int(std::lround(x)));
        v->SetspLeft_Designer(1, int(std::lround(y)));
        d->SetObjectID(v);
        d->Selection().Select(v);
        pasted << v;
    }
    // Ended before Editor_SelectionChanged(), which reads the finished selection.
    batch.reset();
    Editor_SelectionChanged(true);
    SendBandsToDown();
    FMouse.GetMultipleSelected();
    Editor_RedrawChanged(before);
    d->SetModified(true);
    if (DQUndoEnabled()) {
        // Filled only now, so the insert step is built from objects that already have their final
        // name, position and page.
        QList<TDQView *> recorded;
        for (TDQView *v : pasted)
            if (!v->GetDontUndo())
                recorded << v;
        d->History().AddStep(TDQUndoAction::Insert, recorded);
        d->EnableControls();
    }
    return true;
}

void TDQReportPageEditor::DeleteObjects(bool AddUndoAction)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || d->GetDesignerRestrictions().Contains(dqdrDontDeleteObj))
        return;
    QList<TDQView *> &objects = d->Page->PageObjects();
    // Collected in a list of its own because the selection is reset and the page's list shrinks
    // below. Objects restricted against deletion stay.
    QList<TDQView *> going;
    for (TDQView *v : objects)
        if (v && IsSelected(v) && !v->Restrictions().Contains(dqrtDontDelete))
            going << v;
    // What goes is painted over, and the marks of what stays.
    const TDQPaintSnapshot before = Editor_PaintSnapshot();
    // The delete step needs the objects alive, so it comes before the loop that removes them.
    if (AddUndoAction && DQUndoEnabled()) {
        QList<TDQView *> recorded;
        for (TDQView *v : going)
            if (!v->GetDontUndo())
                recorded << v;
        if (recorded.isEmpty())
            d->History().ClearRedo();
        else
            d->History().AddStep(TDQUndoAction::Delete, recorded);
    }
    // Counting down keeps the remaining indexes valid, since Delete(i) works by position.
    for (int i = objects.size() - 1; i >= 0; --i)
        if (going.contains(objects[i])) {
            d->Page->Delete(i);
            d->SetModified(true);
        }
    d->ResetSelection();
    FMouse.GetMultipleSelected();
    Editor_RedrawChanged(before);
}

void TDQReportPageEditor::CutToClipboard()
{
    // The copy has to see the selection before the deletion resets it. The deletion is undoable as
    // a step of its own.
    CopyToClipboard();
    DeleteObjects(true);
}

void TDQReportPageEditor::SelectAll()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page)
        return;
    // A selected band narrows the command to the objects within that band; otherwise the whole
    // page is selected. The caller refreshes the controls, as this method does not.
    TDQView *band = nullptr;
    TDQSelection::TBatch batch(d->Selection());
    if (IsBandsSelect(band)) {
        // Both edges must lie within the band, limits included: for a band from 100 to 180, an
        // object from 100 to 180 counts and one from 170 to 190 does not.
        const int top = band->DesignTop(), bottom = band->DesignBottom();
        for (TDQView *v : d->Page->PageObjects())
            if (v && !v->FIsBand && !IsSelected(v) && v->DesignTop() >= top &&
                v->DesignBottom() <= bottom)
                d->Selection().Select(v);
    } else {
        d->Selection().SelectAll(d->Page->PageObjects());
    }
    FMouse.GetMultipleSelected();
}

// ---------------------------------------------------------------------------
// Tool-bar formatting

bool TDQReportPageEditor::Editor_DoClick(TDQFormatCommand Command, const TDQFormatState &State)
{
    using C = TDQFormatCommand;
    // Applies one tool-bar command to the selected objects, leaving bands out. The busy test drops
    // clicks that arrive while the controls are being refreshed, since Editor_SelectionChanged()
    // holds the same flag then.
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || d->FBusy)
        return false;
    // A frame width that does not read as a number changes nothing.
    int32_t frameWidth = 0;
    if (Command == C::FrameWidth) {
        bool ok = false;
        const double px = State.FrameWidthText.trimmed().toDouble(&ok);
        if (!ok)
            return false;
        frameWidth = DQToMMThousandths(px, dqutScreenPixels);
    }
    // Recorded before FBusy is set, because Editor_AddUndoAction() refreshes the controls only
    // when the flag is clear.
    Editor_AddUndoAction(TDQUndoAction::Change);
    d->FBusy = true;
    TScopeExit clear([d] { d->FBusy = false; });
    // A reference to the designer's shared defaults: many of the cases below write the chosen
    // value there as well as to the object.
    TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    auto frames = [](TDQView *v) {
        return std::array<TDQFrameLine *, 4>{v->FLeftFrame.get(), v->FTopFrame.get(), v->FRightFrame.get(),
                                             v->FBottomFrame.get()};
    };
    for (TDQView *v : d->Page->PageObjects()) {
        if (!v || !IsSelected(v) || v->FIsBand)
            continue;
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v)) {
            TFont *font = memo->Font();
            switch (Command) {
            case C::FontName:
                if (State.FontChosen) {
                    // The style name is cleared before the font changes, as the object now has a
                    // font choice of its own. Size, bold, italic and underline do the same.
                    memo->SetStyleName(QString());
                    font->SetName(State.FontName);
                    const bool surrogate = !State.FontName.isEmpty() && State.FontName.at(0).isSurrogate();
                    font->SetCharset(surrogate ? 134 : 0);
                    last.FontName = State.FontName;
                    last.FontCharset = font->Charset();
                }
                break;
            case C::FontSize:
                if (State.SizeChosen) {
                    memo->SetStyleName(QString());
                    // The sign chooses the property: -16 is set as a height, 10 as a size. The
                    // defaults keep the number as it came, sign included.
                    if (State.FontSize < 0)
                        font->SetHeight(State.FontSize);
                    else
                        font->SetSize(State.FontSize);
                    last.FontSize = State.FontSize;
                }
                break;
            case C::Bold:
            case C::Italic:
            case C::Underline: {
                memo->SetStyleName(QString());
                int bits = DQGetFontStyle(font->Style());
                // Italic is 1, bold 2 and underline 4. Only the command's own bit changes: bold
                // with underline is 6, and turning bold off leaves 6 & ~2 = 4.
                const int bit = Command == C::Bold ? 2 : Command == C::Italic ? 1 : 4;
                const bool down = Command == C::Bold     ? State.Bold
                                  : Command == C::Italic ? State.Italic
                                                         : State.Underline;
                bits = down ? bits | bit : bits & ~bit;
                font->SetStyle(DQSetFontStyle(bits));
                last.FontStyle = uint16_t(bits);
                break;
            }
            case C::AlignLeft:
            case C::AlignCenter:
            case C::AlignRight:
            case C::AlignJustify:
                // The alignment is the command's distance from AlignLeft, so AlignLeft gives 0.
                // The alignment commands must therefore stay together and in the order of
                // TDQHAlign.
                memo->SetHAlign(TDQHAlign(int(Command) - int(C::AlignLeft)));
                last.HAlign = uint8_t(int(Command) - int(C::AlignLeft));
                break;
            case C::FontColor:
                font->SetColor(State.FontColor);
                last.FontColor = State.FontColor;
                break;
            case C::AlignTop:
            case C::AlignMiddle:
            case C::AlignBottom:
                // Counted from AlignTop in the same way, which ties these commands to the order of
                // TDQVAlign.
                memo->SetVAlign(TDQVAlign(int(Command) - int(C::AlignTop)));
                last.VAlign = uint8_t(int(Command) - int(C::AlignTop));
                break;
            default:
                break;
            }
        }
        // Reached by memos too: the first switch handles text, this one frames and fill, and a
        // command belonging to the other switch falls through to default.
        const auto lines = frames(v);
        switch (Command) {
        case C::TopFrame:
            v->FTopFrame->SetVisible(State.TopFrame);
            break;
        case C::LeftFrame:
            v->FLeftFrame->SetVisible(State.LeftFrame);
            break;
        case C::BottomFrame:
            v->FBottomFrame->SetVisible(State.BottomFrame);
            break;
        case C::RightFrame:
            v->FRightFrame->SetVisible(State.RightFrame);
            break;
        case C::FillColor:
            v->SetFillColor(State.FillColor);
            last.FillColor = State.FillColor;
            break;
        case C::FrameWidth:
            for (TDQFrameLine *l : lines)
                l->FmmWidth = frameWidth;
            last.FrameWidth = frameWidth;
            break;
        case C::FrameColor:
            for (TDQFrameLine *l : lines)
                l->SetColor(State.FrameColor);
            last.FrameColor = State.FrameColor;
            break;
        case C::AllFrames:
        case C::NoFrames:
            for (TDQFrameLine *l : lines)
                l->SetVisible(Command == C::AllFrames);
            last.LeftFrameVisible = last.TopFrameVisible = last.RightFrameVisible = last.BottomFrameVisible =
                Command == C::AllFrames;
            break;
        case C::FrameSolid:
        case C::FrameDash:
        case C::FrameDot:
        case C::FrameDashDot:
        case C::FrameDashDotDot:
            // The pen style is the distance from FrameSolid, so the five line commands must keep
            // the order of TPenStyle.
            for (TDQFrameLine *l : lines)
                l->SetStyle(TPenStyle(int(Command) - int(C::FrameSolid)));
            break;
        case C::DoubleFrame: {
            // The left line decides for all four, so an object with mixed lines becomes uniform.
            // Each object toggles on its own: in a mixed selection some turn double and others
            // single.
            const bool dbl = !v->FLeftFrame->DoubleFrame();
            for (TDQFrameLine *l : lines)
                l->SetDoubleFrame(dbl);
            break;
        }
        default:
            break;
        }
    }
    d->SetModified(true);
    // Cleared by hand because Editor_SelectionChanged() below would return at once with the flag
    // set. The scope guard clearing it again does no harm.
    d->FBusy = false;
    Editor_RedrawPage();
    Editor_FillInspFields();
    Editor_SelectionChanged(true);
    return true;
}

// ---------------------------------------------------------------------------
// Object editors

bool TDQReportPageEditor::EditObject(TDQView *View, const std::function<bool(TDQView *)> &Edit)
{
    // The editor's changes are one undo step; a Cancel, or an OK that
    // changed nothing, leaves the histories and the modified flag as they
    // were.
    TDQDesignSession *d = FDesignerForm;
    if (!d || !View || !Edit)
        return false;
    // The object is saved to bytes before and after, and the comparison tells whether anything
    // really changed.
    const QByteArray before = DQSaveObjectRecords({View});
    // The checkpoint must come before Editor_AddUndoAction(), so that Restore() can take back both
    // the new step and the loss of the redo steps. View should be part of the selection, since
    // that is what the step records.
    const TDQUndoCheckpoint mark = d->History().Checkpoint();
    const bool wasModified = d->GetModified();
    Editor_AddUndoAction(TDQUndoAction::Change);
    if (Edit(View) && DQSaveObjectRecords({View}) != before) {
        d->History().Release(mark);
        d->SetModified(true);
        d->AfterChange();
        return true;
    }
    d->History().Restore(mark);
    // Put back to the earlier value rather than to false, because the report may have had unsaved
    // changes already.
    d->SetModified(wasModified);
    d->EnableControls();
    return false;
}

void TDQReportPageEditor::ShowEditor()
{
    TDQDesignSession *d = FDesignerForm;
    TDQView *v = TopSelectedView();
    // These restrictions are checked first, so they also keep a sub-report from opening its page.
    if (!d || !v || v->Restrictions().Contains(dqrtDontModify) ||
        d->GetDesignerRestrictions().Contains(dqdrDontEditObj))
        return;
    if (auto *sub = dynamic_cast<TDQSubReportView *>(v)) {
        // Opening a sub-report means going to its page. Tabs are numbered one higher than pages,
        // so SubPage 0 is tab 1; an index outside the report's pages does nothing.
        const int page = sub->SubPage();
        if (d->FReport && page >= 0 && page < d->FReport->Pages()->Count())
            d->SelectTab(page + 1);
        return;
    }
    // A registered editor is given bands as well, and runs through EditObject() so that its
    // changes become one undo step. The fallback leaves bands out.
    if (d->Dialogs.ObjectEditor) {
        EditObject(v, d->Dialogs.ObjectEditor);
    } else if (!v->FIsBand) {
        // Without the editor dialogs an object may still have its own.
        v->ShowEditor();
    }
    Editor_RedrawPage();
    Editor_ShowPosition();
    if (IDQDesignerWindow *window = d->Window())
        window->ShowStatus(2, Editor_ShowContent());
}

void TDQReportPageEditor::padpopClearContentsClick()
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page)
        return;
    // BeforeChange() and AfterChange() bracket the loop, so the clearing of several objects is
    // handled as one change.
    d->BeforeChange();
    for (TDQView *v : d->Page->PageObjects())
        if (v && IsSelected(v) && !v->FIsBand)
            v->ClearContents();
    d->AfterChange();
}

// ---------------------------------------------------------------------------
// Keyboard placement

void TDQReportPageEditor::MoveObjects(double dx, double dy, bool Resize)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page)
        return;
    QList<TDQView *> &objects = d->Page->PageObjects();
    // Checked for the whole selection before anything is recorded or altered: if one object is 5
    // wide and dx is -8, no object is resized. Growing needs no check.
    if (Resize && (dx < 0 || dy < 0))
        for (TDQView *v : objects)
            if (v && IsSelected(v) && (v->GetspLeft_Designer1(2) + dx < 0 || v->GetspLeft_Designer1(3) + dy < 0))
                return;
    Editor_AddUndoAction(TDQUndoAction::Change);
    d->SetModified(true);
    for (TDQView *v : objects) {
        if (!v || !IsSelected(v))
            continue;
        if (Resize) {
            // In these calls index 0 is left, 1 top, 2 width and 3 height. Resizing applies to
            // bands of each kind, unlike moving.
            if (dx != 0)
                v->SetspLeft_Designer1(2, v->GetspLeft_Designer1(2) + dx);
            if (dy != 0)
                v->SetspLeft_Designer1(3, v->GetspLeft_Designer1(3) + dy);
            continue;
        }
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v)) {
            const TDQBandType kind = band->BandType();
            // Only overlay and cross bands can be moved freely; other selected bands are passed
            // over while the remaining objects still move.
            if (kind != dqbtOverlay && !(kind >= dqbtCrossHeader && kind <= dqbtCrossChild))
                continue;
        }
        if (dx != 0)
            v->SetspLeft_Designer1(0, v->GetspLeft_Designer1(0) + dx);
        if (dy != 0)
            v->SetspLeft_Designer1(1, v->GetspLeft_Designer1(1) + dy);
    }
    Editor_ShowPosition();
    FMouse.GetMultipleSelected();
    Editor_RedrawPage();
}

TDQView *TDQReportPageEditor::FindNeighbour(int DirX, int DirY) const
{
    // Finds the nearest object in the direction of an arrow key, for exactly one selected object.
    // Candidates are unselected objects that are not bands; null means there is none.
    TDQView *s = TopSelectedView();
    if (!s || SelectedCount() != 1)
        return nullptr;
    const int L = s->DesignLeft(), T = s->DesignTop(), R = s->DesignRight(),
              B = s->DesignBottom();
    TDQView *best = nullptr;
    // Doubles as the search limit, since an object at a distance of 10000 or more is not found. On
    // a tie the earlier one in page order stays.
    int bestDistance = 10000;
    for (TDQView *o : FDesignerForm->Page->PageObjects()) {
        if (!o || IsSelected(o) || o->FIsBand)
            continue;
        const int ol = o->DesignLeft(), ot = o->DesignTop(), orr = o->DesignRight(),
                  ob = o->DesignBottom();
        int gap, along;
        bool behind;
        if (DirX != 0) {
            // The gap is measured across the direction of travel: the clear space above or below
            // the selected object, or 0 when the candidate spans its full height.
            gap = ob < T ? T - ob : ot > B ? ot - B : (ot <= T && ob >= B) ? 0 : ot - T;
            // Going right, a candidate must start to the right of L; one with the same left edge
            // does not count.
            behind = DirX > 0 ? ol <= L : orr >= R;
            // Measured from the facing edge when the candidate lies fully beyond it, else between
            // the like edges of two overlapping objects.
            along = DirX > 0 ? (ol >= R ? ol - R : ol - L) : (orr <= L ? L - orr : R - orr);
        } else {
            gap = orr < L ? L - orr : ol > R ? ol - R : (ol <= L && orr >= R) ? 0 : ol - L;
            behind = DirY > 0 ? ot <= T : ob >= B;
            along = DirY > 0 ? (ot >= B ? ot - B : ot - T) : (ob <= T ? T - ob : B - ob);
        }
        // An object lying the other way is never the neighbour.
        if (behind)
            continue;
        // Both parts weigh the same. From an object at x 100 to 150, y 50 to 70, going right: one
        // starting at 200;60 scores 10 + 50 = 60, one starting at 160;100 scores 30 + 10 = 40 and
        // wins.
        const int distance = gap + along;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = o;
        }
    }
    return best;
}

void TDQReportPageEditor::BringToFront() { MoveSelectionInOrder(true); }

void TDQReportPageEditor::SendToBack() { MoveSelectionInOrder(false); }

// The selected objects to the end (drawn last, on top) or the start of the
// page's drawing order, keeping their order among themselves.
void TDQReportPageEditor::MoveSelectionInOrder(bool ToFront)
{
    TDQDesignSession *d = FDesignerForm;
    if (!d || !d->Page || SelectedCount() <= 0)
        return;
    // Recorded before the list is touched; ZOrder takes in the unselected objects as well, since
    // their places change too.
    Editor_AddUndoAction(TDQUndoAction::ZOrder);
    QList<TDQView *> &objects = d->Page->PageObjects();
    // Copied out first because removing from the list while looping over it would upset the loop.
    // With A B C D and B and D selected, front gives A C B D and back gives B D A C.
    QList<TDQView *> selected;
    for (TDQView *v : objects)
        if (v && IsSelected(v))
            selected << v;
    for (TDQView *v : selected)
        objects.removeOne(v);
    if (ToFront)
        objects.append(selected);
    else
        objects = selected + objects;
    d->SetModified(true);
    // Runs after the new order is in place, as moving a band along with the selection can change
    // where bands stand among the objects.
    SendBandsToDown();
    Editor_RedrawPage();
}

// ---------------------------------------------------------------------------
// Keys

TDQWorkspaceResponse TDQReportPageEditor::Editor_KeyDown(const TDQWorkspaceInput &Key)
{
    // The tests below run in order and the first match returns. KeyHandled tells the caller that
    // the key was used, RedrawAll asks it to repaint; a key that matches nothing leaves both
    // unset.
    TDQWorkspaceResponse r;
    r.Cursor = FMouse.Cursor();
    TDQDesignSession *d = FDesignerForm;
    if (!d)
        return r;
    const bool noMods = !Key.Ctrl && !Key.Alt && !Key.Shift;
    const bool ctrlOnly = Key.Ctrl && !Key.Alt && !Key.Shift;
    // What the commands ask: one object to edit, at least one to delete.
    const bool editEnabled = SelectedCount() == 1, delEnabled = SelectedCount() > 0;
    // F11 shows or hides the object inspector.
    if (Key.Key == Qt::Key_F11 && noMods) {
        d->ToggleInspector();
        r.KeyHandled = true;
        return r;
    }
    // Esc leaves the palette's tool and the selection (not during a drag).
    if (Key.Key == Qt::Key_Escape && noMods && !FMouse.MouseButtonDown()) {
        ChooseTool(dqtlNone);
        // After the tool is dropped, FMouse is fed a move with default coordinates so that it
        // takes note before its cursor is read again.
        TDQWorkspaceInput leave;
        leave.Kind = TDQWorkspaceInput::Move;
        FMouse.Input(leave);
        d->UnSelectAll();
        FMouse.GetMultipleSelected();
        Editor_RedrawPage();
        Editor_SelectionChanged(true);
        // Read a second time, since the value taken at the start was from before the tool was
        // dropped.
        r.Cursor = FMouse.Cursor();
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // The Edit menu's shortcuts.
    if (Key.Ctrl && !Key.Alt && Key.Key == Qt::Key_Z) {
        // Ctrl+Shift+Z is redo, like Ctrl+Y below. The key counts as handled even when there is
        // nothing to undo.
        if (Key.Shift)
            Editor_BtnRedoClick();
        else
            Editor_BtnUndoClick();
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    if (ctrlOnly) {
        switch (Key.Key) {
        case Qt::Key_Y:
            Editor_BtnRedoClick();
            r.KeyHandled = r.RedrawAll = true;
            return r;
        case Qt::Key_C:
            CopyToClipboard();
            // No repaint is asked for, because copying leaves the page as it is.
            r.KeyHandled = true;
            return r;
        case Qt::Key_X:
            CutToClipboard();
            r.KeyHandled = r.RedrawAll = true;
            return r;
        case Qt::Key_V:
            // The paste paints what it changed.
            PasteFromClipboard(FMouse.MousePos());
            r.KeyHandled = true;
            return r;
        case Qt::Key_A:
            SelectAll();
            // SelectAll() changes the selection without refreshing the controls and inspector, so
            // that is done here.
            Editor_SelectionChanged(true);
            r.KeyHandled = r.RedrawAll = true;
            return r;
        default:
            break;
        }
    }
    // Ctrl+Enter opens the text editor, F2 the selected object's editor.
    const bool enter = Key.Key == Qt::Key_Return || Key.Key == Qt::Key_Enter;
    if (((enter && ctrlOnly) || (Key.Key == Qt::Key_F2 && noMods)) && editEnabled) {
        // Ctrl+Enter opens the text editor at once, while F2 only sets OpenEditor and leaves the
        // opening to the caller.
        if (enter)
            d->DQMemoViewEditor(nullptr);
        else
            r.OpenEditor = true;
        r.KeyHandled = true;
        return r;
    }
    // Delete (also Ctrl+Delete and Shift+Delete) deletes the selection; the
    // clipboard is left as it is.
    if (Key.Key == Qt::Key_Delete && !Key.Alt && delEnabled) {
        // The deletion paints what it changed.
        DeleteObjects(true);
        r.KeyHandled = true;
        return r;
    }
    // Ctrl+F shows all four frame lines, Ctrl+D hides them; Ctrl+B, I and
    // U turn bold, italic and underline of the one selected object.
    if (ctrlOnly && ((delEnabled && (Key.Key == Qt::Key_F || Key.Key == Qt::Key_D)) ||
                     (editEnabled && (Key.Key == Qt::Key_B || Key.Key == Qt::Key_I || Key.Key == Qt::Key_U)))) {
        // The bold, italic and underline buttons show the selection's style.
        const TDQTextBarState bar = DQTextBarState(*this);
        // Starts from the style now shown, and the pressed key's flag is then inverted. For a bold
        // object Ctrl+B sends Bold as false, and Editor_DoClick() clears that bit.
        TDQFormatState state;
        state.Bold = bar.Bold;
        state.Italic = bar.Italic;
        state.Underline = bar.Underline;
        // Underline is the preset because the condition above lets in only five keys, so the
        // default branch can only mean Ctrl+U.
        TDQFormatCommand command = TDQFormatCommand::Underline;
        switch (Key.Key) {
        case Qt::Key_F: command = TDQFormatCommand::AllFrames; break;
        case Qt::Key_D: command = TDQFormatCommand::NoFrames; break;
        case Qt::Key_B: command = TDQFormatCommand::Bold; state.Bold = !state.Bold; break;
        case Qt::Key_I: command = TDQFormatCommand::Italic; state.Italic = !state.Italic; break;
        default: state.Underline = !state.Underline; break;
        }
        Editor_DoClick(command, state);
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    if (ctrlOnly && Key.Key == Qt::Key_G) {
        d->ShowGrid(!d->GridOptions.ShowGrid);
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // Ctrl+Insert copies, Shift+Insert pastes.
    if (Key.Key == Qt::Key_Insert && !Key.Alt && Key.Ctrl != Key.Shift) {
        // Exactly one of Ctrl and Shift is down here. Ctrl+Insert without a selection is still
        // taken as handled but leaves the clipboard alone.
        if (Key.Ctrl && delEnabled)
            CopyToClipboard();
        else if (Key.Shift)
            PasteFromClipboard(FMouse.MousePos());
        r.KeyHandled = r.RedrawAll = true;
        return r;
    }
    // Page Up and Page Down scroll the page by 200 pixels.
    if (Key.Key == Qt::Key_PageUp || Key.Key == Qt::Key_PageDown) {
        r.ScrollBy = Key.Key == Qt::Key_PageUp ? -200 : 200;
        r.KeyHandled = true;
        return r;
    }
    int dirX = 0, dirY = 0;
    switch (Key.Key) {
    case Qt::Key_Left: dirX = -1; break;
    case Qt::Key_Right: dirX = 1; break;
    case Qt::Key_Up: dirY = -1; break;
    case Qt::Key_Down: dirY = 1; break;
    default: break;
    }
    // Without a selection the arrow keys stay unhandled and are left to the caller.
    if ((dirX != 0 || dirY != 0) && SelectedCount() > 0) {
        const bool grid = d->GridOptions.GridAlign;
        // One press moves by a grid step when aligning is on, else by one pixel: with FGridX 8,
        // Left gives dx -8 or -1.
        const double dx = grid ? dirX * FGridX : dirX, dy = grid ? dirY * FGridY : dirY;
        r.KeyHandled = r.RedrawAll = true;
        // Ctrl is tested first, so it moves the objects even with Shift or Alt held. Shift
        // resizes, Alt places the object against its neighbour, and a plain arrow selects that
        // neighbour.
        if (Key.Ctrl)
            MoveObjects(dx, dy, false);
        else if (Key.Shift)
            MoveObjects(dx, dy, true);
        else if (TDQView *n = SelectedCount() == 1 ? FindNeighbour(dirX, dirY) : nullptr) {
            TDQView *s = TopSelectedView();
            if (Key.Alt) {
                // Placed against the neighbour, as one undoable step.
                const int L = s->DesignLeft(), T = s->DesignTop(), R = s->DesignRight(),
                          B = s->DesignBottom();
                // Index 0 sets the left edge and 1 the top, and -1 means no move. Going right, an
                // object 40 wide with a neighbour at 200 gets left 160, so its right edge meets
                // the neighbour. A neighbour that overlaps in that direction matches no branch.
                int index = -1, value = 0;
                if (dirX > 0 && n->DesignLeft() >= R)
                    index = 0, value = n->DesignLeft() - s->DesignWidth();
                else if (dirY > 0 && n->DesignTop() > B)
                    index = 1, value = n->DesignTop() - s->DesignHeight();
                else if (dirX < 0 && n->DesignRight() <= L)
                    index = 0, value = n->DesignRight();
                else if (dirY < 0 && n->DesignBottom() <= T)
                    index = 1, value = n->DesignBottom();
                // The undo step is added only once a move is certain, so a press without effect
                // leaves the history alone.
                if (index >= 0) {
                    Editor_AddUndoAction(TDQUndoAction::Change);
                    s->SetspLeft_Designer(index, value);
                    d->SetModified(true);
                    Editor_RedrawPage();
                }
            } else {
                d->Selection().SelectOnly(n);
                FMouse.GetMultipleSelected();
            }
            // Serves both cases: the inspector and status bar show either the new position or the
            // newly selected object.
            Editor_SelectionChanged(true);
        }
        return r;
    }
    return r;
}

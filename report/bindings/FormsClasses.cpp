/*
 * Implements the form, screen, application and dialog classes that scripts use, and registers
 * their properties and events for script access at the end. A form works without a window until it
 * is first shown; it then gets a peer from the window layer, which from there on answers for its
 * bounds, caption and visibility. Forms and data modules enter themselves in the TScreen singleton
 * when constructed and leave it when destroyed. The TApplication singleton hooks the Qt event
 * dispatcher, so that a script's idle handler runs when the loop is about to wait after fresh
 * outside events. Operations that need a window throw EInvalidOperation when the run has no window
 * layer.
 */
#include "report/bindings/FormsClasses.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QGuiApplication>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/GuiOnDemand.h"
#include "platform/gui/NullCanvas.h"
#include "report/engine/WindowHost.h"
#include "report/interp/ScriptException.h"

namespace DQForms {

// Reads the host's pointer afresh on each call and may return null, so callers either test it or
// go through DQRequireFormsUi.
IDQFormsUi *DQFormsUi() { return DQWindowHost().FormsUi; }

// Turns a missing window layer into an exception that names the operation: What = "A message box"
// gives "A message box needs a window, and this run has no window layer".
IDQFormsUi &DQRequireFormsUi(const QString &What)
{
    if (IDQFormsUi *ui = DQFormsUi())
        return *ui;
    throw EInvalidOperation(QStringLiteral("%1 needs a window, and this run has no window layer").arg(What));
}

// --- TControl ----------------------------------------------------------------

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}

TControl::~TControl() = default;

// Registers for the parent's free notification, so that Notification can clear FParent when the
// parent goes first. The old parent is unhooked before the pointer is overwritten, since
// afterwards it could no longer be reached. Null detaches the control.
void TControl::SetParent(TControl *Value)
{
    if (FParent)
        FParent->RemoveFreeNotification(this);
    FParent = Value;
    if (FParent)
        FParent->FreeNotification(this);
}

// Clears FParent when the parent is being destroyed; without this a later SetParent would call
// RemoveFreeNotification on a dead object.
void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParent)
        FParent = nullptr;
}

namespace {

// A script may ask for any place and size; kept to what a window can be
// (QWIDGETSIZE_MAX), so a place plus a size never overflows.
constexpr int32_t MaxControlExtent = 16777215;

// The largest place plus the largest size is 33554430, well inside int32_t. A requested Left of
// 20000000 becomes 16777215, and one of -20000000 becomes -16777215.
int32_t ControlPlace(int32_t V) { return std::clamp(V, -MaxControlExtent, MaxControlExtent); }
// A negative size becomes 0 rather than an inverted rectangle.
int32_t ControlSize(int32_t V) { return std::clamp(V, 0, MaxControlExtent); }

} // namespace

// The four setters change one edge or extent of the current rectangle and hand the whole of it to
// SetBoundsRect, so a form's override sees the change and can pass it to its window. moveLeft and
// moveTop keep the size.
void TControl::SetLeft(int32_t V)
{
    QRect r = BoundsRect();
    r.moveLeft(ControlPlace(V));
    SetBoundsRect(r);
}
void TControl::SetTop(int32_t V)
{
    QRect r = BoundsRect();
    r.moveTop(ControlPlace(V));
    SetBoundsRect(r);
}
// setWidth keeps the left edge and moves the right one, so resizing does not shift the control.
void TControl::SetWidth(int32_t V)
{
    QRect r = BoundsRect();
    r.setWidth(ControlSize(V));
    SetBoundsRect(r);
}
void TControl::SetHeight(int32_t V)
{
    QRect r = BoundsRect();
    r.setHeight(ControlSize(V));
    SetBoundsRect(r);
}

// --- scroll bars and scrolling controls -----------------------------------

TControlScrollBar::TControlScrollBar(TScrollingWinControl *Control, TScrollBarKind Kind)
    : FControl(Control), FKind(Kind)
{
}

// Copies the settings but not FControl or FKind, which tie this bar to its own control and
// direction. Another kind of source goes to the base class.
void TControlScrollBar::Assign(TPersistent *Source)
{
    if (auto *s = dynamic_cast<TControlScrollBar *>(Source)) {
        FMargin = s->FMargin;
        FIncrement = s->FIncrement;
        FRange = s->FRange;
        FTracking = s->FTracking;
        FVisible = s->FVisible;
        FButtonSize = s->FButtonSize;
        FColor = s->FColor;
        FParentColor = s->FParentColor;
        FSize = s->FSize;
        FSmooth = s->FSmooth;
        FStyle = s->FStyle;
        FThumbSize = s->FThumbSize;
        // Comes after FRange is copied because the limit depends on it, and is clamped to this
        // bar's own control. A source at 300 with range 500 gives 100 here if this control is 400
        // long.
        SetPosition(s->FPosition);
        return;
    }
    TPersistent::Assign(Source);
}

// A smaller range may leave the current position out of bounds, so the position is clamped again.
// Negative ranges count as 0.
void TControlScrollBar::SetRange(int32_t V)
{
    FRange = std::max(0, V);
    SetPosition(FPosition);
}

void TControlScrollBar::SetPosition(int32_t V)
{
    // The position stays within what the range leaves beyond the client
    // extent of the control.
    const int32_t extent = FControl ? (FKind == sbHorizontal ? FControl->Width() : FControl->Height()) : 0;
    // With range 500 and extent 200 the largest position is 300, so 350 becomes 300. When the
    // range is not larger than the extent there is nothing to scroll and the position is 0. The
    // inner max calls keep the upper limit from falling below the lower one, which std::clamp
    // requires.
    FPosition = std::clamp(V, 0, std::max(0, FRange - std::max(0, extent)));
}

TScrollingWinControl::TScrollingWinControl(TComponent *AOwner)
    : TWinControl(AOwner), FHorz(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVert(std::make_unique<TControlScrollBar>(this, sbVertical))
{
}

TScrollingWinControl::~TScrollingWinControl() = default;

// Stops at 0, so a call without a matching disable does not drive the count negative.
void TScrollingWinControl::EnableAutoRange()
{
    if (FAutoRangeCount > 0)
        --FAutoRangeCount;
}

// Scrolls by as little as brings a direct child into view, on both axes independently; a null
// control or one with another parent is ignored. The child's Left and Top are compared with the
// bar positions directly, so they count as places in the scrolled content.
void TScrollingWinControl::ScrollInView(TControl *Control)
{
    if (!Control || Control->Parent() != this)
        return;
    // With the bar at 0, extent 100 and margin 5, a control at 120 of size 30 ends at 150, beyond
    // the view, so the position becomes 150 + 5 - 100 = 55. A control already in view leaves the
    // bar alone. SetPosition clamps the outcome, so the margin may be cut short at either end.
    auto bring = [](TControlScrollBar *bar, int32_t start, int32_t size, int32_t extent) {
        if (start < bar->Position())
            bar->SetPosition(start - bar->Margin());
        else if (start + size > bar->Position() + extent)
            bar->SetPosition(start + size + bar->Margin() - extent);
    };
    bring(FHorz.get(), Control->Left(), Control->Width(), Width());
    bring(FVert.get(), Control->Top(), Control->Height(), Height());
}

void TScrollBox::SetBorderStyle(TFormBorderStyle V)
{
    // A scroll box has a border or none.
    if (V != bsNone && V != bsSingle)
        throw ERangeError(QStringLiteral("Range check error"));
    FBorderStyle = V;
}

// --- forms ---------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent *AOwner) : TScrollingWinControl(AOwner)
{
    // The qualified call sets the stored flag alone; the form's own SetVisible could also run
    // OnHide.
    TScrollingWinControl::SetVisible(false);
    TScreen::Instance()->AddForm(this);
}

TCustomForm::TCustomForm(TComponent *AOwner, std::unique_ptr<IDQFormPeer> Peer)
    : TScrollingWinControl(AOwner), FPeer(std::move(Peer))
{
    TScrollingWinControl::SetVisible(false);
    TScreen::Instance()->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // A form destroyed inside its modal loop tells the peer to end that loop. ShowModal then
    // notices through its TObjectRef that the form is gone.
    if (FModal && FPeer)
        FPeer->SetModalResult(mrCancel);
    TScreen::Instance()->RemoveForm(this);
}

// Once there is a peer, the window's bounds are the truth, as the user may have moved or resized
// it.
QRect TCustomForm::BoundsRect() const { return FPeer ? FPeer->Bounds() : TScrollingWinControl::BoundsRect(); }

// The rectangle is stored in the base class even without a peer, because RequirePeer reads it from
// there when it makes the window.
void TCustomForm::SetBoundsRect(const QRect &R)
{
    TScrollingWinControl::SetBoundsRect(R);
    if (FPeer)
        FPeer->SetBounds(R);
}

bool TCustomForm::Visible() const { return FPeer ? FPeer->Visible() : TScrollingWinControl::Visible(); }

// Returns the form's peer, creating it on first use. If the window layer is missing the throw
// comes before FPeer is assigned, so the form stays as it was.
IDQFormPeer &TCustomForm::RequirePeer(const QString &What)
{
    if (!FPeer) {
        // The window is made when first needed and takes the form's state.
        FPeer = DQRequireFormsUi(What).CreatePeer(this);
        // The base getters are named explicitly: FPeer is already set, so the form's own Caption
        // and BoundsRect would ask the new window instead of supplying the stored values.
        FPeer->SetCaption(TScrollingWinControl::Caption());
        FPeer->SetColor(Color());
        FPeer->SetBounds(TScrollingWinControl::BoundsRect());
    }
    return *FPeer;
}

// Shows or hides the form and runs OnShow or OnHide when the state really changes. After a modal
// loop the peer is hidden while the stored flag is still true, so Hide goes on and OnHide runs; a
// second Hide finds both false and returns without an event.
void TCustomForm::SetVisible(bool V)
{
    if (V)
        RequirePeer(QStringLiteral("Showing a form"));
    // A window its modal loop has already hidden is still shown to the
    // form until the form hides it: its OnHide is still due.
    if (V == (V ? Visible() : Visible() || TScrollingWinControl::Visible()))
        return;
    // The stored flag and the window change before the event runs, so a handler sees the new state
    // and a nested call with the same value returns early.
    TScrollingWinControl::SetVisible(V);
    if (FPeer)
        FPeer->SetVisible(V);
    // The event comes last because a handler may free the form; no member may be touched after it.
    if (V)
        FOnShow(this);
    else
        FOnHide(this);
}

QString TCustomForm::Caption() const { return FPeer ? FPeer->Caption() : TScrollingWinControl::Caption(); }

// Kept in the base class as well, so a caption set before the window exists reaches it through
// RequirePeer.
void TCustomForm::SetCaption(const QString &V)
{
    TScrollingWinControl::SetCaption(V);
    if (FPeer)
        FPeer->SetCaption(V);
}

void TCustomForm::SetColor(TColor V)
{
    TScrollingWinControl::SetColor(V);
    if (FPeer)
        FPeer->SetColor(V);
}

void TCustomForm::Show() { SetVisible(true); }

void TCustomForm::Hide() { SetVisible(false); }

// Shows the form, runs the peer's modal loop and returns the modal result. Handlers run at several
// points and may free or release the form, so after the loop members are read only once the form
// is known to be alive.
int32_t TCustomForm::ShowModal()
{
    if (FModal || Visible())
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    // Obtained before the modal state changes, so a run without a window layer throws with FModal
    // still false.
    IDQFormPeer &peer = RequirePeer(QStringLiteral("Showing a form modally"));
    // Clears the result of an earlier run, which would otherwise be returned if this one ended
    // without setting its own.
    FModalResult = mrNone;
    FModal = true;
    // Show runs the OnShow handler, which may throw; FModal must not stay set, or later calls
    // would be refused and Release would wait for a loop that does not exist.
    try {
        Show();
    } catch (...) {
        FModal = false;
        throw;
    }
    // The peer returns when a modal result is set or its window closed
    // (which runs Close and so the form's close events). A handler may
    // have freed the form meanwhile.
    const TObjectRef<TCustomForm> alive(this);
    // Marks the form active for the length of the loop; TScreen's active-form lookups ask for this
    // state.
    FActive = true;
    try {
        peer.ExecModal();
    } catch (...) {
        // No modal loop could run (a run no one can answer): the form is
        // not left modal and shown.
        if (alive) {
            FModal = false;
            FActive = false;
            Hide();
        }
        throw;
    }
    // The form was freed during the loop, so its members, the stored result among them, can no
    // longer be read.
    if (!alive)
        return mrCancel;
    FModal = false;
    FActive = false;
    // A loop that ended without a choice counts as cancelled, so callers do not receive mrNone
    // from here.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    // Copied to a local because OnHide may free the form before the return.
    const int32_t result = FModalResult;
    // The loop has hidden the window; the form hides with it, and its
    // OnHide runs (which may free it).
    Hide();
    if (!alive)
        return result;
    // A handler that freed the form while it was up: it goes now that the
    // modal loop no longer runs on it.
    if (FReleasePending) {
        // FModal is already false here, so Release goes through to the deletion instead of
        // postponing it again.
        FReleasePending = false;
        Release();
    }
    return result;
}

// Passing the result to the peer is what makes a running modal loop return; without a peer the
// value is just stored.
void TCustomForm::SetModalResult(int32_t V)
{
    FModalResult = V;
    if (FPeer)
        FPeer->SetModalResult(V);
}

// canClose starts true, so closing goes ahead unless the handler sets it to false.
bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    FOnCloseQuery(this, canClose);
    return canClose;
}

// Asks OnCloseQuery first, then lets OnClose pick the action, starting from caHide. A refused
// query means OnClose does not run at all.
void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    FOnClose(this, action);
    switch (action) {
    // The handler kept the form open: neither the modal result nor the visibility changes.
    case caNone: return;
    case caHide:
    case caMinimize:
        // A modal form is not hidden here: setting a result ends its loop, and ShowModal then does
        // the hiding. A result the handler has already chosen is kept; mrNone becomes mrCancel,
        // since it would not say that the form was closed.
        if (FModal)
            SetModalResult(FModalResult == mrNone ? mrCancel : FModalResult);
        else if (Visible())
            Hide();
        if (action == caMinimize)
            FWindowState = wsMinimized;
        return;
    case caFree:
        // The result ends the loop first; Release then sees FModal still set and leaves the
        // deletion to ShowModal.
        if (FModal)
            SetModalResult(FModalResult == mrNone ? mrCancel : FModalResult);
        Release();
        return;
    }
}

// Frees the form at the first moment its modal loop no longer needs it. While modal it just leaves
// a mark that ShowModal acts on; otherwise the window layer takes the deletion over, and without
// one the form is deleted at once. Callers must therefore not use the form afterwards.
void TCustomForm::Release()
{
    if (FModal) {
        FReleasePending = true;
        return;
    }
    if (IDQFormsUi *ui = DQFormsUi())
        ui->ReleaseLater(this);
    else
        delete this;
}

// Forgets the active control when that control is being removed; with Removing false nothing
// changes.
void TCustomForm::DefocusControl(TWinControl *Control, bool Removing)
{
    if (Removing && Control && FActiveControl == Control)
        FActiveControl = nullptr;
}

void TCustomForm::FocusControl(TWinControl *Control) { SetActiveControl(Control); }

bool TCustomForm::SetFocusedControl(TWinControl *Control)
{
    FActiveControl = Control;
    return true;
}

// Null clears the active control, and the form itself is accepted although it may have no parent.
void TCustomForm::SetActiveControl(TWinControl *V)
{
    if (V && V != this && V->Parent() == nullptr)
        throw EInvalidOperation(QStringLiteral("Invalid parameter: the control is not on this form"));
    FActiveControl = V;
}

void TCustomForm::SetMenu(TComponent *V) { FMenu = V; }

void TCustomForm::Print()
{
    // Checked first, so no image is rendered when there is nothing to print it with.
    IDQFormsUi &ui = DQRequireFormsUi(QStringLiteral("Printing a form"));
    std::unique_ptr<TBitmap> image(GetFormImage());
    ui.PrintImage(image->Image(), Caption());
}

// The caller owns the returned bitmap; Print holds it in a unique_ptr. Without a window there is
// nothing to grab, so the bitmap merely gets the form's size, with negative extents taken as 0.
TBitmap *TCustomForm::GetFormImage()
{
    auto *bitmap = new TBitmap;
    if (FPeer)
        bitmap->SetImage(FPeer->Grab().convertToFormat(QImage::Format_RGB32));
    else
        bitmap->SetSize(std::max(0, Width()), std::max(0, Height()));
    return bitmap;
}

// Created on first use and kept, so repeated calls return the same object, which the form owns.
TCanvas *TCustomForm::Canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<TNullCanvas>();
    return FCanvas.get();
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation)
{
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Separate tests rather than an else chain, because one component can be held by more than one
    // of these pointers and each must be cleared.
    if (AComponent == FActiveControl)
        FActiveControl = nullptr;
    if (AComponent == FActiveOleControl)
        FActiveOleControl = nullptr;
    if (AComponent == FMenu)
        FMenu = nullptr;
}

// The four standard types have fixed captions. mtCustom uses the application's title, or Qt's
// application name when the title is empty.
QString DQMessageDialogCaption(TMsgDlgType Type)
{
    switch (Type) {
    case mtWarning: return QStringLiteral("警告");
    case mtError: return QStringLiteral("错误");
    case mtInformation: return QStringLiteral("信息");
    case mtConfirmation: return QStringLiteral("确认");
    case mtCustom: break;
    }
    const QString title = TApplication::Instance()->Title();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// Starts with an empty peer, and its ShowModal does not make one: the box comes from the window
// layer's MessageDlg.
TMessageForm::TMessageForm(const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
    : TForm(nullptr, std::unique_ptr<IDQFormPeer>()), FText(Text), FType(Type), FButtons(Buttons)
{
    TForm::SetCaption(DQMessageDialogCaption(Type));
}

void TMessageForm::SetBoundsRect(const QRect &R)
{
    // Left or Top written: the box opens there.
    if (R.topLeft() != BoundsRect().topLeft())
        FPlaced = true;
    // Comes after the comparison, which needs the old corner. Writing Width or Height alone keeps
    // the corner, so FPlaced stays as it was.
    TForm::SetBoundsRect(R);
}

// Replaces the form's modal loop with one MessageDlg call, so OnShow and OnHide do not run.
// Coordinates of -1, -1 mean that no place was chosen; the answer is stored as the modal result
// and returned.
int32_t TMessageForm::ShowModal()
{
    const int32_t x = FPlaced ? Left() : -1, y = FPlaced ? Top() : -1;
    SetModalResult(
        DQRequireFormsUi(QStringLiteral("A message box")).MessageDlg(FText, Caption(), FType, FButtons, x, y));
    return ModalResult();
}

// --- data modules, screen, application --------------------------------------

TDataModule::TDataModule(TComponent *AOwner) : TComponent(AOwner) { TScreen::Instance()->AddDataModule(this); }

TDataModule::~TDataModule() { TScreen::Instance()->RemoveDataModule(this); }

TScreen::TScreen(TComponent *AOwner)
    : TComponent(AOwner), FIconFont(std::make_unique<TFont>()), FImes(std::make_unique<TStringList>())
{
}

TScreen::~TScreen() = default;

TScreen *TScreen::Instance()
{
    // Not being deleted, the object is still there when a form or data module destroyed late in
    // the shutdown unregisters itself.
    static TScreen *screen = new TScreen; // lives as long as the process
    return screen;
}

// Marked noreturn so that Forms can end with this call and no return value.
[[noreturn]] static void ScreenIndexError(int32_t Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Null when no form reports itself active; the lookups built on it pass that null on.
TCustomForm *TScreen::ActiveCustomForm() const
{
    for (TCustomForm *f : FForms)
        if (f->Active())
            return f;
    return nullptr;
}

// Also null when the active form is a TCustomForm but not a TForm.
TForm *TScreen::ActiveForm() const { return dynamic_cast<TForm *>(ActiveCustomForm()); }

TWinControl *TScreen::ActiveControl() const
{
    TCustomForm *f = ActiveCustomForm();
    return f ? f->ActiveControl() : nullptr;
}

TCustomForm *TScreen::CustomForms(int32_t Index) const
{
    if (Index < 0 || Index >= CustomFormCount())
        ScreenIndexError(Index);
    return FForms[size_t(Index)];
}

// Counts the TForm objects alone, so it can be smaller than CustomFormCount; it gives the valid
// index range of Forms.
int32_t TScreen::FormCount() const
{
    return int32_t(std::count_if(FForms.begin(), FForms.end(), [](TCustomForm *f) { return dynamic_cast<TForm *>(f); }));
}

// The index counts TForm objects and skips other custom forms. With a list of custom form, A, B,
// Forms(0) is A and Forms(1) is B: n rises just when the cast succeeds.
TForm *TScreen::Forms(int32_t Index) const
{
    int32_t n = 0;
    if (Index >= 0)
        for (TCustomForm *f : FForms)
            if (auto *form = dynamic_cast<TForm *>(f); form && n++ == Index)
                return form;
    ScreenIndexError(Index);
}

TDataModule *TScreen::DataModules(int32_t Index) const
{
    if (Index < 0 || Index >= DataModuleCount())
        ScreenIndexError(Index);
    return FDataModules[size_t(Index)];
}

// An index that was not registered gives 0.
int32_t TScreen::Cursors(int32_t Index) const
{
    for (const auto &c : FCursors)
        if (c.first == Index)
            return c.second;
    return 0;
}

// Overwrites an existing entry, so an index occurs once and the first match in Cursors is the
// current one.
void TScreen::SetCursors(int32_t Index, int32_t Handle)
{
    for (auto &c : FCursors)
        if (c.first == Index) {
            c.second = Handle;
            return;
        }
    FCursors.emplace_back(Index, Handle);
}

// Built on the first call and kept, so font families installed later do not show up.
TStrings *TScreen::Fonts()
{
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        FFonts->SetSorted(true);
        // The families the window system offers; none without one.
        DQNeedGuiApplication();
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            for (const QString &name : QFontDatabase::families())
                FFonts->Add(name);
    }
    return FFonts.get();
}

// Without a window layer the screen measures 0 by 0 instead of raising an error.
int32_t TScreen::Width() const
{
    const IDQFormsUi *ui = DQFormsUi();
    return ui ? ui->ScreenSize().width() : 0;
}

int32_t TScreen::Height() const
{
    const IDQFormsUi *ui = DQFormsUi();
    return ui ? ui->ScreenSize().height() : 0;
}

// The lists hold plain pointers in order of creation and own nothing; the destructors of forms and
// data modules must remove them, or lookups would reach dead objects.
void TScreen::AddForm(TCustomForm *F) { FForms.push_back(F); }
void TScreen::RemoveForm(TCustomForm *F) { std::erase(FForms, F); }
void TScreen::AddDataModule(TDataModule *D) { FDataModules.push_back(D); }
void TScreen::RemoveDataModule(TDataModule *D) { std::erase(FDataModules, D); }

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {}

TApplication::~TApplication() = default;

namespace {

// The event loop's dispatcher the idle handler is hooked to (a new one
// after the program's application object was made again).
QPointer<QAbstractEventDispatcher> IdleDispatcher;

// Events that come from outside the program's own drawing: input, timers,
// posted calls and messages, sockets, a window closed. Repaints, layout and
// the window system's answers to a handler's own change (a new caption,
// a new size) are not among them: they would wake the loop for the idle
// handler again, and an idle program would never idle.
bool IsOutsideEvent(QEvent::Type Type)
{
    // Groups the event types that may arm the idle handler; a type left out here does not wake it
    // by itself.
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::Close:
    case QEvent::Quit:
        return true;
    default:
        // The range Qt reserves for custom events, which programs post themselves.
        return Type >= QEvent::User && Type <= QEvent::MaxUser;
    }
}

// Application-wide event filter that arms the idle handler when an outside event is delivered. It
// returns the base class's answer, false, so the event still reaches its receiver.
class TIdleArming final : public QObject
{
public:
    TIdleArming(TApplication *App, QObject *Parent) : QObject(Parent), FApp(App) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (IsOutsideEvent(Event->type()))
            FApp->ArmIdle();
        return QObject::eventFilter(Watched, Event);
    }

private:
    TApplication *FApp;
};

// Ties the idle handling to the current event dispatcher, once per dispatcher. The QPointer turns
// null when a dispatcher is destroyed, so the next call hooks the new one. Without an application
// object or dispatcher it does nothing, and a later call tries again.
void HookIdle(TApplication *App)
{
    if (IdleDispatcher)
        return;
    QCoreApplication *core = QCoreApplication::instance();
    QAbstractEventDispatcher *d = core ? QAbstractEventDispatcher::instance(core->thread()) : nullptr;
    if (!d)
        return;
    IdleDispatcher = d;
    // About to wait for input: the program is idle, in its own loop and in
    // every modal one (a script form's, a message box's).
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [App] { App->LoopIdle(); });
    // The dispatcher is both the parent of the filter and the context of the connection, so both
    // end with it and a renewed hook does not double them.
    core->installEventFilter(new TIdleArming(App, d));
}

} // namespace

// Hooks on each call, not just the first, because the application object may be made later than
// this one or be replaced.
TApplication *TApplication::Instance()
{
    static TApplication *app = new TApplication; // lives as long as the process
    HookIdle(app);
    return app;
}

void TApplication::ArmIdle()
{
    // What the handler itself sets off while it runs is not new.
    if (!FInLoopIdle)
        FIdleArmed = true;
}

// Runs the script's idle handler just before the loop waits. A mouse move arms it, the handler
// runs, and if done stays true the flag is cleared, so further waits pass by until the next
// outside event. FInLoopIdle keeps a handler that opens a modal loop of its own from being entered
// again.
void TApplication::LoopIdle()
{
    if (!FOnIdle || FInLoopIdle || !FIdleArmed)
        return;
    FInLoopIdle = true;
    bool done = true;
    try {
        FOnIdle(this, done);
    } catch (const std::exception &e) {
        // Nothing may leave through the event loop. Without an exception
        // handler the idle handler stops: it would fail again at once.
        if (!FOnException)
            FOnIdle = nullptr;
        HandleLoopException(this, e);
        done = true;
    }
    FInLoopIdle = false;
    // Done: nothing more until an event comes from outside. Done left
    // false: called again before the loop waits.
    FIdleArmed = !done;
    // FOnIdle is tested again because the handler may have been removed meanwhile. The wake-up
    // keeps the loop from sleeping, so it soon comes back here with the flag still armed.
    if (!done && FOnIdle)
        if (QAbstractEventDispatcher *d = IdleDispatcher.data())
            d->wakeUp();
}

// Must be called from inside a catch block, since std::current_exception is empty elsewhere. The
// THandledException makes the exception available to HandleException through CurrentObject for as
// long as it is in scope.
void TApplication::HandleLoopException(TObject *Sender, const std::exception &E)
{
    try {
        THandledException handled(&E, std::current_exception());
        HandleException(Sender);
    } catch (const std::exception &) {
        // The handler failed in turn, or there is no window to say it in:
        // the loop goes on.
    }
}

void TApplication::ControlDestroyed(TControl *Control)
{
    if (Control && Control == FMainForm)
        FMainForm = nullptr;
}

// Creates an instance of a class known by its metaclass, with the application as owner. The first
// form made this way becomes the main form; a data module does not take that place.
TComponent *TApplication::CreateForm(TClass Class)
{
    if (!Class || !Class->InheritsFrom(TComponent::StaticClass()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    // The InheritsFrom check above is what makes this static_cast valid.
    auto *made = static_cast<TComponent *>(Class->Create(this));
    if (auto *form = dynamic_cast<TCustomForm *>(made); form && !FMainForm) {
        FMainForm = form;
        // Asks to be told of the form's destruction, so that Notification can clear FMainForm.
        form->FreeNotification(this);
    }
    return made;
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}

// A script's OnException handler replaces the message box. Without a handler or a current
// exception object nothing happens.
void TApplication::HandleException(TObject *Sender)
{
    TObject *e = THandledException::CurrentObject();
    if (FOnException)
        FOnException(Sender, e);
    else if (e)
        ShowException(e);
}

// Shows a script exception's message, or the class name for other objects, and ends it with a full
// stop: "Division by zero" becomes "Division by zero.", while text that already has one, or is
// empty, stays unchanged. Without a window layer this throws, which HandleLoopException absorbs.
void TApplication::ShowException(TObject *E)
{
    QString message;
    if (auto *se = dynamic_cast<TScriptExceptionObject *>(E))
        message = se->FMessage;
    else if (E)
        message = E->ClassName();
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    // Captioned with the application's title, as the platform does.
    DQRequireFormsUi(QStringLiteral("Showing an exception"))
        .MessageDlg(message, DQMessageDialogCaption(mtCustom), mtError, TMsgDlgButtons{mbOK}, -1, -1);
}

// Handles the events that are pending and then gives the idle handler one turn, without waiting
// for new events.
void TApplication::HandleMessage()
{
    ProcessMessages();
    Idle();
}

// Calls the handler directly, without the arming and re-entry checks of LoopIdle, and lets its
// exceptions reach the caller. The result is true unless the handler clears it.
bool TApplication::Idle()
{
    bool done = true;
    FOnIdle(this, done);
    return done;
}

void TApplication::ProcessMessages()
{
    DQNeedGuiApplication();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TApplication::Run()
{
    // The program runs its own event loop; a script only gets the idle
    // handler's turn.
    Idle();
}

// The help calls do nothing and report that no help was shown.
bool TApplication::HelpCommand(int32_t, int32_t) { return false; }
bool TApplication::HelpContext(int32_t) { return false; }
bool TApplication::HelpJump(const QString &) { return false; }

// The active form's help file wins over the application's when it is not empty.
QString TApplication::CurrentHelpFile() const
{
    if (TScreen *s = TScreen::Instance(); s && s->ActiveCustomForm() && !s->ActiveCustomForm()->HelpFile().isEmpty())
        return s->ActiveCustomForm()->HelpFile();
    return FHelpFile;
}

QString TApplication::ExeName() const
{
    return DQApplicationFilePath();
}

// Flags of 0x24 give 4 in the low bits, Yes and No, and 0x20 in the next, a confirmation. Higher
// bits are ignored, so 0x124 gives the same box. Unlisted values fall back to a lone OK button and
// to mtCustom. The window layer's answer is returned as it is.
int32_t TApplication::MessageBox(const QString &Text, const QString &Caption, int32_t Flags)
{
    // The flags' low four bits choose the buttons, the next four the icon.
    TMsgDlgButtons buttons;
    switch (Flags & 0x0F) {
    case 1: buttons = {mbOK, mbCancel}; break;
    case 2: buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case 3: buttons = {mbYes, mbNo, mbCancel}; break;
    case 4: buttons = {mbYes, mbNo}; break;
    case 5: buttons = {mbRetry, mbCancel}; break;
    default: buttons = {mbOK}; break;
    }
    TMsgDlgType type = mtCustom;
    switch (Flags & 0xF0) {
    case 0x10: type = mtError; break;
    case 0x20: type = mtConfirmation; break;
    case 0x30: type = mtWarning; break;
    case 0x40: type = mtInformation; break;
    default: break;
    }
    return DQRequireFormsUi(QStringLiteral("A message box")).MessageDlg(Text, Caption, type, buttons, -1, -1);
}

void TApplication::FireShowHint()
{
    if (!FOnShowHint)
        return;
    QString hint = FHint;
    bool canShow = true;
    // A TMethod is a bare code and object pointer, so the call has to spell out the signature: the
    // object first, then the hint and the flag by reference, then the hint info. It must agree
    // with the handler's real one, as the compiler cannot check it. The hint info is null here.
    reinterpret_cast<void (*)(TObject *, QString &, bool &, void *)>(FOnShowHint.Code)(FOnShowHint.Data, hint, canShow,
                                                                                      nullptr);
}

// --- common dialogs ------------------------------------------------------------

bool TCommonDialog::Execute() { return DQRequireFormsUi(ClassName()).ExecuteDialog(this); }

bool TFindDialog::Execute()
{
    // A find dialog stays up beside its owner until closed; Execute only
    // shows it.
    FShown = DQRequireFormsUi(ClassName()).ExecuteDialog(this);
    return FShown;
}

TOpenDialog::TOpenDialog(TComponent *AOwner)
    : TCommonDialog(AOwner), Options(TOpenOptions{ofHideReadOnly}), FFiles(std::make_unique<TStringList>()),
      FHistoryList(std::make_unique<TStringList>())
{
}
TOpenDialog::~TOpenDialog() = default;

TColorDialog::TColorDialog(TComponent *AOwner) : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>())
{
}
TColorDialog::~TColorDialog() = default;

TFontDialog::TFontDialog(TComponent *AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

// --- published properties ----------------------------------------------------

namespace {

// These functions build a type description on first use and return the same pointer afterwards.
// pfVar marks a parameter passed by reference, which is how a handler hands back its choice, as
// Action does in TCustomForm::Close.
const TTypeInfo *TypeInfoCloseEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TCloseEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("Action"), pfVar, QStringLiteral("TCloseAction")}});
    return t;
}
const TTypeInfo *TypeInfoCloseQueryEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TCloseQueryEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("CanClose"), pfVar, QStringLiteral("Boolean")}});
    return t;
}
const TTypeInfo *TypeInfoExceptionEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TExceptionEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("E"), 0, QStringLiteral("Exception")}});
    return t;
}
const TTypeInfo *TypeInfoIdleEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TIdleEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("Done"), pfVar, QStringLiteral("Boolean")}});
    return t;
}
// Has no Sender, unlike the other events here, in line with the arguments FireShowHint passes.
const TTypeInfo *TypeInfoShowHintEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TShowHintEvent"),
                                               {{QStringLiteral("HintStr"), pfVar, QStringLiteral("String")},
                                                {QStringLiteral("CanShow"), pfVar, QStringLiteral("Boolean")},
                                                {QStringLiteral("HintInfo"), pfVar, QStringLiteral("THintInfo")}});
    return t;
}
// Just the names are given for an enumeration, so their order has to follow the C++ enum; a value
// inserted in one place alone would shift the names after it.
const TTypeInfo *TypeInfoScrollBarStyle()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TScrollBarStyle"), {"ssRegular", "ssFlat", "ssHotTrack"});
    return t;
}
// Shared by forms and scroll boxes; a scroll box rejects values other than bsNone and bsSingle in
// its setter.
const TTypeInfo *TypeInfoBorderStyle()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TFormBorderStyle"),
        {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    return t;
}
const TTypeInfo *TypeInfoWindowState()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TWindowState"), {"wsNormal", "wsMinimized", "wsMaximized"});
    return t;
}
const TTypeInfo *TypeInfoPosition()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TPosition"), {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"});
    return t;
}
const TTypeInfo *TypeInfoFormStyle()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TFormStyle"), {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    return t;
}

} // namespace

// The tables from here on connect property names to getters and setters. Writing through a setter
// keeps its rules in force for scripts, such as the clamping of Left and Width.
DQ_BEGIN_CLASS(TControl)
    b.Int("Left", &Self::Left, &Self::SetLeft);
    b.Int("Top", &Self::Top, &Self::SetTop);
    b.Int("Width", &Self::Width, &Self::SetWidth);
    b.Int("Height", &Self::Height, &Self::SetHeight);
    b.Bool("Visible", [](Self &c) { return c.Visible(); }, [](Self &c, bool v) { c.SetVisible(v); });
    b.Str("Caption", [](Self &c) { return c.Caption(); }, [](Self &c, const QString &v) { c.SetCaption(v); },
          TypeInfoCaption());
    // Wrapped in lambdas because the property is an integer while the accessors use TColor.
    b.Int("Color", [](Self &c) { return int32_t(c.Color()); }, [](Self &c, int32_t v) { c.SetColor(TColor(v)); });
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TWinControl)
DQ_BEGIN_CLASS(TControlScrollBar)
    b.Int("Margin", &Self::Margin, &Self::SetMargin);
    b.Int("Increment", &Self::Increment, &Self::SetIncrement);
    b.Int("Range", &Self::Range, &Self::SetRange);
    // Clamped against the range at the moment of writing: while Range is 0 a written Position
    // becomes 0, so Range has to be set first.
    b.Int("Position", &Self::Position, &Self::SetPosition);
    b.Bool("Tracking", &Self::Tracking, &Self::SetTracking);
    b.Bool("Visible", &Self::Visible, &Self::SetVisible);
    b.Int("ButtonSize", &Self::ButtonSize, &Self::SetButtonSize);
    b.Int("Color", [](Self &c) { return int32_t(c.Color()); }, [](Self &c, int32_t v) { c.SetColor(TColor(v)); });
    b.Bool("ParentColor", &Self::ParentColor, &Self::SetParentColor);
    b.Int("Size", &Self::Size, &Self::SetSize);
    b.Bool("Smooth", &Self::Smooth, &Self::SetSmooth);
    b.Ord("Style", TypeInfoScrollBarStyle(), &Self::Style, &Self::SetStyle);
    b.Int("ThumbSize", &Self::ThumbSize, &Self::SetThumbSize);
DQ_END_CLASS
DQ_BEGIN_CLASS(TScrollingWinControl)
    b.Obj("HorzScrollBar", TControlScrollBar::StaticClass(), &Self::HorzScrollBar, &Self::SetHorzScrollBar);
    b.Obj("VertScrollBar", TControlScrollBar::StaticClass(), &Self::VertScrollBar, &Self::SetVertScrollBar);
DQ_END_CLASS
DQ_BEGIN_CLASS(TScrollBox)
    b.Ord("BorderStyle", TypeInfoBorderStyle(), &Self::BorderStyle, &Self::SetBorderStyle);
DQ_END_CLASS
DQ_BEGIN_CLASS(TCustomForm)
    b.Event("OnClose", TypeInfoCloseEvent(), &Self::FOnClose);
    b.Event("OnCloseQuery", TypeInfoCloseQueryEvent(), &Self::FOnCloseQuery);
    b.Event("OnShow", TypeInfoNotifyEvent(), &Self::FOnShow);
    b.Event("OnHide", TypeInfoNotifyEvent(), &Self::FOnHide);
DQ_END_CLASS
DQ_BEGIN_CLASS(TForm)
    b.Obj("ActiveControl", TWinControl::StaticClass(), &Self::ActiveControl, &Self::SetActiveControl);
    b.Str("HelpFile", &Self::HelpFile, &Self::SetHelpFile);
    b.Bool("KeyPreview", &Self::KeyPreview, &Self::SetKeyPreview);
    b.Obj("Menu", TComponent::StaticClass(), &Self::Menu, &Self::SetMenu);
    b.Ord("WindowState", TypeInfoWindowState(), &Self::WindowState, &Self::SetWindowState);
    b.Ord("BorderStyle", TypeInfoBorderStyle(), &Self::BorderStyle, &Self::SetBorderStyle);
    b.Ord("Position", TypeInfoPosition(), &Self::Position, &Self::SetPosition);
    b.Ord("FormStyle", TypeInfoFormStyle(), &Self::FormStyle, &Self::SetFormStyle);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TMessageForm)
DQ_IMPLEMENT_CLASS(TDataModule)
DQ_IMPLEMENT_CLASS(TScreen)
DQ_BEGIN_CLASS(TApplication)
    b.Event("OnException", TypeInfoExceptionEvent(), &Self::FOnException);
    b.Event("OnIdle", TypeInfoIdleEvent(), &Self::FOnIdle);
    // FOnShowHint is a plain TMethod, so it is read and written whole instead of being bound as a
    // typed event field.
    b.Method("OnShowHint", TypeInfoShowHintEvent(), [](Self &a) { return a.FOnShowHint; },
             [](Self &a, const TMethod &m) { a.FOnShowHint = m; });
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TCommonDialog)
DQ_IMPLEMENT_CLASS(TOpenDialog)
DQ_IMPLEMENT_CLASS(TSaveDialog)
DQ_IMPLEMENT_CLASS(TColorDialog)
DQ_IMPLEMENT_CLASS(TFontDialog)
DQ_IMPLEMENT_CLASS(TPrinterSetupDialog)
DQ_IMPLEMENT_CLASS(TPrintDialog)
DQ_IMPLEMENT_CLASS(TFindDialog)
DQ_IMPLEMENT_CLASS(TReplaceDialog)

} // namespace DQForms

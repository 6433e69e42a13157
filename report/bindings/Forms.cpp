// Unit "Forms": scroll-bar settings, scrolling controls, scroll boxes,
// forms, data modules, the screen and the application object, the form
// constants and the form event types. The objects are the facades of
// FormsUi.h; what needs a window goes through the installed window layer.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <set>

#include "platform/core/Exception.h"
#include "platform/core/GuiOnDemand.h"
#include "platform/gui/NullCanvas.h"
#include "report/bindings/FormsUi.h"
#include "report/bindings/Units.h"
#include "report/interp/ScriptException.h"

namespace DQForms {

namespace {

IDQFormsUi *&InstalledUi()
{
    static IDQFormsUi *ui = nullptr;
    return ui;
}

} // namespace

IDQFormsUi *DQFormsUi() { return InstalledUi(); }

IDQFormsUi *DQSetFormsUi(IDQFormsUi *Ui)
{
    IDQFormsUi *old = InstalledUi();
    InstalledUi() = Ui;
    return old;
}

IDQFormsUi &DQRequireFormsUi(const QString &What)
{
    if (IDQFormsUi *ui = InstalledUi())
        return *ui;
    throw EInvalidOperation(QStringLiteral("%1 needs a window, and this run has no window layer").arg(What));
}

// --- TControl ----------------------------------------------------------------

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {}

TControl::~TControl() = default;

void TControl::SetParent(TControl *Value)
{
    if (FParent)
        FParent->RemoveFreeNotification(this);
    FParent = Value;
    if (FParent)
        FParent->FreeNotification(this);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParent)
        FParent = nullptr;
}

void TControl::SetLeft(int32_t V)
{
    QRect r = BoundsRect();
    r.moveLeft(V);
    SetBoundsRect(r);
}
void TControl::SetTop(int32_t V)
{
    QRect r = BoundsRect();
    r.moveTop(V);
    SetBoundsRect(r);
}
void TControl::SetWidth(int32_t V)
{
    QRect r = BoundsRect();
    r.setWidth(V);
    SetBoundsRect(r);
}
void TControl::SetHeight(int32_t V)
{
    QRect r = BoundsRect();
    r.setHeight(V);
    SetBoundsRect(r);
}

// --- scroll bars and scrolling controls -----------------------------------

TControlScrollBar::TControlScrollBar(TScrollingWinControl *Control, TScrollBarKind Kind)
    : FControl(Control), FKind(Kind)
{
}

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
        SetPosition(s->FPosition);
        return;
    }
    TPersistent::Assign(Source);
}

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
    FPosition = std::clamp(V, 0, std::max(0, FRange - std::max(0, extent)));
}

TScrollingWinControl::TScrollingWinControl(TComponent *AOwner)
    : TWinControl(AOwner), FHorz(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVert(std::make_unique<TControlScrollBar>(this, sbVertical))
{
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::EnableAutoRange()
{
    if (FAutoRangeCount > 0)
        --FAutoRangeCount;
}

void TScrollingWinControl::ScrollInView(TControl *Control)
{
    if (!Control || Control->Parent() != this)
        return;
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
    if (FModal && FPeer)
        FPeer->SetModalResult(mrCancel);
    TScreen::Instance()->RemoveForm(this);
}

QRect TCustomForm::BoundsRect() const { return FPeer ? FPeer->Bounds() : TScrollingWinControl::BoundsRect(); }

void TCustomForm::SetBoundsRect(const QRect &R)
{
    TScrollingWinControl::SetBoundsRect(R);
    if (FPeer)
        FPeer->SetBounds(R);
}

bool TCustomForm::Visible() const { return FPeer ? FPeer->Visible() : TScrollingWinControl::Visible(); }

IDQFormPeer &TCustomForm::RequirePeer(const QString &What)
{
    if (!FPeer) {
        // The window is made when first needed and takes the form's state.
        FPeer = DQRequireFormsUi(What).CreatePeer(this);
        FPeer->SetCaption(TScrollingWinControl::Caption());
        FPeer->SetColor(Color());
        FPeer->SetBounds(TScrollingWinControl::BoundsRect());
    }
    return *FPeer;
}

void TCustomForm::SetVisible(bool V)
{
    if (V)
        RequirePeer(QStringLiteral("Showing a form"));
    if (V == Visible())
        return;
    TScrollingWinControl::SetVisible(V);
    if (FPeer)
        FPeer->SetVisible(V);
    if (V)
        FOnShow(this);
    else
        FOnHide(this);
}

QString TCustomForm::Caption() const { return FPeer ? FPeer->Caption() : TScrollingWinControl::Caption(); }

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

int32_t TCustomForm::ShowModal()
{
    if (FModal || Visible())
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    IDQFormPeer &peer = RequirePeer(QStringLiteral("Showing a form modally"));
    FModalResult = mrNone;
    FModal = true;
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
    FActive = true;
    peer.ExecModal();
    if (!alive)
        return mrCancel;
    FModal = false;
    FActive = false;
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    if (Visible())
        Hide();
    const int32_t result = FModalResult;
    // A handler that freed the form while it was up: it goes now that the
    // modal loop no longer runs on it.
    if (FReleasePending) {
        FReleasePending = false;
        Release();
    }
    return result;
}

void TCustomForm::SetModalResult(int32_t V)
{
    FModalResult = V;
    if (FPeer)
        FPeer->SetModalResult(V);
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    FOnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    FOnClose(this, action);
    switch (action) {
    case caNone: return;
    case caHide:
    case caMinimize:
        if (FModal)
            SetModalResult(FModalResult == mrNone ? mrCancel : FModalResult);
        else if (Visible())
            Hide();
        if (action == caMinimize)
            FWindowState = wsMinimized;
        return;
    case caFree:
        if (FModal)
            SetModalResult(FModalResult == mrNone ? mrCancel : FModalResult);
        Release();
        return;
    }
}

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

void TCustomForm::SetActiveControl(TWinControl *V)
{
    if (V && V != this && V->Parent() == nullptr)
        throw EInvalidOperation(QStringLiteral("Invalid parameter: the control is not on this form"));
    FActiveControl = V;
}

void TCustomForm::SetMenu(TComponent *V) { FMenu = V; }

void TCustomForm::Print()
{
    IDQFormsUi &ui = DQRequireFormsUi(QStringLiteral("Printing a form"));
    std::unique_ptr<TBitmap> image(GetFormImage());
    ui.PrintImage(image->Image(), Caption());
}

TBitmap *TCustomForm::GetFormImage()
{
    auto *bitmap = new TBitmap;
    if (FPeer)
        bitmap->SetImage(FPeer->Grab().convertToFormat(QImage::Format_RGB32));
    else
        bitmap->SetSize(std::max(0, Width()), std::max(0, Height()));
    return bitmap;
}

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
    if (AComponent == FActiveControl)
        FActiveControl = nullptr;
    if (AComponent == FActiveOleControl)
        FActiveOleControl = nullptr;
    if (AComponent == FMenu)
        FMenu = nullptr;
}

TMessageForm::TMessageForm(const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
    : TForm(nullptr, std::unique_ptr<IDQFormPeer>()), FText(Text), FType(Type), FButtons(Buttons)
{
}

int32_t TMessageForm::ShowModal()
{
    SetModalResult(DQRequireFormsUi(QStringLiteral("A message box")).MessageDlg(FText, QString(), FType, FButtons, -1, -1));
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
    static TScreen *screen = new TScreen; // lives as long as the process
    return screen;
}

[[noreturn]] static void ScreenIndexError(int32_t Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TCustomForm *TScreen::ActiveCustomForm() const
{
    for (TCustomForm *f : FForms)
        if (f->Active())
            return f;
    return nullptr;
}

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

int32_t TScreen::FormCount() const
{
    return int32_t(std::count_if(FForms.begin(), FForms.end(), [](TCustomForm *f) { return dynamic_cast<TForm *>(f); }));
}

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

int32_t TScreen::Cursors(int32_t Index) const
{
    for (const auto &c : FCursors)
        if (c.first == Index)
            return c.second;
    return 0;
}

void TScreen::SetCursors(int32_t Index, int32_t Handle)
{
    for (auto &c : FCursors)
        if (c.first == Index) {
            c.second = Handle;
            return;
        }
    FCursors.emplace_back(Index, Handle);
}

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

void TScreen::AddForm(TCustomForm *F) { FForms.push_back(F); }
void TScreen::RemoveForm(TCustomForm *F) { std::erase(FForms, F); }
void TScreen::AddDataModule(TDataModule *D) { FDataModules.push_back(D); }
void TScreen::RemoveDataModule(TDataModule *D) { std::erase(FDataModules, D); }

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {}

TApplication::~TApplication() = default;

TApplication *TApplication::Instance()
{
    static TApplication *app = new TApplication; // lives as long as the process
    return app;
}

void TApplication::ControlDestroyed(TControl *Control)
{
    if (Control && Control == FMainForm)
        FMainForm = nullptr;
}

TComponent *TApplication::CreateForm(TClass Class)
{
    if (!Class || !Class->InheritsFrom(TComponent::StaticClass()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    auto *made = static_cast<TComponent *>(Class->Create(this));
    if (auto *form = dynamic_cast<TCustomForm *>(made); form && !FMainForm) {
        FMainForm = form;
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

void TApplication::HandleException(TObject *Sender)
{
    TObject *e = THandledException::CurrentObject();
    if (FOnException)
        FOnException(Sender, e);
    else if (e)
        ShowException(e);
}

void TApplication::ShowException(TObject *E)
{
    QString message;
    if (auto *se = dynamic_cast<TScriptExceptionObject *>(E))
        message = se->FMessage;
    else if (E)
        message = E->ClassName();
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    DQRequireFormsUi(QStringLiteral("Showing an exception")).MessageDlg(message, QString(), mtError, TMsgDlgButtons{mbOK}, -1, -1);
}

void TApplication::HandleMessage()
{
    ProcessMessages();
    Idle();
}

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

bool TApplication::HelpCommand(int32_t, int32_t) { return false; }
bool TApplication::HelpContext(int32_t) { return false; }
bool TApplication::HelpJump(const QString &) { return false; }

QString TApplication::CurrentHelpFile() const
{
    if (TScreen *s = TScreen::Instance(); s && s->ActiveCustomForm() && !s->ActiveCustomForm()->HelpFile().isEmpty())
        return s->ActiveCustomForm()->HelpFile();
    return FHelpFile;
}

QString TApplication::ExeName() const
{
    DQNeedGuiApplication();
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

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

// Hint-show handlers take a hint record that scripts cannot hold.
static void ShowHintEventBridge(TObject *, QString &, bool &, void *)
{
    NotImplemented(QStringLiteral("TShowHintEvent "));
}

void TApplication::FireShowHint()
{
    if (!FOnShowHint)
        return;
    QString hint = FHint;
    bool canShow = true;
    reinterpret_cast<void (*)(TObject *, QString &, bool &, void *)>(FOnShowHint.Code)(FOnShowHint.Data, hint, canShow,
                                                                                      nullptr);
}

// --- published properties ----------------------------------------------------

namespace {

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
const TTypeInfo *TypeInfoShowHintEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(QStringLiteral("TShowHintEvent"),
                                               {{QStringLiteral("HintStr"), pfVar, QStringLiteral("String")},
                                                {QStringLiteral("CanShow"), pfVar, QStringLiteral("Boolean")},
                                                {QStringLiteral("HintInfo"), pfVar, QStringLiteral("THintInfo")}});
    return t;
}
const TTypeInfo *TypeInfoScrollBarStyle()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TScrollBarStyle"), {"ssRegular", "ssFlat", "ssHotTrack"});
    return t;
}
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

} // namespace DQForms

namespace DQForms {

DQ_BEGIN_CLASS(TControl)
    b.Int("Left", &Self::Left, &Self::SetLeft);
    b.Int("Top", &Self::Top, &Self::SetTop);
    b.Int("Width", &Self::Width, &Self::SetWidth);
    b.Int("Height", &Self::Height, &Self::SetHeight);
    b.Bool("Visible", [](Self &c) { return c.Visible(); }, [](Self &c, bool v) { c.SetVisible(v); });
    b.Str("Caption", [](Self &c) { return c.Caption(); }, [](Self &c, const QString &v) { c.SetCaption(v); },
          TypeInfoCaption());
    b.Int("Color", [](Self &c) { return int32_t(c.Color()); }, [](Self &c, int32_t v) { c.SetColor(TColor(v)); });
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TWinControl)
DQ_BEGIN_CLASS(TControlScrollBar)
    b.Int("Margin", &Self::Margin, &Self::SetMargin);
    b.Int("Increment", &Self::Increment, &Self::SetIncrement);
    b.Int("Range", &Self::Range, &Self::SetRange);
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
    b.Method("OnShowHint", TypeInfoShowHintEvent(), [](Self &a) { return a.FOnShowHint; },
             [](Self &a, const TMethod &m) { a.FOnShowHint = m; });
DQ_END_CLASS

} // namespace DQForms

using namespace DQForms;

// --- the unit ----------------------------------------------------------------------

// Enumerations scripts write are checked against their values.
template <>
struct DQBind::TEnumRange<DQForms::TWindowState>
{
    static constexpr int64_t Low = wsNormal;
    static constexpr int64_t High = wsMaximized;
};
template <>
struct DQBind::TEnumRange<DQForms::TFormBorderStyle>
{
    static constexpr int64_t Low = bsNone;
    static constexpr int64_t High = bsSizeToolWin;
};
namespace DQBind {

template <>
struct TConv<TCloseAction>
{
    static TCloseAction From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        if (v < caNone || v > caMinimize)
            RangeError(v, caNone, caMinimize);
        return TCloseAction(v);
    }
    static Variant To(TCloseAction V) { return Variant::FromByte(uint8_t(V)); }
};


namespace {

// The event bridges of the unit: each passes Sender and the second
// parameter, and takes a var parameter back from the script function's
// final value. A script function that raised has its error passed on
// before anything is written back.
class TInterpreterFormsEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TInterpreterFormsEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
    static void CloseEvent(TObject *Self, TObject *Sender, TCloseAction &Action)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        bridge->CallFunction(nullptr, {O2V(Sender), Variant::FromByte(uint8_t(Action))});
        Action = TConv<TCloseAction>::From(bridge->Second());
    }
    static void CloseQueryEvent(TObject *Self, TObject *Sender, bool &CanClose)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        bridge->CallFunction(nullptr, {O2V(Sender), Variant(CanClose)});
        CanClose = bridge->Second().AsBoolean();
    }
    static void ExceptionEvent(TObject *Self, TObject *Sender, TObject *E)
    {
        static_cast<TInterpreterFormsEvent *>(Self)->CallFunction(nullptr, {O2V(Sender), O2V(E)});
    }
    static void IdleEvent(TObject *Self, TObject *Sender, bool &Done)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        bridge->CallFunction(nullptr, {O2V(Sender), Variant(Done)});
        Done = bridge->Second().AsBoolean();
    }

private:
    // What the script function left in its second parameter.
    Variant Second() { return GetArgs()->Values[1]; }
};

void ShortConsts(TUnit &u, std::initializer_list<const char16_t *> Names)
{
    int8_t v = 0;
    for (const char16_t *n : Names)
        u.Const(StaticName(n), Variant::FromShortInt(v++));
}

// --- wrappers that do more than forward ----------------------------------
QString NoImeName(TScreen *) { return QString(); }
int32_t NoKbLayout(TScreen *) { return 0; }
Byte TControlScrollBar_Read_Kind(TControlScrollBar *B) { return uint8_t(B->Kind()); }
Byte TCustomForm_Read_WindowState(TCustomForm *F) { return uint8_t(F->WindowState()); }
void TCustomForm_Write_WindowState(TCustomForm *F, TWindowState V) { F->SetWindowState(V); }
void TCustomForm_Write_ActiveControl(TCustomForm *F, TWinControl *V) { F->SetActiveControl(V); }
void TCustomForm_Write_Menu(TCustomForm *F, TComponent *V) { F->SetMenu(V); }
Smallint TScreen_Read_Cursor(TScreen *S) { return S->Cursor(); }
void TScreen_Write_Cursor(TScreen *S, Smallint V) { S->SetCursor(V.Value); }
void TScreen_Write_Cursors(TScreen *S, int32_t Index, int64_t Handle) { S->SetCursors(Index, HandleBits(Handle)); }
void TApplication_Write_Handle(TApplication *A, int64_t V) { A->SetHandle(HandleBits(V)); }
void TApplication_Write_DialogHandle(TApplication *A, int64_t V) { A->SetDialogHandle(HandleBits(V)); }
int32_t TApplication_Read_HintColor(TApplication *A) { return int32_t(A->HintColor()); }
void TApplication_Write_HintColor(TApplication *A, int32_t V) { A->SetHintColor(TColor(V)); }

void TApplication_CreateForm(Variant &, TInterpreterArgs &Args)
{
    TApplication *app = Self<TApplication>(Args);
    TComponent *made = app->CreateForm(TConv<TClass>::From(Args.Values[0]));
    Args.Values[1] = O2V(made);
}

// Sender is taken as it comes, of any class.
void TApplication_HandleException(Variant &, TInterpreterArgs &Args)
{
    Self<TApplication>(Args)->HandleException(V2O(Args.Values[0]));
}

void TApplication_ShowException(TApplication *A, TObject *E) { A->ShowException(E); }

// The image is a new bitmap the script owns.
TBitmap *TCustomForm_GetFormImage(TCustomForm *F) { return DQScriptCreated(F->GetFormImage()); }

TCustomForm *TopForm(TControl *Control)
{
    TCustomForm *found = nullptr;
    for (TControl *c = Control; c; c = c->Parent())
        if (auto *f = dynamic_cast<TCustomForm *>(c))
            found = f;
    return found;
}

TCustomForm *Interpreter_GetParentForm(TControl *Control) { return TopForm(Control); }

TCustomForm *Interpreter_ValidParentForm(TControl *Control)
{
    TCustomForm *f = TopForm(Control);
    if (!f)
        throw EInvalidOperation(
            QStringLiteral("Control '%1' has no parent window").arg(Control ? Control->Name() : QString()));
    return f;
}

// The window lists handed out and not yet given back. The window system
// itself keeps the program's other windows from input while a modal form
// runs, so a list only pairs the two calls: it is a token, never memory.
std::set<intptr_t> &TaskWindowLists()
{
    static std::set<intptr_t> lists;
    return lists;
}

void Interpreter_DisableTaskWindows(Variant &Value, TInterpreterArgs &Args)
{
    (void)ToInt32(Args.Values[0]);
    static intptr_t next = 0;
    TaskWindowLists().insert(++next);
    Value = P2V(reinterpret_cast<void *>(next));
}

void Interpreter_EnableTaskWindows(Variant &, TInterpreterArgs &Args)
{
    TaskWindowLists().erase(reinterpret_cast<intptr_t>(V2P(Args.Values[0])));
}

bool Interpreter_IsAccel(int32_t VK, const QString &Str)
{
    // The accelerator is the character after a single '&' ("&&" is a
    // literal ampersand).
    for (qsizetype i = 0; i + 1 < Str.size(); ++i) {
        if (Str[i] != u'&')
            continue;
        if (Str[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Str[i + 1].toUpper().unicode() == QChar(char16_t(VK & 0xFFFF)).toUpper().unicode();
    }
    return false;
}

// Shift-state ordinals as the Classes unit's constants give them.
enum { kShift = 0, kAlt = 1, kCtrl = 2, kLeft = 3, kRight = 4, kMiddle = 5 };

void Interpreter_KeysToShiftState(Variant &Value, TInterpreterArgs &Args)
{
    const int32_t keys = ToInt32(Args.Values[0]);
    uint32_t s = 0;
    if (keys & 0x04)
        s |= 1u << kShift;
    if (keys & 0x08)
        s |= 1u << kCtrl;
    if (keys & 0x01)
        s |= 1u << kLeft;
    if (keys & 0x02)
        s |= 1u << kRight;
    if (keys & 0x10)
        s |= 1u << kMiddle;
    Value = S2V(int32_t(s));
}

void Interpreter_KeyDataToShiftState(Variant &Value, TInterpreterArgs &Args)
{
    const int32_t data = ToInt32(Args.Values[0]);
    // The key data carries only the Alt state (bit 29).
    Value = S2V(int32_t((data & 0x20000000) ? 1u << kAlt : 0u));
}

bool Interpreter_ForegroundTask() { return TScreen::Instance()->ActiveCustomForm() != nullptr; }
TApplication *Interpreter_Application() { return TApplication::Instance(); }
TScreen *Interpreter_Screen() { return TScreen::Instance(); }

} // namespace

static void BuildFormsUnit(TUnit &u)
{
    // Scripts may name the unit in their uses clause.
    u.ExtUnit(QStringLiteral("Forms"));
    ShortConsts(u, {u"sbHorizontal", u"sbVertical"});

    // TControlScrollBar
    using SB = TControlScrollBar;
    u.Class(SB::StaticClass());
    u.Method<SB, &SB::Assign>(QStringLiteral("Assign"));
    u.Read<SB, &TControlScrollBar_Read_Kind>(QStringLiteral("Kind"));
    u.Read<SB, &SB::ScrollPos>(QStringLiteral("ScrollPos"));
    u.Read<SB, &SB::Margin>(QStringLiteral("Margin"));
    u.Write<SB, &SB::SetMargin>(QStringLiteral("Margin"));
    u.Read<SB, &SB::Increment>(QStringLiteral("Increment"));
    u.Write<SB, &SB::SetIncrement>(QStringLiteral("Increment"));
    u.Read<SB, &SB::Range>(QStringLiteral("Range"));
    u.Write<SB, &SB::SetRange>(QStringLiteral("Range"));
    u.Read<SB, &SB::Position>(QStringLiteral("Position"));
    u.Write<SB, &SB::SetPosition>(QStringLiteral("Position"));
    u.Read<SB, &SB::Tracking>(QStringLiteral("Tracking"));
    u.Write<SB, &SB::SetTracking>(QStringLiteral("Tracking"));
    u.Read<SB, &SB::Visible>(QStringLiteral("Visible"));
    u.Write<SB, &SB::SetVisible>(QStringLiteral("Visible"));

    // TScrollingWinControl
    using SW = TScrollingWinControl;
    u.Class(SW::StaticClass());
    u.Constructor<SW, TComponent *>();
    u.Method<SW, &SW::DisableAutoRange>(QStringLiteral("DisableAutoRange"));
    u.Method<SW, &SW::EnableAutoRange>(QStringLiteral("EnableAutoRange"));
    u.Method<SW, &SW::ScrollInView>(QStringLiteral("ScrollInView"));
    u.Read<SW, &SW::HorzScrollBar>(QStringLiteral("HorzScrollBar"));
    u.Write<SW, &SW::SetHorzScrollBar>(QStringLiteral("HorzScrollBar"));
    u.Read<SW, &SW::VertScrollBar>(QStringLiteral("VertScrollBar"));
    u.Write<SW, &SW::SetVertScrollBar>(QStringLiteral("VertScrollBar"));

    ShortConsts(u, {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"});

    // TScrollBox
    u.Class(TScrollBox::StaticClass());
    u.Constructor<TScrollBox, TComponent *>();
    u.Read<TScrollBox, &TScrollBox::BorderStyle>(QStringLiteral("BorderStyle"));
    u.Write<TScrollBox, &TScrollBox::SetBorderStyle>(QStringLiteral("BorderStyle"));

    ShortConsts(u, {u"wsNormal", u"wsMinimized", u"wsMaximized"});
    ShortConsts(u, {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"});
    ShortConsts(u, {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"});
    ShortConsts(u, {u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly", u"poScreenCenter"});
    ShortConsts(u, {u"poNone", u"poProportional", u"poPrintToFit"});
    ShortConsts(u, {u"saIgnore", u"saRestore", u"saMinimize", u"saMaximize"});
    ShortConsts(u, {u"tbHorizontal", u"tbVertical"});
    ShortConsts(u, {u"caNone", u"caHide", u"caFree", u"caMinimize"});
    ShortConsts(u, {u"fsCreating", u"fsVisible", u"fsShowing", u"fsModal", u"fsCreatedMDIChild", u"fsActivated"});

    // TCustomForm
    using CF = TCustomForm;
    u.Class(CF::StaticClass());
    u.Method<CF, &CF::Close>(QStringLiteral("Close"));
    u.Method<CF, &CF::CloseQuery>(QStringLiteral("CloseQuery"));
    u.Method<CF, &CF::DefocusControl>(QStringLiteral("DefocusControl"));
    u.Method<CF, &CF::FocusControl>(QStringLiteral("FocusControl"));
    u.Method<CF, &TCustomForm_GetFormImage>(QStringLiteral("GetFormImage"));
    u.Method<CF, &CF::Hide>(QStringLiteral("Hide"));
    u.Method<CF, &CF::Print>(QStringLiteral("Print"));
    u.Method<CF, &CF::Release>(QStringLiteral("Release"));
    u.Method<CF, &CF::SendCancelMode>(QStringLiteral("SendCancelMode"));
    u.Method<CF, &CF::SetFocus>(QStringLiteral("SetFocus"));
    u.Method<CF, &CF::SetFocusedControl>(QStringLiteral("SetFocusedControl"));
    u.Method<CF, &CF::Show>(QStringLiteral("Show"));
    u.Method<CF, &CF::ShowModal>(QStringLiteral("ShowModal"));
    u.Read<CF, &CF::Active>(QStringLiteral("Active"));
    u.Read<CF, &CF::ActiveControl>(QStringLiteral("ActiveControl"));
    u.Write<CF, &TCustomForm_Write_ActiveControl>(QStringLiteral("ActiveControl"));
    u.Read<CF, &CF::ActiveOleControl>(QStringLiteral("ActiveOleControl"));
    u.Write<CF, &CF::SetActiveOleControl>(QStringLiteral("ActiveOleControl"));
    u.Read<CF, &CF::Canvas>(QStringLiteral("Canvas"));
    u.Read<CF, &CF::DropTarget>(QStringLiteral("DropTarget"));
    u.Write<CF, &CF::SetDropTarget>(QStringLiteral("DropTarget"));
    u.Read<CF, &CF::HelpFile>(QStringLiteral("HelpFile"));
    u.Write<CF, &CF::SetHelpFile>(QStringLiteral("HelpFile"));
    u.Read<CF, &CF::KeyPreview>(QStringLiteral("KeyPreview"));
    u.Write<CF, &CF::SetKeyPreview>(QStringLiteral("KeyPreview"));
    u.Read<CF, &CF::Menu>(QStringLiteral("Menu"));
    u.Write<CF, &TCustomForm_Write_Menu>(QStringLiteral("Menu"));
    u.Read<CF, &CF::ModalResult>(QStringLiteral("ModalResult"));
    u.Write<CF, &CF::SetModalResult>(QStringLiteral("ModalResult"));
    u.Read<CF, &TCustomForm_Read_WindowState>(QStringLiteral("WindowState"));
    u.Write<CF, &TCustomForm_Write_WindowState>(QStringLiteral("WindowState"));

    // TForm
    u.Class(TForm::StaticClass());
    u.Constructor<TForm, TComponent *>();
    u.Constructor<TForm, TComponent *>(QStringLiteral("CreateNew"));
    u.Method<TForm, &TForm::ArrangeIcons>(QStringLiteral("ArrangeIcons"));
    u.Method<TForm, &TForm::Cascade>(QStringLiteral("Cascade"));
    u.Method<TForm, &TForm::Next>(QStringLiteral("Next"));
    u.Method<TForm, &TForm::Previous>(QStringLiteral("Previous"));
    u.Method<TForm, &TForm::Tile>(QStringLiteral("Tile"));

    // TDataModule
    u.Class(TDataModule::StaticClass());
    u.Constructor<TDataModule, TComponent *>();
    u.Constructor<TDataModule, TComponent *>(QStringLiteral("CreateNew"));

    // TScreen
    using SC = TScreen;
    u.Class(SC::StaticClass());
    u.Constructor<SC, TComponent *>();
    u.Read<SC, &SC::ActiveControl>(QStringLiteral("ActiveControl"));
    u.Read<SC, &SC::ActiveCustomForm>(QStringLiteral("ActiveCustomForm"));
    u.Read<SC, &SC::ActiveForm>(QStringLiteral("ActiveForm"));
    u.Read<SC, &SC::CustomFormCount>(QStringLiteral("CustomFormCount"));
    u.Method<SC, &SC::CustomForms>(QStringLiteral("CustomForms"));
    u.Read<SC, &TScreen_Read_Cursor>(QStringLiteral("Cursor"));
    u.Write<SC, &TScreen_Write_Cursor>(QStringLiteral("Cursor"));
    u.Method<SC, &SC::Cursors>(QStringLiteral("Cursors"));
    // A plain setter taking the index as its one argument.
    u.Set(SC::StaticClass(), QStringLiteral("Cursors"), &SetterWrapper<SC, &TScreen_Write_Cursors>, 1);
    u.Method<SC, &SC::DataModules>(QStringLiteral("DataModules"));
    u.Read<SC, &SC::DataModuleCount>(QStringLiteral("DataModuleCount"));
    u.Read<SC, &SC::IconFont>(QStringLiteral("IconFont"));
    u.Write<SC, &SC::SetIconFont>(QStringLiteral("IconFont"));
    u.Read<SC, &SC::Fonts>(QStringLiteral("Fonts"));
    u.Read<SC, &SC::FormCount>(QStringLiteral("FormCount"));
    u.IndexedRead<SC, &SC::Forms>(QStringLiteral("Forms"));
    u.Read<SC, &SC::Imes>(QStringLiteral("Imes"));
    u.Read<SC, &NoImeName>(QStringLiteral("DefaultIme"));
    u.Read<SC, &NoKbLayout>(QStringLiteral("DefaultKbLayout"));
    u.Read<SC, &SC::Height>(QStringLiteral("Height"));
    u.Read<SC, &SC::PixelsPerInch>(QStringLiteral("PixelsPerInch"));
    u.Read<SC, &SC::Width>(QStringLiteral("Width"));

    ShortConsts(u, {u"tmShow", u"tmHide"});

    // TApplication
    using AP = TApplication;
    const TClass app = AP::StaticClass();
    u.Class(app);
    u.Constructor<AP, TComponent *>();
    u.Method<AP, &AP::BringToFront>(QStringLiteral("BringToFront"));
    u.Method<AP, &AP::ControlDestroyed>(QStringLiteral("ControlDestroyed"));
    u.Method<AP, &AP::CancelHint>(QStringLiteral("CancelHint"));
    u.Get(app, QStringLiteral("CreateForm"), &TApplication_CreateForm, 2, TTypeArray{VarType(0), varVarFlag});
    u.Get(app, QStringLiteral("HandleException"), &TApplication_HandleException, 1);
    u.Method<AP, &AP::HandleMessage>(QStringLiteral("HandleMessage"));
    u.Method<AP, &AP::HelpCommand>(QStringLiteral("HelpCommand"));
    u.Method<AP, &AP::HelpContext>(QStringLiteral("HelpContext"));
    u.Method<AP, &AP::HelpJump>(QStringLiteral("HelpJump"));
    u.Method<AP, &AP::HideHint>(QStringLiteral("HideHint"));
    u.Method<AP, &AP::Initialize>(QStringLiteral("Initialize"));
    u.Method<AP, &AP::MessageBox>(QStringLiteral("MessageBox"));
    u.Method<AP, &AP::Minimize>(QStringLiteral("Minimize"));
    u.Method<AP, &AP::NormalizeAllTopMosts>(QStringLiteral("NormalizeAllTopMosts"));
    u.Method<AP, &AP::NormalizeTopMosts>(QStringLiteral("NormalizeTopMosts"));
    u.Method<AP, &AP::ProcessMessages>(QStringLiteral("ProcessMessages"));
    u.Method<AP, &AP::Restore>(QStringLiteral("Restore"));
    u.Method<AP, &AP::RestoreTopMosts>(QStringLiteral("RestoreTopMosts"));
    u.Method<AP, &AP::Run>(QStringLiteral("Run"));
    u.Method<AP, &TApplication_ShowException>(QStringLiteral("ShowException"));
    u.Method<AP, &AP::Terminate>(QStringLiteral("Terminate"));
    u.Read<AP, &AP::Active>(QStringLiteral("Active"));
    u.Read<AP, &AP::CurrentHelpFile>(QStringLiteral("CurrentHelpFile"));
    u.Read<AP, &AP::DialogHandle>(QStringLiteral("DialogHandle"));
    u.Write<AP, &TApplication_Write_DialogHandle>(QStringLiteral("DialogHandle"));
    u.Read<AP, &AP::ExeName>(QStringLiteral("ExeName"));
    u.Read<AP, &AP::Handle>(QStringLiteral("Handle"));
    u.Write<AP, &TApplication_Write_Handle>(QStringLiteral("Handle"));
    u.Read<AP, &AP::HelpFile>(QStringLiteral("HelpFile"));
    u.Write<AP, &AP::SetHelpFile>(QStringLiteral("HelpFile"));
    u.Read<AP, &AP::Hint>(QStringLiteral("Hint"));
    u.Write<AP, &AP::SetHint>(QStringLiteral("Hint"));
    u.Read<AP, &TApplication_Read_HintColor>(QStringLiteral("HintColor"));
    u.Write<AP, &TApplication_Write_HintColor>(QStringLiteral("HintColor"));
    u.Read<AP, &AP::HintPause>(QStringLiteral("HintPause"));
    u.Write<AP, &AP::SetHintPause>(QStringLiteral("HintPause"));
    u.Read<AP, &AP::HintShortPause>(QStringLiteral("HintShortPause"));
    u.Write<AP, &AP::SetHintShortPause>(QStringLiteral("HintShortPause"));
    u.Read<AP, &AP::HintHidePause>(QStringLiteral("HintHidePause"));
    u.Write<AP, &AP::SetHintHidePause>(QStringLiteral("HintHidePause"));
    u.Read<AP, &AP::Icon>(QStringLiteral("Icon"));
    u.Write<AP, &AP::SetIcon>(QStringLiteral("Icon"));
    u.Read<AP, &AP::MainForm>(QStringLiteral("MainForm"));
    u.Read<AP, &AP::ShowHint>(QStringLiteral("ShowHint"));
    u.Write<AP, &AP::SetShowHint>(QStringLiteral("ShowHint"));
    u.Read<AP, &AP::ShowMainForm>(QStringLiteral("ShowMainForm"));
    u.Write<AP, &AP::SetShowMainForm>(QStringLiteral("ShowMainForm"));
    u.Read<AP, &AP::Terminated>(QStringLiteral("Terminated"));
    u.Read<AP, &AP::Title>(QStringLiteral("Title"));
    u.Write<AP, &AP::SetTitle>(QStringLiteral("Title"));
    u.Read<AP, &AP::UpdateFormatSettings>(QStringLiteral("UpdateFormatSettings"));
    u.Write<AP, &AP::SetUpdateFormatSettings>(QStringLiteral("UpdateFormatSettings"));
    u.Read<AP, &AP::UpdateMetricSettings>(QStringLiteral("UpdateMetricSettings"));
    u.Write<AP, &AP::SetUpdateMetricSettings>(QStringLiteral("UpdateMetricSettings"));

    u.Func<&Interpreter_Application>(QStringLiteral("Application"));
    u.Func<&Interpreter_Screen>(QStringLiteral("Screen"));
    u.Func<&Interpreter_GetParentForm>(QStringLiteral("GetParentForm"));
    u.Func<&Interpreter_ValidParentForm>(QStringLiteral("ValidParentForm"));
    u.Function(QStringLiteral("DisableTaskWindows"), &Interpreter_DisableTaskWindows, 1);
    u.Function(QStringLiteral("EnableTaskWindows"), &Interpreter_EnableTaskWindows, 1);
    u.Func<&Interpreter_IsAccel>(QStringLiteral("IsAccel"));
    u.Function(QStringLiteral("KeysToShiftState"), &Interpreter_KeysToShiftState, 1);
    u.Function(QStringLiteral("KeyDataToShiftState"), &Interpreter_KeyDataToShiftState, 1);
    u.Func<&Interpreter_ForegroundTask>(QStringLiteral("ForegroundTask"));

    u.Handler(QStringLiteral("TCloseEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::CloseEvent));
    u.Handler(QStringLiteral("TCloseQueryEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::CloseQueryEvent));
    u.Handler(QStringLiteral("TExceptionEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::ExceptionEvent));
    u.Handler(QStringLiteral("TIdleEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::IdleEvent));
    u.Handler(QStringLiteral("TShowHintEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&DQForms::ShowHintEventBridge));

    // Components read from a stream may name this class.
    RegisterClasses({TScrollBox::StaticClass()});
}

const TUnitSource FormsSource{u"Forms", &BuildFormsUnit};

const TUnit &FormsUnit()
{
    static const TUnit unit(FormsSource);
    return unit;
}

} // namespace DQBind

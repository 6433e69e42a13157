#pragma once
// The form layer that report scripts see: forms, scroll boxes, the screen,
// the application object and the common dialogs. These objects are
// widget-free facades: each keeps its own state, and what needs a window
// (showing a form, a message box, an input box, a common dialog) goes
// through IDQFormsUi, which the UI library installs at start-up and tests
// replace with fakes. Without one (a headless build), those calls fail
// with a clear error instead of waiting for a window nobody sees.
//
// A form owns its window peer; the peer holds the widget only by a guarded
// pointer, so a widget closed and deleted by its window system leaves the
// form working on its own state.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Strings.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Types.h"

namespace DQForms {

// --- enumerations (their ordinals are what scripts read and write) --------
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TScrollBarStyle : uint8_t { ssRegular, ssFlat, ssHotTrack };
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
enum TPosition : uint8_t { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TPrintScale : uint8_t { poNone, poProportional, poPrintToFit };
enum TScrollAction : uint8_t { saIgnore, saRestore, saMinimize, saMaximize };
enum TTileMode : uint8_t { tbHorizontal, tbVertical };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormStateItem : uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
enum TShowHide : uint8_t { tmShow, tmHide };

enum TOpenOption : uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks
};
enum TFileEditStyle : uint8_t { fsEdit, fsComboBox };
enum TColorDialogOption : uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
enum TFontDialogOption : uint8_t {
    fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
    fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
    fdScalableOnly, fdApplyButton
};
enum TFontDialogDevice : uint8_t { fdScreen, fdPrinter, fdBoth };
enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : uint8_t { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
enum TFindOption : uint8_t {
    frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase, frDisableMatchCase,
    frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp
};
enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
enum : int32_t {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

class TCustomForm;
class TCommonDialog;

// The window behind one form.
class IDQFormPeer
{
public:
    virtual ~IDQFormPeer() = default;
    virtual void SetCaption(const QString &Caption) = 0;
    virtual QString Caption() const = 0;
    // Left, top, width and height in screen pixels.
    virtual void SetBounds(const QRect &Bounds) = 0;
    virtual QRect Bounds() const = 0;
    virtual void SetColor(TColor Color) = 0;
    virtual void SetVisible(bool Visible) = 0;
    virtual bool Visible() const = 0;
    // Shows the window modally and returns when it was given a modal
    // result (SetModalResult below) or closed.
    virtual void ExecModal() = 0;
    // The form's modal result: one other than 0 ends a running ExecModal.
    virtual void SetModalResult(int32_t Result) = 0;
    // The window's client area as a picture (width, height, 32-bit pixels).
    virtual QImage Grab() const = 0;
};

// What the form layer asks of the window system.
class IDQFormsUi
{
public:
    virtual ~IDQFormsUi() = default;
    // A new window for Form (not yet shown).
    virtual std::unique_ptr<IDQFormPeer> CreatePeer(TCustomForm *Form) = 0;
    // A message box; the modal result of the button pressed. An empty
    // caption is the application's title; X and Y below 0 leave the place
    // to the window system.
    virtual int32_t MessageDlg(const QString &Text, const QString &Caption, TMsgDlgType Type,
                               TMsgDlgButtons Buttons, int32_t X, int32_t Y) = 0;
    // An input box starting with Text; on confirm Text takes what was
    // entered and the result is true; on cancel Text is unchanged.
    virtual bool InputQuery(const QString &Caption, const QString &Prompt, QString &Text) = 0;
    // Runs a common dialog on its own properties; true when confirmed.
    virtual bool ExecuteDialog(TCommonDialog *Dialog) = 0;
    // Prints a form's picture, after the print dialog, as a job named
    // Title; false when the dialog was cancelled.
    virtual bool PrintImage(const QImage &Image, const QString &Title) = 0;
    // Deletes a form that asked to be freed once the events that reached
    // it have run.
    virtual void ReleaseLater(TCustomForm *Form) = 0;
    virtual QSize ScreenSize() const = 0;
};

// The installed window layer (the window host's), or null (headless).
// Programs and tests install it with a whole host
// (report/engine/WindowHost.h).
IDQFormsUi *DQFormsUi();
// The window layer, or the error a headless run gives for What.
IDQFormsUi &DQRequireFormsUi(const QString &What);

// --- controls and forms ------------------------------------------------------

class TControl : public TComponent
{
    DQ_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent *AOwner = nullptr);
    ~TControl() override;

    TControl *Parent() const { return FParent; }
    void SetParent(TControl *Value);
    virtual QRect BoundsRect() const { return FBounds; }
    virtual void SetBoundsRect(const QRect &R) { FBounds = R; }
    int32_t Left() const { return BoundsRect().x(); }
    int32_t Top() const { return BoundsRect().y(); }
    int32_t Width() const { return BoundsRect().width(); }
    int32_t Height() const { return BoundsRect().height(); }
    void SetLeft(int32_t V);
    void SetTop(int32_t V);
    void SetWidth(int32_t V);
    void SetHeight(int32_t V);
    virtual bool Visible() const { return FVisible; }
    virtual void SetVisible(bool V) { FVisible = V; }
    virtual QString Caption() const { return FCaption; }
    virtual void SetCaption(const QString &V) { FCaption = V; }
    virtual TColor Color() const { return FColor; }
    virtual void SetColor(TColor V) { FColor = V; }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *V) { FFont->Assign(V); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TControl *FParent = nullptr;
    QRect FBounds;
    bool FVisible = true;
    QString FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;
};

class TWinControl : public TControl
{
    DQ_CLASS(TWinControl, TControl)
public:
    using TControl::TControl;
};

class TScrollingWinControl;

// The scroll-bar setting of a scrolling control.
class TControlScrollBar : public TPersistent
{
    DQ_CLASS(TControlScrollBar, TPersistent)
public:
    TControlScrollBar(TScrollingWinControl *Control, TScrollBarKind Kind);
    void Assign(TPersistent *Source) override;
    TScrollBarKind Kind() const { return FKind; }
    int32_t ScrollPos() const { return FVisible ? FPosition : 0; }
    int32_t Margin() const { return FMargin; }
    void SetMargin(int32_t V) { FMargin = V; }
    int32_t Increment() const { return FIncrement; }
    void SetIncrement(int32_t V) { FIncrement = V; }
    int32_t Range() const { return FRange; }
    void SetRange(int32_t V);
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t V);
    bool Tracking() const { return FTracking; }
    void SetTracking(bool V) { FTracking = V; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool V) { FVisible = V; }
    // How the bar looks: kept for the script, drawn by the window system.
    int32_t ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int32_t V) { FButtonSize = V; }
    TColor Color() const { return FColor; }
    void SetColor(TColor V)
    {
        FColor = V;
        FParentColor = false;
    }
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool V) { FParentColor = V; }
    int32_t Size() const { return FSize; }
    void SetSize(int32_t V) { FSize = V; }
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool V) { FSmooth = V; }
    TScrollBarStyle Style() const { return FStyle; }
    void SetStyle(TScrollBarStyle V) { FStyle = V; }
    int32_t ThumbSize() const { return FThumbSize; }
    void SetThumbSize(int32_t V) { FThumbSize = V; }

private:
    TScrollingWinControl *FControl;
    TScrollBarKind FKind;
    int32_t FMargin = 0, FIncrement = 8, FRange = 0, FPosition = 0;
    bool FTracking = false, FVisible = true;
    int32_t FButtonSize = 0, FSize = 0, FThumbSize = 0;
    TColor FColor = clBtnHighlight;
    bool FParentColor = true, FSmooth = false;
    TScrollBarStyle FStyle = ssRegular;
};

class TScrollingWinControl : public TWinControl
{
    DQ_CLASS(TScrollingWinControl, TWinControl)
public:
    explicit TScrollingWinControl(TComponent *AOwner = nullptr);
    ~TScrollingWinControl() override;
    void DisableAutoRange() { ++FAutoRangeCount; }
    void EnableAutoRange();
    int32_t AutoRangeCount() const { return FAutoRangeCount; }
    // Scrolls so that Control (a child) is in view.
    void ScrollInView(TControl *Control);
    TControlScrollBar *HorzScrollBar() const { return FHorz.get(); }
    void SetHorzScrollBar(TControlScrollBar *V) { FHorz->Assign(V); }
    TControlScrollBar *VertScrollBar() const { return FVert.get(); }
    void SetVertScrollBar(TControlScrollBar *V) { FVert->Assign(V); }

private:
    std::unique_ptr<TControlScrollBar> FHorz, FVert;
    int32_t FAutoRangeCount = 0;
};

class TScrollBox : public TScrollingWinControl
{
    DQ_CLASS(TScrollBox, TScrollingWinControl)
public:
    using TScrollingWinControl::TScrollingWinControl;
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle V);

private:
    TFormBorderStyle FBorderStyle = bsSingle;
};

using TCloseEvent = TEvent<TObject *, TCloseAction &>;
using TCloseQueryEvent = TEvent<TObject *, bool &>;
using TExceptionEvent = TEvent<TObject *, TObject *>;
using TIdleEvent = TEvent<TObject *, bool &>;

class TCustomForm : public TScrollingWinControl
{
    DQ_CLASS(TCustomForm, TScrollingWinControl)
public:
    explicit TCustomForm(TComponent *AOwner = nullptr);
    // A form over a window that already exists (a dialog page's form).
    TCustomForm(TComponent *AOwner, std::unique_ptr<IDQFormPeer> Peer);
    ~TCustomForm() override;

    IDQFormPeer *Peer() const { return FPeer.get(); }

    QRect BoundsRect() const override;
    void SetBoundsRect(const QRect &R) override;
    bool Visible() const override;
    void SetVisible(bool V) override;
    QString Caption() const override;
    void SetCaption(const QString &V) override;
    void SetColor(TColor V) override;

    void Show();
    void Hide();
    // Runs the form modally; the modal result it ended with.
    virtual int32_t ShowModal();
    // Asks OnCloseQuery, then OnClose, and hides, frees or keeps the form
    // as the action says.
    void Close();
    bool CloseQuery();
    // Frees the form once the events that reached it have run.
    void Release();
    void DefocusControl(TWinControl *Control, bool Removing);
    void FocusControl(TWinControl *Control);
    bool SetFocusedControl(TWinControl *Control);
    void SetFocus() {}
    void SendCancelMode(TControl *) {}
    // Prints the form's picture through the print dialog.
    void Print();
    // The form's image, a new bitmap that the caller owns.
    TBitmap *GetFormImage();
    bool Active() const { return FActive; }
    TWinControl *ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl *V);
    TWinControl *ActiveOleControl() const { return FActiveOleControl; }
    void SetActiveOleControl(TWinControl *V) { FActiveOleControl = V; }
    TCanvas *Canvas();
    TObject *DropTarget() const { return FDropTarget; }
    void SetDropTarget(TObject *V) { FDropTarget = V; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &V) { FHelpFile = V; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool V) { FKeyPreview = V; }
    TComponent *Menu() const { return FMenu; }
    void SetMenu(TComponent *V);
    int32_t ModalResult() const { return FModalResult; }
    // A result other than mrNone ends a running ShowModal.
    void SetModalResult(int32_t V);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState V) { FWindowState = V; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle V) { FBorderStyle = V; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition V) { FPosition = V; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle V) { FFormStyle = V; }
    bool Modal() const { return FModal; }

    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    TNotifyEvent FOnShow, FOnHide;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // The window, made through the window layer when first needed (the
    // error of a headless run names What).
    IDQFormPeer &RequirePeer(const QString &What);
    std::unique_ptr<IDQFormPeer> FPeer;
    std::unique_ptr<TCanvas> FCanvas;
    bool FActive = false, FKeyPreview = false, FModal = false, FReleasePending = false;
    TWinControl *FActiveControl = nullptr, *FActiveOleControl = nullptr;
    TObject *FDropTarget = nullptr;
    TComponent *FMenu = nullptr;
    QString FHelpFile;
    int32_t FModalResult = mrNone;
    TWindowState FWindowState = wsNormal;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
};

class TForm : public TCustomForm
{
    DQ_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
    // Multiple-document arrangement: forms here are never parents of
    // document windows, so these change nothing.
    void ArrangeIcons() {}
    void Cascade() {}
    void Next() {}
    void Previous() {}
    void Tile() {}
};

class TDataModule : public TComponent
{
    DQ_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent *AOwner = nullptr);
    ~TDataModule() override;
};

class TScreen : public TComponent
{
    DQ_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent *AOwner = nullptr);
    ~TScreen() override;
    // The program's screen (made on first use).
    static TScreen *Instance();

    TWinControl *ActiveControl() const;
    TCustomForm *ActiveCustomForm() const;
    TForm *ActiveForm() const;
    int32_t CustomFormCount() const { return int32_t(FForms.size()); }
    TCustomForm *CustomForms(int32_t Index) const;
    int32_t FormCount() const;
    TForm *Forms(int32_t Index) const;
    int32_t DataModuleCount() const { return int32_t(FDataModules.size()); }
    TDataModule *DataModules(int32_t Index) const;
    int16_t Cursor() const { return FCursor; }
    void SetCursor(int16_t V) { FCursor = V; }
    int32_t Cursors(int32_t Index) const;
    void SetCursors(int32_t Index, int32_t Handle);
    TFont *IconFont() const { return FIconFont.get(); }
    void SetIconFont(TFont *V) { FIconFont->Assign(V); }
    TStrings *Fonts();
    TStrings *Imes() { return FImes.get(); }
    int32_t Width() const;
    int32_t Height() const;
    int32_t PixelsPerInch() const { return 96; }

    // Forms and data modules enter and leave the lists as they are made
    // and freed.
    void AddForm(TCustomForm *F);
    void RemoveForm(TCustomForm *F);
    void AddDataModule(TDataModule *D);
    void RemoveDataModule(TDataModule *D);

private:
    std::vector<TCustomForm *> FForms;
    std::vector<TDataModule *> FDataModules;
    std::vector<std::pair<int32_t, int32_t>> FCursors;
    int16_t FCursor = 0;
    std::unique_ptr<TFont> FIconFont;
    std::unique_ptr<TStringList> FFonts, FImes;
};

class TApplication : public TComponent
{
    DQ_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent *AOwner = nullptr);
    ~TApplication() override;
    // The program's application object (made on first use).
    static TApplication *Instance();

    void BringToFront() {}
    void ControlDestroyed(TControl *Control);
    void CancelHint() {}
    // A new component of Class owned by the application; the first form
    // made so becomes the main form.
    TComponent *CreateForm(TClass Class);
    void HandleException(TObject *Sender);
    void HandleMessage();
    bool HelpCommand(int32_t Command, int32_t Data);
    bool HelpContext(int32_t Context);
    bool HelpJump(const QString &JumpID);
    void HideHint() {}
    void Initialize() {}
    int32_t MessageBox(const QString &Text, const QString &Caption, int32_t Flags);
    void Minimize() {}
    void NormalizeAllTopMosts() {}
    void NormalizeTopMosts() {}
    void ProcessMessages();
    void Restore() {}
    void RestoreTopMosts() {}
    void Run();
    void ShowException(TObject *E);
    void Terminate() { FTerminated = true; }
    bool Active() const { return true; }
    QString CurrentHelpFile() const;
    int32_t DialogHandle() const { return FDialogHandle; }
    void SetDialogHandle(int32_t V) { FDialogHandle = V; }
    QString ExeName() const;
    int32_t Handle() const { return FHandle; }
    void SetHandle(int32_t V) { FHandle = V; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &V) { FHelpFile = V; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &V) { FHint = V; }
    TColor HintColor() const { return FHintColor; }
    void SetHintColor(TColor V) { FHintColor = V; }
    int32_t HintPause() const { return FHintPause; }
    void SetHintPause(int32_t V) { FHintPause = V; }
    int32_t HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int32_t V) { FHintShortPause = V; }
    int32_t HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int32_t V) { FHintHidePause = V; }
    TIcon *Icon() const { return FIcon.get(); }
    void SetIcon(TIcon *V) { FIcon->Assign(V); }
    TCustomForm *MainForm() const { return FMainForm; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool V) { FShowHint = V; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool V) { FShowMainForm = V; }
    bool Terminated() const { return FTerminated; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &V) { FTitle = V; }
    bool UpdateFormatSettings() const { return FUpdateFormatSettings; }
    void SetUpdateFormatSettings(bool V) { FUpdateFormatSettings = V; }
    bool UpdateMetricSettings() const { return FUpdateMetricSettings; }
    void SetUpdateMetricSettings(bool V) { FUpdateMetricSettings = V; }

    // Runs the idle handler once; true when it is done until new events.
    bool Idle();
    // The event loop is about to wait: the idle handler's turn (again
    // before the wait while it leaves Done false). Once it is done it waits
    // for ArmIdle: an event from outside (input, a timer, a posted call).
    void LoopIdle();
    void ArmIdle();
    // An exception that reached the event loop from a script's handler:
    // OnException's when set, else shown as HandleException shows it.
    void HandleLoopException(TObject *Sender, const std::exception &E);

    TExceptionEvent FOnException;
    TIdleEvent FOnIdle;
    // Hint-show handlers (TShowHintEvent) are accepted but scripts cannot
    // serve them: firing one is an error.
    TMethod FOnShowHint;
    void FireShowHint();

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TCustomForm *FMainForm = nullptr;
    std::unique_ptr<TIcon> FIcon;
    QString FHelpFile, FHint, FTitle;
    TColor FHintColor = TColor(0x00E1FFFF);
    int32_t FHintPause = 500, FHintShortPause = 50, FHintHidePause = 2500;
    int32_t FDialogHandle = 0, FHandle = 0;
    bool FShowHint = true, FShowMainForm = true, FTerminated = false;
    bool FInLoopIdle = false;
    bool FIdleArmed = true;
    bool FUpdateFormatSettings = true, FUpdateMetricSettings = true;
};

// --- common dialogs ------------------------------------------------------------

class TCommonDialog : public TComponent
{
    DQ_CLASS(TCommonDialog, TComponent)
public:
    using TComponent::TComponent;
    int32_t Handle() const { return 0; }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool V) { FCtl3D = V; }
    int32_t HelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t V) { FHelpContext = V; }
    // Shows the dialog through the window layer; true when confirmed.
    virtual bool Execute();

private:
    bool FCtl3D = true;
    int32_t FHelpContext = 0;
};

using TOpenOptions = TSet<TOpenOption>;
class TOpenDialog : public TCommonDialog
{
    DQ_CLASS(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent *AOwner = nullptr);
    ~TOpenDialog() override;
    TFileEditStyle FileEditStyle() const { return FFileEditStyle; }
    void SetFileEditStyle(TFileEditStyle V) { FFileEditStyle = V; }
    TStrings *Files() const { return FFiles.get(); }
    TStrings *HistoryList() const { return FHistoryList.get(); }
    void SetHistoryList(TStrings *V) { FHistoryList->Assign(V); }
    QString DefaultExt, FileName, Filter, InitialDir, Title;
    int32_t FilterIndex = 1;
    TOpenOptions Options;
    QString GetDefaultExt() const { return DefaultExt; }
    void SetDefaultExt(const QString &V) { DefaultExt = V; }
    QString GetFileName() const { return FileName; }
    void SetFileName(const QString &V) { FileName = V; }
    QString GetFilter() const { return Filter; }
    void SetFilter(const QString &V) { Filter = V; }
    int32_t GetFilterIndex() const { return FilterIndex; }
    void SetFilterIndex(int32_t V) { FilterIndex = V; }
    QString GetInitialDir() const { return InitialDir; }
    void SetInitialDir(const QString &V) { InitialDir = V; }
    TOpenOptions GetOptions() const { return Options; }
    void SetOptions(TOpenOptions V) { Options = V; }
    QString GetTitle() const { return Title; }
    void SetTitle(const QString &V) { Title = V; }

private:
    TFileEditStyle FFileEditStyle = fsEdit;
    std::unique_ptr<TStringList> FFiles, FHistoryList;
};

class TSaveDialog : public TOpenDialog
{
    DQ_CLASS(TSaveDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;
};

using TColorDialogOptions = TSet<TColorDialogOption>;
class TColorDialog : public TCommonDialog
{
    DQ_CLASS(TColorDialog, TCommonDialog)
public:
    explicit TColorDialog(TComponent *AOwner = nullptr);
    ~TColorDialog() override;
    TColor Color = clBlack;
    TColorDialogOptions Options;
    TColor GetColor() const { return Color; }
    void SetColor(TColor V) { Color = V; }
    TStrings *CustomColors() const { return FCustomColors.get(); }
    void SetCustomColors(TStrings *V) { FCustomColors->Assign(V); }
    TColorDialogOptions GetOptions() const { return Options; }
    void SetOptions(TColorDialogOptions V) { Options = V; }

private:
    std::unique_ptr<TStringList> FCustomColors;
};

using TFontDialogOptions = TSet<TFontDialogOption>;
class TFontDialog : public TCommonDialog
{
    DQ_CLASS(TFontDialog, TCommonDialog)
public:
    explicit TFontDialog(TComponent *AOwner = nullptr);
    ~TFontDialog() override;
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *V) { FFont->Assign(V); }
    TFontDialogDevice Device = fdScreen;
    int32_t MinFontSize = 0, MaxFontSize = 0;
    TFontDialogOptions Options = TFontDialogOptions{fdEffects};
    TFontDialogDevice GetDevice() const { return Device; }
    void SetDevice(TFontDialogDevice V) { Device = V; }
    int32_t GetMinFontSize() const { return MinFontSize; }
    void SetMinFontSize(int32_t V) { MinFontSize = V; }
    int32_t GetMaxFontSize() const { return MaxFontSize; }
    void SetMaxFontSize(int32_t V) { MaxFontSize = V; }
    TFontDialogOptions GetOptions() const { return Options; }
    void SetOptions(TFontDialogOptions V) { Options = V; }

private:
    std::unique_ptr<TFont> FFont;
};

class TPrinterSetupDialog : public TCommonDialog
{
    DQ_CLASS(TPrinterSetupDialog, TCommonDialog)
public:
    using TCommonDialog::TCommonDialog;
};

using TPrintDialogOptions = TSet<TPrintDialogOption>;
class TPrintDialog : public TCommonDialog
{
    DQ_CLASS(TPrintDialog, TCommonDialog)
public:
    using TCommonDialog::TCommonDialog;
    bool Collate = false, PrintToFile = false;
    int32_t Copies = 0, FromPage = 0, MinPage = 0, MaxPage = 0, ToPage = 0;
    TPrintDialogOptions Options;
    TPrintRange PrintRange = prAllPages;
    bool GetCollate() const { return Collate; }
    void SetCollate(bool V) { Collate = V; }
    int32_t GetCopies() const { return Copies; }
    void SetCopies(int32_t V) { Copies = V; }
    int32_t GetFromPage() const { return FromPage; }
    void SetFromPage(int32_t V) { FromPage = V; }
    int32_t GetMinPage() const { return MinPage; }
    void SetMinPage(int32_t V) { MinPage = V; }
    int32_t GetMaxPage() const { return MaxPage; }
    void SetMaxPage(int32_t V) { MaxPage = V; }
    TPrintDialogOptions GetOptions() const { return Options; }
    void SetOptions(TPrintDialogOptions V) { Options = V; }
    bool GetPrintToFile() const { return PrintToFile; }
    void SetPrintToFile(bool V) { PrintToFile = V; }
    TPrintRange GetPrintRange() const { return PrintRange; }
    void SetPrintRange(TPrintRange V) { PrintRange = V; }
    int32_t GetToPage() const { return ToPage; }
    void SetToPage(int32_t V) { ToPage = V; }
    // The file the user chose to print to (PrintToFile), empty otherwise.
    QString FileName;
};

using TFindOptions = TSet<TFindOption>;
class TFindDialog : public TCommonDialog
{
    DQ_CLASS(TFindDialog, TCommonDialog)
public:
    using TCommonDialog::TCommonDialog;
    void CloseDialog() { FShown = false; }
    bool Execute() override;
    bool Shown() const { return FShown; }
    TPoint Position{-1, -1};
    QString FindText;
    TFindOptions Options = TFindOptions{frDown};
    int32_t GetLeft() const { return Position.X; }
    void SetLeft(int32_t V) { Position.X = V; }
    int32_t GetTop() const { return Position.Y; }
    void SetTop(int32_t V) { Position.Y = V; }
    TPoint GetPosition() const { return Position; }
    void SetPosition(TPoint V) { Position = V; }
    QString GetFindText() const { return FindText; }
    void SetFindText(const QString &V) { FindText = V; }
    TFindOptions GetOptions() const { return Options; }
    void SetOptions(TFindOptions V) { Options = V; }

private:
    bool FShown = false;
};

class TReplaceDialog : public TFindDialog
{
    DQ_CLASS(TReplaceDialog, TFindDialog)
public:
    using TFindDialog::TFindDialog;
    QString ReplaceText;
    QString GetReplaceText() const { return ReplaceText; }
    void SetReplaceText(const QString &V) { ReplaceText = V; }
};

// The caption a message box of the kind has: 警告, 错误, 信息, 确认; the
// application's title for mtCustom (the program's name while it has none).
QString DQMessageDialogCaption(TMsgDlgType Type);

// The form CreateMessageDialog makes: showing it modally shows the message
// box it describes, with the form's caption, and where the script placed
// the form (left and top) when it did; centred otherwise.
class TMessageForm : public TForm
{
    DQ_CLASS(TMessageForm, TForm)
public:
    TMessageForm(const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons);
    QString Text() const { return FText; }
    TMsgDlgType Type() const { return FType; }
    TMsgDlgButtons Buttons() const { return FButtons; }
    void SetBoundsRect(const QRect &R) override;
    int32_t ShowModal() override;

private:
    QString FText;
    TMsgDlgType FType;
    TMsgDlgButtons FButtons;
    bool FPlaced = false;
};

} // namespace DQForms

#pragma once
// The windowless tool button of the report library: flat with hot tracking,
// grouped like radio buttons, optionally dropping down a popup menu (arrow
// inside the button or a separate arrow part), repeating its click while
// held, with a glyph and a caption drawn by its TButtonGlyph.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/widgets/ButtonGlyph.h"

#include <QMenu>

enum TDQButtonDisplayMode { dqdmBoth, dqdmGlyphOnly, dqdmTextOnly };

// Keys a form hands to its controls that do not take the focus: the
// accelerator character of a caption, and Enter / Escape.
class IDQDialogKeys
{
public:
    virtual ~IDQDialogKeys() = default;
    virtual bool DialogChar(QChar ch) = 0;
    virtual bool DialogKey(int key, Qt::KeyboardModifiers modifiers) = 0;
};

class TDQSpeedButton : public QWidget, public IDQDialogKeys
{
public:
    explicit TDQSpeedButton(QWidget *parent = nullptr);
    ~TDQSpeedButton() override;

    // Published properties.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }
    TDQButtonDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TDQButtonDisplayMode value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool DropdownAlways() const { return FDropdownAlways; }
    void SetDropdownAlways(bool value);
    bool DropdownArrow() const { return FDropdownArrow; }
    void SetDropdownArrow(bool value);
    int DropdownArrowWidth() const { return FDropdownArrowWidth; }
    void SetDropdownArrowWidth(int value);
    bool DropdownCombo() const { return FDropdownCombo; }
    void SetDropdownCombo(bool value);
    QMenu *DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(QMenu *value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    const QImage &Glyph() const { return FGlyph->Glyph(); }
    void SetGlyph(const QImage &value);
    const QImage &GlyphMask() const { return FGlyph->GlyphMask(); }
    void SetGlyphMask(const QImage &value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool HighlightWhenDown() const { return FHighlightWhenDown; }
    void SetHighlightWhenDown(bool value);
    int ImageIndex() const { return FGlyph->ImageIndex(); }
    void SetImageIndex(int value);
    TDQImageList *Images() const { return FGlyph->ImageList(); }
    void SetImages(TDQImageList *value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    bool NoBorder() const { return FNoBorder; }
    void SetNoBorder(bool value);
    int NumGlyphs() const { return FGlyph->NumGlyphs(); }
    void SetNumGlyphs(int value);
    bool OldDisabledStyle() const { return FOldDisabledStyle; }
    void SetOldDisabledStyle(bool value);
    bool Opaque() const { return FOpaque; }
    void SetOpaque(bool value);
    bool Repeating() const { return FRepeating; }
    void SetRepeating(bool value) { FRepeating = value; }
    int RepeatDelay() const { return FRepeatDelay; }
    void SetRepeatDelay(int value) { FRepeatDelay = value; }
    int RepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int value) { FRepeatInterval = value; }
    bool ShowBorderWhenInactive() const { return FShowBorderWhenInactive; }
    void SetShowBorderWhenInactive(bool value) { FShowBorderWhenInactive = value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    // A number the owner gives the button to tell it apart.
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    bool CallDormant() const { return FGlyph->CallDormant(); }
    void SetCallDormant(bool value) { FGlyph->SetCallDormant(value); }

    std::function<void(TDQSpeedButton *)> OnClick;
    std::function<void(TDQSpeedButton *)> OnDblClick;
    std::function<void(TDQSpeedButton *, bool &showMenu, bool &removeClicks)> OnDropdown;
    std::function<void(TDQSpeedButton *)> OnMouseEnter;
    std::function<void(TDQSpeedButton *)> OnMouseExit;
    std::function<void(TDQSpeedButton *, Qt::MouseButton, QPoint)> OnMouseDown;
    std::function<void(TDQSpeedButton *, Qt::MouseButton, QPoint)> OnMouseUp;

    // State of the button as painting sees it.
    TDQButtonState97 State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }
    bool UsesDropdown() const { return FUsesDropdown; }
    TButtonGlyph &ButtonGlyph() { return *FGlyph; }

    virtual void Click();
    void MouseEntered();
    void MouseLeft();
    void Redraw(bool erase);
    bool PointInButton(int x, int y) const;
    void UpdateExclusive();
    void RemoveButtonMouseTimer();

    bool DialogChar(QChar ch) override;
    bool DialogKey(int key, Qt::KeyboardModifiers modifiers) override;
    // The platform's request to stop tracking the mouse.
    void CancelMode();

    // Process-wide hot tracking: the button that is hot, and the shared
    // 125 ms timer (null while no button exists).
    static TDQSpeedButton *ButtonMouseInControl();
    static QTimer *ButtonMouseTimer();
    static int ButtonCount();
    // Called by the shared timer; public so tests can run a tick.
    static void ButtonMouseTimerHandler();
    // Where the mouse is, as the hot tracking asks it. Tests replace both.
    static void SetControlAtCursorProbe(std::function<QWidget *()> probe);
    static void SetApplicationActiveProbe(std::function<bool()> probe);
    // The repeat timer while a repeating press is held (else null).
    QTimer *RepeatTimer() const { return FRepeatTimer.get(); }
    void RepeatTimerHandler();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateOpaque();
    void UpdateUsesDropdown();
    void PaintButton(QPainter &painter);

    TAlignment FAlignment = TAlignment::taCenter;
    bool FAllowAllUp = false;
    bool FCancel = false;
    bool FDefault = false;
    TDQButtonDisplayMode FDisplayMode = dqdmBoth;
    bool FDown = false;
    bool FDropdownAlways = false;
    bool FDropdownArrow = true;
    int FDropdownArrowWidth = 11;
    bool FDropdownCombo = false;
    QPointer<QMenu> FDropdownMenu;
    bool FFlat = true;
    int FGroupIndex = 0;
    bool FHighlightWhenDown = true;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FModalResult = 0;
    bool FNoBorder = false;
    bool FOldDisabledStyle = false;
    bool FOpaque = true;
    bool FRepeating = false;
    int FRepeatDelay = 400;
    int FRepeatInterval = 100;
    bool FShowBorderWhenInactive = false;
    int FSpacing = 4;
    bool FWordWrap = false;
    QString FCaption;
    int FHelpContext = 0;
    int FTag = 0;

    TDQButtonState97 FState = dqbsUp;
    bool FInClick = false;
    bool FMouseInControl = false;
    bool FMouseIsDown = false;
    bool FMenuIsDown = false;
    bool FUsesDropdown = false;
    bool FSwallowPresses = false; // a menu is up: presses over the button are its closing click
    bool FDestroying = false;
    QPoint FLastMousePos{-1, -1};
    std::unique_ptr<QTimer> FRepeatTimer;
    std::unique_ptr<TButtonGlyph> FGlyph;
};

// Toolbar buttons are created under this name; it adds nothing.
class TDQToolbarButton : public TDQSpeedButton
{
public:
    using TDQSpeedButton::TDQSpeedButton;
};

// Whether the application has an active window.
bool ApplicationIsActive();

// The 8 x 8 checkerboard of button face and highlight behind held-down
// buttons (made on first need while any button exists).
QImage DQButtonPattern();

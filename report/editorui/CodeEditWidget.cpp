/*
 * Puts the editor core, TCustomCodeEdit, into a Qt scroll area. Qt events are turned into the
 * core's key codes, commands, mouse calls and scroll requests; the core calls back through the
 * host, metrics and clipboard interfaces to move the scroll bars, place the caret and ask for
 * repaints. The text, selection and scroll position stay in the core, while the widget keeps the
 * font and its cell size, the caret rectangle, the input method's composition and the list of
 * controls that take the focus in its place. Nearly every handler ends with a viewport update, and
 * paintEvent draws the view from the core's current state.
 */
#include "report/editorui/CodeEditWidget.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include "platform/gui/Colors.h"
#include "platform/gui/QtCanvas.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/UiServices.h"
#include "report/editor/CodeEditClipboard.h"
#include "report/editor/CodeEditPaint.h"

// The order matters: SetEditorFont ends in a call on FCore, so the core is made first, and the
// host is attached once the text drawer and the cell size exist.
TCodeEdit::TCodeEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The cursor follows the pointer also while no button is held.
    viewport()->setMouseTracking(true);
    FCore = std::make_unique<TCustomCodeEdit>(nullptr, static_cast<ICodeEditMetrics *>(this),
                                              static_cast<ICodeEditClipboard *>(this));
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(10);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setKerning(false);
    SetEditorFont(f);
    FCore->SetHost(this);
    FScrollTimer.setInterval(100);
    QObject::connect(&FScrollTimer, &QTimer::timeout, this, [this] {
        FCore->ScrollTimerHandler();
        viewport()->update();
    });
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                     [this](int action) { BarAction(true, action); });
    QObject::connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
                     [this](int action) { BarAction(false, action); });
    // While the thumb is held, BarAction reports srThumbTrack; letting it go raises no further
    // scroll action, so the end of the drag is sent to the core from here.
    QObject::connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        FCore->VScroll(srEndScroll);
        viewport()->update();
    });
    QObject::connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        FCore->HScroll(srEndScroll);
        viewport()->update();
    });
    FCore->OnScrollHint = [this](TCustomCodeEdit *, bool show) { ShowScrollHint(show); };
}

// The core is a member and so outlives this body. The hint callback captures this widget and the
// host pointer is this widget, so both are cut before the members and the base class are torn
// down.
TCodeEdit::~TCodeEdit()
{
    FCore->OnScrollHint = nullptr;
    FCore->SetHost(nullptr);
}

// The first call creates the drawer and later calls give it the new base font. The cell width and
// height are kept at 1 or more, so a font that reports zero cannot give an empty cell. SetMetrics
// comes last because the core must find the new values when it asks for them.
void TCodeEdit::SetEditorFont(const QFont &Font)
{
    // Stored before the drawer is touched, since the drawer is handed a pointer to this member and
    // not to the argument.
    FFont = Font;
    // Cells fit bold text: the grid is measured on the bold variant.
    if (FDrawer)
        FDrawer->SetBaseFont(&FFont);
    else
        FDrawer = std::make_unique<TheTextDrawer>(TFontStyles{fsBold}, &FFont);
    FCharWidth = std::max(1, FDrawer->GetCharWidth());
    FTextHeight = std::max(1, FDrawer->GetCharHeight());
    FAscent = QFontMetrics(FFont).ascent();
    FCore->SetMetrics(this);
    viewport()->update();
}

// Gives the number of grid cells a UTF-16 unit takes. A plain letter takes 1, and a surrogate pair
// takes 2 + 0 = 2 in total. What the wide-character test does not settle is measured by the drawer
// and counted as at least 1.
int TCodeEdit::CharCells(QChar C) const
{
    if (C.unicode() < 0x80)
        return 1;
    // A character outside the basic plane is drawn as one wide glyph from
    // its high surrogate; the low one takes no cell.
    if (C.isHighSurrogate())
        return 2;
    if (C.isLowSurrogate())
        return 0;
    if (TCodeDefaultMetrics::IsWideChar(C))
        return 2;
    return std::max(1, FDrawer->CharCells(C));
}

int TCodeEdit::ClientWidth() const { return viewport()->width(); }
int TCodeEdit::ClientHeight() const { return viewport()->height(); }

// The right and bottom edges of a TRect lie outside it, so the size is a plain difference: Left 10
// and Right 30 give a width of 20.
void TCodeEdit::InvalidateRect(const TRect &Rect)
{
    viewport()->update(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
}

void TCodeEdit::ScrollWindow(int, int, const TRect &)
{
    // The whole view is repainted from the core's state; a pixel scroll
    // would only save work.
    viewport()->update();
}

void TCodeEdit::SetScrollBars(const TCodeScrollBarInfo &Horz, const TCodeScrollBarInfo &Vert)
{
    // setValue below leads to scrollContentsBy. With the flag up that call returns at once;
    // otherwise the core's own position would come back to it as a thumb movement.
    FSyncingBars = true;
    auto apply = [](QScrollBar *bar, const TCodeScrollBarInfo &i) {
        // The bar's value is the first visible position, counted from 1, so the range stops where
        // the last page begins. Max 100 with Page 20 gives 1 to 81, and a text shorter than the
        // page gives 1 to 1.
        bar->setRange(1, std::max(1, i.Max - i.Page + 1));
        bar->setPageStep(std::max(1, i.Page));
        bar->setValue(i.Pos);
        bar->setEnabled(i.EnableLow || i.EnableHigh);
    };
    apply(horizontalScrollBar(), Horz);
    apply(verticalScrollBar(), Vert);
    const auto policy = [](bool v) { return v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    // Setting a policy lays the scroll area out again and can resize the viewport, which calls the
    // core through resizeEvent, so it is set just when it differs.
    if (horizontalScrollBarPolicy() != policy(Horz.Visible))
        setHorizontalScrollBarPolicy(policy(Horz.Visible));
    if (verticalScrollBarPolicy() != policy(Vert.Visible))
        setVerticalScrollBarPolicy(policy(Vert.Visible));
    FSyncingBars = false;
}

// Turns a Qt slider action into a scroll request for the core. Qt raises the signal before it
// takes over the new value, so at this point sliderPosition() holds the requested place and
// value() still holds the old one, or the one the core has just set.
void TCodeEdit::BarAction(bool Vertical, int Action)
{
    QScrollBar *bar = Vertical ? verticalScrollBar() : horizontalScrollBar();
    TCodeScrollRequest r;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: r = srLineHigh; break;
    case QAbstractSlider::SliderSingleStepSub: r = srLineLow; break;
    case QAbstractSlider::SliderPageStepAdd: r = srPageHigh; break;
    case QAbstractSlider::SliderPageStepSub: r = srPageLow; break;
    case QAbstractSlider::SliderToMinimum: r = srLowest; break;
    case QAbstractSlider::SliderToMaximum: r = srHighest; break;
    // A thumb held by the mouse is tracked and gets its end from sliderReleased; a move without a
    // held thumb is a finished jump.
    case QAbstractSlider::SliderMove: r = bar->isSliderDown() ? srThumbTrack : srThumbPosition; break;
    default: return;
    }
    const int pos = bar->sliderPosition();
    if (Vertical)
        FCore->VScroll(r, pos);
    else
        FCore->HScroll(r, pos);
    // The core decides where the view went; the bar then shows that.
    if (r != srThumbTrack) {
        FSyncingBars = true;
        bar->setSliderPosition(bar->value());
        FSyncingBars = false;
    }
    viewport()->update();
}

// Qt calls this when a bar's value changes. The deltas just tell which bar moved; the core is
// given the absolute value. No slider release follows such a change, so srEndScroll is sent right
// after the position. A held thumb is skipped because BarAction has already reported it.
void TCodeEdit::scrollContentsBy(int dx, int dy)
{
    if (FSyncingBars)
        return;
    // A value set from outside (not by a bar action) is a thumb position.
    if (dy != 0 && !verticalScrollBar()->isSliderDown()) {
        FCore->VScroll(srThumbPosition, verticalScrollBar()->value());
        FCore->VScroll(srEndScroll);
    }
    if (dx != 0 && !horizontalScrollBar()->isSliderDown()) {
        FCore->HScroll(srThumbPosition, horizontalScrollBar()->value());
        FCore->HScroll(srEndScroll);
    }
    viewport()->update();
}

// One tool-tip label, made on first use, serves all editors. It has no parent, so no editor owns
// it, and because it is static the clean-up lambda needs no capture, which qAddPostRoutine's plain
// function pointer requires.
QLabel *TCodeEdit::ScrollHint()
{
    static QLabel *hint = nullptr;
    if (!hint) {
        hint = new QLabel(nullptr, Qt::ToolTip);
        hint->setAutoFillBackground(true);
        hint->setAlignment(Qt::AlignCenter);
        // It lives as long as the application, not beyond it.
        qAddPostRoutine([] {
            delete hint;
            hint = nullptr;
        });
    }
    return hint;
}

void TCodeEdit::ShowScrollHint(bool Show)
{
    QLabel *hint = ScrollHint();
    if (!Show) {
        hint->hide();
        return;
    }
    QPalette pal = hint->palette();
    pal.setColor(QPalette::Window, ColorToQColor(FCore->ScrollHintColor()));
    hint->setPalette(pal);
    const QString text = FCore->ScrollHintText();
    hint->setText(text);
    const QFontMetrics fm(hint->font());
    // The label is sized by hand to its text, with 6 pixels spare in width and 4 in height,
    // because the text changes while the view scrolls.
    const int w = fm.horizontalAdvance(text) + 6, h = fm.height() + 4;
    hint->resize(w, h);
    int y = 10;
    if (FCore->HasOption(eoScrollHintFollows)) {
        // Beside the thumb: the track runs between the two arrows.
        const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QScrollBar *bar = verticalScrollBar();
        const int max = std::max(1, bar->maximum());
        // With a viewport 400 high, arrows of 16, a bar maximum of 100, the slider at 50 and a
        // hint 20 high, this is 368 * 50 / 100 = 184, plus 10 and 16, so y is 210.
        y = static_cast<int>(std::lround(double(viewport()->height() - 2 * arrow) * bar->sliderPosition() / max)) +
            h / 2 + arrow;
    }
    hint->move(viewport()->mapToGlobal(QPoint(viewport()->width() - w - 4, y)));
    hint->show();
    // Painted at once, without waiting for the event loop, so the text keeps up with a thumb being
    // dragged.
    hint->repaint();
}

// Only the size is kept here. There is no system caret: paintEvent draws the rectangle from
// FCaretSize and FCaretPos once SetCaretPos has made it visible.
void TCodeEdit::CreateCaret(int Width, int Height)
{
    FCaretSize = QSize(Width, Height);
    viewport()->update();
}

void TCodeEdit::DestroyCaret()
{
    FCaretShown = false;
    viewport()->update();
}

void TCodeEdit::SetCaretPos(int X, int Y, bool Visible)
{
    FCaretPos = QPoint(X, Y);
    FCaretShown = Visible;
    viewport()->update();
}

// The coordinates are not used. Qt is told that the cursor rectangle changed and then asks for it
// through inputMethodQuery, which answers from FCaretPos.
void TCodeEdit::SetImePos(int, int)
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QVariant TCodeEdit::inputMethodQuery(Qt::InputMethodQuery q) const
{
    if (q == Qt::ImCursorRectangle)
        return QRect(FCaretPos, QSize(2, FTextHeight));
    if (q == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(q);
}

bool TCodeEdit::HasText() const { return !DQUi().Clipboard->Text().isEmpty(); }

QString TCodeEdit::GetText() const { return DQUi().Clipboard->Text(); }

// Puts the selection on the clipboard as plain text and, when there is one, as a block in the
// editor's own format. GetBlock reads that format back and returns an empty array when the
// clipboard does not hold it.
void TCodeEdit::SetText(const QString &Text, const QByteArray &Block)
{
    // Text first: on the system clipboard setting text replaces every format.
    IDQClipboard *c = DQUi().Clipboard;
    c->SetText(Text);
    if (!Block.isEmpty())
        c->SetData(QString::fromLatin1(CodeEditClipboardFormat), Block);
}

QByteArray TCodeEdit::GetBlock() const
{
    IDQClipboard *c = DQUi().Clipboard;
    const QString f = QString::fromLatin1(CodeEditClipboardFormat);
    return c->HasFormat(f) ? c->Data(f) : QByteArray();
}

// Types one character through the core's key-press path. An Exception raised by the core or a
// handler stops here, as in Run, so it does not travel through Qt's event code.
void TCodeEdit::TypeChar(QChar Ch)
{
    try {
        FCore->DoKeyPressW(Ch);
    } catch (const Exception &) {
    }
    viewport()->update();
}

void TCodeEdit::Run(TCodeEditorCommand Command, QChar Ch, void *Data)
{
    // Errors never cross the event loop: a failing command leaves the text
    // as the core left it.
    try {
        FCore->CommandProcessor(Command, Ch, Data);
    } catch (const Exception &) {
    }
    viewport()->update();
}

// Maps a Qt key to the desktop key code that the editor's bindings use. Zero means there is no
// code, and callers then skip the binding lookup. Shift+Tab reaches Qt programs as Key_Backtab and
// shares code 9 with Tab, so callers add the Shift state themselves.
uint16_t TCodeEdit::VirtualKeyOf(int QtKey)
{
    switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>(48 + (QtKey - Qt::Key_0));
    // The bindings name the key, not the character Shift gives it: Shift+1
    // is the key 1 with Shift, as on the desktop's own key codes (the
    // punctuation keys of a US keyboard at their desktop key codes).
    switch (QtKey) {
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: break;
    }
    // Letters and function keys are consecutive in both numberings, so an offset is enough: C
    // becomes 65 + 2 = 67 and F5 becomes 112 + 4 = 116.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>(65 + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + (QtKey - Qt::Key_F1));
    return 0;
}

TShiftState TCodeEdit::ShiftOf(Qt::KeyboardModifiers Mods)
{
    TShiftState s = 0;
    if (Mods & Qt::ShiftModifier)
        s |= ssShift;
    if (Mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (Mods & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

uint16_t TCodeEdit::VirtualKeyOf(const QKeyEvent *e)
{
    // On X11 the digit row's key codes say which key it was whatever
    // character the layout and Shift made of it.
    if (e->nativeScanCode() >= 10 && e->nativeScanCode() <= 19 && !(e->modifiers() & Qt::KeypadModifier) &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        return static_cast<uint16_t>(e->nativeScanCode() == 19 ? 48 : 49 + (e->nativeScanCode() - 10));
    return VirtualKeyOf(e->key());
}

// Must read the key just as keyPressEvent does, because event() uses the answer to take a key away
// from the window's shortcuts before the press arrives.
bool TCodeEdit::KeyIsBound(const QKeyEvent *e)
{
    const uint16_t vk = VirtualKeyOf(e);
    TShiftState shift = ShiftOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab)
        shift |= ssShift;
    return vk && FCore->KeyIsBound(vk, shift);
}

bool TCodeEdit::event(QEvent *e)
{
    // While the editor has the focus its own bindings win over the window's
    // shortcuts (Ctrl+N is a new line here, not a new report), and so does
    // plain typing.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool printable = !k->text().isEmpty() && k->text().at(0).unicode() >= 32 &&
                               !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Accepting the override makes Qt send the key as an ordinary press instead of firing a
        // shortcut. Shift+A counts as typing; a Ctrl combination is claimed only when the editor
        // binds it.
        if (KeyIsBound(k) || printable) {
            k->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

namespace {
// Tells the digits of a character code from ordinary ones. keyPressEvent swallows these presses so
// they type nothing, and keyReleaseEvent collects them.
bool IsAltKeypadDigit(const QKeyEvent *e)
{
    return (e->modifiers() & Qt::AltModifier) && (e->modifiers() & Qt::KeypadModifier) && e->key() >= Qt::Key_0 &&
           e->key() <= Qt::Key_9;
}
} // namespace

// Holding Alt and pressing 9, 5, 5 on the keypad collects "955", and releasing Alt types the
// character U+03BB. Releasing Alt with no digits collected types nothing, because the conversion
// fails.
void TCodeEdit::keyReleaseEvent(QKeyEvent *e)
{
    // Alt with the keypad digits of a character code types that character
    // when Alt goes up; codes below 256 are the desktop's own business.
    if (IsAltKeypadDigit(e) && !e->isAutoRepeat())
        FCharCodeString += QChar(u'0' + (e->key() - Qt::Key_0));
    else if (e->key() == Qt::Key_Alt) {
        bool ok = false;
        const int code = FCharCodeString.toInt(&ok);
        // Cleared on each release of Alt, also when the code is rejected, so its digits cannot run
        // into the next code.
        FCharCodeString.clear();
        if (ok && code >= 256 && code <= 65535) {
            TypeChar(QChar(static_cast<char16_t>(code)));
        }
    }
    if (uint16_t vk = VirtualKeyOf(e))
        FCore->KbdHandler()->ExecuteKeyUp(FCore.get(), vk, ShiftOf(e->modifiers()));
    QAbstractScrollArea::keyReleaseEvent(e);
}

// A key is offered in a fixed order: character-code digits, Enter left to the dialog, the keyboard
// handler, the core's bindings, and last its text. The first one to take the key ends the search,
// so a bound key does not also type its character.
void TCodeEdit::keyPressEvent(QKeyEvent *e)
{
    if (IsAltKeypadDigit(e)) {
        e->accept();
        return;
    }
    // An editor that does not want Enter leaves it to its dialog (the
    // default button); Ctrl+Enter was never the dialog's.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !FCore->WantReturns() &&
        !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    uint16_t vk = VirtualKeyOf(e);
    TShiftState shift = ShiftOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab)
        shift |= ssShift;
    if (vk) {
        FCore->KbdHandler()->ExecuteKeyDown(FCore.get(), vk, shift);
        // The handler receives the key by reference and sets it to zero once it has dealt with it.
        // The completion popup can take keys this way before the bindings see them.
        if (vk == 0) {
            e->accept();
            return;
        }
        void *data = nullptr;
        const TCodeEditorCommand cmd = FCore->TranslateKeyCode(vk, shift, data);
        if (cmd != ecNone) {
            Run(cmd, QChar(0), data);
            e->accept();
            return;
        }
    }
    // Ctrl with a key gives no character on the desktop (Ctrl with Alt is
    // AltGr there, which does).
    const bool ctrlOnly = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    const QString text = ctrlOnly ? QString() : e->text();
    bool typed = false;
    // Control characters and 127 are left out, since keys such as Escape and Delete carry them as
    // text. If nothing was typed, the base class gets the event.
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127) {
            // The key-press event and handlers (the completion popup) may
            // change or swallow it.
            TypeChar(c);
            typed = true;
        }
    if (typed)
        e->accept();
    else
        QAbstractScrollArea::keyPressEvent(e);
}

// The text still being composed is kept apart from the document and is only drawn, by paintEvent.
// Committed text goes in as a single command, so it is not split into separate key presses.
void TCodeEdit::inputMethodEvent(QInputMethodEvent *e)
{
    FPreedit = e->preeditString();
    viewport()->update();
    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        // The command receives a bare pointer into this copy, which is good only until the
        // function returns.
        QString z = commit; // zero-terminated UTF-16 for the command's data
        Run(ecImeStr, QChar(0), const_cast<char16_t *>(reinterpret_cast<const char16_t *>(z.utf16())));
    }
    e->accept();
}

// Adds the buttons held during the event. On a release Qt no longer counts the released button as
// held, so a left MouseUp comes without ssLeft and the button is passed separately.
TShiftState TCodeEdit::MouseShift(const QMouseEvent *e)
{
    TShiftState s = ShiftOf(e->modifiers());
    if (e->buttons() & Qt::LeftButton)
        s |= ssLeft;
    if (e->buttons() & Qt::RightButton)
        s |= ssRight;
    if (e->buttons() & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

TCodeMouseButton TCodeEdit::ButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

void TCodeEdit::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FCore->MouseDown(ButtonOf(e->button()), MouseShift(e), p.x(), p.y());
    viewport()->update();
}

void TCodeEdit::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FCore->MouseMove(MouseShift(e), p.x(), p.y());
    FCore->UpdateMouseCursor(p.x(), p.y());
    viewport()->update();
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FCore->MouseUp(ButtonOf(e->button()), MouseShift(e), p.x(), p.y());
    FCore->UpdateMouseCursor(p.x(), p.y());
    viewport()->update();
}

void TCodeEdit::SetMouseCursor(int Cursor) { viewport()->setCursor(CursorShapeOf(Cursor)); }

void TCodeEdit::SetBorder(bool On) { setFrameShape(On ? QFrame::StyledPanel : QFrame::NoFrame); }

Qt::CursorShape TCodeEdit::CursorShapeOf(int Cursor) { return DQCursorShape(Cursor); }

// The list works as a stack: SetFocus gives the focus to the control added last. The entries are
// guarded pointers, so a control destroyed while listed turns null and does not dangle.
void TCodeEdit::AddFocusControl(QWidget *Control)
{
    if (Control)
        FFocusList.emplace_back(Control);
}

// Removes each entry for the control, also if it was added twice, and clears out dead entries on
// the way.
void TCodeEdit::RemoveFocusControl(QWidget *Control)
{
    std::erase_if(FFocusList, [Control](const QPointer<QWidget> &w) { return !w || w == Control; });
}

int TCodeEdit::FocusControlCount() const
{
    return static_cast<int>(std::count_if(FFocusList.begin(), FFocusList.end(), [](const QPointer<QWidget> &w) { return !w.isNull(); }));
}

// Searches from the newest entry and steps over dead ones without erasing them, as the method is
// const.
QWidget *TCodeEdit::FocusControl() const
{
    for (auto it = FFocusList.rbegin(); it != FFocusList.rend(); ++it)
        if (!it->isNull())
            return it->data();
    return nullptr;
}

void TCodeEdit::SetFocus()
{
    // A control freed while listed drops out.
    std::erase_if(FFocusList, [](const QPointer<QWidget> &w) { return w.isNull(); });
    // As on the desktop, focusing a control of another window activates
    // that window.
    QWidget *w = FFocusList.empty() ? static_cast<QWidget *>(this) : FFocusList.back().data();
    if (!w->isActiveWindow())
        w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

// Qt sends this event in place of the second press, so the core gets its MouseDown from here,
// marked with ssDouble. DblClick follows for the left button only.
void TCodeEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    FCore->MouseDown(ButtonOf(e->button()), MouseShift(e) | ssDouble, p.x(), p.y());
    if (e->button() == Qt::LeftButton)
        FCore->DblClick(p.x(), p.y());
    viewport()->update();
}

void TCodeEdit::SetScrollTimer(bool On)
{
    if (On)
        FScrollTimer.start();
    else
        FScrollTimer.stop();
}

// Given in viewport coordinates, so it can be negative or lie past the edges when the pointer is
// outside the view.
TPoint TCodeEdit::CursorPos() const
{
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    return TPoint{p.x(), p.y()};
}

// Asks for the keys held at this moment, not those of the last event, so it also answers correctly
// outside a key or mouse handler.
uint16_t TCodeEdit::KeyShiftState() const { return ShiftOf(QGuiApplication::queryKeyboardModifiers()); }

int TCodeEdit::DragThreshold() const { return QApplication::startDragDistance(); }

// StartTextDrag returns when the drag is over. Until then FDragging marks this editor as the
// source, which dragLeaveEvent relies on. DragCanceled is called however the drag ended.
void TCodeEdit::BeginDrag()
{
    // The drop target (this editor or another) does the work; here only
    // the drag's own state ends.
    FDragging = true;
    FCaptured = false;
    StartTextDrag();
    FDragging = false;
    FCore->DragCanceled();
    viewport()->update();
}

void TCodeEdit::StartTextDrag()
{
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setText(FCore->SelText());
    drag->setMimeData(mime);
    // The result is not used: the drop side hands the source's core to its own, which does the
    // copying or moving.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

bool TCodeEdit::TextDragOver(TCodeEdit *Source, const QPoint &Pos, bool Leaving)
{
    const bool ok = FCore->DragOver(Source ? Source->Core() : nullptr, Pos.x(), Pos.y(), Leaving);
    viewport()->update();
    return ok;
}

void TCodeEdit::TextDrop(TCodeEdit *Source, const QPoint &Pos, Qt::KeyboardModifiers Mods)
{
    try {
        FCore->DragDrop(Source ? Source->Core() : nullptr, Pos.x(), Pos.y(), ShiftOf(Mods));
    } catch (const Exception &) {
    }
    viewport()->update();
    // A drop from another editor may have changed that one too, so it is repainted as well.
    if (Source && Source != this)
        Source->viewport()->update();
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent *e) { dragMoveEvent(e); }

// Drags from another code editor are judged by the core, with Ctrl choosing a copy. Drags from
// elsewhere are taken only as files, and only when the option and the handler are both set.
// dropEvent tests the same file conditions, so the two have to be changed together.
void TCodeEdit::dragMoveEvent(QDragMoveEvent *e)
{
    auto *source = dynamic_cast<TCodeEdit *>(e->source());
    const QPoint p = e->position().toPoint();
    if (source && TextDragOver(source, p, false)) {
        e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    } else if (!source && FCore->HasOption(eoDropFiles) && OnDropFiles && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

// A leave event does not name its source, so only a drag that began in this editor is reported to
// the core.
void TCodeEdit::dragLeaveEvent(QDragLeaveEvent *)
{
    if (FDragging)
        TextDragOver(this, QPoint(), true);
}

void TCodeEdit::dropEvent(QDropEvent *e)
{
    auto *source = dynamic_cast<TCodeEdit *>(e->source());
    const QPoint p = e->position().toPoint();
    if (source) {
        TextDrop(source, p, e->modifiers());
        e->setDropAction(Qt::CopyAction); // the source has nothing left to do
        e->accept();
        return;
    }
    if (FCore->HasOption(eoDropFiles) && OnDropFiles && e->mimeData()->hasUrls()) {
        QStringList files;
        // Addresses that are not local files are skipped, so the handler can receive an empty
        // list.
        for (const QUrl &u : e->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        OnDropFiles(this, p.x(), p.y(), files);
        e->acceptProposedAction();
        return;
    }
    e->ignore();
}

// The raw wheel angle is passed on and the core works out the distance. The event is accepted in
// each case, so a parent widget does not scroll as well.
void TCodeEdit::wheelEvent(QWheelEvent *e)
{
    FCore->DoMouseWheel(e->angleDelta().y(), e->modifiers() & Qt::ControlModifier, QApplication::wheelScrollLines());
    viewport()->update();
    e->accept();
}

// The caret is set up before ecGotFocus runs, so handlers of that command find it ready.
void TCodeEdit::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    FCore->InitializeCaret();
    Run(ecGotFocus);
}

void TCodeEdit::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    Run(ecLostFocus);
    // The caret stays where it is drawn while the editor always shows it
    // (the completion list keeps it so while the list has the focus).
    if (!hasFocus() && !FCore->AlwaysShowCaret())
        FCaretShown = false;
    viewport()->update();
}

// Returning false makes Qt deliver Tab as a key press, which then reaches the editor's bindings
// through keyPressEvent.
bool TCodeEdit::focusNextPrevChild(bool next)
{
    // Tab is a command of the editor when it wants tabs.
    if (FCore->WantTabs())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCodeEdit::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    FCore->SizeOrFontChanged(false);
}

// Draws in layers: the text, the OnPaint handler's drawing, the input method's composition and
// last the caret. The caret has to come last because it inverts the pixels already there.
void TCodeEdit::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    TCustomCodeEdit &c = *FCore;
    const int lineH = c.LineHeight(), cw = c.CharWidth(), gutter = c.GutterWidth();
    TCodeEditPainter(c, *FDrawer, hasFocus()).Paint(p, e->rect());
    if (c.OnPaint) {
        p.save();
        {
            // The canvas lives in its own block so that it is gone before the painter's state is
            // restored. Its font and colours start out as the editor's; a font sized in pixels
            // reports no point size, and 10 is used then.
            TQtCanvas canvas(&p, 96);
            canvas.Font()->SetName(FFont.family());
            canvas.Font()->SetSize(FFont.pointSize() > 0 ? FFont.pointSize() : 10);
            TFontStyles style;
            if (FFont.bold())
                style.Include(fsBold);
            if (FFont.italic())
                style.Include(fsItalic);
            canvas.Font()->SetStyle(style);
            canvas.Font()->SetColor(c.FontColor());
            canvas.Brush()->SetColor(c.Color());
            c.DoOnPaint(&canvas);
        }
        p.restore();
    }
    if (!FPreedit.isEmpty()) {
        // The composition sits over the text at the caret, underlined, one
        // or two cells per character like committed text.
        const TPoint cp = c.RowColumnToPixels(c.DisplayXY());
        // The width is summed first so the background can be filled in one piece. Two wide
        // characters with 8-pixel cells make 4 cells, so 32 pixels are covered.
        int cells = 0;
        for (QChar ch : FPreedit)
            cells += std::max(1, CharCells(ch));
        const QRect r(cp.X, cp.Y, cells * cw, lineH);
        p.fillRect(r, ColorToQColor(clWindow));
        p.setFont(FFont);
        p.setPen(Qt::black);
        int x = cp.X;
        for (QChar ch : FPreedit) {
            p.drawText(x, cp.Y + FAscent, QString(ch));
            x += std::max(1, CharCells(ch)) * cw;
        }
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    // The caret in the shape the core gave it for the mode, inverting what
    // lies under it as the desktop's caret does.
    if (FCaretShown && !c.HasOption(eoNoCaret)) {
        // Clipped to the area right of the gutter, so a caret scrolled out to the left does not
        // paint over it.
        const QRect r = QRect(FCaretPos, FCaretSize).intersected(QRect(gutter, 0, viewport()->width() - gutter, viewport()->height()));
        if (!r.isEmpty()) {
            // The difference with white turns each colour channel d into 255 - d: black becomes
            // white and 200 becomes 55, so the caret shows on dark and light text alike.
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.fillRect(r, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

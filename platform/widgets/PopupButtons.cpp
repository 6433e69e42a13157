/*
 * Opens small panels under tool buttons and turns a click inside one into a chosen colour or line
 * style. A click on the inner speed button asks the virtual GetDropDownPanel for the panel, which
 * the two pickers build on the first request; SetActive then installs an application-wide event
 * filter and shows it. The panel closes either through an entry's click, where Close calls OnClose
 * and that leads back to SetActive(false), or through a mouse press elsewhere, which CancelMode
 * judges. Button and panel refer to each other, so the callback between them is cleared when
 * either is destroyed.
 */
#include "platform/widgets/PopupButtons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/core/StringTable.h"
#include "platform/widgets/UiServices.h"

// The index is also the tag of the grid cell: eight to a row, so entry 10 is row 1, column 2,
// counted from 0.
const TColor SubColorButtonColors[40] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};

namespace {
enum : int { StrAutomatic = 45878, StrTransparent = 47229, StrOther = 47230 };
// Both lie above the cells' tags 0 to 39, so EntryClick can tell the entries apart by tag.
constexpr int TagAuto = 41, TagOther = 42;
} // namespace

// --- the kit's pictures ----------------------------------------------------

QImage DQKitGlyph(const QString &name)
{
    // The key colour marks the background and has to survive in the bottom-left pixel, so no
    // picture draws there.
    const QRgb key = qRgb(255, 0, 255), ink = qRgb(0, 0, 0);
    auto line = [](QImage &img, int x0, int y0, int x1, int y1, QRgb c) {
        // Integer steps only: the pictures stay crisp.
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // The longer side gives the step count, so the line has no gaps: from (3,10) to (7,1) n is
        // 9, and step 4 lands on (4,6). A single point has n = 0 and skips the division.
        for (int i = 0; i <= n; ++i) {
            const int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
            if (img.rect().contains(x, y))
                img.setPixel(x, y, c);
        }
    };
    if (name.startsWith(QLatin1String("DQ_BORDERSTYLE"))) {
        // The prefix is 14 characters long. A missing or unreadable number becomes 0, for which
        // the lookup below falls back to the solid line.
        const int style = name.mid(14).toInt();
        QImage img(80, 16, QImage::Format_RGB32);
        img.fill(key);
        // Dash patterns as on/off runs: solid, dash, dot, dash-dot, dash-dot-dot, double.
        static const QList<QList<int>> patterns = {{80, 0}, {6, 3}, {1, 2}, {6, 2, 1, 2}, {6, 2, 1, 2, 1, 2}, {80, 0}};
        const QList<int> pattern = patterns.value(style - 1, {80, 0});
        const QList<int> rows = style == 6 ? QList<int>{6, 9} : QList<int>{8};
        for (int y : rows) {
            int x = 4, k = 0;
            // Even runs are drawn and odd ones skipped, which holds across repeats because each
            // pattern has an even length. Dash {6, 3} inks x 4 to 9, leaves 10 to 12 and goes on
            // at 13; solid is over after its first run, at x = 84.
            while (x < 76) {
                const int run = pattern[k % pattern.size()];
                if (k % 2 == 0)
                    for (int i = 0; i < run && x + i < 76; ++i)
                        img.setPixel(x + i, y, ink);
                // At least one pixel of progress, so a run of length 0 can't hold the loop.
                x += std::max(run, 1);
                ++k;
            }
        }
        return img;
    }
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(key);
    if (name == QLatin1String("DQ_FONTCOLOR")) {
        line(img, 3, 10, 7, 1, ink);
        line(img, 8, 1, 12, 10, ink);
        line(img, 5, 7, 10, 7, ink);
    } else if (name == QLatin1String("DQ_LINECOLOR")) {
        line(img, 2, 10, 11, 1, ink);
        line(img, 3, 10, 12, 1, ink);
        line(img, 11, 1, 13, 3, ink);
    } else if (name == QLatin1String("DQ_BACKGROUDCOLOR")) {
        line(img, 3, 2, 11, 2, ink);
        line(img, 3, 2, 3, 10, ink);
        line(img, 11, 2, 11, 10, ink);
        line(img, 3, 10, 11, 10, ink);
        line(img, 12, 5, 13, 8, ink);
    } else if (name == QLatin1String("DQ_HIGHLIGHTCOLOR")) {
        line(img, 5, 1, 10, 1, ink);
        line(img, 5, 1, 5, 7, ink);
        line(img, 10, 1, 10, 7, ink);
        line(img, 5, 7, 10, 7, ink);
        line(img, 6, 8, 7, 10, ink);
        line(img, 9, 8, 8, 10, ink);
    } else {
        // An unknown name gives a null image, which PaintGlyphBar leaves alone because of its
        // size.
        return {};
    }
    return img;
}

// --- popup window --------------------------------------------------------

// Above everything, the tool windows that stay on top included (the
// inspector floats over the designer's colour buttons).
TDQPopupWindow::TDQPopupWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

TDQPopupWindow::~TDQPopupWindow()
{
    OnClose = nullptr; // the owner may be going too
    FCaller = nullptr;
}

// For a caller at (750,500) of 40 x 22, a panel of 158 x 148 and a screen of 800 x 600, the right
// end would be 908, so left becomes 750 + 40 - 158 = 632; the bottom would be 670, so top becomes
// 500 - 148 = 352. A panel that fits neither way is held at 0.
QPoint DQPopupPosition(const QRect &caller, const QSize &panel, const QSize &screen)
{
    int left = caller.left();
    int top = caller.top() + caller.height();
    if (left + panel.width() > screen.width())
        left = caller.left() + caller.width() - panel.width();
    if (top + panel.height() > screen.height())
        top = caller.top() - panel.height();
    return {std::max(left, 0), std::max(top, 0)};
}

void TDQPopupWindow::Popup(QWidget *caller)
{
    if (QApplication::activeWindow() == this)
        return;
    // Set before OnPopup runs, so the handler can ask for Caller(). The handler may also resize
    // the panel, since size() is read only afterwards.
    FCaller = caller;
    if (OnPopup)
        OnPopup(this);
    // Without a caller the empty rectangle puts the panel at (0,0).
    QRect callerRect;
    QSize screen(800, 600);
    if (caller) {
        callerRect = QRect(caller->mapToGlobal(QPoint(0, 0)), caller->size());
        if (QScreen *s = caller->screen())
            screen = s->geometry().size();
    }
    move(DQPopupPosition(callerRect, size(), screen));
    show();
    raise();
}

// The caller is already forgotten when OnClose runs. The button's handler there answers with a
// plain hide(), so closing does not come round again.
void TDQPopupWindow::Close(QObject *)
{
    hide();
    FCaller = nullptr;
    if (OnClose)
        OnClose(this);
}

// --- popup window button ---------------------------------------------------

TDQPopupWindowButton::TDQPopupWindowButton(QWidget *parent) : QWidget(parent), FButton(new TDQSpeedButton(this))
{
    FButton->SetFlat(true);
    FButton->SetAllowAllUp(true);
    resize(FButton->size());
    // GetDropDownPanel is virtual and may build the panel here. A click while the panel is open
    // shows it again rather than closing it; OnClick is reached only by a button that has no
    // panel.
    auto open = [this] {
        if (FActive || GetDropDownPanel())
            SetActive(true);
        else if (OnClick)
            OnClick(this);
    };
    FButton->OnClick = [open](TDQSpeedButton *) { open(); };
    FButton->OnDropdown = [open](TDQSpeedButton *, bool &showMenu, bool &) {
        // The panel takes the place of a menu, so none is asked for.
        showMenu = false;
        open();
    };
}

TDQPopupWindowButton::~TDQPopupWindowButton()
{
    // The panel may belong to someone else and outlive this button, and its OnClose captures this.
    qApp->removeEventFilter(this);
    if (FDropDownPanel)
        FDropDownPanel->OnClose = nullptr;
}

TDQPopupWindow *TDQPopupWindowButton::GetDropDownPanel() { return FDropDownPanel; }

// Takes over the panel's OnClose, replacing a handler set before, so that a panel closed from
// inside also resets the button. With null, SetActive has no effect from then on.
void TDQPopupWindowButton::SetDropDownPanel(TDQPopupWindow *value)
{
    FDropDownPanel = value;
    if (value)
        value->OnClose = [this](TDQPopupWindow *) { SetActive(false); };
}

// Without a panel nothing changes, FActive included. Repeating true is harmless to the filter: Qt
// keeps an object only once in the filter list.
void TDQPopupWindowButton::SetActive(bool value)
{
    TDQPopupWindow *panel = GetDropDownPanel();
    if (!panel)
        return;
    FActive = value;
    if (value) {
        qApp->installEventFilter(this);
        ShowDropDownPanel();
    } else {
        qApp->removeEventFilter(this);
        FButton->SetDown(false);
        // hide() and not Close(): Close would call OnClose, which calls this method again without
        // end.
        panel->hide();
    }
}

void TDQPopupWindowButton::ShowDropDownPanel()
{
    if (TDQPopupWindow *panel = GetDropDownPanel()) {
        // The panel refuses the focus, so the keys stay with this button while it is open.
        setFocus();
        panel->Popup(this);
    }
}

void TDQPopupWindowButton::CancelMode(QObject *sender)
{
    TDQPopupWindow *panel = GetDropDownPanel();
    if (!panel || !FActive)
        return;
    auto *w = qobject_cast<QWidget *>(sender);
    // The panel needs its own test although it may be a child of this button: isAncestorOf stops
    // at window borders, and the panel is a window. A null sender, or one that is no widget,
    // counts as outside and closes the panel.
    if (sender == this || (w && (w == panel || panel->isAncestorOf(w) || isAncestorOf(w))))
        return;
    SetActive(false);
}

// Qt delivers a press to the native window object before the widget. Without the widget check, a
// press inside the panel would first arrive from that object, look like one outside and close the
// panel. Returning false lets the press still do its normal work where it landed.
bool TDQPopupWindowButton::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else is the platform's "end your modes" notice.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
        CancelMode(watched);
    return false;
}

void TDQPopupWindowButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FButton->setGeometry(rect());
}

void TDQPopupWindowButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        FButton->setEnabled(isEnabled());
}

// --- colour swatch button ----------------------------------------------------

void TDQColorSpeedButton::SetCurColor(TColor value)
{
    if (value != FCurColor) {
        FCurColor = value;
        update();
    }
}

// Draws the swatch over the ordinary button in one of three layouts: a bar below the picture, a
// small square at the left of a caption, or a square that fills a plain cell. A disabled button
// shows system colours in place of its own.
void TDQColorSpeedButton::paintEvent(QPaintEvent *event)
{
    TDQSpeedButton::paintEvent(event);
    QPainter p(this);
    const bool enabled = isEnabled();
    const QRect r(0, 0, width() - 1, height() - 1);
    const int h = r.height(); // bottom - top
    const QColor grey(0x80, 0x80, 0x80);
    // Rectangle as the desktop draws it: right and bottom edges excluded.
    auto rectangle = [&p](int x1, int y1, int x2, int y2, const QColor &pen, const QColor &fill) {
        // A very small button can leave no room once the insets are taken off.
        if (x2 - x1 <= 0 || y2 - y1 <= 0)
            return;
        p.setPen(pen);
        p.setBrush(fill);
        // A one-pixel outline reaches one pixel past the given width and height, hence the 1 taken
        // off: x to x + 16 covers exactly 16 pixels.
        p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    };
    if (!Glyph().isNull() || Images()) {
        const int down = State() == dqbsDown ? 1 : 0;
        // Centres the 16-pixel bar and starts it 4 below the middle; on a 23 x 22 button that is x
        // = 4, y = 15. The pressed state shifts it by one pixel.
        const int x = (width() + 1) / 2 - 8 + down, y = (height() + 1) / 2 + 4 + down;
        const QColor c = ColorToQColor(enabled ? FCurColor : clInactiveCaption);
        rectangle(x, y, x + 16, y + 4, c, c);
    } else if (!Caption().isEmpty()) {
        const int inset = h / 7;
        p.setPen(enabled ? grey : ColorToQColor(clInactiveCaption));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(r.left() + inset, r.top() + inset), QPoint(r.right() - inset, r.bottom() - inset)).adjusted(0, 0, -1, -1));
        // The right edge is reckoned from the bottom, not from the width, so the swatch stays
        // square on a wide entry: at height 22, a is 6 and the square covers x 7 to 16 and y 6 to
        // 15.
        const int a = h / 6 + 3;
        rectangle(r.left() + a + 1, r.top() + a, r.bottom() - a + 3, r.bottom() - a + 2,
                  enabled ? grey : ColorToQColor(clInactiveCaption), ColorToQColor(enabled ? FCurColor : clBtnFace));
    } else {
        // In an 18 x 18 cell a is 3, giving an 11 x 11 square from (3,3).
        const int a = h / 6 + 1;
        rectangle(r.left() + a, r.top() + a, r.right() - a + 1, r.bottom() - a + 1,
                  enabled ? grey : ColorToQColor(clInactiveCaption), ColorToQColor(enabled ? FCurColor : clBtnFace));
    }
}

// --- colour picker -----------------------------------------------------------

TDQColorPickerButton::TDQColorPickerButton(QWidget *parent) : TDQPopupWindowButton(parent)
{
    FAutoCaption = DQLoadStr(StrTransparent);
    for (int i = 0; i < 16; ++i)
        FCustomColors << clWhite;
    FButton->SetDropdownCombo(true);
    FButton->SetDropdownAlways(true);
    resize(FButton->width(), FButton->height());
}

TDQColorPickerButton::~TDQColorPickerButton() = default;

// Builds the panel once and sets the pressed entries anew on each call. The base class calls this
// several times for one click, so repeated calls must stay cheap and harmless. The public margins
// and sizes count only at the first call.
TDQPopupWindow *TDQColorPickerButton::GetDropDownPanel()
{
    if (!FPopup) {
        FPopup = new TDQPopupWindow(this); // a window of its own, freed with the picker
        FPopup->setFont(font());
        // With the default measures this gives 158 x 148.
        const int cw = (ColorSpace + ColorSize) * 8 + 2 * HoriMargin;
        const int ch = TopMargin + BottomMargin + ColorSpaceBottom + 5 * ButtonHeight + 7 * ColorSpaceTop;
        FPopup->resize(cw, ch);
        auto click = [this](TDQSpeedButton *b) { EntryClick(b); };

        FAutoButton = new TDQColorSpeedButton(FPopup);
        FAutoButton->SetFlat(true);
        FAutoButton->SetGroupIndex(1);
        FAutoButton->SetTag(TagAuto);
        // A current colour taken from the colour dialog may match no entry, and then all of them
        // have to be up.
        FAutoButton->SetAllowAllUp(true);
        FAutoButton->SetDown(true);
        FAutoButton->SetCurColor(FAutoColor);
        FAutoButton->SetCaption(FAutoCaption);
        FAutoButton->setGeometry(HoriMargin, TopMargin + DragBarSpace + 2 * DragBarHeight, cw - 2 * HoriMargin,
                                 ButtonHeight);
        FAutoButton->OnClick = click;
        const int autoBottom = FAutoButton->y() + FAutoButton->height();

        for (int i = 0; i < 40; ++i) {
            auto *cell = new TDQColorSpeedButton(FPopup);
            cell->SetFlat(true);
            cell->SetGroupIndex(1);
            cell->SetAllowAllUp(true);
            cell->SetTag(i);
            cell->SetCurColor(SubColorButtonColors[i]);
            // Cell 10 is in column 2 of row 1: x = 7 + 18 * 2 = 43 and y = 24 + 4 + 18 = 46.
            cell->setGeometry(FAutoButton->x() + (ColorSpace + ColorSize) * (i % 8),
                              autoBottom + ColorSpaceTop + (ColorSpace + ColorSize) * (i / 8), ColorSize, ColorSize);
            cell->OnClick = click;
            FColorButtons << cell;
        }

        FOtherButton = new TDQSpeedButton(FPopup);
        FOtherButton->SetFlat(true);
        FOtherButton->SetTag(TagOther);
        FOtherButton->SetCaption(DQLoadStr(StrOther));
        // The last cell starts at y = 100, so this entry starts at 122 and ends at 144, which
        // leaves the bottom margin of 4.
        FOtherButton->setGeometry(FAutoButton->x(), FColorButtons.last()->y() + ColorSize + ColorSpaceBottom,
                                  FAutoButton->width(), ButtonHeight);
        FOtherButton->OnClick = click;
        SetDropDownPanel(FPopup);
    }
    // The entries show the current colour.
    if (FAutoButton->CurColor() == FCurrentColor) {
        FAutoButton->SetDown(true);
    } else {
        FAutoButton->SetDown(false);
        for (TDQColorSpeedButton *cell : std::as_const(FColorButtons))
            cell->SetDown(cell->CurColor() == FCurrentColor);
    }
    return FPopup;
}

void TDQColorPickerButton::EntryClick(TDQSpeedButton *sender)
{
    if (sender->Tag() == TagOther) {
        // The dialog works on a copy, so a cancelled choice leaves the current colour and raises
        // no OnColorChange.
        TColor color = FCurrentColor;
        if (DQUi().ColorDialog->ChooseColor(this, color, FCustomColors))
            MakeCurrent(color);
    } else if (auto *swatch = dynamic_cast<TDQColorSpeedButton *>(sender)) {
        // The automatic entry is a swatch too and takes this path with its automatic colour.
        MakeCurrent(swatch->CurColor());
    }
    // Closes after a cancelled dialog as well. OnColorChange has already run by now, with the
    // panel still open.
    if (FPopup)
        FPopup->Close(sender);
}

// Only a choice by the user is announced; SetCurrentColor alone stays silent, so an OnColorChange
// handler can call it without a loop.
void TDQColorPickerButton::MakeCurrent(TColor color)
{
    SetCurrentColor(color);
    if (OnColorChange)
        OnColorChange(this);
}

void TDQColorPickerButton::SetCurrentColor(TColor value)
{
    FCurrentColor = value;
    PaintGlyphBar();
}

// Paints the current colour into the button's own picture. A missing picture, or one under 15
// pixels either way, is left as it is.
void TDQColorPickerButton::PaintGlyphBar()
{
    QImage glyph = FButton->Glyph();
    if (glyph.width() < 15 || glyph.height() < 15)
        return;
    glyph = glyph.convertToFormat(QImage::Format_RGB32);
    QColor c = ColorToQColor(FCurrentColor);
    if (c.alpha() == 0)
        c = Qt::white; // "no colour" shows as an empty bar
    c.setAlpha(255);
    QPainter p(&glyph);
    // Covers rows 12 to 14, below the drawings, which end at row 10. Row 15 stays untouched
    // because its first pixel names the background colour.
    p.fillRect(QRect(0, 12, 15, 3), c);
    p.end();
    FButton->SetGlyph(glyph);
}

void TDQColorPickerButton::SetColorType(TDQColorType value)
{
    FColorType = value;
    struct Kind { const char *glyph; TColor automatic; int caption; };
    // Indexed by TDQColorType, so the rows must keep the order of the enum; dqptCustom has no row
    // and must not get here.
    static const Kind kinds[] = {
        {"DQ_FONTCOLOR", clWindowText, StrAutomatic},
        {"DQ_LINECOLOR", clBlack, StrAutomatic},
        {"DQ_BACKGROUDCOLOR", clNone, StrTransparent},
        {"DQ_HIGHLIGHTCOLOR", clWindow, StrAutomatic},
    };
    if (value != dqptCustom) {
        const Kind &k = kinds[value];
        FButton->SetGlyph(DQKitGlyph(QString::fromLatin1(k.glyph)));
        FAutoColor = k.automatic;
        FAutoCaption = DQLoadStr(k.caption);
        // A panel built earlier is updated here; one not yet built picks up both values when it is
        // made.
        if (FAutoButton) {
            FAutoButton->SetCurColor(FAutoColor);
            FAutoButton->SetCaption(FAutoCaption);
        }
    }
    // A new picture comes without the bar, so it is painted again. The current colour itself does
    // not change with the type.
    PaintGlyphBar();
}

// --- frame style -------------------------------------------------------------

TDQFrameStyleButton::TDQFrameStyleButton(QWidget *parent) : TDQPopupWindowButton(parent)
{
    FButton->SetDropdownCombo(true);
    FButton->SetDropdownAlways(true);
    resize(FButton->width(), FButton->height());
}

TDQFrameStyleButton::~TDQFrameStyleButton() = default;

TDQPopupWindow *TDQFrameStyleButton::GetDropDownPanel()
{
    if (!FPopup) {
        FPopup = new TDQPopupWindow(this); // a window of its own, freed with the button
        FPopup->setFont(font());
        FPopup->resize(98, 112);
        for (int i = 1; i <= 6; ++i) {
            auto *b = new TDQSpeedButton(FPopup);
            b->SetFlat(true);
            b->SetGroupIndex(1);
            // CurrentStyle takes over this tag, so picking the first line yields 25 and the sixth
            // 30; 0 means none was picked yet.
            b->SetTag(24 + i);
            b->SetGlyph(DQKitGlyph(QStringLiteral("DQ_BORDERSTYLE%1").arg(i)));
            // Each picture is one style: its 80 x 16 shape would otherwise
            // read as a strip of five button states.
            b->SetNumGlyphs(1);
            // Rows start at 2, 20 and so on to 92; the last ends at 110 in a panel 112 high.
            b->setGeometry(4, 18 * i - 16, 90, 18);
            b->OnClick = [this](TDQSpeedButton *sender) {
                FCurrentStyle = sender->Tag();
                // Here the panel closes before the change is announced, the other way round from
                // the colour picker.
                FPopup->Close(sender);
                if (OnStyleChange)
                    OnStyleChange(sender);
            };
            FStyleButtons << b;
        }
        SetDropDownPanel(FPopup);
    }
    return FPopup;
}

/*
 * Shows a popup beside the editor caret with completions, parameters or a hint, and puts the
 * chosen completion into the text. A key, the timer or a caller leads to DoExecute, which takes
 * the word before the caret and calls ExecuteEx; there OnExecute may fill the lists before the
 * popup is placed and shown. While the code list is open it holds the focus, narrows or moves its
 * selection as keys arrive, and forwards them to the editor. It ends in Validate, which replaces
 * the word, or in a cancel. CurrentEditor ties the popup to the editor it serves.
 */
#include "report/editorui/CodeCompletion.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/core/Exception.h"
#include "platform/core/Strings.h"
#include "platform/gui/QtCanvas.h"
#include "platform/widgets/UiServices.h"
#include "report/editor/CodeEdit.h"
#include "report/editorui/CodeEditWidget.h"

namespace {

// The key of the default shortcut, Ctrl+Space.
constexpr uint16_t VkSpace = 0x20;
// The sizing frame of the list window, counted into its height as the
// platform's frame metric would be.
constexpr int FrameHeight = 4;

// The list's and the title's font before anyone sets one.
void SetListFont(TFont &F, bool Bold)
{
    F.SetName(QStringLiteral("MS Sans Serif"));
    F.SetSize(8);
    F.SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
    F.SetColor(Bold ? clBtnText : clWindowText);
}

int MeasureHeight(TFont *Font)
{
    // A canvas without a device is enough for measuring, so the height is known before anything is
    // painted.
    TQtCanvas c(static_cast<QPaintDevice *>(nullptr));
    c.Font()->Assign(Font);
    return c.TextHeight(QStringLiteral("CompletionProposal"));
}

// Editor commands never throw across the popup's event handling.
void Send(TCodeEdit *Editor, TCodeEditorCommand Command, QChar Ch = QChar(0))
{
    if (!Editor)
        return;
    try {
        // Only errors of type Exception are dropped here; others still leave this function.
        Editor->Core()->CommandProcessor(Command, Ch, nullptr);
    } catch (const Exception &) {
    }
}

} // namespace

// ---------------------------------------------------------------- form

TCodeBaseCompletionProposalForm::TCodeBaseCompletionProposalForm(TCodeBaseCompletionProposal *Owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FOwner(Owner)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of such a window, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The sizing border shows its cursor while no button is held.
    setMouseTracking(true);
    SetListFont(FFont, false);
    SetListFont(FTitleFont, true);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    // The list itself must keep the focus, since its keyPressEvent handles the keys.
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    // This signal comes with every change of the value, also those made by code, while
    // actionTriggered below comes only when the user works the bar.
    QObject::connect(FScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChanged(); });
    QObject::connect(FScrollBar, &QScrollBar::actionTriggered, this, [this] {
        // Scrolling with the bar gives the focus back to the editor, which
        // hands it on to this list while the list is open.
        if (CurrentEditor) {
            CurrentEditor->SetFocus();
            TCustomCodeEdit *c = CurrentEditor->Core();
            const bool show = c->AlwaysShowCaret();
            // Flipping the property and flipping it back leaves it as it was, but makes the first
            // call a real change for the editor.
            c->SetAlwaysShowCaret(!show);
            c->SetAlwaysShowCaret(show);
        }
    });
    FFontHeight = MeasureHeight(&FFont);
    FTitleFontHeight = MeasureHeight(&FTitleFont);
    AdjustMetrics();
}

void TCodeBaseCompletionProposalForm::SetFont(TFont *Value)
{
    FFont.Assign(Value);
    FFontHeight = MeasureHeight(&FFont);
    // The handler ignores its argument, so it can be called directly with null to work out the
    // title, the row count and the scroll bar again.
    resizeEvent(nullptr);
}

void TCodeBaseCompletionProposalForm::SetTitleFont(TFont *Value)
{
    FTitleFont.Assign(Value);
    FTitleFontHeight = MeasureHeight(&FTitleFont);
    resizeEvent(nullptr);
}

void TCodeBaseCompletionProposalForm::SetItemHeight(int Value)
{
    if (Value == ItemHeight)
        return;
    ItemHeight = Value;
    resizeEvent(nullptr);
}

void TCodeBaseCompletionProposalForm::SetResizeable(bool Value)
{
    FResizeable = Value;
    // The window takes its new border at once: frame, cursor and layout.
    FSizing = {};
    unsetCursor();
    resizeEvent(nullptr);
}

// Only the code list has a frame. For hints and parameters this 0 also turns off sizing and the
// offset of the client area.
int TCodeBaseCompletionProposalForm::FrameWidth() const { return DisplayType == ctCode ? FrameHeight : 0; }

// Tells which window edges a press at Pos would drag. With a frame of 4 the corners reach 12
// pixels: at (10, 2) the point is on the top frame and x is below 12, so the result is top and
// left together.
Qt::Edges TCodeBaseCompletionProposalForm::SizingEdgesAt(const QPoint &Pos) const
{
    Qt::Edges edges;
    const int f = FrameWidth();
    if (!FResizeable || f == 0)
        return edges;
    // The corners take a little more than the frame, as window borders do.
    const int corner = f + 8;
    const bool left = Pos.x() < f, right = Pos.x() >= width() - f, top = Pos.y() < f, bottom = Pos.y() >= height() - f;
    if (!left && !right && !top && !bottom)
        return edges;
    if (left || (Pos.x() < corner && (top || bottom)))
        edges |= Qt::LeftEdge;
    if (right || (Pos.x() >= width() - corner && (top || bottom)))
        edges |= Qt::RightEdge;
    if (top || (Pos.y() < corner && (left || right)))
        edges |= Qt::TopEdge;
    if (bottom || (Pos.y() >= height() - corner && (left || right)))
        edges |= Qt::BottomEdge;
    return edges;
}

void TCodeBaseCompletionProposalForm::PaintFrame(QPainter &P)
{
    const int f = FrameWidth();
    if (f == 0)
        return;
    const QRect r = rect();
    P.fillRect(QRect(0, 0, r.width(), f), ColorToQColor(clBtnFace));
    P.fillRect(QRect(0, r.height() - f, r.width(), f), ColorToQColor(clBtnFace));
    P.fillRect(QRect(0, 0, f, r.height()), ColorToQColor(clBtnFace));
    P.fillRect(QRect(r.width() - f, 0, f, r.height()), ColorToQColor(clBtnFace));
    // Raised outer edge; a sizing border also has the sunken inner one.
    P.setPen(ColorToQColor(cl3DLight));
    P.drawLine(0, r.height() - 1, 0, 0);
    P.drawLine(0, 0, r.width() - 1, 0);
    P.setPen(ColorToQColor(cl3DDkShadow));
    P.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
    P.drawLine(r.width() - 1, r.height() - 1, 0, r.height() - 1);
    if (FResizeable) {
        const QRect in = r.adjusted(f - 1, f - 1, -f, -f);
        P.setPen(ColorToQColor(clBtnShadow));
        P.drawLine(in.left(), in.bottom(), in.left(), in.top());
        P.drawLine(in.left(), in.top(), in.right(), in.top());
        P.setPen(ColorToQColor(clBtnHighlight));
        P.drawLine(in.right(), in.top(), in.right(), in.bottom());
        P.drawLine(in.right(), in.bottom(), in.left(), in.bottom());
    }
}

// The scroll bar's value is the only record of the first visible row.
int TCodeBaseCompletionProposalForm::TopRow() const { return FScrollBar->value(); }

void TCodeBaseCompletionProposalForm::SetItemList(const QStringList &Items)
{
    ItemList = Items;
    ResetAssignedList();
    // The text typed so far is applied again, so a new item list is filtered or positioned at
    // once.
    SetCurrentString(FCurrentString);
}

// Shows all items again, each row standing for the item of the same number, until SetCurrentString
// filters them.
void TCodeBaseCompletionProposalForm::ResetAssignedList()
{
    FAssigned = ItemList;
    FAssignedIndex.clear();
    for (int i = 0; i < ItemList.size(); ++i)
        FAssignedIndex.push_back(i);
    AdjustScrollBarPosition();
}

// Compares only as many characters as have been typed, so this is a prefix test: "sel" matches
// "Select" unless case counts. Empty text matches every item, and an item shorter than the typed
// text matches only if that text is empty.
bool TCodeBaseCompletionProposalForm::MatchItem(int Index) const
{
    QString candidate;
    if (UseInsertList)
        candidate = InsertList.value(Index);
    else
        candidate = UsePrettyText ? StripFormatCommands(ItemList.value(Index)) : ItemList.value(Index);
    candidate.truncate(FCurrentString.size());
    return QString::compare(candidate, FCurrentString, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Takes the text typed so far. With MatchText the list shrinks to the matching items and the first
// is selected; otherwise the list stays whole and the selection jumps to the first match, or to
// row 0 if there is none.
void TCodeBaseCompletionProposalForm::SetCurrentString(const QString &Value)
{
    FCurrentString = Value;
    if (DisplayType != ctCode)
        return;
    if (MatchText) {
        FAssigned.clear();
        FAssignedIndex.clear();
        for (int i = 0; i < ItemList.size(); ++i)
            if (MatchItem(i)) {
                FAssigned << ItemList[i];
                FAssignedIndex.push_back(i);
            }
        AdjustScrollBarPosition();
        // Set directly because SetPosition ignores an unchanged number, and row 0 may now stand
        // for a different item that has to be reported.
        FPosition = 0;
        FScrollBar->setValue(0);
        if (isVisible() && OnChangePosition)
            OnChangePosition(FOwner, LogicalToPhysicalIndex(0));
        update();
    } else {
        int found = 0;
        for (int i = 0; i < ItemList.size(); ++i)
            if (MatchItem(i)) {
                found = i;
                break;
            }
        SetPosition(found);
    }
}

// Selects a row and scrolls just far enough to show it. Negative values become 0, and values past
// the last row are ignored, which covers every value when the list is empty.
void TCodeBaseCompletionProposalForm::SetPosition(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FPosition || Value > FAssigned.size() - 1)
        return;
    // Stored before the bar moves: moving it runs ScrollBarChanged, which would find the old
    // selection outside the window and change it.
    FPosition = Value;
    // With 5 visible rows from row 0, selecting row 7 sets the bar to 7 - 5 + 1 = 3, which makes
    // it the last visible row.
    const int top = TopRow();
    if (Value < top)
        FScrollBar->setValue(Value);
    else if (Value > top + FLinesInWindow - 1)
        FScrollBar->setValue(Value - FLinesInWindow + 1);
    if (isVisible() && DisplayType == ctCode && OnChangePosition)
        OnChangePosition(FOwner, LogicalToPhysicalIndex(Value));
    update();
}

// Clamps at both ends, since SetPosition would ignore a target past the last row. From row 8 of
// 10, moving by 5 ends on row 9.
void TCodeBaseCompletionProposalForm::MoveLine(int Count)
{
    if (Count <= 0)
        SetPosition(std::max(FPosition + Count, 0));
    else
        SetPosition(FPosition + Count < FAssigned.size() ? FPosition + Count : FAssigned.size() - 1);
}

// Turns a row of the filtered list into an index of ItemList. If only items 1 and 3 match, row 1
// gives 3. An index outside the filtered list comes back unchanged.
int TCodeBaseCompletionProposalForm::LogicalToPhysicalIndex(int Index) const
{
    if (MatchText && Index >= 0 && Index < static_cast<int>(FAssignedIndex.size()))
        return FAssignedIndex[Index];
    return Index;
}

// The reverse search: with items 1 and 3 showing, item 3 gives row 1 and item 2 gives -1.
int TCodeBaseCompletionProposalForm::PhysicalToLogicalIndex(int Index) const
{
    if (!MatchText)
        return Index;
    for (int i = 0; i < static_cast<int>(FAssignedIndex.size()); ++i)
        if (FAssignedIndex[i] == Index)
            return i;
    return -1;
}

void TCodeBaseCompletionProposalForm::SetTitle(const QString &Value)
{
    FTitle = Value;
    AdjustMetrics();
    update();
}

void TCodeBaseCompletionProposalForm::AdjustMetrics()
{
    if (DisplayType == ctCode)
        FTitleHeight = FTitle.isEmpty() ? 0 : FTitleFontHeight + 4;
}

// Places the bar inside the frame below the title and sets its range to the rows that do not fit:
// 10 rows in a window of 4 give a maximum of 6.
void TCodeBaseCompletionProposalForm::AdjustScrollBarPosition()
{
    if (DisplayType != ctCode)
        return;
    const int f = FrameWidth(), sbw = FScrollBar->sizeHint().width();
    FScrollBar->setGeometry(f + ClientWidth() - sbw, f + FTitleHeight, sbw, std::max(0, ClientHeight() - FTitleHeight));
    if (FAssigned.size() < FLinesInWindow) {
        FScrollBar->setMaximum(0);
        FScrollBar->setEnabled(false);
    } else {
        FScrollBar->setMaximum(FAssigned.size() - FLinesInWindow);
        FScrollBar->setPageStep(FLinesInWindow);
        FScrollBar->setEnabled(FScrollBar->maximum() != 0);
    }
}

// Scrolling drags the selection to the nearest visible row. That row is already in view, so
// SetPosition does not move the bar again.
void TCodeBaseCompletionProposalForm::ScrollBarChanged()
{
    // The selection stays among the visible rows.
    const int top = TopRow();
    if (FPosition < top)
        SetPosition(top);
    else if (FPosition > top + FLinesInWindow - 1)
        SetPosition(top + FLinesInWindow - 1);
    update();
}

void TCodeBaseCompletionProposalForm::SendEditor(TCodeEditorCommand Command) { Send(CurrentEditor, Command); }

// Shared by Backspace and Left. While typed text remains, it loses its last character together
// with the editor's own step; once it is empty, the caret leaves the word and the list closes.
void TCodeBaseCompletionProposalForm::DropLastTyped(TCodeEditorCommand Command)
{
    if (!FCurrentString.isEmpty()) {
        SetCurrentString(FCurrentString.left(FCurrentString.size() - 1));
        SendEditor(Command);
    } else {
        SendEditor(Command);
        if (OnCancel)
            OnCancel(FOwner);
    }
}

// Turns keys into moves of the selection, editor commands or the end of the list, and then passes
// the key's text to KeyPressW. Each key is accepted, so none travels on to a parent widget.
void TCodeBaseCompletionProposalForm::keyPressEvent(QKeyEvent *e)
{
    e->accept();
    if (DisplayType != ctCode)
        return;
    const TShiftState shift = TCodeEdit::ShiftOf(e->modifiers());
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Cleared by keys that are finished here, so that their control character is not handled a
    // second time.
    bool charFollows = true;
    switch (e->key()) {
    case Qt::Key_Backspace:
        if (shift == 0)
            DropLastTyped(ecDeleteLastChar);
        break;
    case Qt::Key_Tab:
        // If Tab does not complete, its character goes on to KeyPressW, which sends it to the
        // editor and closes the list.
        if (CompleteWithTab && OnValidate) {
            OnValidate(FOwner, shift, QChar(0));
            charFollows = false;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (CompleteWithEnter && OnValidate)
            OnValidate(FOwner, shift, QChar(0));
        // Enter is used up even when it is not set to complete, so it puts no line break into the
        // text.
        charFollows = false;
        break;
    case Qt::Key_Escape:
        if (OnCancel)
            OnCancel(FOwner);
        charFollows = false;
        break;
    case Qt::Key_PageUp: MoveLine(-FLinesInWindow); break;
    case Qt::Key_PageDown: MoveLine(FLinesInWindow); break;
    case Qt::Key_Home: SetPosition(0); break;
    case Qt::Key_End: SetPosition(FAssigned.size() - 1); break;
    case Qt::Key_Left: DropLastTyped(ecLeft); break;
    case Qt::Key_Up:
        if (ctrl)
            SetPosition(0);
        else
            MoveLine(-1);
        break;
    case Qt::Key_Down:
        if (ctrl)
            SetPosition(FAssigned.size() - 1);
        else
            MoveLine(1);
        break;
    case Qt::Key_Right:
        if (CurrentEditor) {
            TCustomCodeEdit *c = CurrentEditor->Core();
            const QString line = c->LineText();
            const int x = c->CaretX();
            // The caret column counts from 1, so this is the character the caret is about to pass.
            // At column 3 of "foobar" with "fo" typed it is the second "o", and the typed text
            // becomes "foo". Beyond the line's end a space stands in, to be tested like any other
            // character.
            const QChar ch = x <= line.size() ? line[x - 1] : QChar(' ');
            if (!FOwner->IsWordBreakChar(ch))
                SetCurrentString(FCurrentString + ch);
            else if (OnCancel)
                OnCancel(FOwner);
            // The editor's caret moves in both cases, also when the list has just been cancelled.
            SendEditor(ecRight);
        }
        break;
    case Qt::Key_Delete: SendEditor(ecDeleteChar); break;
    default: break;
    }
    // The character of the key, as the window system would send it next,
    // unless the key already closed the list.
    if (charFollows && isVisible() && !ctrl)
        for (QChar ch : e->text())
            KeyPressW(ch);
    update();
}

// Handles a character as typed text: a printable one extends the filter and is reported to
// OnKeyPress, and most control characters end the list.
void TCodeBaseCompletionProposalForm::KeyPressW(QChar Key)
{
    if (Key.unicode() == 0 || DisplayType != ctCode)
        return;
    if (Key.unicode() == 8) {
        // The typed text was already shortened by keyPressEvent; here the key is only reported.
        if (OnKeyPress)
            OnKeyPress(FOwner, Key);
    } else if (Key.unicode() == 13 || Key.unicode() == 27) {
    } else if (Key.unicode() >= 32) {
        // A word-breaking character first confirms the selection and is then still passed to
        // OnKeyPress, so it lands behind the inserted text. A space is given as a null end token,
        // so Validate treats it like Enter.
        if (FOwner->IsWordBreakChar(Key) && OnValidate)
            OnValidate(FOwner, 0, Key == QChar(' ') ? QChar(0) : Key);
        SetCurrentString(FCurrentString + Key);
        if (OnKeyPress)
            OnKeyPress(FOwner, Key);
    } else {
        // Other control characters belong to the editor, and the list closes after sending them.
        Send(CurrentEditor, ecChar, Key);
        if (OnCancel)
            OnCancel(FOwner);
    }
    update();
}

void TCodeBaseCompletionProposalForm::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton && DisplayType == ctCode) {
        if (const Qt::Edges edges = SizingEdgesAt(p)) {
            FSizing = edges;
            // Global coordinates are kept because the window itself moves while its left or top
            // edge is dragged.
            FSizingStart = e->globalPosition().toPoint();
            FSizingGeometry = geometry();
            return;
        }
    }
    const int h = EffectiveItemHeight();
    // Takes the frame and the title off before dividing: with a frame of 4, no title and rows of
    // 16, y = 40 is row 2 below the first visible one.
    if (h > 0)
        SetPosition((p.y() - FrameWidth() - FTitleHeight) / h + TopRow());
}

void TCodeBaseCompletionProposalForm::mouseMoveEvent(QMouseEvent *e)
{
    // Without a drag in progress, moving only picks the cursor that fits the edges under the
    // pointer.
    if (!FSizing) {
        const Qt::Edges edges = SizingEdgesAt(e->position().toPoint());
        if (!edges)
            unsetCursor();
        else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
            setCursor(Qt::SizeHorCursor);
        else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
            setCursor(Qt::SizeVerCursor);
        else if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else
            setCursor(Qt::SizeBDiagCursor);
        return;
    }
    // The edges held follow the pointer; the list keeps room for one row
    // beside its scroll bar.
    const QPoint d = e->globalPosition().toPoint() - FSizingStart;
    const int f = FrameWidth();
    const int minW = 2 * f + FScrollBar->sizeHint().width() + 16;
    const int minH = 2 * f + FTitleHeight + std::max(1, EffectiveItemHeight());
    // Each move starts from the geometry at the press, so steps cut off by the minimum size do not
    // add up.
    QRect g = FSizingGeometry;
    // Only the held edge moves. Limiting it to right + 1 - minW leaves a width of exactly minW,
    // and the opposite edge stays put.
    if (FSizing & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - minW));
    if (FSizing & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() + minW - 1));
    if (FSizing & Qt::TopEdge)
        g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - minH));
    if (FSizing & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() + minH - 1));
    setGeometry(g);
}

void TCodeBaseCompletionProposalForm::mouseReleaseEvent(QMouseEvent *) { FSizing = {}; }

void TCodeBaseCompletionProposalForm::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click on the sizing border must not confirm an item.
    if (DisplayType == ctCode && SizingEdgesAt(e->position().toPoint()))
        return;
    // The second press selects the row under the pointer, so that the item confirmed below is the
    // one clicked.
    mousePressEvent(e);
    if (DisplayType == ctCode && OnValidate)
        OnValidate(FOwner, 0, QChar(0));
}

void TCodeBaseCompletionProposalForm::wheelEvent(QWheelEvent *e)
{
    e->accept();
    FWheelAccumulator += e->angleDelta().y();
    // Fine-grained wheels send parts of a notch, which are saved up. Two events of 80 give no
    // notch and then 160 / 120 = 1, with 40 left over.
    const int notches = FWheelAccumulator / 120;
    FWheelAccumulator %= 120;
    // With Ctrl a notch moves a whole page; otherwise it moves the system's line count, but never
    // more than a page.
    const int rows = (e->modifiers() & Qt::ControlModifier)
                         ? FLinesInWindow
                         : std::min(QApplication::wheelScrollLines(), FLinesInWindow);
    if (notches)
        SetPosition(FPosition - notches * rows);
}

// The order matters: the title height decides how many rows fit, and that number decides the range
// of the scroll bar. The argument is not used, so callers may pass null.
void TCodeBaseCompletionProposalForm::resizeEvent(QResizeEvent *)
{
    AdjustMetrics();
    const int h = EffectiveItemHeight();
    // A row height of 0 would divide by zero; the old row count then stays.
    if (h != 0)
        FLinesInWindow = std::max(0, (ClientHeight() - FTitleHeight) / h);
    AdjustScrollBarPosition();
    update();
}

void TCodeBaseCompletionProposalForm::paintEvent(QPaintEvent *)
{
    const int ih = EffectiveItemHeight();
    // Puts the canvas back to the list's colours and font, since a selected row or an OnPaintItem
    // handler may have changed them.
    auto reset = [&](TCanvas &c) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(ClBackground);
        c.Pen()->SetColor(ClBackground);
        c.Font()->Assign(&FFont);
    };
    if (DisplayType != ctCode) {
        TQtCanvas c(this);
        reset(c);
        c.FillRect(TRect{0, 0, width(), height()});
        c.Pen()->SetColor(cl3DLight);
        c.MoveTo(0, height() - 1);
        c.LineTo(0, 0);
        c.LineTo(width() - 1, 0);
        c.Pen()->SetColor(cl3DDkShadow);
        c.LineTo(width() - 1, height() - 1);
        c.LineTo(0, height() - 1);
        for (int i = 0; i < ItemList.size(); ++i) {
            const TRect r{0, i * ih + Margin, width(), (i + 1) * ih + Margin};
            bool custom = false;
            if (OnPaintItem)
                OnPaintItem(FOwner, i, &c, r, custom);
            // The handler has drawn the row itself, so only the canvas state has to be restored.
            if (custom) {
                reset(c);
                continue;
            }
            const QString text = DisplayType == ctParams ? FormatParamList(ItemList[i], 0) : ItemList[i];
            c.SetBkMode(bkTransparent);
            // Half of the spare height goes above the text: a row of 16 with a font of 12 starts
            // the text 2 pixels down.
            FormattedTextOut(&c, TRect{Margin + 1, i * ih + (ih - FFontHeight) / 2 + Margin, width() - 1,
                                       (i + 1) * ih + Margin},
                             text, false, nullptr, Images);
            reset(c);
        }
        return;
    }
    // The list kind paints its client area off screen and puts it inside
    // the frame.
    const int cw = std::max(1, ClientWidth()), chh = std::max(1, ClientHeight());
    QImage client(cw, chh, QImage::Format_RGB32);
    // 3780 dots per metre are 96 per inch, matching the 96 given to the canvas, so fonts come out
    // at the size they were measured for.
    client.setDotsPerMeterX(3780);
    client.setDotsPerMeterY(3780);
    {
        // The canvas has a block of its own, so that painting on the image has ended before the
        // image is drawn into the window.
        TQtCanvas c(&client, 96);
        const int sbw = FScrollBar->isVisible() ? FScrollBar->width() : 0;
        const int listW = cw - sbw;
        reset(c);
        c.Pen()->SetColor(clBtnFace);
        c.Rectangle(0, FTitleHeight, listW, chh);
        const int top = TopRow();
        // Stops at the last full row of the window or at the end of the filtered list, whichever
        // comes first.
        for (int r = 0; r < std::min<int>(FLinesInWindow, FAssigned.size() - top); ++r) {
            const int i = top + r;
            const int y = FTitleHeight + r * ih;
            const TRect rect{0, y, listW, y + ih};
            const bool selected = i == FPosition;
            if (selected) {
                c.Brush()->SetColor(ClSelect);
                c.Pen()->SetColor(ClSelect);
                c.FillRect(rect);
                c.Font()->SetColor(ClSelectedText);
            }
            bool custom = false;
            if (OnPaintItem)
                OnPaintItem(FOwner, LogicalToPhysicalIndex(i), &c, rect, custom);
            // The handler was given the index in ItemList, not the visible row, so it need not
            // know about the filter.
            if (custom) {
                reset(c);
                continue;
            }
            c.SetBkMode(bkTransparent);
            if (UsePrettyText)
                FormattedTextOut(&c, TRect{Margin, y + (ih - FFontHeight) / 2, listW, y + ih}, FAssigned[i], selected,
                                 &Columns, Images);
            else
                c.TextOut(Margin, y, FAssigned[i]);
            reset(c);
        }
        // The title band is painted last, over the list's area, and reaches across the scroll
        // bar's column.
        if (!FTitle.isEmpty()) {
            c.Brush()->SetColor(ClTitleBackground);
            c.FillRect(TRect{0, 0, cw + 1, FTitleHeight});
            c.Pen()->SetColor(clBtnShadow);
            c.MoveTo(cw, FTitleHeight - 1);
            c.LineTo(-1, FTitleHeight - 1);
            c.Font()->Assign(&FTitleFont);
            c.SetBkMode(bkTransparent);
            const int tw = c.TextWidth(FTitle);
            // A title 60 wide in 200 starts at 70; one that is too long starts at 2, so that its
            // beginning stays readable.
            const int x = CenterTitle ? std::max(2, (cw - tw) / 2) : 2;
            c.TextOut(x, 1, FTitle);
        }
    }
    QPainter p(this);
    PaintFrame(p);
    p.drawImage(FrameWidth(), FrameWidth(), client);
}

void TCodeBaseCompletionProposalForm::showEvent(QShowEvent *)
{
    if (CurrentEditor) {
        // Saved before it is overwritten, so that hideEvent can restore it. While the list is open
        // the caret setting follows whether the editor had the focus when the list appeared.
        FSavedAlwaysShowCaret = CurrentEditor->Core()->AlwaysShowCaret();
        CurrentEditor->Core()->SetAlwaysShowCaret(CurrentEditor->hasFocus());
    }
    if (FOwner->OnShow)
        FOwner->OnShow(this);
}

void TCodeBaseCompletionProposalForm::hideEvent(QHideEvent *)
{
    // Done on every hide, so the editor does not go on passing its focus to a hidden window.
    LeaveFocusList();
    if (CurrentEditor)
        CurrentEditor->Core()->SetAlwaysShowCaret(FSavedAlwaysShowCaret);
    if (DisplayType == ctCode) {
        // A size the user dragged is written back to the component, and PlaceRect uses it the next
        // time the list opens.
        FOwner->Width = width();
        FOwner->NbLinesInWindow = FLinesInWindow;
    }
    if (FOwner->OnClose)
        FOwner->OnClose(this);
}

// Shows the popup; only the code list also takes the focus, so with the other kinds typing goes on
// in the editor.
void TCodeBaseCompletionProposalForm::Activate()
{
    show();
    if (DisplayType == ctCode) {
        // While the list is open, focusing the editor focuses the list.
        LeaveFocusList();
        if (CurrentEditor) {
            CurrentEditor->AddFocusControl(this);
            // Kept apart from CurrentEditor, which may change while the list is open; the entry
            // has to be removed from the editor it was added to.
            FFocusEditor = CurrentEditor;
        }
        activateWindow();
        setFocus();
    }
}

void TCodeBaseCompletionProposalForm::LeaveFocusList()
{
    if (FFocusEditor)
        FFocusEditor->RemoveFocusControl(this);
    FFocusEditor = nullptr;
}

void TCodeBaseCompletionProposalForm::Deactivate()
{
    LeaveFocusList();
    hide();
}

// ---------------------------------------------------------------- base component

TCodeBaseCompletionProposal::TCodeBaseCompletionProposal(QObject *Owner)
    : QObject(Owner), FForm(new TCodeBaseCompletionProposalForm(this))
{
}

TCodeBaseCompletionProposal::~TCodeBaseCompletionProposal()
{
    // Hiding runs the close event, which reads this component.
    FForm->OnCancel = nullptr;
    FForm->blockSignals(true);
    // The form has no parent widget that would delete it, so its owner does.
    delete FForm;
}

// Copies the options the form needs into its flags. The others, such as the end character and
// timer options, are read from FOptions where they are used.
void TCodeBaseCompletionProposal::SetOptions(TCodeCompletionOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    FForm->CaseSensitive = Value & scoCaseSensitive;
    FForm->MatchText = Value & scoLimitToMatchedText;
    FForm->CenterTitle = Value & scoTitleIsCentered;
    FForm->UseInsertList = Value & scoUseInsertList;
    FForm->UsePrettyText = Value & scoUsePrettyText;
    FForm->CompleteWithTab = Value & scoCompleteWithTab;
    FForm->CompleteWithEnter = Value & scoCompleteWithEnter;
}

void TCodeBaseCompletionProposal::SetDefaultType(CodeCompletionType Value)
{
    FDefaultType = Value;
    FForm->DisplayType = Value;
}

// The two lists run in parallel: entry i of InsertList belongs to entry i of ItemList. The rows on
// show do not change until the filter is rebuilt, as ExecuteEx does.
void TCodeBaseCompletionProposal::AddItem(const QString &Display, const QString &Insert)
{
    FForm->InsertList << Insert;
    FForm->ItemList << Display;
}

void TCodeBaseCompletionProposal::AddItemAt(int Where, const QString &Display, const QString &Insert)
{
    // Both lists are checked before either is touched, so a refused position leaves them in step.
    // A position equal to the size appends.
    if (Where < 0 || Where > FForm->ItemList.size() || Where > FForm->InsertList.size())
        throw Exception(QStringLiteral("Cannot insert item at position %1.").arg(Where));
    FForm->InsertList.insert(Where, Insert);
    FForm->ItemList.insert(Where, Display);
}

void TCodeBaseCompletionProposal::ClearList()
{
    FForm->ItemList.clear();
    FForm->InsertList.clear();
}

// The editor's own break characters count only with the option set and an editor attached; those
// in EndOfTokenChr count regardless.
bool TCodeBaseCompletionProposal::IsWordBreakChar(QChar C) const
{
    if ((FOptions & scoConsiderWordBreakChars) && FForm->CurrentEditor &&
        FForm->CurrentEditor->Core()->IsWordBreakChar(C))
        return true;
    return EndOfTokenChr.contains(C);
}

// Bold text is wider, so the box gets the widest of all the states it can show. For two parameters
// that is three measurements: none bold, the first, the second.
int TCodeBaseCompletionProposal::GetParamWidth(const QString &Text) const
{
    TQtCanvas c(static_cast<QPaintDevice *>(nullptr));
    c.Font()->Assign(FForm->Font());
    TStringList items;
    items.SetCommaText(Text);
    int widest = 0;
    // With none of the parameters bold, then with each one bold in turn.
    for (int i = -1; i < items.Count(); ++i)
        widest = std::max(widest, FormattedTextWidth(&c, FormatParamList(Text, i), &FForm->Columns, FForm->Images));
    return widest;
}

// Works out size and position without moving the window. The code list uses the stored width and
// row count, while the other kinds are fitted to their items.
QRect TCodeBaseCompletionProposal::PlaceRect(int X, int Y, CodeCompletionType Kind, const QRect &Screen) const
{
    int w = Width, h = 0;
    const int ih = FForm->EffectiveItemHeight();
    if (Kind == ctCode) {
        // Rows of 16 with 8 rows and no title give 128 + 8 = 136, the 8 being the frame at top and
        // bottom.
        h = ih * NbLinesInWindow + FForm->TitleHeight() + 2 * FrameHeight;
    } else {
        TQtCanvas c(static_cast<QPaintDevice *>(nullptr));
        c.Font()->Assign(FForm->Font());
        h = FForm->ItemList.size() * ih + 2 + 2 * FForm->Margin;
        w = 0;
        for (int i = 0; i < FForm->ItemList.size(); ++i) {
            const QString &item = FForm->ItemList[i];
            int itemWidth;
            if (Kind == ctParams) {
                itemWidth = GetParamWidth(StripFormatCommands(item));
                // The handler gets the measured width and may replace it.
                if (FForm->OnMeasureItem)
                    FForm->OnMeasureItem(const_cast<TCodeBaseCompletionProposal *>(this), i, &c, itemWidth);
            } else
                itemWidth = FormattedTextWidth(&c, item, &FForm->Columns, FForm->Images);
            w = std::max(w, itemWidth);
        }
        w += 2 * FForm->Margin + 2;
    }
    if (X + w > Screen.width())
        X = std::max(0, Screen.width() - w - 5);
    if (Y + h > Screen.height()) {
        const int lineHeight = FForm->CurrentEditor ? FForm->CurrentEditor->Core()->LineHeight() : 0;
        // Moves the popup above the caret's row. With Y = 700, a height of 136 and a line of 16, a
        // screen of 768 is too short, so Y becomes 700 - 154 = 546 and the text row stays
        // uncovered.
        Y = std::max(0, Y - (h + lineHeight + 2));
    }
    return QRect(X, Y, w, h);
}

// Asks OnExecute for content and shows the popup if that is allowed and there are items. The
// handler may fill the lists, alter the search text and position, or refuse through FCanExecute.
void TCodeBaseCompletionProposal::ExecuteEx(const QString &S, int X, int Y, CodeCompletionType Kind)
{
    FForm->DisplayType = Kind;
    FCanExecute = true;
    QString s = S;
    if (OnExecute)
        OnExecute(Kind, this, s, X, Y, FCanExecute);
    if (FCanExecute && !FForm->ItemList.isEmpty()) {
        if (FForm->CurrentEditor && DotOffset > 0) {
            const int cw = FForm->CurrentEditor->Core()->CharWidth();
            // Shifts the popup to the left by up to DotOffset characters, but no more than were
            // typed. With cells of 8, an offset of 1 and three typed characters it moves 8 pixels.
            X -= cw * std::min<int>(DotOffset, s.size()) + 3 * (DotOffset - 1);
        }
        // Items added since the last run become visible only through this step, so it comes before
        // filtering.
        FForm->ResetAssignedList();
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const QRect place = PlaceRect(X, Y, Kind, area);
        if (Kind == ctCode) {
            // Filters or positions the list first; if nothing matches, the filtered list is empty
            // and the popup is not activated below.
            FForm->SetCurrentString(s);
            FForm->ScrollBar()->show();
            FForm->setGeometry(place);
            if (!(FOptions & scoLimitToMatchedText))
                FForm->ScrollBar()->setValue(std::max(0, FForm->Position() - FForm->LinesInWindow() + 1));
            if (!FForm->AssignedList().isEmpty())
                FForm->Activate();
        } else {
            FForm->ScrollBar()->hide();
            FForm->setGeometry(place);
            // Parameters and hints must not take the focus, because the user goes on typing in the
            // editor.
            FForm->setAttribute(Qt::WA_ShowWithoutActivating);
            FForm->show();
            FForm->update();
        }
    } else if (FForm->isVisible() && Kind == ctParams) {
        // A parameter box still open from an earlier run goes away when there is nothing to show
        // for the caret's new place.
        FForm->hide();
    }
}

// ---------------------------------------------------------------- editor attachment

TCodeCompletionProposal::TCodeCompletionProposal(QObject *Owner)
    : TCodeBaseCompletionProposal(Owner), ShortCut(::ShortCut(VkSpace, ssCtrl))
{
    TriggerChars = QStringLiteral(".");
    SetOptions(scoLimitToMatchedText | scoEndCharCompletion | scoCompleteWithTab | scoCompleteWithEnter);
    FForm->OnKeyPress = [this](QObject *, QChar &Key) {
        TCodeEdit *e = FForm->CurrentEditor;
        if (!e)
            return;
        // The list holds the focus, so the typed character reaches the text only through this
        // call. If the character closed the list and is also a trigger, a new list opens at once
        // for the new position.
        Send(e, ecChar, Key);
        if (TriggerChars.contains(Key) && !FForm->isVisible())
            DoExecute(e);
    };
    FForm->OnValidate = [this](QObject *, TShiftState Shift, QChar EndToken) { Validate(Shift, EndToken); };
    FForm->OnCancel = [this](QObject *) { Cancel(); };
}

TCodeCompletionProposal::~TCodeCompletionProposal()
{
    // Cancelled while the editors are still attached and this object is whole, because it may call
    // OnCancelled.
    if (FForm->isVisible())
        CancelCompletion();
    SetEditor(nullptr);
    while (!FEditors.empty())
        RemoveEditor(FEditors.back().Editor);
}

void TCodeCompletionProposal::SetOptions(TCodeCompletionOptions Value)
{
    TCodeBaseCompletionProposal::SetOptions(Value);
    // The timer exists exactly while the option is set, so the other methods test FTimer instead
    // of the option.
    if ((Value & scoUseBuiltInTimer) && !FTimer) {
        FTimer = new QTimer(this);
        FTimer->setInterval(FTimerInterval);
        QObject::connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    } else if (!(Value & scoUseBuiltInTimer) && FTimer) {
        delete FTimer;
        FTimer = nullptr;
    }
}

void TCodeCompletionProposal::SetTimerInterval(int Value)
{
    FTimerInterval = Value;
    if (FTimer)
        FTimer->setInterval(Value);
}

void TCodeCompletionProposal::ExecuteEx(const QString &S, int X, int Y, CodeCompletionType Kind)
{
    TCodeBaseCompletionProposal::ExecuteEx(S, X, Y, Kind);
    // A start still pending from a trigger character would run the completion a second time.
    DeactivateTimer();
}

TCodeEdit *TCodeCompletionProposal::Editors(int Index) const
{
    return Index >= 0 && Index < EditorsCount() ? FEditors[Index].Editor : nullptr;
}

std::vector<TCodeCompletionProposal::TEditorLink>::iterator TCodeCompletionProposal::FindLink(TCodeEdit *Editor)
{
    return std::find_if(FEditors.begin(), FEditors.end(), [Editor](const TEditorLink &l) { return l.Editor == Editor; });
}

// Hooks the proposal into an editor; null and editors already attached are ignored. The handlers
// live in the link, so erasing the link unhooks them.
void TCodeCompletionProposal::AddEditor(TCodeEdit *Editor)
{
    if (!Editor || FindLink(Editor) != FEditors.end())
        return;
    TEditorLink link;
    link.Editor = Editor;
    // A freed editor leaves the list before it is gone; its hooks went
    // with it.
    link.Destroyed = QObject::connect(Editor, &QObject::destroyed, this, [this, Editor] {
        // By now the editor is being destroyed, so its address is only compared and never used to
        // reach it.
        auto it = FindLink(Editor);
        if (it != FEditors.end())
            FEditors.erase(it);
        if (FForm->CurrentEditor == Editor)
            FForm->CurrentEditor = nullptr;
        if (FEditor == Editor)
            FEditor = nullptr;
    });
    TCodeEditKbdHandler *k = Editor->Core()->KbdHandler();
    // The editor is captured because one proposal can serve several, and the handler must know
    // which one the key came from.
    link.KeyDown = k->KeyDown.Add([this, Editor](void *, uint16_t &Key, TShiftState Shift) { EditorKeyDown(Editor, Key, Shift); });
    link.KeyPress = k->KeyPress.Add([this, Editor](void *, QChar &Key) { EditorKeyPress(Editor, Key); });
    link.Command = Editor->Core()->RegisterCommandHandler(
        [this, Editor](TCustomCodeEdit *, bool After, bool &, TCodeEditorCommand &Command, QChar &AChar, void *, void *) {
            HookedEditorCommand(Editor, After, Command, AChar);
        },
        nullptr);
    FEditors.push_back(std::move(link));
}

// Detaches an editor and closes the popup first if it serves that editor. Returns false if it was
// not attached.
bool TCodeCompletionProposal::RemoveEditor(TCodeEdit *Editor)
{
    auto it = FindLink(Editor);
    if (it == FEditors.end())
        return false;
    if (FForm->CurrentEditor == Editor) {
        if (FForm->isVisible())
            CancelCompletion();
        FForm->CurrentEditor = nullptr;
    }
    if (FEditor == Editor)
        FEditor = nullptr;
    // Cancelling may have run code that changed the list.
    it = FindLink(Editor);
    if (it != FEditors.end()) {
        // Unlike the hook connections, this signal connection does not end with the link. Left in
        // place, it would be doubled when the editor is added again.
        QObject::disconnect(it->Destroyed);
        FEditors.erase(it);
    }
    return true;
}

// Makes Value the main editor. The former one is detached completely, even if it had also been
// added with AddEditor.
void TCodeCompletionProposal::SetEditor(TCodeEdit *Value)
{
    if (FEditor == Value)
        return;
    if (FEditor)
        RemoveEditor(FEditor);
    FEditor = Value;
    if (Value)
        AddEditor(Value);
}

void TCodeCompletionProposal::ActivateCompletion()
{
    if (FEditor)
        DoExecute(FEditor);
}

// Opens the completion on the shortcut, except for a code list in a read-only editor, which has
// nothing to insert into.
void TCodeCompletionProposal::EditorKeyDown(TCodeEdit *Editor, uint16_t &Key, TShiftState Shift)
{
    if (FDefaultType == ctCode && Editor->Core()->GetReadOnly())
        return;
    uint16_t k = 0;
    TShiftState s = 0;
    ShortCutToKey(ShortCut, k, s);
    if (Shift == s && Key == k) {
        FForm->CurrentEditor = Editor;
        // Key is passed by reference, and setting it to 0 marks the stroke as used.
        Key = 0;
        DoExecute(Editor);
    }
}

void TCodeCompletionProposal::EditorKeyPress(TCodeEdit *Editor, QChar &Key)
{
    // The stroke that opened the list may still deliver its character, such as the space of
    // Ctrl+Space. It is dropped once, and the flag is cleared for the next key.
    if (FNoNextKey) {
        FNoNextKey = false;
        Key = QChar(0);
        return;
    }
    // A trigger character starts the wait, and any other character stops it, so the list opens
    // only after a pause behind the trigger.
    if (FTimer) {
        if (TriggerChars.contains(Key))
            ActivateTimer(Editor);
        else
            DeactivateTimer();
    }
}

void TCodeCompletionProposal::ActivateTimer(TCodeEdit *Editor)
{
    if (!FTimer)
        return;
    FForm->CurrentEditor = Editor;
    // Starting a timer that is already running begins its interval again.
    FTimer->start();
}

void TCodeCompletionProposal::DeactivateTimer()
{
    if (FTimer)
        FTimer->stop();
}

void TCodeCompletionProposal::TimerTick()
{
    // The Qt timer would repeat, so it is stopped to make this a single shot.
    FTimer->stop();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && FForm->CurrentEditor) {
        DoExecute(FForm->CurrentEditor);
        // No keystroke opened this list, so the next character typed is real and must not be
        // dropped.
        FNoNextKey = false;
    } else if (FForm->isVisible()) {
        FForm->hide();
    }
}

// Runs the completion at the editor's caret. Editors that are not attached are ignored.
void TCodeCompletionProposal::DoExecute(TCodeEdit *Editor)
{
    if (FindLink(Editor) == FEditors.end())
        return;
    TCustomCodeEdit *c = Editor->Core();
    if (FDefaultType == ctCode && c->GetReadOnly())
        return;
    QPoint p;
    if (FDefaultType == ctHint) {
        p = QCursor::pos();
    } else {
        // The popup goes directly below the caret's row, in screen coordinates; a hint uses the
        // mouse pointer instead.
        const TPoint px = c->RowColumnToPixels(c->DisplayXY());
        p = Editor->viewport()->mapToGlobal(QPoint(px.X, px.Y + c->LineHeight()));
    }
    FForm->CurrentEditor = Editor;
    // Set before ExecuteEx, so that an OnExecute handler can already read it.
    PreviousToken = GetPreviousToken(Editor);
    ExecuteEx(GetCurrentInput(Editor), p.x(), p.y(), FDefaultType);
    // Only an open code list makes the next character one to be dropped.
    FNoNextKey = FDefaultType == ctCode && FCanExecute && FForm->isVisible();
}

// Returns the part of the word before the caret and sets CompletionStart to its first column. If
// "." breaks words, "a.foo" with the caret in column 6 gives "foo" and a start of 3.
QString TCodeCompletionProposal::GetCurrentInput(TCodeEdit *Editor)
{
    TCustomCodeEdit *c = Editor->Core();
    const QString line = c->LineText();
    int i = c->CaretX() - 1;
    QString result;
    if (i > line.size()) {
        // The caret stands beyond the end of the line, so there is no text to take and the
        // completion starts at the caret itself.
        FAdjustCompletionStart = true;
    } else {
        FAdjustCompletionStart = false;
        // i is a 1-based position here: the character before the caret.
        while (i > 0 && line[i - 1] > QChar(' ') && !IsWordBreakChar(line[i - 1]))
            --i;
        result = line.mid(i, c->CaretX() - 1 - i);
    }
    CompletionStart = i + 1;
    return result;
}

// Returns the word before the one at the caret. If "." breaks words, "a.foo" with the caret at its
// end skips "foo" and the point and gives "a". Only one break is skipped, so two in a row give an
// empty string.
QString TCodeCompletionProposal::GetPreviousToken(TCodeEdit *Editor) const
{
    TCustomCodeEdit *c = Editor->Core();
    const QString line = c->LineText();
    int i = c->CaretX() - 1;
    if (i == 0 || i > line.size() || line.isEmpty())
        return QString();
    // Over the word at the caret and the break before it, then collect.
    while (i > 0 && !IsWordBreakChar(line[i - 1]))
        --i;
    if (i > 0 && IsWordBreakChar(line[i - 1]))
        --i;
    QString result;
    while (i > 0 && !IsWordBreakChar(line[i - 1])) {
        result.prepend(line[i - 1]);
        --i;
    }
    return result;
}

// Runs around the editor's commands to keep the popup in step. A hint closes after any command,
// while a parameter box is worked out again so that it follows the caret.
void TCodeCompletionProposal::HookedEditorCommand(TCodeEdit *Editor, bool AfterProcessing, TCodeEditorCommand Command,
                                                  QChar AChar)
{
    if (AfterProcessing && FForm->isVisible()) {
        if (FForm->DisplayType == ctHint)
            CancelCompletion();
        else if (FForm->DisplayType == ctParams) {
            // Losing or gaining the focus and Escape close the parameter box for good instead of
            // refreshing it.
            if (Command == ecGotFocus || Command == ecLostFocus || (Command == ecChar && AChar == QChar(27)))
                CancelCompletion();
            else
                DoExecute(Editor);
        }
    } else if (!FForm->isVisible() && FTimer) {
        // The trigger's own character command must not stop the timer that EditorKeyPress started
        // for it.
        if (!(Command == ecChar && TriggerChars.contains(AChar)))
            DeactivateTimer();
    }
}

void TCodeCompletionProposal::CloseWithoutCancel()
{
    DeactivateTimer();
    FNoNextKey = false;
    FForm->Deactivate();
}

// Replaces the word at the caret with the chosen item, closes the list and puts the caret behind
// the new text.
void TCodeCompletionProposal::Validate(TShiftState Shift, QChar EndToken)
{
    TCodeEdit *e = FForm->CurrentEditor;
    if (!e)
        return;
    TCustomCodeEdit *c = e->Core();
    const int pos = FForm->Position();
    const int index = FForm->LogicalToPhysicalIndex(pos);
    QString value;
    // Both brackets are closed on every way out, so the replacement stays one undo step and the
    // editor is not left locked for updates.
    c->BeginUpdate();
    c->BeginUndoBlock();
    try {
        const TBufferCoord begin = BufferCoord(CompletionStart, c->CaretY());
        // With an end character only the text up to the caret is replaced; without one the rest of
        // the word goes too. With the caret after "foo" in "foobar", "bar" stays in the first case
        // and is replaced in the second.
        const TBufferCoord end = EndToken.unicode() ? c->CaretXY() : BufferCoord(c->WordEnd().Char, c->CaretY());
        c->SetBlockBegin(begin);
        c->SetBlockEnd(end);
        // False when no row is selected, or when an end character was typed without the option for
        // it. The selected text then stands in for the item, which leaves the word as it was.
        const bool take = pos >= 0 && pos < FForm->AssignedList().size() &&
                          ((FOptions & scoEndCharCompletion) || EndToken.unicode() == 0);
        if (!(FOptions & scoUseInsertList))
            value = take ? FForm->AssignedList()[pos] : c->SelText();
        else if (FOptions & scoLimitToMatchedText)
            value = take && index >= 0 && index < FForm->InsertList.size() ? FForm->InsertList[index] : c->SelText();
        else
            value = take && pos < FForm->InsertList.size() ? FForm->InsertList[pos] : c->SelText();
        if (OnCodeCompletion)
            OnCodeCompletion(this, value, Shift, index, EndToken);
        // Equal text is not written again, so accepting a word already complete makes no edit.
        if (c->SelText() != value)
            c->SetSelText(value);
    } catch (...) {
        // Closed in the reverse order of opening before the error is passed on.
        c->EndUndoBlock();
        c->EndUpdate();
        throw;
    }
    c->EndUndoBlock();
    c->EndUpdate();
    // The list has to close before the editor takes the focus, since an open list would get it
    // back.
    CloseWithoutCancel();
    e->SetFocus();
    c->EnsureCursorPosVisible();
    // The end of the selection is the end of the inserted text. Setting both block ends there
    // leaves nothing selected.
    const TBufferCoord caret = c->BlockEnd();
    c->SetCaretXY(caret);
    c->SetBlockBegin(caret);
    c->SetBlockEnd(caret);
    if (OnAfterCodeCompletion)
        OnAfterCodeCompletion(this, value, Shift, index, EndToken);
}

// Closes the list at the user's wish from inside it and returns the focus to the editor. Without
// an editor it only clears the key flag.
void TCodeCompletionProposal::Cancel()
{
    FNoNextKey = false;
    TCodeEdit *e = FForm->CurrentEditor;
    if (!e)
        return;
    DeactivateTimer();
    FForm->Deactivate();
    // The editor's parent gets the focus first, and then the editor itself, which ends up with it.
    if (QWidget *owner = e->parentWidget(); owner && owner->isVisible())
        owner->setFocus();
    e->SetFocus();
    if (OnCancelled)
        OnCancelled(this);
}

// Closes the popup from the editor's side: unlike Cancel it leaves the focus alone and needs no
// editor. OnCancelled is called even if nothing was showing.
void TCodeCompletionProposal::CancelCompletion()
{
    DeactivateTimer();
    FNoNextKey = false;
    if (FForm->isVisible())
        FForm->Deactivate();
    if (OnCancelled)
        OnCancelled(this);
}

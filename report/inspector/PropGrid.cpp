/*
 * Draws the rows of a TDQInspectorCore as names and values, and lays one shared line edit and one
 * button over the current row's value cell. Typed text goes to the core at once as edit text, and
 * Commit has the core write it to the row. Changes in the core come back through OnRowsChanged to
 * RowsChanged, which scrolls the current row into view, and PlaceEditor then moves and refills the
 * editor. FTopRow, FRowHeight and FSplitter serve painting, hit testing and editor placement
 * alike, so a change to one must be followed by PlaceEditor and a repaint. The core has to outlive
 * the grid, whose destructor still writes to it.
 */
#include "report/inspector/PropGrid.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Colors.h"
#include "platform/gui/QtCanvas.h"
#include "platform/widgets/ModalKeys.h"
#include "platform/widgets/UiServices.h"
#include "report/inspcore/InspectorCore.h"
#include "report/model/ResourceManager.h"

namespace {

// Caps the height of the list, not its entries; beyond this count OpenPickList also adds room for
// a scroll bar.
constexpr int MaxPickRows = 12;
// Taken off the right end of the value cell when the row has a button, and added back when the
// pick list is made as wide as the cell.
constexpr int ButtonWidth = 16;

// Entries of an owner-drawn pick list (colours with their swatches, pen
// and brush styles with their samples) measured and drawn by the row.
class TPickListDelegate : public QStyledItemDelegate
{
public:
    // Keeps a bare pointer to the item, so the item must live as long as the list that shows this
    // delegate.
    TPickListDelegate(TDQPropsPageItem *Item, QObject *Parent) : QStyledItemDelegate(Parent), FItem(Item) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Measuring needs a canvas with a live painter, and no widget is being painted here, so a
        // one-pixel image stands in for it.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        p.setFont(option.font);
        TQtCanvas canvas(&p, 96);
        UseFont(canvas, option.font);
        const QString text = index.data().toString();
        // Height and width start as those of the plain text, and the item then gets the chance to
        // change them.
        int h = option.fontMetrics.height() + 2;
        FItem->PickListMeasureHeight(text, canvas, h);
        int w = option.fontMetrics.horizontalAdvance(text) + 4;
        FItem->PickListMeasureWidth(text, canvas, w);
        return QSize(w, h);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->save();
        painter->setFont(option.font);
        TQtCanvas canvas(painter, 96);
        UseFont(canvas, option.font);
        canvas.Brush()->SetColor(QColorToColor(pal.color(selected ? QPalette::Highlight : QPalette::Base)));
        canvas.Font()->SetColor(QColorToColor(pal.color(selected ? QPalette::HighlightedText : QPalette::Text)));
        const QRect r = option.rect;
        // QRect's right and bottom are the last pixels inside it, while TRect takes the ones just
        // past: left 0 and width 100 give right() 99, passed on as 100.
        canvas.FillRect(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        FItem->PickListDrawValue(index.data().toString(), canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                                 selected);
        painter->restore();
    }

private:
    static void UseFont(TCanvas &Canvas, const QFont &Font)
    {
        Canvas.Font()->SetName(Font.family());
        // A QFont set in pixels reports a point size of -1; its pixel size is then handed over as
        // a negative height instead.
        if (Font.pointSize() > 0)
            Canvas.Font()->SetSize(Font.pointSize());
        else
            Canvas.Font()->SetHeight(-Font.pixelSize());
    }

    TDQPropsPageItem *FItem;
};

} // namespace

// Three entries of 16 give 3 * 16 + 4 = 52, and thirty give 12 * 16 + 4 = 196. An empty list still
// gets 20 pixels so that something shows.
int DQPickListHeight(int count, int itemHeight)
{
    if (count <= 0)
        return 20;
    return std::min(count, MaxPickRows) * itemHeight + 4;
}

// Adds up the first twelve heights only, as later entries are reached by scrolling, with the same
// 4 extra pixels and the same empty height as for plain entries.
int DQPickListHeight(const std::vector<int> &ownerDrawnHeights)
{
    if (ownerDrawnHeights.empty())
        return 20;
    int h = 4;
    for (size_t i = 0; i < ownerDrawnHeights.size() && i < MaxPickRows; ++i)
        h += ownerDrawnHeights[i];
    return h;
}

// The rectangle is moved, never shrunk. With a screen whose right() is 1919, a hint 100 wide
// starting at 1900 is moved to start at 1820.
QRect DQPlaceHint(QRect hint, const QRect &screen)
{
    if (hint.right() > screen.right())
        hint.moveRight(screen.right());
    if (hint.bottom() > screen.bottom())
        hint.moveBottom(screen.bottom());
    return hint;
}

// With an editor from 700 to 713 and a list 100 high, the list takes 714 to 813. If the screen
// ends at 767 it goes to 600 to 699 instead, so the editor stays uncovered both ways.
QRect DQPlacePickList(const QRect &editor, const QSize &list, const QRect &screen)
{
    QRect r(QPoint(editor.left(), editor.bottom() + 1), list);
    if (r.bottom() > screen.bottom())
        r.moveBottom(editor.top() - 1);
    return r;
}

TDQPropGrid::TDQPropGrid(TDQInspectorCore *core, QWidget *parent)
    : QAbstractScrollArea(parent), FCore(core), FEditor(new QLineEdit(viewport())),
      FButton(new QToolButton(viewport()))
{
    resize(188, 193);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Moves must arrive with no button pressed too, for the splitter cursor and the cell hints.
    viewport()->setMouseTracking(true);
    FRowHeight = fontMetrics().height() + 5;
    FEditor->setFrame(false);
    // Enter, Escape, the arrows, double-clicks and the loss of focus are all handled in
    // eventFilter rather than in a line edit subclass.
    FEditor->installEventFilter(this);
    FEditor->hide();
    FButton->setText(QStringLiteral("..."));
    // A click on the button must not take the focus from the editor, since losing it commits the
    // text.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->hide();
    // textEdited fires for the user's typing but not for setText, so refilling the editor from the
    // core never marks it as edited.
    connect(FEditor, &QLineEdit::textEdited, this, [this](const QString &text) {
        FEdited = true;
        try {
            FCore->SetEditText(text);
        } catch (const Exception &e) {
            ReportError(e.Message());
        }
    });
    connect(FButton, &QToolButton::clicked, this, [this] {
        TDQPropsPageItem *item = FCore->ActiveItem();
        if (!item)
            return;
        // For a pick list the button works as a toggle; any other style with a button runs the
        // item's own action below.
        if (item->EditStyle() == esPickList) {
            if (FPickList)
                ClosePickList(false);
            else
                OpenPickList();
            return;
        }
        try {
            item->EditButtonClick();
        } catch (const Exception &e) {
            ReportError(e.Message());
        }
        // Runs after a failed action as well: the core's edit text is restored, RowsChanged copies
        // it into the editor, and the keys go back to the cell.
        FCore->RestoreEditText();
        RowsChanged();
        TakeKeysBack();
    });
    // The callback holds a bare this, which is why the destructor clears it before anything else.
    FCore->OnRowsChanged = [this] { RowsChanged(); };
    RowsChanged();
}

// The pick list and the hint window are created without a parent, so Qt does not delete them along
// with the grid.
TDQPropGrid::~TDQPropGrid()
{
    FCore->OnRowsChanged = nullptr;
    delete FPickList;
    delete FHintWnd;
}

void TDQPropGrid::SetCellHints(bool value)
{
    FCellHints = value;
    if (!value)
        HideHint();
}

void TDQPropGrid::HideHint()
{
    FHintText.clear();
    // UpdateHint skips a position it has already handled. Resetting it lets the hint come back
    // when the pointer returns to the same pixel.
    FLastHintPos = QPoint(-1, -1);
    if (FHintWnd)
        FHintWnd->hide();
}

void TDQPropGrid::leaveEvent(QEvent *event)
{
    // The hint window put over the pointer is no leaving: where the window
    // system cannot let the pointer through it, the grid is left for it.
    if (!PointerOverHint())
        HideHint();
    QAbstractScrollArea::leaveEvent(event);
}

// Both rectangles are in screen coordinates, a top-level window's geometry included. The second
// test matters because a hint can reach past the grid's edge, and there the pointer has really
// left.
bool TDQPropGrid::PointerOverHint() const
{
    const QPoint pointer = QCursor::pos();
    return FHintWnd && FHintWnd->isVisible() && FHintWnd->geometry().contains(pointer) &&
           QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()).contains(pointer);
}

bool TDQPropGrid::HintWindowEvent(QEvent *event)
{
    // The hint window passes the mouse on to the cell beneath it, as if it
    // were not there.
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A move is taken where the pointer is: the one made up for the
        // window appearing under it may carry any place.
        const QPoint global =
            event->type() == QEvent::MouseMove ? QCursor::pos() : FHintWnd->mapToGlobal(mouse->position().toPoint());
        const QPoint pos = viewport()->mapFromGlobal(global);
        // A press hides the hint before it is passed on, as does a pointer that is over the hint
        // but outside the grid.
        if (event->type() == QEvent::MouseButtonPress || !viewport()->rect().contains(pos))
            HideHint();
        if (!viewport()->rect().contains(pos))
            return true;
        // The event is rebuilt with viewport coordinates, because the cell is found from the local
        // position, and that of the original is relative to the hint window.
        QMouseEvent passed(event->type(), QPointF(pos), QPointF(global), mouse->button(), mouse->buttons(),
                           mouse->modifiers());
        QCoreApplication::sendEvent(viewport(), &passed);
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        HideHint();
        // Can be called with the event as it is, since wheelEvent reads only the angle and not the
        // position.
        wheelEvent(wheel);
        return true;
    }
    case QEvent::Leave:
        // Leaving the hint for a cell of the grid keeps it; the grid's own next move decides
        // whether it still applies.
        if (!QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()).contains(QCursor::pos()))
            HideHint();
        return true;
    default:
        return false;
    }
}

void TDQPropGrid::SetSplitter(int x)
{
    if (viewport()->width() <= 10)
        return;
    // The share is taken from the clamped value, so dragging past the edge does not store more
    // than the viewport holds. A splitter at 108 in a grid 216 wide stores 0.5, and widening the
    // grid to 400 moves it to 200.
    FSplitter = std::clamp(x, 0, viewport()->width());
    // A share of the whole grid, scroll bar included: the splitter follows
    // the window's width, not the scroll bar coming and going.
    FSplitterShare = double(FSplitter) / width();
    PlaceEditor();
    viewport()->update();
}

QString TDQPropGrid::ShownName(const TDQPropsPageItem *item) const
{
    return DQLocalizedPropertyNames ? item->VirtualCaption() : item->Caption();
}

// 13 is the offset at which paintEvent starts a name after its indent, and 6 are spare. The sum
// exceeds the 15 UpdateHint allows for, so a column of this width shows no hint for a name.
int TDQPropGrid::NameFitWidth() const
{
    int need = 0;
    for (int row = 0; row < FCore->RowCount(); ++row)
        if (const TDQPropsPageItem *item = FCore->ItemByRow(row))
            need = std::max(need, item->Ident() + 13 + fontMetrics().horizontalAdvance(ShownName(item)) + 6);
    return need;
}

void TDQPropGrid::FitSplitter()
{
    const int w = viewport()->width();
    if (w <= 10)
        return;
    // Without a stored share, a viewport 200 wide allows 90 to 120: names needing 70 get 90, 105
    // get 105, and 150 get 120.
    const int x = FSplitterShare > 0
                      ? int(FSplitterShare * width() + 0.5)
                      : std::clamp(NameFitWidth(), w * 45 / 100, std::max(w * 45 / 100, w * 60 / 100));
    if (x == FSplitter)
        return;
    // The stored share counts the scroll bar's width too, so the result is held to the viewport
    // once more.
    FSplitter = std::clamp(x, 0, w);
    PlaceEditor();
    viewport()->update();
}

// Counts whole rows only: 193 pixels at 18 a row give 10. It is at least 1, so that a very low
// grid can still show and scroll to a row.
int TDQPropGrid::VisibleRowCount() const { return std::max(1, viewport()->height() / FRowHeight); }

void TDQPropGrid::SetTopRow(int row)
{
    // The last page stays full: with 30 rows and 10 visible the top row goes no further than 20,
    // and with fewer rows than fit it stays 0.
    const int maxTop = std::max(0, FCore->RowCount() - VisibleRowCount());
    row = std::clamp(row, 0, maxTop);
    if (row == FTopRow)
        return;
    FTopRow = row;
    UpdateScrollBar();
    PlaceEditor();
    viewport()->update();
}

void TDQPropGrid::UpdateScrollBar()
{
    QScrollBar *sb = verticalScrollBar();
    // Without the block, setting the value would come back through scrollContentsBy into SetTopRow
    // while the caller is still changing the state.
    const QSignalBlocker block(sb);
    sb->setRange(0, std::max(0, FCore->RowCount() - VisibleRowCount()));
    sb->setPageStep(VisibleRowCount());
    sb->setValue(FTopRow);
}

// The pixel deltas are ignored, as the bar counts rows and its value is the top row itself.
void TDQPropGrid::scrollContentsBy(int, int) { SetTopRow(verticalScrollBar()->value()); }

// Refits the name column only while the user has set no share, since new rows may bring longer
// names. The top row is limited first and then moved just far enough to show the current row: with
// 10 visible from row 0, current row 12 makes row 3 the top.
void TDQPropGrid::RowsChanged()
{
    if (FSplitterShare <= 0)
        FitSplitter();
    const int maxTop = std::max(0, FCore->RowCount() - VisibleRowCount());
    FTopRow = std::min(FTopRow, maxTop);
    const int cur = FCore->CurrentRow();
    if (cur >= 0 && cur < FTopRow)
        FTopRow = cur;
    else if (cur >= FTopRow + VisibleRowCount())
        FTopRow = cur - VisibleRowCount() + 1;
    UpdateScrollBar();
    PlaceEditor();
    viewport()->update();
}

void TDQPropGrid::PlaceEditor()
{
    // Hiding the editor while it has the focus sends it a FocusOut, which eventFilter would take
    // as leaving the cell and commit. Every way out of this method must clear the flag again.
    FPlacing = true;
    TDQPropsPageItem *item = FCore->ActiveItem();
    const int row = FCore->CurrentRow();
    // The extra row is the one partly visible at the bottom: with top row 3 and 10 whole rows,
    // rows 3 to 13 get an editor.
    if (!item || row < FTopRow || row >= FTopRow + VisibleRowCount() + 1) {
        FEditor->hide();
        FButton->hide();
        FPlacing = false;
        return;
    }
    const int y = (row - FTopRow) * FRowHeight;
    const bool hasButton = item->EditStyle() != esSimple;
    const int w = viewport()->width() - FSplitter - 1 - (hasButton ? ButtonWidth : 0);
    // Two pixels stay free at the bottom so the row lines show.
    FEditor->setGeometry(FSplitter + 1, y, std::max(0, w), FRowHeight - 2);
    FEditor->setReadOnly(item->ReadOnly());
    // Setting the text moves the cursor and drops the selection, so equal text is left alone. This
    // matters while the user types and the core reports changed rows.
    if (FEditor->text() != FCore->EditText()) {
        FEditor->setText(FCore->EditText());
        FEdited = false;
    }
    FEditor->show();
    if (hasButton) {
        FButton->setText(item->EditStyle() == esPickList ? QStringLiteral("▾") : QStringLiteral("..."));
        FButton->setGeometry(viewport()->width() - ButtonWidth, y, ButtonWidth, FRowHeight - 2);
        FButton->show();
    } else {
        FButton->hide();
    }
    FPlacing = false;
}

QRect TDQPropGrid::ScreenRect() const
{
    const QScreen *s = screen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Does nothing when a list is already open or no item is active. The list has no parent and
// belongs to FPickList until ClosePickList lets it go.
void TDQPropGrid::OpenPickList()
{
    TDQPropsPageItem *item = FCore->ActiveItem();
    if (FPickList || !item)
        return;
    QStringList values;
    item->GetEditPickList(values);
    FPickList = new QListWidget;
    FPickList->setWindowFlags(Qt::Popup);
    FPickList->setFont(font());
    FPickList->addItems(values);
    // Preselects the entry equal to the text in the cell; when none matches, no entry is chosen
    // here.
    const auto found = FPickList->findItems(FCore->EditText(), Qt::MatchExactly);
    if (!found.isEmpty())
        FPickList->setCurrentItem(found.first());
    const int itemHeight = FPickList->fontMetrics().height() + 2;
    int width = FEditor->width() + (FButton->isVisible() ? ButtonWidth : 0);
    int widest = 0;
    int height = 0;
    if (item->OwnerDrawPickList()) {
        auto *delegate = new TPickListDelegate(item, FPickList);
        FPickList->setItemDelegate(delegate);
        FPickList->setUniformItemSizes(false);
        std::vector<int> heights;
        // The list is not shown yet, so the delegate is asked for the sizes directly, with an
        // option carrying the list's own font.
        QStyleOptionViewItem option;
        option.initFrom(FPickList);
        option.font = FPickList->font();
        option.fontMetrics = FPickList->fontMetrics();
        for (int i = 0; i < FPickList->count(); ++i) {
            const QSize s = delegate->sizeHint(option, FPickList->model()->index(i, 0));
            heights.push_back(s.height());
            widest = std::max(widest, s.width() + 8);
        }
        height = DQPickListHeight(heights);
    } else {
        for (const QString &v : values)
            widest = std::max(widest, FPickList->fontMetrics().horizontalAdvance(v) + 8);
        height = DQPickListHeight(static_cast<int>(values.size()), itemHeight);
    }
    width = std::max(width, widest);
    // The widest entry fits beside the scroll bar a long list shows, and
    // nothing scrolls sideways.
    FPickList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (FPickList->count() > MaxPickRows)
        width = std::max(width, widest + FPickList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FPickList));
    const QSize size(width, height);
    // The list is a top-level window, so the editor's place is turned into screen coordinates
    // first.
    const QRect editor(FEditor->mapToGlobal(QPoint(0, 0)), FEditor->size());
    FPickList->setGeometry(DQPlacePickList(editor, size, ScreenRect()));
    connect(FPickList, &QListWidget::itemClicked, this, [this] { ClosePickList(true); });
    FPickList->installEventFilter(this);
    FPickList->show();
}

void TDQPropGrid::ClosePickList(bool accept)
{
    if (!FPickList)
        return;
    QListWidget *list = FPickList;
    // Cleared before the list is hidden, so that events caused by closing find no open list and
    // cannot close it twice.
    FPickList = nullptr;
    const QString chosen = list->currentItem() ? list->currentItem()->text() : QString();
    list->hide();
    // Deletion waits for the event loop, because this runs from the list's own click signal or key
    // event. The list may therefore still be read below.
    list->deleteLater();
    if (accept && list->currentItem()) {
        FEditor->setText(chosen);
        FCore->SetEditText(chosen);
        Commit();
        FEditor->selectAll();
    }
}

// No current row counts as success. EAbort refuses the value silently, while other exceptions are
// also reported; both return false.
bool TDQPropGrid::Commit()
{
    // Cleared before the write, so a refused value is no longer pending either.
    FEdited = false;
    const int row = FCore->CurrentRow();
    if (row < 0)
        return true;
    bool ok = true;
    try {
        FCore->UpdateData(row);
    } catch (const EAbort &) {
        ok = false;
    } catch (const Exception &e) {
        ok = false;
        ReportError(e.Message());
    }
    // The cell shows what the core now holds, whether the value was taken, reshaped or refused.
    FEditor->setText(FCore->EditText());
    return ok;
}

bool TDQPropGrid::CommitPending()
{
    return !FEdited || Commit();
}

void TDQPropGrid::ReportError(const QString &message)
{
    // The box takes the focus away, which commits again: one message only.
    if (FReporting)
        return;
    FReporting = true;
    if (OnError)
        OnError(message);
    else
        DQMessageBox(message, DQLoadStr(45080), mtError, mbOK, this);
    FReporting = false;
    TakeKeysBack();
}

void TDQPropGrid::TakeKeysBack()
{
    // A hidden editor cannot take keys, so the grid itself gets them and handles the arrows.
    TDQModalKeys::GiveBack(FEditor->isVisible() ? static_cast<QWidget *>(FEditor) : this);
}

int TDQPropGrid::RowAt(int y) const
{
    // Needed because division rounds toward zero: y = -5 would otherwise count as the top row.
    // With top row 3 and rows 18 high, y = 40 gives 3 + 2 = 5.
    if (y < 0)
        return -1;
    const int row = FTopRow + y / FRowHeight;
    return row < FCore->RowCount() ? row : -1;
}

// EAbort ends the attempt silently; another exception is reported and the move tried again. The
// view is refreshed in each of these cases, since the current row may or may not have changed.
void TDQPropGrid::SelectRow(int row)
{
    if (row < 0 || row == FCore->CurrentRow())
        return;
    try {
        FCore->SetCurrentRow(row);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ReportError(e.Message());
        FCore->SetCurrentRow(row);
    }
    RowsChanged();
}

void TDQPropGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QPalette pal = palette();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Button));
    const int w = viewport()->width();
    for (int row = FTopRow; row < FCore->RowCount(); ++row) {
        const int y = (row - FTopRow) * FRowHeight;
        if (y > viewport()->height())
            break;
        TDQPropsPageItem *item = FCore->ItemByRow(row);
        if (!item)
            continue;
        const int ident = item->Ident();
        const QString name = ShownName(item);
        QColor nameColor = pal.color(QPalette::ButtonText);
        switch (FCore->CaptionKind(item)) {
        case rckComponentRef:
            nameColor = QColor(0x80, 0, 0);
            break;
        case rckComponentRefChild:
            nameColor = QColor(0, 0x80, 0);
            break;
        case rckNormal:
            break;
        }
        p.setPen(nameColor);
        p.drawText(QRect(ident + 13, y + 1, FSplitter - ident - 13, FRowHeight - 2), Qt::AlignVCenter, name);
        if (item->CanExpand()) {
            // The box covers 9 pixels, 8 plus the pen's line, and is centred in the row: a height
            // of 18 puts it 4 pixels down. The upright stroke turns the minus into a plus for a
            // collapsed row.
            const int bx = ident + 2, by = y + (FRowHeight - 9) / 2;
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(bx, by, 8, 8);
            p.drawLine(bx + 2, by + 4, bx + 6, by + 4);
            if (!item->Expanded())
                p.drawLine(bx + 4, by + 2, bx + 4, by + 6);
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(QColor(0, 0, 0x80));
        // The editor covers the current row's value while it is visible, so the text is drawn here
        // only when it is not.
        if (row != FCore->CurrentRow() || !FEditor->isVisible())
            p.drawText(QRect(FSplitter + 2, y + 1, w - FSplitter - 3, FRowHeight - 2), Qt::AlignVCenter,
                       item->GetDisplayValue());
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, y + FRowHeight - 1, w, y + FRowHeight - 1);
        if (row == FCore->CurrentRow()) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(0, y, w, y);
        }
    }
    p.setPen(pal.color(QPalette::Mid));
    // The two splitter lines take the last two pixels before FSplitter, and the editor starts one
    // pixel after it.
    p.drawLine(FSplitter - 2, 0, FSplitter - 2, viewport()->height());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(FSplitter - 1, 0, FSplitter - 1, viewport()->height());
}

void TDQPropGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A taller grid shows more rows, so the top row may have to move back before the scroll bar
    // and the editor are set from it.
    const int maxTop = std::max(0, FCore->RowCount() - VisibleRowCount());
    FTopRow = std::min(FTopRow, maxTop);
    FitSplitter();
    UpdateScrollBar();
    PlaceEditor();
}

void TDQPropGrid::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Rows follow the font (the inspector's font changes with the
    // localized-names option).
    if (event->type() == QEvent::FontChange) {
        FRowHeight = fontMetrics().height() + 5;
        const int maxTop = std::max(0, FCore->RowCount() - VisibleRowCount());
        FTopRow = std::min(FTopRow, maxTop);
        UpdateScrollBar();
        PlaceEditor();
        viewport()->update();
    }
}

void TDQPropGrid::mousePressEvent(QMouseEvent *event)
{
    HideHint();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The grip is five pixels wide and lies mostly on the name side. Pressing it selects no row
    // and does not call OnClick.
    if (pos.x() >= FSplitter - 4 && pos.x() <= FSplitter) {
        FMovingSplitter = true;
        // Keeps the splitter from jumping to the pointer: pressed at 81 with the splitter at 84
        // the offset is -3, and a move to 100 sets 103.
        FSplitterOffset = pos.x() - FSplitter;
        return;
    }
    const int row = RowAt(pos.y());
    if (row < 0)
        return;
    SelectRow(row);
    // The current row is read again, since SelectRow may have been refused and the item under the
    // pointer may not be the current one.
    TDQPropsPageItem *item = FCore->ItemByRow(FCore->CurrentRow());
    if (pos.x() < FSplitter && item && item->CanExpand() && item->IsOnExpandButton(pos.x()))
        FCore->ToggleRow(item->Row());
    if (pos.x() > FSplitter)
        FEditor->setFocus();
    if (OnClick)
        OnClick();
}

void TDQPropGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (FMovingSplitter) {
        SetSplitter(pos.x() - FSplitterOffset);
        return;
    }
    viewport()->setCursor(pos.x() >= FSplitter - 4 && pos.x() <= FSplitter ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (event->buttons() & Qt::LeftButton) {
        int row = RowAt(pos.y());
        // RowAt gives -1 both above the grid and below the last row, so the sign of y tells them
        // apart: dragging above steps one row up, dragging below one row down. With no rows the
        // downward step yields -1, which SelectRow ignores.
        if (pos.y() < 0)
            row = std::max(0, FCore->CurrentRow() - 1);
        else if (row < 0)
            row = std::min(FCore->RowCount() - 1, FCore->CurrentRow() + 1);
        SelectRow(row);
    }
    UpdateHint(pos);
}

void TDQPropGrid::mouseReleaseEvent(QMouseEvent *) { FMovingSplitter = false; }

void TDQPropGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    TDQPropsPageItem *item = FCore->ItemByRow(row);
    // The expand button is left out because the first press of the double-click has already
    // toggled the row.
    if (!item || pos.x() >= FSplitter || item->IsOnExpandButton(pos.x()))
        return;
    FCore->ToggleRow(row);
}

void TDQPropGrid::wheelEvent(QWheelEvent *event)
{
    // Moves one row for each event, however large the turn; SetTopRow keeps the result in range.
    SetTopRow(FTopRow + (event->angleDelta().y() < 0 ? 1 : -1));
    event->accept();
}

// Also called from eventFilter with the editor's Up and Down keys. At the first or last row the
// selection stays, but OnClick is still called.
void TDQPropGrid::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SelectRow(std::max(0, FCore->CurrentRow() - 1));
        if (OnClick)
            OnClick();
        break;
    case Qt::Key_Down:
        SelectRow(std::min(FCore->RowCount() - 1, FCore->CurrentRow() + 1));
        if (OnClick)
            OnClick();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TDQPropGrid::UpdateHint(const QPoint &pos)
{
    if (!FCellHints || pos == FLastHintPos)
        return;
    FLastHintPos = pos;
    FHintText.clear();
    const int row = RowAt(pos.y());
    TDQPropsPageItem *item = FCore->ItemByRow(row);
    if (!item || pos.x() < 0 || pos.x() >= viewport()->width()) {
        if (FHintWnd)
            FHintWnd->hide();
        return;
    }
    const bool nameCol = pos.x() < FSplitter;
    const QString text = nameCol ? ShownName(item) : item->GetDisplayValue();
    const int margin = nameCol ? item->Ident() + 15 : 3;
    const int colWidth = nameCol ? FSplitter : viewport()->width() - FSplitter;
    const int textWidth = fontMetrics().horizontalAdvance(text);
    // A hint appears only for text the column cuts: with the splitter at 84 and no indent, a name
    // 75 wide needs 75 + 15 = 90 and gets one, while a name 69 wide just fits.
    if (text.isEmpty() || colWidth >= textWidth + margin) {
        if (FHintWnd)
            FHintWnd->hide();
        return;
    }
    FHintText = text;
    const QPoint cell = viewport()->mapToGlobal(QPoint(nameCol ? 0 : FSplitter, (row - FTopRow) * FRowHeight));
    const QRect screenRect = ScreenRect();
    // Long text wraps at half the screen's width, and the label's word wrap has to be on to match.
    const QRect textRect = fontMetrics().boundingRect(QRect(0, 0, screenRect.width() / 2, 1000),
                                                      Qt::TextWordWrap, text);
    // The 6 and 4 cover the label's margins, 2 at each side and 1 at top and bottom, and leave 2
    // pixels to spare each way.
    FHintRect = DQPlaceHint(QRect(cell - QPoint(1, 1), textRect.size() + QSize(6, 4)), screenRect);
    if (!FHintWnd) {
        // A tool-tip window of the grid's font in the system's hint colours;
        // it never takes the focus or the mouse: the pointer it covers stays
        // in the grid, which would otherwise be left and hide it at once.
        FHintWnd = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                           Qt::WindowTransparentForInput);
        FHintWnd->setAttribute(Qt::WA_ShowWithoutActivating);
        FHintWnd->setForegroundRole(QPalette::ToolTipText);
        FHintWnd->setBackgroundRole(QPalette::ToolTipBase);
        FHintWnd->setAutoFillBackground(true);
        FHintWnd->setContentsMargins(2, 1, 2, 1);
        FHintWnd->setWordWrap(true);
        FHintWnd->setMouseTracking(true);
        FHintWnd->installEventFilter(this);
    }
    FHintWnd->setFont(font());
    FHintWnd->setPalette(QToolTip::palette());
    FHintWnd->setText(text);
    // Moves within one cell give the same rectangle, so the window is not placed and raised again
    // for each of them.
    if (FHintWnd->isVisible() && FHintWnd->geometry() == FHintRect)
        return;
    FHintWnd->setGeometry(FHintRect);
    FHintWnd->show();
    FHintWnd->raise();
}

bool TDQPropGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FHintWnd && FHintWnd)
        return HintWindowEvent(event) || QAbstractScrollArea::eventFilter(watched, event);
    if (watched == FEditor) {
        // The pointer on the value editor has left the cell a hint shows.
        if (event->type() == QEvent::Enter)
            HideHint();
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Commit();
                // Ctrl+Enter then acts as a double-click on the value.
                if (key->modifiers() & Qt::ControlModifier) {
                    // The made-up double-click goes straight to the branch below and not through
                    // Qt, so the line edit never sees it and selects no word.
                    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), FEditor->mapToGlobal(QPointF(1, 1)),
                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    eventFilter(FEditor, &dbl);
                }
                FEditor->selectAll();
                return true;
            case Qt::Key_Escape:
                // Drops the typed text: the core's edit text is restored first, and the editor is
                // then filled from it.
                FEdited = false;
                FCore->RestoreEditText();
                FEditor->setText(FCore->EditText());
                FEditor->selectAll();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (key->modifiers() & Qt::AltModifier) {
                    OpenPickList();
                    return true;
                }
                // A single-line editor has no use for these keys, so they move the selection in
                // the grid while the focus stays in the cell.
                keyPressEvent(key);
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Steps a value list or opens the row's dialog, then shows the result.
            if (TDQPropsPageItem *item = FCore->ActiveItem()) {
                try {
                    item->EditDblClick();
                } catch (const Exception &e) {
                    ReportError(e.Message());
                }
                FEdited = false;
                FCore->RestoreEditText();
                FEditor->setText(FCore->EditText());
                FEditor->selectAll();
                viewport()->update();
                TakeKeysBack();
            }
            return true;
        } else if (event->type() == QEvent::FocusOut && !FPlacing) {
            auto *focus = static_cast<QFocusEvent *>(event);
            // Opening the pick list is not leaving the cell, and the error box must not cause a
            // second commit. Any other loss of focus commits, even without typed text, and the
            // event still reaches the line edit.
            if (focus->reason() != Qt::PopupFocusReason && !FReporting)
                Commit();
        }
    } else if (watched == FPickList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only the closing keys are taken here; the rest go on to the list, which moves its own
        // selection.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ClosePickList(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            ClosePickList(false);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

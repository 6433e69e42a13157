/*
 * Runs a small tool window of two stacked lists, where the row picked above decides what the lower
 * list offers and a lower row can be dragged out. The model FModel holds the entries and the
 * chosen indexes; the lists are refilled from it, and a user's pick is passed back to it. FFilling
 * is set while code changes the rows, so that the row signals are not taken for picks. A drag goes
 * from the lower list to the form's StartDrag, which gets the expression from the model.
 * FSaveHeight carries the last full height from resizing to rolling down.
 */
#include "report/designerui/InsFieldsForm.h"

#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/StringTable.h"
#include "platform/widgets/DQForm.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"

namespace {

// The row pictures, 16 x 16: a data set (a small table), a variable
// category (a folder), a field (a column of a table) and a variable.
enum TInsFieldsIcon { ifDataSet, ifCategory, ifField, ifVariable };

QIcon InsFieldsIcon(TInsFieldsIcon Kind)
{
    QPixmap pm(16, 16);
    // A new pixmap's contents are undefined, so what the drawing leaves bare must be cleared
    // first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (Kind) {
    case ifDataSet:
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(255, 255, 255));
        // With a one-pixel pen an outline covers one pixel more than its width and height: here
        // columns 1 to 14 and rows 2 to 13. The header band below fills columns 2 to 13, just
        // inside it.
        p.drawRect(1, 2, 13, 11);
        p.fillRect(2, 3, 12, 3, QColor(0, 0, 128));
        p.drawLine(1, 9, 14, 9);
        p.drawLine(6, 6, 6, 13);
        break;
    case ifCategory:
        p.setPen(QColor(128, 128, 0));
        p.setBrush(QColor(255, 255, 128));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case ifField:
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(4, 1, 7, 13);
        p.fillRect(5, 2, 6, 3, QColor(0, 128, 128));
        break;
    case ifVariable:
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(2, 3, 11, 9);
        p.drawText(QRect(2, 3, 12, 10), Qt::AlignCenter, QStringLiteral("x"));
        break;
    }
    return QIcon(pm);
}

void SetupList(QListWidget *List)
{
    // The splitter may give either list any height from one pixel.
    List->setMinimumHeight(1);
    List->setIconSize(QSize(16, 16));
    List->setUniformItemSizes(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace

QIcon DQInsFieldsFieldIcon() { return InsFieldsIcon(ifField); }

// --- the lower list ------------------------------------------------------------

TDQInsFieldsList::TDQInsFieldsList(TDQInsFieldsForm *Form, QWidget *Parent) : QListWidget(Parent), FForm(Form)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList TDQInsFieldsList::mimeTypes() const { return {DQInsFieldsMimeType(), QStringLiteral("text/plain")}; }

// The items passed in are not used: the form answers from the model's chosen lower entry, which
// follows the current row.
QMimeData *TDQInsFieldsList::mimeData(const QList<QListWidgetItem *> &) const { return FForm->StartDrag(); }

// The base class removes dragged rows after a move, so copy is the one action passed on.
void TDQInsFieldsList::startDrag(Qt::DropActions) { QListWidget::startDrag(Qt::CopyAction); }

// --- the window ------------------------------------------------------------------

TDQInsFieldsForm::TDQInsFieldsForm(QWidget *Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), lstDatasets(new QListWidget),
      Splitter(new QSplitter(Qt::Vertical)), FlstFields(new TDQInsFieldsList(this, nullptr))
{
    setObjectName(QStringLiteral("DQInsFieldsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lstDatasets->setObjectName(QStringLiteral("lstDatasets"));
    FlstFields->setObjectName(QStringLiteral("FlstFields"));
    Splitter->setObjectName(QStringLiteral("Splitter"));
    SetupList(lstDatasets);
    SetupList(FlstFields);
    // The lists were made without a parent; the splitter takes ownership of them here, and the
    // layout later puts the splitter under the form.
    Splitter->addWidget(lstDatasets);
    Splitter->addWidget(FlstFields);
    Splitter->setChildrenCollapsible(false);
    // Extra height goes to the lower list when the window grows.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    layout->addWidget(Splitter);
    // Sets the font, so it must come before the text is measured below.
    Localize();
    // Wide enough for the longest system variable's text whole
    // ("总页数(需要选择'两遍报表')"), beside its picture, in either list.
    const int text = fontMetrics().horizontalAdvance(DQLoadStr(47119));
    // With text 200 wide, a frame of 1 and a scroll bar of 16 this gives 200 + 16 + 4 + 2 + 16 +
    // 12 = 250; a sum under 200 is raised to 200.
    const int lists = text + 16 + 4 + 2 * FlstFields->frameWidth() +
                      FlstFields->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    setGeometry(372, 202, std::max(200, lists), DefHeight);
    Splitter->setSizes({145, DefHeight - 145});
    // A hidden widget gets its resize event only once it is shown, so the starting height is
    // recorded here.
    FSaveHeight = height();
    connect(lstDatasets, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (!FFilling)
            ChooseUpper(Row);
    });
    connect(FlstFields, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (!FFilling)
            FModel.ChooseLower(Row);
    });
}

void TDQInsFieldsForm::Localize()
{
    setFont(DQDialogFont());
    setWindowTitle(DQLoadStr(45450));
}

// A ReportSource that is set has the last word: if it returns null, the open designer's report is
// not tried.
TDQReport *TDQInsFieldsForm::Report() const
{
    if (ReportSource)
        return ReportSource();
    return DQDesigner ? DQDesigner->Report() : nullptr;
}

void TDQInsFieldsForm::RefreshData()
{
    if (!isVisible())
        return;
    TDQReport *report = Report();
    // Without a report the model is given a null dictionary, and the lists are still refilled from
    // it.
    FModel.RefreshData(report ? report->Dictionary() : nullptr, true);
    FillUpper();
}

void TDQInsFieldsForm::FillUpper()
{
    FFilling = true;
    lstDatasets->clear();
    const QIcon dataSet = InsFieldsIcon(ifDataSet), category = InsFieldsIcon(ifCategory);
    for (int i = 0; i < FModel.Upper().size(); ++i) {
        // Data sets come first in the model's list: with a count of 2, rows 0 and 1 get the table
        // picture and the rest the folder.
        const QIcon &icon = i < FModel.DataSetCount() ? dataSet : category;
        auto *item = new QListWidgetItem(icon, FModel.Upper()[i], lstDatasets);
        item->setSizeHint(QSize(lstDatasets->fontMetrics().horizontalAdvance(item->text()) + 28, 16));
    }
    lstDatasets->setCurrentRow(FModel.UpperIndex());
    // The flag is no counter, and FillLower clears it on its way out, so it is released before
    // that call.
    FFilling = false;
    FillLower();
}

void TDQInsFieldsForm::FillLower()
{
    FFilling = true;
    FlstFields->clear();
    const QIcon icon = InsFieldsIcon(FModel.DataSetChosen() ? ifField : ifVariable);
    for (const QString &entry : FModel.Lower()) {
        auto *item = new QListWidgetItem(icon, entry, FlstFields);
        item->setSizeHint(QSize(FlstFields->fontMetrics().horizontalAdvance(entry) + 28, 16));
    }
    FlstFields->setCurrentRow(FModel.LowerIndex());
    FFilling = false;
}

void TDQInsFieldsForm::ChooseUpper(int Index)
{
    FModel.ChooseUpper(Index);
    // After a click the row normally matches already; a call from code, or an index the model did
    // not take over, needs the list brought into line. The guard keeps this from calling
    // ChooseUpper again.
    if (lstDatasets->currentRow() != FModel.UpperIndex()) {
        FFilling = true;
        lstDatasets->setCurrentRow(FModel.UpperIndex());
        FFilling = false;
    }
    FillLower();
}

void TDQInsFieldsForm::ChooseLower(int Index)
{
    FModel.ChooseLower(Index);
    FFilling = true;
    FlstFields->setCurrentRow(FModel.LowerIndex());
    FFilling = false;
}

QMimeData *TDQInsFieldsForm::StartDrag()
{
    const QString field = FModel.StartDrag();
    if (field.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // For an entry Name the private format carries Name in UTF-8, and the plain text reads [Name].
    data->setData(DQInsFieldsMimeType(), field.toUtf8());
    data->setText(QStringLiteral("[") + field + QStringLiteral("]"));
    return data;
}

int TDQInsFieldsForm::SplitterPos() const { return Splitter->sizes().value(0); }

void TDQInsFieldsForm::SetSplitterPos(int Height)
{
    if (!DQInsFieldsSplitterAccepted(Height, height()))
        return;
    // The larger height counts, as the splitter may not be laid out yet. With a total of 300, a
    // Height of 100 and a handle of 5, the lower list gets 195.
    const int total = qMax(Splitter->height(), height());
    Splitter->setSizes({Height, qMax(1, total - Height - Splitter->handleWidth())});
}

void TDQInsFieldsForm::RollUp()
{
    // Rolled up to its title: a caption strip of its own (its top margin)
    // stays, so it can be rolled down again.
    const int title = contentsMargins().top();
    if (!Splitter->isHidden() && height() > std::max(10, title)) {
        // Saved before shrinking; resizeEvent skips heights this small and so leaves the value
        // alone.
        FSaveHeight = height();
        Splitter->hide();
        setFixedHeight(std::max(1, title));
    } else {
        Splitter->show();
        // setFixedHeight pinned both the minimum and the maximum, and both must be released or the
        // resize below would be held to the rolled-up height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), FSaveHeight > 10 ? FSaveHeight : DefHeight);
    }
}

bool TDQInsFieldsForm::event(QEvent *Event)
{
    // A double click on the title bar rolls the window up or down instead
    // of the platform's own reaction.
    if (Event->type() == QEvent::NonClientAreaMouseButtonDblClick) {
        RollUp();
        return true;
    }
    return QWidget::event(Event);
}

void TDQInsFieldsForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The window already counts as visible here, so RefreshData does its work and catches up with
    // changes made while it was hidden.
    RefreshData();
    if (OnShown)
        OnShown();
}

void TDQInsFieldsForm::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    // Hidden by itself, not with the designer window it is docked in.
    if (FOnCloseEvent && isHidden())
        FOnCloseEvent();
}

void TDQInsFieldsForm::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A rolled-up height is not kept: rolling down goes back to the last
    // real one.
    if (height() > std::max(10, contentsMargins().top()))
        FSaveHeight = height();
}

/*
 * Drives the printing of waybills: selecting a courier loads its template into the panel, choosing
 * a recipient or sender fills the address grid, and a double click on a grid row copies that
 * address into the field edits and prints. Printing takes its texts from the edits, so what the
 * clerk typed over them counts. FShownNodeId, FPictureBytes and FHasPicture describe the template
 * in the panel and have to be kept in step with it. Reload must have run before a tree selection
 * has any effect, because it supplies treeUtil.
 */
#include "app/PrintWindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QShowEvent>
#include <QDir>
#include <QFontDialog>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/PasswordDialog.h"
#include "app/TemplateWindow.h"
#include "app/TemplatePanel.h"
#include "app/WaybillPreview.h"
#include "app/WaybillPrint.h"
#include "app/WebPanel.h"
#include "app/AddressBook.h"
#include "app/DataModule.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/ui/PreviewForm.h"

namespace {

// The twelve field edits: field number, place on the panel until a
// template is chosen.
const TFieldEditPlace EditPlaces[] = {
    {1, 86, 61, 193},  {2, 86, 131, 83},  {3, 86, 160, 83},  {4, 344, 61, 201},
    {5, 344, 131, 76}, {6, 344, 158, 76}, {9, 86, 200, 83},  {10, 344, 200, 76},
    {11, 86, 104, 83}, {12, 344, 104, 76}, {13, 596, 61, 93}, {14, 596, 104, 93},
};

} // namespace

TPrintWindow::TPrintWindow(TAppDatabase &database, QWidget *parent) : QMainWindow(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("printWindow"));
    setWindowTitle(QStringLiteral("溪栎快递打印"));
    auto *central = new QWidget(this);
    // The client area holds top bar, tree, template panel and grid.
    central->setMinimumSize(1163, 695);
    setCentralWidget(central);

    // Both actions are made before the widgets, because the print button takes its caption from
    // one, and the grid and the menu attach them.
    printAction = new QAction(QStringLiteral("打印快递单"), this);
    connect(printAction, &QAction::triggered, this, [this] { PrintWaybill(); });
    copyAndPrintAction = new QAction(QStringLiteral("打印"), this);
    connect(copyAndPrintAction, &QAction::triggered, this, [this] { CopyAddressAndPrint(); });

    // Top bar.
    topBar = new QWidget(central);
    topBar->setGeometry(0, 0, 1163, 35);
    auto *label9 = new QLabel(QStringLiteral("快递单长宽："), topBar);
    label9->move(8, 10);
    auto *label7 = new QLabel(QStringLiteral("宽："), topBar);
    label7->move(90, 10);
    paperWidthEdit = new QLineEdit(QStringLiteral("210"), topBar);
    paperWidthEdit->setGeometry(115, 6, 45, 21);
    auto *label1 = new QLabel(QStringLiteral("高："), topBar);
    label1->move(168, 10);
    paperHeightEdit = new QLineEdit(QStringLiteral("120"), topBar);
    paperHeightEdit->setGeometry(193, 6, 45, 21);
    auto *label10 = new QLabel(QStringLiteral("选择打印机： "), topBar);
    label10->move(255, 10);
    printerBox = new TPrinterBox(topBar);
    printerBox->setEditable(true);
    printerBox->setGeometry(340, 6, 200, 22);
    // The activated signal comes only from a choice by the user, so filling the box from code
    // stores nothing. A typed printer name arrives through editingFinished instead.
    connect(printerBox, &QComboBox::activated, this, [this](int) { StorePrinterChoice(); });
    connect(printerBox->lineEdit(), &QLineEdit::editingFinished, this, [this] { StorePrinterChoice(); });
    printButton = new QPushButton(printAction->text(), topBar);
    printButton->setGeometry(550, 4, 100, 26);
    connect(printButton, &QPushButton::clicked, printAction, &QAction::trigger);
    fontButton = new QPushButton(QStringLiteral("换字体"), topBar);
    fontButton->setGeometry(660, 4, 75, 26);
    connect(fontButton, &QPushButton::clicked, this, [this] { ChangeFont(); });
    auto *label12 = new QLabel(QStringLiteral("发件人："), topBar);
    label12->move(750, 10);
    senderBox = new QComboBox(topBar);
    senderBox->setGeometry(805, 6, 180, 22);
    connect(senderBox, &QComboBox::activated, this, [this](int) { ShowSenderAddresses(); });

    // Left: template tree and recipients.
    leftTabs = new QTabWidget(central);
    leftTabs->setGeometry(0, 41, 297, 648);
    templateTree = new QTreeWidget;
    templateTree->setHeaderHidden(true);
    leftTabs->addTab(templateTree, QStringLiteral("快递单模板"));
    recipientList = new QListWidget;
    leftTabs->addTab(recipientList, QStringLiteral("收件人"));
    // This signal also fires when code moves the current item, which is why ResetSession and the
    // failed load in ShowSelectedTemplate block the tree's signals.
    connect(templateTree, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedTemplate(); });
    // A click on the selected node loads it when the window does not show
    // it yet (an earlier load failed).
    connect(templateTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item == templateTree->currentItem() && TreeNodeData(item).Id != FShownNodeId)
            ShowSelectedTemplate();
    });
    connect(recipientList, &QListWidget::itemClicked, this, [this] { ShowRecipientAddresses(); });

    // Middle: the template panel.
    templatePanel = new QWidget(central);
    templatePanel->setGeometry(303, 41, 804, 519);
    templatePanel->setAutoFillBackground(true);
    pictureLabel = new QLabel(templatePanel);
    pictureLabel->setGeometry(0, 0, 804, 519);
    pictureLabel->setAlignment(Qt::AlignCenter);
    // The field number is also the index into FEdits, so 7 and 8, which the table lacks, get no
    // edit here.
    for (const TFieldEditPlace &place : EditPlaces) {
        auto *edit = new QLineEdit(FieldCaption(place.Field), templatePanel);
        // Edit n shows field n.
        edit->setObjectName(QStringLiteral("field%1Edit").arg(place.Field));
        edit->setGeometry(place.Left, place.Top, place.Width, 21);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        edit->setFont(font);
        FEdits[size_t(place.Field)] = edit;
    }
    // The maker's page sits beside the address grid, never over the form.
    webPanel = new TWebPanel(central);
    // Made after the loop above, so that FEdits already holds the edits the panel has to move.
    waybillPanel = std::make_unique<TWaybillPanel>(templatePanel, pictureLabel, FEdits, paperWidthEdit, paperHeightEdit);
    waybillPanel->OnResized = [this] { FitTheForm(); };
    // Another size typed in: the picture is drawn at it and the fields
    // move with the picture, as they will print.
    for (QLineEdit *size : {paperWidthEdit, paperHeightEdit})
        connect(size, &QLineEdit::editingFinished, this, [this] { waybillPanel->ApplyPaperSize(); });

    // Below: the address grid.
    addressGrid = new QTableWidget(central);
    addressGrid->setGeometry(303, 572, 804, 117);
    addressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    addressGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    addressGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    addressGrid->verticalHeader()->hide();
    addressGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    addressGrid->addAction(copyAndPrintAction);
    // The clicked cell is ignored: CopyAddressAndPrint reads the grid's current row, which the
    // first click of the pair has already set.
    connect(addressGrid, &QTableWidget::cellDoubleClicked, copyAndPrintAction,
            [this](int, int) { copyAndPrintAction->trigger(); });

    statusBar = new TAppStatusBar({70, 100, 200, 50, 50}, this);
    setStatusBar(statusBar);
    BuildMenu();
    // Needs the grid, the web panel and the tabs in place. The window is not visible yet, so only
    // the minimum size is set here and adjustSize then takes it up.
    FitTheForm();
    adjustSize();
}

void TPrintWindow::FitTheForm()
{
    // The address grid goes below the form, the maker's page beside it.
    const int formRight = templatePanel->x() + templatePanel->width();
    const int formBottom = templatePanel->y() + templatePanel->height();
    // The panel's starting place gives 41 + 519 + 12 = 572, so the grid stays where it was made. A
    // panel 600 high ends at 641 and pushes the grid down to 653.
    const int gridTop = std::max(572, formBottom + 12);
    addressGrid->move(addressGrid->x(), gridTop);
    webPanel->move(addressGrid->x() + addressGrid->width() + 8, gridTop);
    const int bottom = gridTop + addressGrid->height();
    // Keeps the tabs' lower edge level with the grid's: at the start 572 + 117 = 689, less the top
    // of 41, gives the 648 set in the constructor.
    leftTabs->resize(leftTabs->width(), bottom - leftTabs->y());
    // The window widens and heightens to show the whole form.
    const QSize need(std::max({1163, formRight + 8, webPanel->x() + webPanel->width() + 8}),
                     std::max(695, bottom + 6));
    // The floors of 1163 and 695 are the constructor's own sizes, so a small form never makes the
    // client area smaller than the top bar and tree were laid out for.
    centralWidget()->setMinimumSize(need);
    // A visible window only grows here: expandedTo takes the larger value for width and height
    // separately, so a window the user has enlarged keeps its size.
    if (isVisible() && (width() < minimumSizeHint().width() || height() < minimumSizeHint().height()))
        resize(size().expandedTo(minimumSizeHint()));
}

TPrintWindow::~TPrintWindow()
{
    // Closing the window on the way out takes the focus from an edit: its
    // handlers must not run on a window that is half gone.
    for (QObject *edit : {static_cast<QObject *>(paperWidthEdit), static_cast<QObject *>(paperHeightEdit),
                          static_cast<QObject *>(printerBox->lineEdit())})
        disconnect(edit, nullptr, this, nullptr);
    ReleasePreview();
}

void TPrintWindow::ReleasePreview()
{
    // PrintWaybill lends the address of this pointer to its preview object. With no preview there
    // data() is null, and deleting null does nothing.
    delete FKeptPreview.data();
}

void TPrintWindow::BuildMenu()
{
    QMenu *print = menuBar()->addMenu(QStringLiteral("打印"));
    print->addAction(printAction);

    QMenu *templates = menuBar()->addMenu(QStringLiteral("模板管理"));
    // The menu entries look their window up at each click instead of keeping a pointer, so an
    // entry whose form does not exist simply does nothing.
    designAction = templates->addAction(QStringLiteral("设计模板"), this, [] {
        if (TTemplateWindow *window = AppForms().templateWindow) {
            window->show();
            window->raise();
        }
    });

    QMenu *addresses = menuBar()->addMenu(QStringLiteral("地址维护"));
    senderAddressesAction = addresses->addAction(QStringLiteral("发件人地址"), this, [] {
        if (TAddressBook *book = AppForms().addressBook) {
            // Both address entries open the same book and differ only in this check, which is set
            // before the window is shown.
            book->senderCheck->setChecked(true);
            book->show();
            book->raise();
        }
    });
    recipientAddressesAction = addresses->addAction(QStringLiteral("收件人地址"), this, [] {
        if (TAddressBook *book = AppForms().addressBook) {
            book->senderCheck->setChecked(false);
            book->show();
            book->raise();
        }
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    aboutAction = help->addAction(QStringLiteral("关于"), this, [this] { ShowAppAbout(this); });
    // The maker's site has no address here: shown, but not offered.
    help->addAction(QStringLiteral("官网"))->setEnabled(false);
    helpAction = help->addAction(QStringLiteral("使用说明"), this, [this] {
        OpenHelpFile(this, HelpFile(QFileInfo(FDatabase.DatabaseFile()).absolutePath()));
    });
    QMenu *data = help->addMenu(QStringLiteral("数据维护"));
    passwordAction = data->addAction(QStringLiteral("密码修改"), this, [] {
        if (TPasswordDialog *form = AppForms().passwordDialog) {
            form->show();
            form->raise();
        }
    });
}

QLineEdit *TPrintWindow::FieldEdit(int fieldNumber) const
{
    // Numbers outside the array give null instead of reading past its end, so callers must test
    // the result.
    if (fieldNumber < 0 || fieldNumber >= int(FEdits.size()))
        return nullptr;
    return FEdits[size_t(fieldNumber)];
}

QString TPrintWindow::TemplateFile() const
{
    // The template is found beside the database, whatever the current directory is: a database in
    // /work gives /work/dqf/Frwobelidan.dqf.
    return QDir(QFileInfo(FDatabase.DatabaseFile()).absolutePath()).filePath(QStringLiteral("dqf/Frwobelidan.dqf"));
}

void TPrintWindow::showEvent(QShowEvent *event)
{
    // Placing comes before the base class handles the event and filling comes after it. Both are
    // skipped for a spontaneous show, since a Reload on every restore from minimised would drop
    // the chosen sender.
    if (!event->spontaneous())
        AppPlaceOnScreen(this);
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Reload();
}

void TPrintWindow::ShowError(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtError, mbOK, this);
}

TTemplateWindowParts TPrintWindow::Parts()
{
    // The order must match the members of TTemplateWindowParts. The pointers are only lent:
    // waybillPanel stays owned by this window.
    return {this,         statusBar,      webPanel,        templateTree,  &FEdits,
            printerBox,   paperWidthEdit, paperHeightEdit, waybillPanel.get()};
}

void TPrintWindow::AddCustomer(int64_t id, const QString &name, bool sender)
{
    // Only a recipient's item keeps the id. A sender is known by name alone, and the address
    // lookups of both lists go by name.
    if (sender) {
        senderBox->addItem(name);
        return;
    }
    // A click chooses a recipient; the list offers no check marks, which
    // would choose nothing.
    auto *item = new QListWidgetItem(name);
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    recipientList->addItem(item);
}

void TPrintWindow::Reload()
{
    // AddCustomer only appends, so without clearing first a second Reload would list each customer
    // twice.
    recipientList->clear();
    senderBox->clear();
    TDataModule *data = AppForms().dataModule;
    treeUtil = ShowTemplateWindow(Parts(), FDatabase, data ? &data->workQuery : nullptr, iniFile,
                                  [this](int64_t id, const QString &name, bool sender) { AddCustomer(id, name, sender); });
    // A combo box makes the first item added to it current. Setting -1 leaves no sender chosen
    // until the clerk picks one.
    senderBox->setCurrentIndex(-1);
}

void TPrintWindow::ResetSession()
{
    // Nothing of the session before (another database, perhaps) stays.
    addressGrid->clearContents();
    addressGrid->setRowCount(0);
    FShownCustomer.clear();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    for (const int n : AppFieldNumbers) {
        FEdits[size_t(n)]->setFont(font);
        FEdits[size_t(n)]->setText(FieldCaption(n));
    }
    FHasPicture = false;
    FPictureBytes.clear();
    // Ids of shown nodes are 0 or more, so -1 matches none of them and the next click on a current
    // node loads its template.
    FShownNodeId = -1;
    waybillPanel->SetPicture(QImage());
    // Empty means that no choice about the background was made, so the next session does not
    // inherit this one's.
    FLeaveOutBackground.reset();
    {
        // Clearing the tree changes its current item; unblocked, that would call
        // ShowSelectedTemplate in the middle of the reset.
        const QSignalBlocker quiet(templateTree);
        templateTree->clear();
    }
    recipientList->clear();
    senderBox->clear();
}

void TPrintWindow::ReloadCustomers()
{
    TDataModule *data = AppForms().dataModule;
    if (!data)
        return;
    // The lists change under the user's eyes: the chosen sender and the
    // recipient in focus stay chosen while they still exist.
    const QString sender = senderBox->currentIndex() >= 0 ? senderBox->currentText() : QString();
    const QString recipient = recipientList->currentItem() ? recipientList->currentItem()->text() : QString();
    {
        const QSignalBlocker blockSenders(senderBox);
        const QSignalBlocker blockRecipients(recipientList);
        recipientList->clear();
        senderBox->clear();
        LoadCustomerNames(Parts(), FDatabase, &data->workQuery,
                          [this](int64_t id, const QString &name, bool isSender) { AddCustomer(id, name, isSender); });
        // findText gives -1 for a name that is gone, so a deleted sender ends up as no choice
        // rather than as another sender.
        senderBox->setCurrentIndex(sender.isEmpty() ? -1 : senderBox->findText(sender));
        const QList<QListWidgetItem *> found = recipientList->findItems(recipient, Qt::MatchExactly);
        if (!recipient.isEmpty() && !found.isEmpty())
            recipientList->setCurrentItem(found.first());
    }
    // The grid shows the addresses of a customer that may be gone now.
    if (!FShownCustomer.isEmpty()) {
        // Must come after the lists are refilled, as they are what tells whether the customer
        // still exists. FShownSenders says which of the two to search.
        const bool there = FShownSenders ? senderBox->findText(FShownCustomer) >= 0
                                         : !recipientList->findItems(FShownCustomer, Qt::MatchExactly).isEmpty();
        if (there)
            ShowAddresses(FShownCustomer, FShownSenders);
        else {
            addressGrid->clearContents();
            addressGrid->setRowCount(0);
            FShownCustomer.clear();
        }
    }
}

void TPrintWindow::ShowSelectedTemplate()
{
    // Before the first Reload there is no treeUtil, and a cleared tree has no current item.
    if (!treeUtil || !templateTree->currentItem())
        return;
    // A negative id is taken as 0, so -1 becomes 0. When 0 has no template row, the message below
    // asks for a courier under the node instead of calling the template missing.
    const int id = std::max(treeUtil->SelectedNodeId(), 0);
    std::optional<TTemplateRow> row;
    try {
        row = FDatabase.LoadTemplate(id);
    } catch (const Exception &e) {
        // The selection stays on the courier the window shows and prints.
        {
            // Without the block, setting the current item back would re-enter this method and load
            // again, possibly failing with a second message.
            const QSignalBlocker quiet(templateTree);
            QTreeWidgetItem *shown = FShownNodeId >= 0 ? TTreeUtils::FindTreeNode(templateTree, FShownNodeId) : nullptr;
            templateTree->setCurrentItem(shown);
            if (!shown)
                templateTree->clearSelection();
        }
        ShowError(FDatabase.ErrorMessage(e));
        return;
    }
    // Set only once the load has gone through. After a failure it still names the courier in the
    // panel, which the restore above and the click handler in the constructor rely on.
    FShownNodeId = id;
    if (!row) {
        // A category without a waybill of its own: nothing of the courier
        // shown before may print under its name.
        FHasPicture = false;
        FPictureBytes.clear();
        waybillPanel->ShowNoTemplate(
            id == 0 ? QStringLiteral("请在“%1”下面选择一个快递。").arg(treeUtil->SelectedNodeCaption())
                    : QStringLiteral("“%1”没有快递单模板，请选择有模板的快递。").arg(treeUtil->SelectedNodeCaption()));
        return;
    }
    // The returned bytes are kept because PrintWaybill puts them into its request.
    FPictureBytes = ShowTemplateRow(Parts(), *row);
    FHasPicture = true;
}

void TPrintWindow::TemplateSaved(int64_t nodeId)
{
    // A save for another node must leave the panel alone, or it would replace the courier and the
    // texts the clerk is working with.
    if (nodeId != FShownNodeId)
        return;
    std::optional<TTemplateRow> row;
    try {
        row = FDatabase.LoadTemplate(nodeId);
    } catch (const Exception &e) {
        ShowError(FDatabase.ErrorMessage(e));
        return;
    }
    if (!row)
        return;
    FPictureBytes = ShowTemplateRow(Parts(), *row);
    FHasPicture = true;
}

void TPrintWindow::ShowAddresses(const QString &name, bool senders)
{
    TDataModule *data = AppForms().dataModule;
    if (!data)
        return;
    TDBQuery &query = data->printAddressQuery;
    query.Close();
    query.SetSQL(QString());
    // Emptied before the query runs, so that a failure leaves an empty grid and not the previous
    // customer's addresses under the new name.
    addressGrid->clearContents();
    addressGrid->setRowCount(0);
    FShownCustomer = name;
    FShownSenders = senders;
    try {
        FDatabase.OpenCustomerAddresses(query, name);
    } catch (const Exception &e) {
        ShowError(FDatabase.ErrorMessage(e));
        return;
    }
    addressGrid->setColumnCount(query.FieldCount());
    QStringList titles;
    for (int i = 0; i < query.FieldCount(); ++i)
        titles << query.Fields(i).FieldName();
    const QStringList shown = {senders ? QStringLiteral("发件人") : QStringLiteral("收件人"),
                               QStringLiteral("公司"), QStringLiteral("地区"), QStringLiteral("邮编"),
                               QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("地址"),
                               QStringLiteral("备注")};
    // The first two columns keep their field names. The eight titles go to columns 2 to 9, and the
    // second condition stops early when the query has fewer columns.
    for (int i = 0; i < shown.size() && i + 2 < titles.size(); ++i)
        titles[i + 2] = shown[i];
    addressGrid->setHorizontalHeaderLabels(titles);
    // A width of 0 hides the column. Columns 0 and 1 are hidden but still filled, because
    // CopyAddressAndPrint reads the kind of customer and the address id from them.
    const int widths[] = {0, 0, 80, 90, 40, 50, 90, 90, 250, 150};
    for (int i = 0; i < query.FieldCount() && i < 10; ++i) {
        addressGrid->setColumnWidth(i, widths[i]);
        addressGrid->setColumnHidden(i, widths[i] == 0);
    }
    // The rows must exist before setItem can place cells in them. The grid then owns the items.
    addressGrid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int col = 0; col < query.FieldCount(); ++col)
            addressGrid->setItem(row, col, new QTableWidgetItem(query.Fields(col).AsString()));
    // Column 2 is the first visible one. Having a current row lets the print action work without a
    // click in the grid first.
    if (row > 0)
        addressGrid->setCurrentCell(0, 2);
}

void TPrintWindow::ShowRecipientAddresses()
{
    // A click on the empty part of the list selects nothing: nothing to show.
    QListWidgetItem *item = recipientList->currentItem();
    if (!item)
        return;
    ShowAddresses(item->text(), false);
}

void TPrintWindow::ShowSenderAddresses()
{
    // Index -1 means no sender is chosen, so the grid keeps what it shows.
    if (senderBox->currentIndex() < 0)
        return;
    ShowAddresses(senderBox->currentText(), true);
}

void TPrintWindow::ChangeFont()
{
    QFont font = FEdits[1]->font();
    // Without a ChooseFont function the answer counts as cancelled, and the edits keep their
    // fonts. The dialog starts from the font of field 1, but the choice goes to all the fields.
    const bool chosen = AppDesktop().ChooseFont ? AppDesktop().ChooseFont(this, font) : false;
    if (!chosen)
        return;
    for (const int n : AppFieldNumbers)
        FEdits[size_t(n)]->setFont(font);
}

void TPrintWindow::CopyAddressAndPrint()
{
    TDataModule *data = AppForms().dataModule;
    const int row = addressGrid->currentRow();
    // An empty grid has the current row -1. The two hidden cells are needed below, so a row
    // lacking either is passed over.
    if (!data || row < 0 || !addressGrid->item(row, 1) || !addressGrid->item(row, 0))
        return;
    TDBQuery &query = data->workQuery;
    try {
        query.Close();
        query.SetSQL(QString());
        // The address is read again by its id, so the edits get the stored values and not the
        // grid's texts.
        FDatabase.OpenAddress(query, addressGrid->item(row, 1)->text().toLongLong());
    } catch (const Exception &e) {
        ShowError(FDatabase.ErrorMessage(e));
        return;
    }
    // The address may have been deleted since the grid was filled; then nothing is copied or
    // printed.
    if (query.IsEmpty())
        return;
    auto text = [&query](const char *column) { return query.FieldByName(QString::fromLatin1(column)).AsString(); };
    // A 0 in the first column fills fields 5, 12, 14, 10, 6 and 4; anything else fills 2, 11, 13,
    // 9, 3 and 1. The other six keep their texts, so sender and recipient can be filled one after
    // the other.
    if (addressGrid->item(row, 0)->text().trimmed() == QLatin1String("0")) {
        FEdits[5]->setText(text("shname"));
        FEdits[12]->setText(text("gongsi"));
        FEdits[14]->setText(text("diqu"));
        FEdits[10]->setText(text("youbian"));
        FEdits[6]->setText(text("phone"));
        FEdits[4]->setText(text("address"));
    } else {
        FEdits[2]->setText(text("shname"));
        FEdits[11]->setText(text("gongsi"));
        FEdits[13]->setText(text("diqu"));
        FEdits[9]->setText(text("youbian"));
        FEdits[3]->setText(text("phone"));
        FEdits[1]->setText(text("address"));
    }
    // Goes through the same action as the button and the menu, and must come last, because
    // PrintWaybill reads the edits just filled.
    printAction->trigger();
}

void TPrintWindow::StorePrinterChoice()
{
    // Takes the text and not the index, since a typed printer name need not be in the list.
    ChoosePrinterForWaybills(this, FDatabase, iniFile, printerBox->currentText());
}

void TPrintWindow::PrintWaybill()
{
    TDataModule *data = AppForms().dataModule;
    if (!data)
        return;
    // A size typed but not yet taken moves the fields with the picture
    // first: they print where the clerk sees them.
    waybillPanel->ApplyPaperSize();
    TWaybillRequest request =
        WaybillRequestFromEdits(FEdits, FHasPicture, FPictureBytes, paperWidthEdit->text(), paperHeightEdit->text());
    request.Printer = printerBox->currentText();
    request.LeaveOutBackground = FLeaveOutBackground;
    // Passed by address so that the note outlives this request and is still there for the next
    // waybill.
    request.NoDefaultPrinterTold = &FNoDefaultPrinterTold;
    // Serves when FPreview is null; otherwise the watcher below forwards to FPreview instead.
    TWaybillReportPreview reportPreview(this, &FKeptPreview);
    // Notes what the waybill showed with, so that a page-setup change of
    // "不打印背景图" outlives this waybill.
    struct TWatch : IWaybillPreview
    {
        explicit TWatch(IWaybillPreview &inner) : Inner(inner) {}
        void ShowWaybill(TDQReport &report) override
        {
            Shown = true;
            // Must be read before the inner call, since the flag can change while the waybill is
            // being shown.
            LeftOut = report.FPrintbackgroundPicture;
            Inner.ShowWaybill(report);
        }
        void Notice(const QString &message) override { Inner.Notice(message); }
        IWaybillPreview &Inner;
        bool Shown = false;
        bool LeftOut = false;
    } preview(FPreview ? *FPreview : reportPreview);
    TAppResult result;
    try {
        result = RunWaybillPrint(*data->report, TemplateFile(), request, preview);
        // If the waybill showed with false and the flag is now true, true is kept and goes into
        // the next request. An unchanged flag, or a waybill that never showed, leaves the earlier
        // choice as it was.
        if (preview.Shown && data->report->FPrintbackgroundPicture != preview.LeftOut)
            FLeaveOutBackground = data->report->FPrintbackgroundPicture;
    } catch (const Exception &e) {
        // An exception becomes a failed result, so the one message box below reports both kinds of
        // failure.
        result = {false, e.Message()};
    }
    if (!result.Ok)
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
}

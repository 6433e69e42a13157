/*
 * Runs the window in which waybill templates are edited: a category tree on the left, a scanned
 * form with draggable field edits in the middle, and paper size, printer and customer choices on
 * top. Selecting a tree node first asks about unsaved changes, then loads that node's row and lays
 * it on the panel. The id of the shown node, a snapshot of field positions and paper size, and a
 * picture-chosen flag together tell whether something is unsaved, so a successful load or store
 * ends by renewing the snapshot. Category changes go through the tree helper, which exists only
 * after Reload has run on showing the window.
 */
#include "app/TemplateWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QHideEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShowEvent>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppImportExport.h"
#include "app/AppStatusBar.h"
#include "app/PasswordDialog.h"
#include "app/TemplatePanel.h"
#include "app/WaybillPrint.h"
#include "app/WebPanel.h"
#include "app/PrintWindow.h"
#include "app/DataModule.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/DQReport.h"

namespace {

// The twelve field edits: field number, place on the panel until a
// template is loaded.
const TFieldEditPlace TemplateEditPlaces[] = {
    {1, 86, 61, 193},  {2, 89, 144, 121},  {3, 89, 195, 105},  {4, 344, 61, 201},
    {5, 344, 144, 121}, {6, 344, 195, 121}, {9, 89, 248, 121},  {10, 344, 248, 121},
    {11, 86, 104, 177}, {12, 344, 104, 177}, {13, 644, 61, 93}, {14, 644, 104, 93},
};

// Title of the confirmation questions and of the warning after a failed delete; the other message
// boxes built here use AppMessageCaption().
const QString Prompt = QStringLiteral("提示");

// Reads a chosen picture file and checks that it is a JPEG.
bool ReadJpegFile(const QString &fileName, QByteArray &bytes, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The open has already failed; looking for the file now only picks the wording that fits.
        const QString why = !QFileInfo::exists(fileName) ? QStringLiteral("文件已不存在（被移走或删除）")
                                                         : QStringLiteral("没有读取这个文件的权限，或磁盘出错");
        error = QStringLiteral("图片文件“%1”无法读出：%2").arg(QDir::toNativeSeparators(fileName), why);
        return false;
    }
    bytes = file.readAll();
    QImage image;
    QString why;
    // The decoder's own reason is dropped in favour of a message that tells the user which kind of
    // file to pick.
    if (!DecodeWaybillJpeg(bytes, image, why)) {
        Q_UNUSED(why);
        error = QStringLiteral("图片文件“%1”不是有效的JPG图片，请选择扫描得到的JPG文件。").arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    // A file cut off midway can get past the decoder, so completeness is a test of its own.
    if (!WaybillJpegComplete(bytes)) {
        error = QStringLiteral("图片文件“%1”不完整（文件在中途被截断），不能用作快递单的底图。"
                               "请重新扫描，或选择一个完整的图片文件。")
                    .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    return true;
}

QLabel *AddLabel(const QString &text, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

// The parent widget owns the button; the height is fixed at 25 pixels so that a row lines up.
QPushButton *AddButton(const QString &text, QWidget *parent, int x, int y, int w)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(x, y, w, 25);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------
// The tree

TTemplateTree::TTemplateTree(TTemplateWindow *owner, QWidget *parent) : QTreeWidget(parent), FOwner(owner)
{
    // The tree is both source and target of a move, so dragging and dropping are both on; the
    // handlers below refuse what comes from elsewhere.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

// source() is null for a drag from another program, so such a drag fails the test just as one from
// another widget does.
void TTemplateTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so any spot is accepted while dragging; whether there is a node
// under the mouse is settled at the drop.
void TTemplateTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTemplateTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // Null when the drop lands on empty space; MoveNodeOnto then does nothing.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The table decides; the refill shows the result. Qt must not move
    // the item itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The dragged node is not passed on: MoveNodeOnto takes the tree's current item as the one to
    // move.
    FOwner->MoveNodeOnto(target);
}

// ---------------------------------------------------------------------------
// The window

TTemplateWindow::TTemplateWindow(TAppDatabase &database, QWidget *parent) : QMainWindow(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("templateWindow"));
    setWindowTitle(QStringLiteral("快递单设计"));
    auto *central = new QWidget(this);
    // 721 - 22 - 20 gives a least height of 679. FitTheForm works with the same numbers, so a
    // change here has to be made there too.
    central->setMinimumSize(1101, 721 - 22 - 20);
    setCentralWidget(central);

    addCourierAction = new QAction(QStringLiteral("添加分类"), this);
    connect(addCourierAction, &QAction::triggered, this, [this] { AddCourier(); });
    addChildAction = new QAction(QStringLiteral("添加子分类"), this);
    connect(addChildAction, &QAction::triggered, this, [this] { AddChildCategory(); });
    renameAction = new QAction(QStringLiteral("编辑分类"), this);
    connect(renameAction, &QAction::triggered, this, [this] { StartRename(); });
    deleteAction = new QAction(QStringLiteral("删除分类"), this);
    connect(deleteAction, &QAction::triggered, this, [this] { DeleteNode(); });
    reloadAction = new QAction(QStringLiteral("刷新list"), this);
    connect(reloadAction, &QAction::triggered, this, [this] { LoadSelectedTemplate(); });
    backupAction = new QAction(QStringLiteral("备份"), this);
    restoreAction = new QAction(QStringLiteral("恢复备份"), this);
    exportAction = new QAction(QStringLiteral("导出"), this);
    importAction = new QAction(QStringLiteral("导入"), this);
    importSheetAction = new QAction(QStringLiteral("导入数据"), this);
    importCategoriesAction = new QAction(QStringLiteral("导入分类"), this);
    // These six start disabled and get no handler here; they are handed to TAppImportExport
    // further down, and this window does not enable them itself.
    for (QAction *a :
         {backupAction, restoreAction, exportAction, importAction, importSheetAction, importCategoriesAction})
        a->setEnabled(false);

    // Top bar, first row.
    topBar = new QWidget(central);
    topBar->setGeometry(0, 0, 1101, 81);
    captionLabel = AddLabel(QStringLiteral("请输入标题:"), topBar, 8, 12);
    captionEdit = new QLineEdit(topBar);
    captionEdit->setGeometry(80, 8, 121, 23);
    addCourierButton = AddButton(QStringLiteral("添加快递"), topBar, 208, 7, 75);
    // The button triggers the action instead of calling AddCourier, so button and tree menu share
    // one path.
    connect(addCourierButton, &QPushButton::clicked, addCourierAction, &QAction::trigger);
    addChildButton = AddButton(addChildAction->text(), topBar, 288, 7, 75);
    connect(addChildButton, &QPushButton::clicked, addChildAction, &QAction::trigger);
    changePictureButton = AddButton(QStringLiteral("修改底图 "), topBar, 368, 7, 75);
    connect(changePictureButton, &QPushButton::clicked, this, [this] { ChangePicture(); });
    saveButton = AddButton(QStringLiteral("保存数据 "), topBar, 448, 7, 75);
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveTemplate(); });
    AddLabel(QStringLiteral("导出格式："), topBar, 532, 12);
    csvRadio = new QRadioButton(QStringLiteral("CVS"), topBar);
    csvRadio->move(600, 10);
    xmlRadio = new QRadioButton(QStringLiteral("XML"), topBar);
    xmlRadio->move(650, 10);
    // Both radio buttons have topBar as parent, which makes them exclusive: checking one clears
    // the other.
    xmlRadio->setChecked(true);
    designButton = AddButton(QStringLiteral("设计快递单 "), topBar, 705, 7, 85);
    connect(designButton, &QPushButton::clicked, this, [this] { DesignWaybill(); });
    exportButton = AddButton(exportAction->text(), topBar, 795, 7, 60);
    connect(exportButton, &QPushButton::clicked, exportAction, &QAction::trigger);
    importButton = AddButton(importAction->text(), topBar, 860, 7, 60);
    connect(importButton, &QPushButton::clicked, importAction, &QAction::trigger);
    // Triggering an action does not tie the button's enabled state to it, so the state is copied
    // once now and again whenever the action changes. The captures b and a are named because
    // structured bindings cannot be captured directly before C++20.
    for (auto [button, action] : {std::pair{exportButton, exportAction}, std::pair{importButton, importAction}}) {
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [b = button, a = action] { b->setEnabled(a->isEnabled()); });
    }

    // Second row.
    AddLabel(QStringLiteral("快递单宽高："), topBar, 8, 50);
    AddLabel(QStringLiteral("宽："), topBar, 90, 50);
    paperWidthEdit = new QLineEdit(QStringLiteral("210"), topBar);
    paperWidthEdit->setGeometry(115, 46, 45, 23);
    AddLabel(QStringLiteral("MM     高："), topBar, 165, 50);
    paperHeightEdit = new QLineEdit(QStringLiteral("120"), topBar);
    paperHeightEdit->setGeometry(235, 46, 45, 23);
    AddLabel(QStringLiteral("MM "), topBar, 285, 50);
    AddLabel(QStringLiteral("选择打印机： "), topBar, 320, 50);
    printerBox = new TPrinterBox(topBar);
    printerBox->setEditable(true);
    printerBox->setGeometry(405, 46, 200, 23);
    // activated comes only from a choice made by the user, so filling the box from code stores
    // nothing. A name typed by hand is caught by editingFinished on the next line.
    connect(printerBox, &QComboBox::activated, this, [this](int) { StorePrinterChoice(); });
    connect(printerBox->lineEdit(), &QLineEdit::editingFinished, this, [this] { StorePrinterChoice(); });
    AddLabel(QStringLiteral("选择收件人： "), topBar, 615, 50);
    recipientBox = new QComboBox(topBar);
    recipientBox->setGeometry(700, 46, 150, 23);
    AddLabel(QStringLiteral("发件人："), topBar, 860, 50);
    senderBox = new QComboBox(topBar);
    senderBox->setGeometry(915, 46, 150, 23);

    // Left: the tree.
    templateTree = new TTemplateTree(this, central);
    // A starting height of 491 (721 - 81 - 107 - 22 - 20), which leaves 107 for the bottom panel;
    // FitTheForm stretches the tree when the form grows.
    templateTree->setGeometry(0, 81, 201, 721 - 81 - 107 - 22 - 20);
    templateTree->setHeaderHidden(true);
    templateTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    templateTree->addActions({addCourierAction, addChildAction, renameAction, separator, deleteAction});
    // Runs after the tree has already moved to the new item. When the user cancels,
    // ConfirmLeavingTemplate has put the selection back on the shown node, so returning is enough.
    // Moving to another item also ends a pending rename.
    connect(templateTree, &QTreeWidget::currentItemChanged, this, [this] {
        FEditingNode = nullptr;
        if (!ConfirmLeavingTemplate())
            return;
        ShowSelectedNode();
    });
    // itemChanged fires for any change to an item, flags and texts set by code included. Only the
    // node that StartRename marked counts as renamed by the user.
    connect(templateTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (item == FEditingNode)
            FinishRename(item);
    });

    // Middle: the template panel.
    templatePanel = new QWidget(central);
    templatePanel->setGeometry(201, 80, 878, 409);
    templatePanel->setAutoFillBackground(true);
    pictureLabel = new QLabel(templatePanel);
    pictureLabel->setGeometry(1, 1, 872, 400);
    pictureLabel->setAlignment(Qt::AlignCenter);
    // FEdits is indexed by field number, not by position in the table. Numbers 7 and 8 have no
    // entry, so no edit is made for them.
    for (const TFieldEditPlace &place : TemplateEditPlaces) {
        auto *edit = new QLineEdit(FieldCaption(place.Field), templatePanel);
        edit->setObjectName(QStringLiteral("field%1Edit").arg(place.Field));
        edit->setGeometry(place.Left, place.Top, place.Width, 21);
        // The window sees the edit's mouse events first, which is how eventFilter turns a drag
        // into a move.
        edit->installEventFilter(this);
        FEdits[size_t(place.Field)] = edit;
    }
    // Built after the loop because it receives the finished edits and shares them, and the two
    // size edits, with this window.
    waybillPanel = std::make_unique<TWaybillPanel>(templatePanel, pictureLabel, FEdits, paperWidthEdit, paperHeightEdit);
    waybillPanel->OnResized = [this] { FitTheForm(); };
    // A size typed in takes effect at once: the picture is drawn at it and
    // the fields move with the picture.
    for (QLineEdit *size : {paperWidthEdit, paperHeightEdit})
        connect(size, &QLineEdit::editingFinished, this, [this] { waybillPanel->ApplyPaperSize(); });

    // Bottom: the node's labels and the maker's page.
    auto *panel3 = new QWidget(central);
    FBottomPanel = panel3;
    panel3->setGeometry(201, 721 - 107 - 22 - 20, 900, 107);
    AddLabel(QStringLiteral("分类名称："), panel3, 16, 16);
    nodeCaptionLabel = AddLabel(QStringLiteral("请选择"), panel3, 90, 16);
    AddLabel(QStringLiteral("分类编号："), panel3, 16, 48);
    nodeIdLabel = AddLabel(QStringLiteral("请选择"), panel3, 90, 48);
    AddLabel(QStringLiteral("上级分类："), panel3, 260, 16);
    parentCaptionLabel = AddLabel(QStringLiteral("请选择"), panel3, 334, 16);
    AddLabel(QStringLiteral("上级编号："), panel3, 260, 48);
    parentIdLabel = AddLabel(QStringLiteral("请选择"), panel3, 334, 48);
    // The labels stand in no layout and do not grow with their text; without this width a caption
    // longer than the placeholder would be cut off.
    for (QLabel *l : {nodeCaptionLabel, nodeIdLabel, parentCaptionLabel, parentIdLabel})
        l->setMinimumWidth(150);
    webPanel = new TWebPanel(panel3);
    webPanel->move(900 - 80, 16);

    statusBar = new TAppStatusBar({70, 100, 200, 50, 50}, this);
    setStatusBar(statusBar);
    // The query is fetched through a function each time it is wanted, because the data module may
    // not exist while this window is being built. The last function refills this tree and then the
    // print window's.
    importExport = new TAppImportExport(
        this, database,
        {backupAction, restoreAction, exportAction, importAction, importSheetAction, importCategoriesAction, csvRadio,
         xmlRadio},
        [] { return AppForms().dataModule ? &AppForms().dataModule->workQuery : nullptr; },
        [this] {
            if (treeUtil)
                treeUtil->FillTree();
            TreeChanged();
        });
    BuildMenu();
    FitTheForm();
    adjustSize();
}

// Moves the bottom panel below the form and grows tree and window to match. With a form at y 80
// that is 600 high, the labels go to 80 + 600 + 8 = 688 and the least height becomes 688 + 107 =
// 795; with the starting height of 409 they stay at 572.
void TTemplateWindow::FitTheForm()
{
    // The waybill panel's resize callback is set before the bottom panel is made, so a call may
    // come too early to lay anything out.
    if (!FBottomPanel)
        return;
    const int formRight = templatePanel->x() + templatePanel->width();
    const int formBottom = templatePanel->y() + templatePanel->height();
    const int labelsTop = std::max(721 - 107 - 22 - 20, formBottom + 8);
    FBottomPanel->move(FBottomPanel->x(), labelsTop);
    templateTree->resize(templateTree->width(), labelsTop - templateTree->y());
    const QSize need(std::max(1101, formRight + 8), std::max(721 - 22 - 20, labelsTop + FBottomPanel->height()));
    centralWidget()->setMinimumSize(need);
    // The window only grows here: one the user made larger keeps its size, and a form that shrinks
    // does not pull it in.
    if (isVisible() && (width() < minimumSizeHint().width() || height() < minimumSizeHint().height()))
        resize(size().expandedTo(minimumSizeHint()));
}

TTemplateWindow::~TTemplateWindow()
{
    // Closing the window on the way out takes the focus from an edit: its
    // handlers must not run on a window that is half gone.
    for (QObject *edit : {static_cast<QObject *>(paperWidthEdit), static_cast<QObject *>(paperHeightEdit),
                          static_cast<QObject *>(printerBox->lineEdit())})
        disconnect(edit, nullptr, this, nullptr);
}

// Needs the actions to exist already, so the constructor calls it late. The menus reuse the same
// action objects, which keeps their enabled state in step with the buttons.
void TTemplateWindow::BuildMenu()
{
    QMenu *backup = menuBar()->addMenu(QStringLiteral("数据备份"));
    backup->addAction(backupAction);
    backup->addAction(restoreAction);
    QMenu *system = menuBar()->addMenu(QStringLiteral("系统设置"));
    system->addAction(importSheetAction);
    system->addAction(importCategoriesAction);
    // The dialog is looked up when the item is chosen, not when the menu is built; raise() brings
    // it forward if it is already open behind another window.
    passwordAction = system->addAction(QStringLiteral("密码修改"), this, [] {
        if (TPasswordDialog *form = AppForms().passwordDialog) {
            form->show();
            form->raise();
        }
    });
    // close() passes through closeEvent, so leaving this way also asks about unsaved changes.
    exitAction = system->addAction(QStringLiteral("退出"), this, [this] { close(); });
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    aboutAction = help->addAction(QStringLiteral("关于"), this, [this] { ShowAppAbout(this); });
    // The maker's pages have no address here: shown, but not offered.
    help->addAction(QStringLiteral("问题反馈"))->setEnabled(false);
    help->addAction(QStringLiteral("官方主页"))->setEnabled(false);
}

// A number outside the array gives null instead of reading past its end, so callers have to test
// the result.
QLineEdit *TTemplateWindow::FieldEdit(int fieldNumber) const
{
    if (fieldNumber < 0 || fieldNumber >= int(FEdits.size()))
        return nullptr;
    return FEdits[size_t(fieldNumber)];
}

void TTemplateWindow::ShowError(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtError, mbOK, this);
}

// Spontaneous show events come from the window system, for example on restoring a minimised
// window. They are left out because a reload then would replace field positions not yet saved.
void TTemplateWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        AppPlaceOnScreen(this);
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Reload();
}

void TTemplateWindow::closeEvent(QCloseEvent *event)
{
    // False means the user cancelled or the save failed; in both cases the window stays open with
    // the changes intact.
    if (!ConfirmLeavingTemplate()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Minimising arrives as a spontaneous event and is skipped. On a real hide the print window, if
// open, rereads its tree to pick up what was changed here.
void TTemplateWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    TPrintWindow *print = AppForms().printWindow;
    if (print && print->isVisible() && print->treeUtil)
        print->treeUtil->FillTree();
}

// Hands the window's own widgets, as pointers, to the helpers that fill them. The edits go by
// address, so a helper works on the real array; the order must match the members of
// TTemplateWindowParts.
TTemplateWindowParts TTemplateWindow::Parts()
{
    return {this,         statusBar,      webPanel,        templateTree,  &FEdits,
            printerBox,   paperWidthEdit, paperHeightEdit, waybillPanel.get()};
}

// Names are appended without a check for duplicates, so the callers empty both boxes first.
void TTemplateWindow::AddCustomer(const QString &name, bool sender)
{
    (sender ? senderBox : recipientBox)->addItem(name);
}

// Runs on each real showing of the window and replaces the tree helper with a new one. Code that
// keeps node pointers across this call would point at old items, hence the callback that forgets
// the node being renamed.
void TTemplateWindow::Reload()
{
    recipientBox->clear();
    senderBox->clear();
    TDataModule *data = AppForms().dataModule;
    treeUtil = ShowTemplateWindow(
        Parts(), FDatabase, data ? &data->workQuery : nullptr, iniFile,
        [this](int64_t, const QString &name, bool sender) { AddCustomer(name, sender); },
        [this] {
            // The nodes are new: none is being renamed.
            FEditingNode = nullptr;
            // A node gone from the table leaves nothing selected: the labels
            // then name none, so that nothing is added under a node that is
            // not the selected one.
            if (!templateTree->currentItem())
                for (QLabel *l : {nodeCaptionLabel, nodeIdLabel, parentCaptionLabel, parentIdLabel})
                    l->setText(QStringLiteral("请选择"));
        });
    // Loads for whichever node is selected after the refill, and thereby renews the snapshot that
    // later comparisons rely on.
    LoadSelectedTemplate();
}

// Called after a category was added, renamed, moved, deleted or imported, so that an open print
// window does not go on offering the old tree.
void TTemplateWindow::TreeChanged()
{
    TPrintWindow *print = AppForms().printWindow;
    if (print && print->isVisible() && print->treeUtil)
        print->treeUtil->FillTree();
}

// Empties the window without asking about changes. An id of -1 means that no node is shown, and
// HasUnsavedTemplate then reports nothing to save.
void TTemplateWindow::ResetSession()
{
    FShownNodeId = -1;
    FHasPicture = false;
    FPictureBytes.clear();
    pictureFile.clear();
    pictureChosen = false;
    waybillPanel->SetPicture(QImage());
    {
        // Clearing the tree changes the current item, which would otherwise start the leave
        // question and a template load in the middle of the reset.
        const QSignalBlocker quiet(templateTree);
        templateTree->clear();
    }
    for (QLabel *l : {nodeCaptionLabel, nodeIdLabel, parentCaptionLabel, parentIdLabel})
        l->setText(QStringLiteral("请选择"));
    recipientBox->clear();
    senderBox->clear();
}

void TTemplateWindow::ReloadCustomers()
{
    TDataModule *data = AppForms().dataModule;
    // Returns before the boxes are cleared, so without a data module they keep the names they
    // have.
    if (!data)
        return;
    recipientBox->clear();
    senderBox->clear();
    LoadCustomerNames(Parts(), FDatabase, &data->workQuery,
                      [this](int64_t, const QString &name, bool sender) { AddCustomer(name, sender); });
}

void TTemplateWindow::ShowNodeLabels()
{
    QTreeWidgetItem *node = templateTree->currentItem();
    // With no current node the labels keep their text; callers that need the placeholder set it
    // themselves.
    if (!node || !treeUtil)
        return;
    const TNodeData data = treeUtil->NodeData(node);
    nodeCaptionLabel->setText(data.Caption);
    nodeIdLabel->setText(QString::number(data.Id));
    // A top-level node has a null parent here, so NodeData has to go on accepting null.
    const TNodeData parent = treeUtil->NodeData(node->parent());
    parentCaptionLabel->setText(parent.Caption);
    parentIdLabel->setText(QString::number(parent.Id));
}

void TTemplateWindow::ShowSelectedNode()
{
    ShowNodeLabels();
    LoadSelectedTemplate();
}

// Brings the panel in line with the selected node. A row that is found is shown; a node without
// one gets an explanatory text, unless a picture was chosen beforehand for it; with no node and no
// row the picture stays untouched. A failed read changes nothing but the selection, which returns
// to the node still shown.
void TTemplateWindow::LoadSelectedTemplate()
{
    // Having no selection, which may come back negative, is read as id 0; whether a node is really
    // shown is decided separately below through the current item.
    const int id = treeUtil ? std::max(treeUtil->SelectedNodeId(), 0) : 0;
    std::optional<TTemplateRow> row;
    try {
        row = FDatabase.LoadTemplate(id);
    } catch (const Exception &e) {
        // The panel keeps what it shows, and the tree says whose it is.
        SelectShownNode();
        ShowError(FDatabase.ErrorMessage(e));
        return;
    }
    // The old id is kept because the new one overwrites it at once, and a branch below must know
    // whether a node was shown when the picture was chosen.
    const int shownBefore = FShownNodeId;
    FShownNodeId = treeUtil && templateTree->currentItem() ? id : -1;
    if (row) {
        FPictureBytes = ShowTemplateRow(Parts(), *row);
        FHasPicture = true;
    } else if (FShownNodeId >= 0 && pictureChosen && shownBefore < 0) {
        // A picture chosen while no courier was shown is for the one chosen
        // now: it stays, not yet saved.
        NoteTemplateStored();
        // Leaves before pictureChosen is cleared: positions and sizes count as stored, but the
        // picture keeps the template marked as unsaved.
        return;
    } else if (FShownNodeId >= 0) {
        // A node without a template shows none: the picture of the node
        // shown before is neither designed nor saved under its name.
        FHasPicture = false;
        FPictureBytes.clear();
        // Forgetting the file name matters for saving: StoreTemplate gives a new row the last
        // chosen file, which would otherwise be another courier's scan.
        pictureFile.clear();
        // The root holds the couriers; it is not one.
        waybillPanel->ShowNoTemplate(
            id == 0 ? QStringLiteral("“%1”是全部快递的总分类。请在它下面选择一个快递，或输入标题后按“添加快递”。")
                          .arg(treeUtil->SelectedNodeCaption())
                    : QStringLiteral("“%1”还没有快递单模板，请用“修改底图”选择快递单图片。").arg(treeUtil->SelectedNodeCaption()));
    }
    pictureChosen = false;
    NoteTemplateStored();
}

// Takes the present field positions and paper texts as the saved state. The picture flag is not
// touched, since one caller wants it to stay set.
void TTemplateWindow::NoteTemplateStored()
{
    for (const int n : AppFieldNumbers)
        FStoredPlaces[size_t(n)] = FEdits[size_t(n)]->pos();
    FStoredWidth = paperWidthEdit->text();
    FStoredHeight = paperHeightEdit->text();
}

// Compares with the snapshot instead of recording edits, so a field dragged from x 86 to 100 and
// back to 86 counts as unchanged. Sizes are compared as text: 210 retyped as 210.0 does count as a
// change.
bool TTemplateWindow::HasUnsavedTemplate() const
{
    if (FShownNodeId < 0)
        return false;
    if (pictureChosen || paperWidthEdit->text() != FStoredWidth || paperHeightEdit->text() != FStoredHeight)
        return true;
    for (const int n : AppFieldNumbers)
        if (FEdits[size_t(n)]->pos() != FStoredPlaces[size_t(n)])
            return true;
    return false;
}

// Puts the selection back on the node whose template the panel shows, or clears it if there is
// none. Signals are blocked because this runs inside the selection handler and would otherwise
// start it again.
void TTemplateWindow::SelectShownNode()
{
    const QSignalBlocker quiet(templateTree);
    QTreeWidgetItem *shown = FShownNodeId >= 0 ? TTreeUtils::FindTreeNode(templateTree, FShownNodeId) : nullptr;
    templateTree->setCurrentItem(shown);
    if (!shown)
        templateTree->clearSelection();
    ShowNodeLabels();
}

// True means the caller may go on: nothing was unsaved, it was saved, or the user gave it up.
// False means cancelled or not saved, with the selection already returned to the shown node.
bool TTemplateWindow::ConfirmLeavingTemplate()
{
    if (!treeUtil || !HasUnsavedTemplate())
        return true;
    QTreeWidgetItem *shown = TTreeUtils::FindTreeNode(templateTree, FShownNodeId);
    // The node has left the tree, so there is nothing the changes could be saved under.
    if (!shown)
        return true;
    const QString question = QStringLiteral("“%1”的快递单模板已修改（字段位置、纸张大小或底图），要保存吗？")
                                 .arg(treeUtil->NodeData(shown).Caption);
    switch (DQMessageBox(question, Prompt, mtConfirmation, mbYes | mbNo | mbCancel, this)) {
    case mrYes:
        // Saved under the shown node, not the current one: on a selection change the tree already
        // points at the new node, and its row would be overwritten.
        if (StoreTemplate(shown))
            return true;
        break;
    case mrNo:
        // Dropped: nothing of it stays as unsaved.
        pictureChosen = false;
        // The fields stay where they were dragged; they merely become the new reference, so the
        // question is not put twice. The next load replaces them.
        NoteTemplateStored();
        return true;
    default:
        break;
    }
    SelectShownNode();
    return false;
}

// Nothing of the window's state changes until the file has passed all checks, so cancelling or
// picking a bad file leaves the present picture in place. The choice is not written to the
// database here.
bool TTemplateWindow::ChoosePicture()
{
    QString fileName;
    if (!DQUi().FileDialogs->OpenFile(this, QStringLiteral("请选择相应的图片文件"),
                                      QStringLiteral("图片(*.JPG *.jpg *.jpeg *.JPEG)"), fileName))
        return false;
    // Kept absolute: the program may run from another folder next time.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    QByteArray bytes;
    QString error;
    if (!ReadJpegFile(absolute, bytes, error)) {
        ShowError(error);
        return false;
    }
    QImage image;
    // The result needs no test, because ReadJpegFile has just decoded the same bytes.
    DecodeWaybillJpeg(bytes, image, error);
    pictureFile = absolute;
    pictureChosen = true;
    FPictureBytes = bytes;
    // A scan whose file says its resolution shows at its true size: the
    // paper takes that size.
    if (const std::optional<QSizeF> size = WaybillPictureMillimetres(image)) {
        // A picture without a stated resolution skips this and leaves the sizes already typed in.
        paperWidthEdit->setText(TDBValue(size->width()).AsString());
        paperHeightEdit->setText(TDBValue(size->height()).AsString());
    }
    // The panel takes the paper's size, as a saved template shows and
    // prints it: fields placed over the picture now stay where they print.
    waybillPanel->SetPicture(image);
    waybillPanel->ApplyPaperSize();
    FHasPicture = true;
    return true;
}

// The picture is asked for before the node is added, so cancelling the file dialog does not leave
// a new courier without a scan.
void TTemplateWindow::AddCourier()
{
    if (!treeUtil)
        return;
    if (captionEdit->text().isEmpty()) {
        DQMessageBox(QStringLiteral("输入快递名称"), AppMessageCaption(), mtInformation, mbOK, this);
        captionEdit->setFocus();
        return;
    }
    if (!ChoosePicture())
        return;
    if (!treeUtil->AddNode(captionEdit->text(), templateTree->currentItem()))
        return;
    TreeChanged();
    // The new courier becomes the selected node with the scan just chosen
    // on the panel: "保存数据 " then saves to it, never over the courier that
    // was selected before. Its (empty) template is not loaded, which would
    // take the chosen picture away.
    if (QTreeWidgetItem *added = treeUtil->LastAdded()) {
        {
            // With signals on, this change would count the fresh picture as unsaved work of the
            // old courier and ask about it, then load the empty template.
            const QSignalBlocker quiet(templateTree);
            templateTree->setCurrentItem(added);
        }
        // The panel is the new courier's now, unsaved until "保存数据 ".
        FShownNodeId = treeUtil->NodeData(added).Id;
        FEditingNode = nullptr;
        ShowNodeLabels();
    }
}

// Unlike a courier, a subcategory needs no picture, and the caption goes to AddChildNode as typed,
// without a check for empty text here.
void TTemplateWindow::AddChildCategory()
{
    if (treeUtil && treeUtil->AddChildNode(captionEdit->text(), templateTree->currentItem()))
        TreeChanged();
}

void TTemplateWindow::StartRename()
{
    QTreeWidgetItem *node = templateTree->currentItem();
    if (!node)
        return;
    // Changing the flags itself fires itemChanged. The node is marked only afterwards, or the
    // rename would be taken as finished before the editor opens.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    FEditingNode = node;
    templateTree->editItem(node, 0);
}

void TTemplateWindow::FinishRename(QTreeWidgetItem *node)
{
    // Cleared first, since both the flag change below and a caption put back after a failure fire
    // itemChanged and would enter this method again.
    FEditingNode = nullptr;
    if (!node || !treeUtil)
        return;
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // A failed rename puts back the caption the table holds.
    if (treeUtil->RenameNode(node->text(0), node)) {
        ShowNodeLabels();
        TreeChanged();
    }
}

void TTemplateWindow::DeleteNode()
{
    QTreeWidgetItem *node = templateTree->currentItem();
    if (!node || !treeUtil)
        return;
    const QString question = QStringLiteral("你确认要删除\"%1\"吗?").arg(treeUtil->NodeData(node).Caption);
    if (DQMessageBox(question, Prompt, mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    // A template deleted with its node is not asked about afterwards.
    bool shownGoes = false;
    // Climbs from the shown node towards the root looking for the node to be deleted. If courier C
    // under category B is shown and B is deleted, the first step compares C, the second finds B,
    // so C's template goes too.
    for (QTreeWidgetItem *up = TTreeUtils::FindTreeNode(templateTree, FShownNodeId); up && !shownGoes; up = up->parent())
        shownGoes = up == node;
    const int shownBefore = FShownNodeId;
    // Must happen before the delete: removing the item changes the current one, and the handler
    // would then ask to save a template whose node is going. If the delete is refused or throws,
    // the old id returns and the unsaved changes count again.
    if (shownGoes)
        FShownNodeId = -1;
    try {
        if (treeUtil->DeleteNode(node))
            TreeChanged();
        else
            FShownNodeId = shownBefore;
    } catch (const Exception &e) {
        FShownNodeId = shownBefore;
        DQMessageBox(e.Message(), Prompt, mtWarning, mbOK, this);
    }
}

// Called from the tree's drop handler, with target as the new parent.
void TTemplateWindow::MoveNodeOnto(QTreeWidgetItem *target)
{
    QTreeWidgetItem *node = templateTree->currentItem();
    if (!target || !node || !treeUtil)
        return;
    if (DQMessageBox(QStringLiteral("您确认要移动分类吗？"), Prompt, mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    if (treeUtil->MoveNode(treeUtil->NodeData(target).Id, node)) {
        // The item was not moved on screen, so the tree is rebuilt from the table to show the new
        // place.
        treeUtil->FillTree();
        TreeChanged();
    }
}

void TTemplateWindow::ChangePicture()
{
    // The result is not needed: ChoosePicture reports a bad file itself, and a good one waits as
    // unsaved until the template is stored.
    ChoosePicture();
}

void TTemplateWindow::SaveTemplate()
{
    if (!treeUtil || !templateTree->currentItem())
        return;
    // StoreTemplate has already shown its own error, so no second message follows.
    if (!StoreTemplate(templateTree->currentItem()))
        return;
    DQMessageBox(QStringLiteral("保存模板成功"), AppMessageCaption(), mtInformation, mbOK, this);
    // Reading the row back shows what the table now holds, not what the panel believed it sent.
    LoadSelectedTemplate();
}

// Writes positions, paper size and, where needed, the picture to the row of node. The caller makes
// sure that the tree helper exists. On false the error has been shown, and the template still
// counts as unsaved.
bool TTemplateWindow::StoreTemplate(QTreeWidgetItem *node)
{
    const int64_t id = treeUtil->NodeData(node).Id;
    TTemplateRow row;
    double width = 0;
    double height = 0;
    // Checked before the fields are read or moved, so a bad size stops the save with nothing
    // altered; a good one comes back as numbers in width and height.
    if (TAppResult paper = CheckWaybillPaper(paperWidthEdit->text(), paperHeightEdit->text(), width, height);
        !paper.Ok) {
        ShowError(paper.Message);
        return false;
    }
    // A size typed but not yet taken: the fields move with the picture to
    // it first, so the row stores them where the clerk sees them.
    waybillPanel->ApplyPaperSize();
    row.Width = width;
    row.Height = height;
    for (const int n : AppFieldNumbers) {
        // x() and y() are pixels within the template panel, which is why the paper size had to be
        // applied first.
        row.Fields[size_t(n)].Left = FEdits[size_t(n)]->x();
        row.Fields[size_t(n)].Top = FEdits[size_t(n)]->y();
    }
    try {
        // A row keeps its stored picture unless another was chosen; a new
        // row takes the picture chosen last (the one the user sees).
        const bool exists = FDatabase.LoadTemplate(id).has_value();
        // An existing row sends a picture only if a new one was chosen, so moving a field does not
        // need the scan's file any more. A new row sends one whenever a file name is known, even
        // with the flag off.
        if (exists ? pictureChosen : !pictureFile.isEmpty()) {
            QByteArray bytes;
            QString error;
            // Read afresh from disk. If the file was moved since it was chosen, the save ends
            // here, before anything is written.
            if (!ReadJpegFile(pictureFile, bytes, error)) {
                ShowError(error);
                return false;
            }
            row.Picture = bytes;
        }
        FDatabase.SaveTemplate(id, row);
    } catch (const Exception &e) {
        ShowError(FDatabase.ErrorMessage(e));
        return false;
    }
    // Reached only after the row was written, so a failed save goes on being reported as unsaved.
    pictureChosen = false;
    NoteTemplateStored();
    // The print window prints this courier as saved, not as it was.
    if (TPrintWindow *print = AppForms().printWindow)
        print->TemplateSaved(id);
    return true;
}

// Designs with what the panel shows now, including positions and sizes not yet saved; nothing is
// stored to the courier's row here.
void TTemplateWindow::DesignWaybill()
{
    if (!FHasPicture) {
        DQMessageBox(QStringLiteral("请选择快递模板"), AppMessageCaption(), mtWarning, mbOK, this);
        return;
    }
    TDataModule *data = AppForms().dataModule;
    if (!data)
        return;
    TWaybillRequest request =
        WaybillRequestFromEdits(FEdits, true, FPictureBytes, paperWidthEdit->text(), paperHeightEdit->text());
    // The designer's page setup shows the paper of the waybills' printer.
    request.Printer = printerBox->currentText();
    // The report's template file is looked up from the folder that holds the database.
    const QString folder = QFileInfo(FDatabase.DatabaseFile()).absolutePath();
    TAppResult result;
    try {
        result = FillWaybillReport(*data->report, WaybillTemplateFile(folder), request, false);
    } catch (const Exception &e) {
        // An exception is turned into an ordinary failed result, so both kinds of failure leave
        // through the one message below.
        result = {false, e.Message()};
    }
    if (!result.Ok) {
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
        return;
    }
    // Objects the template load skipped are said before designing.
    if (!data->report->LoadWarnings().isEmpty())
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
    data->report->DesignReport();
}

void TTemplateWindow::StorePrinterChoice()
{
    // Without a settings file there is nowhere to keep the choice.
    if (iniFile.isEmpty())
        return;
    // editingFinished also fires when the box merely loses the focus, so this can run with a name
    // that has not changed.
    ChoosePrinterForWaybills(this, FDatabase, iniFile, printerBox->currentText());
}

// Lets the field edits be dragged over the picture. Press and release are noted and passed on, so
// a click still gives the edit its focus; moves during a drag are kept from it. One set of drag
// members is enough, because the mouse holds one edit at a time.
bool TTemplateWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || edit->parentWidget() != templatePanel)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        dragging = true;
        // The grip point is kept in the edit's own coordinates, the same system the move events
        // use.
        dragX = p.x();
        dragY = p.y();
        break;
    }
    case QEvent::MouseMove:
        if (dragging) {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Shifts the edit by the distance from the grip point. An edit at x 86 gripped at 10
            // with the mouse now at 25 goes to 86 + 25 - 10 = 101, which puts the grip under the
            // mouse again; dragX therefore stays as it is during the drag.
            edit->move(edit->x() + p.x() - dragX, edit->y() + p.y() - dragY);
            // The edit follows the mouse instead of selecting text.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        dragging = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

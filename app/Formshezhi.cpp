/*
 * Lets the user keep a tree of waybill templates, lay out each one's fields over a picture of the
 * form and open the report designer on it. Selecting a node loads its row into the panel; dragging
 * an edit or choosing a picture changes only the window until Button6Click writes the row.
 * TreeUtil, made when the window is shown, carries out the tree changes in the table, so handlers
 * test it before use. Pending picture state lives in jpgFilename, xiupic and FPictureBytes, and
 * each load clears xiupic.
 */
#include "app/Formshezhi.h"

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
#include "app/Formpassedit.h"
#include "app/TemplatePanel.h"
#include "app/WaybillPrint.h"
#include "app/WebPanel.h"
#include "app/formmain.h"
#include "app/formshuju.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/DQReport.h"

namespace {

struct TEditPlace
{
    // Used as the slot in FEdits and in the object name: field 9 becomes Edit9. The numbers skip 7
    // and 8, so code walking the edits must not assume an unbroken run.
    int Field;
    int Left, Top, Width;
};

// The twelve field edits: field number, place on the panel until a
// template is loaded.
const TEditPlace EditPlaces[] = {
    {1, 86, 61, 193},  {2, 89, 144, 121},  {3, 89, 195, 105},  {4, 344, 61, 201},
    {5, 344, 144, 121}, {6, 344, 195, 121}, {9, 89, 248, 121},  {10, 344, 248, 121},
    {11, 86, 104, 177}, {12, 344, 104, 177}, {13, 644, 61, 93}, {14, 644, 104, 93},
};

const QString Prompt = QStringLiteral("提示");

// Reads a chosen picture file and checks that it is a JPEG.
bool ReadJpegFile(const QString &fileName, QByteArray &bytes, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("图片文件“%1”无法读出：%2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    // The caller gets the file's own bytes, not a re-encoded picture. They are set before the
    // check, so they mean something only when the function returns true.
    bytes = file.readAll();
    // Decoded only to prove the bytes are a picture; the image itself is dropped on return.
    QImage image;
    QString why;
    if (!DecodeWaybillJpeg(bytes, image, why)) {
        error = QStringLiteral("图片文件“%1”不是有效的JPG图片：%2").arg(QDir::toNativeSeparators(fileName), why);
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

QPushButton *AddButton(const QString &text, QWidget *parent, int x, int y, int w)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(x, y, w, 25);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------
// The tree

TTemplateTree::TTemplateTree(Tsheji *owner, QWidget *parent) : QTreeWidget(parent), FOwner(owner)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

void TTemplateTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that began in this tree are taken, as a drop is handled as a move of the current
    // node.
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base class is not called, so its per-item checks do not run: empty space and every node
// count as possible targets, and the decision falls at the drop.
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
    // Null when the drop lands on empty space; TreeView1DragDrop then does nothing.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The table decides; the refill shows the result. Qt must not move
    // the item itself.
    event->setDropAction(Qt::IgnoreAction);
    // The event is accepted yet reports no action. The drag started by the view sees no
    // MoveAction, and so the view does not delete the dragged item afterwards.
    event->accept();
    FOwner->TreeView1DragDrop(target);
}

// ---------------------------------------------------------------------------
// The window

Tsheji::Tsheji(TAppDatabase &database, QWidget *parent) : QMainWindow(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("sheji"));
    setWindowTitle(QStringLiteral("快递单设计"));
    auto *central = new QWidget(this);
    central->setMinimumSize(1101, 721 - 22 - 20);
    setCentralWidget(central);

    acAdd = new QAction(QStringLiteral("添加分类"), this);
    connect(acAdd, &QAction::triggered, this, [this] { acAddExecute(); });
    acAddChild = new QAction(QStringLiteral("添加子分类"), this);
    connect(acAddChild, &QAction::triggered, this, [this] { acAddChildExecute(); });
    acEdit = new QAction(QStringLiteral("编辑分类"), this);
    connect(acEdit, &QAction::triggered, this, [this] { acEditExecute(); });
    acDelete = new QAction(QStringLiteral("删除分类"), this);
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    lisshua = new QAction(QStringLiteral("刷新list"), this);
    connect(lisshua, &QAction::triggered, this, [this] { lisshuaExecute(); });
    beifen = new QAction(QStringLiteral("备份"), this);
    huifu = new QAction(QStringLiteral("恢复备份"), this);
    daochu = new QAction(QStringLiteral("导出"), this);
    daoru = new QAction(QStringLiteral("导入"), this);
    daoexcl = new QAction(QStringLiteral("导入数据"), this);
    daofenlei = new QAction(QStringLiteral("导入分类"), this);
    // They stay disabled until TAppImportExport has connected them, at the end of this
    // constructor.
    for (QAction *a : {beifen, huifu, daochu, daoru, daoexcl, daofenlei})
        a->setEnabled(false);

    // Top bar, first row.
    Panel1 = new QWidget(central);
    Panel1->setGeometry(0, 0, 1101, 81);
    Label2 = AddLabel(QStringLiteral("请输入标题:"), Panel1, 8, 12);
    edtCaption = new QLineEdit(Panel1);
    edtCaption->setGeometry(80, 8, 121, 23);
    btnAdd = AddButton(QStringLiteral("添加快递"), Panel1, 208, 7, 75);
    // The button triggers the action instead of calling the handler, so button and context menu
    // share one path and one enabled state.
    connect(btnAdd, &QPushButton::clicked, acAdd, &QAction::trigger);
    btnAddChild = AddButton(acAddChild->text(), Panel1, 288, 7, 75);
    connect(btnAddChild, &QPushButton::clicked, acAddChild, &QAction::trigger);
    Button5 = AddButton(QStringLiteral("修改底图 "), Panel1, 368, 7, 75);
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    Button6 = AddButton(QStringLiteral("保存数据 "), Panel1, 448, 7, 75);
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    AddLabel(QStringLiteral("导出格式："), Panel1, 532, 12);
    RadioButton1 = new QRadioButton(QStringLiteral("CVS"), Panel1);
    RadioButton1->move(600, 10);
    RadioButton2 = new QRadioButton(QStringLiteral("XML"), Panel1);
    RadioButton2->move(650, 10);
    // Both radio buttons share the parent Panel1, which makes them exclusive; XML is the format
    // until the user picks the other.
    RadioButton2->setChecked(true);
    Button7 = AddButton(QStringLiteral("设计快递单 "), Panel1, 705, 7, 85);
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    BitBtn2 = AddButton(daochu->text(), Panel1, 795, 7, 60);
    connect(BitBtn2, &QPushButton::clicked, daochu, &QAction::trigger);
    Button2 = AddButton(daoru->text(), Panel1, 860, 7, 60);
    connect(Button2, &QPushButton::clicked, daoru, &QAction::trigger);
    // These two buttons mirror their actions: off at first, then switched on by the changed signal
    // when TAppImportExport enables the actions.
    for (auto [button, action] : {std::pair{BitBtn2, daochu}, std::pair{Button2, daoru}}) {
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [b = button, a = action] { b->setEnabled(a->isEnabled()); });
    }

    // Second row.
    AddLabel(QStringLiteral("快递单宽高："), Panel1, 8, 50);
    AddLabel(QStringLiteral("宽："), Panel1, 90, 50);
    Edit15 = new QLineEdit(QStringLiteral("210"), Panel1);
    Edit15->setGeometry(115, 46, 45, 23);
    AddLabel(QStringLiteral("MM     高："), Panel1, 165, 50);
    Edit16 = new QLineEdit(QStringLiteral("120"), Panel1);
    Edit16->setGeometry(235, 46, 45, 23);
    AddLabel(QStringLiteral("MM "), Panel1, 285, 50);
    AddLabel(QStringLiteral("选择打印机： "), Panel1, 320, 50);
    ComboBox4 = new QComboBox(Panel1);
    ComboBox4->setEditable(true);
    ComboBox4->setGeometry(405, 46, 200, 23);
    // An editable box needs both signals: activated for a pick from the list, editingFinished for
    // a typed name. Neither fires when code fills the box, so loading the printers stores no
    // choice.
    connect(ComboBox4, &QComboBox::activated, this, [this](int) { ComboBox4Change(); });
    connect(ComboBox4->lineEdit(), &QLineEdit::editingFinished, this, [this] { ComboBox4Change(); });
    AddLabel(QStringLiteral("选择收件人： "), Panel1, 615, 50);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setGeometry(700, 46, 150, 23);
    AddLabel(QStringLiteral("发件人："), Panel1, 860, 50);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setGeometry(915, 46, 150, 23);

    // Left: the tree.
    TreeView1 = new TTemplateTree(this, central);
    // The height comes to 491, so the tree ends at 81 + 491 = 572, just where the bottom panel
    // begins. Change the two together.
    TreeView1->setGeometry(0, 81, 201, 721 - 81 - 107 - 22 - 20);
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    TreeView1->addActions({acAdd, acAddChild, acEdit, separator, acDelete});
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        // Moving to another node drops a pending rename, so that a later change is not taken for
        // its result.
        FEditingNode = nullptr;
        TreeView1Change();
    });
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        // itemChanged also fires when code sets a text or a flag; only the node under rename may
        // pass.
        if (item == FEditingNode)
            TreeView1Edited(item);
    });

    // Middle: the template panel.
    Panel2 = new QWidget(central);
    Panel2->setGeometry(201, 80, 878, 409);
    Panel2->setAutoFillBackground(true);
    Image1 = new QLabel(Panel2);
    Image1->setGeometry(1, 1, 872, 400);
    Image1->setAlignment(Qt::AlignCenter);
    for (const TEditPlace &place : EditPlaces) {
        // Created after Image1 with the same parent, so the edits lie above the picture.
        auto *edit = new QLineEdit(FieldCaption(place.Field), Panel2);
        edit->setObjectName(QStringLiteral("Edit%1").arg(place.Field));
        edit->setGeometry(place.Left, place.Top, place.Width, 21);
        // The filter lets eventFilter turn mouse movement over the edit into dragging it.
        edit->installEventFilter(this);
        FEdits[size_t(place.Field)] = edit;
    }

    // Bottom: the node's labels and the maker's page.
    auto *panel3 = new QWidget(central);
    panel3->setGeometry(201, 721 - 107 - 22 - 20, 900, 107);
    AddLabel(QStringLiteral("分类名称："), panel3, 16, 16);
    lblNodeCaption = AddLabel(QStringLiteral("请选择"), panel3, 90, 16);
    AddLabel(QStringLiteral("分类编号："), panel3, 16, 48);
    lblNodeIndex = AddLabel(QStringLiteral("请选择"), panel3, 90, 48);
    AddLabel(QStringLiteral("上级分类："), panel3, 260, 16);
    lblParentCaption = AddLabel(QStringLiteral("请选择"), panel3, 334, 16);
    AddLabel(QStringLiteral("上级编号："), panel3, 260, 48);
    lblParentIndex = AddLabel(QStringLiteral("请选择"), panel3, 334, 48);
    for (QLabel *l : {lblNodeCaption, lblNodeIndex, lblParentCaption, lblParentIndex})
        l->setMinimumWidth(150);
    WebBrowser1 = new TWebPanel(panel3);
    WebBrowser1->move(900 - 80, 16);

    StatusBar1 = new TAppStatusBar({70, 100, 200, 50, 50}, this);
    setStatusBar(StatusBar1);
    // The braces fill TImportExportControls by position, so their order must match the struct:
    // swapping the two radio buttons, for instance, would swap the formats. The query is looked up
    // when an export runs, because the data module may not exist yet.
    ImportExport = new TAppImportExport(
        this, database, {beifen, huifu, daochu, daoru, daoexcl, daofenlei, RadioButton1, RadioButton2},
        [] { return AppForms().shuju ? &AppForms().shuju->FDQuery1 : nullptr; },
        [this] {
            // Before the window's first show there is no tree helper and nothing to refill.
            if (TreeUtil)
                TreeUtil->FillTree();
        });
    // Comes after all actions are made, since the menus take the same action objects.
    BuildMenu();
    adjustSize();
}

Tsheji::~Tsheji() = default;

void Tsheji::BuildMenu()
{
    QMenu *backup = menuBar()->addMenu(QStringLiteral("数据备份"));
    backup->addAction(beifen);
    backup->addAction(huifu);
    QMenu *system = menuBar()->addMenu(QStringLiteral("系统设置"));
    system->addAction(daoexcl);
    system->addAction(daofenlei);
    PasswordAction = system->addAction(QStringLiteral("密码修改"), this, [] {
        // The form is looked up at the click, not when the menu is built, and the entry does
        // nothing while there is none.
        if (Tpassedit *form = AppForms().passedit) {
            form->show();
            form->raise();
        }
    });
    // Only hides this window; the program goes on, and hideEvent passes tree changes to the print
    // window.
    ExitAction = system->addAction(QStringLiteral("退出"), this, [this] { hide(); });
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    // The maker's pages have no address here: these entries open nothing.
    help->addAction(QStringLiteral("关于"));
    help->addAction(QStringLiteral("问题反馈"));
    help->addAction(QStringLiteral("官方主页"));
}

// Returns null for a number outside the array; a number inside it gives whatever the slot holds.
QLineEdit *Tsheji::FieldEdit(int fieldNumber) const
{
    if (fieldNumber < 0 || fieldNumber >= int(FEdits.size()))
        return nullptr;
    return FEdits[size_t(fieldNumber)];
}

void Tsheji::ShowError(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtError, mbOK, this);
}

void Tsheji::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Skips show events from the window system, such as a return from the minimized state, which
    // would otherwise reload everything and lose unsaved positions.
    if (!event->spontaneous())
        FormShow();
}

void Tsheji::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Minimizing hides the window spontaneously and is no reason to refresh the other one.
    if (event->spontaneous())
        return;
    Tmaindy *print = AppForms().maindy;
    // Categories may have changed here, so a print window already on screen gets its tree
    // refilled.
    if (print && print->isVisible() && print->TreeUtil)
        print->TreeUtil->FillTree();
}

TTemplateWindowParts Tsheji::Parts()
{
    // Filled by position, so the order must follow TTemplateWindowParts. It hands out pointers to
    // the live widgets, so the shared template functions act directly on this window.
    return {this, StatusBar1, WebBrowser1, TreeView1, &FEdits, ComboBox4, Edit15, Edit16, Panel2, Image1};
}

void Tsheji::AddCustomer(const QString &name, bool sender)
{
    (sender ? ComboBox2 : ComboBox1)->addItem(name);
}

void Tsheji::FormShow()
{
    // AddCustomer only appends, so without clearing first each further show would list the
    // customers again.
    ComboBox1->clear();
    ComboBox2->clear();
    Tshuju *shuju = AppForms().shuju;
    // Makes the tree helper and fills the window in one call. Without a data module the query is
    // null.
    TreeUtil = ShowTemplateWindow(Parts(), FDatabase, shuju ? &shuju->FDQuery1 : nullptr, FileName,
                                  [this](int64_t, const QString &name, bool sender) { AddCustomer(name, sender); });
    // Loads the row for the current selection now that TreeUtil is set; signals raised while the
    // tree was being filled came before this assignment.
    lisshuaExecute();
}

void Tsheji::ReloadCustomers()
{
    Tshuju *shuju = AppForms().shuju;
    // Leaves before the lists are cleared, so without a data module the names on show stay.
    if (!shuju)
        return;
    ComboBox1->clear();
    ComboBox2->clear();
    LoadCustomerNames(Parts(), FDatabase, &shuju->FDQuery1,
                      [this](int64_t, const QString &name, bool sender) { AddCustomer(name, sender); });
}

void Tsheji::ShowNodeLabels()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // With no current node the labels keep their last text.
    if (!node || !TreeUtil)
        return;
    const TNodeData data = TreeUtil->getTreeNodeData(node);
    lblNodeCaption->setText(data.Caption);
    lblNodeIndex->setText(QString::number(data.Index));
    const TNodeData parent = TreeUtil->getTreeNodeData(node->parent());
    lblParentCaption->setText(parent.Caption);
    lblParentIndex->setText(QString::number(parent.Index));
}

void Tsheji::TreeView1Change()
{
    ShowNodeLabels();
    lisshuaExecute();
}

void Tsheji::lisshuaExecute()
{
    // A negative index, as when no node is selected, becomes 0: -1 loads row 0, while 7 loads row
    // 7.
    const int id = TreeUtil ? std::max(TreeUtil->getSelNodeIndex(), 0) : 0;
    std::optional<TTemplateRow> row;
    try {
        row = FDatabase.LoadTemplate(id);
    } catch (const Exception &e) {
        // Cleared on failure as well, so a picture chosen for the earlier node is not saved into
        // another existing row. jpgFilename stays, because a new node's first save reads it.
        xiupic = false;
        ShowError(e.Message());
        return;
    }
    // A node without a stored row leaves the panel, the positions and the picture as they were,
    // which gives a new template a starting layout.
    if (row) {
        // The bytes are kept beside the shown picture because Button7Click passes them to the
        // report.
        FPictureBytes = ShowTemplateRow(Parts(), *row);
        FHasPicture = true;
    }
    xiupic = false;
}

bool Tsheji::ChoosePicture()
{
    QString fileName;
    if (!DQUi().FileDialogs->OpenFile(this, QStringLiteral("请选择相应的图片文件"),
                                      QStringLiteral("图片(*.JPG *.jpg *.jpeg *.JPEG)"), fileName))
        return false;
    // Kept absolute: the program may run from another folder next time.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    QByteArray bytes;
    QString error;
    // Checked before any member changes, so a cancelled or unreadable choice leaves the previous
    // picture fully in place.
    if (!ReadJpegFile(absolute, bytes, error)) {
        ShowError(error);
        return false;
    }
    QImage image;
    // ReadJpegFile discards its image, so the same bytes are decoded once more for display; they
    // have just passed that decoding.
    DecodeWaybillJpeg(bytes, image, error);
    // The path is for Button6Click, which reads the file again on saving; xiupic marks that an
    // existing row should get the new picture.
    jpgFilename = absolute;
    xiupic = true;
    FPictureBytes = bytes;
    // The panel takes the paper's size, as a saved template shows and
    // prints it: fields placed over the picture now stay where they print.
    SizePanelForPaper(Parts());
    ShowWaybillImage(Image1, image);
    FHasPicture = true;
    return true;
}

void Tsheji::acAddExecute()
{
    if (!TreeUtil)
        return;
    if (edtCaption->text().isEmpty()) {
        DQMessageBox(QStringLiteral("输入快递名称"), AppMessageCaption(), mtInformation, mbOK, this);
        edtCaption->setFocus();
        return;
    }
    // The picture comes before the node: cancelling the dialog or choosing a bad file adds nothing
    // to the tree.
    if (!ChoosePicture())
        return;
    TreeUtil->AddNode(edtCaption->text(), TreeView1->currentItem());
}

void Tsheji::acAddChildExecute()
{
    if (TreeUtil)
        TreeUtil->AddChildNode(edtCaption->text(), TreeView1->currentItem());
}

void Tsheji::acEditExecute()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node)
        return;
    // Nodes are editable only during a rename, so a plain double click does not start one. Setting
    // the flag itself raises itemChanged, so FEditingNode must be set after it, or the rename
    // would end before it began.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    FEditingNode = node;
    TreeView1->editItem(node, 0);
}

void Tsheji::TreeView1Edited(QTreeWidgetItem *node)
{
    // Cleared first, because the flag change below and any caption put back raise itemChanged
    // again and would re-enter this method.
    FEditingNode = nullptr;
    if (!node || !TreeUtil)
        return;
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    // A failed rename puts back the caption the table holds.
    if (TreeUtil->ModifyNodeCaption(node->text(0), node))
        ShowNodeLabels();
}

void Tsheji::acDeleteExecute()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || !TreeUtil)
        return;
    // The caption comes from the node's data, not from the text drawn in the tree.
    const QString question = QStringLiteral("你确认要删除\"%1\"吗?").arg(TreeUtil->getTreeNodeData(node).Caption);
    if (DQMessageBox(question, Prompt, mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    try {
        TreeUtil->DeleteTree(node);
    } catch (const Exception &e) {
        DQMessageBox(e.Message(), Prompt, mtWarning, mbOK, this);
    }
}

void Tsheji::TreeView1DragDrop(QTreeWidgetItem *target)
{
    // The dragged node is the current one, since pressing the mouse on it to start the drag
    // selects it.
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!target || !node || !TreeUtil)
        return;
    if (DQMessageBox(QStringLiteral("您确认要移动分类吗？"), Prompt, mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    // The target's index becomes the node's parent: dropped on a node with index 7, it gets parent
    // 7. The tree is refilled only if the table took the change, so a refused move leaves it as it
    // was.
    if (TreeUtil->ModifyNodePID(TreeUtil->getTreeNodeData(target).Index, node))
        TreeUtil->FillTree();
}

void Tsheji::Button5Click()
{
    // Stores nothing yet; the picture reaches the table with Button6Click.
    ChoosePicture();
}

void Tsheji::Button6Click()
{
    if (!TreeUtil || !TreeView1->currentItem())
        return;
    const int64_t id = TreeUtil->getTreeNodeData(TreeView1->currentItem()).Index;
    TTemplateRow row;
    double width = 0;
    double height = 0;
    // The paper size is checked before anything is read or written, so a bad width or height
    // leaves the stored row alone.
    if (TAppResult paper = CheckWaybillPaper(Edit15->text(), Edit16->text(), width, height); !paper.Ok) {
        ShowError(paper.Message);
        return;
    }
    row.Width = width;
    row.Height = height;
    // The position of an edit on the panel is what gets stored. The slots are used without a null
    // test, so each number in AppFieldNumbers needs an entry in EditPlaces.
    for (const int n : AppFieldNumbers) {
        row.Fields[size_t(n)].Left = FEdits[size_t(n)]->x();
        row.Fields[size_t(n)].Top = FEdits[size_t(n)]->y();
    }
    try {
        // A row keeps its stored picture unless another was chosen; a new
        // row takes the picture chosen last (the one the user sees).
        const bool exists = FDatabase.LoadTemplate(id).has_value();
        // For an existing row xiupic decides, so moving fields alone does not touch the picture.
        // For a new row xiupic may already have been cleared by the load that follows selecting
        // the node, so a remembered path is enough.
        if (exists ? xiupic : !jpgFilename.isEmpty()) {
            QByteArray bytes;
            QString error;
            // The file is read again now and may have been moved or altered since it was chosen;
            // then the whole save stops with the reason.
            if (!ReadJpegFile(jpgFilename, bytes, error)) {
                ShowError(error);
                return;
            }
            row.Picture = bytes;
        }
        FDatabase.SaveTemplate(id, row);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    DQMessageBox(QStringLiteral("保存模板成功"), AppMessageCaption(), mtInformation, mbOK, this);
    // Reloading shows what was stored and clears xiupic, so saving again does not write the
    // picture a second time.
    lisshuaExecute();
}

void Tsheji::Button7Click()
{
    if (!FHasPicture) {
        DQMessageBox(QStringLiteral("请选择快递模板"), AppMessageCaption(), mtWarning, mbOK, this);
        return;
    }
    Tshuju *shuju = AppForms().shuju;
    if (!shuju)
        return;
    // Built from the window as it stands, so unsaved positions, sizes and a newly chosen picture
    // reach the designer too.
    const TWaybillRequest request = WaybillRequestFromEdits(FEdits, true, FPictureBytes, Edit15->text(), Edit16->text());
    // The report template is looked for relative to the database file's folder, not the program's
    // current folder.
    const QString folder = QFileInfo(FDatabase.DatabaseFile()).absolutePath();
    TAppResult result;
    try {
        result = FillWaybillReport(*shuju->DQReport1, WaybillTemplateFile(folder), request, false);
    } catch (const Exception &e) {
        // An exception becomes a failed result, so both kinds of failure end in the one message
        // below.
        result = {false, e.Message()};
    }
    if (!result.Ok) {
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
        return;
    }
    // Tested before DesignReport, so that a program without a registered designer explains itself.
    if (!DQDesignerClass) {
        DQMessageBox(QStringLiteral("报表设计器尚不可用，无法设计快递单。"), AppMessageCaption(), mtInformation,
                     mbOK, this);
        return;
    }
    shuju->DQReport1->DesignReport();
}

void Tsheji::ComboBox4Change()
{
    // Without a file name there is nowhere to keep the choice, so it is ignored silently.
    if (FileName.isEmpty())
        return;
    try {
        SavePrinterChoice(FileName, ComboBox4->currentText());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

bool Tsheji::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the field edits on the template panel can be dragged; everything else goes to the base
    // class.
    if (!edit || edit->parentWidget() != Panel2)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Remembers the grip point inside the edit. The press still goes on to the edit, which
        // takes the focus as usual.
        moveFlag = true;
        OX = p.x();
        OY = p.y();
        break;
    }
    case QEvent::MouseMove:
        if (moveFlag) {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Positions are relative to the edit, so the grip point is taken off: an edit at x 86
            // gripped at 10 with the mouse now at 14 moves to 86 + 14 - 10 = 90. The mouse is then
            // at 10 within the edit again, so OX and OY need no update.
            edit->move(edit->x() + p.x() - OX, edit->y() + p.y() - OY);
            // The edit follows the mouse instead of selecting text.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Ends the drag where the edit stands. Nothing is stored yet; Button6Click reads the
        // position from the widget.
        moveFlag = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

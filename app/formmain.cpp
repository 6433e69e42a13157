/*
 * Builds the print window in code and turns what it holds into a waybill report. Showing the
 * window fills the template tree and the customer lists; a tree node then loads a template into
 * the panel, and a picked sender or recipient loads addresses into the grid. Activating a grid row
 * copies that address into the field edits and triggers the print action, which reads the edits as
 * they stand. FEdits, indexed by field number, links these steps, and the queries come from the
 * shared Tshuju form: FDQuery4 feeds the grid, FDQuery1 the lists and the single address.
 */
#include "app/formmain.h"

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
#include "app/Formpassedit.h"
#include "app/Formshezhi.h"
#include "app/TemplatePanel.h"
#include "app/WaybillPreview.h"
#include "app/WaybillPrint.h"
#include "app/WebPanel.h"
#include "app/formkehusr.h"
#include "app/formshuju.h"
#include "platform/widgets/UiServices.h"

namespace {

struct TEditPlace
{
    // Also the index into FEdits. Button1Click uses the slots of AppFieldNumbers without a null
    // check, so each number listed there needs a row in this table.
    int Field;
    int Left, Top, Width;
};

// The twelve field edits: field number, place on the panel until a
// template is chosen.
const TEditPlace EditPlaces[] = {
    {1, 86, 61, 193},  {2, 86, 131, 83},  {3, 86, 160, 83},  {4, 344, 61, 201},
    {5, 344, 131, 76}, {6, 344, 158, 76}, {9, 86, 200, 83},  {10, 344, 200, 76},
    {11, 86, 104, 83}, {12, 344, 104, 76}, {13, 596, 61, 93}, {14, 596, 104, 93},
};

} // namespace

// The widgets belong to their Qt parents, so the raw member pointers are not deleted by hand. The
// two tab pages start without a parent and get one from addTab.
Tmaindy::Tmaindy(TAppDatabase &database, QWidget *parent) : QMainWindow(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("maindy"));
    setWindowTitle(QStringLiteral("溪栎快递打印"));
    auto *central = new QWidget(this);
    // The client area holds top bar, tree, template panel and grid.
    central->setMinimumSize(1163, 695);
    setCentralWidget(central);

    // The actions come first because the button, the grid and BuildMenu below attach to them.
    dayin = new QAction(QStringLiteral("打印快递单"), this);
    connect(dayin, &QAction::triggered, this, [this] { dayinExecute(); });
    chuansj = new QAction(QStringLiteral("打印"), this);
    connect(chuansj, &QAction::triggered, this, [this] { chuansjExecute(); });

    // Top bar.
    Panel2 = new QWidget(central);
    Panel2->setGeometry(0, 0, 1163, 35);
    auto *label9 = new QLabel(QStringLiteral("快递单长宽："), Panel2);
    label9->move(8, 10);
    auto *label7 = new QLabel(QStringLiteral("宽："), Panel2);
    label7->move(90, 10);
    Edit15 = new QLineEdit(QStringLiteral("210"), Panel2);
    Edit15->setGeometry(115, 6, 45, 21);
    auto *label1 = new QLabel(QStringLiteral("高："), Panel2);
    label1->move(168, 10);
    Edit16 = new QLineEdit(QStringLiteral("120"), Panel2);
    Edit16->setGeometry(193, 6, 45, 21);
    auto *label10 = new QLabel(QStringLiteral("选择打印机： "), Panel2);
    label10->move(255, 10);
    ComboBox4 = new QComboBox(Panel2);
    ComboBox4->setEditable(true);
    ComboBox4->setGeometry(340, 6, 200, 22);
    Button7 = new QPushButton(dayin->text(), Panel2);
    Button7->setGeometry(550, 4, 100, 26);
    connect(Button7, &QPushButton::clicked, dayin, &QAction::trigger);
    Button1 = new QPushButton(QStringLiteral("换字体"), Panel2);
    Button1->setGeometry(660, 4, 75, 26);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto *label12 = new QLabel(QStringLiteral("发件人："), Panel2);
    label12->move(750, 10);
    ComboBox2 = new QComboBox(Panel2);
    ComboBox2->setGeometry(805, 6, 180, 22);
    // activated is emitted for a user's choice only, so filling the box or setting its index from
    // code loads no addresses.
    connect(ComboBox2, &QComboBox::activated, this, [this](int) { ComboBox2Click(); });

    // Left: template tree and recipients.
    PageControl1 = new QTabWidget(central);
    PageControl1->setGeometry(0, 41, 297, 648);
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    PageControl1->addTab(TreeView1, QStringLiteral("快递单模板"));
    CheckListBox1 = new QListWidget;
    PageControl1->addTab(CheckListBox1, QStringLiteral("收件人"));
    // Unlike the click signals, this one also fires for keyboard moves and for changes made from
    // code, so the slot must cope with a tree that is still being filled.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
    connect(CheckListBox1, &QListWidget::itemClicked, this, [this] { CheckListBox1Click(); });

    // Middle: the template panel.
    Panel1 = new QWidget(central);
    Panel1->setGeometry(303, 41, 804, 519);
    Panel1->setAutoFillBackground(true);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(0, 0, 804, 519);
    Image1->setAlignment(Qt::AlignCenter);
    for (const TEditPlace &place : EditPlaces) {
        auto *edit = new QLineEdit(FieldCaption(place.Field), Panel1);
        // Edit n shows field n.
        edit->setObjectName(QStringLiteral("Edit%1").arg(place.Field));
        edit->setGeometry(place.Left, place.Top, place.Width, 21);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        edit->setFont(font);
        // Slots 0, 7 and 8 have no row in the table and stay null.
        FEdits[size_t(place.Field)] = edit;
    }
    WebBrowser1 = new TWebPanel(Panel1);
    // Keeps the web panel 70 pixels from the right and bottom edges: with a panel of 804 by 519 it
    // lands at 734, 449.
    WebBrowser1->move(Panel1->width() - 70, Panel1->height() - 70);

    // Below: the address grid.
    DBGrid1 = new QTableWidget(central);
    DBGrid1->setGeometry(303, 572, 804, 117);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addAction(chuansj);
    // Double click and context menu go through the same action, so both copy the address and
    // print.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, chuansj, [this](int, int) { chuansj->trigger(); });

    StatusBar1 = new TAppStatusBar({70, 100, 200, 50, 50}, this);
    setStatusBar(StatusBar1);
    BuildMenu();
    // Runs last so that the menu bar and status bar count towards the size, on top of the central
    // widget's minimum.
    adjustSize();
}

Tmaindy::~Tmaindy() = default;

// The entries look up the other windows at the moment of the click instead of capturing them here.
// Those windows may therefore be created after this one, and a missing one makes the click do
// nothing.
void Tmaindy::BuildMenu()
{
    QMenu *print = menuBar()->addMenu(QStringLiteral("打印"));
    print->addAction(dayin);

    QMenu *templates = menuBar()->addMenu(QStringLiteral("模板管理"));
    DesignAction = templates->addAction(QStringLiteral("设计模板"), this, [] {
        if (Tsheji *window = AppForms().sheji) {
            window->show();
            window->raise();
        }
    });

    QMenu *addresses = menuBar()->addMenu(QStringLiteral("地址维护"));
    SenderAddressesAction = addresses->addAction(QStringLiteral("发件人地址"), this, [] {
        if (Tkehuweihu *book = AppForms().kehuweihu) {
            book->checkbox1->setChecked(true);
            book->show();
            book->raise();
        }
    });
    RecipientAddressesAction = addresses->addAction(QStringLiteral("收件人地址"), this, [] {
        if (Tkehuweihu *book = AppForms().kehuweihu) {
            book->checkbox1->setChecked(false);
            book->show();
            book->raise();
        }
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    // The maker's pages have no address here: "关于" and "官网" open nothing.
    help->addAction(QStringLiteral("关于"));
    help->addAction(QStringLiteral("官网"));
    HelpAction = help->addAction(QStringLiteral("使用说明"), this, [this] {
        // The help text sits beside the database file: a database D:/app/data.db gives
        // D:/app/说明文档.txt.
        const QString file = QFileInfo(FDatabase.DatabaseFile()).dir().filePath(QStringLiteral("说明文档.txt"));
        if (AppDesktop().OpenDocument)
            AppDesktop().OpenDocument(file);
    });
    QMenu *data = help->addMenu(QStringLiteral("数据维护"));
    PasswordAction = data->addAction(QStringLiteral("密码修改"), this, [] {
        if (Tpassedit *form = AppForms().passedit) {
            form->show();
            form->raise();
        }
    });
}

QLineEdit *Tmaindy::FieldEdit(int fieldNumber) const
{
    // Bounds check for the array of 15: -1 and 15 give null here, while 7 passes and gives null
    // from its empty slot.
    if (fieldNumber < 0 || fieldNumber >= int(FEdits.size()))
        return nullptr;
    return FEdits[size_t(fieldNumber)];
}

QString Tmaindy::TemplateFile() const
{
    // Resolved against the database's folder, not the working directory: D:/app/data.db gives
    // D:/app/dqf/Frwobelidan.dqf.
    return QDir(QFileInfo(FDatabase.DatabaseFile()).absolutePath()).filePath(QStringLiteral("dqf/Frwobelidan.dqf"));
}

void Tmaindy::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the user's choices, which FormShow would clear.
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tmaindy::ShowError(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtError, mbOK, this);
}

TTemplateWindowParts Tmaindy::Parts()
{
    // The values are matched by position, so their order must follow the members of
    // TTemplateWindowParts. The edits go in as a pointer to the array, so helpers work on this
    // window's own edits.
    return {this, StatusBar1, WebBrowser1, TreeView1, &FEdits, ComboBox4, Edit15, Edit16, Panel1, Image1};
}

// Callback for the customer loaders, called for one customer at a time. A sender keeps only the
// name, a recipient also the id; the address lookups in this window go by name for both.
void Tmaindy::AddCustomer(int64_t id, const QString &name, bool sender)
{
    if (sender) {
        ComboBox2->addItem(name);
        return;
    }
    auto *item = new QListWidgetItem(name);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only once the item has a check state; the flag alone shows none.
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    CheckListBox1->addItem(item);
}

void Tmaindy::FormShow()
{
    // AddCustomer only appends, so without clearing, each further show would list the customers
    // twice.
    CheckListBox1->clear();
    ComboBox2->clear();
    Tshuju *shuju = AppForms().shuju;
    // TreeUtil is assigned only after the call returns. On the first show it is still null while
    // the tree fills, and TreeView1Change returns early on that.
    TreeUtil = ShowTemplateWindow(Parts(), FDatabase, shuju ? &shuju->FDQuery1 : nullptr, FileName,
                                  [this](int64_t id, const QString &name, bool sender) { AddCustomer(id, name, sender); });
    // Adding to an empty combo box makes the first entry current. Index -1 undoes that, so no
    // sender looks chosen before the user picks one.
    ComboBox2->setCurrentIndex(-1);
}

void Tmaindy::ReloadCustomers()
{
    Tshuju *shuju = AppForms().shuju;
    if (!shuju)
        return;
    // The lists change under the user's eyes: the chosen sender and the
    // recipient in focus stay chosen while they still exist.
    const QString sender = ComboBox2->currentIndex() >= 0 ? ComboBox2->currentText() : QString();
    const QString recipient = CheckListBox1->currentItem() ? CheckListBox1->currentItem()->text() : QString();
    {
        // Both widgets stay silent until the inner block ends, so no listener sees the half-filled
        // lists. The address grid is not touched by the reload.
        const QSignalBlocker blockSenders(ComboBox2);
        const QSignalBlocker blockRecipients(CheckListBox1);
        CheckListBox1->clear();
        ComboBox2->clear();
        LoadCustomerNames(Parts(), FDatabase, &shuju->FDQuery1,
                          [this](int64_t id, const QString &name, bool isSender) { AddCustomer(id, name, isSender); });
        // findText gives -1 for a name that has gone, which leaves the box without a choice. Of
        // several equal names the first is taken.
        ComboBox2->setCurrentIndex(sender.isEmpty() ? -1 : ComboBox2->findText(sender));
        const QList<QListWidgetItem *> found = CheckListBox1->findItems(recipient, Qt::MatchExactly);
        if (!recipient.isEmpty() && !found.isEmpty())
            CheckListBox1->setCurrentItem(found.first());
    }
}

void Tmaindy::TreeView1Change()
{
    if (!TreeUtil)
        return;
    // A negative node index is looked up as id 0. When no row comes back, the window keeps the
    // template and picture it had.
    const int id = std::max(TreeUtil->getSelNodeIndex(), 0);
    std::optional<TTemplateRow> row;
    try {
        row = FDatabase.LoadTemplate(id);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!row)
        return;
    // The bytes are kept because dayinExecute passes them into the print request later.
    FPictureBytes = ShowTemplateRow(Parts(), *row);
    FHasPicture = true;
    // Placed again from the panel's current size, in case the template changed it.
    WebBrowser1->move(Panel1->width() - 70, Panel1->height() - 70);
}

void Tmaindy::ShowAddresses(const QString &name, bool senders)
{
    Tshuju *shuju = AppForms().shuju;
    if (!shuju)
        return;
    TDBQuery &query = shuju->FDQuery4;
    query.Close();
    query.SetSQL(QString());
    // Emptied before the query runs, so after a failure the grid does not show the previous
    // customer's addresses under the new choice.
    DBGrid1->clearContents();
    DBGrid1->setRowCount(0);
    try {
        FDatabase.OpenCustomerAddresses(query, name);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    DBGrid1->setColumnCount(query.FieldCount());
    QStringList titles;
    for (int i = 0; i < query.FieldCount(); ++i)
        titles << query.Fields(i).FieldName();
    const QStringList shown = {senders ? QStringLiteral("发件人") : QStringLiteral("收件人"),
                               QStringLiteral("公司"), QStringLiteral("地区"), QStringLiteral("邮编"),
                               QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("地址"),
                               QStringLiteral("备注")};
    // The first two columns keep their query names; column 2 gets the sender or recipient title
    // and column 9 the last one. The second condition stops early when the query has fewer
    // columns.
    for (int i = 0; i < shown.size() && i + 2 < titles.size(); ++i)
        titles[i + 2] = shown[i];
    DBGrid1->setHorizontalHeaderLabels(titles);
    const int widths[] = {0, 0, 80, 90, 40, 50, 90, 90, 250, 150};
    for (int i = 0; i < query.FieldCount() && i < 10; ++i) {
        DBGrid1->setColumnWidth(i, widths[i]);
        // Width 0 hides columns 0 and 1. They must still be filled, because chuansjExecute reads
        // the kind from column 0 and the address id from column 1.
        DBGrid1->setColumnHidden(i, widths[i] == 0);
    }
    DBGrid1->setRowCount(query.RecordCount());
    int row = 0;
    // The rows must already exist when setItem is called; the table then owns the items.
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int col = 0; col < query.FieldCount(); ++col)
            DBGrid1->setItem(row, col, new QTableWidgetItem(query.Fields(col).AsString()));
    // Column 2 is the first visible one. With a current row set, the print action of the grid
    // works at once; an empty result leaves no row and that action returns.
    if (row > 0)
        DBGrid1->setCurrentCell(0, 2);
}

void Tmaindy::CheckListBox1Click()
{
    // A click on the empty part of the list selects nothing: nothing to show.
    QListWidgetItem *item = CheckListBox1->currentItem();
    if (!item)
        return;
    ShowAddresses(item->text(), false);
}

void Tmaindy::ComboBox2Click()
{
    if (ComboBox2->currentIndex() < 0)
        return;
    ShowAddresses(ComboBox2->currentText(), true);
}

void Tmaindy::Button1Click()
{
    // Field 1 stands for all twelve as the dialog's starting font. Without a ChooseFont hook the
    // click counts as cancelled.
    QFont font = FEdits[1]->font();
    const bool chosen = AppDesktop().ChooseFont ? AppDesktop().ChooseFont(this, font) : false;
    if (!chosen)
        return;
    for (const int n : AppFieldNumbers)
        FEdits[size_t(n)]->setFont(font);
}

void Tmaindy::chuansjExecute()
{
    Tshuju *shuju = AppForms().shuju;
    const int row = DBGrid1->currentRow();
    // Without a current row, or with a missing cell in the two hidden columns, there is no address
    // to look up.
    if (!shuju || row < 0 || !DBGrid1->item(row, 1) || !DBGrid1->item(row, 0))
        return;
    TDBQuery &query = shuju->FDQuery1;
    try {
        query.Close();
        query.SetSQL(QString());
        // The address is read again by its id, so the edits get the stored values and not the
        // grid's texts. If the row has been deleted meanwhile, the empty result ends the action
        // without printing.
        FDatabase.OpenAddress(query, DBGrid1->item(row, 1)->text().toLongLong());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (query.IsEmpty())
        return;
    auto text = [&query](const char *column) { return query.FieldByName(QString::fromLatin1(column)).AsString(); };
    // Column 0 decides which half of the waybill is filled. With "0" the name goes to field 5 and
    // the address to field 4; any other value sends them to fields 2 and 1. The other half keeps
    // its text, so a sender and a recipient can be filled in one after the other.
    if (DBGrid1->item(row, 0)->text().trimmed() == QLatin1String("0")) {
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
    // The trigger runs dayinExecute directly, so this must stay after the copying for the report
    // to get the new texts.
    dayin->trigger();
}

void Tmaindy::dayinExecute()
{
    Tshuju *shuju = AppForms().shuju;
    if (!shuju)
        return;
    // Takes the edits' current texts, including anything typed by hand, and the paper width and
    // height as text.
    const TWaybillRequest request =
        WaybillRequestFromEdits(FEdits, FHasPicture, FPictureBytes, Edit15->text(), Edit16->text());
    // The default preview lives on the stack until this method ends. One set through SetPreview
    // takes its place and is not owned here, so it must outlive the print.
    TWaybillReportPreview reportPreview;
    IWaybillPreview &preview = FPreview ? *FPreview : reportPreview;
    TAppResult result;
    try {
        result = RunWaybillPrint(*shuju->DQReport1, TemplateFile(), request, preview);
    } catch (const Exception &e) {
        // An exception becomes a failed result, so both kinds of failure reach the user through
        // the one message below.
        result = {false, e.Message()};
    }
    if (!result.Ok)
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
}

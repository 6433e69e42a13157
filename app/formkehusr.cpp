/*
 * Runs the address book window: the upper grid lists the senders or the recipients, the lower one
 * the addresses of one customer, and the edits hold the address being worked on. str1 says whose
 * addresses are listed, while FLoadedCustomer and FLoadedAddress say which records a save writes
 * over; the two can differ. Every change is written through FDatabase first and the grids are then
 * read again. Rows come through queries of the shared shuju window, so without it nothing is
 * loaded. Reloading the customers forgets the loaded ids but leaves the text in the edits.
 */
#include "app/formkehusr.h"

#include <QHeaderView>
#include <QShowEvent>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/Formshezhi.h"
#include "app/formmain.h"
#include "app/formshuju.h"
#include "platform/core/Exception.h"
#include "platform/widgets/UiServices.h"

namespace {

QString ModeName(bool sender)
{
    return sender ? QStringLiteral("发件人") : QStringLiteral("收件人");
}

// Shows the rows of an open query; a width of 0 hides the column, an empty
// title keeps the column's name.
void FillGrid(QTableWidget *grid, TDBQuery &query, const QStringList &titles, const std::vector<int> &widths)
{
    grid->clearContents();
    grid->setColumnCount(query.FieldCount());
    QStringList headers;
    for (int i = 0; i < query.FieldCount(); ++i)
        headers << (i < titles.size() && !titles[i].isEmpty() ? titles[i] : query.Fields(i).FieldName());
    grid->setHorizontalHeaderLabels(headers);
    // Columns past the end of widths keep the width and visibility they had. Showing is set as
    // well as hiding, because a refill reuses the same columns.
    for (int i = 0; i < query.FieldCount() && size_t(i) < widths.size(); ++i) {
        grid->setColumnHidden(i, widths[size_t(i)] == 0);
        if (widths[size_t(i)] > 0)
            grid->setColumnWidth(i, widths[size_t(i)]);
    }
    // The rows must exist before the loop, as setItem only fills cells inside the table. The grid
    // then owns the items.
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int col = 0; col < query.FieldCount(); ++col)
            grid->setItem(row, col, new QTableWidgetItem(query.Fields(col).AsString()));
    query.First();
    if (row > 0) {
        int shown = 0;
        // The current cell goes to the first visible column: widths starting 0, 0, 80 give column
        // 2. Having a current row matters because GridId reads its ids from there; the bound ends
        // the search at the last column if all are hidden.
        while (shown + 1 < grid->columnCount() && grid->isColumnHidden(shown))
            ++shown;
        grid->setCurrentCell(0, shown);
    }
}

// The print and template windows list the customers by name: they follow
// what the address book changed.
void CustomersChanged()
{
    if (Tmaindy *print = AppForms().maindy; print && print->isVisible())
        print->ReloadCustomers();
    if (Tsheji *design = AppForms().sheji; design && design->isVisible())
        design->ReloadCustomers();
}

void ClearGrid(QTableWidget *grid)
{
    grid->clearContents();
    grid->setRowCount(0);
}

QTableWidget *MakeGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(parent);
    // Without edit triggers a double click is free to load the row into the edits, and cells
    // cannot drift from the database.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // The actions added to the grid become its context menu, so no separate menu is built.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

} // namespace

Tkehuweihu::Tkehuweihu(TAppDatabase &database, QWidget *parent) : QWidget(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("kehuweihu"));
    setWindowTitle(QStringLiteral("客户维护"));
    setFixedSize(908, 640);

    shuaxinAction = new QAction(QStringLiteral("刷新"), this);
    connect(shuaxinAction, &QAction::triggered, this, [this] { shuaxin(); });
    xzlianx = new QAction(QStringLiteral("新增联系人"), this);
    connect(xzlianx, &QAction::triggered, this, [this] { xzlianxExecute(); });
    shanlixi = new QAction(QStringLiteral("删除联系人"), this);
    connect(shanlixi, &QAction::triggered, this, [this] { shanlixiExecute(); });
    xiulianx = new QAction(QStringLiteral("修改联系人"), this);
    connect(xiulianx, &QAction::triggered, this, [this] { xiulianxExecute(); });
    xinzdiz = new QAction(QStringLiteral("新增地址"), this);
    connect(xinzdiz, &QAction::triggered, this, [this] { xinzdizExecute(); });
    // Same caption as xinzdiz but another source for the customer: this one takes it from the
    // current address row, xinzdiz from the current customer row.
    N5 = new QAction(QStringLiteral("新增地址"), this);
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });
    shandiz = new QAction(QStringLiteral("删除地址"), this);
    connect(shandiz, &QAction::triggered, this, [this] { shandizExecute(); });

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 908, 249);

    checkbox1 = new QCheckBox(QStringLiteral("发件人"), Panel1);
    checkbox1->move(16, 12);
    // shuaxin uses Label8 and both grids, which are created further down, so the box must not be
    // toggled before the constructor is through.
    connect(checkbox1, &QCheckBox::toggled, this, [this] { shuaxin(); });

    struct TPlace
    {
        // A reference to the member pointer itself: assigning place.edit in the loop fills Edit8,
        // Edit1 and the others. Only Label8 is kept among the labels, since shuaxin rewrites its
        // text.
        QLineEdit *&edit;
        QLabel **label;
        const char *caption;
        int left, top, width;
    };
    Label8 = nullptr;
    const TPlace places[] = {
        {Edit8, nullptr, "名称：", 16, 44, 220},      {Edit1, &Label8, "发件人", 16, 78, 220},
        {Edit13, nullptr, "邮编 ： ", 16, 112, 220},  {Edit11, nullptr, "地区： ", 16, 146, 220},
        {Edit12, nullptr, "电话 ： ", 16, 180, 220},  {Edit14, nullptr, "手机 ： ", 316, 44, 280},
        {Edit15, nullptr, "地址 ： ", 316, 78, 280},  {Edit16, nullptr, "公司 ： ", 316, 112, 280},
        {Edit2, nullptr, "备注 ： ", 316, 146, 280},
    };
    for (const TPlace &place : places) {
        auto *label = new QLabel(QString::fromUtf8(place.caption), Panel1);
        label->setGeometry(place.left, place.top + 3, 56, 18);
        if (place.label)
            *place.label = label;
        place.edit = new QLineEdit(Panel1);
        // The width in the table covers caption and edit together: left 16 and width 220 put the
        // edit at 74, 162 wide.
        place.edit->setGeometry(place.left + 58, place.top, place.width - 58, 23);
    }
    Edit8->setObjectName(QStringLiteral("Edit8"));

    Button2 = new QPushButton(QStringLiteral("保存"), Panel1);
    Button2->setGeometry(374, 190, 90, 28);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Button1 = new QPushButton(xzlianx->text(), Panel1);
    Button1->setGeometry(474, 190, 110, 28);
    connect(Button1, &QPushButton::clicked, xzlianx, &QAction::trigger);

    DBGrid1 = MakeGrid(Panel1);
    DBGrid1->setGeometry(908 - 281 - 8, 44, 281, 189);
    DBGrid1->addActions({xzlianx, shanlixi, xiulianx, xinzdiz});
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int, int) { DBGrid1CellClick(); });
    // The first click of the pair has already listed the customer's addresses through cellClicked;
    // the double click then loads the customer for editing.
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, xiulianx, [this](int, int) { xiulianx->trigger(); });

    DBGrid2 = MakeGrid(this);
    DBGrid2->setGeometry(0, 249, 908, 640 - 249 - 22);
    DBGrid2->addActions({xzlianx, shandiz, N5});
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid2DblClick(); });

    StatusBar1 = new TAppStatusBar({70, 100, 200, 150, 50}, this);
    StatusBar1->setGeometry(0, 640 - 22, 908, 22);
    StatusBar1->SetPanelText(0, QStringLiteral("当前用户："));
}

Tkehuweihu::~Tkehuweihu() = default;

void Tkehuweihu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Skipping them keeps the loaded ids, so an edit in progress still saves to its own record.
    if (!event->spontaneous())
        FormShow();
}

template <typename F> bool Tkehuweihu::Guarded(F &&step)
{
    // The step runs at once, so lambdas may capture locals by reference. Only Exception and its
    // descendants are reported and turned into false; anything else passes through. Callers test
    // the result before they touch grids or ids that depend on the step.
    try {
        step();
        return true;
    } catch (const Exception &e) {
        DQMessageBox(e.Message(), AppMessageCaption(), mtError, mbOK, this);
        return false;
    }
}

void Tkehuweihu::Tell(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtInformation, mbOK, this);
}

bool Tkehuweihu::Ask(const QString &question)
{
    return DQMessageBox(question, AppMessageCaption(), mtConfirmation, mbYes | mbNo, this) == mrYes;
}

std::optional<int64_t> Tkehuweihu::GridId(const QTableWidget *grid, int column)
{
    // Ids are read back from cell text, and hidden columns hold their text too. Column 0 is the
    // row's own id in both grids, column 1 of the address grid its customer. No current row, an
    // empty cell or text that is no number gives no id.
    const int row = grid->currentRow();
    const QTableWidgetItem *item = row >= 0 ? grid->item(row, column) : nullptr;
    if (!item)
        return std::nullopt;
    bool ok = false;
    const int64_t id = item->text().toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

void Tkehuweihu::FormShow()
{
    FLoadedCustomer.reset();
    FLoadedAddress.reset();
    shuaxin();
}

void Tkehuweihu::shuaxin()
{
    Tshuju *shuju = AppForms().shuju;
    if (!shuju)
        return;
    const bool senders = checkbox1->isChecked();
    TDBQuery &query = shuju->FDQuery2;
    const bool opened = Guarded([&] {
        query.Close();
        query.SetSQL(QString());
        FDatabase.OpenCustomers(query, senders);
    });
    // The title and label follow the check box even when the query failed; the grid then keeps its
    // earlier rows.
    setWindowTitle(senders ? QStringLiteral("发件人地址维护") : QStringLiteral("收件人地址维护"));
    Label8->setText(ModeName(senders));
    // Column 0 must stay the id and column 3 the name, because GridId and shanlixiExecute read
    // them by position.
    if (opened)
        FillGrid(DBGrid1, query, {QString(), QString(), QString(), QStringLiteral("姓名")}, {50, 0, 0, 100});
    // str1 is kept on purpose of the list below: after a switch between senders and recipients,
    // that list can still belong to a customer the upper grid no longer shows.
    FLoadedCustomer.reset();
    FLoadedAddress.reset();
    shua3();
}

void Tkehuweihu::shua3()
{
    Tshuju *shuju = AppForms().shuju;
    // With no customer chosen the address grid is left as it is, not emptied; whoever clears str1
    // must clear the grid as well.
    if (str1.isEmpty() || !shuju)
        return;
    bool ok = false;
    const int64_t customer = str1.toLongLong(&ok);
    if (!ok)
        return;
    TDBQuery &query = shuju->FDQuery3;
    if (!Guarded([&] {
            query.Close();
            query.SetSQL(QString());
            FDatabase.OpenAddressGrid(query, customer);
        }))
        return;
    // The two hidden columns are the address id and the customer id, which the address actions
    // fetch with GridId. Titles and widths go by position, so they must follow the column order of
    // OpenAddressGrid.
    FillGrid(DBGrid2, query,
             {QString(), QString(), QStringLiteral("收件人"), QStringLiteral("公司"), QStringLiteral("地区"),
              QStringLiteral("邮编"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("地址"),
              QStringLiteral("备注")},
             {0, 0, 80, 90, 40, 50, 90, 90, 250, 150});
}

void Tkehuweihu::DBGrid1CellClick()
{
    const std::optional<int64_t> id = GridId(DBGrid1, 0);
    if (!id)
        return;
    str1 = QString::number(*id);
    shua3();
}

TAddress Tkehuweihu::EditedAddress() const
{
    // The values are positional and must pair with the same edits as in ShowAddressInEdits;
    // swapping two would store one field in another's column without any error.
    return TAddress{Edit1->text(),  Edit16->text(), Edit11->text(), Edit13->text(),
                    Edit14->text(), Edit12->text(), Edit15->text(), Edit2->text()};
}

void Tkehuweihu::ShowAddressInEdits(TDBQuery &query)
{
    auto text = [&query](const char *column) { return query.FieldByName(QString::fromLatin1(column)).AsString(); };
    Edit1->setText(text("shname"));
    Edit16->setText(text("gongsi"));
    Edit11->setText(text("diqu"));
    Edit13->setText(text("youbian"));
    // The phone column belongs to the edit captioned 手机, and TEL to the one captioned 电话.
    Edit14->setText(text("phone"));
    Edit12->setText(text("TEL"));
    Edit15->setText(text("address"));
    Edit2->setText(text("beizu"));
}

void Tkehuweihu::ClearAddressEdits()
{
    for (QLineEdit *edit : AddressEdits())
        edit->clear();
}

void Tkehuweihu::xiulianxExecute()
{
    Tshuju *shuju = AppForms().shuju;
    const std::optional<int64_t> id = GridId(DBGrid1, 0);
    if (!shuju || !id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    TDBQuery &query = shuju->FDQuery1;
    Guarded([&] {
        query.Close();
        FDatabase.OpenCustomerForEdit(query, *id);
        // The customer may have gone since the grid was filled; the edits and loaded ids then stay
        // as they were.
        if (query.IsEmpty())
            return;
        // Read now, because the same query is opened again for the addresses and loses this row.
        const QString name = query.FieldByName(QStringLiteral("name")).AsString();
        // With its id, so that saving changes the address shown.
        FDatabase.OpenAddressGrid(query, *id);
        // Edits and ids change only after both queries have opened, so an error leaves the earlier
        // record and its ids together.
        Edit8->setText(name);
        FLoadedCustomer = id;
        if (query.IsEmpty()) {
            FLoadedAddress.reset();
            // Text left from another customer would count as typed in Button2Click and be saved as
            // this customer's address.
            ClearAddressEdits();
        } else {
            // Of several addresses the first row is loaded; another is loaded by double-clicking
            // it in the lower grid.
            FLoadedAddress = query.FieldByName(QStringLiteral("id")).AsInteger();
            ShowAddressInEdits(query);
        }
    });
}

void Tkehuweihu::DBGrid2DblClick()
{
    Tshuju *shuju = AppForms().shuju;
    const std::optional<int64_t> id = GridId(DBGrid2, 0);
    // Taken from the address row, since the customer grid may have a different customer current.
    const std::optional<int64_t> customer = GridId(DBGrid2, 1);
    if (!shuju || !id || !customer)
        return;
    TDBQuery &query = shuju->FDQuery1;
    Guarded([&] {
        query.Close();
        FDatabase.OpenCustomerForEdit(query, *customer);
        const QString name = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("name")).AsString();
        FDatabase.OpenAddress(query, *id);
        if (query.IsEmpty())
            return;
        // The name of the address's own customer, whatever row the customer
        // grid has; saving finds the customer by that name.
        Edit8->setText(name);
        ShowAddressInEdits(query);
        // With no loaded customer, a changed name does not rename the old one: the address is
        // saved under the customer that SaveCustomer returns for the typed name.
        FLoadedCustomer.reset();
        FLoadedAddress = id;
    });
}

void Tkehuweihu::Button2Click()
{
    const QString name = Edit8->text().trimmed();
    if (name.isEmpty()) {
        Edit8->setFocus();
        return;
    }
    const bool sender = checkbox1->isChecked();
    const TAddress address = EditedAddress();
    // A customer without a loaded address and with no address typed is
    // saved alone, not with an empty address.
    bool typed = false;
    for (const QLineEdit *edit : AddressEdits())
        typed = typed || !edit->text().isEmpty();
    // A loaded address is saved even when all its edits were emptied, so clearing its fields takes
    // effect.
    const bool withAddress = FLoadedAddress || typed;
    std::optional<TCustomer> existing;
    // Looked up ahead of the transaction, so that the question below does not wait for an answer
    // while the connection is locked.
    if (!Guarded([&] { existing = FDatabase.FindCustomer(FLoadedCustomer, name); }))
        return;
    // A new customer has no earlier kind to change, so nothing is asked.
    if (existing && existing->Sender != sender &&
        !Ask(QStringLiteral("“%1”现在是%2，要改为%3吗？").arg(existing->Name, ModeName(existing->Sender), ModeName(sender))))
        return;
    int64_t customer = 0;
    const bool saved = Guarded([&] {
        // Customer and address together or not at all.
        TDBConnection &connection = FDatabase.Connection();
        // The lock is declared before the transaction and thus released after it: no other user of
        // the lock gets in before the transaction has ended, whether by commit or by an exception.
        std::lock_guard guard(connection.Lock());
        TDBTransaction transaction(connection);
        // The customer goes first because the address needs its id, which for a new customer is
        // known only now.
        customer = FDatabase.SaveCustomer(FLoadedCustomer, name, sender);
        if (withAddress) {
            if (FLoadedAddress)
                FDatabase.SaveAddress(FLoadedAddress, customer, address);
            else
                FDatabase.AppendAddress(customer, address);
        }
        transaction.Commit();
    });
    if (!saved)
        return;
    // Set before the reload, which ends in shua3 and lists the addresses of str1.
    str1 = QString::number(customer);
    shuaxin();
    // The grid's current customer is the one whose addresses show, so that
    // an address added from its menu goes to that customer.
    for (int row = 0; row < DBGrid1->rowCount(); ++row)
        if (const QTableWidgetItem *item = DBGrid1->item(row, 0); item && item->text() == str1)
            DBGrid1->setCurrentCell(row, 0);
    CustomersChanged();
    Tell(QStringLiteral("保存地址成功"));
}

void Tkehuweihu::xzlianxExecute()
{
    // A new customer starts with a new address too.
    FLoadedCustomer.reset();
    FLoadedAddress.reset();
    // Nothing is written yet and the edits keep their text as a starting point; Button2Click does
    // the saving.
    Tell(QStringLiteral("请修改数据后按保存!"));
}

void Tkehuweihu::shanlixiExecute()
{
    const std::optional<int64_t> id = GridId(DBGrid1, 0);
    if (!id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    // The name is read for the question while the row still exists; a missing cell only leaves it
    // blank.
    const QTableWidgetItem *nameItem = DBGrid1->item(DBGrid1->currentRow(), 3);
    const QString name = nameItem ? nameItem->text() : QString();
    if (!Ask(QStringLiteral("删除联系人“%1”和他的全部地址吗？").arg(name)))
        return;
    if (!Guarded([&] { FDatabase.DeleteCustomer(*id); }))
        return;
    // shua3 returns early on an empty str1, so the rows of the deleted customer are cleared here.
    // If another customer's addresses are listed, they stay.
    if (str1 == QString::number(*id)) {
        str1.clear();
        ClearGrid(DBGrid2);
    }
    shuaxin();
    CustomersChanged();
}

void Tkehuweihu::xinzdizExecute()
{
    const std::optional<int64_t> id = GridId(DBGrid1, 0);
    if (!id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    // The address is stored from the edits as they stand, for the customer current in the grid,
    // whatever name Edit8 shows.
    if (!Guarded([&] { FDatabase.AppendAddress(*id, EditedAddress()); }))
        return;
    str1 = QString::number(*id);
    shua3();
}

void Tkehuweihu::N5Click()
{
    const std::optional<int64_t> customer = GridId(DBGrid2, 1);
    if (!customer) {
        Tell(QStringLiteral("请先选择地址！"));
        return;
    }
    FLoadedAddress.reset();
    // The address goes to the row's customer, so the list read again below is that customer's and
    // shows the new row.
    str1 = QString::number(*customer);
    if (!Guarded([&] { FDatabase.AppendAddress(*customer, EditedAddress()); }))
        return;
    shua3();
    Tell(QStringLiteral("新地址保存成功"));
}

void Tkehuweihu::shandizExecute()
{
    const std::optional<int64_t> id = GridId(DBGrid2, 0);
    const std::optional<int64_t> customer = GridId(DBGrid2, 1);
    if (!id || !customer) {
        Tell(QStringLiteral("请先选择地址！"));
        return;
    }
    if (!Ask(QStringLiteral("删除这个地址吗？")))
        return;
    str1 = QString::number(*customer);
    if (!Guarded([&] { FDatabase.DeleteAddress(*id); }))
        return;
    // If the deleted address was the loaded one, its id must be forgotten, or the next save would
    // aim at a record that is gone. The typed text stays and would be saved as a new address.
    if (FLoadedAddress == id)
        FLoadedAddress.reset();
    shua3();
}

/*
 * Lets the user maintain customers and their addresses: two grids show rows of the data module's
 * queries, and a form edits one customer with one address. FLoadedCustomer and FLoadedAddress tell
 * Save whether to change rows by id or go by the typed name, so code that empties or refills the
 * form has to keep them in step with the edits. shownCustomerId decides what RefreshAddresses
 * loads and is set before it runs. Database steps go through Guarded, and after a successful
 * change the grids are refreshed and CustomersChanged brings the print and template windows up to
 * date.
 */
#include "app/AddressBook.h"

#include <QHeaderView>
#include <QShowEvent>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/TemplateWindow.h"
#include "app/PrintWindow.h"
#include "app/DataModule.h"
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
    // The grid is sized before it is filled: setItem ignores positions outside the current rows
    // and columns. Titles and widths are matched to the query's fields by position, so they follow
    // the column order of the select statement.
    grid->clearContents();
    grid->setColumnCount(query.FieldCount());
    QStringList headers;
    for (int i = 0; i < query.FieldCount(); ++i)
        headers << (i < titles.size() && !titles[i].isEmpty() ? titles[i] : query.Fields(i).FieldName());
    grid->setHorizontalHeaderLabels(headers);
    // A widths list shorter than the field count leaves the remaining columns as they are.
    for (int i = 0; i < query.FieldCount() && size_t(i) < widths.size(); ++i) {
        grid->setColumnHidden(i, widths[size_t(i)] == 0);
        if (widths[size_t(i)] > 0)
            grid->setColumnWidth(i, widths[size_t(i)]);
    }
    grid->setRowCount(query.RecordCount());
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int col = 0; col < query.FieldCount(); ++col)
            grid->setItem(row, col, new QTableWidgetItem(query.Fields(col).AsString()));
    // The loop ran the query to its end; it is left on the first row, the one selected in the grid
    // below.
    query.First();
    if (row > 0) {
        // The current cell goes into the first visible column. With the address widths {0, 0, 80,
        // ...} columns 0 and 1 are skipped and shown becomes 2. A filled grid thus has a current
        // row at once, which GridId needs, while an empty one has none.
        int shown = 0;
        while (shown + 1 < grid->columnCount() && grid->isColumnHidden(shown))
            ++shown;
        grid->setCurrentCell(0, shown);
    }
}

// The print and template windows list the customers by name, and the print
// window a customer's addresses: they follow what the address book changed.
void CustomersChanged()
{
    // A window that does not exist or is not visible is passed over.
    if (TPrintWindow *print = AppForms().printWindow; print && print->isVisible())
        print->ReloadCustomers();
    if (TTemplateWindow *design = AppForms().templateWindow; design && design->isVisible())
        design->ReloadCustomers();
}

void ClearGrid(QTableWidget *grid)
{
    // Columns and headers stay; with no rows left, GridId gives nullopt for this grid.
    grid->clearContents();
    grid->setRowCount(0);
}

QTableWidget *MakeGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // With this policy the right-click menu is made of the actions added to the grid, so the
    // callers' addActions lists are the menus.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

} // namespace

TAddressBook::TAddressBook(TAppDatabase &database, QWidget *parent) : QWidget(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("addressBook"));
    setWindowTitle(QStringLiteral("客户维护"));
    // The size is fixed because the children are placed by absolute coordinates and do not follow
    // a resize.
    setFixedSize(908, 640);

    refreshAction = new QAction(QStringLiteral("刷新"), this);
    connect(refreshAction, &QAction::triggered, this, [this] { RefreshCustomers(); });
    newCustomerAction = new QAction(QStringLiteral("新增联系人"), this);
    connect(newCustomerAction, &QAction::triggered, this, [this] { NewCustomer(); });
    deleteCustomerAction = new QAction(QStringLiteral("删除联系人"), this);
    connect(deleteCustomerAction, &QAction::triggered, this, [this] { DeleteCustomer(); });
    editCustomerAction = new QAction(QStringLiteral("修改联系人"), this);
    connect(editCustomerAction, &QAction::triggered, this, [this] { EditCustomer(); });
    addAddressAction = new QAction(QStringLiteral("新增地址"), this);
    connect(addAddressAction, &QAction::triggered, this, [this] { AddAddressToCustomer(); });
    // Two actions share this caption. addAddressAction takes the customer from the customer grid,
    // this one from the current row of the address grid.
    addAddressFromGridAction = new QAction(QStringLiteral("新增地址"), this);
    connect(addAddressFromGridAction, &QAction::triggered, this, [this] { AddAddressFromGrid(); });
    deleteAddressAction = new QAction(QStringLiteral("删除地址"), this);
    connect(deleteAddressAction, &QAction::triggered, this, [this] { DeleteAddress(); });

    topPanel = new QWidget(this);
    topPanel->setGeometry(0, 0, 908, 249);

    senderCheck = new QCheckBox(QStringLiteral("发件人"), topPanel);
    senderCheck->move(16, 12);
    // toggled also fires when code changes the check box, so setting the mode from another window
    // empties the form just as a click does.
    connect(senderCheck, &QCheckBox::toggled, this, [this] { ModeChanged(); });

    // One labelled edit. The member edit is a reference to the window's own pointer, so the
    // assignment in the loop below sets nameEdit, personEdit and the others themselves.
    struct TPlace
    {
        QLineEdit *&edit;
        QLabel **label;
        const char *caption;
        int left, top, width;
    };
    personLabel = nullptr;
    const TPlace places[] = {
        {nameEdit, nullptr, "名称：", 16, 44, 220},      {personEdit, &personLabel, "发件人", 16, 78, 220},
        {postCodeEdit, nullptr, "邮编 ： ", 16, 112, 220},  {regionEdit, nullptr, "地区： ", 16, 146, 220},
        {telephoneEdit, nullptr, "电话 ： ", 16, 180, 220},  {mobileEdit, nullptr, "手机 ： ", 316, 44, 280},
        {addressEdit, nullptr, "地址 ： ", 316, 78, 280},  {companyEdit, nullptr, "公司 ： ", 316, 112, 280},
        {noteEdit, nullptr, "备注 ： ", 316, 146, 280},
    };
    // The label takes the first 58 pixels of the width. For the name, at left 16, top 44 and width
    // 220, the label stands at (16, 47) and the edit at x 74 with a width of 162. Only the
    // person's label is kept, since RefreshCustomers changes its text with the mode.
    for (const TPlace &place : places) {
        auto *label = new QLabel(QString::fromUtf8(place.caption), topPanel);
        label->setGeometry(place.left, place.top + 3, 56, 18);
        if (place.label)
            *place.label = label;
        place.edit = new QLineEdit(topPanel);
        place.edit->setGeometry(place.left + 58, place.top, place.width - 58, 23);
    }
    nameEdit->setObjectName(QStringLiteral("nameEdit"));

    saveButton = new QPushButton(QStringLiteral("保存"), topPanel);
    saveButton->setGeometry(374, 190, 90, 28);
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    newCustomerButton = new QPushButton(newCustomerAction->text(), topPanel);
    newCustomerButton->setGeometry(474, 190, 110, 28);
    // The button triggers the action instead of calling NewCustomer, so button and menu entry take
    // one path.
    connect(newCustomerButton, &QPushButton::clicked, newCustomerAction, &QAction::trigger);

    customerGrid = MakeGrid(topPanel);
    customerGrid->setGeometry(908 - 281 - 8, 44, 281, 189);
    customerGrid->addActions({newCustomerAction, deleteCustomerAction, editCustomerAction, addAddressAction});
    connect(customerGrid, &QTableWidget::cellClicked, this, [this](int, int) { ShowClickedCustomer(); });
    connect(customerGrid, &QTableWidget::cellDoubleClicked, editCustomerAction,
            [this](int, int) { editCustomerAction->trigger(); });

    addressGrid = MakeGrid(this);
    // The grid fills what the top panel (249) and the status bar (22) leave of the height: 369
    // pixels.
    addressGrid->setGeometry(0, 249, 908, 640 - 249 - 22);
    addressGrid->addActions({newCustomerAction, deleteAddressAction, addAddressFromGridAction});
    connect(addressGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { EditAddress(); });

    statusBar = new TAppStatusBar({70, 100, 200, 150, 50}, this);
    statusBar->setGeometry(0, 640 - 22, 908, 22);
    statusBar->SetPanelText(0, QStringLiteral("当前用户："));
}

TAddressBook::~TAddressBook() = default;

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. They must not reach Reload, which would throw away what the user has typed. The window
// is placed before the base class handles the event and loaded after it.
void TAddressBook::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        AppPlaceOnScreen(this);
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Reload();
}

// A false result means the step stopped somewhere inside, so callers return before they act on its
// results. Only Exception and its descendants are caught; others pass through.
template <typename F> bool TAddressBook::Guarded(F &&step)
{
    try {
        step();
        return true;
    } catch (const Exception &e) {
        DQMessageBox(FDatabase.ErrorMessage(e), AppMessageCaption(), mtError, mbOK, this);
        return false;
    }
}

void TAddressBook::Tell(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtInformation, mbOK, this);
}

bool TAddressBook::Ask(const QString &question)
{
    return DQMessageBox(question, AppMessageCaption(), mtConfirmation, mbYes | mbNo, this) == mrYes;
}

// The id is read back from the cell's text, hidden columns included. It depends on the id columns
// standing where the queries put them: customer id in column 0 of the customer grid, address id
// and customer id in columns 0 and 1 of the address grid.
std::optional<int64_t> TAddressBook::GridId(const QTableWidget *grid, int column)
{
    const int row = grid->currentRow();
    const QTableWidgetItem *item = row >= 0 ? grid->item(row, column) : nullptr;
    if (!item)
        return std::nullopt;
    bool ok = false;
    const int64_t id = item->text().toLongLong(&ok);
    return ok ? std::optional<int64_t>(id) : std::nullopt;
}

void TAddressBook::Reload()
{
    // Each opening starts from an empty form: what the last customer left
    // in the edits would otherwise be saved with the next one.
    ClearForm();
    RefreshCustomers();
}

// Leaves the typed text in the edits but forgets the loaded ids, so a later save goes by the typed
// name until something is loaded again. If the query cannot be opened, the customer grid is not
// refilled.
void TAddressBook::RefreshCustomers()
{
    TDataModule *data = AppForms().dataModule;
    if (!data)
        return;
    const bool senders = senderCheck->isChecked();
    TDBQuery &query = data->customerQuery;
    const bool opened = Guarded([&] {
        query.Close();
        query.SetSQL(QString());
        FDatabase.OpenCustomers(query, senders);
    });
    setWindowTitle(senders ? QStringLiteral("发件人地址维护") : QStringLiteral("收件人地址维护"));
    personLabel->setText(ModeName(senders));
    if (opened)
        FillGrid(customerGrid, query, {QString(), QString(), QString(), QStringLiteral("姓名")}, {50, 0, 0, 100});
    FLoadedCustomer.reset();
    FLoadedAddress.reset();
    // Reloads the addresses of shownCustomerId, which need not be the customer now selected in the
    // grid.
    RefreshAddresses();
}

// With no customer chosen the grid is left untouched rather than emptied; callers that clear
// shownCustomerId therefore call ClearGrid themselves.
void TAddressBook::RefreshAddresses()
{
    TDataModule *data = AppForms().dataModule;
    if (shownCustomerId.isEmpty() || !data)
        return;
    bool ok = false;
    const int64_t customer = shownCustomerId.toLongLong(&ok);
    if (!ok)
        return;
    TDBQuery &query = data->addressQuery;
    if (!Guarded([&] {
            query.Close();
            query.SetSQL(QString());
            FDatabase.OpenAddressGrid(query, customer);
        }))
        return;
    FillGrid(addressGrid, query,
             {QString(), QString(), QStringLiteral("收件人"), QStringLiteral("公司"), QStringLiteral("地区"),
              QStringLiteral("邮编"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("地址"),
              QStringLiteral("备注")},
             {0, 0, 80, 90, 40, 50, 90, 90, 250, 150});
}

void TAddressBook::ShowClickedCustomer()
{
    const std::optional<int64_t> id = GridId(customerGrid, 0);
    if (!id)
        return;
    shownCustomerId = QString::number(*id);
    RefreshAddresses();
}

// The values are given by position and all are strings, so the compiler would not notice two of
// them swapped. The order has to be that of TAddress's members.
TAddress TAddressBook::EditedAddress() const
{
    return TAddress{personEdit->text(),  companyEdit->text(), regionEdit->text(), postCodeEdit->text(),
                    mobileEdit->text(), telephoneEdit->text(), addressEdit->text(), noteEdit->text()};
}

// The query must stand on a row. Its select list has to contain these eight columns, as those of
// OpenAddress and OpenAddressGrid do.
void TAddressBook::ShowAddressInEdits(TDBQuery &query)
{
    auto text = [&query](const char *column) { return query.FieldByName(QString::fromLatin1(column)).AsString(); };
    personEdit->setText(text("shname"));
    companyEdit->setText(text("gongsi"));
    regionEdit->setText(text("diqu"));
    postCodeEdit->setText(text("youbian"));
    mobileEdit->setText(text("phone"));
    telephoneEdit->setText(text("TEL"));
    addressEdit->setText(text("address"));
    noteEdit->setText(text("beizu"));
}

void TAddressBook::ClearAddressEdits()
{
    for (QLineEdit *edit : AddressEdits())
        edit->clear();
}

// Reads the customer and then its addresses through the one shared work query. The form is changed
// only after both have opened, so a failure or a customer that has vanished leaves the form as it
// was.
void TAddressBook::EditCustomer()
{
    TDataModule *data = AppForms().dataModule;
    const std::optional<int64_t> id = GridId(customerGrid, 0);
    if (!data || !id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    TDBQuery &query = data->workQuery;
    Guarded([&] {
        query.Close();
        FDatabase.OpenCustomerForEdit(query, *id);
        if (query.IsEmpty())
            return;
        // Taken now, because the next open replaces the row it comes from.
        const QString name = query.FieldByName(QStringLiteral("name")).AsString();
        // With its id, so that saving changes the address shown.
        FDatabase.OpenAddressGrid(query, *id);
        // Both ids are now set when the customer has an address: a changed name then renames this
        // customer, and the first address row is the one saved.
        nameEdit->setText(name);
        FLoadedCustomer = id;
        if (query.IsEmpty()) {
            FLoadedAddress.reset();
            ClearAddressEdits();
        } else {
            FLoadedAddress = query.FieldByName(QStringLiteral("id")).AsInteger();
            FLoadedAddressCustomer = *id;
            FLoadedAddressName = name;
            ShowAddressInEdits(query);
        }
    });
}

void TAddressBook::EditAddress()
{
    TDataModule *data = AppForms().dataModule;
    const std::optional<int64_t> id = GridId(addressGrid, 0);
    const std::optional<int64_t> customer = GridId(addressGrid, 1);
    if (!data || !id || !customer)
        return;
    TDBQuery &query = data->workQuery;
    Guarded([&] {
        query.Close();
        FDatabase.OpenCustomerForEdit(query, *customer);
        const QString name = query.IsEmpty() ? QString() : query.FieldByName(QStringLiteral("name")).AsString();
        FDatabase.OpenAddress(query, *id);
        if (query.IsEmpty())
            return;
        // The name of the address's own customer, whatever row the customer
        // grid has; saving finds the customer by that name.
        nameEdit->setText(name);
        ShowAddressInEdits(query);
        // No customer counts as loaded here, only the address and its owner. Save can thus tell a
        // kept name, which means the same customer, from a changed one, which means another
        // customer.
        FLoadedCustomer.reset();
        FLoadedAddress = id;
        FLoadedAddressCustomer = *customer;
        FLoadedAddressName = name;
    });
}

// Example: address 12 of customer 5, named A, was loaded from the address grid. With the name
// still A the key is 5 and row 12 is changed. With the name typed as B, which customer 7 has, the
// key stays empty, SaveCustomer finds 7, and 7 gets a new address while row 12 stays. Had customer
// 5 been loaded through EditCustomer, typing B would rename it instead.
void TAddressBook::Save()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty()) {
        nameEdit->setFocus();
        return;
    }
    const bool sender = senderCheck->isChecked();
    const TAddress address = EditedAddress();
    // A customer without a loaded address and with no address typed is
    // saved alone, not with an empty address.
    bool typed = false;
    for (const QLineEdit *edit : AddressEdits())
        typed = typed || !edit->text().isEmpty();
    const bool withAddress = FLoadedAddress || typed;
    // A loaded address under its own customer's name saves to that customer
    // (by id: another customer may share the name).
    std::optional<int64_t> customerKey = FLoadedCustomer;
    if (!customerKey && FLoadedAddress && name == FLoadedAddressName.trimmed())
        customerKey = FLoadedAddressCustomer;
    std::optional<TCustomer> existing;
    // FindCustomer looks up the row by the same rule as SaveCustomer, so the question below is
    // about the row that will be written. It is asked before the transaction, so no lock is held
    // while the dialog waits.
    if (!Guarded([&] { existing = FDatabase.FindCustomer(customerKey, name); }))
        return;
    if (existing && existing->Sender != sender &&
        !Ask(QStringLiteral("“%1”现在是%2，要改为%3吗？").arg(existing->Name, ModeName(existing->Sender), ModeName(sender))))
        return;
    int64_t customer = 0;
    const bool saved = Guarded([&] {
        // Customer and address together or not at all.
        TDBConnection &connection = FDatabase.Connection();
        // Declared before the transaction, the guard is released after the transaction has ended.
        // The save methods take the connection's lock again inside it.
        std::lock_guard guard(connection.Lock());
        TDBTransaction transaction(connection);
        customer = FDatabase.SaveCustomer(customerKey, name, sender);
        if (withAddress) {
            // Typed under another customer's name, the loaded address is
            // that customer's new address: the loaded one stays its own
            // customer's.
            if (FLoadedAddress && customer == FLoadedAddressCustomer)
                FDatabase.SaveAddress(FLoadedAddress, customer, address);
            else
                FDatabase.AppendAddress(customer, address);
        }
        transaction.Commit();
    });
    if (!saved)
        return;
    // Set before the refresh, which ends by loading the addresses of this customer.
    shownCustomerId = QString::number(customer);
    RefreshCustomers();
    // The grid's current customer is the one whose addresses show, so that
    // an address added from its menu goes to that customer.
    for (int row = 0; row < customerGrid->rowCount(); ++row)
        if (const QTableWidgetItem *item = customerGrid->item(row, 0); item && item->text() == shownCustomerId)
            customerGrid->setCurrentCell(row, 0);
    CustomersChanged();
    Tell(QStringLiteral("保存地址成功"));
}

void TAddressBook::ModeChanged()
{
    // Nothing of the other list stays on the window: a sender's data saved
    // in recipient mode would turn that sender into a recipient.
    ClearForm();
    shownCustomerId.clear();
    ClearGrid(addressGrid);
    RefreshCustomers();
}

// Works on the widgets alone and asks nothing of the database, whose session may have ended.
void TAddressBook::ResetSession()
{
    ClearForm();
    shownCustomerId.clear();
    ClearGrid(addressGrid);
    ClearGrid(customerGrid);
}

void TAddressBook::ClearForm()
{
    // FLoadedAddressCustomer and FLoadedAddressName keep their old values; they count only while
    // FLoadedAddress is set.
    FLoadedCustomer.reset();
    FLoadedAddress.reset();
    nameEdit->clear();
    ClearAddressEdits();
}

void TAddressBook::NewCustomer()
{
    // A new customer starts from an empty form, with a new address too.
    ClearForm();
    nameEdit->setFocus();
    Tell(QStringLiteral("请修改数据后按保存!"));
}

void TAddressBook::DeleteCustomer()
{
    const std::optional<int64_t> id = GridId(customerGrid, 0);
    if (!id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    // Column 3 is Name, as the table's columns are Id, paiID, ty and Name and the customer query
    // selects them all.
    const QTableWidgetItem *nameItem = customerGrid->item(customerGrid->currentRow(), 3);
    const QString name = nameItem ? nameItem->text() : QString();
    if (!Ask(QStringLiteral("删除联系人“%1”和他的全部地址吗？").arg(name)))
        return;
    if (!Guarded([&] { FDatabase.DeleteCustomer(*id); }))
        return;
    if (shownCustomerId == QString::number(*id)) {
        shownCustomerId.clear();
        ClearGrid(addressGrid);
    }
    // The form held the deleted customer: a save would bring it back.
    if (FLoadedCustomer == id || nameEdit->text() == name)
        ClearForm();
    RefreshCustomers();
    CustomersChanged();
}

// The new address is whatever the edits hold, and it goes to the customer selected in the grid,
// not to the one named in the form.
void TAddressBook::AddAddressToCustomer()
{
    const std::optional<int64_t> id = GridId(customerGrid, 0);
    if (!id) {
        Tell(QStringLiteral("请先选择联系人！"));
        return;
    }
    if (!Guarded([&] { FDatabase.AppendAddress(*id, EditedAddress()); }))
        return;
    shownCustomerId = QString::number(*id);
    RefreshAddresses();
    CustomersChanged();
}

void TAddressBook::AddAddressFromGrid()
{
    const std::optional<int64_t> customer = GridId(addressGrid, 1);
    if (!customer) {
        Tell(QStringLiteral("请先选择地址！"));
        return;
    }
    // The edits now stand for the new row. If the old id stayed, the next save could overwrite the
    // address that had been loaded before.
    FLoadedAddress.reset();
    shownCustomerId = QString::number(*customer);
    if (!Guarded([&] { FDatabase.AppendAddress(*customer, EditedAddress()); }))
        return;
    RefreshAddresses();
    CustomersChanged();
    Tell(QStringLiteral("新地址保存成功"));
}

void TAddressBook::DeleteAddress()
{
    const std::optional<int64_t> id = GridId(addressGrid, 0);
    const std::optional<int64_t> customer = GridId(addressGrid, 1);
    if (!id || !customer) {
        Tell(QStringLiteral("请先选择地址！"));
        return;
    }
    if (!Ask(QStringLiteral("删除这个地址吗？")))
        return;
    shownCustomerId = QString::number(*customer);
    if (!Guarded([&] { FDatabase.DeleteAddress(*id); }))
        return;
    // Otherwise a later save would still refer to the deleted row. The text stays in the edits and
    // can be saved as a new address.
    if (FLoadedAddress == id)
        FLoadedAddress.reset();
    RefreshAddresses();
    CustomersChanged();
}

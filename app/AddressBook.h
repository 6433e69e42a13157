#pragma once
// The address book: customers of one mode (senders or recipients) in the
// customer grid, the addresses of the chosen customer in the address grid,
// and the edits of one customer and one address. The print window's menu
// sets the mode check box before it shows the window.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <optional>

class TAppDatabase;
class TAppStatusBar;
class TDBQuery;
struct TAddress;

class TAddressBook : public QWidget
{
public:
    explicit TAddressBook(TAppDatabase &database, QWidget *parent = nullptr);
    ~TAddressBook() override;

    // Empties the form (nothing loaded), then refreshes.
    void Reload();
    // The customer grid for the mode, then the address grid.
    void RefreshCustomers();
    // The address grid for the customer in shownCustomerId.
    void RefreshAddresses();
    // A customer chosen in the customer grid: its addresses.
    void ShowClickedCustomer();
    // Loads the customer of the customer grid and its first address.
    void EditCustomer();
    // Loads the address of the address grid.
    void EditAddress();
    // "保存": the customer, then the loaded address or a new one.
    void Save();
    // Sender or recipient mode chosen: an empty form, the customers of the
    // mode and no address list until one of them is chosen.
    void ModeChanged();
    // A new session (after a restore): nothing of the old one shows.
    void ResetSession();
    void NewCustomer();
    void DeleteCustomer();
    void AddAddressToCustomer();
    void AddAddressFromGrid();
    void DeleteAddress();

    // The edits: customer name, then the address columns.
    QLineEdit *nameEdit;  // kehu.Name
    QLineEdit *personEdit;  // shname
    QLineEdit *postCodeEdit; // youbian
    QLineEdit *regionEdit; // diqu
    QLineEdit *telephoneEdit; // TEL
    QLineEdit *mobileEdit; // phone
    QLineEdit *addressEdit; // address
    QLineEdit *companyEdit; // gongsi
    QLineEdit *noteEdit;  // beizu
    QLabel *personLabel;
    QPushButton *saveButton;
    QPushButton *newCustomerButton;
    QCheckBox *senderCheck;
    QTableWidget *customerGrid; // customers
    QTableWidget *addressGrid; // addresses
    TAppStatusBar *statusBar;
    QWidget *topPanel;

    QAction *refreshAction;
    QAction *newCustomerAction;
    QAction *deleteCustomerAction;
    QAction *editCustomerAction;
    QAction *addAddressAction;
    QAction *addAddressFromGridAction;
    QAction *deleteAddressAction;

    // Id of the customer whose addresses the address grid shows; empty
    // until a customer is chosen.
    QString shownCustomerId;
    // The edits hold the customer loaded by editCustomerAction / an address loaded
    // from the address grid or with its customer. Saving changes exactly
    // those rows; without them it finds the customer by name and appends
    // the address.
    bool customerLoaded() const { return FLoadedCustomer.has_value(); }
    bool addressLoaded() const { return FLoadedAddress.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAddress EditedAddress() const;
    std::array<QLineEdit *, 8> AddressEdits() const
    {
        return {personEdit, companyEdit, regionEdit, postCodeEdit, mobileEdit, telephoneEdit, addressEdit, noteEdit};
    }
    void ShowAddressInEdits(TDBQuery &query);
    void ClearAddressEdits();
    // The customer name and address edits emptied, nothing loaded.
    void ClearForm();
    // Id in a grid's current row and column; nullopt when the grid is empty.
    static std::optional<int64_t> GridId(const QTableWidget *grid, int column);
    // Runs a database step; its failure is shown and false returned.
    template <typename F> bool Guarded(F &&step);
    void Tell(const QString &message);
    bool Ask(const QString &question);

    TAppDatabase &FDatabase;
    std::optional<int64_t> FLoadedCustomer;
    std::optional<int64_t> FLoadedAddress;
    // The customer of the loaded address and its name when loaded: saved
    // under that name the address changes in place; under another name
    // it goes to that customer as a new address and the loaded one stays.
    int64_t FLoadedAddressCustomer = 0;
    QString FLoadedAddressName;
};

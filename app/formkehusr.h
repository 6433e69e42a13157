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

class Tkehuweihu : public QWidget
{
public:
    explicit Tkehuweihu(TAppDatabase &database, QWidget *parent = nullptr);
    ~Tkehuweihu() override;

    // Clears the loaded customer and address, then refreshes.
    void FormShow();
    // The customer grid for the mode, then the address grid.
    void shuaxin();
    // The address grid for the customer in str1.
    void shua3();
    // A customer chosen in the customer grid: its addresses.
    void DBGrid1CellClick();
    // Loads the customer of the customer grid and its first address.
    void xiulianxExecute();
    // Loads the address of the address grid.
    void DBGrid2DblClick();
    // "保存": the customer, then the loaded address or a new one.
    void Button2Click();
    void xzlianxExecute();
    void shanlixiExecute();
    void xinzdizExecute();
    void N5Click();
    void shandizExecute();

    // The edits: customer name, then the address columns.
    QLineEdit *Edit8;  // kehu.Name
    QLineEdit *Edit1;  // shname
    QLineEdit *Edit13; // youbian
    QLineEdit *Edit11; // diqu
    QLineEdit *Edit12; // TEL
    QLineEdit *Edit14; // phone
    QLineEdit *Edit15; // address
    QLineEdit *Edit16; // gongsi
    QLineEdit *Edit2;  // beizu
    QLabel *Label8;
    QPushButton *Button2;
    QPushButton *Button1;
    QCheckBox *checkbox1;
    QTableWidget *DBGrid1; // customers
    QTableWidget *DBGrid2; // addresses
    TAppStatusBar *StatusBar1;
    QWidget *Panel1;

    QAction *shuaxinAction;
    QAction *xzlianx;
    QAction *shanlixi;
    QAction *xiulianx;
    QAction *xinzdiz;
    QAction *N5;
    QAction *shandiz;

    // Id of the customer whose addresses the address grid shows; empty
    // until a customer is chosen.
    QString str1;
    // The edits hold the customer loaded by xiulianx / an address loaded
    // from the address grid or with its customer. Saving changes exactly
    // those rows; without them it finds the customer by name and appends
    // the address.
    bool xiugaikehu() const { return FLoadedCustomer.has_value(); }
    bool xiugaiadd() const { return FLoadedAddress.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAddress EditedAddress() const;
    std::array<QLineEdit *, 8> AddressEdits() const
    {
        return {Edit1, Edit16, Edit11, Edit13, Edit14, Edit12, Edit15, Edit2};
    }
    void ShowAddressInEdits(TDBQuery &query);
    void ClearAddressEdits();
    // Id in a grid's current row and column; nullopt when the grid is empty.
    static std::optional<int64_t> GridId(const QTableWidget *grid, int column);
    // Runs a database step; its failure is shown and false returned.
    template <typename F> bool Guarded(F &&step);
    void Tell(const QString &message);
    bool Ask(const QString &question);

    TAppDatabase &FDatabase;
    std::optional<int64_t> FLoadedCustomer;
    std::optional<int64_t> FLoadedAddress;
};

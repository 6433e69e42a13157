#pragma once
// The print window: the courier tree, the scanned waybill with the twelve
// field edits laid over it at the template's positions, the sender and
// recipient pick lists and the chosen customer's addresses. Its print
// action turns all this into a waybill report.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "app/TemplatePanel.h"
#include "app/TreeUtils.h"

class TAppStatusBar;
class TAppDatabase;
class TWebPanel;
class IWaybillPreview;

class Tmaindy : public QMainWindow
{
public:
    Tmaindy(TAppDatabase &database, QWidget *parent = nullptr);
    ~Tmaindy() override;

    // Runs each time the window is shown.
    void FormShow();
    // The sender and recipient lists read again (the address book changed
    // them); the chosen entries stay chosen.
    void ReloadCustomers();
    // The selected node's template, when it has one, fills the window.
    void TreeView1Change();
    // A recipient or a sender: the customer's addresses into the grid.
    void CheckListBox1Click();
    void ComboBox2Click();
    // "换字体": one font for all twelve field edits.
    void Button1Click();
    // The print action and the copy-and-print of the address grid.
    void dayinExecute();
    void chuansjExecute();

    // The field edit of a field number (1..6, 9..14); null for 7, 8.
    QLineEdit *FieldEdit(int fieldNumber) const;
    // Whether a template picture was loaded; its stored bytes.
    bool HasPicture() const { return FHasPicture; }
    const QByteArray &PictureBytes() const { return FPictureBytes; }
    // Where the print action shows the filled waybill; null puts back the
    // program's own preview.
    void SetPreview(IWaybillPreview *preview) { FPreview = preview; }
    // Template file of the print action.
    QString TemplateFile() const;

    QWidget *Panel2;
    QLineEdit *Edit15;
    QLineEdit *Edit16;
    QComboBox *ComboBox4;
    QPushButton *Button7;
    QPushButton *Button1;
    QComboBox *ComboBox2;
    QTabWidget *PageControl1;
    QTreeWidget *TreeView1;
    QListWidget *CheckListBox1;
    QWidget *Panel1;
    QLabel *Image1;
    TWebPanel *WebBrowser1;
    QTableWidget *DBGrid1;
    TAppStatusBar *StatusBar1;
    QAction *dayin;
    QAction *chuansj;
    QAction *SenderAddressesAction;
    QAction *RecipientAddressesAction;
    QAction *DesignAction;
    QAction *PasswordAction;
    QAction *HelpAction;

    QString FileName;
    std::unique_ptr<TTreeUtils> TreeUtil;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildMenu();
    TTemplateWindowParts Parts();
    void AddCustomer(int64_t id, const QString &name, bool sender);
    void ShowAddresses(const QString &name, bool senders);
    void ShowError(const QString &message);

    TAppDatabase &FDatabase;
    std::array<QLineEdit *, 15> FEdits{};
    QByteArray FPictureBytes;
    bool FHasPicture = false;
    IWaybillPreview *FPreview = nullptr;
};

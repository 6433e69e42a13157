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
#include <QPointer>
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
class TDQPreviewForm;

class TPrintWindow : public QMainWindow
{
public:
    TPrintWindow(TAppDatabase &database, QWidget *parent = nullptr);
    ~TPrintWindow() override;

    // Runs each time the window is shown.
    void Reload();
    // The sender and recipient lists read again (the address book changed
    // them); the chosen entries stay chosen.
    void ReloadCustomers();
    // A new session (after a restore): the window forgets the old one's
    // addresses, fonts, texts and template.
    void ResetSession();
    // The selected node's template, when it has one, fills the window.
    void ShowSelectedTemplate();
    // A node's template row was saved (the template window): when it is
    // the one shown, the window shows and prints it as saved.
    void TemplateSaved(int64_t nodeId);
    // A recipient or a sender: the customer's addresses into the grid.
    void ShowRecipientAddresses();
    void ShowSenderAddresses();
    // The printer choice into the INI file (the template window shows it
    // too); waybills print on it.
    void StorePrinterChoice();
    // "换字体": one font for all twelve field edits.
    void ChangeFont();
    // The print action and the copy-and-print of the address grid.
    void PrintWaybill();
    void CopyAddressAndPrint();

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
    // Frees the preview window kept between waybills (before the report
    // it shows goes, at the program's end).
    void ReleasePreview();

    QWidget *topBar;
    QLineEdit *paperWidthEdit;
    QLineEdit *paperHeightEdit;
    QComboBox *printerBox;
    QPushButton *printButton;
    QPushButton *fontButton;
    QComboBox *senderBox;
    QTabWidget *leftTabs;
    QTreeWidget *templateTree;
    QListWidget *recipientList;
    QWidget *templatePanel;
    QLabel *pictureLabel;
    // The picture at paper size with the field edits tied to it.
    std::unique_ptr<TWaybillPanel> waybillPanel;
    TWebPanel *webPanel;
    QTableWidget *addressGrid;
    TAppStatusBar *statusBar;
    QAction *printAction;
    QAction *copyAndPrintAction;
    QAction *senderAddressesAction;
    QAction *recipientAddressesAction;
    QAction *designAction;
    QAction *passwordAction;
    QAction *helpAction;
    QAction *aboutAction;

    QString iniFile;
    std::unique_ptr<TTreeUtils> treeUtil;

protected:
    // Closing the window only hides it; the next login shows it again.
    void showEvent(QShowEvent *event) override;

private:
    void BuildMenu();
    // The form shown whole: the address grid below it, the window as large
    // as it needs (within the screen).
    void FitTheForm();
    TTemplateWindowParts Parts();
    void AddCustomer(int64_t id, const QString &name, bool sender);
    void ShowAddresses(const QString &name, bool senders);
    void ShowError(const QString &message);

    TAppDatabase &FDatabase;
    std::array<QLineEdit *, 15> FEdits{};
    QByteArray FPictureBytes;
    bool FHasPicture = false;
    IWaybillPreview *FPreview = nullptr;
    // The preview window of the waybills, kept between them.
    QPointer<TDQPreviewForm> FKeptPreview;
    // "不打印背景图" as set in the preview's page setup: kept for the next
    // waybills of this session.
    std::optional<bool> FLeaveOutBackground;
    // The clerk was told this session that no default printer is set.
    bool FNoDefaultPrinterTold = false;
    // The tree node whose template the window shows (-1: none). A load
    // that fails puts the tree's selection back on it.
    int FShownNodeId = -1;
    // The customer whose addresses the grid shows.
    QString FShownCustomer;
    bool FShownSenders = false;
};

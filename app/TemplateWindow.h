#pragma once
// The template window: the courier tree, and for each node a scanned
// waybill picture, its paper size and the places of the twelve fields,
// which the user drags over the picture with the mouse and saves as the
// node's template row. It also opens the shared waybill report template in
// the report designer, filled as for a print, and keeps the printer choice.
#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "app/TemplatePanel.h"
#include "app/TreeUtils.h"

class TAppDatabase;
class TAppImportExport;
class TAppStatusBar;
class TWebPanel;
class TTemplateWindow;

// The template tree: drags are accepted only from the tree itself, and a
// drop asks the window to move the dragged node; the tree never moves
// items on its own (a refill shows the table's new shape).
class TTemplateTree : public QTreeWidget
{
public:
    explicit TTemplateTree(TTemplateWindow *owner, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TTemplateWindow *FOwner;
};

class TTemplateWindow : public QMainWindow
{
public:
    explicit TTemplateWindow(TAppDatabase &database, QWidget *parent = nullptr);
    ~TTemplateWindow() override;

    // Runs each time the window is shown.
    void Reload();
    // The recipient and sender lists read again (the address book changed
    // them).
    void ReloadCustomers();
    // A new session (after a restore): the old one's template, picture and
    // node leave the window.
    void ResetSession();
    // The selected node changed: its labels, then its template.
    void ShowSelectedNode();
    // Loads the selected node's template, when it has one, into the window.
    void LoadSelectedTemplate();
    // "添加快递": a courier node with a scanned picture.
    void AddCourier();
    void AddChildCategory();
    // In-place rename of the selected node, and its end.
    void StartRename();
    void FinishRename(QTreeWidgetItem *node);
    void DeleteNode();
    // A node dragged within the tree and dropped on `target` (null: on no
    // node, which does nothing).
    void MoveNodeOnto(QTreeWidgetItem *target);
    // "修改底图 ": another picture for the template.
    void ChangePicture();
    // "保存数据 ": the selected node's template row.
    void SaveTemplate();
    // Whether the panel holds changes the shown node's template row does
    // not: fields moved, another paper size or another picture.
    bool HasUnsavedTemplate() const;
    // Before the panel leaves the shown node's template: with unsaved
    // changes, asks whether to save them (Yes saves, No drops them). False
    // when the clerk cancels or the save failed: the panel stays.
    bool ConfirmLeavingTemplate();
    // "设计快递单 ": the waybill report template in the designer.
    void DesignWaybill();
    // The printer choice into the INI file (the print window shows it too).
    void StorePrinterChoice();
    // The courier tree changed here: the print window's tree shows it at once.
    void TreeChanged();

    // The field edit of a field number (1..6, 9..14); null for others.
    QLineEdit *FieldEdit(int fieldNumber) const;
    bool HasPicture() const { return FHasPicture; }

    QWidget *topBar;
    QLabel *captionLabel;
    QLineEdit *captionEdit;
    QPushButton *addCourierButton;
    QPushButton *addChildButton;
    QPushButton *changePictureButton;
    QPushButton *saveButton;
    QRadioButton *csvRadio;
    QRadioButton *xmlRadio;
    QPushButton *designButton;
    QPushButton *exportButton;
    QPushButton *importButton;
    QLineEdit *paperWidthEdit;
    QLineEdit *paperHeightEdit;
    QComboBox *printerBox;
    QComboBox *recipientBox;
    QComboBox *senderBox;
    TTemplateTree *templateTree;
    QWidget *templatePanel;
    QLabel *pictureLabel;
    // The picture at paper size with the field edits tied to it.
    std::unique_ptr<TWaybillPanel> waybillPanel;
    QLabel *nodeCaptionLabel;
    QLabel *nodeIdLabel;
    QLabel *parentCaptionLabel;
    QLabel *parentIdLabel;
    TWebPanel *webPanel;
    TAppStatusBar *statusBar;

    QAction *addCourierAction;
    QAction *addChildAction;
    QAction *renameAction;
    QAction *deleteAction;
    QAction *reloadAction;
    // Data maintenance: backup and restore, export and import of the
    // transfer table, spreadsheet and category imports (served by
    // importExport).
    QAction *backupAction;
    QAction *restoreAction;
    QAction *exportAction;
    QAction *importAction;
    QAction *importSheetAction;
    QAction *importCategoriesAction;
    QAction *passwordAction;
    TAppImportExport *importExport;
    QAction *exitAction;
    QAction *aboutAction;

    QString iniFile;            // the INI file
    QString pictureFile;        // absolute path of the picture last chosen
    bool pictureChosen = false; // a picture was chosen since the last template load
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
    std::unique_ptr<TTreeUtils> treeUtil;

protected:
    void showEvent(QShowEvent *event) override;
    // Unsaved placements are asked about first.
    void closeEvent(QCloseEvent *event) override;
    // The print window's tree then shows the courier nodes made here.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    // The node's labels go below the form and the window grows to show
    // the whole form (a 250 mm waybill is wider than the window).
    void FitTheForm();
    TTemplateWindowParts Parts();
    void AddCustomer(const QString &name, bool sender);
    // Asks for a JPEG file; false when cancelled or not a JPEG (said so).
    bool ChoosePicture();
    void ShowNodeLabels();
    void ShowError(const QString &message);
    // Stores the panel as the node's template row; false (said) on failure.
    bool StoreTemplate(QTreeWidgetItem *node);
    // The panel now matches the shown node's stored template.
    void NoteTemplateStored();
    // The tree's selection back on the node the panel shows.
    void SelectShownNode();

    TAppDatabase &FDatabase;
    std::array<QLineEdit *, 15> FEdits{};
    QWidget *FBottomPanel = nullptr;
    QTreeWidgetItem *FEditingNode = nullptr;
    // The picture the panel shows (the design button's "Picture1").
    QByteArray FPictureBytes;
    bool FHasPicture = false;
    // The node whose template the panel shows (-1: none), and the field
    // places and paper size it was loaded or saved with.
    int FShownNodeId = -1;
    std::array<QPoint, 15> FStoredPlaces{};
    QString FStoredWidth;
    QString FStoredHeight;
};

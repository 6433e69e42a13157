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
class Tsheji;

// The template tree: drags are accepted only from the tree itself, and a
// drop asks the window to move the dragged node; the tree never moves
// items on its own (a refill shows the table's new shape).
class TTemplateTree : public QTreeWidget
{
public:
    explicit TTemplateTree(Tsheji *owner, QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Tsheji *FOwner;
};

class Tsheji : public QMainWindow
{
public:
    explicit Tsheji(TAppDatabase &database, QWidget *parent = nullptr);
    ~Tsheji() override;

    // Runs each time the window is shown.
    void FormShow();
    // The recipient and sender lists read again (the address book changed
    // them).
    void ReloadCustomers();
    // The selected node changed: its labels, then its template.
    void TreeView1Change();
    // Loads the selected node's template, when it has one, into the window.
    void lisshuaExecute();
    // "添加快递": a courier node with a scanned picture.
    void acAddExecute();
    void acAddChildExecute();
    // In-place rename of the selected node, and its end.
    void acEditExecute();
    void TreeView1Edited(QTreeWidgetItem *node);
    void acDeleteExecute();
    // A node dragged within the tree and dropped on `target` (null: on no
    // node, which does nothing).
    void TreeView1DragDrop(QTreeWidgetItem *target);
    // "修改底图 ": another picture for the template.
    void Button5Click();
    // "保存数据 ": the selected node's template row.
    void Button6Click();
    // "设计快递单 ": the waybill report template in the designer.
    void Button7Click();
    // The printer choice into the INI file.
    void ComboBox4Change();

    // The field edit of a field number (1..6, 9..14); null for others.
    QLineEdit *FieldEdit(int fieldNumber) const;
    bool HasPicture() const { return FHasPicture; }

    QWidget *Panel1;
    QLabel *Label2;
    QLineEdit *edtCaption;
    QPushButton *btnAdd;
    QPushButton *btnAddChild;
    QPushButton *Button5;
    QPushButton *Button6;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QPushButton *Button7;
    QPushButton *BitBtn2;
    QPushButton *Button2;
    QLineEdit *Edit15;
    QLineEdit *Edit16;
    QComboBox *ComboBox4;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    TTemplateTree *TreeView1;
    QWidget *Panel2;
    QLabel *Image1;
    QLabel *lblNodeCaption;
    QLabel *lblNodeIndex;
    QLabel *lblParentCaption;
    QLabel *lblParentIndex;
    TWebPanel *WebBrowser1;
    TAppStatusBar *StatusBar1;

    QAction *acAdd;
    QAction *acAddChild;
    QAction *acEdit;
    QAction *acDelete;
    QAction *lisshua;
    // Data maintenance: backup and restore, export and import of the
    // transfer table, spreadsheet and category imports (served by
    // ImportExport).
    QAction *beifen;
    QAction *huifu;
    QAction *daochu;
    QAction *daoru;
    QAction *daoexcl;
    QAction *daofenlei;
    QAction *PasswordAction;
    TAppImportExport *ImportExport;
    QAction *ExitAction;

    QString FileName;    // the INI file
    QString jpgFilename; // absolute path of the picture last chosen
    bool xiupic = false; // a picture was chosen since the last template load
    bool moveFlag = false;
    int OX = 0;
    int OY = 0;
    std::unique_ptr<TTreeUtils> TreeUtil;

protected:
    void showEvent(QShowEvent *event) override;
    // The print window's tree then shows the courier nodes made here.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    TTemplateWindowParts Parts();
    void AddCustomer(const QString &name, bool sender);
    // Asks for a JPEG file; false when cancelled or not a JPEG (said so).
    bool ChoosePicture();
    void ShowNodeLabels();
    void ShowError(const QString &message);

    TAppDatabase &FDatabase;
    std::array<QLineEdit *, 15> FEdits{};
    QTreeWidgetItem *FEditingNode = nullptr;
    // The picture the panel shows (the design button's "Picture1").
    QByteArray FPictureBytes;
    bool FHasPicture = false;
};

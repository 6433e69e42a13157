#pragma once
// The data-maintenance actions the template window carries: backup and
// restore of the database file, export and import of table jsb as
// comma-separated text or XML, and the imports of spreadsheet rows into
// jsb and of category names into placename. The window places the actions
// and the two format buttons; every message goes through the UI services.
#include <QAction>
#include <QObject>
#include <QRadioButton>
#include <functional>

class TAppDatabase;
class TDBQuery;

class TAppImportExport : public QObject
{
public:
    // Window: owner of the actions and buttons and parent of the message
    // boxes. Query: the data module's working query, which the export
    // opens. TreeChanged: fills the template tree anew after a category
    // import (may be empty).
    TAppImportExport(QWidget *window, TAppDatabase &database, std::function<TDBQuery *()> query,
                     std::function<void()> treeChanged = {});

    void beifenExecute();
    void huifuExecute();
    void daochuExecute();
    void daoruExecute();
    void daoexclExecute();
    void daofenleiExecute();

    QAction *beifen;
    QAction *huifu;
    QAction *daochu;
    QAction *daoru;
    QAction *daoexcl;
    QAction *daofenlei;
    // The format of export and import: comma-separated text or XML.
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;

private:
    bool Csv() const { return RadioButton1->isChecked(); }
    void Show(const QString &text, const QString &caption, int type);
    // Spreadsheet rows into jsb (categories false) or placename (true).
    void ImportSheet(bool categories);

    QWidget *FWindow;
    TAppDatabase &FDatabase;
    std::function<TDBQuery *()> FQuery;
    std::function<void()> FTreeChanged;
};

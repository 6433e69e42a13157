#pragma once
// The data-maintenance actions the template window carries: backup and
// restore of the database file, export and import of table jsb as
// comma-separated text or XML, and the imports of spreadsheet rows into
// jsb and of category names into placename. The window places the actions
// and the two format buttons, and this object serves them; every message
// goes through the UI services.
#include <QAction>
#include <QObject>
#include <QRadioButton>
#include <functional>

class TAppDatabase;
class TDBQuery;

// The window's own actions and format buttons that the handlers serve.
struct TImportExportControls
{
    QAction *backupAction;
    QAction *restoreAction;
    QAction *exportAction;
    QAction *importAction;
    QAction *importSheetAction;
    QAction *importCategoriesAction;
    QRadioButton *csvRadio; // "CVS": comma-separated text
    QRadioButton *xmlRadio; // "XML"
};

class TAppImportExport : public QObject
{
public:
    // Window: owner of this object and parent of the message boxes; its
    // actions are connected to the handlers and enabled. Query: the data
    // module's working query, which the export opens. TreeChanged: fills
    // the template tree anew after a category import (may be empty).
    TAppImportExport(QWidget *window, TAppDatabase &database, const TImportExportControls &controls,
                     std::function<TDBQuery *()> query, std::function<void()> treeChanged = {});

    void Backup();
    void Restore();
    void Export();
    void Import();
    void ImportSheet();
    void ImportCategories();

    const TImportExportControls Controls;

private:
    bool Csv() const { return Controls.csvRadio->isChecked(); }
    void Show(const QString &text, const QString &caption, int type);
    // The line a success message ends with: how many rows came in.
    static QString RowsImported(int rows);
    // Spreadsheet rows into jsb (categories false) or placename (true).
    void ImportSpreadsheet(bool categories);

    QWidget *FWindow;
    TAppDatabase &FDatabase;
    std::function<TDBQuery *()> FQuery;
    std::function<void()> FTreeChanged;
};

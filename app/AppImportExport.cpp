/*
 * Runs the data-maintenance actions of the window that owns it. The constructor ties each action
 * to its handler, and a handler asks for a file or a confirmation, lets the database do the work
 * and reports the outcome through Show. Backup and restore act on the whole database file; export
 * reads rows through the query the window lends, and the imports write through the database
 * object. A restore that replaced the database ends the session, and a category import refills the
 * tree. Cancelling a file dialog leaves a handler without a message.
 */
#include "app/AppImportExport.h"

#include <QDir>
#include <QFileInfo>

#include "app/AppDataModule.h"
#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/LoginWindow.h"
#include "app/SheetImport.h"
#include "platform/core/Exception.h"
#include "platform/db/DBErrors.h"
#include "platform/widgets/UiServices.h"

TAppImportExport::TAppImportExport(QWidget *window, TAppDatabase &database, const TImportExportControls &controls,
                                   std::function<TDBQuery *()> query, std::function<void()> treeChanged)
    : QObject(window), Controls(controls), FWindow(window), FDatabase(database), FQuery(std::move(query)),
      FTreeChanged(std::move(treeChanged))
{
    // Pairs each action with its member function, so a new action needs one more row here besides
    // its field in the controls struct.
    const std::pair<QAction *, void (TAppImportExport::*)()> handlers[] = {
        {Controls.backupAction, &TAppImportExport::Backup},   {Controls.restoreAction, &TAppImportExport::Restore},
        {Controls.exportAction, &TAppImportExport::Export},   {Controls.importAction, &TAppImportExport::Import},
        {Controls.importSheetAction, &TAppImportExport::ImportSheet},
        {Controls.importCategoriesAction, &TAppImportExport::ImportCategories},
    };
    for (const auto &[action, handler] : handlers) {
        // The init capture copies the member pointer into the lambda: the table is local and gone
        // by the time an action fires. With this as context object, the connection ends with the
        // object.
        connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
        // Enabled only after its handler is connected, so an action that can be clicked has
        // something behind it.
        action->setEnabled(true);
    }
}

// Takes the box type as a plain int and casts it here, which keeps the message-box types out of
// the class declaration.
void TAppImportExport::Show(const QString &text, const QString &caption, int type)
{
    DQMessageBox(text, caption, TMsgDlgType(type), mbOK, FWindow);
}

QString TAppImportExport::RowsImported(int rows)
{
    // Starts with a line break because it is appended to a success message: 12 rows add a second
    // line with the number 12.
    return QStringLiteral("\n共导入 %1 行。").arg(rows);
}

void TAppImportExport::Backup()
{
    const TAppResult result = FDatabase.Backup();
    Show(result.Message, AppMessageCaption(), result.Ok ? mtInformation : mtError);
}

void TAppImportExport::Restore()
{
    // Nothing to restore: said at once, nothing asked, nothing closed.
    if (!QFileInfo(FDatabase.BackupFile()).isFile()) {
        Show(QStringLiteral("找不到备份文件“%1”，没有可以恢复的数据，数据库没有改变。请先用“备份”生成备份文件。")
                 .arg(QDir::toNativeSeparators(FDatabase.BackupFile())),
             AppMessageCaption(), mtInformation);
        return;
    }
    const QString question = QStringLiteral("恢复备份将用备份文件“%1”替换当前的数据库，恢复后需要重新登录。确定恢复吗？")
                                 .arg(QFileInfo(FDatabase.BackupFile()).fileName());
    // Any answer but yes, closing the box included, leaves before the database is touched.
    if (DQMessageBox(question, AppMessageCaption(), mtConfirmation, mbYes | mbNo, FWindow) != mrYes)
        return;
    // The first try goes without a password; only a result with NeedsPassword set enters the loop
    // below.
    TRestoreResult result = FDatabase.Restore();
    // A backup made under another password: its password, until it fits
    // or the clerk gives up.
    while (result.NeedsPassword) {
        // Declared inside the loop, so each round starts with an empty entry.
        QString password;
        // With no password prompt installed the restore is given up at once; otherwise the loop
        // could never end.
        if (!AppDesktop().AskPassword || !AppDesktop().AskPassword(FWindow, result.Message, password)) {
            Show(QStringLiteral("没有恢复备份，数据库没有改变。"), AppMessageCaption(), mtInformation);
            return;
        }
        // A blank entry is asked again with the same message, as result has not changed. Trimming
        // serves this test only: the password is passed on with its spaces.
        if (password.trimmed().isEmpty())
            continue;
        // The new result replaces the old one, so the next prompt shows the message of the latest
        // try.
        result = FDatabase.Restore(password);
    }
    Show(result.Message, AppMessageCaption(), result.Ok ? mtInformation : mtError);
    // Once the database was replaced the windows of this session go and
    // the user logs in again; a restore that changed nothing keeps them.
    if (result.SessionEnded)
        DQEndAppSession();
}

void TAppImportExport::Export()
{
    const bool csv = Csv();
    QString file;
    if (!DQUi().FileDialogs->SaveFile(FWindow, QString(),
                                      csv ? QStringLiteral("逗号分隔文本 (*.csv)") : QStringLiteral("超文本 (*.XML)"),
                                      file))
        return;
    const QString extension = csv ? QStringLiteral("csv") : QStringLiteral("XML");
    // Only a name without any suffix gets one: "orders" becomes "orders.csv" in CSV mode, while
    // "orders.txt" stays as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + extension;
    // The query is fetched at each export, not kept, because its owner may not exist yet when this
    // object is built. Without a query the export ends without a message.
    TDBQuery *query = FQuery ? FQuery() : nullptr;
    if (!query)
        return;
    try {
        FDatabase.EnsureTransferTables();
        // The query is a shared one, so its former rows and SQL text are dropped before the
        // transfer rows are opened on it. It still holds those rows after the export.
        query->Close();
        query->SetSQL(QString());
        FDatabase.OpenTransferRows(*query);
        if (csv)
            Query2CSV(*query, file);
        else
            query->SaveToXML(file);
    } catch (const Exception &e) {
        // Said in Chinese: the database's trouble as the database says it,
        // a file that cannot be written with where and what to check.
        const QString why = dynamic_cast<const EDatabaseError *>(&e)
                                ? FDatabase.ErrorMessage(e)
                                : QStringLiteral("文件无法写入，请检查文件夹“%1”是否可以写入、磁盘是否已满。")
                                      .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
        // Both values go in through one arg call, so a file name that itself contains %2 is not
        // mistaken for the second placeholder.
        Show(QStringLiteral("导出文件“%1”失败：%2").arg(QFileInfo(file).fileName(), why), AppMessageCaption(), mtError);
        return;
    }
    Show(QStringLiteral("导出文件成功"), AppMessageCaption(), mtInformation);
}

void TAppImportExport::Import()
{
    const bool csv = Csv();
    QString file;
    if (!DQUi().FileDialogs->OpenFile(FWindow, QString(),
                                      csv ? QStringLiteral("逗号分隔文本 (*.csv)") : QStringLiteral("超文本 (*.XML)"),
                                      file))
        return;
    TAppResult result;
    if (csv) {
        QString error;
        // SaveToDB reports through a bool and two out parameters; they are folded into a
        // TAppResult here so that both formats share the message below.
        result.Ok = SaveToDB(FDatabase, file, &error, &result.Rows);
        result.Message = result.Ok ? QStringLiteral("导入CSV成功") : error;
    } else {
        result = FDatabase.ImportXml(file);
    }
    // The row count is added on success only; a failure shows its message alone.
    Show(result.Ok ? result.Message + RowsImported(result.Rows) : result.Message, AppMessageCaption(),
         result.Ok ? mtInformation : mtError);
}

void TAppImportExport::ImportSpreadsheet(bool categories)
{
    QString file;
    if (!DQUi().FileDialogs->OpenFile(FWindow, QStringLiteral("请选择相应的Excel文件"),
                                      QStringLiteral("Excel (*.xls *.xlsx)"), file))
        return;
    // The flag picks the target table, and the rest of the path is the same for both spreadsheet
    // imports.
    const TAppResult result = ImportSheetFile(FDatabase, file, categories);
    if (!result.Ok) {
        Show(QStringLiteral("导入数据出错！请检查文件的格式是否正确！\n%1").arg(result.Message),
             QStringLiteral("提示信息"), mtInformation);
        return;
    }
    // Categories are the nodes of the tree, so only their import refills it, and does so before
    // the message appears. The callback may be empty.
    if (categories && FTreeChanged)
        FTreeChanged();
    Show(QStringLiteral("数据导入成功!") + RowsImported(result.Rows), AppMessageCaption(), mtInformation);
}

void TAppImportExport::ImportSheet()
{
    ImportSpreadsheet(false);
}

void TAppImportExport::ImportCategories()
{
    ImportSpreadsheet(true);
}

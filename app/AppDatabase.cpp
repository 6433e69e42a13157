/*
 * Owns the life of the database file and the SQL that the windows run on it. Start creates a
 * missing database, Login opens and checks it and keeps a start-up copy, and Backup and Restore
 * copy whole files in the working folder; the remaining methods read and write template trees,
 * templates, customers, addresses and transfer rows over the shared FConnection. Files are
 * replaced through atomic copies or renames, and a database under test is opened as a scratch file
 * or on a connection of its own, so a failed check leaves the live session alone. FStartupCopyMade
 * and FKeepStartupCopy decide together whether a login may overwrite the start-up copy.
 */
#include "app/AppDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <set>

#include "platform/core/Stream.h"

namespace {

const QString DatabaseName = QStringLiteral("Tavrix.db");
const QString CopyName = QStringLiteral("Tavrix.tmp");
const QString BackupName = QStringLiteral("Tavrix.bak");
const QString ReplacedName = QStringLiteral("Tavrix.old");
// The first start builds the database here and renames it into place, so a
// failure never leaves a half-made "Tavrix.db" behind.
const QString BuildName = QStringLiteral("Tavrix.new");

const QString WrongPassword = QStringLiteral("密码错误");

QString Shown(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// Table and column names cannot be bound as parameters, so they are put into the statement as
// quoted identifiers. A quote inside is doubled: my"t becomes "my""t".
QString QuoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// SQLite's journal of an interrupted write: until the next connection
// rolls it back, the database file alone is not a consistent copy.
bool HasHotJournal(const QString &database, QString *journal)
{
    // An empty or absent journal holds nothing to play back; only one with content counts.
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        const QFileInfo info(database + suffix);
        if (info.exists() && info.size() > 0) {
            if (journal)
                *journal = info.fileName();
            return true;
        }
    }
    return false;
}

// HotJournal is kept apart from Failed because the user can cure it by logging in again, which
// Backup tells him.
enum class TCopyOutcome { Done, HotJournal, Failed };

// Byte copy that replaces the target atomically: the target is either the
// old file or the whole new copy, never a part.
TCopyOutcome CopyDatabaseFile(const QString &from, const QString &to, QString &detail, bool checkJournal = true)
{
    // detail has two meanings: with HotJournal it is the journal's file name, with Failed the
    // error text. Callers that pass checkJournal as false want the bare file, either as a scratch
    // copy or because they deal with the journal themselves.
    if (checkJournal && HasHotJournal(from, &detail))
        return TCopyOutcome::HotJournal;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        detail = source.errorString();
        return TCopyOutcome::Failed;
    }
    try {
        SaveFileAtomically(to, [&](TStream &out) {
            QByteArray buffer(64 * 1024, Qt::Uninitialized);
            // Copies in blocks of 65536 bytes, so a file of 150000 bytes takes blocks of 65536,
            // 65536 and 18928. The loop ends at a read of 0 bytes. A read error has to be thrown,
            // not just end the loop, or a shortened copy would be taken for a complete one.
            for (;;) {
                const qint64 n = source.read(buffer.data(), buffer.size());
                if (n < 0)
                    throw EReadError(QStringLiteral("Cannot read \"%1\": %2").arg(from, source.errorString()));
                if (n == 0)
                    break;
                out.WriteBuffer(buffer.constData(), n);
            }
        });
    } catch (const Exception &e) {
        detail = e.Message();
        return TCopyOutcome::Failed;
    }
    return TCopyOutcome::Done;
}

void RemoveWithJournal(const QString &file)
{
    // The journal goes first: left beside a new file of the same name, it could be played back
    // into it.
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file);
}

// The columns every window reads, per table; names without regard to case.
struct TRequiredTable
{
    const char *name;
    std::vector<const char *> columns;
};

// The columns TOP7, left7, TOP8 and left8 are created by SchemaStatements but not required here,
// so a database without them still passes.
const std::vector<TRequiredTable> &RequiredTables()
{
    static const std::vector<TRequiredTable> tables = {
        {"wobelname", {"Id", "PID", "CAPTION"}},
        {"wobelcan", {"Id", "KID", "TOP1", "left1", "TOP2", "left2", "TOP3", "left3", "TOP4", "left4", "TOP5", "left5",
                      "TOP6", "left6", "TOP9", "left9", "TOP10", "left10", "TOP11", "left11", "TOP12", "left12",
                      "Pwidth", "Pheight", "pic", "TOP13", "left13", "TOP14", "left14"}},
        {"kehu", {"Id", "paiID", "ty", "Name"}},
        {"kehuaddress", {"Id", "kehuID", "shname", "youbian", "gongsi", "diqu", "phone", "TEL", "address", "beizu"}},
    };
    return tables;
}

void CheckSchemaOf(TDBConnection &connection, const QString &file)
{
    TDBQuery query(&connection);
    for (const TRequiredTable &table : RequiredTables()) {
        query.SetSQL(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteName(QLatin1String(table.name))));
        query.Open();
        QStringList present;
        for (; !query.Eof(); query.Next())
            present << query.FieldByName(QStringLiteral("name")).AsString().toLower();
        for (const char *column : table.columns)
            if (!present.contains(QString::fromLatin1(column).toLower()))
                throw EDBNotADatabase(QStringLiteral("Table %1 of \"%2\" lacks column %3")
                                          .arg(QLatin1String(table.name), file, QLatin1String(column)));
    }
    // Reads every page: a damaged page shows now, not in the middle of work.
    query.SetSQL(QStringLiteral("PRAGMA quick_check"));
    query.Open();
    if (query.IsEmpty() || query.Fields(0).AsString() != QLatin1String("ok"))
        throw EDBNotADatabase(QStringLiteral("\"%1\" is damaged: %2").arg(file, query.Fields(0).AsString()));
}

} // namespace

// Looks at the first 16 bytes, where an encrypted file keeps its random salt. Sixteen equal bytes,
// for instance all zero after a failed disk write, are taken as damage; one byte that differs is
// enough to pass. A file that cannot be opened or is shorter than 16 bytes gives false, so false
// does not prove the file sound.
bool DatabaseHeaderDamaged(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray salt = f.read(16);
    return salt.size() == 16 && salt.count(salt.front()) == 16;
}

// The folder is made absolute once, so a later change of the process's current directory does not
// move the database.
TAppDatabase::TAppDatabase(TDBConnection &connection, const QString &folder)
    : FConnection(connection), FFolder(QDir(folder).absolutePath())
{
}

QString TAppDatabase::DatabaseFile() const
{
    return QDir(FFolder).filePath(DatabaseName);
}

QString TAppDatabase::StartupCopyFile() const
{
    return QDir(FFolder).filePath(CopyName);
}

QString TAppDatabase::BackupFile() const
{
    return QDir(FFolder).filePath(BackupName);
}

QString TAppDatabase::ReplacedFile() const
{
    return QDir(FFolder).filePath(ReplacedName);
}

// The order matters: EnsureTransferTables takes the statements from index 4 on, so the four main
// tables have to stay in front and the transfer tables behind them.
QStringList TAppDatabase::SchemaStatements()
{
    // Text columns are declared varchar(n): a declared type "string(n)"
    // gives numeric affinity, which would store the post code "0571" as the
    // number 571. Lengths are documentation; SQLite does not enforce them.
    return {
        QStringLiteral("CREATE TABLE wobelname (Id integer PRIMARY KEY AUTOINCREMENT,PID integer,CAPTION varchar(10))"),
        QStringLiteral("CREATE TABLE wobelcan (Id integer PRIMARY KEY AUTOINCREMENT,KID integer,TOP1 integer,left1 integer,"
                       "TOP2 integer,left2 integer,TOP3 integer,left3 integer,TOP4 integer,left4 integer,TOP5 integer,"
                       "left5 integer, TOP6 integer,left6 integer,TOP7 integer,left7 integer,TOP8 integer,left8 integer,"
                       "TOP9 integer,left9 integer,TOP10 integer,left10 integer,TOP11 integer,left11 integer,TOP12 integer,"
                       "left12 integer,Pwidth integer,Pheight integer,pic BLOB,TOP13 integer,left13 integer,TOP14 integer,"
                       "left14 integer)"),
        QStringLiteral("CREATE TABLE kehu (Id\tinteger PRIMARY KEY AUTOINCREMENT,paiID\tINTEGER,ty\tINTEGER,Name\tvarchar(50) )"),
        QStringLiteral("CREATE TABLE kehuaddress (Id\tinteger PRIMARY KEY AUTOINCREMENT,kehuID\tINTEGER,shname\tvarchar(50),"
                       "youbian\tvarchar(7),gongsi\tvarchar(50),diqu\tvarchar(10),\tphone varchar(11),\tTEL varchar(11),"
                       "\taddress varchar(50) ,beizu varchar(50) )"),
        // The import and export tables, so that those actions work on a new
        // database too.
        QStringLiteral("CREATE TABLE jsb (FID integer,biaoti varchar(50),name varchar(50),passw varchar(50),beizhu varchar(50))"),
        QStringLiteral("CREATE TABLE placename (Pid integer,caption varchar(50))"),
    };
}

// Closes the connection and replaces all its parameters, but does not open it; the caller does
// that and handles the failure.
void TAppDatabase::Configure(TDBConnection &connection, const QString &password) const
{
    connection.Close();
    connection.Params().clear();
    connection.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + DatabaseFile()
                        << QStringLiteral("Password=") + password;
}

bool TAppDatabase::FolderWritable() const
{
    // Permissions do not tell (the administrator ignores them, a read-only
    // disk does not show in them): try.
    QTemporaryFile probe(QDir(FFolder).filePath(QStringLiteral(".Tavrix-XXXXXX")));
    // The temporary file is removed again when probe goes out of scope.
    return probe.open();
}

QString TAppDatabase::FolderNotWritableMessage() const
{
    return QStringLiteral("工作文件夹“%1”不能写入。请把程序放在可以写入的文件夹中运行，"
                          "或请管理员开放这个文件夹的写入权限，然后重新启动程序。")
        .arg(Shown(FFolder));
}

QString TAppDatabase::RecoveryAdvice() const
{
    // The copies that may hold the data: the start-up copy of the last run
    // and the backup; the newer one is offered.
    QString newest;
    QDateTime newestTime;
    for (const QString &file : {StartupCopyFile(), BackupFile()}) {
        // A copy that is missing, empty or has a damaged header is no candidate, so the advice
        // does not send the user to a file that cannot help.
        const QFileInfo info(file);
        if (!info.isFile() || info.size() == 0 || DatabaseHeaderDamaged(file))
            continue;
        // Only a strictly newer file takes over, so with equal times the start-up copy, which
        // comes first, is offered.
        if (newest.isEmpty() || info.lastModified() > newestTime) {
            newest = file;
            newestTime = info.lastModified();
        }
    }
    const QString db = QFileInfo(DatabaseFile()).fileName();
    const QString when = newestTime.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    if (newest.isEmpty())
        return QStringLiteral("没有备份文件“%1”可以恢复。请把数据库文件移到别处保存并联系技术支持；"
                              "重新启动程序将建立新的空数据库（初始密码为%2）。")
            .arg(Shown(BackupFile()), QLatin1String(AppInitialPassword));
    // The two copies need different steps. The start-up copy opens with the usual password once
    // renamed to the database's name; the backup is taken back through the restore menu after a
    // new database has been made.
    if (newest == StartupCopyFile())
        return QStringLiteral("最新的数据在程序启动时自动保存的副本“%1”中（保存于%2）。取回的步骤：关闭程序，"
                              "把损坏的“%3”移到别处保存，再把“%4”复制一份并改名为“%3”，然后重新启动程序，"
                              "用原来的密码登录。")
            .arg(Shown(newest), when, db, QFileInfo(newest).fileName());
    return QStringLiteral("最新的数据在备份文件“%1”中（备份于%2）。取回的步骤：关闭程序，把损坏的“%3”移到别处保存，"
                          "重新启动程序（将建立新的数据库，初始密码为%4），用初始密码登录后，在“快递单设计”窗口的"
                          "“数据备份”菜单中选择“恢复备份”；备份时的密码不是初始密码时，恢复会要求输入备份时的密码。"
                          "恢复后用备份时的密码登录。")
        .arg(Shown(newest), when, db, QLatin1String(AppInitialPassword));
}

// The order of the tests matters. An encrypted file with a ruined header fails just like one
// opened with a wrong password, so damage is tested first; otherwise the user would keep retyping
// a correct password.
QString TAppDatabase::OpenFailureMessage(const EDatabaseError &error, const QString &file) const
{
    const QString db = Shown(file);
    const bool damaged = dynamic_cast<const EDBNotADatabase *>(&error) ||
                         (dynamic_cast<const EDBWrongPassword *>(&error) && DatabaseHeaderDamaged(file));
    if (damaged)
        return QStringLiteral("数据库文件“%1”已损坏或不是本程序的数据库，无法打开。%2").arg(db, RecoveryAdvice());
    if (dynamic_cast<const EDBWrongPassword *>(&error))
        return WrongPassword;
    if (dynamic_cast<const EDBFileNotFound *>(&error)) {
        if (!FolderWritable())
            return QStringLiteral("找不到数据库文件“%1”，也无法建立新的数据库：%2").arg(db, FolderNotWritableMessage());
        QString text = QStringLiteral("找不到数据库文件“%1”。重新启动程序将建立新的数据库（初始密码为%2）。")
                           .arg(db, QLatin1String(AppInitialPassword));
        // The hint at the backup is added only when such a file exists.
        if (QFileInfo(BackupFile()).isFile())
            text += QStringLiteral("登录后可用“数据备份”菜单中的“恢复备份”取回备份文件“%1”中的数据。")
                        .arg(Shown(BackupFile()));
        return text;
    }
    if (dynamic_cast<const EDBLocked *>(&error))
        return QStringLiteral("数据库文件“%1”正被其他程序使用，请关闭其他程序后重试。").arg(db);
    if (dynamic_cast<const EDBIOError *>(&error)) {
        if (!FolderWritable())
            return QStringLiteral("无法打开数据库文件“%1”：%2").arg(db, FolderNotWritableMessage());
        return QStringLiteral("读写数据库文件“%1”出错，请检查磁盘和文件的权限后重试。").arg(db);
    }
    return QStringLiteral("打开数据库文件“%1”出错。%2").arg(db, RecoveryAdvice());
}

// Words a failure during work, where OpenFailureMessage words one at opening. Exceptions that do
// not come from the database keep their own text.
QString TAppDatabase::ErrorMessage(const Exception &error) const
{
    const auto *dbError = dynamic_cast<const EDatabaseError *>(&error);
    if (!dbError)
        return error.Message();
    const QString db = Shown(DatabaseFile());
    const QString detail = error.Message();
    // SQLite's result code for a full disk.
    constexpr int DiskFull = 13;
    // The clerk reads what happened and what to do in Chinese; the
    // database's own English adds nothing for him.
    if (dynamic_cast<const EDBNotADatabase *>(&error))
        return QStringLiteral("数据库文件“%1”已损坏，修改没有保存。%2").arg(db, RecoveryAdvice());
    if (dynamic_cast<const EDBLocked *>(&error))
        return QStringLiteral("数据库文件“%1”正被其他程序使用，修改没有保存。请关闭其他程序后重试。").arg(db);
    if (dynamic_cast<const EDBIOError *>(&error)) {
        // The I/O cases go from the precise cause to the general one: full disk by result code,
        // then a folder that refuses new files, then a read-only database file, and last the plain
        // write error.
        if (dbError->ErrorCode() == DiskFull)
            return QStringLiteral("磁盘已满，修改没有保存。请腾出磁盘空间后重试。");
        if (!FolderWritable())
            return QStringLiteral("修改没有保存：%1").arg(FolderNotWritableMessage());
        if (QFileInfo::exists(DatabaseFile()) && !QFileInfo(DatabaseFile()).isWritable())
            return QStringLiteral("数据库文件“%1”是只读的，修改没有保存。请取消它的只读属性后重试。").arg(db);
        return QStringLiteral("无法写入数据库文件“%1”，修改没有保存。请检查磁盘和文件夹的权限后重试。").arg(db);
    }
    // Reached only when none of the classes above fits, so a more precise cause is not hidden
    // behind the advice to log in again.
    if (!FConnection.Connected())
        return QStringLiteral("数据库没有打开，操作没有完成。请在登陆界面重新登录后再试。");
    return QStringLiteral("数据库操作没有完成：%1").arg(detail);
}

// An existing database is only reported here; opening it is left to Login, which has the password.
// A missing one is made under the build name, filled, closed, renamed and then opened with the
// initial password.
TStartupResult TAppDatabase::Start()
{
    const QString db = DatabaseFile();
    // A run that finds the database copies it at its first login.
    FStartupCopyMade = false;
    FKeepStartupCopy = false;
    if (QFileInfo::exists(db))
        return {TStartupResult::Existing, QString()};

    const QString build = QDir(FFolder).filePath(BuildName);
    // A start that was interrupted may have left a half-made file under this name.
    RemoveWithJournal(build);
    try {
        {
            // The maker connection lives in its own block, so it is closed and gone before the
            // file is renamed; an open file cannot be renamed on every system.
            TDBConnection maker;
            maker.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + build
                           << QStringLiteral("Password=") + QLatin1String(AppInitialPassword)
                           << QStringLiteral("OpenMode=Create");
            maker.Open();
            // Tables and first row are committed together. Inserting ty as 0 makes that first
            // customer a recipient.
            TDBTransaction transaction(maker);
            for (const QString &sql : SchemaStatements())
                maker.ExecSQL(sql);
            // Text values as given: the integer columns store 0 and 0.
            maker.ExecSQL(QStringLiteral("insert into kehu ( paiID,ty, name) values(:1, :2, :3)"),
                          {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("溪栎软件")});
            transaction.Commit();
            maker.Close();
        }
        // rename() never replaces: a database that appeared meanwhile wins.
        if (!QFile::rename(build, db))
            throw EDBIOError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(build, db));
        Configure(FConnection, QLatin1String(AppInitialPassword));
        FConnection.Open();
    } catch (const Exception &) {
        // Closed before the clean-up, so that a failed attempt leaves no half-open session.
        FConnection.Close();
        RemoveWithJournal(build);
        if (!FolderWritable())
            return {TStartupResult::CreateFailed,
                    QStringLiteral("无法建立数据库文件“%1”：%2").arg(Shown(db), FolderNotWritableMessage())};
        return {TStartupResult::CreateFailed,
                QStringLiteral("无法建立数据库文件“%1”，请检查磁盘空间和文件夹的权限后重新启动程序。").arg(Shown(db))};
    }
    // The database just made is almost empty, while a start-up copy of an earlier run may still
    // hold the user's data; the first login must not copy over it.
    FKeepStartupCopy = true;
    return {TStartupResult::Created, QStringLiteral("初始密码为：%1 ").arg(QLatin1String(AppInitialPassword))};
}

void TAppDatabase::CheckSchema() const
{
    CheckSchemaOf(FConnection, DatabaseFile());
}

// Tells a wrong password from a damaged first page. The typed password is tried on an older copy;
// if it opens the copy, the copy's first page is put in front of the database's other pages, and
// if a table can then be read, the password was right and only the first page is bad. An empty
// password, an unusable copy or an error on the way gives false, so the user then gets the
// ordinary message.
bool TAppDatabase::FirstPageDamagedUnder(const QString &copy, const QString &password) const
{
    const QString db = DatabaseFile();
    if (password.isEmpty() || !QFileInfo(copy).isFile() || DatabaseHeaderDamaged(copy))
        return false;
    // Scratch files only: opening a database may write to it.
    const QString probeFile = QDir(FFolder).filePath(QStringLiteral("Tavrix.chk"));
    auto openProbe = [&probeFile, &password](TDBConnection &probe) {
        probe.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + probeFile
                       << QStringLiteral("Password=") + password;
        probe.Open();
    };
    const auto attempt = [&]() -> bool {
        // The copy opens with the password: its first page is that key's.
        RemoveWithJournal(probeFile);
        QString detail;
        if (CopyDatabaseFile(copy, probeFile, detail, false) != TCopyOutcome::Done)
            throw EDBIOError(detail);
        int pageSize = 0;
        {
            // The block ends this connection before the scratch file it has open is replaced
            // below.
            TDBConnection probe;
            openProbe(probe);
            CheckSchemaOf(probe, copy);
            TDBQuery query(&probe);
            // The page size tells how many bytes to exchange: with 4096, bytes 0 to 4095 come from
            // the copy and the rest from the database.
            query.SetSQL(QStringLiteral("PRAGMA page_size"));
            query.Open();
            pageSize = int(query.Fields(0).AsInteger());
        }
        // The database with that first page in place of its own: when a
        // table's first page then reads, the database's other pages are
        // under the same key, and only its first page is bad. A database
        // re-keyed since the copy was made does not read (its pages need
        // the new password), nor does one damaged further.
        QFile in(db);
        // A file of fewer than two pages has nothing beyond the first page that could prove the
        // key.
        if (pageSize < 512 || !in.open(QIODevice::ReadOnly) || in.size() < 2 * pageSize)
            return false;
        QByteArray bytes = in.readAll();
        in.close();
        QFile copied(probeFile);
        if (!copied.open(QIODevice::ReadOnly))
            return false;
        const QByteArray first = copied.read(pageSize);
        copied.close();
        if (first.size() != pageSize)
            return false;
        bytes.replace(0, pageSize, first);
        // The journal of the first probe must not be played back into the newly assembled file.
        RemoveWithJournal(probeFile);
        SaveFileAtomically(probeFile, bytes);
        TDBConnection probe;
        openProbe(probe);
        for (const char *table : {"wobelname", "kehu", "kehuaddress", "wobelcan"}) {
            try {
                TDBQuery query(&probe);
                // No row has this rowid, so the statement reads the table without returning data:
                // what counts is whether it runs at all. One readable table is enough.
                query.SetSQL(QStringLiteral("select * from %1 where rowid = -1").arg(QLatin1String(table)));
                query.Open();
                return true;
            } catch (const EDatabaseError &) {
                // A page this table gained after the copy was made: another.
            }
        }
        return false;
    };
    bool damaged = false;
    // Both probe connections are local to attempt and have ended when it returns, also by an
    // exception, so the scratch file can be removed afterwards.
    try {
        damaged = attempt();
    } catch (const Exception &) {
        damaged = false;
    }
    RemoveWithJournal(probeFile);
    return damaged;
}

// The costly check against the copies runs only for a wrong-password error on a file whose header
// looks normal. A ruined header is recognised by OpenFailureMessage itself.
QString TAppDatabase::LoginFailureMessage(const EDatabaseError &error, const QString &password) const
{
    if (dynamic_cast<const EDBWrongPassword *>(&error) && !DatabaseHeaderDamaged(DatabaseFile()) &&
        (FirstPageDamagedUnder(StartupCopyFile(), password) || FirstPageDamagedUnder(BackupFile(), password)))
        return QStringLiteral("数据库文件“%1”的开头已损坏，无法打开（输入的密码是对的）。%2")
            .arg(Shown(DatabaseFile()), RecoveryAdvice());
    return OpenFailureMessage(error);
}

// First tries the password on a separate connection if a session is open, then opens the shared
// connection, checks the tables, makes the start-up copy and last tests whether changes can be
// saved. A result of true may still carry a message: the login stands, but the user is warned that
// his changes cannot be stored.
TAppResult TAppDatabase::Login(const QString &typedPassword)
{
    // Trimmed as in ChangePassword, so blanks around a password never count, neither when it is
    // set nor when it is typed.
    const QString password = typedPassword.trimmed();
    // While the windows work on the open database, a mistyped password
    // must not close it under them: the password is tried on a connection
    // of its own first.
    if (FConnection.Connected()) {
        if (password.isEmpty())
            return {false, WrongPassword};
        try {
            TDBConnection probe;
            Configure(probe, password);
            probe.Open();
            CheckSchemaOf(probe, DatabaseFile());
        } catch (const EDatabaseError &e) {
            return {false, LoginFailureMessage(e, password)};
        }
    }
    Configure(FConnection, password);
    // An empty key would read the file as unencrypted; ours never is.
    if (password.isEmpty())
        return {false, WrongPassword};
    try {
        FConnection.Open();
        CheckSchema();
    } catch (const EDatabaseError &e) {
        // A file may open and still fail the schema check, so the connection is closed before the
        // message is made; otherwise an unsuitable database would stay in use.
        FConnection.Close();
        return {false, LoginFailureMessage(e, password)};
    }
    // The copy of the database as this session found it. Opening played
    // back any journal of an interrupted write, so the file alone is whole.
    // The copy is a courtesy: its failure is not the login's.
    // Never over the copy of an earlier start with a database this run made
    // or a restore put in place: the copy may hold newer data than both.
    if (!FStartupCopyMade && !FKeepStartupCopy) {
        QString detail;
        // The flag is set only by a finished copy, so after a failure the next login of this run
        // tries again. After a success later logins leave the copy alone, and it keeps the state
        // from the start of the run.
        FStartupCopyMade = CopyDatabaseFile(DatabaseFile(), StartupCopyFile(), detail) == TCopyOutcome::Done;
    }
    // Said now rather than at the first save that fails.
    if (!FolderWritable())
        return {true, QStringLiteral("注意：现在所做的修改都无法保存。%1").arg(FolderNotWritableMessage())};
    if (!QFileInfo(DatabaseFile()).isWritable())
        return {true, QStringLiteral("注意：数据库文件“%1”是只读的，所做的修改都无法保存。请取消它的只读属性后重新登录。")
                          .arg(Shown(DatabaseFile()))};
    return {true, QString()};
}

// Blanks at both ends are cut off all three entries. The entries are compared and tested for
// emptiness before any file is opened.
TAppResult TAppDatabase::ChangePassword(const QString &oldPassword, const QString &newPassword,
                                        const QString &confirmation)
{
    const QString oldKey = oldPassword.trimmed();
    const QString newKey = newPassword.trimmed();
    if (newKey != confirmation.trimmed())
        return {false, QStringLiteral("确定密码不同")};
    if (newKey.isEmpty())
        return {false, QStringLiteral("新密码不能为空")};
    if (oldKey.isEmpty())
        return {false, WrongPassword};

    // The old password is checked on a connection of its own, so a wrong
    // one leaves the live connection as it was.
    try {
        TDBConnection probe;
        Configure(probe, oldKey);
        probe.Open();
    } catch (const EDatabaseError &e) {
        return {false, OpenFailureMessage(e)};
    }

    try {
        // With no session, or one on another file, the shared connection is opened with the proven
        // password first, as Rekey works on an open connection.
        if (!FConnection.Connected() || FConnection.DatabaseFile() != DatabaseFile()) {
            Configure(FConnection, oldKey);
            FConnection.Open();
        } else if (FConnection.Param(QStringLiteral("Password")) != oldKey) {
            // The live connection holds the file's key, which the probe just
            // proved is the old password; keep the parameters in step.
            FConnection.SetParam(QStringLiteral("Password"), oldKey);
        }
        FConnection.Rekey(newKey);
    } catch (const EDatabaseError &e) {
        // Re-keying is all or nothing; reopen with whichever key the file
        // has now so that the windows keep working.
        for (const QString &key : {oldKey, newKey}) {
            try {
                Configure(FConnection, key);
                FConnection.Open();
                break;
            } catch (const EDatabaseError &) {
                FConnection.Close();
            }
        }
        return {false, QStringLiteral("密码修改失败：%1").arg(OpenFailureMessage(e))};
    }
    return {true, QStringLiteral("密码修改成功")};
}

// Copies the file byte for byte, so the backup keeps the password of the moment it was made;
// Restore has to ask for it when the password has changed since. With an unfinished write beside
// the database no backup is made, as the file alone would not be consistent.
TAppResult TAppDatabase::Backup()
{
    QString detail;
    switch (CopyDatabaseFile(DatabaseFile(), BackupFile(), detail)) {
    case TCopyOutcome::Done:
        return {true, QStringLiteral("备份文件文件为：%1 已经生成！").arg(BackupName)};
    case TCopyOutcome::HotJournal:
        return {false, QStringLiteral("数据库文件“%1”有未完成的写入（日志文件“%2”），没有生成备份，请重新登录后再备份。")
                           .arg(Shown(DatabaseFile()), detail)};
    case TCopyOutcome::Failed: break;
    }
    // The copy failed: the likely causes are tested from the folder to the existing backup file,
    // so that the message can say what to do.
    if (!FolderWritable())
        return {false, QStringLiteral("备份文件“%1”没有生成：%2").arg(Shown(BackupFile()), FolderNotWritableMessage())};
    if (QFileInfo(BackupFile()).exists() && !QFileInfo(BackupFile()).isWritable())
        return {false, QStringLiteral("备份文件“%1”没有生成：原来的备份文件是只读的，请取消它的只读属性后重试。")
                           .arg(Shown(BackupFile()))};
    return {false, QStringLiteral("备份文件“%1”没有生成，请检查磁盘空间和文件夹的权限后重试。").arg(Shown(BackupFile()))};
}

// Counts up until neither the file nor its journal exists: with "Tavrix.old" and "Tavrix.2.old"
// present the result is "Tavrix.3.old". The journal's name has to be free as well, because Restore
// moves the current journal there.
QString TAppDatabase::FreeReplacedFile() const
{
    QString file = ReplacedFile();
    for (int n = 2; QFileInfo::exists(file) || QFileInfo::exists(file + QStringLiteral("-journal")); ++n)
        file = QDir(FFolder).filePath(QStringLiteral("Tavrix.%1.old").arg(n));
    return file;
}

// Works in two halves. Until the connection is closed, only a scratch copy of the backup is
// touched and every failure leaves the session running. After that SessionEnded is set, and the
// user has to log in again whatever the outcome. NeedsPassword asks the caller to call again with
// the password of the backup.
TRestoreResult TAppDatabase::Restore(const QString &backupPassword)
{
    const QString current = FConnection.Param(QStringLiteral("Password"));
    // An empty argument means the first try, with the password of the current session; only when
    // that does not open the backup is the user asked.
    const QString password = backupPassword.isEmpty() ? current : backupPassword.trimmed();
    const QString bak = BackupFile();
    const QString unchanged = QStringLiteral("数据库没有改变。");
    const QFileInfo info(bak);
    if (!info.isFile())
        return {false, QStringLiteral("找不到备份文件“%1”，%2").arg(Shown(bak), unchanged)};
    if (info.size() == 0)
        return {false, QStringLiteral("备份文件“%1”是空文件，%2").arg(Shown(bak), unchanged)};
    // The backup is checked on a copy, so that opening it cannot change it
    // (a journal beside it would be played back) and a failed check leaves
    // both files as they were.
    QString detail;
    const QString probeFile = QDir(FFolder).filePath(QStringLiteral("Tavrix.chk"));
    RemoveWithJournal(probeFile);
    if (CopyDatabaseFile(bak, probeFile, detail, false) != TCopyOutcome::Done)
        return {false, QStringLiteral("备份文件“%1”无法读取，%2").arg(Shown(bak), unchanged)};
    try {
        // Without any password the normal route for a wrong one is taken, so the user is asked for
        // it.
        if (password.isEmpty())
            throw EDBWrongPassword(QStringLiteral("No password"), 0);
        TDBConnection probe;
        probe.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + probeFile
                       << QStringLiteral("Password=") + password;
        probe.Open();
        CheckSchemaOf(probe, bak);
        probe.Close();
    } catch (const EDatabaseError &e) {
        // Read before the scratch file is deleted. A backup with a ruined header also fails as a
        // wrong password, and asking for another one would then lead nowhere.
        const bool damaged = DatabaseHeaderDamaged(probeFile);
        RemoveWithJournal(probeFile);
        if (!damaged && dynamic_cast<const EDBWrongPassword *>(&e)) {
            TRestoreResult result{false, QString()};
            result.NeedsPassword = true;
            result.Message = backupPassword.isEmpty()
                                 ? QStringLiteral("备份文件“%1”是在另一个密码下备份的，请输入备份时的密码：").arg(Shown(bak))
                                 : QStringLiteral("密码错误，备份文件“%1”不能用这个密码打开。请输入备份时的密码：").arg(Shown(bak));
            return result;
        }
        return {false, QStringLiteral("备份文件“%1”已损坏或不是本程序的数据库，%2").arg(Shown(bak), unchanged)};
    }
    RemoveWithJournal(probeFile);

    // From here the database is replaced: the session ends.
    FConnection.Close();
    TRestoreResult result{false, QString()};
    result.SessionEnded = true;
    const QString again = QStringLiteral("请重新登录。");
    // The current file is kept aside with its journal, which belongs to it
    // and must never be played back into the restored file. An earlier
    // file kept so stays: it may be the only copy of its data.
    const QString db = DatabaseFile();
    const QString journal = db + QStringLiteral("-journal");
    const QString aside = FreeReplacedFile();
    // Without a current database there is nothing to keep, and no file is made under the aside
    // name; the test near the end then leaves out the remark about it.
    if (QFileInfo::exists(db)) {
        // The current database is copied, not moved, so it is still in place if a later step
        // fails. The copy is made before the journal moves, and without the journal test, because
        // the journal follows it under the matching name.
        if (CopyDatabaseFile(db, aside, detail, false) != TCopyOutcome::Done) {
            result.Message = QStringLiteral("当前数据库无法另存为“%1”，%2%3").arg(Shown(aside), unchanged, again);
            return result;
        }
        if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + QStringLiteral("-journal"))) {
            result.Message = QStringLiteral("无法移走日志文件“%1”，%2%3").arg(Shown(journal), unchanged, again);
            return result;
        }
    }
    // Until this copy is complete the old database stays in place, as the copy replaces its target
    // in one step.
    if (CopyDatabaseFile(bak, db, detail, false) != TCopyOutcome::Done) {
        result.Message = QStringLiteral("备份文件“%1”没有恢复，%2%3").arg(Shown(bak), unchanged, again);
        return result;
    }
    // The copy of an earlier run may hold newer data than the backup.
    FKeepStartupCopy = true;
    result.Ok = true;
    result.Message = QStringLiteral("备份文件已经恢复，请重新登录！");
    // The restored file carries the password it was backed up with, so the one used so far no
    // longer opens it.
    if (password != current)
        result.Message += QStringLiteral("\n请用备份时的密码登录。");
    // The database it replaced stays beside it until the clerk removes it:
    // said where, so that nothing is kept without a word.
    if (QFileInfo::exists(aside))
        result.Message += QStringLiteral("\n恢复前的数据库已另存为“%1”；确认恢复的数据无误后，可以删除这个文件。").arg(Shown(aside));
    return result;
}

// ---------------------------------------------------------------------------
// Template tree

void TAppDatabase::OpenChildNodes(TDBQuery &query, const TTreeTable &tree, int64_t parentId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("Select * from %1 where %2 =?").arg(QuoteName(tree.Table), QuoteName(tree.ParentColumn)));
    query.SetParams({parentId});
    query.Open();
}

// The id comes from the caller, for which NextNodeId gives a free one.
void TAppDatabase::InsertNode(const TTreeTable &tree, int64_t id, int64_t parentId, const QString &caption) const
{
    FConnection.ExecSQL(QStringLiteral("Insert into %1 (%2,%3,%4) values(?,?,?)")
                            .arg(QuoteName(tree.Table), QuoteName(tree.IdColumn), QuoteName(tree.ParentColumn),
                                 QuoteName(tree.CaptionColumn)),
                        {id, parentId, caption});
}

void TAppDatabase::RenameNode(const TTreeTable &tree, int64_t id, const QString &caption) const
{
    FConnection.ExecSQL(QStringLiteral("Update %1 set %2=? where %3 = ?")
                            .arg(QuoteName(tree.Table), QuoteName(tree.CaptionColumn), QuoteName(tree.IdColumn)),
                        {caption, id});
}

void TAppDatabase::MoveNode(const TTreeTable &tree, int64_t id, int64_t newParentId) const
{
    FConnection.ExecSQL(QStringLiteral("Update %1 set %2=? where %3 = ?")
                            .arg(QuoteName(tree.Table), QuoteName(tree.ParentColumn), QuoteName(tree.IdColumn)),
                        {newParentId, id});
}

// Deletes a node with everything below it, and the templates of those nodes if the tree has a
// template table. The returned ids start with the node itself, each parent before its children, so
// the caller can drop the same nodes from its view.
std::vector<int64_t> TAppDatabase::DeleteSubtree(const TTreeTable &tree, int64_t id) const
{
    // Ids of 0 and below stand for the root, which is not a row of its own; deleting from there
    // would empty the whole tree.
    if (id <= 0)
        throw Exception(QStringLiteral("禁止删除根分类！"));
    // Collect depth first; the set stops a damaged table whose parent ids
    // form a loop.
    std::vector<int64_t> ids;
    std::set<int64_t> seen;
    std::vector<int64_t> pending{id};
    TDBQuery query(&FConnection);
    // Taken before the tree is read and held until the rows are gone, so no other user of the lock
    // can add a child between the collecting and the deleting.
    std::lock_guard guard(FConnection.Lock());
    while (!pending.empty()) {
        const int64_t node = pending.back();
        pending.pop_back();
        // A node already seen is skipped, which ends the walk even when a row is its own ancestor.
        if (!seen.insert(node).second)
            continue;
        ids.push_back(node);
        OpenChildNodes(query, tree, node);
        // The children are copied out first, as the query is used again for the next node. Pushed
        // in reverse, they come off the stack in their own order: node 1 with children 2 and 3,
        // and 4 below 2, gives 1, 2, 4, 3.
        std::vector<int64_t> children;
        for (; !query.Eof(); query.Next())
            children.push_back(query.FieldByName(tree.IdColumn).AsInteger());
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    TDBTransaction transaction(FConnection);
    for (const int64_t node : ids) {
        FConnection.ExecSQL(QStringLiteral("Delete from %1 where %2 = ?").arg(QuoteName(tree.Table), QuoteName(tree.IdColumn)),
                            {node});
        if (!tree.TemplateTable.isEmpty())
            FConnection.ExecSQL(QStringLiteral("Delete from %1 where %2 = ?")
                                    .arg(QuoteName(tree.TemplateTable), QuoteName(tree.TemplateNodeColumn)),
                                {node});
    }
    transaction.Commit();
    return ids;
}

// Looks at the template table as well, so a new node does not take an id under which a template is
// still stored. With 7 as the highest node id and 9 as the highest id in the templates the result
// is 10; with both tables empty it is 1.
int64_t TAppDatabase::NextNodeId(const TTreeTable &tree) const
{
    QString sql = QStringLiteral("select max(coalesce((select max(%2) from %1), 0)")
                      .arg(QuoteName(tree.Table), QuoteName(tree.IdColumn));
    if (!tree.TemplateTable.isEmpty())
        sql += QStringLiteral(", coalesce((select max(%2) from %1), 0)")
                   .arg(QuoteName(tree.TemplateTable), QuoteName(tree.TemplateNodeColumn));
    // The last 0 gives max a second argument even without a template table. With two or more
    // arguments SQLite compares the values in one row, with a single one it would aggregate over
    // rows.
    sql += QStringLiteral(", 0)");
    TDBQuery query(&FConnection);
    query.SetSQL(sql);
    query.Open();
    return query.Fields(0).AsInteger() + 1;
}

// ---------------------------------------------------------------------------
// Templates

void TAppDatabase::OpenTemplate(TDBQuery &query, int64_t nodeId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("Select * From wobelcan  where kid = ? Order By ID"));
    query.SetParams({nodeId});
    query.Open();
}

// A node without a template gives nullopt, which is different from a template whose positions are
// all 0. Picture stays unset when the column is null, so a missing picture can be told from an
// empty one.
std::optional<TTemplateRow> TAppDatabase::LoadTemplate(int64_t nodeId) const
{
    TDBQuery query;
    OpenTemplate(query, nodeId);
    if (query.IsEmpty())
        return std::nullopt;
    TTemplateRow row;
    row.Id = query.FieldByName(QStringLiteral("id")).AsInteger();
    row.NodeId = query.FieldByName(QStringLiteral("kid")).AsInteger();
    for (const int n : AppFieldNumbers) {
        row.Fields[size_t(n)].Top = int(query.FieldByName(QStringLiteral("top%1").arg(n)).AsInteger());
        row.Fields[size_t(n)].Left = int(query.FieldByName(QStringLiteral("left%1").arg(n)).AsInteger());
    }
    row.Width = query.FieldByName(QStringLiteral("pWidth")).AsFloat();
    row.Height = query.FieldByName(QStringLiteral("PHeight")).AsFloat();
    const TDBField pic = query.FieldByName(QStringLiteral("pic"));
    if (!pic.IsNull())
        row.Picture = pic.AsBytes();
    return row;
}

// Changes the node's row or adds one if there is none. Only the field numbers in AppFieldNumbers
// are written; other columns of an existing row keep their values.
void TAppDatabase::SaveTemplate(int64_t nodeId, const TTemplateRow &row) const
{
    TDBQuery query(&FConnection);
    query.SetSQL(QStringLiteral("select * from wobelcan where [kid] =?"));
    query.SetParams({nodeId});
    // Held from the look-up to the Post, so two savers cannot both find no row and add one each.
    std::lock_guard guard(FConnection.Lock());
    query.Open();
    if (query.IsEmpty()) {
        query.Append();
        query.FieldByName(QStringLiteral("kid")).SetAsInteger(nodeId);
    } else {
        query.Edit();
    }
    for (const int n : AppFieldNumbers) {
        query.FieldByName(QStringLiteral("top%1").arg(n)).SetAsInteger(row.Fields[size_t(n)].Top);
        query.FieldByName(QStringLiteral("Left%1").arg(n)).SetAsInteger(row.Fields[size_t(n)].Left);
    }
    // Bound as numbers: 210 is stored as an integer, 210.5 keeps its fraction.
    query.FieldByName(QStringLiteral("pWidth")).SetAsFloat(row.Width);
    query.FieldByName(QStringLiteral("PHeight")).SetAsFloat(row.Height);
    // An unset picture leaves the stored one in place, so positions can be saved without loading
    // the picture.
    if (row.Picture)
        query.FieldByName(QStringLiteral("pic")).SetAsBytes(*row.Picture);
    query.Post();
}

// ---------------------------------------------------------------------------
// Customers and addresses

void TAppDatabase::OpenCustomerList(TDBQuery &query) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select id,name,ty from kehu "));
    query.Open();
}

// Goes by name, not by id: customers who share a name have their addresses listed together. ty
// comes along from the customer's row so that the caller can tell senders from recipients.
void TAppDatabase::OpenCustomerAddresses(TDBQuery &query, const QString &name) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select a.ty, b.id,b.shname,b.gongsi,b.diqu,b.youbian, b.phone,b.tel, b.address,b.beizu "
                                "from kehu a ,kehuaddress b where a.id=b.kehuid and a.name =?  "));
    query.SetParams({name});
    query.Open();
}

void TAppDatabase::OpenAddress(TDBQuery &query, int64_t addressId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select shname,gongsi,diqu,youbian, phone,tel, address,beizu from kehuaddress where id=?  "));
    query.SetParams({addressId});
    query.Open();
}

// ty is 1 for a sender and 0 for a recipient. The address book reads these columns by position,
// the id from 0 and the name from 3.
void TAppDatabase::OpenCustomers(TDBQuery &query, bool senders) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select * from kehu where ty = ? "));
    query.SetParams({senders ? 1 : 0});
    query.Open();
}

// The order of the columns is part of the contract with the address book: it hides the first two
// and reads the address id and the customer id from them, and it sets titles and widths by
// position.
void TAppDatabase::OpenAddressGrid(TDBQuery &query, int64_t customerId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select id,kehuid,shname,gongsi,diqu,youbian, phone,tel, address,beizu from kehuaddress "
                                "where kehuid=?  "));
    query.SetParams({customerId});
    query.Open();
}

void TAppDatabase::OpenCustomerForEdit(TDBQuery &query, int64_t customerId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select id, name,ty from kehu  where    id=?  "));
    query.SetParams({customerId});
    query.Open();
}

void TAppDatabase::OpenAddressesForEdit(TDBQuery &query, int64_t customerId) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select kehuid, shname,gongsi,diqu,youbian, phone,tel, address,beizu from kehuaddress "
                                "where kehuid=?  "));
    query.SetParams({customerId});
    query.Open();
}

namespace {

// Writes the customer id with every save, so an appended row gets its owner here. The query must
// be in edit or insert state and have all columns of the table, which is why its callers select *.
void SetAddressFields(TDBQuery &query, int64_t customerId, const TAddress &a)
{
    query.FieldByName(QStringLiteral("kehuID")).SetAsInteger(customerId);
    query.FieldByName(QStringLiteral("shname")).SetAsString(a.Person);
    query.FieldByName(QStringLiteral("gongsi")).SetAsString(a.Company);
    query.FieldByName(QStringLiteral("diqu")).SetAsString(a.Region);
    query.FieldByName(QStringLiteral("youbian")).SetAsString(a.PostCode);
    query.FieldByName(QStringLiteral("phone")).SetAsString(a.Mobile);
    query.FieldByName(QStringLiteral("TEL")).SetAsString(a.Telephone);
    query.FieldByName(QStringLiteral("address")).SetAsString(a.Address);
    query.FieldByName(QStringLiteral("beizu")).SetAsString(a.Note);
}

// The id wins over the name. By name, the first of several customers with the same name is the
// current row and thus the one that is changed.
void OpenCustomerForSave(TDBQuery &query, std::optional<int64_t> customerId, const QString &name)
{
    if (customerId) {
        query.SetSQL(QStringLiteral("select * from kehu where [id] =?"));
        query.SetParams({*customerId});
    } else {
        query.SetSQL(QStringLiteral("select * from kehu where [name] =?"));
        query.SetParams({name});
    }
    query.Open();
}

} // namespace

// Returns the stored name and mode before a save, so the caller can ask about a change of mode
// while nothing has been written yet.
std::optional<TCustomer> TAppDatabase::FindCustomer(std::optional<int64_t> customerId, const QString &name) const
{
    TDBQuery query(&FConnection);
    OpenCustomerForSave(query, customerId, name);
    if (query.IsEmpty())
        return std::nullopt;
    return TCustomer{query.FieldByName(QStringLiteral("id")).AsInteger(),
                     query.FieldByName(QStringLiteral("name")).AsString(),
                     query.FieldByName(QStringLiteral("ty")).AsInteger() == 1};
}

// An id whose row no longer exists leads to an appended customer with a new id, so callers have to
// go on with the returned id and not with the one they passed.
int64_t TAppDatabase::SaveCustomer(std::optional<int64_t> customerId, const QString &name, bool sender) const
{
    std::lock_guard guard(FConnection.Lock());
    TDBQuery query(&FConnection);
    OpenCustomerForSave(query, customerId, name);
    if (query.IsEmpty())
        query.Append();
    else
        query.Edit();
    query.FieldByName(QStringLiteral("ty")).SetAsInteger(sender ? 1 : 0);
    query.FieldByName(QStringLiteral("name")).SetAsString(name);
    query.Post();
    // The row just written: with two customers of one name, the address
    // goes to the one that was edited, not to the first of that name.
    return query.FieldByName(QStringLiteral("id")).AsInteger();
}

// With an address id that row is changed, and it also moves to customerId if it belonged to
// another. Without one the first address found for the customer is overwritten, so a caller that
// wants an additional address has to use AppendAddress.
int64_t TAppDatabase::SaveAddress(std::optional<int64_t> addressId, int64_t customerId, const TAddress &address) const
{
    std::lock_guard guard(FConnection.Lock());
    TDBQuery query(&FConnection);
    if (addressId) {
        query.SetSQL(QStringLiteral("select * from kehuaddress where [id] =?"));
        query.SetParams({*addressId});
    } else {
        query.SetSQL(QStringLiteral("select * from kehuaddress where [kehuid] =?"));
        query.SetParams({customerId});
    }
    query.Open();
    if (query.IsEmpty())
        query.Append();
    else
        query.Edit();
    SetAddressFields(query, customerId, address);
    query.Post();
    return query.FieldByName(QStringLiteral("id")).AsInteger();
}

// The select only supplies the table's columns for the new row; the addresses it finds are not
// changed.
int64_t TAppDatabase::AppendAddress(int64_t customerId, const TAddress &address) const
{
    std::lock_guard guard(FConnection.Lock());
    TDBQuery query(&FConnection);
    query.SetSQL(QStringLiteral("select * from kehuaddress where [kehuid] = ?"));
    query.SetParams({customerId});
    query.Open();
    query.Append();
    SetAddressFields(query, customerId, address);
    query.Post();
    return query.FieldByName(QStringLiteral("id")).AsInteger();
}

// Both deletes share one transaction, so a failure of the second cannot leave addresses whose
// customer is gone.
void TAppDatabase::DeleteCustomer(int64_t customerId) const
{
    TDBTransaction transaction(FConnection);
    FConnection.ExecSQL(QStringLiteral("delete from kehu where id =? "), {customerId});
    FConnection.ExecSQL(QStringLiteral("delete from kehuaddress where kehuid =? "), {customerId});
    transaction.Commit();
}

void TAppDatabase::DeleteAddress(int64_t addressId) const
{
    FConnection.ExecSQL(QStringLiteral("delete from kehuaddress where id =? "), {addressId});
}

// ---------------------------------------------------------------------------
// Import and export

void TAppDatabase::EnsureTransferTables() const
{
    // The same tables the first start makes.
    for (const QString &statement : SchemaStatements().mid(4)) {
        // Built from the same statements, the tables cannot differ from those of a new database.
        // IF NOT EXISTS makes the call harmless on a database that has them, so each import can
        // start with it.
        QString create = statement;
        create.replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
        FConnection.ExecSQL(create);
    }
}

void TAppDatabase::OpenTransferRows(TDBQuery &query) const
{
    query.SetConnection(&FConnection);
    query.SetSQL(QStringLiteral("select FID,biaoti,name,passw,beizhu from jsb "));
    query.Open();
}

// At most five values are passed on. They go in as text; the FID column is declared integer, so
// SQLite stores "12" as the number 12, while text that is no number stays text.
void TAppDatabase::InsertTransferRow(const QStringList &items) const
{
    std::vector<TDBValue> values;
    for (const QString &item : items.mid(0, 5))
        values.emplace_back(item);
    InsertTransferValues(values);
}

// The values are bound by position, so they have to come in the order FID, biaoti, name, passw,
// beizhu.
void TAppDatabase::InsertTransferValues(const std::vector<TDBValue> &values) const
{
    TDBQuery query(&FConnection);
    query.SetSQL(QStringLiteral(" insert into jsb(FID,biaoti,Name,passw,beizhu) values(:FID,:biaoti,:Name,:passw,:beizhu)"));
    query.SetParams(values);
    query.ExecSQL();
}

// Loads the file into a query without a connection, compares its field names with the export's,
// and then inserts its records in one transaction. Until the names match, the database is not
// touched.
TAppResult TAppDatabase::ImportXml(const QString &fileName) const
{
    const QString shown = QFileInfo(fileName).fileName();
    TDBQuery source;
    try {
        source.LoadFromXML(fileName);
    } catch (const EDBXmlFormat &e) {
        return {false, QStringLiteral("文件“%1”不是本程序导出的XML数据文件，或者已经损坏（读到第 %2 行第 %3 列时出错），"
                                      "没有导入任何数据")
                           .arg(shown)
                           .arg(e.Line())
                           .arg(e.Column())};
    } catch (const EDBIOError &) {
        return {false, QStringLiteral("文件“%1”无法读出，请检查文件是否存在、是否允许读取").arg(Shown(fileName))};
    } catch (const Exception &) {
        return {false, QStringLiteral("文件“%1”不是本程序导出的XML数据文件（文件太大），没有导入任何数据").arg(shown)};
    }
    // Values are copied by position, so the fields must be the export's.
    const QStringList expected = {QStringLiteral("FID"), QStringLiteral("biaoti"), QStringLiteral("name"),
                                  QStringLiteral("passw"), QStringLiteral("beizhu")};
    QStringList found;
    for (int i = 0; i < source.FieldCount(); ++i)
        found << source.Fields(i).FieldName();
    // Count, order and names must agree, though not upper and lower case: "fid" passes for "FID",
    // but the same five fields in another order are refused.
    bool same = found.size() == expected.size();
    for (int i = 0; same && i < found.size(); ++i)
        same = found[i].compare(expected[i], Qt::CaseInsensitive) == 0;
    if (!same)
        return {false, QStringLiteral("文件“%1”的字段是 %2，应为 %3，没有导入任何数据")
                           .arg(shown, found.join(QLatin1Char(',')), expected.join(QLatin1Char(',')))};
    int record = 0;
    try {
        EnsureTransferTables();
        std::lock_guard guard(FConnection.Lock());
        TDBTransaction transaction(FConnection);
        for (source.First(); !source.Eof(); source.Next()) {
            // Counted before the insert, so the message names the record that failed; after the
            // loop it is the number of records imported.
            ++record;
            std::vector<TDBValue> values;
            for (int i = 0; i < source.FieldCount(); ++i)
                values.push_back(source.Fields(i).Value());
            InsertTransferValues(values);
        }
        // An exception before this line leaves the transaction uncommitted, which is what the
        // message below relies on when it says that nothing was imported.
        transaction.Commit();
    } catch (const Exception &e) {
        return {false, QStringLiteral("文件“%1”第 %2 条记录没有导入：%3，没有导入任何数据").arg(shown).arg(record).arg(e.Message())};
    }
    return {true, QStringLiteral("导入XML文件成功"), record};
}

void TAppDatabase::InsertSheetRow(const QString &fid, const QString &biaoti, const QString &name, const QString &passw,
                                  const QString &beizhu) const
{
    // The FID cell goes in as a number; a cell that is none fails the row.
    bool ok = false;
    const QString trimmed = fid.trimmed();
    // Whole numbers are tried first, so "12" goes in as an integer. "12.5", or a number too large
    // for 64 bits, falls through to the floating-point attempt. An empty cell fails both and
    // throws, unlike InsertTransferRow, which takes the text as it is.
    TDBValue number(trimmed.toLongLong(&ok));
    if (!ok) {
        const double d = trimmed.toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("FID \"%1\" is not a number").arg(fid));
        number = TDBValue(d);
    }
    FConnection.ExecSQL(QStringLiteral(" INSERT INTO jsb ( FID,biaoti,name,passw,beizhu ) VALUES ( ?,?,?,?,?) "),
                        {number, biaoti, name, passw, beizhu});
}

// Each row gets the Pid 0; only the caption comes from the caller.
void TAppDatabase::InsertPlaceName(const QString &caption) const
{
    FConnection.ExecSQL(QStringLiteral(" INSERT INTO placename ( Pid,caption ) VALUES (0,?) "), {caption});
}

// The program's database: first start, start-up copy, login, password
// change, backup and restore. Each test works in a folder of its own.
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "app/AppDatabase.h"
#include "tests/support/TestFiles.h"

namespace {

QByteArray Noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char &ch : bytes)
        ch = char(rng.bounded(256));
    return bytes;
}

class AppDatabaseTest : public ::testing::Test
{
protected:
    AppDatabaseTest() : FDb(FConn, FDir.path()) { FConn.SetBusyTimeout(0); }

    QString Path(const QString &name) const { return FDir.filePath(name); }

    // A database made by the first start, connection closed again.
    void FirstStart()
    {
        ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created);
        FConn.Close();
    }

    int64_t Count(const QString &sql)
    {
        TDBQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Whether a fresh connection opens the file with the password.
    bool Opens(const QString &password)
    {
        TDBConnection c;
        TAppDatabase other(c, FDir.path());
        return other.Login(password).Ok;
    }

    QTemporaryDir FDir;
    TDBConnection FConn;
    TAppDatabase FDb;
};

TEST_F(AppDatabaseTest, FirstStartCreatesTheEncryptedDatabaseWithOneSeedRow)
{
    const TStartupResult result = FDb.Start();
    EXPECT_EQ(result.Kind, TStartupResult::Created);
    EXPECT_EQ(result.Message, QStringLiteral("初始密码为：580217 "));
    EXPECT_TRUE(FConn.Connected());

    const QByteArray bytes = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    ASSERT_GE(bytes.size(), 1024);
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("溪栎软件") || bytes.contains("wobelcan")) << "file is not encrypted";
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.new"))));

    for (const char *table : {"wobelname", "wobelcan", "kehu", "kehuaddress", "jsb", "placename"})
        EXPECT_EQ(Count(QStringLiteral("select count(*) from sqlite_master where type='table' and name='%1'")
                            .arg(QLatin1String(table))),
                  1)
            << table;
    TDBQuery q(&FConn);
    q.SetSQL(QStringLiteral("select paiID, ty, name, typeof(paiID), typeof(ty) from kehu"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    EXPECT_EQ(q.Fields(1).AsInteger(), 0);
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("溪栎软件"));
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("integer"));
    EXPECT_EQ(q.Fields(4).AsString(), QStringLiteral("integer"));
    EXPECT_TRUE(Opens(QStringLiteral("580217")));
}

TEST_F(AppDatabaseTest, FailedFirstStartLeavesNoDatabase)
{
    // The build file's place is taken by a folder, so creating fails.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Tavrix.new")));
    const TStartupResult result = FDb.Start();
    EXPECT_EQ(result.Kind, TStartupResult::CreateFailed);
    EXPECT_TRUE(result.Message.contains(QDir::toNativeSeparators(Path(QStringLiteral("Tavrix.db")))))
        << result.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.db"))));
    EXPECT_FALSE(FConn.Connected());
}

TEST_F(AppDatabaseTest, TheFirstLoginOfASessionCopiesTheDatabaseItOpened)
{
    FirstStart();
    const QString copy = Path(QStringLiteral("Tavrix.tmp"));
    const QString db = Path(QStringLiteral("Tavrix.db"));
    DQWriteFile(copy, "copy of the last session");
    TStartupResult result = FDb.Start();
    EXPECT_EQ(result.Kind, TStartupResult::Existing);
    EXPECT_TRUE(result.Message.isEmpty());
    EXPECT_FALSE(FConn.Connected());
    // A file that does not open is not copied over the last good copy.
    EXPECT_FALSE(FDb.Login(QStringLiteral("wrong")).Ok);
    EXPECT_EQ(DQReadFile(copy), QByteArray("copy of the last session"));

    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_EQ(DQReadFile(copy), DQReadFile(db));
    // Once per session: later logins leave it as the session began.
    FConn.ExecSQL(QStringLiteral("insert into kehu (ty, name) values (1, '之后')"));
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_NE(DQReadFile(copy), DQReadFile(db));

    // A restore without a backup changes nothing: the session and its copy
    // stay.
    const QByteArray sessionCopy = DQReadFile(copy);
    ASSERT_FALSE(FDb.Restore().Ok); // no backup
    EXPECT_TRUE(FConn.Connected());
    EXPECT_EQ(DQReadFile(copy), sessionCopy);
    // A restore that replaces the database leaves the copy of the session
    // as it began, also through the login that follows: it may hold newer
    // data than the backup.
    ASSERT_TRUE(FDb.Backup().Ok);
    const TRestoreResult restored = FDb.Restore();
    ASSERT_TRUE(restored.Ok) << restored.Message.toStdString();
    EXPECT_TRUE(restored.SessionEnded);
    EXPECT_FALSE(FConn.Connected());
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_EQ(DQReadFile(copy), sessionCopy);
    // So does the first login on a database this run made.
    FConn.Close();
    QFile::remove(db);
    ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created);
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_EQ(DQReadFile(copy), sessionCopy);
}

TEST_F(AppDatabaseTest, LoginChecksPasswordFileAndSchema)
{
    FirstStart();
    const QByteArray good = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    QByteArray damaged = good;
    for (int i = 0; i < 32; ++i)
        damaged[damaged.size() - 700 + i] = char(damaged[damaged.size() - 700 + i] ^ 0x33);

    const QString damagedText = QStringLiteral("已损坏");
    struct Case
    {
        const char *name;
        QString password;
        std::function<void()> prepare;
        bool ok;
        QString expect; // the message, or a part of it
    };
    const auto put = [this](const QByteArray &bytes) {
        return [this, bytes] {
            if (bytes.isNull())
                QFile::remove(Path(QStringLiteral("Tavrix.db")));
            else
                DQWriteFile(Path(QStringLiteral("Tavrix.db")), bytes);
        };
    };
    const auto otherSchema = [this] {
        QFile::remove(Path(QStringLiteral("Tavrix.db")));
        TDBConnection c;
        c.Params() << QStringLiteral("Database=") + Path(QStringLiteral("Tavrix.db"))
                   << QStringLiteral("Password=580217") << QStringLiteral("OpenMode=Create");
        c.Open();
        c.ExecSQL(QStringLiteral("create table kehu (x)"));
    };
    QByteArray zeroedHeader = good;
    zeroedHeader.replace(0, 64, QByteArray(64, '\0'));
    const Case cases[] = {
        {"right", QStringLiteral("580217"), put(good), true, QString()},
        // Damage is never blamed on the password.
        {"zeroed header", QStringLiteral("580217"), put(zeroedHeader), false, damagedText},
        {"zeroed header, other password", QStringLiteral("x"), put(zeroedHeader), false, damagedText},
        {"cut short at a page", QStringLiteral("580217"), put(good.left(good.size() / 2 / 1024 * 1024)), false,
         damagedText},
        {"cut short in a page", QStringLiteral("580217"), put(good.left(good.size() - 100)), false, damagedText},
        {"trimmed", QStringLiteral("  580217\t"), put(good), true, QString()},
        {"wrong", QStringLiteral("580218"), put(good), false, QStringLiteral("密码错误")},
        {"empty", QString(), put(good), false, QStringLiteral("密码错误")},
        {"blanks", QStringLiteral("   "), put(good), false, QStringLiteral("密码错误")},
        {"missing file", QStringLiteral("580217"), put(QByteArray()), false, QStringLiteral("找不到数据库文件")},
        {"empty file", QStringLiteral("580217"), put(QByteArray("")), false, damagedText},
        {"random bytes", QStringLiteral("580217"), put(Noise(3000, 1)), false, damagedText},
        {"damaged later page", QStringLiteral("580217"), put(damaged), false, damagedText},
        {"other tables", QStringLiteral("580217"), otherSchema, false, damagedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QByteArray before = DQReadFile(Path(QStringLiteral("Tavrix.db")));
        const bool existed = QFileInfo::exists(Path(QStringLiteral("Tavrix.db")));
        const TAppResult result = FDb.Login(c.password);
        EXPECT_EQ(result.Ok, c.ok) << result.Message.toStdString();
        EXPECT_EQ(FConn.Connected(), c.ok);
        if (c.ok) {
            EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);
        } else if (c.expect == QStringLiteral("密码错误")) {
            EXPECT_EQ(result.Message, c.expect);
        } else {
            EXPECT_TRUE(result.Message.contains(c.expect)) << result.Message.toStdString();
            EXPECT_FALSE(result.Message.contains(QStringLiteral("密码错误"))) << result.Message.toStdString();
            EXPECT_TRUE(result.Message.contains(QDir::toNativeSeparators(Path(QStringLiteral("Tavrix.db")))));
        }
        // Nothing left behind: no copy of a file that did not open.
        if (!c.ok) {
            EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
        }
        QFile::remove(Path(QStringLiteral("Tavrix.tmp")));
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Tavrix.")),
                  existed ? QStringList{QStringLiteral("Tavrix.db")} : QStringList());
        // A login never makes or changes the file.
        FConn.Close();
        EXPECT_EQ(QFileInfo::exists(Path(QStringLiteral("Tavrix.db"))), existed);
        EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), before);
    }
}

TEST_F(AppDatabaseTest, LoginTellsALockedFileApart)
{
    FirstStart();
    TDBConnection holder;
    TAppDatabase(holder, FDir.path()).Login(QStringLiteral("580217"));
    holder.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    holder.ExecSQL(QStringLiteral("delete from kehu"));
    const TAppResult result = FDb.Login(QStringLiteral("580217"));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("正被其他程序使用"))) << result.Message.toStdString();
    holder.Rollback();
    EXPECT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
}

TEST_F(AppDatabaseTest, PasswordChange)
{
    FirstStart();
    struct Case
    {
        const char *name;
        QString oldPassword, newPassword, confirmation;
        bool loggedIn; // live connection open before the change
        bool ok;
        QString message;
        QString fileKey; // what opens the file afterwards
    };
    const Case cases[] = {
        {"differs", QStringLiteral("580217"), QStringLiteral("a"), QStringLiteral("b"), true, false,
         QStringLiteral("确定密码不同"), QStringLiteral("580217")},
        {"empty new", QStringLiteral("580217"), QStringLiteral("  "), QString(), true, false,
         QStringLiteral("新密码不能为空"), QStringLiteral("580217")},
        {"wrong old", QStringLiteral("111"), QStringLiteral("n"), QStringLiteral("n"), true, false,
         QStringLiteral("密码错误"), QStringLiteral("580217")},
        {"changed", QStringLiteral("580217"), QStringLiteral(" 新 pass "), QStringLiteral("新 pass"), true, true,
         QStringLiteral("密码修改成功"), QStringLiteral("新 pass")},
        {"changed back while logged out", QStringLiteral("新 pass"), QStringLiteral("580217"),
         QStringLiteral("580217"), false, true, QStringLiteral("密码修改成功"), QStringLiteral("580217")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loggedIn) {
            ASSERT_TRUE(FDb.Login(c.oldPassword == QStringLiteral("111") ? QStringLiteral("580217") : c.oldPassword).Ok);
        } else {
            FConn.Close();
        }
        const TAppResult result = FDb.ChangePassword(c.oldPassword, c.newPassword, c.confirmation);
        EXPECT_EQ(result.Ok, c.ok);
        EXPECT_EQ(result.Message, c.message);
        // The program still has a working connection when it had one, and
        // has one after every success.
        if (c.loggedIn || c.ok) {
            ASSERT_TRUE(FConn.Connected());
            EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);
        }
        FConn.Close();
        EXPECT_TRUE(Opens(c.fileKey));
        for (const QString &other : {QStringLiteral("580217"), QStringLiteral("新 pass")}) {
            if (other != c.fileKey) {
                EXPECT_FALSE(Opens(other)) << other.toStdString();
            }
        }
    }
}

TEST_F(AppDatabaseTest, FailedRekeyKeepsAWorkingConnectionAndTheOldPassword)
{
    FirstStart();
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    // A reader holds the file, so the re-key cannot write it.
    TDBConnection reader;
    ASSERT_TRUE(TAppDatabase(reader, FDir.path()).Login(QStringLiteral("580217")).Ok);
    reader.ExecSQL(QStringLiteral("BEGIN"));
    reader.ExecSQL(QStringLiteral("select count(*) from kehu"));

    const TAppResult result = FDb.ChangePassword(QStringLiteral("580217"), QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.startsWith(QStringLiteral("密码修改失败"))) << result.Message.toStdString();
    ASSERT_TRUE(FConn.Connected());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);
    reader.Rollback();
    reader.Close();
    FConn.Close();
    EXPECT_TRUE(Opens(QStringLiteral("580217")));
}

TEST_F(AppDatabaseTest, BackupAndRestore)
{
    FirstStart();
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    TAppResult result = FDb.Backup();
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Message, QStringLiteral("备份文件文件为：Tavrix.bak 已经生成！"));
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.bak"))), DQReadFile(Path(QStringLiteral("Tavrix.db"))));

    // A backup made before a password change: the restore asks for the
    // password it was made under, and changes nothing until it is given.
    ASSERT_TRUE(FDb.ChangePassword(QStringLiteral("580217"), QStringLiteral("new"), QStringLiteral("new")).Ok);
    const QByteArray renamed = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    TRestoreResult restore = FDb.Restore();
    EXPECT_FALSE(restore.Ok);
    EXPECT_TRUE(restore.NeedsPassword);
    EXPECT_TRUE(restore.Message.contains(QStringLiteral("另一个密码"))) << restore.Message.toStdString();
    restore = FDb.Restore(QStringLiteral("wrong"));
    EXPECT_TRUE(restore.NeedsPassword);
    EXPECT_TRUE(restore.Message.startsWith(QStringLiteral("密码错误"))) << restore.Message.toStdString();
    EXPECT_FALSE(restore.SessionEnded);
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), renamed);
    EXPECT_TRUE(FConn.Connected());
    ASSERT_TRUE(FDb.Login(QStringLiteral("new")).Ok);
    ASSERT_TRUE(FDb.ChangePassword(QStringLiteral("new"), QStringLiteral("580217"), QStringLiteral("580217")).Ok);
    FConn.ExecSQL(QStringLiteral("delete from kehu"));
    // A journal of the current file must not be played into the backup.
    DQWriteFile(Path(QStringLiteral("Tavrix.db-journal")), Noise(2048, 5));
    restore = FDb.Restore();
    EXPECT_TRUE(restore.Ok);
    EXPECT_EQ(restore.Message, QStringLiteral("备份文件已经恢复，请重新登录！\n恢复前的数据库已另存为“%1”；"
                                             "确认恢复的数据无误后，可以删除这个文件。")
                                  .arg(QDir::toNativeSeparators(Path(QStringLiteral("Tavrix.old")))));
    EXPECT_FALSE(FConn.Connected());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.db-journal"))));
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);

    // A damaged backup is called damaged, not a password question; the
    // check leaves no file behind.
    QByteArray zeroed = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    zeroed.replace(0, 64, QByteArray(64, '\0'));
    DQWriteFile(Path(QStringLiteral("Tavrix.bak")), zeroed);
    restore = FDb.Restore();
    EXPECT_FALSE(restore.Ok);
    EXPECT_FALSE(restore.NeedsPassword);
    EXPECT_TRUE(restore.Message.contains(QStringLiteral("已损坏"))) << restore.Message.toStdString();
    EXPECT_FALSE(restore.Message.contains(QStringLiteral("密码"))) << restore.Message.toStdString();
    for (const char *left : {"Tavrix.chk", "Tavrix.tmp", "Tavrix.new"})
        EXPECT_FALSE(QFileInfo::exists(Path(QLatin1String(left)))) << left;

    // Without a backup the database stays as it was.
    QFile::remove(Path(QStringLiteral("Tavrix.bak")));
    const QByteArray before = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    restore = FDb.Restore();
    EXPECT_FALSE(restore.Ok);
    EXPECT_TRUE(restore.Message.contains(QStringLiteral("Tavrix.bak")));
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), before);
    EXPECT_TRUE(FConn.Connected());
}

// A folder this process cannot write into: a read-only copy of a temporary
// folder, or, for an administrator whom permissions do not stop, a folder
// of the kernel's where no file can be made.
QString UnwritableFolder(const QTemporaryDir &dir)
{
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("readonly"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.close();
    probe.remove();
    return QStringLiteral("/proc/self/fdinfo");
}

TEST_F(AppDatabaseTest, MessagesSayWhatHappenedAndWhatToDo)
{
    FirstStart();
    const QByteArray good = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    QByteArray zeroed = good;
    zeroed.replace(0, 64, QByteArray(64, '\0'));
    const struct
    {
        const char *name;
        QByteArray database; // null: none
        bool backup;
        QStringList says;
        QStringList never;
    } cases[] = {
        {"missing, no backup", QByteArray(), false, {"找不到数据库文件", "重新启动程序"}, {"Tavrix.bak", "密码错误"}},
        {"missing, backup", QByteArray(), true, {"找不到数据库文件", "恢复备份", "Tavrix.bak"}, {"密码错误"}},
        {"damaged, no backup", zeroed, false, {"已损坏", "没有备份文件"}, {"恢复备份", "密码错误"}},
        {"damaged, backup", zeroed, true, {"已损坏", "恢复备份", "Tavrix.bak"}, {"密码错误"}},
        {"cut short, backup", good.left(3000), true, {"已损坏", "恢复备份"}, {"密码错误"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path(QStringLiteral("Tavrix.db")));
        QFile::remove(Path(QStringLiteral("Tavrix.bak")));
        if (!c.database.isNull())
            DQWriteFile(Path(QStringLiteral("Tavrix.db")), c.database);
        if (c.backup)
            DQWriteFile(Path(QStringLiteral("Tavrix.bak")), good);
        const TAppResult result = FDb.Login(QStringLiteral("580217"));
        EXPECT_FALSE(result.Ok);
        for (const QString &part : c.says)
            EXPECT_TRUE(result.Message.contains(part)) << part.toStdString() << ": " << result.Message.toStdString();
        for (const QString &part : c.never)
            EXPECT_FALSE(result.Message.contains(part)) << part.toStdString() << ": " << result.Message.toStdString();
    }

    // A folder that cannot be written: the first start says so in Chinese,
    // and the login that follows does not send the clerk to a backup.
    QTemporaryDir other;
    const QString folder = UnwritableFolder(other);
    TDBConnection conn;
    TAppDatabase db(conn, folder);
    const TStartupResult start = db.Start();
    EXPECT_EQ(start.Kind, TStartupResult::CreateFailed);
    EXPECT_TRUE(start.Message.startsWith(QStringLiteral("无法建立数据库文件"))) << start.Message.toStdString();
    EXPECT_TRUE(start.Message.contains(QStringLiteral("不能写入"))) << start.Message.toStdString();
    const TAppResult login = db.Login(QStringLiteral("580217"));
    EXPECT_FALSE(login.Ok);
    EXPECT_TRUE(login.Message.contains(QStringLiteral("不能写入"))) << login.Message.toStdString();
    EXPECT_FALSE(login.Message.contains(QStringLiteral("恢复"))) << login.Message.toStdString();
    QFile::setPermissions(QDir(other.path()).filePath(QStringLiteral("readonly")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Whether a message speaks English beyond the file names it shows.
bool SpeaksEnglish(QString text, const QString &folder)
{
    text.remove(QDir::toNativeSeparators(folder));
    text.remove(QStringLiteral("Tavrix"));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
}

// A write that the folder refuses (the journal cannot be made beside the
// database) is said in Chinese with what to do, without the database's
// English.
TEST_F(AppDatabaseTest, AWriteTheFolderRefusesIsExplained)
{
    FirstStart();
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Tavrix.db-journal")));
    try {
        TAddress address;
        address.Person = QStringLiteral("王五");
        FDb.AppendAddress(1, address);
        FAIL() << "the write went through";
    } catch (const Exception &e) {
        const QString text = FDb.ErrorMessage(e);
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法写入数据库文件"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("修改没有保存"))) << text.toStdString();
        EXPECT_FALSE(SpeaksEnglish(text, FDir.path())) << text.toStdString();
    }
    // A folder made read-only says so (where permissions stop this process).
    QDir(FDir.path()).rmdir(QStringLiteral("Tavrix.db-journal"));
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!FDb.FolderWritable()) {
        try {
            FDb.AppendAddress(1, TAddress());
            ADD_FAILURE() << "the write went through";
        } catch (const Exception &e) {
            const QString text = FDb.ErrorMessage(e);
            EXPECT_TRUE(text.contains(QStringLiteral("工作文件夹"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("不能写入"))) << text.toStdString();
            EXPECT_FALSE(SpeaksEnglish(text, FDir.path())) << text.toStdString();
        }
        // A backup that cannot be made says why in Chinese too.
        const TAppResult backup = FDb.Backup();
        EXPECT_FALSE(backup.Ok);
        EXPECT_TRUE(backup.Message.contains(QStringLiteral("不能写入"))) << backup.Message.toStdString();
        EXPECT_FALSE(SpeaksEnglish(backup.Message, FDir.path())) << backup.Message.toStdString();
        // The next login says it at once, before the first save fails.
        const TAppResult login = FDb.Login(QStringLiteral("580217"));
        EXPECT_TRUE(login.Ok);
        EXPECT_TRUE(login.Message.contains(QStringLiteral("不能写入"))) << login.Message.toStdString();
    }
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Other errors keep their own text.
    EXPECT_EQ(FDb.ErrorMessage(Exception(QStringLiteral("禁止删除根分类！"))), QStringLiteral("禁止删除根分类！"));
}

} // namespace

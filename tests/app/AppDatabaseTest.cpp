// The program's database: first start, start-up copy, login, password
// change, backup and restore. Each test works in a folder of its own.
#include <QDir>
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

TEST_F(AppDatabaseTest, SecondStartRefreshesTheCopyUnlessAJournalIsHot)
{
    FirstStart();
    const QString copy = Path(QStringLiteral("Tavrix.tmp"));
    DQWriteFile(copy, "older copy");
    TStartupResult result = FDb.Start();
    EXPECT_EQ(result.Kind, TStartupResult::Copied);
    EXPECT_TRUE(result.Message.isEmpty());
    EXPECT_FALSE(FConn.Connected());
    EXPECT_EQ(DQReadFile(copy), DQReadFile(Path(QStringLiteral("Tavrix.db"))));

    DQWriteFile(copy, "older copy");
    DQWriteFile(Path(QStringLiteral("Tavrix.db-journal")), "unfinished write");
    result = FDb.Start();
    EXPECT_EQ(result.Kind, TStartupResult::CopySkipped);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("Tavrix.db-journal"))) << result.Message.toStdString();
    EXPECT_EQ(DQReadFile(copy), QByteArray("older copy"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.db")) + QStringLiteral(".new")));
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
    const Case cases[] = {
        {"right", QStringLiteral("580217"), put(good), true, QString()},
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
            EXPECT_TRUE(result.Message.contains(QDir::toNativeSeparators(Path(QStringLiteral("Tavrix.db")))));
            EXPECT_TRUE(result.Message.contains(QStringLiteral("Tavrix.bak")));
        }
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

    // The backup must open with the current password: after a password
    // change it is refused until the password is changed back.
    ASSERT_TRUE(FDb.ChangePassword(QStringLiteral("580217"), QStringLiteral("new"), QStringLiteral("new")).Ok);
    const QByteArray renamed = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    result = FDb.Restore();
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("不能用当前密码打开"))) << result.Message.toStdString();
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), renamed);
    ASSERT_TRUE(FDb.Login(QStringLiteral("new")).Ok);
    ASSERT_TRUE(FDb.ChangePassword(QStringLiteral("new"), QStringLiteral("580217"), QStringLiteral("580217")).Ok);
    FConn.ExecSQL(QStringLiteral("delete from kehu"));
    // A journal of the current file must not be played into the backup.
    DQWriteFile(Path(QStringLiteral("Tavrix.db-journal")), Noise(2048, 5));
    result = FDb.Restore();
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Message, QStringLiteral("备份文件已经恢复，请重新登录！"));
    EXPECT_FALSE(FConn.Connected());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.db-journal"))));
    ASSERT_TRUE(FDb.Login(QStringLiteral("580217")).Ok);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);

    // Without a backup the database stays as it was.
    QFile::remove(Path(QStringLiteral("Tavrix.bak")));
    const QByteArray before = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    result = FDb.Restore();
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("Tavrix.bak")));
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), before);
    EXPECT_FALSE(FConn.Connected());
}

} // namespace

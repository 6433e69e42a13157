// Opening, keys, re-keying and the error classes of the connection.
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>

#include "platform/db/DBQuery.h"
#include "tests/db/DBTestSupport.h"

namespace {

// Class name of what the call raised, "none" when it returned.
std::string Raised(const std::function<void()> &call, QString *message = nullptr)
{
    // Only Exception and its descendants are turned into a name; anything else passes through and
    // fails the test. Callers compare the name exactly, so expecting "EDatabaseError" does not
    // accept a more specific class such as "EDBLocked". When the call returns normally, the
    // message argument keeps its earlier value.
    try {
        call();
    } catch (const Exception &e) {
        if (message)
            *message = e.Message();
        return e.ClassName();
    }
    return "none";
}

// GoogleTest builds a new fixture for each test, so every test works in its own temporary
// directory and file names cannot clash between tests. Connections are locals of the test bodies
// and are gone before the directory is removed.
class DBConnectionTest : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return FDir.filePath(name); }

    // An encrypted database of a few pages: a text table and a picture-sized
    // blob, so that damage can hit a page other than the first.
    QString MakeDatabase(const QString &name = QStringLiteral("t.db"), const QString &password = QStringLiteral("pw"))
    {
        const QString file = Path(name);
        // The third argument lets Open create the file. Tests that expect an existing file leave
        // it out, so a missing one raises instead of appearing.
        auto c = MakeConnection(file, password, true);
        c->Open();
        c->ExecSQL(QStringLiteral("CREATE TABLE a (x text)"));
        c->ExecSQL(QStringLiteral("CREATE TABLE b (y blob)"));
        // At 1024 bytes a page, the size the damage tests count in, 20000 bytes need about twenty
        // pages, so most of the file lies beyond page 1.
        c->ExecSQL(QStringLiteral("INSERT INTO b VALUES (randomblob(20000))"));
        // Declared after the connection, so the guard is destroyed first and still has a live
        // connection to work on.
        TDBTransaction t(*c);
        // Rows run from 0 to 99. Later tests rely on the count of 100 and on the text "row 7 with
        // some text".
        for (int i = 0; i < 100; ++i)
            c->ExecSQL(QStringLiteral("INSERT INTO a VALUES (?)"), {QStringLiteral("row %1 with some text to fill pages").arg(i)});
        t.Commit();
        return file;
    }

    QTemporaryDir FDir;
};

TEST_F(DBConnectionTest, CreatedFileIsEncryptedAndOpensOnlyWithItsPassword)
{
    const QString file = MakeDatabase();
    const QByteArray bytes = DQReadFile(file);
    // The two checks below look for absent text and would pass on an empty file, so the size is
    // established first.
    ASSERT_GE(bytes.size(), 1024);
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("row 7 with some text")) << "plain text leaked into the file";

    auto right = MakeConnection(file, QStringLiteral("pw"));
    right->Open();
    TDBQuery q(right.get());
    q.SetSQL(QStringLiteral("select count(*) from a"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 100);

    // Near misses in case and trailing space, and no password at all, must each be reported as a
    // wrong password and leave the connection closed.
    for (const QString &wrong : {QStringLiteral("PW"), QStringLiteral("pw "), QString()}) {
        auto c = MakeConnection(file, wrong);
        EXPECT_EQ(Raised([&] { c->Open(); }), "EDBWrongPassword") << wrong.toStdString();
        EXPECT_FALSE(c->Connected());
    }
}

TEST_F(DBConnectionTest, OpenWithoutCreateRefusesBadFilesWithTheirOwnClass)
{
    const QString good = MakeDatabase();
    const QByteArray goodBytes = DQReadFile(good);
    QByteArray noise(4000, '\0');
    // The fixed seed gives the same noise on every run. Its 4000 bytes are three whole 1024-byte
    // pages and 928 bytes over.
    QRandomGenerator rng(7);
    for (char &ch : noise)
        ch = char(rng.bounded(256));

    // A plain, unencrypted database opened with a key is not ours.
    const QString plain = Path(QStringLiteral("plain.db"));
    {
        // The inner block destroys this connection before the case table opens the same file with
        // a key.
        auto c = MakeConnection(plain, QString(), true);
        c->Open();
        c->ExecSQL(QStringLiteral("create table t (x)"));
    }
    QDir(FDir.path()).mkdir(QStringLiteral("folder.db"));

    struct Case
    {
        const char *name;
        QString file;
        QByteArray content; // written first unless null
        const char *raised;
    };
    // Null and empty content differ here: QByteArray() leaves the path as it is, while
    // QByteArray("") is not null and so creates a file of zero bytes. The truncated case loses
    // only its last 100 bytes, so its first page is intact.
    const Case cases[] = {
        {"missing", Path(QStringLiteral("missing.db")), QByteArray(), "EDBFileNotFound"},
        {"empty", Path(QStringLiteral("empty.db")), QByteArray(""), "EDBNotADatabase"},
        {"short noise", Path(QStringLiteral("noise.db")), noise, "EDBNotADatabase"},
        {"truncated", Path(QStringLiteral("cut.db")), goodBytes.left(goodBytes.size() - 100), "EDBNotADatabase"},
        {"plain file with a key", plain, QByteArray(), "EDBNotADatabase"},
        {"a folder", Path(QStringLiteral("folder.db")), QByteArray(), "EDBIOError"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.isNull())
            DQWriteFile(c.file, c.content);
        auto conn = MakeConnection(c.file, QStringLiteral("pw"));
        QString message;
        EXPECT_EQ(Raised([&] { conn->Open(); }, &message), c.raised);
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
        EXPECT_FALSE(conn->Connected());
        // Never made or changed by a failed open.
        if (!c.content.isNull()) {
            EXPECT_EQ(DQReadFile(c.file), c.content);
        }
    }
    // This case has null content, so the comparison in the loop skips it; the failed open must not
    // have created the file.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing.db"))));
}

TEST_F(DBConnectionTest, DamagedLaterPageOpensButReadingItRaises)
{
    const QString file = MakeDatabase();
    QByteArray bytes = DQReadFile(file);
    // Eight pages keep the damage well away from page 1. Counting back 600 bytes from the end
    // starts it at byte 424 of a 1024-byte last page, and XOR with a nonzero value is certain to
    // change each of the 16 bytes.
    ASSERT_GE(bytes.size(), 8 * 1024);
    // Garble the middle of the last page, away from page 1.
    for (int i = 0; i < 16; ++i)
        bytes[bytes.size() - 600 + i] = char(bytes[bytes.size() - 600 + i] ^ 0x5A);
    DQWriteFile(file, bytes);

    auto c = MakeConnection(file, QStringLiteral("pw"));
    // Not wrapped in Raised: an exception here fails the test, because damage in a later page must
    // not stop the open.
    c->Open();
    TDBQuery q(c.get());
    q.SetSQL(QStringLiteral("select count(*), sum(length(x)) from a"));
    // Which table owns the last page depends on the file layout, so both tables are read in full
    // and one error is enough.
    const std::string first = Raised([&] { q.Open(); });
    // SQLite can tell a blob's length without reading its content; hex() forces every page of it
    // to be read.
    q.SetSQL(QStringLiteral("select sum(length(hex(y))) from b"));
    const std::string second = Raised([&] { q.Open(); });
    EXPECT_TRUE(first == "EDBNotADatabase" || second == "EDBNotADatabase") << first << " " << second;
    // The check reports problems as result rows and gives the single row "ok" only when it finds
    // none.
    q.SetSQL(QStringLiteral("PRAGMA quick_check"));
    q.Open();
    EXPECT_NE(q.Fields(0).AsString(), QStringLiteral("ok"));
}

TEST_F(DBConnectionTest, LockedFileRaisesLocked)
{
    const QString file = MakeDatabase();
    auto holder = MakeConnection(file, QStringLiteral("pw"));
    holder->Open();
    holder->ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
    holder->ExecSQL(QStringLiteral("INSERT INTO a VALUES ('held')"));

    auto other = MakeConnection(file, QStringLiteral("pw"));
    QString message;
    EXPECT_EQ(Raised([&] { other->Open(); }, &message), "EDBLocked");
    EXPECT_TRUE(message.contains(file));
    // Ending the transaction releases the lock. The same connection object is then opened again,
    // so a failed open must leave it usable.
    holder->Rollback();
    other->Open();
    EXPECT_TRUE(other->Connected());
}

TEST_F(DBConnectionTest, RekeyReplacesThePasswordAndKeepsTheData)
{
    const QString file = MakeDatabase();
    auto c = MakeConnection(file, QStringLiteral("pw"));
    c->Open();
    // An empty new password is refused, and the connection must remain good for the real re-key
    // that follows.
    EXPECT_EQ(Raised([&] { c->Rekey(QString()); }), "EDatabaseError");
    c->Rekey(QStringLiteral("新密码 2"));
    EXPECT_EQ(c->Param(QStringLiteral("Password")), QStringLiteral("新密码 2"));
    // The live connection goes on working and can reopen.
    c->ExecSQL(QStringLiteral("INSERT INTO a VALUES ('after')"));
    // Reopening takes the password from the connection's own parameters, so a stale value there
    // would make this open fail.
    c->Close();
    c->Open();

    auto old = MakeConnection(file, QStringLiteral("pw"));
    EXPECT_EQ(Raised([&] { old->Open(); }), "EDBWrongPassword");
    auto fresh = MakeConnection(file, QStringLiteral("新密码 2"));
    fresh->Open();
    TDBQuery q(fresh.get());
    q.SetSQL(QStringLiteral("select count(*) from a"));
    q.Open();
    // The 100 original rows plus the one inserted after the re-key.
    EXPECT_EQ(q.Fields(0).AsInteger(), 101);
    q.SetSQL(QStringLiteral("PRAGMA quick_check"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("ok"));
}

TEST_F(DBConnectionTest, RekeyThatCannotWriteRaisesAndKeepsTheOldKey)
{
    const QString file = MakeDatabase();
    auto reader = MakeConnection(file, QStringLiteral("pw"));
    reader->Open();
    // A plain BEGIN takes no lock by itself. The select takes a shared lock, and the open
    // transaction keeps it after the statement ends; both statements are needed to block the
    // writer.
    reader->ExecSQL(QStringLiteral("BEGIN"));
    reader->ExecSQL(QStringLiteral("select count(*) from a"));

    auto c = MakeConnection(file, QStringLiteral("pw"));
    c->Open();
    // The shared lock still lets this connection open and read, but not write the re-encrypted
    // pages.
    EXPECT_EQ(Raised([&] { c->Rekey(QStringLiteral("other")); }), "EDBLocked");
    ASSERT_TRUE(c->Connected());
    EXPECT_EQ(c->Param(QStringLiteral("Password")), QStringLiteral("pw"));
    reader->Rollback();
    // One affected row shows that the connection can still write with the old key once the reader
    // has let go.
    EXPECT_EQ(c->ExecSQL(QStringLiteral("delete from a where rowid = 1")), 1);
    c->Close();
    // Fresh connections test the key in the file itself, not just the state held by the connection
    // that failed to re-key.
    EXPECT_EQ(Raised([&] { MakeConnection(file, QStringLiteral("other"))->Open(); }), "EDBWrongPassword");
    MakeConnection(file, QStringLiteral("pw"))->Open();
}

TEST_F(DBConnectionTest, NewPasswordParameterRekeysOnOpenAndAWrongOldOneChangesNothing)
{
    const QString file = MakeDatabase();
    auto bad = MakeConnection(file, QStringLiteral("nope"));
    bad->Params() << QStringLiteral("NewPassword=x");
    EXPECT_EQ(Raised([&] { bad->Open(); }), "EDBWrongPassword");
    // The old password still opens the file, so the failed attempt did not apply the new one.
    MakeConnection(file, QStringLiteral("pw"))->Open();

    auto c = MakeConnection(file, QStringLiteral("pw"));
    c->Params() << QStringLiteral("NewPassword=x");
    c->Open();
    // The parameter is emptied once used, so it does not ask for another re-key at the next open.
    EXPECT_TRUE(c->Param(QStringLiteral("NewPassword")).isEmpty());
    EXPECT_EQ(Raised([&] { MakeConnection(file, QStringLiteral("pw"))->Open(); }), "EDBWrongPassword");
    MakeConnection(file, QStringLiteral("x"))->Open();
}

TEST_F(DBConnectionTest, TransactionGuardRollsBackWhenAStatementFails)
{
    const QString file = MakeDatabase();
    auto c = MakeConnection(file, QStringLiteral("pw"));
    c->Open();
    // The second insert raises before Commit is reached. Unwinding destroys the guard, which rolls
    // back the first insert before Raised returns the class name.
    EXPECT_EQ(Raised([&] {
                  TDBTransaction t(*c);
                  c->ExecSQL(QStringLiteral("INSERT INTO a VALUES ('kept?')"));
                  c->ExecSQL(QStringLiteral("INSERT INTO nosuchtable VALUES (1)"));
                  t.Commit();
              }),
              "EDatabaseError");
    EXPECT_FALSE(c->InTransaction());
    TDBQuery q(c.get());
    q.SetSQL(QStringLiteral("select count(*) from a where x = 'kept?'"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_F(DBConnectionTest, ClosedConnectionAndUnknownDriverRaiseClearErrors)
{
    TDBConnection c;
    QString message;
    EXPECT_EQ(Raised([&] { c.ExecSQL(QStringLiteral("select 1")); }, &message), "EDatabaseError");
    EXPECT_TRUE(message.contains(QStringLiteral("not open")));
    // The + binds tighter than <<, so two entries are added: the driver and the complete database
    // path.
    c.Params() << QStringLiteral("DriverID=Oracle") << QStringLiteral("Database=") + Path(QStringLiteral("x.db"));
    EXPECT_EQ(Raised([&] { c.Open(); }, &message), "EDatabaseError");
    EXPECT_TRUE(message.contains(QStringLiteral("Oracle")));
}

// Without the SQLCipher library (a file that does not exist, or a library
// that is not it) opening fails with the database error naming the
// library; the existing file is untouched and opens once it is back.
TEST_F(DBConnectionTest, MissingDatabaseLibraryFailsOpenWithAClearError)
{
    const QString file = MakeDatabase();
    const QByteArray before = DQReadFile(file);
    // The first name cannot be loaded at all; the second is a real library without the SQLCipher
    // functions.
    for (const char *library : {"libdq-no-such-sqlcipher.so.0", "libc.so.6"}) {
        TDBConnection::SetLibraryFile(QString::fromLatin1(library));
        auto c = MakeConnection(file, QStringLiteral("pw"));
        QString message;
        EXPECT_EQ(Raised([&] { c->Open(); }, &message), "EDatabaseError") << library;
        // Only the start is compared, since the reason that follows differs between the two
        // libraries. Passing both values to one arg call keeps a percent sign in the path from
        // being taken for a placeholder.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open the database file \"%1\": the database library %2 ")
                                           .arg(file, QString::fromLatin1(library))))
            << message.toStdString();
        EXPECT_FALSE(c->Connected());
        EXPECT_EQ(Raised([&] { c->ExecSQL(QStringLiteral("select 1")); }), "EDatabaseError");
        // Loading ahead says so too, and leaves the next open to try again.
        EXPECT_FALSE(TDBConnection::LoadLibrary()) << library;
    }
    // The library name is shared by all connections in the process, so it must be put back before
    // the later opens here and in other tests.
    TDBConnection::SetLibraryFile(QStringLiteral("libsqlcipher.so.0"));
    EXPECT_TRUE(TDBConnection::LoadLibrary());
    EXPECT_EQ(DQReadFile(file), before);
    auto c = MakeConnection(file, QStringLiteral("pw"));
    c->Open();
    TDBQuery q(c.get());
    q.SetSQL(QStringLiteral("select count(*) from a"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 100);
}

// Damaged copies of a database, each byte pattern deterministic: every open
// and read either works or raises a database error, never anything worse.
TEST_F(DBConnectionTest, DamagedFilesNeverCrash)
{
    const QString file = MakeDatabase();
    const QByteArray original = DQReadFile(file);
    QRandomGenerator rng(1234);
    const QString copy = Path(QStringLiteral("fuzz.db"));
    for (int round = 0; round < 24; ++round) {
        QByteArray bytes = original;
        const int pageSize = 1024;
        // Pages count from 0 and the first is spared. With 40 pages, bounded(39) gives 0 to 38, so
        // the page is 1 to 39 and the highest offset is 40959, the last byte.
        const int page = 1 + int(rng.bounded(quint32(bytes.size() / pageSize - 1)));
        const int flips = 1 + int(rng.bounded(8u));
        for (int i = 0; i < flips; ++i) {
            const int at = page * pageSize + int(rng.bounded(quint32(pageSize)));
            bytes[at] = char(bytes[at] ^ (1 << rng.bounded(8u)));
        }
        // Rounds 5, 11, 17 and 23 also cut the file to a random shorter length, which may reach
        // into the first page or leave nothing.
        if (round % 6 == 5)
            bytes.truncate(int(rng.bounded(quint32(bytes.size()))));
        DQWriteFile(copy, bytes);
        auto c = MakeConnection(copy, QStringLiteral("pw"));
        // Only database errors are accepted; an exception of another type escapes and fails the
        // test. The first error ends the round and skips its remaining queries.
        try {
            c->Open();
            TDBQuery q(c.get());
            for (const char *sql : {"select * from a", "select * from b", "PRAGMA quick_check"}) {
                q.SetSQL(QString::fromLatin1(sql));
                q.Open();
            }
        } catch (const EDatabaseError &) {
        }
    }
}

} // namespace

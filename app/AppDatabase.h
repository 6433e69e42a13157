#pragma once
// The waybill program's database: its files in the working folder, the
// first start, the start-up copy, the login check, the password change,
// backup and restore, and every statement the windows run, each with its
// values bound as parameters. Widget-free: the windows show the messages
// these functions return.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"

// Field numbers of the twelve field edits; columns TOPn and leftn of a
// template row. 7 and 8 exist in the table but are never used.
inline constexpr std::array<int, 12> AppFieldNumbers = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};

inline constexpr const char *AppInitialPassword = "580217";

struct TFieldPos
{
    int Top = 0;
    int Left = 0;
};

// One row of table wobelcan.
struct TTemplateRow
{
    int64_t Id = 0;
    int64_t NodeId = 0;
    // Indexed by field number 1..14 (index 0, 7 and 8 unused).
    std::array<TFieldPos, 15> Fields{};
    double Width = 210;  // paper, millimetres
    double Height = 120;
    // Loading: the stored picture bytes. Saving: std::nullopt keeps the
    // stored picture of an existing row.
    std::optional<QByteArray> Picture;
};

// One row of table kehuaddress, apart from its ids.
struct TAddress
{
    QString Person;    // column shname
    QString Company;   // gongsi
    QString Region;    // diqu
    QString PostCode;  // youbian
    QString Mobile;    // phone
    QString Telephone; // TEL
    QString Address;   // address
    QString Note;      // beizu
};

// One row of table kehu.
struct TCustomer
{
    int64_t Id = 0;
    QString Name;
    bool Sender = false; // ty 1
};

// A tree kept in a table: the tree utility's names. With a template table
// set, deleting nodes also deletes their template rows.
struct TTreeTable
{
    QString Table = QStringLiteral("wobelname");
    QString IdColumn = QStringLiteral("ID");
    QString ParentColumn = QStringLiteral("PID");
    QString CaptionColumn = QStringLiteral("Caption");
    QString TemplateTable = QStringLiteral("wobelcan");
    QString TemplateNodeColumn = QStringLiteral("KID");
};

// Outcome of an action the user started: whether it worked and the message
// to show (empty when there is nothing to say).
struct TAppResult
{
    bool Ok = false;
    QString Message;
    // Rows an import brought in.
    int Rows = 0;
};

// Outcome of a restore.
struct TRestoreResult
{
    bool Ok = false;
    QString Message;
    // The connection was closed: the session's windows go and the user
    // logs in again. A restore that changed nothing keeps the session.
    bool SessionEnded = false;
    // The backup does not open with the password tried (one made under
    // another password): ask for that password and try again.
    bool NeedsPassword = false;
};

struct TStartupResult
{
    enum TKind { Existing, Created, CreateFailed };
    TKind Kind = Existing;
    // Shown to the user: the initial password after Created, what happened
    // and what to do after CreateFailed; empty for Existing.
    QString Message;
};

// Whether a database file's first bytes show damage rather than a key that
// does not fit: the random salt an encrypted file begins with is never one
// byte repeated (a zeroed header).
bool DatabaseHeaderDamaged(const QString &file);

class TAppDatabase
{
public:
    // Connection: the program's one connection (the login form's). Folder:
    // the working folder that holds the files.
    TAppDatabase(TDBConnection &connection, const QString &folder);

    TDBConnection &Connection() const { return FConnection; }
    QString DatabaseFile() const;  // "Tavrix.db"
    QString StartupCopyFile() const; // "Tavrix.tmp"
    QString BackupFile() const;    // "Tavrix.bak"
    QString ReplacedFile() const;  // "Tavrix.old", the database a restore replaced

    // The four tables of the first start, then the import tables.
    static QStringList SchemaStatements();

    // Showing the login form: with a database, nothing (the connection
    // stays closed); without one, create it under a temporary name in one
    // transaction, rename it into place and leave the connection open with
    // the initial password.
    TStartupResult Start();
    // Opens the existing database with the trimmed password and checks its
    // tables and pages; on failure the connection is closed and the message
    // tells the causes apart ("密码错误" for a wrong password only, never
    // for damage). The first login of a session copies the database, as it
    // opened, to "Tavrix.tmp": a file that does not open is never copied.
    // While the connection is open (a session at work) a password that
    // does not open the file leaves it open. A login that worked says, in
    // its message, when the folder or the file cannot be written.
    TAppResult Login(const QString &typedPassword);
    // Verifies the old password on a second connection, then re-keys the
    // live one; the program keeps a working connection whatever happens.
    TAppResult ChangePassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation);
    // Copies the database to "Tavrix.bak" (the connection stays open).
    TAppResult Backup();
    // Puts "Tavrix.bak" in place of the database, closing the connection;
    // the user then logs in again, with the backup's password. The backup
    // must be a non-empty file that opens with `backupPassword` (empty: the
    // current password) and has the program's tables; otherwise nothing
    // changes and the session goes on (NeedsPassword when only the password
    // did not fit). The replaced database is kept as "Tavrix.old", or under
    // a numbered name beside an earlier one (with its journal, when it had
    // one); the start-up copy of an earlier run stays as it is.
    TRestoreResult Restore(const QString &backupPassword = QString());

    // What a failed statement means for the user, in Chinese, with what to
    // do: a folder or file that cannot be written, a full disk, a damaged
    // file, a file in use; the database's own text follows in brackets.
    QString ErrorMessage(const Exception &error) const;
    // Whether a file can be made in the working folder.
    bool FolderWritable() const;

    // --- Template tree ---------------------------------------------------
    // Rows whose parent column equals the parent id.
    void OpenChildNodes(TDBQuery &query, const TTreeTable &tree, int64_t parentId) const;
    void InsertNode(const TTreeTable &tree, int64_t id, int64_t parentId, const QString &caption) const;
    void RenameNode(const TTreeTable &tree, int64_t id, const QString &caption) const;
    void MoveNode(const TTreeTable &tree, int64_t id, int64_t newParentId) const;
    // Deletes the node, everything below it and their template rows in one
    // transaction; the ids deleted, the node's own first. Refuses the root.
    std::vector<int64_t> DeleteSubtree(const TTreeTable &tree, int64_t id) const;
    // One more than any id in the table or named by a template row, so a new
    // node never meets rows left behind by a deleted one.
    int64_t NextNodeId(const TTreeTable &tree) const;

    // --- Templates -------------------------------------------------------
    // Template rows of a node, by row id.
    void OpenTemplate(TDBQuery &query, int64_t nodeId) const;
    // The node's first template row; std::nullopt when it has none.
    std::optional<TTemplateRow> LoadTemplate(int64_t nodeId) const;
    // Changes the node's first template row or appends one.
    void SaveTemplate(int64_t nodeId, const TTemplateRow &row) const;

    // --- Customers and addresses -----------------------------------------
    // id, name, ty of every customer (pick lists).
    void OpenCustomerList(TDBQuery &query) const;
    // ty and the address columns of every address of the customers so named.
    void OpenCustomerAddresses(TDBQuery &query, const QString &name) const;
    // One address for the print window and for editing.
    void OpenAddress(TDBQuery &query, int64_t addressId) const;
    // Customer grid: senders (ty 1) or recipients (ty 0).
    void OpenCustomers(TDBQuery &query, bool senders) const;
    void OpenAddressGrid(TDBQuery &query, int64_t customerId) const;
    void OpenCustomerForEdit(TDBQuery &query, int64_t customerId) const;
    void OpenAddressesForEdit(TDBQuery &query, int64_t customerId) const;
    // The customer a save would change: by id when given, else the first of
    // that name; std::nullopt when there is none.
    std::optional<TCustomer> FindCustomer(std::optional<int64_t> customerId, const QString &name) const;
    // Changes the customer found as FindCustomer finds it, or appends one;
    // returns the id of the row changed or appended.
    int64_t SaveCustomer(std::optional<int64_t> customerId, const QString &name, bool sender) const;
    // Changes the address found by id (when given) or else the customer's
    // first address, or appends one; returns the address id.
    int64_t SaveAddress(std::optional<int64_t> addressId, int64_t customerId, const TAddress &address) const;
    int64_t AppendAddress(int64_t customerId, const TAddress &address) const;
    // The customer and all its addresses, in one transaction.
    void DeleteCustomer(int64_t customerId) const;
    void DeleteAddress(int64_t addressId) const;

    // --- Import and export -----------------------------------------------
    // Makes the tables jsb and placename when a database lacks them (one
    // made by an older program), so import and export work on it.
    void EnsureTransferTables() const;
    // FID, biaoti, name, passw, beizhu of table jsb.
    void OpenTransferRows(TDBQuery &query) const;
    // One comma-separated line's items as text values, in column order.
    void InsertTransferRow(const QStringList &items) const;
    void InsertTransferValues(const std::vector<TDBValue> &values) const;
    // The rows of a dataset file written by the XML export, all in one
    // transaction; refused unless its fields are those of the export.
    TAppResult ImportXml(const QString &fileName) const;
    // One spreadsheet row: FID must be a number, the others are texts.
    void InsertSheetRow(const QString &fid, const QString &biaoti, const QString &name, const QString &passw,
                        const QString &beizhu) const;
    void InsertPlaceName(const QString &caption) const;

private:
    void Configure(TDBConnection &connection, const QString &password) const;
    // Why a database file did not open, in Chinese, with what to do;
    // `file` the database or the copy of a backup being checked.
    QString OpenFailureMessage(const EDatabaseError &error, const QString &file) const;
    QString OpenFailureMessage(const EDatabaseError &error) const { return OpenFailureMessage(error, DatabaseFile()); }
    // Why the login failed: a password the database refuses only because
    // its first page is damaged is said to be right, with the advice.
    QString LoginFailureMessage(const EDatabaseError &error, const QString &password) const;
    // Whether the database's first page alone keeps the password from
    // opening it, told with a copy (start-up copy or backup) that opens
    // with the password.
    bool FirstPageDamagedUnder(const QString &copy, const QString &password) const;
    // How to get the data back when the database cannot be used: which
    // copy holds the newest data and the steps that bring it back.
    QString RecoveryAdvice() const;
    // Where the database a restore replaces is kept: "Tavrix.old", or the
    // first free numbered name when an earlier one is there.
    QString FreeReplacedFile() const;
    QString FolderNotWritableMessage() const;
    // Raises EDBNotADatabase when a table or column the program reads is
    // missing or a page is damaged.
    void CheckSchema() const;

    TDBConnection &FConnection;
    QString FFolder;
    // The start-up copy of this session was made.
    bool FStartupCopyMade = false;
    // The database was made by this run or put in place by a restore: the
    // start-up copy of an earlier run stays as it is.
    bool FKeepStartupCopy = false;
};

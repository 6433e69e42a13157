/*
 * Keeps the process-wide table of numbered texts behind one shared pointer. Loading checks the
 * file line by line and records where each text lies in the raw bytes; a lookup binary-searches
 * the sorted entries and decodes the one text it finds. A table is fully built before it is
 * published, so readers use it without a lock, and the lock covers just the pointer and the first
 * load. The first lookup loads the default file, an explicit load swaps in another, and a reset
 * makes the next lookup load the default again.
 */
#include "platform/core/StringTable.h"

#include "platform/core/Codecs.h"
#include "platform/core/Resources.h"
#include "platform/core/Stream.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace {

// A text's place in the file's bytes; decoded when it is looked up, so a
// program that shows a handful of texts reads the table without making a
// string of every line.
struct Entry
{
    int id;
    uint32_t offset;
    uint32_t length;
    // Set when the text holds a backslash, so that decode can skip unescaping for the others.
    bool escaped;
};

// The file's bytes and its entries sorted by id, no duplicates; never
// changed once published.
struct Table
{
    QByteArray data;
    std::vector<Entry> entries;
};

std::shared_mutex tableLock;
std::shared_ptr<const Table> currentTable;

void warn(QStringList *warnings, const QString &message)
{
    // The message goes through "%s" because a file name in it may contain percent signs.
    qWarning("%s", qUtf8Printable(message));
    if (warnings)
        warnings->append(message);
}

// Whether every backslash starts one of the \t \n \r \\ escapes.
bool escapesValid(QByteArrayView raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\')
            continue;
        // Steps over the escaped character as well, so in \\n the second backslash does not start
        // an escape of its own. A backslash at the very end is invalid.
        if (++i == raw.size())
            return false;
        switch (raw[i]) {
        case 't':
        case 'n':
        case 'r':
        case '\\': break;
        default: return false;
        }
    }
    return true;
}

// Undoes the \t \n \r \\ escapes; false on any other backslash sequence.
bool unescape(QStringView raw, QString &out)
{
    // out is emptied first, so raw must not be a view into it.
    out.clear();
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\')) {
            out.append(c);
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw[i].unicode()) {
        case 't': out.append(QLatin1Char('\t')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: return false;
        }
    }
    return true;
}

bool parseId(QByteArrayView field, int &id)
{
    // At most five digits keep the value at 99999 or below, so it cannot overflow. Leading zeros
    // count as digits: "00012" is 12, "000012" is refused. On failure id is left as it was.
    if (field.isEmpty() || field.size() > 5)
        return false;
    int value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > DQStringTable::MaxId)
        return false;
    id = value;
    return true;
}

// Reads the whole file; nullptr when it cannot be read.
std::shared_ptr<const Table> readTable(const QString &fileName, QStringList *warnings)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(warnings, QStringLiteral("String table %1: cannot open: %2").arg(fileName, file.errorString()));
        return nullptr;
    }
    if (file.size() > DQStringTable::MaxFileSize) {
        warn(warnings, QStringLiteral("String table %1: file too large (%2 bytes)").arg(fileName).arg(file.size()));
        return nullptr;
    }
    QByteArray data;
    if (!ReadDeviceLimited(file, DQStringTable::MaxFileSize, data)) {
        warn(warnings, QStringLiteral("String table %1: cannot read: %2").arg(fileName, file.errorString()));
        return nullptr;
    }
    // The size check before reading may be out of date or mean nothing for a device. One byte over
    // the limit shows that the input goes on, so it is refused instead of cut.
    if (data.size() > DQStringTable::MaxFileSize) {
        warn(warnings, QStringLiteral("String table %1: file too large").arg(fileName));
        return nullptr;
    }

    std::vector<Entry> table;
    // A file valid as a whole is valid in each of its lines (they are cut
    // at ASCII bytes): only a file that is not needs its lines checked.
    const bool wholeFileValid = IsValidUtf8(data);
    QByteArrayView rest(data);
    // Only the view skips the byte order mark; data keeps it, and the offsets below count it.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int lineNo = 0;
    while (!rest.isEmpty()) {
        ++lineNo;
        const qsizetype eol = rest.indexOf('\n');
        QByteArrayView line = eol < 0 ? rest : rest.first(eol);
        rest = eol < 0 ? QByteArrayView() : rest.sliced(eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        auto bad = [&](const char *why) {
            warn(warnings, QStringLiteral("String table %1, line %2: %3; line skipped")
                               .arg(fileName).arg(lineNo).arg(QLatin1StringView(why)));
        };

        const qsizetype tab1 = line.indexOf('\t');
        if (tab1 < 0) {
            bad("no text field");
            continue;
        }
        int id = 0;
        if (!parseId(line.first(tab1), id)) {
            bad("identifier is not a number from 0 to 65535");
            continue;
        }
        QByteArrayView textField = line.sliced(tab1 + 1);
        const qsizetype tab2 = textField.indexOf('\t');
        if (tab2 >= 0) {
            // A third field is allowed and ignored; a tab after it makes the line malformed.
            if (textField.sliced(tab2 + 1).contains('\t')) {
                bad("too many fields");
                continue;
            }
            textField = textField.first(tab2);
        }
        // Only the text field is checked, so stray bytes in a comment or in the third field do not
        // cost a text.
        if (!wholeFileValid && !IsValidUtf8(textField.toByteArray())) {
            bad("text is not valid UTF-8");
            continue;
        }
        const bool escaped = textField.contains('\\');
        if (escaped && !escapesValid(textField)) {
            bad("unknown escape sequence");
            continue;
        }
        // Offsets count from the start of data: for a file starting "7<TAB>Hi", offset and length
        // are both 2. MaxFileSize keeps them well within 32 bits.
        table.push_back({id, uint32_t(textField.data() - data.constData()), uint32_t(textField.size()), escaped});
    }

    // Keep the first text of an identifier that occurs twice.
    std::stable_sort(table.begin(), table.end(), [](const Entry &a, const Entry &b) { return a.id < b.id; });
    auto unique = std::make_shared<Table>();
    unique->entries.reserve(table.size());
    for (const Entry &e : table) {
        // Sorting put equal identifiers side by side, and its stability kept them in file order,
        // so comparing with the last kept entry finds each repeat.
        if (!unique->entries.empty() && unique->entries.back().id == e.id) {
            warn(warnings, QStringLiteral("String table %1: identifier %2 occurs more than once; first text kept")
                               .arg(fileName).arg(e.id));
            continue;
        }
        unique->entries.push_back(e);
    }
    // Moved only now because the views above point into data. The entries hold offsets, not
    // pointers, so they stay right in the new owner.
    unique->data = std::move(data);
    return unique;
}

std::shared_ptr<const Table> table()
{
    {
        // The usual case: the table is there and lookups share the lock. The caller's own
        // reference keeps the table alive even if another thread replaces it.
        std::shared_lock lock(tableLock);
        if (currentTable)
            return currentTable;
    }
    std::unique_lock lock(tableLock);
    // Checked again, because another thread may have loaded the table between the two locks. The
    // file is read under the exclusive lock, so it is loaded once while other lookups wait.
    if (!currentTable) {
        // A missing or unreadable table leaves every text empty rather than
        // retrying the file on every lookup.
        currentTable = readTable(DQStringTable::DefaultFileName(), nullptr);
        if (!currentTable)
            currentTable = std::make_shared<const Table>();
    }
    return currentTable;
}

// Needs entries sorted by id. The result points into t and is valid only as long as t is held.
const Entry *find(const Table &t, int id)
{
    auto it = std::lower_bound(t.entries.begin(), t.entries.end(), id,
                               [](const Entry &e, int key) { return e.id < key; });
    return it != t.entries.end() && it->id == id ? &*it : nullptr;
}

QString decode(const Table &t, const Entry &e)
{
    QString text = QString::fromUtf8(QByteArrayView(t.data).sliced(e.offset, e.length));
    if (e.escaped) {
        // Moved out first, since unescape clears its output before it reads the input.
        const QString raw = std::move(text);
        unescape(raw, text); // checked when the table was read
    }
    return text;
}

} // namespace

QString DQLoadStr(int id)
{
    return DQStringTable::Text(id);
}

QString DQStringTable::Text(int id)
{
    // Held until the text is decoded; e points into this table.
    const auto t = table();
    const Entry *e = find(*t, id);
    return e ? decode(*t, *e) : QString();
}

bool DQStringTable::Contains(int id)
{
    const auto t = table();
    return find(*t, id) != nullptr;
}

int DQStringTable::Count()
{
    // Identifiers are unique and lie in 0 to 65535, so the count always fits an int.
    return int(table()->entries.size());
}

QList<int> DQStringTable::Ids()
{
    const auto t = table();
    QList<int> ids;
    ids.reserve(qsizetype(t->entries.size()));
    for (const Entry &e : t->entries)
        ids.append(e.id);
    return ids;
}

bool DQStringTable::LoadFromFile(const QString &fileName, QStringList *warnings)
{
    // Read without the lock, so lookups go on with the old table while the file is parsed; only
    // the swap excludes them.
    auto loaded = readTable(fileName, warnings);
    if (!loaded)
        return false;
    std::unique_lock lock(tableLock);
    currentTable = std::move(loaded);
    return true;
}

void DQStringTable::Reset()
{
    std::unique_lock lock(tableLock);
    // Threads still holding the old table keep it until they let go. This also clears the empty
    // table left by a failed first load, so the file is tried again.
    currentTable.reset();
}

QString DQStringTable::DefaultFileName()
{
    return DQResourcePath(QStringLiteral("strings/strings.tsv"));
}

/*
 * Implements a registry-like tree of keys and text values on top of QSettings, using a file format
 * of its own. A call first turns the key path and section into a stored group path, matching one
 * part after another against the names in the file, then does the same for the value name, and
 * only then asks QSettings. Names are percent-encoded on the way in and decoded on the way out, so
 * separators inside a name cannot be taken for path separators. Each write or removal is synced to
 * the file before the method returns, and a failed sync raises ERegistryException.
 */
#include "platform/core/Settings.h"

#include <QIODevice>
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include "platform/core/Codecs.h"
#include "platform/core/NameCompare.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"

namespace {

// Guards gRegistryFileName, which is shared by the whole process; both accessors take the lock.
QMutex gRegistryFileLock;
QString gRegistryFileName;

// Characters that would break the stored form of a key or value name: the
// group separators, the "%" of the escapes themselves and what the file
// format gives a meaning to. Everything else (Chinese included) is stored
// as it is.
bool NeedsEscape(QChar c)
{
    switch (c.unicode()) {
    case u'%': case u'/': case u'\\': case u'=': case u'[': case u']': case u';': case u'\r': case u'\n':
        return true;
    default:
        return false;
    }
}

// Each escape is "%" and two upper-case hex digits, so "A/B" is stored as "A%2FB". Two digits are
// enough because the characters NeedsEscape picks all lie below 0x100.
QString EncodeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (NeedsEscape(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// Reverses EncodeName. A "%" without two hex digits after it is kept as text, so a hand-written
// name such as "50%" still reads.
QString DecodeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%' && i + 2 < name.size()) {
            const int hi = HexDigitValue(name[i + 1]);
            const int lo = HexDigitValue(name[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += QChar(char16_t(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

// ---------------------------------------------------------------------------
// The settings file: one section per key, named by its full path with "\"
// separators, holding "name=value" lines; UTF-8. Values with line breaks or
// blanks at either end are quoted with C escapes.
//
//   [Software\Yoll SoftWare\Dovetail Quire\DQReport\Form\TDQDesignerForm]
//   XPosition=120

constexpr qint64 kMaxRegistryFileSize = 16 * 1024 * 1024;

// A value that starts with a quote is quoted too, or UnquoteValue could take its own quotes for
// the enclosing ones. Backslashes are escaped only inside quotes: C:\new is written unchanged and
// read back unchanged, since without quotes no escapes are decoded.
QString QuoteValue(const QString &v)
{
    const bool plain = !v.contains(u'\n') && !v.contains(u'\r') && !v.startsWith(u'"')
                       && !v.startsWith(u' ') && !v.startsWith(u'\t') && !v.endsWith(u' ') && !v.endsWith(u'\t');
    if (plain)
        return v;
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1StringView("\\\\"); break;
        case u'"': out += QLatin1StringView("\\\""); break;
        case u'\n': out += QLatin1StringView("\\n"); break;
        case u'\r': out += QLatin1StringView("\\r"); break;
        case u'\t': out += QLatin1StringView("\\t"); break;
        default: out += c;
        }
    }
    return out + u'"';
}

QString UnquoteValue(QStringView v)
{
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (v.size() < 2 || !v.startsWith(u'"') || !v.endsWith(u'"'))
        return v.toString();
    QString out;
    v = v.sliced(1, v.size() - 2);
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            ++i;
            switch (v[i].unicode()) {
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            // Covers the escaped backslash and quote; an unknown escape gives the character
            // itself.
            default: out += v[i];
            }
        } else {
            out += v[i];
        }
    }
    return out;
}

// Read handler registered with QSettings. Fills the map with "group/name" keys whose names stay
// encoded; false tells QSettings that the file could not be read.
bool ReadRegistryFile(QIODevice &device, QSettings::SettingsMap &map)
{
    if (device.size() > kMaxRegistryFileSize)
        return false;
    QByteArray bytes;
    // ReadDeviceLimited succeeds even when the data is too long and then hands back one byte more
    // than the limit, hence the second size test. It also covers a device whose size() tells too
    // little.
    if (!ReadDeviceLimited(device, kMaxRegistryFileSize, bytes) || bytes.size() > kMaxRegistryFileSize)
        return false;
    const QString text = DecodeText(bytes);
    QString group;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.sliced(1, line.size() - 2).toString();
            // QSettings separates groups with "/". The exchange loses nothing, because both
            // separators are escaped inside names.
            group.replace(u'\\', u'/');
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips comments, lines without "=" and lines with an empty name. They do not enter the
        // map, so the next write of the file drops them.
        if (eq <= 0 || line.startsWith(u';'))
            continue;
        const QString name = line.first(eq).toString();
        // The first "=" ends the name, as one inside a name is escaped: "a=b=c" gives the value
        // "b=c" for "a". Of two lines with the same key the later one wins.
        map.insert(group.isEmpty() ? name : group + u'/' + name, UnquoteValue(line.sliced(eq + 1)));
    }
    return true;
}

bool WriteRegistryFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The map is sorted by full key, which interleaves a key's values with
    // its subkeys' values: gather each key's values first.
    QMap<QString, QList<QPair<QString, QString>>> groups;
    // In sorted order "K/a", "K/b/x", "K/c" the subkey's value stands between two values of K;
    // writing straight from the map would need the section K twice.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        const QString group = slash < 0 ? QString() : it.key().first(slash);
        const QString name = it.key().sliced(slash + 1);
        const QVariant &v = it.value();
        // A list is joined here because toString() gives no text for a list of several items.
        const QString value = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
        groups[group].append({name, value});
    }
    QString text;
    // The empty group sorts first, so values without a section come before the first header; after
    // one they would be read back as part of that section.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!it.key().isEmpty()) {
            if (!text.isEmpty())
                text += u'\n';
            QString header = it.key();
            header.replace(u'/', u'\\');
            text += u'[' + header + QStringLiteral("]\n");
        }
        for (const auto &[name, value] : it.value())
            text += name + u'=' + QuoteValue(value) + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    return device.write(bytes) == bytes.size();
}

QSettings::Format RegistryFormat()
{
    // Registered once for the process, as QSettings has only a limited number of custom formats.
    // The format keeps its default case-sensitive keys, so matching without regard to case is left
    // to FindStored.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), ReadRegistryFile, WriteRegistryFile);
    return format;
}

QStringList SplitKeyPath(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString Join(const QString &group, const QString &key)
{
    return group.isEmpty() ? key : group + u'/' + key;
}

// Looks up a stored name among candidates without regard to case.
const QString *FindStored(const QStringList &stored, const QString &name)
{
    // The result points into the list passed in, so callers must keep that list alive while they
    // use it. If two stored names differ only in case, the first one is taken.
    for (const QString &s : stored)
        if (Cmp(DecodeName(s), name))
            return &s;
    return nullptr;
}

QStringList DecodeNames(const QStringList &stored)
{
    QStringList out;
    out.reserve(stored.size());
    for (const QString &s : stored)
        out << DecodeName(s);
    return out;
}

} // namespace

QString RegistryFileName()
{
    QMutexLocker lock(&gRegistryFileLock);
    if (!gRegistryFileName.isEmpty())
        return gRegistryFileName;
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Dovetail/registry.ini");
}

void SetRegistryFileName(const QString &FileName)
{
    QMutexLocker lock(&gRegistryFileLock);
    // Objects that exist already keep the file they were opened with; only those constructed later
    // with the one-argument constructor see the new name.
    gRegistryFileName = FileName;
}

TRegIniFile::TRegIniFile(const QString &KeyPath) : TRegIniFile(KeyPath, RegistryFileName())
{
}

TRegIniFile::TRegIniFile(const QString &KeyPath, const QString &RegistryFile)
    : TCustomIniFile(KeyPath),
      FKeyPath(SplitKeyPath(KeyPath).join(u'\\')),
      FSettings(std::make_unique<QSettings>(RegistryFile, RegistryFormat()))
{
    FSettings->setFallbacksEnabled(false);
}

TRegIniFile::~TRegIniFile()
{
    // Every change was synced already; nothing can fail here.
}

QString TRegIniFile::GroupPath(const QString &Section) const
{
    // For writing, where missing parts of the path are no error: storing the value creates them.
    bool found = true;
    return GroupPathFound(Section, found);
}

// Example: with "Software/Quire" stored, "SOFTWARE\New\X" gives "Software/New/X" and Found is
// false. After the first missing part nothing deeper can exist, so the rest is just encoded
// without a lookup. With no parts at all the path is empty and counts as found.
QString TRegIniFile::GroupPathFound(const QString &Section, bool &Found) const
{
    QStringList parts = SplitKeyPath(FKeyPath);
    parts += SplitKeyPath(Section);
    Found = true;
    QString path;
    for (const QString &part : parts) {
        QString stored = EncodeName(part);
        if (Found) {
            // The current group is state inside FSettings and is put before each key used later.
            // Without the matching endGroup() the full paths that other methods pass would end up
            // below this group.
            FSettings->beginGroup(path);
            const QStringList children = FSettings->childGroups();
            FSettings->endGroup();
            if (const QString *match = FindStored(children, part))
                stored = *match;
            else
                Found = false;
        }
        path = Join(path, stored);
    }
    return path;
}

// Returns the name relative to Group; callers put the two together with Join.
QString TRegIniFile::ValueKey(const QString &Group, const QString &Ident, bool *exists) const
{
    FSettings->beginGroup(Group);
    const QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    const QString *match = FindStored(keys, Ident);
    if (exists)
        *exists = match != nullptr;
    return match ? *match : EncodeName(Ident);
}

void TRegIniFile::Sync()
{
    // QSettings throws nothing itself; status() is the only sign that the sync failed.
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Cannot write the settings file \"%1\"").arg(FSettings->fileName()));
}

QString TRegIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    bool found = false;
    const QString group = GroupPathFound(Section, found);
    if (!found || Ident.isEmpty())
        return Default;
    bool exists = false;
    const QString key = ValueKey(group, Ident, &exists);
    if (!exists)
        return Default;
    // A value stored as empty text comes back empty; Default is only for a missing one.
    return FSettings->value(Join(group, key)).toString();
}

void TRegIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    if (Ident.isEmpty())
        throw ERegistryException(QStringLiteral("Cannot write a value without a name in key \"%1\"")
                                     .arg(Join(FKeyPath, Section)));
    const QString group = GroupPath(Section);
    // An existing value keeps its stored spelling: writing "xposition" changes "XPosition" and
    // adds no second entry.
    FSettings->setValue(Join(group, ValueKey(group, Ident)), Value);
    Sync();
}

// The file holds only values, so a key exists just as long as there is a value in it or somewhere
// below it. An empty Section asks about this object's own key.
bool TRegIniFile::SectionExists(const QString &Section) const
{
    bool found = false;
    GroupPathFound(Section, found);
    return found;
}

bool TRegIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    bool found = false;
    const QString group = GroupPathFound(Section, found);
    if (!found)
        return false;
    bool exists = false;
    ValueKey(group, Ident, &exists);
    return exists;
}

QStringList TRegIniFile::ReadSection(const QString &Section) const
{
    bool found = false;
    const QString group = GroupPathFound(Section, found);
    if (!found)
        return {};
    // childKeys() lists only the values directly in the group, not those of its subkeys.
    FSettings->beginGroup(group);
    const QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    return DecodeNames(keys);
}

QStringList TRegIniFile::ReadSections() const
{
    bool found = false;
    const QString group = GroupPathFound(QString(), found);
    if (!found)
        return {};
    FSettings->beginGroup(group);
    const QStringList groups = FSettings->childGroups();
    FSettings->endGroup();
    return DecodeNames(groups);
}

QStringList TRegIniFile::ReadSectionValues(const QString &Section) const
{
    QStringList out;
    for (const QString &name : ReadSection(Section))
        out << name + u'=' + ReadString(Section, name, QString());
    return out;
}

void TRegIniFile::EraseSection(const QString &Section)
{
    bool found = false;
    const QString group = GroupPathFound(Section, found);
    if (!found)
        return;
    // With an empty Section the group is this object's own key. If the key path is empty as well,
    // QSettings gets an empty name and removes everything in the file.
    FSettings->remove(group);
    Sync();
}

void TRegIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    bool found = false;
    const QString group = GroupPathFound(Section, found);
    if (!found)
        return;
    bool exists = false;
    const QString key = ValueKey(group, Ident, &exists);
    if (!exists)
        return;
    FSettings->remove(Join(group, key));
    Sync();
}

void TRegIniFile::UpdateFile()
{
    // Changes made through this object are in the file already; the sync also picks up what others
    // have written to it since.
    Sync();
}

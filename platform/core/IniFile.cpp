/*
 * Keeps an INI file in memory as a list of lines and answers reads from that list; each line holds
 * its original text and, where it is a section header or a key, the parsed name and value. The
 * typed reads and writes of the base class all go through ReadString and WriteString. The
 * constructor loads the file once, and a failed load leaves the list empty and a reason that
 * blocks later changes. A change edits the list, marks it modified and rewrites the whole file at
 * once. Comments, blank lines and unparsed lines keep their text through that rewrite.
 */
#include "platform/core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/core/Codecs.h"
#include "platform/core/NameCompare.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"

namespace {

// INI files trim blanks and tabs around names and values.
QString TrimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    // For a string of nothing but blanks b has reached e, so this gives an empty string; the
    // second loop stops at b and the length never turns negative.
    return s.sliced(b, e - b).toString();
}

bool HasLineBreak(const QString &s)
{
    // Both characters count, since Load ends a line at either of them.
    return s.contains(u'\n') || s.contains(u'\r');
}

// True the first time a name is met in any case: a damaged file may repeat
// names, and only the first of them counts. A set, not a search back, so
// that a file with a great many keys stays linear.
bool FirstOfName(QSet<QString> &seen, const QString &name)
{
    const QString folded = CaseFoldName(name);
    if (seen.contains(folded))
        return false;
    seen.insert(folded);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// TCustomIniFile

int32_t TCustomIniFile::ReadInteger(const QString &Section, const QString &Ident, int32_t Default) const
{
    // An empty default makes a missing key and a key with nothing after its "=" look alike, so
    // both give Default.
    const QString text = ReadString(Section, Ident, QString());
    return text.isEmpty() ? Default : StrToIntDef(text, Default);
}

void TCustomIniFile::WriteInteger(const QString &Section, const QString &Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    // The default travels as 1 or 0 and the stored number is tested against zero, so "2" and "-1"
    // read as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default) const
{
    const QString text = ReadString(Section, Ident, QString());
    double value = 0;
    // Default also covers text that does not parse; what the failed parse left in value is not
    // used.
    return !text.isEmpty() && TryStrToFloat(text, value) ? value : Default;
}

void TCustomIniFile::WriteFloat(const QString &Section, const QString &Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

// ---------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const QString &FileName) : TCustomIniFile(FileName)
{
    Load();
}

// Adds no save of its own: a change whose save threw is lost unless a later save succeeds first.
TIniFile::~TIniFile() = default;

void TIniFile::Load()
{
    const QFileInfo info(FileName());
    // A file that does not exist is no load error: the list stays empty, reads give their defaults
    // and CheckWritable lets the first write pass.
    if (!info.exists())
        return;
    if (info.isDir()) {
        FLoadError = QStringLiteral("it is a folder");
        return;
    }
    if (info.size() > MaxFileSize) {
        FLoadError = QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize);
        return;
    }
    // A FIFO or a device is no settings file: refused without waiting on it.
    QFile file;
    try {
        // The exception becomes a stored reason, so the object can still be constructed and read;
        // the error surfaces only when something tries to change the file.
        OpenPlainFileForReading(file, FileName(), MaxFileSize, QStringLiteral("settings"));
    } catch (const Exception &e) {
        FLoadError = e.Message();
        return;
    }
    // At most one byte past the limit: the file may grow meanwhile.
    QByteArray bytes;
    if (!ReadDeviceLimited(file, MaxFileSize, bytes) || file.error() != QFileDevice::NoError) {
        FLoadError = file.errorString();
        return;
    }
    if (bytes.size() > MaxFileSize) {
        FLoadError = QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize);
        return;
    }

    // Remembered so that Save can put the mark back in front of the text.
    FBom = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = DecodeText(bytes);
    // One "\r\n" anywhere decides for the whole file, because Save ends every line with the same
    // break. Text without "\n" leaves FLineBreak as it was.
    if (text.contains(u'\n'))
        FLineBreak = text.contains(QLatin1StringView("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");

    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        TLine line;
        line.Text = text.sliced(start, end - start);
        const QString t = TrimBlanks(line.Text);
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            // The name ends at the first "]" and what follows it is ignored: "[ Main ] x" gives
            // "Main". A "[" line without "]" is no header, so keys after it still belong to the
            // section before.
            if (close > 0) {
                line.LineKind = TLine::Section;
                line.Name = TrimBlanks(QStringView(t).sliced(1, close - 1));
            }
        } else if (!t.startsWith(u';') && !t.startsWith(u'#')) {
            const qsizetype eq = t.indexOf(u'=');
            // The first "=" splits the line, so "a = b = c" gives the name "a" and the value "b =
            // c". A line that starts with "=" has no name and is kept as plain text.
            if (eq > 0) {
                line.Name = TrimBlanks(QStringView(t).first(eq));
                line.Value = TrimBlanks(QStringView(t).sliced(eq + 1));
                if (!line.Name.isEmpty())
                    line.LineKind = TLine::Key;
            }
        }
        FLines.push_back(std::move(line));
        // One line break: "\r\n", "\n" or a lone "\r".
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        // Steps over the break. With "a\r\n" end moves from 1 to 2 and start becomes 3, the size,
        // so a final break adds no empty line.
        start = end + 1;
    }
}

void TIniFile::CheckWritable() const
{
    // After a failed load the list is empty, and saving it would replace the unread contents of
    // the file. Each changing method calls this before it touches the list.
    if (!FLoadError.isEmpty())
        throw EIniFileException(QStringLiteral("Cannot change INI file \"%1\": it could not be read (%2)")
                                    .arg(FileName(), FLoadError));
}

void TIniFile::Save()
{
    QString text;
    for (const TLine &line : FLines) {
        text += line.Text;
        // The last line gets a break too, even if the file had none there.
        text += FLineBreak;
    }
    QByteArray bytes = FBom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += text.toUtf8();
    SaveFileAtomically(FileName(), bytes);
    // Reached only when the write did not throw; otherwise the flag stays set and UpdateFile or
    // the next write tries again.
    FModified = false;
}

// Returns the index in FLines of the first header with that name, or -1. Reads therefore see just
// the first of several sections with the same name.
qsizetype TIniFile::FindSection(const QString &Section) const
{
    const QString name = TrimBlanks(Section);
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].LineKind == TLine::Section && Cmp(FLines[i].Name, name))
            return qsizetype(i);
    return -1;
}

// The index one past the section's last line: that of the next header, or the size of the list for
// the last section.
qsizetype TIniFile::SectionEnd(qsizetype header) const
{
    size_t i = size_t(header) + 1;
    while (i < FLines.size() && FLines[i].LineKind != TLine::Section)
        ++i;
    return qsizetype(i);
}

// header must be an index that FindSection found, not -1. The search stops at the next header, and
// the first of repeated keys wins.
qsizetype TIniFile::FindKey(qsizetype header, const QString &Ident) const
{
    const QString name = TrimBlanks(Ident);
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (FLines[size_t(i)].LineKind == TLine::Key && Cmp(FLines[size_t(i)].Name, name))
            return i;
    return -1;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const qsizetype header = FindSection(Section);
    if (header < 0)
        return Default;
    const qsizetype key = FindKey(header, Ident);
    // A key that is there with an empty value gives the empty string, not Default.
    return key < 0 ? Default : FLines[size_t(key)].Value;
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    CheckWritable();
    // Names and values that would read back as something else are refused
    // rather than written into a damaged file.
    const QString section = TrimBlanks(Section);
    const QString ident = TrimBlanks(Ident);
    // Load would end the name at the first "]", so "a]b" would come back as "a".
    if (section.isEmpty() || HasLineBreak(section) || section.contains(u']'))
        throw EIniFileException(QStringLiteral("Invalid INI section name \"%1\"").arg(Section));
    // Such names would be read back as a shorter key, a section header or a comment. An "=" in the
    // value needs no check, since Load splits at the first one.
    if (ident.isEmpty() || HasLineBreak(ident) || ident.contains(u'=') || ident.startsWith(u'[')
        || ident.startsWith(u';') || ident.startsWith(u'#'))
        throw EIniFileException(QStringLiteral("Invalid INI key name \"%1\"").arg(Ident));
    if (HasLineBreak(Value))
        throw EIniFileException(QStringLiteral("Invalid INI value for key \"%1\": line breaks cannot be stored").arg(Ident));
    // Trimmed as Load would do it, so memory and file agree; blanks at either end of a value are
    // not kept.
    const QString value = TrimBlanks(Value);

    TLine line;
    line.LineKind = TLine::Key;
    line.Name = ident;
    line.Value = value;

    const qsizetype header = FindSection(section);
    if (header < 0) {
        // Sets the new section off with one blank line, unless the list is empty or already ends
        // in a blank line.
        if (!FLines.empty() && !TrimBlanks(FLines.back().Text).isEmpty())
            FLines.push_back(TLine{});
        TLine head;
        head.LineKind = TLine::Section;
        head.Name = section;
        head.Text = u'[' + section + u']';
        FLines.push_back(std::move(head));
        line.Text = ident + u'=' + value;
        FLines.push_back(std::move(line));
    } else {
        const qsizetype key = FindKey(header, ident);
        if (key >= 0) {
            TLine &old = FLines[size_t(key)];
            // An unchanged value costs no file write, except while an earlier change is still
            // unsaved: then the call goes on and saves that too.
            if (old.Value == value && !FModified)
                return;
            // Keep the stored spelling of the key.
            line.Name = old.Name;
            // The line is rebuilt, so blanks around "=" go: "Size = 3" set to 4 becomes "Size=4".
            line.Text = old.Name + u'=' + value;
            old = std::move(line);
        } else {
            // After the section's last key, so that comments and blank lines
            // before the next section stay where they are.
            qsizetype at = header + 1;
            const qsizetype end = SectionEnd(header);
            // With the header at 4, keys at 5 and 6, a comment at 7 and the next header at 8, at
            // ends as 7 and the new key goes in before the comment. A section without keys takes
            // it right below its header.
            for (qsizetype i = header + 1; i < end; ++i)
                if (FLines[size_t(i)].LineKind == TLine::Key)
                    at = i + 1;
            line.Text = ident + u'=' + value;
            FLines.insert(FLines.begin() + at, std::move(line));
        }
    }
    // Set before Save, so that a save that throws leaves the change marked as pending.
    FModified = true;
    Save();
}

bool TIniFile::SectionExists(const QString &Section) const
{
    return FindSection(Section) >= 0;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    const qsizetype header = FindSection(Section);
    return header >= 0 && FindKey(header, Ident) >= 0;
}

QStringList TIniFile::SectionKeys(const QString &Section, bool WithValues) const
{
    QStringList out;
    const qsizetype header = FindSection(Section);
    if (header < 0)
        return out;
    QSet<QString> seen;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const TLine &line = FLines[size_t(i)];
        // The kind is tested first, so comments and blank lines never enter the set of seen names.
        if (line.LineKind != TLine::Key || !FirstOfName(seen, line.Name))
            continue;
        out << (WithValues ? line.Name + u'=' + line.Value : line.Name);
    }
    return out;
}

QStringList TIniFile::ReadSection(const QString &Section) const { return SectionKeys(Section, false); }

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    QSet<QString> seen;
    for (const TLine &line : FLines) {
        if (line.LineKind != TLine::Section || !FirstOfName(seen, line.Name))
            continue;
        names << line.Name;
    }
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString &Section) const { return SectionKeys(Section, true); }

// Keep is called once for each line, in file order, and before the line is moved away; the callers
// rely on that order to track which section they are in.
template <class F> void TIniFile::KeepLines(F Keep)
{
    std::vector<TLine> kept;
    kept.reserve(FLines.size());
    for (TLine &line : FLines)
        if (Keep(line))
            kept.push_back(std::move(line));
    // Lines are only dropped, never added, so an equal count means nothing changed and the file is
    // not rewritten.
    const bool changed = kept.size() != FLines.size();
    FLines = std::move(kept);
    if (changed) {
        FModified = true;
        Save();
    }
}

void TIniFile::EraseSection(const QString &Section)
{
    CheckWritable();
    const QString section = TrimBlanks(Section);
    // Every section of that name goes, so that none shows up in its place.
    bool erasing = false;
    KeepLines([&](const TLine &line) {
        // The flag changes only at a header, so the lines below it, comments included, share its
        // fate. Lines before the first header stay.
        if (line.LineKind == TLine::Section)
            erasing = Cmp(line.Name, section);
        return !erasing;
    });
}

void TIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    CheckWritable();
    const QString section = TrimBlanks(Section);
    const QString ident = TrimBlanks(Ident);
    // All copies in all sections of that name, so that none shows up later.
    bool inSection = false;
    KeepLines([&](const TLine &line) {
        if (line.LineKind == TLine::Section)
            inSection = Cmp(line.Name, section);
        // Only key lines are dropped; the header stays even when its last key goes.
        return !(inSection && line.LineKind == TLine::Key && Cmp(line.Name, ident));
    });
}

void TIniFile::UpdateFile()
{
    // Changes save themselves at once, so this has work only after a save that threw. It needs no
    // CheckWritable, as the flag is set only by changes that passed it.
    if (FModified)
        Save();
}

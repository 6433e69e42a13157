#pragma once
// INI-style settings: the common interface of INI files and the registry
// view, and TIniFile for plain INI files.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/core/Exception.h"

// Values are kept as text: integers in decimal, booleans as "1" and "0"
// (read back as true when the number is not 0), floats in the fixed format
// settings. A missing or unreadable value gives the caller's default.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString &fileName) : FFileName(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const = 0;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;

    // Decimal or "$"/"0x" hexadecimal; anything else gives Default.
    int32_t ReadInteger(const QString &Section, const QString &Ident, int32_t Default) const;
    void WriteInteger(const QString &Section, const QString &Ident, int32_t Value);
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    double ReadFloat(const QString &Section, const QString &Ident, double Default) const;
    void WriteFloat(const QString &Section, const QString &Ident, double Value);

    virtual bool SectionExists(const QString &Section) const = 0;
    virtual bool ValueExists(const QString &Section, const QString &Ident) const = 0;
    // Names of the values of a section, in stored order.
    virtual QStringList ReadSection(const QString &Section) const = 0;
    virtual QStringList ReadSections() const = 0;
    // "name=value" lines of a section.
    virtual QStringList ReadSectionValues(const QString &Section) const = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void DeleteKey(const QString &Section, const QString &Ident) = 0;
    // Makes pending changes durable; raises on failure.
    virtual void UpdateFile() = 0;

private:
    QString FFileName;
};

// A plain INI file, read once when created. Section and key names are kept
// literally (Chinese names stay readable in the file) and looked up without
// regard to case; the first of duplicate sections or keys wins. Files are
// read as UTF-8 or GB18030 and written as UTF-8 (a BOM and the line-break
// style of an existing file are kept). Comments, blank lines and the order
// of other lines are kept. Every change is written through at once, as a
// whole new file that replaces the old one atomically.
//
// A file that exists but cannot be read gives defaults on reading and
// refuses every change (EIniFileException), so it is never overwritten with
// partial contents.
class TIniFile : public TCustomIniFile
{
public:
    explicit TIniFile(const QString &FileName);
    ~TIniFile() override;

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    bool SectionExists(const QString &Section) const override;
    bool ValueExists(const QString &Section, const QString &Ident) const override;
    QStringList ReadSection(const QString &Section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString &Section) const override;
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void UpdateFile() override;

    // Largest file read; a bigger one is treated as unreadable.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    struct TLine
    {
        enum Kind { Other, Section, Key };
        Kind LineKind = Other;
        QString Text;  // the line as read or written
        QString Name;  // section or key name, trimmed
        QString Value; // key value, trimmed
    };

    void Load();
    void CheckWritable() const;
    void Save();
    // Keeps the lines Keep accepts, in one pass however many copies a
    // damaged file holds, and saves when any went.
    template <class F> void KeepLines(F Keep);
    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString &Section) const;
    // One past the last line of the section that starts at header.
    qsizetype SectionEnd(qsizetype header) const;
    qsizetype FindKey(qsizetype header, const QString &Ident) const;
    // The section's keys, each once (the first of a name), as "name" or
    // "name=value".
    QStringList SectionKeys(const QString &Section, bool WithValues) const;

    std::vector<TLine> FLines;
    QString FLoadError; // why an existing file could not be read
    QString FLineBreak = QStringLiteral("\r\n");
    bool FBom = false;
    bool FModified = false;
};

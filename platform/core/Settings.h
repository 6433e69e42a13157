#pragma once
// The registry of the current user, as the report library sees it: a tree
// of keys with named text values, kept in one INI-format settings file in
// the user's configuration folder.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/core/IniFile.h"

class QSettings;

// The settings file that stands for the current user's registry. Default:
// <configuration folder>/Dovetail/registry.ini. Tests point it elsewhere;
// an empty name restores the default.
QString RegistryFileName();
void SetRegistryFileName(const QString &FileName);

// INI-style view of one registry key: sections are its subkeys (a section
// may itself be a path such as "Form\TDQDesignerForm"; the empty section is
// the key itself), idents are value names. Key paths use "\" separators;
// leading, trailing and doubled separators are ignored. Names keep their
// text (Chinese included) and are matched without regard to case, the
// spelling first stored being kept. Every change is written to the file at
// once; a failure raises ERegistryException.
class TRegIniFile : public TCustomIniFile
{
public:
    // Key path below the current user, e.g. "Software\Yoll SoftWare\Dovetail Quire\DQReport".
    explicit TRegIniFile(const QString &KeyPath);
    // The same over an explicit settings file.
    TRegIniFile(const QString &KeyPath, const QString &RegistryFile);
    ~TRegIniFile() override;

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    bool SectionExists(const QString &Section) const override;
    bool ValueExists(const QString &Section, const QString &Ident) const override;
    QStringList ReadSection(const QString &Section) const override;
    // The subkeys of this key.
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString &Section) const override;
    // Removes the subkey with everything below it.
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void UpdateFile() override;

private:
    // The stored group path of a key path below this key, matching existing
    // groups without regard to case; parts that do not exist yet are
    // spelled as given. Empty when the section names this key itself.
    QString GroupPath(const QString &Section) const;
    // The same, telling whether every part of the path exists.
    QString GroupPathFound(const QString &Section, bool &Found) const;
    // The stored name of a value in a group (case-insensitive match), or
    // the name encoded as given when there is none.
    QString ValueKey(const QString &Group, const QString &Ident, bool *exists = nullptr) const;
    void Sync();

    QString FKeyPath;
    std::unique_ptr<QSettings> FSettings;
};

#pragma once
// Localized property names and hints, read from the string table: each
// text holds "Name=Localized name;hint;object class" (hint and class
// optional).
#include <QHash>
#include <QString>

#include <vector>

struct TDQPropInfo
{
    QString ObjectClass;
    QString PropTrueName;
    QString PropName;
    QString PropCommon;
};

// Identifiers of the table; loading stops at the first empty text.
inline constexpr int DQFirstPropNameId = 50001;

// One text of the table; false for a text without "=" or whose only "="
// ends it.
bool DQParsePropInfo(const QString &text, TDQPropInfo &info);

class TDQPropInfoList
{
public:
    // Reads the string table again.
    void GetResource();
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    const TDQPropInfo &Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Add(const TDQPropInfo &info);
    // First record whose property name equals `name` ignoring case; null if none.
    const TDQPropInfo *Find(const QString &name) const;
    // The record kept for the nearest of `classes` (class names, nearest
    // first), else the first one kept for no class; null if none.
    const TDQPropInfo *Find(const QString &name, const QStringList &classes) const;

private:
    // The records of one property name (ignoring case), in table order.
    const std::vector<int> *Records(const QString &name) const;

    std::vector<TDQPropInfo> FItems;
    // Case-folded property name -> its records; the names asked for as
    // written -> the same, so a name is folded only the first time.
    QHash<QString, std::vector<int>> FByName;
    mutable QHash<QString, const std::vector<int> *> FAsked;
};

// The process-wide table, loaded on first use.
TDQPropInfoList &DQPropInfoList();

// The localized name and hint of a row caption: the caption itself when
// the table has no entry, the localized name as hint when the entry has none.
// Classes: the row's object class and its ancestors (see Find).
void DQLocalizeCaption(const QString &caption, QString &localized, QString &hint);
void DQLocalizeCaption(const QString &caption, const QStringList &classes, QString &localized, QString &hint);

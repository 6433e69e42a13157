/*
 * Loads localized property names and hints from string resources and answers lookups by property
 * name, optionally narrowed by object class. DQPropInfoList fills one shared list on first use,
 * and DQLocalizeCaption looks captions up in it. Records live in one vector, while two hashes hold
 * indexes into it and remembered answers. Pointers returned by Find hold only until the next Add,
 * Clear or reload.
 */
#include "report/inspcore/PropNames.h"

#include <mutex>

#include "platform/core/StringTable.h"
#include "report/model/ResourceManager.h"

bool DQParsePropInfo(const QString &text, TDQPropInfo &info)
{
    // The first "=" splits the text, so later ones stay in the value. For
    // "Color=Farbe;Fill;TShape", rest is "Farbe;Fill;TShape", a is 5 and b is 10, giving "Farbe",
    // "Fill" and "TShape". On failure info keeps its old contents.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0 || eq == text.size() - 1)
        return false;
    info = TDQPropInfo();
    info.PropTrueName = text.left(eq);
    const QString rest = text.mid(eq + 1);
    const qsizetype a = rest.indexOf(u';');
    if (a < 0) {
        info.PropName = rest;
        return true;
    }
    info.PropName = rest.left(a);
    const qsizetype b = rest.indexOf(u';', a + 1);
    if (b < 0) {
        info.PropCommon = rest.mid(a + 1);
        return true;
    }
    info.PropCommon = rest.mid(a + 1, b - a - 1);
    info.ObjectClass = rest.mid(b + 1);
    return true;
}

void TDQPropInfoList::GetResource()
{
    Clear();
    for (int id = DQFirstPropNameId; id < 65536; ++id) {
        // A malformed text is skipped but an empty one ends the scan, so identifiers must run
        // without gaps.
        const QString text = DQLoadStr(id);
        if (text.isEmpty())
            break;
        TDQPropInfo info;
        if (DQParsePropInfo(text, info))
            Add(info);
    }
}

void TDQPropInfoList::Clear()
{
    FItems.clear();
    FByName.clear();
    FAsked.clear();
}

// FAsked points at vectors inside FByName, and inserting a key can move them, so remembered
// answers must not outlive an addition.
void TDQPropInfoList::Add(const TDQPropInfo &info)
{
    FItems.push_back(info);
    FByName[info.PropTrueName.toCaseFolded()].push_back(static_cast<int>(FItems.size()) - 1);
    // A name asked for before may now have records (or more).
    FAsked.clear();
}

const std::vector<int> *TDQPropInfoList::Records(const QString &name) const
{
    if (auto it = FAsked.constFind(name); it != FAsked.constEnd())
        return it.value();
    const auto found = FByName.constFind(name.toCaseFolded());
    const std::vector<int> *records = found == FByName.constEnd() ? nullptr : &found.value();
    FAsked.insert(name, records);
    return records;
}

const TDQPropInfo *TDQPropInfoList::Find(const QString &name) const
{
    const std::vector<int> *records = Records(name);
    return records && !records->empty() ? &FItems[size_t(records->front())] : nullptr;
}

const TDQPropInfo *TDQPropInfoList::Find(const QString &name, const QStringList &classes) const
{
    const std::vector<int> *records = Records(name);
    if (!records)
        return nullptr;
    const TDQPropInfo *general = nullptr;
    const TDQPropInfo *best = nullptr;
    // bestRank is the position of the nearest match so far, and the search stays below it. With
    // classes {TMemo, TView}, a TView record gives rank 1, then a TMemo record gives rank 0 and
    // replaces it; on a tie the earlier record stays.
    qsizetype bestRank = classes.size();
    for (const int index : *records) {
        const TDQPropInfo &info = FItems[size_t(index)];
        if (info.ObjectClass.isEmpty()) {
            if (!general)
                general = &info;
            continue;
        }
        for (qsizetype i = 0; i < bestRank; ++i)
            if (classes[i].compare(info.ObjectClass, Qt::CaseInsensitive) == 0) {
                best = &info;
                bestRank = i;
                break;
            }
    }
    return best ? best : general;
}

TDQPropInfoList &DQPropInfoList()
{
    static TDQPropInfoList list;
    static std::once_flag once;
    std::call_once(once, [] {
        list.GetResource();
        // A language module loaded later brings its own names: read them
        // again, then run the handler that was there before.
        TDQResourceManager *manager = DQResourceManager();
        // Chaining inside call_once installs the handler a single time; doing it per call would
        // reload the table repeatedly.
        std::function<void(bool)> previous = manager->FOnAfterInit;
        manager->FOnAfterInit = [previous](bool loaded) {
            list.GetResource();
            if (previous)
                previous(loaded);
        };
    });
    return list;
}

void DQLocalizeCaption(const QString &caption, QString &localized, QString &hint)
{
    localized = caption;
    hint = caption;
    if (caption.isEmpty())
        return;
    if (const TDQPropInfo *info = DQPropInfoList().Find(caption)) {
        localized = info->PropName;
        hint = info->PropCommon.isEmpty() ? info->PropName : info->PropCommon;
    }
}

void DQLocalizeCaption(const QString &caption, const QStringList &classes, QString &localized, QString &hint)
{
    localized = caption;
    hint = caption;
    if (caption.isEmpty())
        return;
    if (const TDQPropInfo *info = DQPropInfoList().Find(caption, classes)) {
        localized = info->PropName;
        hint = info->PropCommon.isEmpty() ? info->PropName : info->PropCommon;
    }
}

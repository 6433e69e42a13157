/*
 * Builds the list of printers and, for an entry, six text lists describing its papers and bins.
 * DQPrinters creates the list on first use. Fetching an entry through GetPrinterInfoShared queries
 * the print backend, or copies the standard table for the virtual printer, and then repairs the
 * answer. The repaired lists are cached until the entry is replaced or the whole list is
 * discarded, as after a language load. Locks nest from the outside in: the list's lock first, then
 * the entry's.
 */
#include "report/output/PrinterList.h"

#include "platform/core/StringTable.h"
#include "platform/print/PrintBackend.h"
#include "report/model/ResourceManager.h"
#include "report/output/PaperInfo.h"

DQ_IMPLEMENT_CLASS(TDQPrinterInfo)
DQ_IMPLEMENT_CLASS(TDQPrinterList)

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The driver queries answer at most this many entries.
constexpr int MaxCapEntries = 256;

// Unlike a bare toInt, this raises EConvertError for text that is no number, empty text included,
// instead of yielding 0.
int ToInt(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

// Guards the TheList pointer; the list's contents have a lock of their own.
std::mutex ListLock;
std::shared_ptr<TDQPrinterList> TheList;

} // namespace

// ---------------------------------------------------------------------------

TDQPrinterInfo::TDQPrinterInfo(const QString &ADriver, const QString &ADevice, const QString &APort)
    : FDriver(ADriver), FDevice(ADevice), FPort(APort)
{
}

TDQPrinterInfo::~TDQPrinterInfo()
{
    Guard guard(FLock);
    FPaperNames.Clear();
    FPaperSizes.Clear();
    FPaperWidths.Clear();
    FPaperHeights.Clear();
    FBinNames.Clear();
    FBins.Clear();
}

bool TDQPrinterInfo::IsValid() const
{
    Guard guard(FLock);
    return FIsValid;
}

void TDQPrinterInfo::SetInvalid()
{
    Guard guard(FLock);
    FIsValid = false;
}

void TDQPrinterInfo::SetValid()
{
    Guard guard(FLock);
    FIsValid = true;
}

int TDQPrinterInfo::AddinPaperSizeIndex() const
{
    Guard guard(FLock);
    return FAddinPaperSizeIndex;
}

bool TDQPrinterInfo::AlreadyGetInfo() const
{
    Guard guard(FLock);
    return FAlreadlyGetInfo;
}

int TDQPrinterInfo::PaperSizesCount() const
{
    Guard guard(FLock);
    return FPaperSizes.Count();
}

int TDQPrinterInfo::GetPaperSize(int Index) const
{
    Guard guard(FLock);
    return ToInt(FPaperSizes.Strings(Index));
}

int TDQPrinterInfo::GetPaperWidth(int Index) const
{
    Guard guard(FLock);
    return ToInt(FPaperWidths.Strings(Index));
}

int TDQPrinterInfo::GetPaperHeight(int Index) const
{
    Guard guard(FLock);
    return ToInt(FPaperHeights.Strings(Index));
}

void TDQPrinterInfo::SetPaperWidth(int Index, int Value)
{
    Guard guard(FLock);
    FPaperWidths.SetStrings(Index, QString::number(Value));
}

void TDQPrinterInfo::SetPaperHeight(int Index, int Value)
{
    Guard guard(FLock);
    FPaperHeights.SetStrings(Index, QString::number(Value));
}

int TDQPrinterInfo::GetBin(int Index) const
{
    Guard guard(FLock);
    if (Index < 0 || Index >= FBins.Count())
        return 0;
    return ToInt(FBins.Strings(Index));
}

// Falls back to the last row, where ValidatePaperSizes puts the user-defined paper. That also
// serves code 256 when the driver's custom paper was recognised by its name and kept another code.
// While the lists are still empty, the result is -1.
int TDQPrinterInfo::GetPaperSizeIndex(int PaperSize) const
{
    Guard guard(FLock);
    const int i = FPaperSizes.IndexOf(QString::number(PaperSize));
    return i >= 0 ? i : FPaperSizes.Count() - 1;
}

int TDQPrinterInfo::GetBinIndex(int ABin) const
{
    Guard guard(FLock);
    const int i = FBins.IndexOf(QString::number(ABin));
    return i >= 0 ? i : 0;
}

void TDQPrinterInfo::FillCapability(TDQPrinterCapType Kind, const PrinterCapabilities &Caps, TStrings *Target) const
{
    // Names, codes and sizes are cut at the same count, so a long answer still gives parallel
    // lists.
    const int papers = std::min<int>(Caps.Papers.size(), MaxCapEntries);
    const int bins = std::min<int>(Caps.Bins.size(), MaxCapEntries);
    // Relies on the enum order: the four paper kinds come before the two bin kinds, so at most one
    // of the two loops runs for a given Kind.
    for (int i = 0; i < papers && Kind <= dqpcPaperHeights; ++i) {
        const PrintPaper &p = Caps.Papers[i];
        switch (Kind) {
        case dqpcPaperNames: Target->Add(p.Name); break;
        // Codes are listed as unsigned 16-bit values, so -1 would appear as 65535.
        case dqpcPapers: Target->Add(QString::number(p.Code & 0xFFFF)); break;
        case dqpcPaperWidths: Target->Add(QString::number(p.Width)); break;
        case dqpcPaperHeights: Target->Add(QString::number(p.Height)); break;
        default: break;
        }
    }
    for (int i = 0; i < bins && Kind >= dqpcBinNames; ++i)
        Target->Add(Kind == dqpcBinNames ? Caps.Bins[i].Name : QString::number(Caps.Bins[i].Code & 0xFFFF));
}

// Hands over the raw answer, without the repairs and added papers of GetPrinterCaps. Target stays
// empty when the backend reports failure.
void TDQPrinterInfo::GetDeviceCapability(TDQPrinterCapType Kind, TStrings *Target)
{
    Guard guard(FLock);
    Target->Clear();
    PrinterCapabilities caps;
    if (DQPrintBackend().Capabilities(FDevice, caps))
        FillCapability(Kind, caps, Target);
}

void TDQPrinterInfo::GetPrinterCaps(bool AVirtual)
{
    Guard guard(FLock);
    if (FAlreadlyGetInfo)
        return;
    // Indexed by TDQPrinterCapType below, so the order must match the enum.
    TStringList *lists[] = {&FPaperNames, &FPaperSizes, &FPaperWidths, &FPaperHeights, &FBinNames, &FBins};
    for (TStringList *l : lists)
        l->Clear();
    if (AVirtual) {
        for (const TPaperInfo &row : DQDefaultPaperInfo()) {
            FPaperNames.Add(row.Name);
            FPaperSizes.Add(QString::number(row.Typ));
            FPaperWidths.Add(QString::number(row.X));
            FPaperHeights.Add(QString::number(row.Y));
        }
    } else {
        // One query answers all six lists.
        PrinterCapabilities caps;
        // When the query reports failure the lists stay empty, and validation still leaves six
        // papers (the five added and the user-defined one) and the default bin.
        if (DQPrintBackend().Capabilities(FDevice, caps))
            for (int k = dqpcPaperNames; k <= dqpcBins; ++k)
                FillCapability(static_cast<TDQPrinterCapType>(k), caps, lists[k]);
    }
    ValidatePaperSizes();
    ValidatePaperBins();
    // Set last: if a step above throws, the next call clears the lists and starts over. A query
    // that merely reports failure counts as done and is not repeated for this object.
    FAlreadlyGetInfo = true;
}

// Turns the fetched lists into four parallel ones of usable papers, with the added papers and the
// user-defined one at the end. It must run once per fetch, since a second pass would insert the
// added papers again.
void TDQPrinterInfo::ValidatePaperSizes()
{
    Guard guard(FLock);
    const QString customName = DQLoadStr(DQPaperStr::CustomPaper);
    const QString customCode = QString::number(DQCustomPaperCode);

    // 1. One name per code.
    while (FPaperNames.Count() > FPaperSizes.Count())
        FPaperNames.Delete(FPaperNames.Count() - 1);
    // With too few names there is no telling which paper lacks one, so the whole list is rebuilt
    // from the codes. Code 9 takes its standard name; an unlisted code 300 of 1000 by 1500 becomes
    // "100 x 150 mm".
    if (FPaperNames.Count() < FPaperSizes.Count()) {
        FPaperNames.Clear();
        for (int i = 0; i < FPaperSizes.Count(); ++i) {
            const QString code = FPaperSizes.Strings(i);
            bool ok = false;
            const int c = code.toInt(&ok);
            QString name = ok ? PaperSizeToName(c) : QStringLiteral("Unknown");
            if (name == QStringLiteral("Unknown")) {
                if (i < FPaperWidths.Count() && i < FPaperHeights.Count())
                    name = PaperDimensionsToName(FPaperWidths.Strings(i).toInt(), FPaperHeights.Strings(i).toInt());
                else
                    name = QStringLiteral("Unknown: ") + code;
            }
            FPaperNames.Add(name);
        }
    }

    // 2. The user-defined paper: code 256, else a name that says so.
    int custom = FPaperSizes.IndexOf(customCode);
    // The first match wins. Only its name is replaced below; the driver's code and size remain.
    if (custom < 0)
        for (int i = 0; i < FPaperNames.Count(); ++i) {
            const QString upper = FPaperNames.Strings(i).toUpper();
            if (upper.contains(QStringLiteral("CUSTOM")) || upper.contains(QStringLiteral("USER"))) {
                custom = i;
                break;
            }
        }
    if (custom >= 0) {
        FPaperNames.SetStrings(custom, customName);
    } else {
        custom = FPaperNames.Add(customName);
        // Widths and heights may be shorter than the codes: keep them
        // parallel up to the new paper.
        while (FPaperSizes.Count() < custom)
            FPaperSizes.Add(QStringLiteral("0"));
        FPaperSizes.Insert(custom, customCode);
        // Padded with empty text, not "0": step 3 looks up empty sizes in the standard table,
        // while a "0" would get the paper deleted in step 4.
        while (FPaperWidths.Count() < custom)
            FPaperWidths.Add(QString());
        while (FPaperHeights.Count() < custom)
            FPaperHeights.Add(QString());
        FPaperWidths.Insert(custom, QStringLiteral("0"));
        FPaperHeights.Insert(custom, QStringLiteral("0"));
    }

    // 3. Sizes the driver left out come from the standard table.
    for (int i = 0; i < FPaperSizes.Count(); ++i) {
        const bool missing = i >= FPaperWidths.Count() || i >= FPaperHeights.Count()
                             || FPaperWidths.Strings(i).isEmpty() || FPaperHeights.Strings(i).isEmpty();
        if (!missing)
            continue;
        // Both measures are replaced even if just one is missing. A code the table lacks gets 0 by
        // 0 and is dropped in step 4.
        const TPaperDimensions d = PaperSizeToDimensions(FPaperSizes.Strings(i).toInt());
        TStringList *lists[] = {&FPaperWidths, &FPaperHeights};
        const int values[] = {d.X, d.Y};
        for (int k = 0; k < 2; ++k) {
            // Earlier rounds have filled the rows before i, so Add lands exactly at i.
            if (i < lists[k]->Count())
                lists[k]->SetStrings(i, QString::number(values[k]));
            else
                lists[k]->Add(QString::number(values[k]));
        }
    }
    // Sizes beyond the last code describe no paper.
    while (FPaperWidths.Count() > FPaperSizes.Count())
        FPaperWidths.Delete(FPaperWidths.Count() - 1);
    while (FPaperHeights.Count() > FPaperSizes.Count())
        FPaperHeights.Delete(FPaperHeights.Count() - 1);

    // 4. Papers without size are unusable, except the user-defined one.
    for (int i = FPaperSizes.Count() - 1; i >= 0; --i) {
        // The loop runs backwards so that a deletion shifts only rows already visited.
        if (FPaperNames.Strings(i) == customName)
            continue;
        if (FPaperWidths.Strings(i) == QStringLiteral("0") || FPaperHeights.Strings(i) == QStringLiteral("0")) {
            // All four lists lose the same row, and custom follows its paper: from 5 it becomes 4
            // when row 2 goes.
            FPaperNames.Delete(i);
            FPaperSizes.Delete(i);
            FPaperWidths.Delete(i);
            FPaperHeights.Delete(i);
            if (i < custom)
                --custom;
        }
    }

    // 5. The user-defined paper goes last.
    const int last = FPaperSizes.Count() - 1;
    if (custom >= 0 && custom <= last && custom != last) {
        FPaperNames.Move(custom, last);
        FPaperSizes.Move(custom, last);
        FPaperWidths.Move(custom, last);
        FPaperHeights.Move(custom, last);
    }

    // 6. The added papers just before it.
    FAddinPaperSizeIndex = FPaperSizes.Count() - 1;
    // Each insertion goes right before the last row, which keeps the table's order. With 10
    // papers, FAddinPaperSizeIndex is 9, the added ones take rows 9 to 13 and the user-defined
    // paper ends at 14.
    const auto &addIn = DQAddInPaperInfo();
    for (int r = 0; r < FAddInPaperCount; ++r) {
        const TPaperInfo &row = addIn[r];
        const int at = FPaperSizes.Count() - 1;
        FPaperNames.Insert(at, row.Name.isEmpty() ? DQLoadStr(DQPaperStr::FirstAddInPaper + r) : row.Name);
        FPaperSizes.Insert(at, QString::number(row.Typ));
        FPaperWidths.Insert(at, QString::number(row.X));
        FPaperHeights.Insert(at, QString::number(row.Y));
    }
}

void TDQPrinterInfo::ValidatePaperBins()
{
    Guard guard(FLock);
    // Both lists are trimmed to the shorter one, so that an index means the same bin in each.
    while (FBinNames.Count() > FBins.Count())
        FBinNames.Delete(FBinNames.Count() - 1);
    while (FBins.Count() > FBinNames.Count())
        FBins.Delete(FBins.Count() - 1);
    const QString name = DQLoadStr(DQPaperStr::DefaultBin);
    // Inserted in front so that index 0, GetBinIndex's answer for an unknown code, is the default
    // bin.
    if (FBinNames.IndexOf(name) < 0) {
        FBinNames.Insert(0, name);
        FBins.Insert(0, QStringLiteral("65535"));
    }
}

// ---------------------------------------------------------------------------

TDQPrinterList::TDQPrinterList()
{
    // The order matters: the default is found by searching the entries just built.
    BuildPrinterList();
    GetDefaultPrinter();
}

TDQPrinterList::~TDQPrinterList()
{
    Guard guard(FLock);
    FPrinters.Clear();
    FInfos.clear();
}

int TDQPrinterList::GetCount() const
{
    Guard guard(FLock);
    return FPrinters.Count();
}

int TDQPrinterList::DefaultPrinterIndex() const
{
    Guard guard(FLock);
    return FDefaultPrinterIndex;
}

// Keeps FPrinters and FInfos in step: the same index in both, with the plain pointer in the line
// and the ownership in the vector.
void TDQPrinterList::AddEntry(int Index, const QString &Name, const QString &Device, const QString &Port)
{
    auto info = std::make_shared<TDQPrinterInfo>(QString(), Device, Port);
    FPrinters.InsertObject(Index, Name, info.get());
    FInfos.insert(FInfos.begin() + Index, std::move(info));
}

void TDQPrinterList::BuildPrinterList()
{
    Guard guard(FLock);
    FPrinters.Clear();
    FInfos.clear();
    QStringList names;
    try {
        names = DQPrintBackend().Printers();
    } catch (const Exception &) {
        // No printer system: the two built-in entries only.
    }
    for (const QString &name : names)
        AddEntry(FPrinters.Count(), name, name, QString());
    const QString defaultText = DQLoadStr(DQPaperStr::DefaultPrinter);
    const QString virtualText = DQLoadStr(DQPaperStr::VirtualPrinter);
    // Inserted after the real printers, these two push them to 2 and up: printers A and B end as
    // entries 2 and 3.
    AddEntry(0, defaultText, defaultText, QString());
    AddEntry(1, virtualText, virtualText, QString());
}

void TDQPrinterList::GetDefaultPrinter()
{
    Guard guard(FLock);
    // The virtual printer stands in when the backend throws, names no default, or names one that
    // is not in the list.
    FDefaultPrinterIndex = 1;
    QString name;
    try {
        name = DQPrintBackend().DefaultPrinter();
    } catch (const Exception &) {
        return;
    }
    if (name.isEmpty())
        return;
    for (int i = 0; i < static_cast<int>(FInfos.size()); ++i)
        if (FInfos[i] && FInfos[i]->Device() == name) {
            FDefaultPrinterIndex = i;
            return;
        }
}

std::shared_ptr<TDQPrinterInfo> TDQPrinterList::GetPrinterInfoShared(int Index)
{
    Guard guard(FLock);
    // Resolved first, so that a default that fell back to entry 1 also selects the standard papers
    // in the GetPrinterCaps call below.
    if (Index == 0)
        Index = FDefaultPrinterIndex;
    // Raises the list's index error for an index outside the list.
    FPrinters.Objects(Index);
    std::shared_ptr<TDQPrinterInfo> &info = FInfos[Index];
    if (!info) {
        // The slot was emptied by FreePrinterList: describe the entry anew
        // rather than hand out nothing.
        const QString name = FPrinters.Strings(Index);
        info = std::make_shared<TDQPrinterInfo>(QString(), name, QString());
        FPrinters.SetObjects(Index, info.get());
    }
    info->GetPrinterCaps(Index == 1);
    return info;
}

// The list's slot keeps the object alive, not the caller: Refresh, FreePrinterList or
// DQFreePrinters may end its life. Code that holds on to an entry needs GetPrinterInfoShared.
TDQPrinterInfo *TDQPrinterList::GetPrinterInfo(int Index)
{
    return GetPrinterInfoShared(Index).get();
}

void TDQPrinterList::Refresh()
{
    // Held across both steps, so that no other thread can fetch from the new entries with the old
    // default index. The lock is recursive, so the inner calls may take it again.
    Guard guard(FLock);
    BuildPrinterList();
    // The default may have changed, or gone, with the printers.
    GetDefaultPrinter();
}

// Drops the entry objects but keeps names and positions; GetPrinterInfoShared makes a slot's
// object again on demand.
void TDQPrinterList::FreePrinterList()
{
    Guard guard(FLock);
    for (int i = 0; i < FPrinters.Count(); ++i) {
        // Cleared before the owner lets go, so that the line is not left pointing at a freed
        // object.
        FPrinters.SetObjects(i, nullptr);
        FInfos[i].reset();
    }
}

// ---------------------------------------------------------------------------

namespace {

// Unit start: from now on a language-module load discards the list and
// renames the papers, then runs whatever handler was there before.
void HookLanguageLoads()
{
    static std::once_flag once;
    // A second installation would take this closure as its own previous handler and run the
    // discard twice per load.
    std::call_once(once, [] {
        TDQResourceManager *manager = DQResourceManager();
        std::function<void(bool)> previous = manager->FOnAfterInit;
        manager->FOnAfterInit = [previous](bool Loaded) {
            DQPrinterOnAfterInit();
            if (previous)
                previous(Loaded);
        };
    });
}

} // namespace

TDQPrinterList *DQPrinters()
{
    HookLanguageLoads();
    std::lock_guard<std::mutex> guard(ListLock);
    if (!TheList)
        TheList = std::make_shared<TDQPrinterList>();
    return TheList.get();
}

void DQFreePrinters()
{
    // Declared outside the block, so that the old list is destroyed after ListLock is released.
    std::shared_ptr<TDQPrinterList> old;
    {
        std::lock_guard<std::mutex> guard(ListLock);
        old.swap(TheList);
    }
}

void DQPrinterOnAfterInit()
{
    // Entries hold copies of the paper names, so renaming the tables alone would leave cached
    // lists with the old texts.
    DQFreePrinters();
    DQNamePaperTables();
}

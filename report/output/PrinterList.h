#pragma once
// The process-wide printer list and the capability cache of each entry.
// Entry 0 stands for the default printer, entry 1 is the virtual printer
// (no device; its papers are the standard table), real printers follow.
// Every paper list ends with the five added papers and the user-defined
// paper; every bin list starts with the default bin (code 65535).
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Strings.h"

struct PrinterCapabilities;

enum TDQPrinterCapType { dqpcPaperNames, dqpcPapers, dqpcPaperWidths, dqpcPaperHeights, dqpcBinNames, dqpcBins };

class TDQPrinterInfo : public TObject
{
    DQ_CLASS(TDQPrinterInfo, TObject)
public:
    TDQPrinterInfo(const QString &ADriver, const QString &ADevice, const QString &APort);
    ~TDQPrinterInfo() override;

    QString Device() const { return FDevice; }
    QString Driver() const { return FDriver; }
    QString Port() const { return FPort; }
    bool IsValid() const;
    // False once a context could not be made; a later job asks again
    // (SetValid), as the printer may have come back.
    void SetInvalid();
    void SetValid();
    int AddinPaperSizeIndex() const;

    // The six lists (parallel by paper and by bin), as decimal text where
    // they hold numbers.
    TStringList *PaperNames() { return &FPaperNames; }
    TStringList *PaperSizes() { return &FPaperSizes; }
    TStringList *PaperWidths() { return &FPaperWidths; }
    TStringList *PaperHeights() { return &FPaperHeights; }
    TStringList *BinNames() { return &FBinNames; }
    TStringList *Bins() { return &FBins; }

    int PaperSizesCount() const;
    // EStringListError for an index outside the list.
    int GetPaperSize(int Index) const;
    int GetPaperWidth(int Index) const;
    int GetPaperHeight(int Index) const;
    void SetPaperWidth(int Index, int Value);
    void SetPaperHeight(int Index, int Value);
    // 0 at or beyond the end of the bin list.
    int GetBin(int Index) const;
    // The custom paper's index for a code not in the list.
    int GetPaperSizeIndex(int PaperSize) const;
    // The default bin's index (0) for a code not in the list.
    int GetBinIndex(int ABin) const;

    // Clears Target and fills it from the printer system.
    void GetDeviceCapability(TDQPrinterCapType Kind, TStrings *Target);
    // Fills and validates the six lists once.
    void GetPrinterCaps(bool AVirtual);
    bool AlreadyGetInfo() const;

    // Completing the lists after they were fetched.
    void ValidatePaperSizes();
    void ValidatePaperBins();

    std::recursive_mutex &Lock() const { return FLock; }

private:
    void FillCapability(TDQPrinterCapType Kind, const PrinterCapabilities &Caps, TStrings *Target) const;

    QString FDriver;
    QString FDevice;
    QString FPort;
    bool FIsValid = true;
    bool FAlreadlyGetInfo = false;
    int FAddinPaperSizeIndex = 0;
    mutable std::recursive_mutex FLock;
    TStringList FPaperNames;
    TStringList FPaperSizes;
    TStringList FPaperWidths;
    TStringList FPaperHeights;
    TStringList FBinNames;
    TStringList FBins;
};

class TDQPrinterList : public TObject
{
    DQ_CLASS(TDQPrinterList, TObject)
public:
    TDQPrinterList();
    ~TDQPrinterList() override;

    int GetCount() const;
    int Count() const { return GetCount(); }
    // Display names, one line per entry, the entry's TDQPrinterInfo as the
    // line's object.
    TStringList *Printers() { return &FPrinters; }
    // Index 0 resolves to the default printer; the object's lists are
    // filled on first use. EStringListError for an index outside the list.
    TDQPrinterInfo *GetPrinterInfo(int Index);
    // The same object, shared: printer objects hold it this way, so that a
    // rebuilt or discarded list never frees an object still in use.
    std::shared_ptr<TDQPrinterInfo> GetPrinterInfoShared(int Index);
    void Refresh();
    void FreePrinterList();

    int DefaultPrinterIndex() const;
    // True when the list holds no real printer.
    bool IsEmpty() const { return GetCount() <= 2; }
    std::recursive_mutex &Lock() const { return FLock; }

private:
    void BuildPrinterList();
    void GetDefaultPrinter();
    void AddEntry(int Index, const QString &Name, const QString &Device, const QString &Port);

    int FDefaultPrinterIndex = 1;
    TStringList FPrinters;
    std::vector<std::shared_ptr<TDQPrinterInfo>> FInfos;  // owns the line objects
    mutable std::recursive_mutex FLock;
};

// The process-wide printer list, created on first use.
TDQPrinterList *DQPrinters();
// Discards the list; the next DQPrinters builds a new one. Objects taken
// from the old list stay valid for whoever holds them.
void DQFreePrinters();
// What a language-module load does to this unit (hooked onto the resource
// manager's after-load event by the first DQPrinters): the list is discarded
// and the papers renamed, so every list built afterwards has the new texts.
void DQPrinterOnAfterInit();

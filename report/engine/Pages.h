#pragma once
// Template pages of a report. TDQCustomPage keeps the page's objects, names
// them, finds them and binds their script events; TDQReportPage is the
// printable page with paper, margins, columns and a background picture
// (while a build prepares it, its band tree is a TDQPagePreparation,
// PagePreparation.h, and a run of it is a TDQPageGenerator, PageGenerator.h);
// TDQDialogPage becomes a modal form before a build; TDQDataPage holds
// non-visual data components. TDQPages is the report's ordered list of them
// and reads and writes the page-list stream of template files.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Types.h"
#include "report/engine/BuildState.h"
#include "report/model/View.h"
#include "report/output/DQPrinter.h"

class TDQReport;
class TDQReportPage;
class TDQSubReportView;
class TDQBand;
class TDQPageGenerator;
struct TDQPagePreparation;
enum TDQBandType : uint8_t;
class IDQDialogForm;

// The page margins of a template page or a prepared page by index: 0 left,
// 1 top, 2 right, 3 bottom (thousandths of a millimetre); null for other
// indices. Both kinds of page read and write their margins through it.
template <class TPage> auto DQMarginField(TPage &aPage, int aIndex) -> decltype(&aPage.FmmMarginLeft)
{
    switch (aIndex) {
    case 0:
        return &aPage.FmmMarginLeft;
    case 1:
        return &aPage.FmmMarginTop;
    case 2:
        return &aPage.FmmMarginRight;
    case 3:
        return &aPage.FmmMarginBottom;
    default:
        return nullptr;
    }
}
// The four margins of one page (either kind) onto another.
template <class TTo, class TFrom> void DQCopyMargins(TTo &aTo, const TFrom &aFrom)
{
    for (int i = 0; i < 4; ++i)
        *DQMarginField(aTo, i) = *DQMarginField(aFrom, i);
}
// Event types of a page's begin and end (Sender, PageNo).
const TTypeInfo *TypeInfoDQBeginPageEvent();
const TTypeInfo *TypeInfoDQEndPageEvent();

// Begin-page and end-page events: sender, page number.
using TDQPageEvent = TEvent<TObject *, int32_t>;

class TDQCustomPage : public TDQPersistent, public IDQViewPage
{
    DQ_CLASS(TDQCustomPage, TDQPersistent)
public:
    explicit TDQCustomPage(TDQReport *aParentReport = nullptr);
    ~TDQCustomPage() override;

    // --- virtual operations, in slot order -------------------------------
    void SetName(const QString &Value) override;
    virtual void AddChildView(QStringList &aList, bool aFlag);
    virtual void BuildTmpObjects();
    virtual void PreparePage() {}
    virtual void UnPreparePage() {}
    virtual void LoadFromStream(TStream *) {}
    virtual void SaveToStream(TStream *) {}
    virtual void AfterLoaded() {}
    virtual bool IsDialogPage() const { return false; }
    virtual TDQView *FindObject(const QString &aObjectName) const;
    virtual QList<TDQView *> &PageObjects() { return FObjects; }

    // --- objects ---------------------------------------------------------
    void Clear();
    // Frees the object at Index; a negative index does nothing, one past
    // the end raises EListError.
    void Delete(int Index);
    int Count() const { return static_cast<int>(FObjects.size()); }
    int IndexOf(const QString &aObjectName) const;
    TDQView *Items(const QString &aObjectName) const { return FindObject(aObjectName); }
    QList<TDQView *> &Objects() { return FObjects; }

    // Gives the page the first free name of its kind.
    void CreateName(bool aIsSubReportPage);
    // The script event bindings of the page and its objects.
    QList<TObject *> &EventList() { return FEventList; }
    void ClearEventList();
    void SetObjectsEvent();
    // After an object printed: the hooked objects of the build see it.
    void AfterPrint();

    TDQReport *ParentReport() const { return FParentReport; }
    void SetParentReport(TDQReport *Value) { FParentReport = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    TFont *Font() const { return FFont.get(); }
    void SetFont(TFont *Value) { FFont->Assign(Value); }
    QString OutlineText() const { return FOutlineText; }
    void SetOutlineText(const QString &Value) { FOutlineText = Value.trimmed(); }
    QString GetName() const { return FName; }
    void SetNameProp(const QString &Value) { SetName(Value); }
    bool PrintToPrevPage() const { return FPrintToPrevPage; }
    void SetPrintToPrevPage(bool Value) { FPrintToPrevPage = Value; }
    // The printer that decides this page's paper.
    TDQPrinter *GetPrinter() const;

    // --- IDQViewPage ------------------------------------------------------
    TObject *PageObject() override { return this; }
    int ViewCount() const override { return Count(); }
    TDQView *ViewAt(int Index) const override { return FObjects.value(Index); }
    void AddView(TDQView *View) override;
    void RemoveView(TDQView *View) override;
    TDQCustomReport *PageReport() const override;
    int ScreenPageWidth() const override { return 0; }
    int LeftMarginPx() const override { return 0; }
    int RightMarginPx() const override { return 0; }
    bool IsReportPage() const override { return !IsDialogPage(); }
    bool IsSubReportPage() const override { return FIsSubReportPage; }
    void SetIsSubReportPage(bool Value) override { FIsSubReportPage = Value; }
    IDQViewPage *ParentPage() const override { return PageBuild().FParentPage; }
    void SetParentPage(IDQViewPage *Value) override { PageBuild().FParentPage = Value; }
    void SetSubReportView(TDQSubReportView *Value) override { PageBuild().FSubReportView = Value; }
    void SetParentPages(const QList<IDQViewPage *> &Pages) override { PageBuild().FParentPages = Pages; }
    QList<IDQViewPage *> ParentPages() const override { return PageBuild().FParentPages; }
    // Pages without paper have no margins.
    int32_t Margin(int) const override { return 0; }
    void SetMargin(int, int32_t) override {}
    void SetOffsets(int32_t Left, int32_t Top) override
    {
        PageBuild().FmmOffsetX = Left;
        PageBuild().FmmOffsetY = Top;
    }
    void SetPageNo(int Value) override { PageBuild().FPageNumber = Value; }
    void SetSubReportPosition(int32_t Left, int32_t Top) override
    {
        PageBuild().FSubReport_MMLeft = Left;
        PageBuild().FSubReport_MMTop = Top;
    }
    void SetScreenPageSize(int, int) override {}

    // --- build ---------------------------------------------------------------
    // What the build that runs set on the page (kept in the report's build
    // state). A page outside any report is never built: what is set on it
    // goes to a scratch record.
    TDQPageBuild &PageBuild() const;

    // --- fields ----------------------------------------------------------
    bool FPrintToPrevPage = false;
    TDQReport *FParentReport = nullptr;
    bool FVisible = true;
    QList<TDQView *> FObjects;
    std::unique_ptr<TFont> FFont;
    QString FOutlineText;
    TNotifyEvent FOnActivate;
    TDQPageEvent FOnBeginPage;
    TDQPageEvent FOnEndPage;

private:
    // A sub-report object embeds the page (set when a template loads and
    // again by the build's preparation).
    bool FIsSubReportPage = false;
    // The script event bridges of the page and its objects, made when a
    // build binds the events and freed when the page is released.
    QList<TObject *> FEventList;
};

class TDQDialogPage : public TDQCustomPage
{
    DQ_CLASS(TDQDialogPage, TDQCustomPage)
public:
    explicit TDQDialogPage(TDQReport *aParentReport = nullptr);
    ~TDQDialogPage() override;

    bool IsDialogPage() const override { return true; }
    void AfterLoaded() override;
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    void PreparePage() override;
    void UnPreparePage() override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;

    IDQDialogForm *Form() const { return FForm.get(); }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &V) { FCaption = V; }
    TColor Color() const { return FColor; }
    void SetColor(TColor V) { FColor = V; }
    int32_t Left() const { return FLeft; }
    void SetLeft(int32_t V) { FLeft = V; }
    int32_t Top() const { return FTop; }
    void SetTop(int32_t V) { FTop = V; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t V) { FWidth = V; }
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t V) { FHeight = V; }
    int32_t BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(int32_t V) { FBorderStyle = V; }
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t V) { FPosition = V; }

    // Form border style and position as their stored ordinals: a dialog
    // border (3) in the screen's centre (4).
    int32_t FBorderStyle = 3;
    QString FCaption = QStringLiteral("Form");
    TColor FColor = clBtnFace;
    int32_t FLeft = 220;
    int32_t FTop = 180;
    int32_t FWidth = 380;
    int32_t FHeight = 300;
    int32_t FPosition = 4;
    std::unique_ptr<IDQDialogForm> FForm;
};

class TDQDataPage : public TDQCustomPage
{
    DQ_CLASS(TDQDataPage, TDQCustomPage)
public:
    explicit TDQDataPage(TDQReport *aParentReport = nullptr);

    bool IsDialogPage() const override { return true; }
    void AfterLoaded() override;
    void PreparePage() override;
    void UnPreparePage() override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;

    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t V) { FWidth = V; }
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t V) { FHeight = V; }

    int32_t FWidth = 1000;
    int32_t FHeight = 1000;
};

// Newest report page record version written.
constexpr uint16_t DQReportPageVersion = 5;

// Where a page generator writes: a list of generated pages, each with an
// object stream. The report's prepared pages are the list of a build.
class IDQPageOutput
{
public:
    virtual ~IDQPageOutput() = default;
    // Appends a generated page with the paper of aPage.
    virtual void AddPage(TDQReportPage *aPage) = 0;
    virtual int PageCount() const = 0;
    // The object stream of generated page aIndex (0-based).
    virtual TStream *PageStream(int aIndex) = 0;
    // A writer that runs script events between taking a page's stream and
    // writing to it holds the page meanwhile: the page is not finished
    // (compressed) before it is let go, so the stream stays the one taken.
    // Letting go never raises.
    virtual void HoldPage(int aIndex) { (void)aIndex; }
    virtual void ReleasePage(int aIndex) { (void)aIndex; }
    // PageStream and HoldPage in one (nothing held when it raises): a
    // build takes a page's stream for every object it places.
    virtual TStream *HoldPageStream(int aIndex)
    {
        TStream *stream = PageStream(aIndex);
        HoldPage(aIndex);
        return stream;
    }
};

// The stream of a generated page, held for one scope.
class TDQHeldPageStream
{
public:
    TDQHeldPageStream(IDQPageOutput *aOutput, int aIndex)
        : FOutput(aOutput), FIndex(aIndex), FStream(aOutput->HoldPageStream(aIndex))
    {
    }
    ~TDQHeldPageStream() { FOutput->ReleasePage(FIndex); }
    TDQHeldPageStream(const TDQHeldPageStream &) = delete;
    TDQHeldPageStream &operator=(const TDQHeldPageStream &) = delete;
    TStream *Stream() const { return FStream; }

private:
    IDQPageOutput *FOutput;
    int FIndex;
    TStream *FStream;
};

class TDQReportPage : public TDQCustomPage
{
    DQ_CLASS(TDQReportPage, TDQCustomPage)
public:
    // A page with the default paper of the report's printer.
    explicit TDQReportPage(TDQReport *aParentReport = nullptr);
    // A page with the given paper request (sizes in tenths of a
    // millimetre), as the printer accepts it.
    TDQReportPage(TDQReport *aParentReport, int32_t aSize, int32_t aWidth, int32_t aHeight, int32_t aBin,
                  TDQPrinterOrientation aOr);
    ~TDQReportPage() override;

    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue) override;
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;

    // --- band tree of a build -------------------------------------------------
    // Builds the band lists, attaches objects to bands and links headers,
    // footers, groups and master/detail levels (kept for a second pass).
    void PreparePage() override;
    // Releases it (in the first of two passes only the data sets exit).
    void UnPreparePage() override;
    // The band tree from preparation to release, else null.
    TDQPagePreparation *Preparation() const { return FPreparation.get(); }
    // Where the page keeps its preparation (the band's run checks it there).
    const std::unique_ptr<TDQPagePreparation> &PreparationSlot() const { return FPreparation; }
    // The tree is built.
    bool BandsPrepared() const;
    // Master/detail levels below the page, down or across (0 unprepared).
    int32_t MaxLevel(bool aCross) const;
    // The page's fixed sub-reports (none unprepared).
    const QList<TDQSubReportView *> &FixedSubReports() const;
    // The first band of that kind, or null (also when not prepared).
    TDQBand *BandByType(TDQBandType aBandType) const;
    // The same asked of the parent page of a child sub-report page.
    TDQBand *ParentBandByType(TDQBandType aBandType) const;
    // The prepared bands of one kind, in position order.
    const QList<TDQBand *> &Bands(TDQBandType aBandType) const;

    // Height of the page's first column footer, 0 without one.
    int32_t ColumnFooterHeight() const;

    // Hands the paper request to the printer and keeps what it accepted.
    void ChangePaper(int32_t ASize, int32_t AWidth, int32_t AHeight, int32_t ABin, TDQPrinterOrientation AOr);

    // --- geometry ----------------------------------------------------------
    int32_t mmMarginLeft() const { return FmmMarginLeft; }
    int32_t mmMarginTop() const { return FmmMarginTop; }
    int32_t mmMarginRight() const { return FmmMarginRight; }
    int32_t mmMarginBottom() const { return FmmMarginBottom; }
    void SetmmMarginLeft(int32_t Value);
    void SetmmMarginTop(int32_t Value);
    void SetmmMarginRight(int32_t Value) { FmmMarginRight = Value; }
    void SetmmMarginBottom(int32_t Value) { FmmMarginBottom = Value; }
    // Index 0..3 margins left, top, right, bottom, 4 and 5 background
    // picture left and top, 6 column gap; screen pixels.
    int GetspMarginLeft(int Index) const;
    void SetspMarginLeft(int Index, int Value);
    TRect GetpgMargins() const;
    void SetpgMargins(const TRect &Value);
    // Index 0 left, 1 top, in the library's unit.
    double GetBackPictureLeft(int Index) const;
    void SetBackPictureLeft(int Index, double Value);
    double ColumnGap() const;
    void SetColumnGap(double Value);
    int32_t ColumnCount() const { return FColumnCount; }
    void SetColumnCount(int32_t Value)
    {
        if (Value > 0)
            FColumnCount = Value;
    }
    TPicture *bkPicture() const { return FbkPicture.get(); }
    void SetbkPicture(TPicture *Value);
    // Printable width in thousandths of a millimetre.
    int32_t GetCurrentRightX() const;
    // Lowest Y bands may print at, thousandths of a millimetre.
    int32_t GetCurrentBottomY() const;
    // The sub-report object whose box this page fills while it generates
    // as a fixed sub-report's page; null otherwise.
    const TDQSubReportView *FixedSubReportBox() const;

    int32_t PageWidth() const { return FPageWidth; }
    int32_t PageHeight() const { return FPageHeight; }
    int32_t PageSize() const { return FPageSize; }
    TDQPrinterOrientation PageOrientation() const { return FPageOrientation; }
    int32_t PageBin() const { return FPageBin; }
    void SetPageBin(int32_t Value) { FPageBin = Value; }

    // Published property accessors.
    int64_t GetDuplexOrd() const { return FDuplex; }
    void SetDuplexOrd(int64_t V) { FDuplex = TDQDuplex(V); }
    bool ShowBackPicture() const { return FShowBackPicture; }
    void SetShowBackPicture(bool V) { FShowBackPicture = V; }
    bool ResetPageNo() const { return FResetPageNo; }
    void SetResetPageNo(bool V) { FResetPageNo = V; }
    bool NewPrintJob() const { return FNewPrintJob; }
    void SetNewPrintJob(bool V) { FNewPrintJob = V; }
    bool AutoHCenter() const { return FAutoHCenter; }
    void SetAutoHCenter(bool V) { FAutoHCenter = V; }
    bool AutoVCenter() const { return FAutoVCenter; }
    void SetAutoVCenter(bool V) { FAutoVCenter = V; }
    double BackPictureLeftProp() const { return GetBackPictureLeft(0); }
    void SetBackPictureLeftProp(double V) { SetBackPictureLeft(0, V); }
    double BackPictureTopProp() const { return GetBackPictureLeft(1); }
    void SetBackPictureTopProp(double V) { SetBackPictureLeft(1, V); }

    // --- IDQViewPage ---------------------------------------------------------
    int ScreenPageWidth() const override { return PrinterInfo.ScreenPageWidth; }
    int LeftMarginPx() const override { return GetspMarginLeft(0); }
    int RightMarginPx() const override { return GetspMarginLeft(2); }
    int32_t Margin(int Index) const override;
    void SetMargin(int Index, int32_t Value) override;
    void SetScreenPageSize(int Width, int Height) override
    {
        PrinterInfo.ScreenPageWidth = Width;
        PrinterInfo.ScreenPageHeight = Height;
    }

    // --- fields --------------------------------------------------------------
    int32_t FPageWidth = 0;
    int32_t FPageHeight = 0;
    int32_t FPageSize = 0;
    TDQPrinterOrientation FPageOrientation = dqpoPortrait;
    int32_t FPageBin = 65535;
    TDQDuplex FDuplex = dqdpDefault;
    bool FResetPageNo = false;
    bool FNewPrintJob = false;
    int32_t FmmbkPictureLeft = 0;
    int32_t FmmbkPictureTop = 0;
    int32_t FmmMarginLeft = 15000;
    int32_t FmmMarginTop = 15000;
    int32_t FmmMarginRight = 15000;
    int32_t FmmMarginBottom = 15000;
    bool FAutoHCenter = false;
    bool FAutoVCenter = false;
    uint16_t FFlags = 0;
    int32_t FColumnCount = 1;
    int32_t FmmColumnGap = 0;
    bool FShowBackPicture = true;
    std::unique_ptr<TPicture> FbkPicture;
    TDQPageInfo PrinterInfo;
    int32_t bkPictureWidth = -1;
    int32_t bkPictureHeight = -1;
    // Version of the record last read.
    int FPageVersion = DQReportPageVersion;
    int32_t FmmColumnWidth = 0;
    // --- sub-report pages ----------------------------------------------------------
    // The page prints inside the flow of its parent page (a child
    // sub-report): headers, footers and the bottom are the parent's.
    bool IsChildSubReportPage() const;
    // The page a child sub-report page prints into (the last parent page).
    TDQReportPage *FlowPage() const;
    // The generator of the run that prints the page now, else null.
    TDQPageGenerator *Generator() const { return FGenerator; }

protected:
    void PlaceObjects();
    void PrepareObjects();
    // Lets the user narrow the rows of master data bands that ask for it.
    void AskDataSetFilters();

private:
    void ClearBandLists();
    void LinkHeadersAndFooters(bool aCross);
    void LinkGroups(bool aCross);
    void LinkLevels(bool aCross);
    void ResetKeepRequests();
    TDQBand *FindBand(const QString &aName) const;
    friend class TDQPageGenerator;
    TDQPageGenerator *FGenerator = nullptr;
    std::unique_ptr<TDQPagePreparation> FPreparation;
};

class TDQPages : public TObject
{
    DQ_CLASS(TDQPages, TObject)
public:
    explicit TDQPages(TDQReport *aParentReport = nullptr);
    ~TDQPages() override;

    void Clear();
    int Count() const { return static_cast<int>(FPages.size()); }
    // Null outside 0 .. Count - 1.
    TDQCustomPage *Pages(int Index) const;
    QList<TDQCustomPage *> &PagesList() { return FPages; }
    TDQDataPage *AddDataPage();
    TDQDialogPage *AddDialogPage();
    TDQReportPage *AddReportPage();
    // A page of the named class; an unknown name gives a report page.
    TDQCustomPage *AddReportPage(const QString &aPageClassName);
    void Delete(int Index);
    // EListError when either index is out of range.
    void Move(int OldIndex, int NewIndex);
    // Appends a page the caller created; the list owns it from then on.
    void Append(TDQCustomPage *Page);

    // The page-list stream (file version decides the layout).
    void LoadFromStream(int aVersion, TStream *Stream);
    void SaveToStream(TStream *Stream);

    TDQReport *FParentReport;

private:
    QList<TDQCustomPage *> FPages;
};

// Page records name their page's class; start-up registers the classes
// with a constructor that takes the report (see EngineClasses).
using TDQPageCreator = TDQCustomPage *(*)(TDQReport *aReport);
void DQRegisterPageClass(TClass aClass, TDQPageCreator aCreate);
// A page of a registered or add-in page class (any letter case), or null.
TDQCustomPage *DQCreatePage(TDQReport *aReport, const QString &aPageClassName);

/*
 * Stands in for the report and page that views and engine code talk to. Getters read public
 * fields, and most page setters write to such fields, so a test can prepare the state beforehand
 * and inspect it afterwards. Nothing links the two classes: a test puts pages into the report's
 * FReportPages and sets each page's FReport itself. Expressions, data lookup and export are stubs
 * that evaluate and draw nothing.
 */
#pragma once
// A report and a page for the tests of the objects and the engine. Every
// service answers from a plain field (or does nothing), so a test sets
// what it exercises and a test class overrides the rest.
#include <QList>
#include <QStringList>

#include "platform/core/NameCompare.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/View.h"

class TFakeReport : public TDQCustomReport
{
public:
    explicit TFakeReport(TComponent *AOwner = nullptr) : TDQCustomReport(AOwner) {}

    int FPageNo = 0;
    IDQViewPage *FCurrentPage = nullptr;
    TDQView *FCurrentBand = nullptr;
    TDQDrawCanvas *FDrawCanvas = nullptr; // null: the process-wide one
    bool FDesigningFlag = false;
    int FFactor = 100;
    TDQDesignerRestrictions FRestr;
    IDQViewPage *FDesignerPage = nullptr;
    // The objects the designer has selected.
    QList<const TDQView *> FDesignerSelection;
    // Must hold no null entry, because FindObject reads the name of each one it passes. Views
    // added to a page do not appear here by themselves.
    QList<TDQView *> FObjects;
    QStringList FDialogNames;
    int FLast = 0;
    bool FBackground = false;
    bool FFinal = false;
    bool FEmptyTable = false;
    QList<IDQViewPage *> FReportPages;
    TDQTextStyles *FTextStyles = nullptr;

    int CurrentPageNo() const override { return FPageNo; }
    IDQViewPage *CurrentPage() const override { return FCurrentPage; }
    TDQView *CurrentBand() const override { return FCurrentBand; }
    TDQDrawCanvas *DrawCanvas() override { return FDrawCanvas ? FDrawCanvas : DQDefaultDrawCanvas(); }

    bool Designing() const override { return FDesigningFlag; }
    int DesignerFactor() const override { return FFactor; }
    TDQDesignerRestrictions DesignerRestrictions() const override { return FRestr; }
    IDQViewPage *DesignerPage() const override { return FDesignerPage; }
    bool DesignerSelected(const TDQView *View) const override { return FDesignerSelection.contains(View); }
    void SetCurrentView(TDQView *) override {}
    void BeforeChange() override {}
    void AfterChange() override {}

    // Walks FObjects in list order and returns the first view whose name DQCmp accepts, so of two
    // matching names the earlier entry wins. The views of the pages are not searched.
    TDQView *FindObject(const QString &Name) const override
    {
        for (TDQView *v : FObjects)
            if (DQCmp(v->Name(), Name))
                return v;
        return nullptr;
    }
    bool DialogFormHasComponent(const QString &Name) const override
    {
        for (const QString &n : FDialogNames)
            if (DQCmp(n, Name))
                return true;
        return false;
    }
    int LastIdentifier() const override { return FLast; }
    void SetLastIdentifier(int Value) override { FLast = Value; }

    // Reports the name as unknown and leaves the result argument as the caller passed it.
    bool GetValue(const QString &, Variant &) override { return false; }
    bool CallFunction(const QString &, QList<Variant> &, Variant &) override { return false; }
    // Together with CalcOPZText this passes an expression through unevaluated: "1+2" converts to
    // "1+2" and calculates to "1+2". A test that needs a real value must override them.
    QString Str2OPZ(const QString &Text) override { return Text; }
    QString CalcOPZText(const QString &OPZ) override { return OPZ; }
    QString InternalOnGetValue(TDQView *, const QString &) override { return QString(); }
    void InternalOnBeforePrint(QStringList &, TDQView *) override {}
    bool EmptyTable() const override { return FEmptyTable; }
    void SetAddBrokenVariables(bool) override {}
    bool PrintBackGroundPicture() const override { return FBackground; }
    bool FinalPass() const override { return FFinal; }

    int PageCount() const override { return FReportPages.size(); }
    // An index outside the list gives null instead of failing: with two pages, Page(2) and
    // Page(-1) are both null.
    IDQViewPage *Page(int Index) const override { return FReportPages.value(Index); }
    TDQTextStyles *TextStyles() override { return FTextStyles; }
    void ReapplyTextStyles() override {}
    void ExportText(const TRect &, int, int, TDQCustomMemoView *, const QString &) override {}
};

class TFakePage : public TObject, public IDQViewPage
{
public:
    QList<TDQView *> FViews;
    TDQCustomReport *FReport = nullptr;
    // What ScreenPageWidth answers. SetScreenPageSize records into FScreenW and FScreenH instead,
    // so calling it does not change this width.
    int FScreenWidth = 0;
    int FLeftMargin = 0, FRightMargin = 0;
    bool FReportPage = true;
    bool FIsSub = false;
    IDQViewPage *FParent = nullptr;
    TDQSubReportView *FView = nullptr;
    // Kept apart from FParent: setting the list of parents leaves the single parent as it was, and
    // the other way round.
    QList<IDQViewPage *> FParents;
    int32_t FMargins[4] = {0, 0, 0, 0};
    // Starts at -1, so a call of SetOffsets(0, 0) can be told from no call at all.
    int32_t FOffsetLeft = -1, FOffsetTop = -1;
    int FPageNo = 0;
    int32_t FSubLeft = 0, FSubTop = 0;
    int FScreenW = 0, FScreenH = 0;

    TObject *PageObject() override { return this; }
    int ViewCount() const override { return FViews.size(); }
    // Gives null for an index outside FViews.
    TDQView *ViewAt(int Index) const override { return FViews.value(Index); }
    void AddView(TDQView *View) override { FViews << View; }
    // Drops every entry equal to View, should it have been added twice, and does not delete the
    // view. A view that is not listed changes nothing.
    void RemoveView(TDQView *View) override { FViews.removeAll(View); }
    TDQCustomReport *PageReport() const override { return FReport; }
    int ScreenPageWidth() const override { return FScreenWidth; }
    int LeftMarginPx() const override { return FLeftMargin; }
    int RightMarginPx() const override { return FRightMargin; }
    bool IsReportPage() const override { return FReportPage; }

    // Independent of IsReportPage: marking the page as a sub-report page leaves FReportPage true
    // unless the test clears it.
    bool IsSubReportPage() const override { return FIsSub; }
    void SetIsSubReportPage(bool Value) override { FIsSub = Value; }
    IDQViewPage *ParentPage() const override { return FParent; }
    void SetParentPage(IDQViewPage *Value) override { FParent = Value; }
    void SetSubReportView(TDQSubReportView *Value) override { FView = Value; }
    void SetParentPages(const QList<IDQViewPage *> &Pages) override { FParents = Pages; }
    QList<IDQViewPage *> ParentPages() const override { return FParents; }
    // Index must be 0 to 3; neither this nor SetMargin checks it against the four-element array.
    int32_t Margin(int Index) const override { return FMargins[Index]; }
    void SetMargin(int Index, int32_t Value) override { FMargins[Index] = Value; }
    void SetOffsets(int32_t Left, int32_t Top) override
    {
        FOffsetLeft = Left;
        FOffsetTop = Top;
    }
    void SetPageNo(int Value) override { FPageNo = Value; }
    void SetSubReportPosition(int32_t Left, int32_t Top) override
    {
        FSubLeft = Left;
        FSubTop = Top;
    }
    void SetScreenPageSize(int Width, int Height) override
    {
        FScreenW = Width;
        FScreenH = Height;
    }
};

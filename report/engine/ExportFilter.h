#pragma once
// The base of export filters. TDQReport::ExportTo drives a filter page by
// page: OnBeginDoc, then for every chosen prepared page OnBeginPage,
// OnExportPage with the page's rebuilt objects, OnEndPage, and OnEndDoc.
// Concrete filters are add-ins: they register a factory under a short name
// (DQRegisterExportFilter) and tools find them there.
#include <QString>
#include <functional>
#include <memory>

#include "platform/core/Strings.h"
#include "report/model/Bases.h"

class TDQReport;
class TDQEndPage;
class TDQCustomMemoView;
class TStream;
struct TRect;

class TDQExportFilter : public TDQCustomExportFilter
{
    DQ_CLASS(TDQExportFilter, TDQCustomExportFilter)
public:
    explicit TDQExportFilter(TComponent *AOwner = nullptr);
    ~TDQExportFilter() override;

    virtual void OnBeginDoc() {}
    // Frees the export page list (a later GetExportPageList makes a new
    // empty one).
    virtual void OnEndDoc();
    virtual void OnBeginPage() {}
    virtual void OnEndPage() {}
    // The page's objects are live (its cache page) for the duration.
    virtual void OnExportPage(TDQEndPage *) {}
    virtual void OnText(const TRect &, int, int, const QString &, TDQCustomMemoView *) {}
    // 1 confirms the export; the base has no dialog.
    virtual int ShowModal() { return 1; }

    // 1-based page numbers as decimal texts; empty means every page.
    TStringList *GetExportPageList();
    bool HasExportPageList() const { return FExportPageList && FExportPageList->Count() > 0; }
    // A filter's own progress through the report's progress window, when
    // it has one: SetProgress shows the bar from 0 to Maximum with Text on
    // the second line; AddProgress advances it by one and lets pending
    // events run (Cancel among them).
    void SetProgress(int Maximum, const QString &Text);
    void AddProgress();

    TDQReport *FParentReport = nullptr;
    bool FShowDialog = false;
    int FPagecount = 0;
    // (file name, continue): clearing continue cancels before anything is
    // written; the handler may also change the file name.
    TEvent<QString &, bool &> OnBeforeExport;
    TEvent<const QString &> OnAfterExport;
    bool FIsXLSExport = false;
    // What save dialogs offer: "文本文件" and "*.txt" (the extension is the
    // mask from its second character).
    QString Description;
    QString FileMask;
    QString FileName;
    // The stream the filter writes to: the created file when CreateFile.
    TStream *ExportStream = nullptr;
    bool CreateFile = false;

private:
    std::unique_ptr<TStringList> FExportPageList;
    int FProgressPosition = 0;
    int FProgressMaximum = 0;
};

// A plain-text dump of the exported pages: a "Page=<n>" line per page, then
// the text lines of every text object in stream order, one per line. It
// asks for a file (CreateFile) and writes UTF-8.
class TDQTextExportFilter : public TDQExportFilter
{
    DQ_CLASS(TDQTextExportFilter, TDQExportFilter)
public:
    explicit TDQTextExportFilter(TComponent *AOwner = nullptr);
    void OnBeginDoc() override { FPageNo = 0; }
    void OnExportPage(TDQEndPage *aPage) override;

private:
    void Write(const QString &Line);
    int FPageNo = 0;
};

// The filter registry: a factory per short name ("text", ...), in
// registration order. A second registration of a name replaces the first.
using TDQExportFilterFactory = std::function<std::unique_ptr<TDQExportFilter>()>;
void DQRegisterExportFilter(const QString &aName, TDQExportFilterFactory aFactory);
QStringList DQExportFilterNames();
// A new filter of that name (case ignored), or null.
std::unique_ptr<TDQExportFilter> DQCreateExportFilter(const QString &aName);
// Registers the filters the engine itself carries (the text dump).
void DQRegisterEngineExportFilters();

#pragma once
// TDQReport: the component that holds one report. It owns the template
// pages, the parser, the script program, variables, text styles and the
// printer choice; it loads and saves report template files and
// template-library files, and finds its objects and pages by name.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/gui/Picture.h"
#include "report/engine/BuildState.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/Pages.h"
#include "report/engine/PrintSettings.h"
#include "report/engine/ReportData.h"
#include "report/engine/ValueBinding.h"
#include "report/model/Bases.h"
#include "report/model/Parser.h"
#include "report/model/Styles.h"
#include "report/model/Variables.h"
#include "report/model/View.h"

class TInterpreterProgram;
class TInterpreterArgs;
class TDQPrinter;
class TDQDictionary;
class TDQDataDictionary;
class TDQDataset;
class TDQBand;
class TDQEndPages;
class TDQExportFilter;
class TDQPageSetting;
class TDBField;
class QTimer;
class IDQProgressWindow;

enum TDQCompositeMode : uint8_t { dqReportPerReport, dqPagePerPage };
enum TDQReportType : uint8_t { dqrtSimple, dqrtMultiple };
enum TDQPreviewZoom : uint8_t { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };
// Which pages of the chosen list print (the print dialog's parity list).
enum TDQPrintPages : uint8_t { dqppAll, dqppOdd, dqppEven };
enum TDQCompressionLevel : uint8_t { dqzcNone, dqzcFastest, dqzcDefault, dqzcMax };
// The preview's buttons (bits of TDQReport::FPreviewButtons).
enum TDQPreviewButton : uint8_t {
    dqpbZoom, dqpbLoad, dqpbSave, dqpbPrint, dqpbFind, dqpbPageSetup,
    dqpbExit, dqpbDesign, dqpbSaveToXLS, dqpbExport, dqpbNavigator
};

// Type descriptors of the report's published properties.
const TTypeInfo *TypeInfoDQPreviewZoom();
const TTypeInfo *TypeInfoDQPreviewButtons();
const TTypeInfo *TypeInfoDQReportType();
const TTypeInfo *TypeInfoDQCompressionLevel();

// The report's event types, each with the parameters its handlers get.
struct TDQReportEventType
{
    const char *PropName;
    const TTypeInfo *Type;
};
// The published events of the report, in the order they are published.
const std::vector<TDQReportEventType> &DQReportEventTypes();

// What the print dialog asked for (the report keeps the rest: scale,
// background, colour and offsets).
struct TDQPrintRequest
{
    QString PageText;  // empty: every page
    int Copies = 1;
    TDQPrintPages Parity = dqppAll;
    bool Collate = false;
};

struct TDQReportInfo
{
    QString Title;
    QString Author;
    QString Company;
    QString CopyRight;
    QString Comment;
};

// Newest template file version; newer files are refused.
constexpr uint16_t DQReportFileVersion = 69;
// Magic strings of the stored files (each ends in a control character).
QString DQReportFileMagic();
QString DQReportFileMagicOld();
QString DQTemplateFileMagic();

// The report-file record leading bytes.
constexpr uint8_t DQPageRecord = 255;
constexpr uint8_t DQDictionaryRecord = 254;
constexpr uint8_t DQTextStylesRecord = 253;

// A build stopped at its time limit or memory budget.
DQ_DECLARE_EXCEPTION(EDQBuildLimit, Exception)

class TDQReport : public TDQCustomReport, public IDQReportData, public IDQSettingsReport
{
    DQ_CLASS(TDQReport, TDQCustomReport)
public:
    explicit TDQReport(TComponent *AOwner = nullptr);
    ~TDQReport() override;

    // --- virtual operations ------------------------------------------------
    bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                      const QList<Variant> &aArgs = {}) override;
    bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue) override;
    virtual QString DefaultPageClassName() const { return QStringLiteral("TDQReportPage"); }
    virtual QString ReportCommon() const { return QStringLiteral("Report"); }
    virtual TObject *FindGlobalObject(const QString &aName) const;
    virtual QString ReportFileExtend() const { return FReportFileExtend; }
    virtual QString ReportFileFilter() const { return FReportFileFilter; }
    // Template file (report header, then the page list).
    virtual void LoadFromStream(TStream *Stream);
    virtual void SaveToStream(TStream *Stream);

    // --- template files --------------------------------------------------------
    // False while a build runs or when the file does not exist; a damaged
    // file also gives false, with ErrorFlag and ErrorMsg set. Object
    // records that cannot be read are skipped by their end position and
    // listed in LoadWarnings; the rest loads and the result is true.
    bool LoadFromFile(const QString &FileName);
    // Replaces the file atomically; on failure the old file stays and the
    // error passes to the caller.
    void SaveToFile(const QString &FileName);
    // Template-library file: description, optional preview bitmap, pages.
    void SaveTemplate(const QString &FileName, TStrings *Description, TBitmap *Bitmap);
    bool LoadTemplate(const QString &FileName, TStrings *Description, TBitmap *Bitmap);
    // The same from the whole of a stream (the file's bytes).
    bool LoadTemplateFromStream(TStream *Source, TStrings *Description, TBitmap *Bitmap);
    // Objects of the other template's pages, page by page where both
    // pages are of the same class.
    void AppendReport(TStream *Stream);
    void AppendFromFile(const QString &FileName);

    // --- component ---------------------------------------------------------------
    void Clear();
    void NewReport();
    TDQView *FindObject(const QString &aName) const override;
    TDQDataPage *GetDataPage();
    // The data components of the dialog and data pages (re-filled).
    QList<TDQView *> &GetAllObjects();
    // The template in the hexadecimal text form.
    bool LoadFromAnsiString(const QString &Text);
    QString SaveToAnsiString();
    // The template from the rest of a stream, as LoadFromFile reads a file:
    // false while a build runs or for a damaged template (ErrorFlag and
    // ErrorMsg set).
    bool LoadFromStreamChecked(TStream *Stream);
    // The template linked into the program as a Qt resource (":/reports/
    // x.dqf"; a name without the leading ':' is looked up under ":/"), or
    // the resource named by the number. False, with ErrorFlag and ErrorMsg
    // set, when there is no such resource or it is no template.
    bool LoadFromResourceName(const QString &ResName);
    bool LoadFromResourceID(int ResID);
    TDQPages *Pages() const { return FPages.get(); }
    TDQPrinter *GetPrinter();
    int PrinterIndex();
    void SetPrinterIndex(int Value);
    QString PrinterName() const { return FPrinterName; }
    void SetPrinterName(const QString &Value);
    // The printer-list index the report's printer name selects, as a build
    // selects it; -1 when the report names no printer.
    int NamedPrinterIndex() const;
    bool ChangePrinter(int OldIndex, int NewIndex);
    bool GetFlags(int Index) const;
    void SetFlags(int Index, bool Value);
    // Index 0 left, 1 top, screen pixels.
    int GetPrintOffset(int Index) const;
    void SetPrintOffset(int Index, int Value);
    void AddAnchor(const QString &aName);
    int GetAnchorPage(const QString &aName) const;
    // The keys ("band name.drill-down tag") of the drill-down groups the
    // reader toggled; null until the first build made the list. A group
    // header with DrillDown shows what it groups when its key is listed
    // (hides it when listed, with ExpandDrillDown).
    QStringList *DrillDownList() const { return FBuild.FDrillDownList.get(); }
    void AddFunction(const QString &aName, const QString &aCategory, const QString &aDescription,
                     const QString &aParams);
    TStringList *Script() const { return FScript.get(); }
    void SetScript(TStrings *Value);
    TDQParser *Parser() const { return FParser.get(); }
    TDQVariables *Variables() const { return FVariables.get(); }
    TInterpreterProgram *ScriptEngine() const { return FScriptEngine.get(); }
    TDQCustomFunctionLibrary *FunctionLibrary() const { return FFunction.get(); }
    TDQReport *MasterReport() const
    {
        return FBuild.FMasterReport ? FBuild.FMasterReport : const_cast<TDQReport *>(this);
    }
    QString FileName() const { return FFileName; }

    // --- build ---------------------------------------------------------------------
    // Prepares the report into its prepared pages in one or two passes;
    // true without error. False at once while another build runs. The
    // template is restored afterwards, whatever the build changed.
    bool PrepareReport();
    // One pass of the build.
    virtual void DoBuildReport(bool FirstPass, bool FinalPass);

    // --- prepared pages ------------------------------------------------------------
    TDQEndPages *EndPages() const { return FEndPages.get(); }
    // Prepared-report files. Loading marks the pages as not rebuildable; a
    // refused or damaged file gives false with ErrorFlag and ErrorMsg set
    // and leaves the current pages as they were.
    bool LoadPreparedReport(const QString &FileName);
    bool LoadPreparedReportFromStream(TStream *Stream);
    bool AddPreparedReport(const QString &FileName);
    // Replaces the file atomically; a failure passes to the caller.
    void SavePreparedReport(const QString &FileName);

    // --- printing, export and the designer ---------------------------------------
    // Prints the prepared pages through the report's printer: a page list
    // as typed by the user (empty: every page), copies made by printing
    // pages repeatedly, collated or not, all, odd or even pages. False,
    // with nothing printed, while the report is busy, for a page text that
    // is not a list and when no printer is installed (the user is told);
    // a printer error passes to the caller after the job is ended.
    bool PrintPreparedReport(const QString &aPageText, int aCopies, TDQPrintPages aPrintPages, bool aCollate);
    // Prints prepared page aPageNo (from 1) once, without the dialog and
    // unscaled; the report's "不打印背景图" setting holds as in the
    // dialog's print.
    bool PrintPreparedPage(int aPageNo);
    // Exports the prepared pages through the filter (only with CanExport).
    // True when the export ran to its end; false when the filter's
    // OnBeforeExport or dialog cancelled it. A failing page loop removes
    // the file the export created, skips OnAfterExport and passes the
    // error on.
    bool ExportTo(TDQExportFilter *aFilter, const QString &aFileName);
    // Opens the designer on the report; false at once without a designer.
    virtual bool DesignReport();
    // Opens the designer on the report shown in the preview: a confirmed
    // change rebuilds the pages (true); otherwise the template is put back
    // and the answer is whether the designer was confirmed. False at once
    // without a designer or with CanPreviewDesign off.
    bool DesignPreviewedReport();

    // --- preview ---------------------------------------------------------------
    // Builds and shows the report; nothing while a build runs. By default
    // the preview window opens at once and the build runs inside it, from a
    // zero timer on this thread (the window shows each page of the final
    // pass as it is finished); with ThreadPrepareReport off or a preview
    // control attached the build runs first, then the pages are shown.
    void ShowReport();
    // Shows the prepared pages: in the attached preview control, else in a
    // new preview window (modal or not as ModalPreview and MDIPreview say).
    // Nothing without pages unless the build is to run inside the window.
    void ShowPreparedReport();
    // The preview control the report shows itself in instead of a window.
    TDQCustomPreview *Preview() const { return FPreview; }
    void SetPreview(TDQCustomPreview *Value);
    // The preview showing the report now (window or control), else null.
    TDQCustomPreview *CurPreview() const { return FCurPreview; }
    void SetCurPreview(TDQCustomPreview *Value);
    // The build timer's handler: waits for the window's control, then builds.
    void OnTimerPrepareReportEvent();
    bool TimerPending() const;
    // Build and print progress: the OnProgress event, the preview's page
    // count, then pending events run.
    void InternalOnProgress(int aPageNo, bool aPrinting);
    // The engine's own progress window is wanted: ShowProgress on and no
    // OnProgress handler taking the progress instead.
    bool WantsProgressWindow() const;
    // Creates the progress window once (nothing when the UI has none) and
    // binds it to the report; FreeProgressForm closes it.
    void CreateProgressForm(bool ShowBar);
    void FreeProgressForm();
    IDQProgressWindow *ProgressForm() const { return FProgressForm.get(); }
    // Captions the window "正在准备报表[ - title]", sets the fixed part of its
    // first line (followed by "  1" with WithFirstPage) and shows it modeless.
    void ShowProgressForm(const QString &FirstCaption, bool WithFirstPage);
    // Asks with the print dialog, builds and prints; false when cancelled,
    // busy, without printer or when the build failed.
    bool PrintReport();
    // Prints the prepared pages after the print dialog, or through the
    // attached preview control's own print.
    bool PrintPreparedReportDlg();
    // The print dialog preset from the report (shown when ShowPrintDialog
    // is set) and read back into its print-time fields; with aCurrentPage
    // above 0 it offers that page. False, printing nothing, when cancelled
    // or when no printer is installed (the user is told).
    bool PrintDialog(TDQPrintRequest &Request, int aCurrentPage = 0);
    // Opens the designer on prepared page aIndex (0-based); false without
    // a designer, for an index outside the pages, or when not confirmed.
    bool EditPreparedReport(int aIndex);
    // Prepared page aIndex opened for the designer: its objects, rebuilt
    // from its stream, become the report's only template page, with the
    // page's background picture. The page stays the prepared page's own
    // (ClosePreparedPageTemplate takes it out of the list without freeing
    // it); the template pages there were are freed, so the caller keeps the
    // template to load it back. A damaged page raises and leaves the
    // template pages as they were.
    void OpenPreparedPageAsTemplate(int aIndex);
    // Takes an opened prepared page out of the template page list and drops
    // its objects, so that edits not written back are gone.
    void ClosePreparedPageTemplate();
    // Writes the objects of opened prepared page aIndex back into its
    // stream; the prepared pages can no longer be rebuilt from the template.
    // False when the page is not open.
    bool StorePreparedPageEdits(int aIndex);
    // The designer's auto-save of edited prepared pages, kept from one
    // opening to the next.
    bool FSaveDesignerAutoSave = false;
    // Prepared pages in a blob field; loading marks them not rebuildable
    // and a damaged blob leaves the pages as they were. The database layer
    // stands above the engine: these two are defined in report/data, which
    // their callers link.
    bool LoadPreparedReportFromBlobField(const TDBField &Field);
    void SavePreparedReportToBlobField(const TDBField &Field);
    // The template in a blob field, and in a text field in the hexadecimal
    // text form. Loading gives false for a damaged or empty value (ErrorFlag
    // and ErrorMsg set); saving needs the field's query in Edit or Insert
    // state, as every field write does.
    bool LoadFromBlobField(const TDBField &Field);
    void SaveToBlobField(const TDBField &Field);
    bool LoadFromMemoField(const TDBField &Field);
    void SaveToMemoField(const TDBField &Field);

    // The dictionary block of the page-list stream.
    virtual void LoadDictionaryBlock(TStream *Stream);
    virtual void SaveDictionaryBlock(TStream *Stream);
    void ClearDictionary();
    // The saved print settings of this report, after a template loaded.
    void LoadReportSettings();

    // --- IDQReportServices -----------------------------------------------------
    IDQViewPage *CurrentPage() const override { return FBuild.FCurrentPage; }
    TDQView *CurrentBand() const override { return FBuild.FCurrentBand; }
    int CurrentPageNo() const override { return FBuild.FPageNo + 1; }
    TDQDrawCanvas *DrawCanvas() override;
    bool Designing() const override { return FDesigning; }
    int DesignerFactor() const override { return FDesigner ? FDesigner->Factor() : 100; }
    // The open designer's restrictions; nothing is restricted without one.
    TDQDesignerRestrictions DesignerRestrictions() const override
    {
        return FDesigner ? FDesigner->GetDesignerRestrictions() : TDQDesignerRestrictions{};
    }
    IDQViewPage *DesignerPage() const override { return FDesigner ? FDesigner->CurrentPage() : nullptr; }
    bool DesignerSelected(const TDQView *View) const override { return FDesigner && FDesigner->IsSelected(View); }
    void SetCurrentView(TDQView *View) override { FBuild.FCurrentView = View; }
    void BeforeChange() override
    {
        if (FDesigner)
            FDesigner->BeforeChange();
    }
    void AfterChange() override
    {
        if (FDesigner)
            FDesigner->AfterChange();
    }
    bool DialogFormHasComponent(const QString &) const override { return false; }
    int LastIdentifier() const override { return FLastID; }
    void SetLastIdentifier(int Value) override { FLastID = Value; }
    QString Str2OPZ(const QString &Text) override { return FParser->Str2OPZ(Text); }
    QString CalcOPZText(const QString &OPZ) override;
    QString InternalOnGetValue(TDQView *View, const QString &Expression) override;
    // Relays of the build to the report's own events below.
    void InternalOnBeforePrint(QStringList &aLines, TDQView *aView) override;
    bool BeforePrintRelayed(TDQView *aView) override;
    void InternalOnAfterPrint(TDQView *aView);
    // Whether the band prints (true unless the handler says no).
    bool InternalOnBeforePrintBand(TDQView *aBand);
    // The width (thousandths of a millimetre) a cross-tab column takes;
    // the handler sees and changes it in screen pixels.
    void InternalOnPrintColumn(int32_t aColumn, int32_t &aWidth);
    Variant CalcOPZValue(const QString &OPZ) override;
    // Parser()->CalcOPZ(aOPZ) for a text evaluated row after row: one that
    // names a field of the dictionary's value cache is read from the field
    // while aBinding, made on the first call, still holds (no value events
    // assigned, the same text, the cache unchanged).
    Variant CalcBoundOPZ(const QString &aOPZ, TDQValueBinding &aBinding);
    // The same for TDQParser::CalcConverted(aWritten, aOPZ).
    Variant CalcBoundConverted(const QString &aWritten, const QString &aOPZ, TDQValueBinding &aBinding);
    QString InternalOnGetDataFieldValue(TDQView *View, TObject *DataSet, const QString &Field) override;
    bool HaveHooks() const override { return FBuild.HaveHookObject; }
    bool EmptyTable() const override { return FBuild.FFlag_TableEmpty; }
    void SetEmptyTable(bool Value) override { FBuild.FFlag_TableEmpty = Value; }
    void SetAddBrokenVariables(bool Value) override { FBuild.FNeedAddBreakedVariable = Value; }
    bool PrintBackGroundPicture() const override { return FBuild.Flag_PrintBackGroundPicture; }
    bool FinalPass() const override { return MasterReport()->FDoublePass && MasterReport()->Build().FFinalPass; }
    int PageCount() const override { return FPages->Count(); }
    IDQViewPage *Page(int Index) const override { return FPages->Pages(Index); }
    TDQTextStyles *TextStyles() override { return FTextStyles.get(); }
    void ReapplyTextStyles() override;
    void ExportText(const TRect &ObjectRect, int X, int Y, TDQCustomMemoView *View, const QString &Text) override
    {
        InternalOnExportText(ObjectRect, X, Y, Text, View);
    }
    // A text line an object exports (ExportData) goes to the filter of the
    // running export (OnText); outside an export it goes nowhere.
    void InternalOnExportText(const TRect &ObjectRect, int X, int Y, const QString &Text, TDQCustomMemoView *View);
    // Names: dictionary variables, the report's variables, then the
    // process-wide ones. Calls: the report's own library, then the
    // registered libraries.
    // The parser's value hook, first match wins: the OnGetValue event, a
    // dictionary variable (evaluated), a system variable, a process-wide
    // then a report variable, a dotted object path (Memo1.Left), then the
    // name as an expression; a plain name the parser hands back is a
    // function without arguments, else null ("[name]" while broken
    // variables are kept). Always answers for a non-empty name.
    bool GetValue(const QString &Name, Variant &Value) override;
    // True when Name is a system variable ([_DQ_Page], [_DQ_Line], ...).
    bool IsGetSystemVariables(const QString &Name, Variant &Value);
    // A dotted path: the first part an object, page or the report, the
    // last a property read through GetPropValue. False when a step fails.
    bool GetIntrpValue(const QString &Path, Variant &Value);
    void SetIntrpValue(const QString &ObjectName, const QString &PropName, const Variant &Value);
    // An evaluation failed: ErrorMsg names the report, the object and its
    // text, and the build stops.
    void DoError(const QString &Message) override;
    bool CallFunction(const QString &Name, QList<Variant> &Params, Variant &Value) override;
    // A native function of the script units by that name, when the text
    // gives it as many arguments as it takes.
    bool CallGlobalFunction(const QString &Name, QList<Variant> &Params, Variant &Value);

    // --- script hooks ------------------------------------------------------------
    // Names the script program cannot resolve itself: member access on
    // report objects, pages and the report, then plain names (objects,
    // system, dictionary and process-wide variables, the report's script
    // functions, forms, the owner's components); OnScriptGetValue last.
    void ScriptEngine_OnGetValue(TObject *Sender, const QString &Identifier, Variant &Value, TInterpreterArgs &Args,
                                 bool &Done);
    // Assignments: members of the report, its objects and pages; plain
    // names as dictionary variables, then the report's writable names.
    void ScriptEngine_OnSetValue(TObject *Sender, const QString &Identifier, const Variant &Value,
                                 TInterpreterArgs &Args, bool &Done);
    // A unit named in a uses clause: DQExtendFormPath + name + ".pas".
    void ScriptEngine_OnGetUnitSource(const QString &UnitName, QString &Source, bool &Done);
    // Before every script statement while a build runs: the user's stop
    // ends the script with interpreter error 3 ("User break"), and the
    // windows get their pending events at a bounded rate, so that Cancel
    // and the preview's close reach a script that never ends.
    void ScriptEngine_OnStatement();
    // Pending events are let through at most this often while a script runs.
    static constexpr int ScriptPumpIntervalMs = 20;
    // A script handler runs outside a build and a print run (a click in
    // the preview): the statement hook treats it as it treats a build's, so
    // the user's stop (RequestStop: Escape, the exit button) ends it.
    void BeginOutsideScript();
    void EndOutsideScript();
    bool OutsideScriptRunning() const { return FOutsideScripts > 0; }
    // The report's built-in script functions and readable properties
    // (STOPREPORT, NEWPAGE, CurY, ...); false for other names.
    bool IntrpFunction(const QString &Name, TInterpreterArgs &Args, Variant &Value);
    // The writable pseudo-properties (CurY, SetVariable, ...).
    bool IntrpSetFunction(const QString &Name, TInterpreterArgs &Args, const Variant &Value);
    // A function declared in the report's script, called from an
    // expression with exactly its declared number of arguments.
    bool CallScriptFunction(const QString &Name, QList<Variant> &Params, Variant &Value);
    // A function the library does not know (name, arguments, value, found).
    TEvent<const QString &, QList<Variant> &, Variant &, bool &> FOnUserFunction;
    // Asked last for script names nobody resolved, and for assignments
    // nobody took (name, value, arguments, done).
    TEvent<const QString &, Variant &, TInterpreterArgs &, bool &> FOnScriptGetValue;
    TEvent<const QString &, const Variant &, TInterpreterArgs &, bool &> FOnScriptSetValue;

    // --- IDQReportData -------------------------------------------------------------
    TDQCustomReport *DataReport() override { return this; }
    TDQParser *ReportParser() override { return FParser.get(); }
    TDQDictionary *ReportDictionary() override { return FDictionary.get(); }
    TDQDataDictionary *ReportDataDictionary() override { return FDataDictionary; }
    // Only referenced: the report forgets either when it is freed.
    void SetDataDictionary(TDQDataDictionary *Value);
    void SetDataset(TDQDataset *Value);
    TDQVariables *ReportVariables() override { return FVariables.get(); }
    bool OnlyOwnerDataSet() const override { return FOnlyOwnerDataSet; }
    void SetInDictionary(bool Value) override { FBuild.InDictionary = Value; }
    bool CurrentBandData(int &aBandType, TDQDataset *&aDataset) override;
    TDQDataset *PageMasterDataset() override;
    TDQDataset *ReportDataset() override { return FDataset; }
    bool TableEmpty() const override { return FBuild.FFlag_TableEmpty; }
    void CalcAggregate(int aKind, TDQParser *aParser, QList<Variant> &aParams, Variant &aValue) override;
    TDQDictionary *Dictionary() const { return FDictionary.get(); }
    TDQSaveReportOptions *SaveReportOptions() const { return FSaveReportOptions.get(); }
    TDQPreviewOptions *PreviewOptions() const { return FPreviewOptions.get(); }
    void SetPreviewOptions(TDQPreviewOptions *Value) { FPreviewOptions->Assign(Value); }
    // The script event bindings of the report: which procedure each event
    // of each object calls (kept with the objects' own lists by
    // SetEventPropVar, DeleteEventProp and RenameEventProc).
    TDQEventPropVars *ReportEventVars() const { return FReportEventVars.get(); }
    void SetSaveReportOptions(TDQSaveReportOptions *Value) { FSaveReportOptions->Assign(Value); }

    // --- IDQSettingsReport ---------------------------------------------------------
    bool CallSettingsHandler(bool aSaving) override;
    QString ReportTitle() const override { return ReportInfo.Title; }
    QString ReportFileName() const override { return FFileName; }
    bool PrintBackground() const override { return FPrintbackgroundPicture; }
    void SetPrintBackground(bool Value) override { FPrintbackgroundPicture = Value; }
    int32_t PrintOffsetTop() const override { return FmmPrintOffsetTop; }
    void SetPrintOffsetTop(int32_t Value) override { FmmPrintOffsetTop = Value; }
    int32_t PrintOffsetLeft() const override { return FmmPrintOffsetLeft; }
    void SetPrintOffsetLeft(int32_t Value) override { FmmPrintOffsetLeft = Value; }
    bool ColorPrint() const override { return FColorPrint; }
    void SetColorPrint(bool Value) override { FColorPrint = Value; }
    bool DoublePass() const override { return FDoublePass; }
    void SetDoublePass(bool Value) override { FDoublePass = Value; }
    QString SettingsPrinterName() const override { return FPrinterName; }
    void SetSettingsPrinterName(const QString &Value) override { SetPrinterName(Value); }
    bool IsReportPage(int Index) const override;
    TDQPageSettings PageSettings(int Index) const override;
    void SetPageSettings(int Index, const TDQPageSettings &Value) override;

    // --- build state -------------------------------------------------------------
    // The run-time state of the build that runs (or ran last): page numbers,
    // what prints now, the pass, the run's flags, hooks and aggregates.
    TDQBuildState &Build() { return FBuild; }
    // A build runs.
    bool Busy() const { return FBuild.FBusy; }
    const TDQBuildState &Build() const { return FBuild; }

    // --- fields ------------------------------------------------------------------
    int32_t FLastID = 0;
    std::unique_ptr<TDQCustomFunctionLibrary> FFunction;
    std::unique_ptr<TDQParser> FParser;
    TDQDataDictionary *FDataDictionary = nullptr;
    std::unique_ptr<TDQDictionary> FDictionary;
    std::unique_ptr<TDQVariables> FVariables;
    std::unique_ptr<TDQPrinter> FPrinter;
    QString FPrinterName;
    bool FCanRebuild = false;
    bool FDoublePass = false;
    std::unique_ptr<TDQPages> FPages;
    bool FModifyPrepared = false;
    TDQPreviewZoom FInitialZoom = pzDefault;
    uint16_t FPreviewButtons = 1663;
    bool FModalPreview = true;
    bool FMDIPreview = false;
    QString FFileName;
    QString FPreviewInitialDir;
    int32_t FDefaultCopies = 1;
    bool FDefaultCollate = false;
    bool FShowPrintDialog = true;
    bool FPrintbackgroundPicture = false;
    int32_t FmmPrintOffsetLeft = 0;
    int32_t FmmPrintOffsetTop = 0;
    bool FColorPrint = true;
    TDQCompositeMode FPageCompositeMode = dqReportPerReport;
    bool FShowProgress = true;
    std::unique_ptr<TDQPreviewOptions> FPreviewOptions;
    std::unique_ptr<TDQSaveReportOptions> FSaveReportOptions;
    TDQDataset *FDataset = nullptr;
    // The data set of a multiple report by name, kept with the template:
    // found when the build starts, as a band's is, unless a program gave
    // the report its data set itself (Dataset).
    QString FDataSetName;
    bool FStoreInDFM = false;
    TDQReportType FReportType = dqrtSimple;
    uint16_t FReportFlags = 0;
    bool FThreadPrepareReport = true;
    // Screen pixels added to a page length set automatically
    // (AutoSetPageLength).
    int FIncPageLength = 0;
    bool FOnlyOwnerDataSet = false;
    uint8_t FCompressType = 1;
    TDQCompressionLevel FCompressLevel = dqzcFastest;
    bool FCompressThread = false;
    bool FCanExport = true;
    std::unique_ptr<TStringList> FScript;
    std::unique_ptr<TDQTextStyles> FTextStyles;
    bool FPrintAtFirstTime = false;
    bool FShowErrorMsg = true;
    QString FReportFileFilter = QStringLiteral("Dovetailquire File(*.dqf)|*.dqf");
    QString FReportFileExtend = QStringLiteral(".dqf");
    uint16_t FReportVersion = 0;
    std::unique_ptr<TDQEventPropVars> FReportEventVars;
    // Changed since loaded or saved: templates edited in the designer,
    // prepared pages added, removed or edited in the preview.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool FDesigning = false;
    // The designer open on this report, else null.
    TDQReportDesigner *FDesigner = nullptr;
    // The preview may open the designer.
    bool CanPreviewDesign = true;
    // Before a print run starts; after each printed page (page index, which
    // the handler may change, and a flag that ends the print job here).
    TEvent<TDQReport *> FOnPrintReportEvent;
    TEvent<int32_t &, bool &> FOnEndPrintPage;
    std::unique_ptr<TInterpreterProgram> FScriptEngine;
    bool ShowPreviewHint = true;
    TDQReportInfo ReportInfo;
    std::unique_ptr<TDQEndPages> FEndPages;
    // Asked first for every name expressions read.
    TEvent<const QString &, Variant &> FOnGetValue;
    // Around a whole build (sender: the report).
    TNotifyEvent FOnBeginDoc;
    TNotifyEvent FOnEndDoc;

    // Begin of a prepared page (sender, page number); one prepared page of
    // a file is about to be read (number from 1, count).
    TDQPageEvent FOnBeginPage;
    TDQPageEvent FOnEndPage;
    TEvent<int32_t, int32_t> FOnReadOneEndPage;
    TEvent<TDQReport *> FOnLoadReportSetting;
    TEvent<TDQReport *> FOnSaveReportSetting;

    // The preview's save button calls this instead of its dialog; the page
    // setup from the preview reports its settings here.
    TEvent<TDQReport *> FOnPreviewSaveReportEvent;
    TEvent<TDQPageSetting *> FOnAfterPreviewPageSetup;
    // Called with each page number during a build or print.
    TEvent<int32_t> FOnProgress;
    // Events of a build: before a text or picture prints (its lines may be
    // changed), after an object was placed, around each band printed,
    // whether a band prints, before the cross-tab columns of a row and per
    // cross-tab column (column number, width in screen pixels).
    TEvent<QStringList &, TDQView *> FOnBeforePrint;
    TEvent<TDQView *> FOnAfterPrint;
    // Each pass's pages begin and end (sender: the report); scripts bind
    // these in their main block, and every build ends unbinding them.
    TNotifyEvent FOnScriptBeginReport;
    TNotifyEvent FOnScriptEndReport;
    // Builds a template page itself (sender: the page) instead of its
    // title, data levels, column footer, summary and page footer.
    TNotifyEvent FOnManualBuild;
    // A prepared page is about to be drawn (preview or printer): the
    // canvas, the page's printable rectangle in screen pixels and the
    // factors from screen pixels to the canvas.
    TEvent<TCanvas *, const TRect &, double, double> FOnBeginPrintPage;
    // A click on an object in the preview (the object, the mouse button,
    // the shift state and whether the handler changed the page's objects)
    // when the object has no click handler of its own.
    TEvent<TObject *, int32_t, int32_t, bool &> FOnObjectClick;
    // The pages' objects are bound to their script events just before
    // each page is prepared, after the script's main block (false: all of
    // them before it).
    bool FLaterBuildEvents = true;
    TNotifyEvent FOnBeginBand;
    TNotifyEvent FOnEndBand;
    TEvent<TObject *, bool &> FOnBeforePrintBand;
    TNotifyEvent FOnBeginColumn;
    TEvent<int32_t, int32_t &> FOnPrintColumn;

    // Aliases of the gathered errors of TDQCustomReport.
    bool &ErrorFlag = FErrorFlag;
    QString &ErrorMsg = FErrorMsg;
    // The object records the last template load skipped, one line each
    // (offset, class, why); the rest of the template was loaded.
    QStringList FLoadWarnings;
    const QStringList &LoadWarnings() const { return FLoadWarnings; }

    // What a build does when it looks at its limits, for the error that
    // stops it.
    enum TDQBuildStep { dqbsReadRows, dqbsPrintBand, dqbsNewPage };
    // Called by the build's loops (records, bands, pages) on the report
    // that builds: past the time limit, or with the process grown past the
    // memory budget since the build began, the build stops with an error
    // naming the limit, the step, its band (may be null) and the page.
    void CheckBuildLimits(TDQBuildStep aStep, const TDQView *aBand);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    bool FModified = false;
    // CalcBoundOPZ's field read; false when the text must be evaluated.
    bool BoundField(const QString &aOPZ, TDQValueBinding &aBinding, Variant &aValue);
    // Detaches every preview from the report before it goes.
    TDQBuildState FBuild;
    // The progress window of the build, print or export that runs.
    std::unique_ptr<IDQProgressWindow> FProgressForm;
    // What GetAllObjects gathered last.
    QList<TDQView *> FDBCompList;
    // While a script asks the function hook, script functions are not
    // searched again.
    bool FScriptMode = false;
    void DisconnectPreviews();
    TDQCustomPreview *FPreview = nullptr;
    TDQCustomPreview *FCurPreview = nullptr;
    std::unique_ptr<QTimer> FTimer;
    // The statement hook reads the clock once in this many statements.
    int FStatementsToClock = 0;
    QElapsedTimer FScriptPumpClock;
    // Since the build began, for the headless builds' time limit.
    QElapsedTimer FBuildClock;
    // When the build last read the process's size against the budget.
    qint64 FLimitsMemoryCheckedAt = 0;
    // Stops the build with error 63 once it has run past DQBuildTimeLimit.
    void CheckBuildTime();
    // The script's main block runs (before the first page).
    bool FScriptMainBlock = false;
    // Script handlers running outside a build (BeginOutsideScript).
    int FOutsideScripts = 0;
    // The first pass binds each page's objects to their events just
    // before the page is prepared (LaterBuildEvents).
    bool FTmpObjectsPending = false;
    // Runs the script's main block.
    void RunScriptMainBlock();
    void ConnectScriptHooks();
    // Records a load failure: ErrorFlag/ErrorMsg, then the message box.
    void LoadFailed(const QString &ErrorText, const QString &BoxText);
    void WriteMultipleReport(TStream *Stream);
    void ReadMultipleReport(TStream *Stream, int64_t PageListAt);
    bool ReadPreparedReport(TStream *Stream, bool Append);
    bool ReadPreparedFile(const QString &FileName, bool Append);
    void BuildPass();
    // Each visible report page prints itself once (a multiple report: once
    // for each record of its data set).
    void PrintReportPages();
    void SetAppendFlag(int Position);
    // With AutoSetPageLength: the master's last prepared page becomes as
    // long as its lowest object needs (user paper, no bottom margin).
    void SetAutoPageHeight();
    void ChangePagesPos();
};

// Seconds a build may take before it stops with an error (its script at
// the statement it was on); 0, the default, sets no limit. The headless
// tools set one, so that a template whose script never ends cannot hang
// them; a window's build has its Cancel instead. The limit set is also the
// command's: a script that runs outside a build (the pages' handlers as
// they are drawn) stops once that long has passed since it was set.
void DQSetBuildTimeLimit(int Seconds);
int DQBuildTimeLimit();

// The process has started a second thread: from now on every report
// that needs a printer creates its own.
void DQNoteSecondThread(bool Started = true);

/*
 * Holds the report object at the centre of the engine: it describes the report's properties and
 * events to the property system, owns the pages, script, dictionary, styles and prepared pages,
 * and moves them to and from files. The file, text and resource loaders end in LoadFromStream,
 * which clears the report before it reads, and SaveToStream writes the same fields in the same
 * order. Load failures meet in FErrorFlag and FErrorMsg, and some also leave as exceptions, so
 * callers must be ready for both. SaveToFile and SavePreparedReport load their own output into a
 * second report before they touch the target. FBuild carries the state of a running build, and its
 * FBusy flag stops LoadFromFile and LoadFromStreamChecked from replacing the pages meanwhile.
 */
#include "report/engine/DQReport.h"

#include <QTimer>

#include "report/engine/Bands.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "report/engine/EngineUi.h"
#include "report/interp/InterpreterUnit.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "report/engine/Dictionary.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/FieldLookup.h"
#include "report/model/AddIns.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoView.h"
#include "report/model/Dataset.h"
#include "report/model/ResourceManager.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

// The type description is made on the first call and kept in a function-local static, so later
// calls return the same pointer. The other TypeInfo functions here work the same way.
const TTypeInfo *TypeInfoDQPreviewZoom()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQPreviewZoom"), {QStringLiteral("pzDefault"), QStringLiteral("pzPageWidth"),
                                                        QStringLiteral("pzOnePage"), QStringLiteral("pzTwoPages")});
    return t;
}

// Describes a set over the button enumeration, so a value is a combination of buttons and not a
// single one. The order of the names matters, because the default given for PreviewButtons is a
// number that depends on it.
const TTypeInfo *TypeInfoDQPreviewButtons()
{
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TDQPreviewButtons"),
        EnumTypeInfo(QStringLiteral("TDQPreviewButton"),
                     {QStringLiteral("dqpbZoom"), QStringLiteral("dqpbLoad"), QStringLiteral("dqpbSave"),
                      QStringLiteral("dqpbPrint"), QStringLiteral("dqpbFind"), QStringLiteral("dqpbPageSetup"),
                      QStringLiteral("dqpbExit"), QStringLiteral("dqpbDesign"), QStringLiteral("dqpbSaveToXLS"),
                      QStringLiteral("dqpbExport"), QStringLiteral("dqpbNavigator")}));
    return t;
}

const TTypeInfo *TypeInfoDQReportType()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQReportType"), {QStringLiteral("dqrtSimple"), QStringLiteral("dqrtMultiple")});
    return t;
}

const TTypeInfo *TypeInfoDQCompressionLevel()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQCompressionLevel"),
                                             {QStringLiteral("dqzcNone"), QStringLiteral("dqzcFastest"),
                                              QStringLiteral("dqzcDefault"), QStringLiteral("dqzcMax")});
    return t;
}

namespace {

// Builds one parameter description from plain literals. Flags left at 0 means neither pfConst nor
// pfVar; the table below passes pfVar where a handler may write its answer back into the
// parameter.
TParamInfo ReportEventParam(const char *Name, const char *Type, unsigned Flags = 0)
{
    return {QString::fromLatin1(Name), Flags, QString::fromLatin1(Type)};
}

// Params is taken by value and moved on, so a caller's braced list is not copied a second time on
// its way into the type description.
const TTypeInfo *ReportEventTypeInfo(const char *Name, std::vector<TParamInfo> Params)
{
    return MethodTypeInfo(QString::fromLatin1(Name), std::move(Params));
}

} // namespace

// The one table that ties an event property's name to the signature of its handler. The class
// description looks its event types up here, so a new event needs an entry in this table as well
// as a b.Event line with exactly the same name.
const std::vector<TDQReportEventType> &DQReportEventTypes()
{
    // The lambda runs once, when the static is first initialised, which C++ guarantees to be safe
    // between threads. Callers may keep the returned reference, since the vector lives until the
    // program ends.
    static const std::vector<TDQReportEventType> types = [] {
        // Made once and reused, so the events with this signature share one type pointer. The band
        // signature on the next line is handled the same way.
        const TTypeInfo *reportEvent = ReportEventTypeInfo("TDQReportEvent", {ReportEventParam("Report", "TDQReport")});
        const TTypeInfo *bandEvent = ReportEventTypeInfo("TDQBandEvent", {ReportEventParam("Band", "TDQBand")});
        return std::vector<TDQReportEventType>{
            {"OnPreviewSaveReportEvent", reportEvent},
            {"OnBeginPage", TypeInfoDQBeginPageEvent()},
            {"OnEndPage", TypeInfoDQEndPageEvent()},
            {"OnBeginDoc", TypeInfoNotifyEvent()},
            {"OnEndDoc", TypeInfoNotifyEvent()},
            {"OnProgress", ReportEventTypeInfo("TDQProgressEvent", {ReportEventParam("n", "Integer")})},
            {"OnUserFunction", ReportEventTypeInfo("TDQFunctionEvent", {ReportEventParam("Name", "String", pfConst),
                                                              ReportEventParam("p1", "Variant", pfVar),
                                                              ReportEventParam("val", "Variant", pfVar),
                                                              ReportEventParam("Found", "Boolean", pfVar)})},
            {"OnGetValue", ReportEventTypeInfo("TDQDetailEvent", {ReportEventParam("ParName", "String", pfConst),
                                                        ReportEventParam("ParValue", "Variant", pfVar)})},
            {"OnLoadReportSetting", reportEvent},
            {"OnSaveReportSetting", reportEvent},
            {"OnPrintReportEvent", reportEvent},
            {"OnEndPrintPage", ReportEventTypeInfo("TDQEndPrintPageEvent", {ReportEventParam("PageNo", "Integer", pfVar),
                                                                  ReportEventParam("NewPrintJob", "Boolean", pfVar)})},
            {"OnBeforePrint", ReportEventTypeInfo("TDQEnterRectEvent", {ReportEventParam("Memo", "TStringList"),
                                                              ReportEventParam("View", "TDQView")})},
            {"OnAfterPrint", ReportEventTypeInfo("TDQAfterPrintEvent", {ReportEventParam("View", "TDQView", pfConst)})},
            {"OnBeginBand", bandEvent},
            {"OnEndBand", bandEvent},
            {"OnBeginColumn", bandEvent},
            {"OnPrintColumn", ReportEventTypeInfo("TDQPrintColumnEvent", {ReportEventParam("ColNo", "Integer"),
                                                                ReportEventParam("Width", "Integer", pfVar)})},
            {"OnBeforePrintBand", ReportEventTypeInfo("TDQBeforePrintBandEvent", {ReportEventParam("Band", "TDQBand"),
                                                                        ReportEventParam("PrintBand", "Boolean", pfVar)})},
            {"OnManualBuild", ReportEventTypeInfo("TDQManualBuildEvent", {ReportEventParam("aPage", "TDQReportPage")})},
            {"OnScriptBeginReport", TypeInfoNotifyEvent()},
            {"OnScriptEndReport", TypeInfoNotifyEvent()},
            {"OnBeginPrintPage", ReportEventTypeInfo("TDQBeginPrintPageEvent", {ReportEventParam("Canvas", "TCanvas"),
                                                                      ReportEventParam("PrintRect", "Variant"),
                                                                      ReportEventParam("kx", "Double"),
                                                                      ReportEventParam("ky", "Double")})},
            {"OnObjectClick", ReportEventTypeInfo("TDQObjectClickEvent", {ReportEventParam("View", "TDQView"),
                                                                ReportEventParam("Button", "Integer"),
                                                                ReportEventParam("Shift", "Integer"),
                                                                ReportEventParam("Modified", "Boolean", pfVar)})},
            {"OnScriptGetValue", ReportEventTypeInfo("TDQScriptGetValueEvent", {ReportEventParam("Identifier", "String", pfConst),
                                                                      ReportEventParam("Value", "Variant", pfVar),
                                                                      ReportEventParam("Args", "TInterpreterArgs"),
                                                                      ReportEventParam("Done", "Boolean", pfVar)})},
            {"OnScriptSetValue", ReportEventTypeInfo("TDQScriptSetValueEvent", {ReportEventParam("Identifier", "String", pfConst),
                                                                      ReportEventParam("Value", "Variant", pfConst),
                                                                      ReportEventParam("Args", "TInterpreterArgs"),
                                                                      ReportEventParam("Done", "Boolean", pfVar)})},
        };
    }();
    return types;
}

namespace {

// Linear search by exact, case-sensitive name. An unknown name gives nullptr and no error, so a
// misspelt name in the class description would register an event without a type.
const TTypeInfo *ReportEventType(const char *PropName)
{
    for (const TDQReportEventType &e : DQReportEventTypes())
        if (qstrcmp(e.PropName, PropName) == 0)
            return e.Type;
    return nullptr;
}

} // namespace

// Describes the published properties. Where a plain field is named twice, it is both read and
// written directly; where a Set method is named, the change has to pass through it. The last
// argument is the default value, and std::nullopt gives none.
DQ_BEGIN_CLASS(TDQReport)
    b.Bool("ThreadPrepareReport", &Self::FThreadPrepareReport, &Self::FThreadPrepareReport, true);
    // Written through the setter and not the field, because the setter also moves the free
    // notification from the old component to the new one. Dataset is handled in the same way.
    b.Obj("DataDictionary", TDQDataDictionary::StaticClass(), &Self::FDataDictionary, &Self::SetDataDictionary);
    b.Bool("ModifyPrepared", &Self::FModifyPrepared, &Self::FModifyPrepared, false);
    b.Ord("InitialZoom", TypeInfoDQPreviewZoom(), &Self::FInitialZoom, &Self::FInitialZoom, std::nullopt);
    // In binary 1663 is 11001111111, that is bits 0 to 6, 9 and 10. With bit n standing for the
    // nth name counted from zero in the button list, the default holds everything except
    // dqpbDesign (7) and dqpbSaveToXLS (8).
    b.Ord("PreviewButtons", TypeInfoDQPreviewButtons(), &Self::FPreviewButtons, &Self::FPreviewButtons, 1663);
    b.Bool("ModalPreview", &Self::FModalPreview, &Self::FModalPreview, true);
    b.Bool("MDIPreview", &Self::FMDIPreview, &Self::FMDIPreview, false);
    b.Bool("ShowProgress", &Self::FShowProgress, &Self::FShowProgress, true);
    b.Str("PreviewInitialDir", &Self::FPreviewInitialDir, &Self::FPreviewInitialDir);
    b.Int("DefaultCopies", &Self::FDefaultCopies, &Self::FDefaultCopies, 1);
    b.Bool("DefaultCollate", &Self::FDefaultCollate, &Self::FDefaultCollate, true);
    b.Bool("ShowPrintDialog", &Self::FShowPrintDialog, &Self::FShowPrintDialog, true);
    b.Obj("SaveReportOptions", TDQSaveReportOptions::StaticClass(), &Self::SaveReportOptions,
          &Self::SetSaveReportOptions);
    b.Obj("Preview", TDQCustomPreview::StaticClass(), &Self::Preview, &Self::SetPreview);
    b.Obj("PreviewOptions", TDQPreviewOptions::StaticClass(), &Self::PreviewOptions, &Self::SetPreviewOptions);
    b.Obj("Dataset", TDQDataset::StaticClass(), &Self::FDataset, &Self::SetDataset);
    b.Bool("StoreInDFM", &Self::FStoreInDFM, &Self::FStoreInDFM, false);
    b.Ord("ReportType", TypeInfoDQReportType(), &Self::FReportType, &Self::FReportType, 0);
    b.Str("DataSetName", &Self::FDataSetName, &Self::FDataSetName);
    b.Ord("CompressLevel", TypeInfoDQCompressionLevel(), &Self::FCompressLevel, &Self::FCompressLevel,
          std::nullopt);
    b.Bool("CompressThread", &Self::FCompressThread, &Self::FCompressThread, std::nullopt);
    b.Bool("LaterBuildEvents", &Self::FLaterBuildEvents, &Self::FLaterBuildEvents, std::nullopt);
    b.Bool("OnlyOwnerDataSet", &Self::FOnlyOwnerDataSet, &Self::FOnlyOwnerDataSet, std::nullopt);
    b.Event("OnPreviewSaveReportEvent", ReportEventType("OnPreviewSaveReportEvent"), &Self::FOnPreviewSaveReportEvent);
    b.Event("OnBeginPage", ReportEventType("OnBeginPage"), &Self::FOnBeginPage);
    b.Event("OnEndPage", ReportEventType("OnEndPage"), &Self::FOnEndPage);
    b.Event("OnBeginDoc", ReportEventType("OnBeginDoc"), &Self::FOnBeginDoc);
    b.Event("OnEndDoc", ReportEventType("OnEndDoc"), &Self::FOnEndDoc);
    b.Event("OnProgress", ReportEventType("OnProgress"), &Self::FOnProgress);
    b.Event("OnUserFunction", ReportEventType("OnUserFunction"), &Self::FOnUserFunction);
    b.Event("OnGetValue", ReportEventType("OnGetValue"), &Self::FOnGetValue);
    b.Event("OnLoadReportSetting", ReportEventType("OnLoadReportSetting"), &Self::FOnLoadReportSetting);
    b.Event("OnSaveReportSetting", ReportEventType("OnSaveReportSetting"), &Self::FOnSaveReportSetting);
    b.Event("OnPrintReportEvent", ReportEventType("OnPrintReportEvent"), &Self::FOnPrintReportEvent);
    b.Event("OnBeforePrint", ReportEventType("OnBeforePrint"), &Self::FOnBeforePrint);
    b.Event("OnAfterPrint", ReportEventType("OnAfterPrint"), &Self::FOnAfterPrint);
    b.Event("OnBeginBand", ReportEventType("OnBeginBand"), &Self::FOnBeginBand);
    b.Event("OnEndBand", ReportEventType("OnEndBand"), &Self::FOnEndBand);
    b.Event("OnBeginColumn", ReportEventType("OnBeginColumn"), &Self::FOnBeginColumn);
    b.Event("OnPrintColumn", ReportEventType("OnPrintColumn"), &Self::FOnPrintColumn);
    b.Event("OnBeforePrintBand", ReportEventType("OnBeforePrintBand"), &Self::FOnBeforePrintBand);
    b.Event("OnEndPrintPage", ReportEventType("OnEndPrintPage"), &Self::FOnEndPrintPage);
    b.Event("OnBeginPrintPage", ReportEventType("OnBeginPrintPage"), &Self::FOnBeginPrintPage);
    b.Event("OnManualBuild", ReportEventType("OnManualBuild"), &Self::FOnManualBuild);
    b.Event("OnScriptBeginReport", ReportEventType("OnScriptBeginReport"), &Self::FOnScriptBeginReport);
    b.Event("OnScriptEndReport", ReportEventType("OnScriptEndReport"), &Self::FOnScriptEndReport);
    b.Event("OnObjectClick", ReportEventType("OnObjectClick"), &Self::FOnObjectClick);
    b.Event("OnScriptGetValue", ReportEventType("OnScriptGetValue"), &Self::FOnScriptGetValue);
    b.Event("OnScriptSetValue", ReportEventType("OnScriptSetValue"), &Self::FOnScriptSetValue);
DQ_END_CLASS

namespace {

// One flag for the whole process, not one per report. It is atomic because it can be set on one
// thread while GetPrinter reads it on another.
std::atomic<bool> SecondThread{false};

// This text and the one below are written into template files and compared again on loading, so
// they are part of the file format. Translating or rewording them would make printer names in
// existing files fall through to the list lookup.
QString DefaultPrinterText() { return QStringLiteral("Default Printer"); }
QString VirtualPrinterText() { return QStringLiteral("Virtual Printer"); }

// A file name with the default extension when it has none.
QString WithExtension(const QString &Name, const QString &Ext)
{
    // A suffix of any kind counts as an extension: "sales" becomes "sales.dqf", while "sales.v2"
    // is kept as it is.
    return QFileInfo(Name).suffix().isEmpty() ? Name + Ext : Name;
}

} // namespace

// Turns the flag on or off for every report at once. It affects later GetPrinter calls only; a
// private printer that a report has already made stays with that report.
void DQNoteSecondThread(bool Started) { SecondThread = Started; }

// The closing control character belongs to the mark, since the loader compares the whole string.
// LoadFromStream accepts this mark and the old one below, but SaveToStream writes only this one,
// so a file with the old mark gets the new one when it is saved.
QString DQReportFileMagic() { return QStringLiteral("Dovetailquire Report File 3.0") + QChar(26); }
QString DQReportFileMagicOld() { return QStringLiteral("Dovetailquire ReziVovido File 3.0") + QChar(26); }
QString DQTemplateFileMagic() { return QStringLiteral("Dovetailquire Template File") + QChar(27); }

// ---------------------------------------------------------------------------

TDQReport::TDQReport(TComponent *AOwner) : TDQCustomReport(AOwner)
{
    // The helpers that need to reach back to the report receive it here, through their
    // constructors or through FParentReport. They get the pointer while the report is still being
    // built, so their constructors must not count on members that are set further down.
    FConvertNulls = false;
    FDocMode = dqdmDesigning;
    FFileName = DQLoadStr(47209);
    FParser = std::make_unique<TDQParser>();
    FParser->FParentReport = this;
    FPages = std::make_unique<TDQPages>(this);
    FScript = std::make_unique<TStringList>();
    FScriptEngine = std::make_unique<TInterpreterProgram>(nullptr);
    ConnectScriptHooks();
    FVariables = std::make_unique<TDQVariables>(this);
    FDictionary = std::make_unique<TDQDictionary>(this);
    FPreviewOptions = std::make_unique<TDQPreviewOptions>();
    FSaveReportOptions = std::make_unique<TDQSaveReportOptions>();
    FSaveReportOptions->FParentReport = this;
    FTextStyles = std::make_unique<TDQTextStyles>(this);
    FFunction = std::make_unique<TDQCustomFunctionLibrary>();
    FEndPages = std::make_unique<TDQEndPages>(this);
    FReportEventVars = std::make_unique<TDQEventPropVars>(this);
    SetFlags(0, false);
}

TDQReport::~TDQReport()
{
    // No preview may go on showing pages that are about to be freed.
    DisconnectPreviews();
    // Prepared pages first: their cache pages refer to the report.
    FEndPages.reset();
    // Objects a script made and left unplaced, while the report they were
    // made for still stands.
    FScriptEngine->ScriptObjects().FreeAll();
    // Runs in the destructor body, while the owned parts still exist; the unique pointers release
    // them only after the body has finished.
    Clear();
}

// Empties the content but not the identity of the report: the file name, ReportInfo, report type
// and data set name stay. LoadFromStream relies on this, because ReadMultipleReport has to see the
// type and name that were set before the load.
void TDQReport::Clear()
{
    FLastID = 0;
    FPages->Clear();
    FScript->Clear();
    FTextStyles->Clear();
    if (HasEventPropVars())
        GetEventPropVars()->Clear();
    FReportEventVars->Clear();
    FDoublePass = false;
    ClearDictionary();
}

// Goes further than Clear and also resets the settings that Clear keeps, such as the file name,
// title, flags, print offsets, report type and data set name.
void TDQReport::NewReport()
{
    Clear();
    FColorPrint = true;
    FPrintbackgroundPicture = false;
    FmmPrintOffsetLeft = FmmPrintOffsetTop = 0;
    FFileName = DQLoadStr(47209);
    FReportFlags = 0;
    ReportInfo.Title.clear();
    FConvertNulls = false;
    FReportType = dqrtSimple;
    FDataSetName.clear();
    // Without an application object the styles stay empty, as Clear left them.
    if (TDQApplication *app = DQApplication())
        FTextStyles->Assign(app->TextStyles());
}

// The report does not own the dictionary; it only asks to be told when the component is freed. The
// old subscription is dropped before the pointer changes, since afterwards the old component could
// no longer be reached. Null is allowed and simply disconnects.
void TDQReport::SetDataDictionary(TDQDataDictionary *Value)
{
    if (FDataDictionary == Value)
        return;
    if (FDataDictionary)
        FDataDictionary->RemoveFreeNotification(this);
    FDataDictionary = Value;
    if (FDataDictionary)
        FDataDictionary->FreeNotification(this);
}

// Follows the same order as SetDataDictionary: unsubscribe from the old data set, store the new
// pointer, then subscribe. Setting the same data set again returns early, so it is not subscribed
// twice.
void TDQReport::SetDataset(TDQDataset *Value)
{
    if (FDataset == Value)
        return;
    if (FDataset)
        FDataset->RemoveFreeNotification(this);
    FDataset = Value;
    if (FDataset)
        FDataset->FreeNotification(this);
}

// Pages are searched in their order and the first hit wins, so a name used on two pages finds the
// object on the earlier one. An empty name matches nothing, which keeps unnamed objects from being
// found.
TDQView *TDQReport::FindObject(const QString &aName) const
{
    if (aName.isEmpty())
        return nullptr;
    for (int i = 0; i < FPages->Count(); ++i)
        if (TDQView *v = FPages->Pages(i)->FindObject(aName))
            return v;
    return nullptr;
}

// Resolves a name in a fixed order: the report itself, then pages, then objects on pages, then
// components reached through the owner. An earlier kind hides a later one, so a page hides an
// object of the same name.
TObject *TDQReport::FindGlobalObject(const QString &aName) const
{
    // The test for an empty report name keeps an unnamed report from matching an empty aName.
    if (DQCmp(aName, u"self") || (!Name().isEmpty() && DQCmp(aName, Name())))
        return const_cast<TDQReport *>(this);
    for (int i = 0; i < FPages->Count(); ++i)
        if (DQCmp(FPages->Pages(i)->Name(), aName))
            return FPages->Pages(i);
    if (TDQView *v = FindObject(aName))
        return v;
    return DQFindGlobalComponent(aName, Owner());
}

// Collects only the views on dialog pages that carry an FDBComponent, in page order. The result is
// a reference to a member list that each call clears and fills again, so do not call this while
// still walking an earlier result.
QList<TDQView *> &TDQReport::GetAllObjects()
{
    FDBCompList.clear();
    for (int i = 0; i < FPages->Count(); ++i)
        if (FPages->Pages(i)->IsDialogPage())
            for (TDQView *v : FPages->Pages(i)->Objects())
                if (v->FDBComponent)
                    FDBCompList.append(v);
    return FDBCompList;
}

// Decodes the text into memory first. If that fails, the method returns before LoadFromStream
// runs, so the present content of the report survives broken text.
bool TDQReport::LoadFromAnsiString(const QString &Text)
{
    TMemoryStream stream;
    if (!DQTXT2Stream(Text, &stream)) {
        FErrorFlag = true;
        FErrorMsg = QStringLiteral("damaged file: the text form of the template is broken");
        return false;
    }
    // LoadFromStream measures what is left from the current position. Left at its end, the stream
    // would look too short to be a report.
    stream.SetPosition(0);
    return LoadFromStreamChecked(&stream);
}

// Turns both ways in which LoadFromStream can fail into a plain false: a raised exception, or
// FErrorFlag set on a normal return. During a build it refuses at once and leaves the error fields
// as they were.
bool TDQReport::LoadFromStreamChecked(TStream *Stream)
{
    if (FBuild.FBusy)
        return false;
    try {
        LoadFromStream(Stream);
    } catch (const Exception &e) {
        // A flag that is already set means LoadFromStream has recorded its own, fuller message, so
        // the exception text is used only when nothing was recorded.
        if (!FErrorFlag) {
            FErrorFlag = true;
            FErrorMsg = e.Message();
        }
        return false;
    }
    return !FErrorFlag;
}

// Looks in the Qt resource system. "invoice" is opened as ":/invoice", while a name that already
// starts with a colon is used unchanged. An empty name is treated like a missing resource, and the
// report keeps its content in both cases.
bool TDQReport::LoadFromResourceName(const QString &ResName)
{
    const QString path = ResName.startsWith(u':') ? ResName : QStringLiteral(":/") + ResName;
    QFile file(path);
    if (ResName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        FErrorFlag = true;
        FErrorMsg = QString::fromUtf8("找不到报表资源 %1").arg(path);
        return false;
    }
    TMemoryStream stream(file.readAll());
    return LoadFromStreamChecked(&stream);
}

// The number itself is the resource name, so 5 opens ":/5".
bool TDQReport::LoadFromResourceID(int ResID) { return LoadFromResourceName(QString::number(ResID)); }

QString TDQReport::SaveToAnsiString()
{
    TMemoryStream stream;
    SaveToStream(&stream);
    return DQStream2TXT(&stream);
}

// Creates the data page when there is none, so even a call that only wants to look can add a page
// to the report.
TDQDataPage *TDQReport::GetDataPage()
{
    for (int i = 0; i < FPages->Count(); ++i)
        if (auto *page = dynamic_cast<TDQDataPage *>(FPages->Pages(i)))
            return page;
    return FPages->AddDataPage();
}

// Chooses in three steps: a private printer made earlier, the shared one, or a new private one.
// The shared printer is used while SecondThread is off, and always by a report in design without a
// private one. A private printer, once made, keeps being returned even after SecondThread is
// switched off again.
TDQPrinter *TDQReport::GetPrinter()
{
    if (FPrinter)
        return FPrinter.get();
    if (!SecondThread || FDesigning)
        return DQPrinter();
    FPrinter = std::make_unique<TDQPrinter>();
    // Index 0 is the entry that the default printer text maps to, so a private printer starts on
    // the default one until a name or index is set.
    FPrinter->SetPrinterIndex(0);
    FPrinter->GetSettings();
    return FPrinter.get();
}

int TDQReport::PrinterIndex() { return GetPrinter()->PrinterIndex(); }

// Negative values become 0. The stored name is read back from the printer after the change, so it
// describes what was really selected.
void TDQReport::SetPrinterIndex(int Value)
{
    if (Value < 0)
        Value = 0;
    TDQPrinter *p = GetPrinter();
    p->SetPrinterIndex(Value);
    FPrinterName = p->GetPrinterName();
}

namespace {

// The two fixed texts are answered before the list is asked: 1 for the virtual printer, 0 for the
// default one. A name that is not in the list gives -1 from IndexOf, which std::max turns into 0,
// so an unknown printer falls back to the default.
int PrinterIndexOfName(const QString &Name)
{
    if (Name == VirtualPrinterText())
        return 1;
    if (Name == DefaultPrinterText())
        return 0;
    return std::max(0, DQPrinters()->Printers()->IndexOf(Name));
}

} // namespace

// Keeps the requested name even when the printer is not installed here. The selected index is then
// 0 while FPrinterName still holds the wanted name. An empty name changes nothing, so it cannot be
// used to reset the printer.
void TDQReport::SetPrinterName(const QString &Value)
{
    if (Value.isEmpty())
        return;
    GetPrinter()->SetPrinterIndex(PrinterIndexOfName(Value));
    FPrinterName = Value;
}

// Tells "no name set" (-1) apart from "name not found" (0). The printer itself is not touched,
// which is why the method can be const.
int TDQReport::NamedPrinterIndex() const
{
    return FPrinterName.isEmpty() ? -1 : PrinterIndexOfName(FPrinterName);
}

// Switches the printer and fits the report pages to it, or goes back to the old printer if any
// part of that fails.
bool TDQReport::ChangePrinter(int OldIndex, int NewIndex)
{
    auto apply = [this](int Index) {
        TDQPrinter *p = GetPrinter();
        p->SetPrinterIndex(Index);
        FPrinterName = p->GetPrinterName();
        p->PaperSize = -1;
        // Each report page is given its own present size, bin and orientation again, so that they
        // are worked out against the new printer. Pages of other kinds have no paper and are
        // passed over.
        for (int i = 0; i < FPages->Count(); ++i)
            if (auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(i)))
                page->ChangePaper(page->FPageSize, page->FPageWidth, page->FPageHeight, page->FPageBin,
                                  page->FPageOrientation);
    };
    try {
        apply(NewIndex);
        return true;
    } catch (const Exception &) {
        // The failure may have come after some pages were already changed, so the whole step is
        // repeated with the old index and not just the printer selection. This second run is not
        // guarded, and an exception from it goes to the caller.
        DQShowMessage(DQLoadStr(47210), DQLoadStr(47206));
        apply(OldIndex);
        return false;
    }
}

// Only bits 0 and 1 can be reached by index; any other index reads as false. Index 1 tests mask 2.
bool TDQReport::GetFlags(int Index) const
{
    if (Index < 0 || Index > 1)
        return false;
    return (FReportFlags & (1u << Index)) != 0;
}

// Clears the bit first and then sets it if asked, leaving the other bits alone: with flags 3,
// SetFlags(0, false) leaves 2. Other indexes are ignored, so higher bits read from a file pass
// through unchanged.
void TDQReport::SetFlags(int Index, bool Value)
{
    if (Index < 0 || Index > 1)
        return;
    FReportFlags &= ~(1u << Index);
    if (Value)
        FReportFlags |= (1u << Index);
}

// Index 0 is the left offset and 1 the top one. The stored values are thousandths of a millimetre
// and are converted to whole screen pixels here; any other index gives 0.
int TDQReport::GetPrintOffset(int Index) const
{
    if (Index == 0)
        return static_cast<int>(Round(DQFromMMThousandths(FmmPrintOffsetLeft, dqutScreenPixels)));
    if (Index == 1)
        return static_cast<int>(Round(DQFromMMThousandths(FmmPrintOffsetTop, dqutScreenPixels)));
    return 0;
}

// Takes screen pixels and stores thousandths of a millimetre, the reverse of GetPrintOffset. An
// unknown index is ignored.
void TDQReport::SetPrintOffset(int Index, int Value)
{
    if (Index == 0)
        FmmPrintOffsetLeft = DQToMMThousandths(Value, dqutScreenPixels);
    else if (Index == 1)
        FmmPrintOffsetTop = DQToMMThousandths(Value, dqutScreenPixels);
}

// The special names are compared exactly and in capitals, so they are found only when the caller
// passes the name in upper case. They come before the inherited lookup and would hide a property
// of the same name there.
bool TDQReport::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                             const QList<Variant> &aArgs)
{
    // Reads a flag of the current build. SetPropValue has no branch of its own for this name.
    if (aPropName == u"APPENDBLANKING") {
        aValue = Variant(FBuild.FFlag_TableEmpty1);
        return true;
    }
    if (aPropName == u"SPPRINTOFFSETLEFT") {
        aValue = Variant(int32_t(GetPrintOffset(0)));
        return true;
    }
    if (aPropName == u"SPPRINTOFFSETTOP") {
        aValue = Variant(int32_t(GetPrintOffset(1)));
        return true;
    }
    // Then the published properties (ModalPreview, DefaultCopies ...).
    return TDQCustomReport::GetPropValue(aObject, aPropName, aValue, aArgs) ||
           (aObject && DQGetPropValue_1(aObject, aPropName, aValue));
}

// Handles only the two print offsets itself and leaves all other names to the base class. The
// values are screen pixels, as in GetPropValue.
bool TDQReport::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    if (aPropName == u"SPPRINTOFFSETLEFT") {
        SetPrintOffset(0, aValue.AsInteger());
        return true;
    }
    if (aPropName == u"SPPRINTOFFSETTOP") {
        SetPrintOffset(1, aValue.AsInteger());
        return true;
    }
    return TDQCustomReport::SetPropValue(aObject, aPropName, aValue);
}

// Stores an anchor as page number, character 1 and vertical position, all in one string. The list
// is created with the first anchor, so a null list means that none has been added.
void TDQReport::AddAnchor(const QString &aName)
{
    std::unique_ptr<TDQVariables> &anchors = FBuild.FAnchorList;
    if (!anchors)
        anchors = std::make_unique<TDQVariables>(this);
    // The position is the top margin of the current page in screen pixels. It stays 0 when the
    // current page is not a report page.
    int y = 0;
    if (auto *page = dynamic_cast<TDQReportPage *>(FBuild.FCurrentPage))
        y = static_cast<int>(Round(DQFromMMThousandths(page->FmmMarginTop, dqutScreenPixels)));
    // The page number comes from the master report's build, not from this report's own, and one is
    // added: with FPageNo at 2 and a margin of 38 pixels the text is "3", character 1, "38".
    anchors->SetVariable(aName,
                         Variant(QString::number(MasterReport()->Build().FPageNo + 1) + QChar(1) + QString::number(y)));
}

// Returns the number stored by AddAnchor, which is already one higher than FPageNo, or -1 when
// there are no anchors or the name is unknown. Callers must test for -1 before using it as a page.
int TDQReport::GetAnchorPage(const QString &aName) const
{
    const TDQVariables *anchors = FBuild.FAnchorList.get();
    if (!anchors)
        return -1;
    const int i = anchors->IndexOf(aName);
    if (i < 0)
        return -1;
    const QString text = static_cast<TDQVariableItem *>(anchors->Items(i))->Value().AsString();
    // Takes the part before the separator, so "3", character 1, "38" gives 3.
    return text.section(QChar(1), 0, 0).toInt();
}

void TDQReport::AddFunction(const QString &aName, const QString &aCategory, const QString &aDescription,
                            const QString &aParams)
{
    FFunction->AddFunctionDesc(aName, aCategory, aDescription, aParams);
}

// Copies the lines into the report's own list, so the caller keeps its list.
void TDQReport::SetScript(TStrings *Value) { FScript->Assign(Value); }

// ---------------------------------------------------------------------------
// Template file

void TDQReport::LoadFailed(const QString &ErrorText, const QString &BoxText)
{
    // Records a failure without raising anything, so the caller has to return by itself. Messages
    // are gathered, separated by a carriage return, and a box appears only when BoxText is not
    // empty.
    FErrorFlag = true;
    if (!FErrorMsg.isEmpty() && !FErrorMsg.endsWith(u'\r'))
        FErrorMsg += u'\r';
    FErrorMsg += ErrorText;
    if (!BoxText.isEmpty())
        DQShowMessage(BoxText, DQLoadStr(47206));
}

// Reads a template from the current position of the stream. Everything the report held is gone
// before the first byte is checked, so a failed load does not bring the old content back. A wrong
// mark, a version that is too new and an unknown component class in the page list are flagged and
// return normally; other damage is flagged and raised again.
void TDQReport::LoadFromStream(TStream *Stream)
{
    FConvertNulls = false;
    FErrorFlag = false;
    FErrorMsg.clear();
    FLoadWarnings.clear();
    FDocMode = dqdmDesigning;
    Clear();
    // Counts only what lies after the current position, so a template may start in the middle of a
    // larger stream.
    const int64_t size = Stream->Size() - Stream->Position();
    if (size < 10) {
        LoadFailed(QStringLiteral("damaged file: only %1 bytes, too short for a report file").arg(size), QString());
        return;
    }
    try {
        const QString magic = DQReadString(Stream);
        if (magic != DQReportFileMagic() && magic != DQReportFileMagicOld()) {
            LoadFailed(QStringLiteral("Not Dovetailquire Report File!"), DQLoadStr(47499));
            // A foreign file leaves the report with one fresh report page and not with none.
            FPages->Clear();
            FPages->AddReportPage();
            return;
        }
        // Remembered only for the message below, which names the offset at which the version
        // stands.
        const int64_t versionAt = Stream->Position();
        FReportVersion = DQReadWord(Stream);
        const int version = FReportVersion;
        if (version > DQReportFileVersion) {
            LoadFailed(QStringLiteral("unsupported report file version %1 at offset %2 (newest known: %3)")
                           .arg(version)
                           .arg(versionAt)
                           .arg(DQReportFileVersion),
                       DQLoadStr(47345));
            return;
        }
        // Stays -1 for files before version 52, which hold no page list position; the code below
        // tests for that.
        int64_t pageListAt = -1;
        if (version >= 52) {
            // SaveToStream puts a 0 here. The value is not used, but it must be read to reach the
            // position that follows.
            DQReadWord(Stream);
            const int64_t at = Stream->Position();
            pageListAt = DQReadInt32(Stream);
            // The page list has to start behind this very field and within the stream. If the
            // field stands at 100, a position of 100 or less is refused, which stops a damaged
            // value from sending the reader back into the header.
            if (pageListAt <= at || pageListAt > Stream->Size())
                throw EReadError(QStringLiteral("damaged file at offset %1: page list position %2 outside the file")
                                     .arg(at)
                                     .arg(pageListAt));
        }
        ReportInfo.Title = DQReadString(Stream);
        ReportInfo.Author = DQReadString(Stream);
        ReportInfo.Company = DQReadString(Stream);
        ReportInfo.CopyRight = DQReadString(Stream);
        ReportInfo.Comment = DQReadString(Stream);
        FColorPrint = DQReadBoolean(Stream);
        // The two stored offsets are read and dropped to keep the stream in step; without these
        // reads the next field would be taken from the wrong bytes.
        DQReadInt32(Stream);
        DQReadInt32(Stream);
        // Print offsets are a per-printer choice, never taken from a file.
        FmmPrintOffsetTop = FmmPrintOffsetLeft = 0;
        FPageCompositeMode = DQReadEnum(Stream, dqPagePerPage, "page composite mode");
        FPrintbackgroundPicture = DQReadBoolean(Stream);
        FDoublePass = DQReadBoolean(Stream);
        // A printer name unknown on this machine selects index 0 but is remembered, and an empty
        // one leaves the printer as it was.
        SetPrinterName(DQReadString(Stream));
        // From version 65 on the script is a Unicode memo; older files hold it as ANSI text.
        // Reading with the wrong one would put all later fields out of step.
        if (version >= 65) {
            DQReadUnicodeMemo(Stream, FScript.get());
        } else {
            FScript->SetText(DQReadAnsiMemo_1(Stream));
        }
        // Fields that came with later versions get a fixed value when the file is older, and no
        // bytes are read for them.
        FReportFlags = version >= 52 ? DQReadWord(Stream) : 0;
        FConvertNulls = version >= 57 ? DQReadBoolean(Stream) : false;
        // Older files have no room between the header and the page list.
        ReadMultipleReport(Stream, pageListAt >= 0 ? pageListAt : Stream->Position());
        // Jumps to the stored position whatever ReadMultipleReport has or has not read, so an
        // unknown or broken block in between cannot disturb the pages. Older files simply continue
        // from where the header ended.
        if (pageListAt >= 0)
            Stream->SetPosition(pageListAt);
        try {
            FPages->LoadFromStream(version, Stream);
        } catch (const EClassNotFound &e) {
            // Unknown component classes end the load with a message box and a set flag but no
            // exception. The settings below are then not loaded.
            FErrorFlag = true;
            DQShowMessage(QStringLiteral("Opened report contains the following non-plugged components:\r") +
                              e.Message() + QStringLiteral("Use appropriate component from DQ component palette"),
                          DQLoadStr(47206));
            return;
        }
        // Reached only when the page list has loaded, so whatever applies the settings finds the
        // pages in place.
        LoadReportSettings();
        // For files before version 64 the composite mode read from the header is replaced by this
        // one.
        if (version < 64)
            FPageCompositeMode = dqReportPerReport;
    } catch (const EClassNotFound &) {
        // Passed on as it is, without the wording about a damaged file, because a missing class
        // says nothing about the file being broken.
        throw;
    } catch (const Exception &e) {
        FErrorFlag = true;
        if (!FErrorMsg.isEmpty() && !FErrorMsg.endsWith(u'\r'))
            FErrorMsg += u'\r';
        // The prefix is added only where it is missing: "damaged file at offset 12" stays as it
        // is, while "bad value" becomes "damaged file: bad value".
        FErrorMsg += e.Message().startsWith(u"damaged file") ? e.Message()
                                                             : QStringLiteral("damaged file: ") + e.Message();
        throw;
    }
}

// Writes the fields in the order in which LoadFromStream reads them. A new field therefore needs a
// higher DQReportFileVersion and a matching version test in the loader, or existing files would be
// read out of step.
void TDQReport::SaveToStream(TStream *Stream)
{
    FDocMode = dqdmDesigning;
    DQWriteString(Stream, DQReportFileMagic());
    DQWriteWord(Stream, DQReportFileVersion);
    DQWriteWord(Stream, 0);
    // The place of the page list is not known yet, so a 0 is written here and overwritten once the
    // parts before the list are done.
    const int64_t patchAt = Stream->Position();
    DQWriteInt32(Stream, 0);
    DQWriteString(Stream, ReportInfo.Title, QStringLiteral("report title"));
    DQWriteString(Stream, ReportInfo.Author, QStringLiteral("report author"));
    DQWriteString(Stream, ReportInfo.Company, QStringLiteral("report company"));
    DQWriteString(Stream, ReportInfo.CopyRight, QStringLiteral("report copyright"));
    DQWriteString(Stream, ReportInfo.Comment, QStringLiteral("report comment"));
    DQWriteBoolean(Stream, FColorPrint);
    DQWriteInt32(Stream, FmmPrintOffsetTop);
    DQWriteInt32(Stream, FmmPrintOffsetLeft);
    DQWriteByte(Stream, FPageCompositeMode);
    DQWriteBoolean(Stream, FPrintbackgroundPicture);
    DQWriteBoolean(Stream, FDoublePass);
    // The default text is written for index 0 and for a printer that is not in the list here;
    // index 1 is written as the virtual text, and higher indexes under their own name. The last
    // branch keeps the virtual choice when the list itself has no entry under that text.
    QString printer = DefaultPrinterText();
    const int index = FPrinterName.isEmpty() ? -1 : DQPrinters()->Printers()->IndexOf(FPrinterName);
    if (index == 1)
        printer = VirtualPrinterText();
    else if (index > 1)
        printer = FPrinterName;
    else if (FPrinterName == VirtualPrinterText())
        printer = FPrinterName;
    DQWriteString(Stream, printer, QStringLiteral("printer name"));
    DQWriteUnicodeMemo(Stream, FScript.get());
    DQWriteWord(Stream, FReportFlags);
    DQWriteBoolean(Stream, FConvertNulls);
    WriteMultipleReport(Stream);
    // Goes back to fill in the placeholder and then returns to the end. Without the second
    // SetPosition the pages would be written over the header fields that follow the placeholder.
    const int64_t pageList = Stream->Position();
    Stream->SetPosition(patchAt);
    DQWriteInt32(Stream, static_cast<int32_t>(pageList));
    Stream->SetPosition(pageList);
    FPages->SaveToStream(Stream);
}

// Whether the report repeats its pages per row, and over which data set,
// ride between the header and the page list: readers go straight to the
// page list from the header and skip them. A block of its own version;
// whatever else sits there is left alone.
namespace {
// Marks the start of the block. The writer puts it first and the reader compares it first, so
// changing the value would make the blocks in existing files be passed over.
constexpr uint16_t MultipleReportBlock = 0x4D31;
} // namespace

void TDQReport::WriteMultipleReport(TStream *Stream)
{
    // A simple report's file stays as it always was.
    if (FReportType == dqrtSimple && FDataSetName.isEmpty())
        return;
    // The block is this mark, one byte for the report type and the data set name.
    // ReadMultipleReport expects exactly this order.
    DQWriteWord(Stream, MultipleReportBlock);
    DQWriteByte(Stream, FReportType);
    DQWriteString(Stream, FDataSetName, QStringLiteral("report data set name"));
}

// Looks for the optional block between the current position and PageListAt. It never fails the
// load: anything that does not fit counts as "no block", and the caller sets the stream position
// itself afterwards.
void TDQReport::ReadMultipleReport(TStream *Stream, int64_t PageListAt)
{
    // A file without the block keeps what a program set on the report
    // before loading it; what an earlier template set goes with it.
    auto none = [this] {
        // The data set name decides whether there is something to undo. A report set to
        // dqrtMultiple with an empty name keeps its type, while one with the name "Orders" falls
        // back to dqrtSimple and loses the name.
        if (!FDataSetName.isEmpty()) {
            FReportType = dqrtSimple;
            FDataSetName.clear();
        }
    };
    // The mark and the type byte take 3 bytes, and at least 2 more are asked for the name. For
    // files without a stored position the caller passes the current position, so 0 bytes remain
    // and nothing is read.
    if (PageListAt - Stream->Position() < 3 + 2)
        return none();
    try {
        if (DQReadWord(Stream) != MultipleReportBlock)
            return none();
        const uint8_t type = DQReadByte(Stream);
        const QString name = DQReadString(Stream);
        // Both values are checked before either is stored, so a bad block cannot leave a new type
        // with an old name. A position past PageListAt means that the name has run into the page
        // list.
        if (type > dqrtMultiple || Stream->Position() > PageListAt)
            return none();
        FReportType = TDQReportType(type);
        FDataSetName = name;
    } catch (const Exception &) {
        // Not ours: the page list is read from its own position.
        none();
    }
}

// A running build or a missing file gives false without touching the report or its error fields,
// so after false the message may still belong to an earlier load.
bool TDQReport::LoadFromFile(const QString &FileName)
{
    if (FBuild.FBusy)
        return false;
    const QString name = WithExtension(FileName, QStringLiteral(".dqf"));
    if (!QFileInfo(name).isFile())
        return false;
    try {
        TMemoryStream stream;
        stream.LoadFromFile(name);
        LoadFromStream(&stream);
    } catch (const Exception &e) {
        if (!FErrorFlag) {
            FErrorFlag = true;
            FErrorMsg = e.Message();
        }
        return false;
    }
    // The name is taken over whenever no exception was raised, even if the flag makes the result
    // false. It includes the extension that was added.
    FFileName = name;
    return !FErrorFlag;
}

// Builds the file in memory and writes it to disk only as the last step, so a refused report
// leaves an existing file as it was. FFileName is not changed.
void TDQReport::SaveToFile(const QString &FileName)
{
    const QString name = WithExtension(FileName, QStringLiteral(".dqf"));
    TMemoryStream stream;
    SaveToStream(&stream);
    // What was written is read back before it replaces the file: a value
    // the reader refuses (set by a script, say) must not leave a template
    // that cannot be opened again.
    TDQReport check;
    check.FPrinter.reset();
    check.FShowErrorMsg = false;
    stream.SetPosition(0);
    try {
        check.LoadFromStream(&stream);
    } catch (const Exception &) {
        // LoadFromStream may raise or may only set the flag; setting it here brings both cases to
        // the single test below.
        check.FErrorFlag = true;
    }
    if (check.FErrorFlag)
        throw EWriteError(QString::fromUtf8("报表没有保存：保存后的文件无法再打开。\r") + check.FErrorMsg);
    stream.SaveToFile(name);
}

// ---------------------------------------------------------------------------
// Template-library file

void TDQReport::SaveTemplate(const QString &FileName, TStrings *Description, TBitmap *Bitmap)
{
    // Stores the description, an optional picture and the page list, without the report header,
    // script or printer name. Unlike in a report file, the version comes before the mark, and
    // LoadTemplateFromStream depends on that.
    const QString name = WithExtension(FileName, QStringLiteral(".dqt"));
    TMemoryStream stream;
    FDocMode = dqdmDesigning;
    DQWriteWord(&stream, DQReportFileVersion);
    DQWriteString(&stream, DQTemplateFileMagic());
    if (Description)
        DQWriteUnicodeMemo(&stream, Description);
    else
        DQWriteUnicodeMemoText(&stream, QString());
    // The page list position is filled in later, as in SaveToStream. Here the loader also uses it
    // to work out the length of the bitmap, which is not stored.
    const int64_t patchAt = stream.Position();
    DQWriteInt32(&stream, 0);
    // A null bitmap and an empty one are saved alike, as a false flag with no picture data behind
    // it.
    const bool hasBitmap = Bitmap && !Bitmap->Empty();
    DQWriteBoolean(&stream, hasBitmap);
    if (hasBitmap)
        Bitmap->SaveToStream(&stream);
    const int64_t pageList = stream.Position();
    stream.SetPosition(patchAt);
    DQWriteInt32(&stream, static_cast<int32_t>(pageList));
    stream.SetPosition(pageList);
    FPages->SaveToStream(&stream);
    stream.SaveToFile(name);
}

// A file that exists under the exact name is preferred, even without an extension; ".dqt" is added
// only when there is no such file and the name has no suffix. Exceptions from reading go to the
// caller.
bool TDQReport::LoadTemplate(const QString &FileName, TStrings *Description, TBitmap *Bitmap)
{
    QString name = FileName;
    if (!QFileInfo(name).isFile() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dqt");
    TMemoryStream file;
    file.LoadFromFile(name);
    return LoadTemplateFromStream(&file, Description, Bitmap);
}

// Always starts at the beginning of the stream. It does not call Clear, so the script and text
// styles are not emptied here first. Foreign or too new files return false; damaged ones are
// flagged and raised again, and either way the caller gets what was read so far.
bool TDQReport::LoadTemplateFromStream(TStream *Source, TStrings *Description, TBitmap *Bitmap)
{
    FErrorFlag = false;
    FErrorMsg.clear();
    FLoadWarnings.clear();
    TStream &stream = *Source;
    stream.SetPosition(0);
    QStringList description;
    TBitmap bitmap;
    // Called on every way out, failures included, so the caller's objects never keep stale
    // content: what could not be read arrives empty. Either pointer may be null.
    auto handOut = [&] {
        if (Description) {
            Description->Clear();
            for (const QString &l : description)
                Description->Add(l);
        }
        if (Bitmap)
            Bitmap->Assign(&bitmap);
    };
    try {
        if (stream.Size() < 4) {
            LoadFailed(QStringLiteral("damaged file: only %1 bytes, too short for a template file").arg(stream.Size()),
                       QString());
            handOut();
            return false;
        }
        const int version = DQReadWord(&stream);
        FReportVersion = static_cast<uint16_t>(version);
        const QString magic = DQReadString(&stream);
        if (magic != DQTemplateFileMagic()) {
            LoadFailed(QStringLiteral("Not Dovetailquire Template File!"), DQLoadStr(47502));
            handOut();
            return false;
        }
        if (version > DQReportFileVersion) {
            LoadFailed(QStringLiteral("unsupported template file version %1 at offset 0 (newest known: %2)")
                           .arg(version)
                           .arg(DQReportFileVersion),
                       DQLoadStr(47345));
            handOut();
            return false;
        }
        if (version >= 65)
            DQReadUnicodeMemo(&stream, description);
        else
            description = DQTextToLines(DQReadAnsiMemo_1(&stream));
        const int64_t at = stream.Position();
        const int32_t pageListAt = DQReadInt32(&stream);
        // The list can start no earlier than behind the four bytes of the position and the one
        // byte of the bitmap flag. With the field at 100, 105 is the lowest value accepted, which
        // also keeps the bitmap length below from turning negative.
        if (pageListAt < at + 5 || pageListAt > stream.Size())
            throw EReadError(QStringLiteral("damaged file at offset %1: page list position %2 outside the file")
                                 .arg(at)
                                 .arg(pageListAt));
        if (DQReadBoolean(&stream)) {
            // The bitmap fills the space up to the page list.
            const int64_t length = pageListAt - stream.Position();
            QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
            stream.ReadBuffer(bytes.data(), length);
            bitmap.LoadFromBytes(bytes);
        }
        // Positions by the stored value and not by how far the bitmap was read, so the pages are
        // found with or without a picture.
        stream.SetPosition(pageListAt);
        FDocMode = dqdmDesigning;
        FPages->LoadFromStream(version, &stream);
    } catch (const Exception &e) {
        // A message recorded earlier is kept; only when there is none does the exception text take
        // its place, prefixed where needed.
        if (!FErrorFlag || FErrorMsg.isEmpty()) {
            FErrorFlag = true;
            FErrorMsg = e.Message().startsWith(u"damaged file") ? e.Message()
                                                                : QStringLiteral("damaged file: ") + e.Message();
        }
        handOut();
        throw;
    }
    handOut();
    return !FErrorFlag;
}

// Loads the other template into a temporary report and moves its objects over page by page. Only
// objects move: the other report's script and settings are dropped with it. If loading raises, no
// object has been moved yet.
void TDQReport::AppendReport(TStream *Stream)
{
    FDocMode = dqdmDesigning;
    Stream->SetPosition(0);
    TDQReport other;
    other.FPrinter.reset();
    other.LoadFromStream(Stream);
    FLoadWarnings += other.FLoadWarnings;
    // Pages are paired by index and surplus ones are ignored: with three pages here and two there,
    // the first two are used, and of those only pairs of the same page class.
    const int common = std::min(FPages->Count(), other.FPages->Count());
    for (int i = 0; i < common; ++i) {
        TDQCustomPage *to = FPages->Pages(i);
        TDQCustomPage *from = other.FPages->Pages(i);
        if (to->ClassType() != from->ClassType())
            continue;
        // In their order; a name this report uses already gets a new one,
        // so that every name still finds one object.
        while (!from->Objects().isEmpty()) {
            // Taking the view off the source list hands it over; left there, it would still belong
            // to a page that goes away with the temporary report. The old parent pointer is
            // cleared because that page no longer lists the view.
            TDQView *v = from->Objects().takeFirst();
            v->FParentPage = nullptr;
            v->NeedCreateName = false;
            // Asked before the view joins its new page, since afterwards the search could find the
            // view itself. Objects moved earlier in this loop count too. Unnamed views are never a
            // clash.
            const bool clash = !v->Name().isEmpty() && FindObject(v->Name());
            v->SetParentPage(to);
            v->SetParentReport(this);
            if (clash)
                v->CreateName(this);
        }
    }
}

// A missing file is passed over without an error, but a file that exists and cannot be loaded
// raises to the caller.
void TDQReport::AppendFromFile(const QString &FileName)
{
    const QString name = WithExtension(FileName, QStringLiteral(".dqf"));
    if (!QFileInfo(name).isFile())
        return;
    TMemoryStream stream;
    stream.LoadFromFile(name);
    AppendReport(&stream);
}

// ---------------------------------------------------------------------------
// Dictionary and expression hooks

void TDQReport::ClearDictionary() { FDictionary->Clear(); }

void TDQReport::LoadReportSettings() { FSaveReportOptions->LoadReportSetting(this); }

// The result tells whether a handler was assigned and called, so that the caller can fall back to
// another way of storing the settings when it is false.
bool TDQReport::CallSettingsHandler(bool aSaving)
{
    const TEvent<TDQReport *> &handler = aSaving ? FOnSaveReportSetting : FOnLoadReportSetting;
    if (!handler)
        return false;
    handler(this);
    return true;
}

// True for every existing page that is not a dialog page, whatever its class. PageSettings is
// stricter and asks for TDQReportPage itself.
bool TDQReport::IsReportPage(int Index) const
{
    TDQCustomPage *page = FPages->Pages(Index);
    return page && !page->IsDialogPage();
}

// For a page that is not a TDQReportPage the result is a default TDQPageSettings, with no sign
// that nothing was read.
TDQPageSettings TDQReport::PageSettings(int Index) const
{
    TDQPageSettings s;
    if (auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(Index))) {
        s.LeftMargin = page->mmMarginLeft();
        s.TopMargin = page->mmMarginTop();
        s.RightMargin = page->mmMarginRight();
        s.BottomMargin = page->mmMarginBottom();
        s.PageBin = page->PageBin();
    }
    return s;
}

// Does nothing for other kinds of page, so values taken from PageSettings can be handed back for
// any page without a test.
void TDQReport::SetPageSettings(int Index, const TDQPageSettings &Value)
{
    auto *page = dynamic_cast<TDQReportPage *>(FPages->Pages(Index));
    if (!page)
        return;
    page->SetmmMarginLeft(Value.LeftMargin);
    page->SetmmMarginTop(Value.TopMargin);
    page->SetmmMarginRight(Value.RightMargin);
    page->SetmmMarginBottom(Value.BottomMargin);
    page->SetPageBin(Value.PageBin);
}

void TDQReport::SaveDictionaryBlock(TStream *Stream) { FDictionary->SaveToStream(Stream); }

void TDQReport::LoadDictionaryBlock(TStream *Stream)
{
    // A damaged block is damage of the whole file.
    FDictionary->ReadStream(Stream, false);
}

// Needs both a current band and a current report page. On false the two output parameters are left
// untouched, so the caller must not read them.
bool TDQReport::CurrentBandData(int &aBandType, TDQDataset *&aDataset)
{
    auto *band = dynamic_cast<TDQBand *>(FBuild.FCurrentBand);
    if (!band || !dynamic_cast<TDQReportPage *>(FBuild.FCurrentPage))
        return false;
    aBandType = int(band->FBandType);
    aDataset = band->DataSet();
    return true;
}

// Gives null when the current page is not a report page or has no master data band, so the result
// needs a test before use.
TDQDataset *TDQReport::PageMasterDataset()
{
    auto *page = dynamic_cast<TDQReportPage *>(FBuild.FCurrentPage);
    TDQBand *master = page ? page->BandByType(dqbtMasterData) : nullptr;
    return master ? master->DataSet() : nullptr;
}

TDQDrawCanvas *TDQReport::DrawCanvas() { return DQDefaultDrawCanvas(); }

// The expression yields a Variant, which is turned into text for callers that want only a string.
QString TDQReport::CalcOPZText(const QString &OPZ) { return VarToStr(FParser->CalcOPZ(OPZ)); }


// Visits the memo views that carry a style name and applies the style of that name again. A memo
// whose style is no longer in the list keeps the look it has.
void TDQReport::ReapplyTextStyles()
{
    for (int i = 0; i < FPages->Count(); ++i)
        for (TDQView *v : FPages->Pages(i)->Objects())
            if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v); memo && !memo->StyleName().isEmpty())
                if (TDQTextStyle *style = FTextStyles->IndexOfName(memo->StyleName()))
                    memo->ApplyStyle(style);
}

// ---------------------------------------------------------------------------
// Prepared-report files

bool TDQReport::ReadPreparedReport(TStream *Stream, bool Append)
{
    // Shared by loading, which replaces the prepared pages, and appending, which adds to them.
    // Failures raised as Exception end here as a message and false, unlike in LoadFromStream, and
    // no box is shown.
    FErrorFlag = false;
    FErrorMsg.clear();
    try {
        if (!(Append ? FEndPages->AppendFromStream(Stream) : FEndPages->LoadFromStream(Stream))) {
            LoadFailed(QStringLiteral("Not Dovetailquire Prepared Report File!"), QString());
            return false;
        }
    } catch (const Exception &e) {
        // A text that already says "damaged" or "unsupported" stands as it is; any other gets a
        // prefix, so the user learns that the file is at fault.
        LoadFailed(e.Message().startsWith(u"damaged") || e.Message().startsWith(u"unsupported")
                       ? e.Message()
                       : QStringLiteral("damaged prepared report: ") + e.Message(),
                   QString());
        return false;
    }
    // Set only after a successful read, since the pages now come from a stream and were not built
    // from this report's template.
    FCanRebuild = false;
    return true;
}

bool TDQReport::LoadPreparedReportFromStream(TStream *Stream) { return ReadPreparedReport(Stream, false); }

// Uses the name exactly as given, without adding an extension. A file that cannot be read is
// reported in a message box and leaves the prepared pages as they were.
bool TDQReport::ReadPreparedFile(const QString &FileName, bool Append)
{
    TMemoryStream stream;
    try {
        stream.LoadFromFile(FileName);
    } catch (const Exception &e) {
        // A missing or unreadable file is said, not passed over silently.
        FErrorFlag = true;
        FErrorMsg = e.Message();
        DQShowMessage(e.Message(), DQLoadStr(47206));
        return false;
    }
    return ReadPreparedReport(&stream, Append);
}

bool TDQReport::LoadPreparedReport(const QString &FileName) { return ReadPreparedFile(FileName, false); }

bool TDQReport::AddPreparedReport(const QString &FileName) { return ReadPreparedFile(FileName, true); }

// The target file is written only after the check below has passed, so a failed save leaves an
// existing file alone.
void TDQReport::SavePreparedReport(const QString &FileName)
{
    TMemoryStream stream;
    FEndPages->SaveToStream(&stream);
    // Written only when it reads back, every page of it: a file that would
    // be refused as damaged is no saved report.
    {
        TDQReport check;
        // Saving has left the stream behind the written data, and the check has to read from the
        // start.
        stream.SetPosition(0);
        if (!check.LoadPreparedReportFromStream(&stream))
            throw EWriteError(QStringLiteral("The prepared report does not read back: %1").arg(check.ErrorMsg));
        try {
            // Goes through the pages themselves, because a load that succeeds does not yet show
            // that every page can be read. The result is not needed; only an exception counts.
            DQDumpEndPages(&check);
        } catch (const Exception &e) {
            throw EWriteError(QStringLiteral("The prepared report does not read back: %1").arg(e.Message()));
        }
    }
    stream.SaveToFile(FileName);
}

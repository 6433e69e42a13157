// The design session's script page: the script text shared with the code
// generator, the event procedures the inspector asks for, and the preview
// and print from the designer with the jump to a script error.
#include "platform/core/Exception.h"
#include "platform/core/Object.h"
#include "platform/core/ScopeGuard.h"
#include "report/designer/CodeGenerator.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/output/PrinterList.h"

namespace {

// What an empty script page shows.
const char *const DQScriptSkeleton = "unit Report;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n"
                                     "procedure Main;\r\nbegin\r\n\r\nend;\r\n\r\nend.\r\n";

} // namespace

// Must run before the other methods here that use FCodeGen, as they do not test it.
// FInAssignScript is shared by both callbacks and SyncCodeGen: while text is copied one way, a
// callback that fires returns at once instead of copying it back.
void TDQDesignSession::InitScriptPage()
{
    FCodeGen = std::make_unique<TDQCodeGenEngine>();
    FCodeGen->OnGetScript = [this](TStrings *Script) {
        if (FInAssignScript)
            return;
        TRestoreValue scope(FInAssignScript, true);
        Script->Clear();
        Script->Assign(&FScript);
    };
    FCodeGen->OnScriptChanged = [this](TDQCodeGenEngine *Sender) {
        if (FInAssignScript)
            return;
        TRestoreValue scope(FInAssignScript, true);
        SetEditorScriptText(Sender->GetScriptText());
    };
}

bool TDQDesignSession::ScriptReadOnly() { return GetDesignerRestrictions().Contains(dqdtDontEditScript); }

void TDQDesignSession::SetEditorScript(TStrings *Value)
{
    if (Value)
        SetEditorScriptText(Value->Text());
}

// Sets no modified mark itself, unlike ScriptEdited, so callers that change the report's script
// must see to that.
void TDQDesignSession::SetEditorScriptText(const QString &Value)
{
    FScript.SetText(Value);
    // Text without a single line is replaced by the skeleton, which then is the session's script
    // and not just what is shown.
    if (FScript.Count() == 0)
        FScript.SetText(QString::fromLatin1(DQScriptSkeleton));
    FCodeGen->Modified();
    if (FWindow)
        FWindow->ShowScriptText();
}

// Takes text typed in the editor. The window already shows it, so it is not sent back as
// SetEditorScriptText does, and the earlier compilation no longer counts.
void TDQDesignSession::ScriptEdited(const QString &Text)
{
    if (ScriptReadOnly())
        return;
    FScript.SetText(Text);
    FCodeGen->Modified();
    SetModified(true);
    FScriptCompiled = false;
}

void TDQDesignSession::SetEditorScriptPos(int Value)
{
    if (Value != FScriptPos) {
        TRestoreValue busy(FInspBusy, true);
        FScriptPos = Value;
    }
    // Runs even when the position is unchanged, so that going to the same procedure again still
    // brings up the script page, tab 0, and shows the caret.
    if (FActiveTab != 0)
        SelectTab(0);
    else if (FWindow)
        FWindow->ShowScriptPage();
    if (FWindow)
        FWindow->ShowScriptCaret(FScriptPos);
}

// Gives the code generator the current text and compiles it, so that the questions asked next
// about names and positions are answered from what the editor holds. An empty script is not
// compiled. An Exception raised here is caught in DefineMethod and RenameMethod and passes through
// the other callers.
void TDQDesignSession::SyncCodeGen()
{
    {
        TRestoreValue scope(FInAssignScript, true);
        FCodeGen->GetScript()->Assign(&FScript);
    }
    FCodeGen->Modified();
    if (FScript.Count() > 0)
        FCodeGen->CompileScript();
}

bool TDQDesignSession::FunctionExists(const QString &Name)
{
    SyncCodeGen();
    return FCodeGen->FunctionExists(Name);
}

// True also when the procedure was there already; its code is then left alone.
bool TDQDesignSession::DefineMethod(const QString &Name, const QString &Header)
{
    try {
        SyncCodeGen();
        if (!FCodeGen->FunctionExists(Name))
            FCodeGen->AddFunctionCode(Name, Header, false, static_cast<const QStringList *>(nullptr));
    } catch (const Exception &) {
        return false;
    }
    return true;
}

void TDQDesignSession::GotoMethod(const QString &Name)
{
    SyncCodeGen();
    if (FCodeGen->FunctionExists(Name))
        SetEditorScriptPos(FCodeGen->GetFunctionPos(Name));
}

void TDQDesignSession::RenameMethod(const QString &OldName, const QString &NewName)
{
    try {
        SyncCodeGen();
        FCodeGen->RenameFunction(OldName, NewName);
    } catch (const Exception &) {
    }
}

void TDQDesignSession::GetMethodsList(const TTypeInfo *EventType, TStrings *List)
{
    if (!List)
        return;
    SyncCodeGen();
    // The names are added to what List already holds.
    for (const QString &name : FCodeGen->MethodsFor(EventType))
        List->Add(name);
}

QString TDQDesignSession::ScriptFieldText(const QString &Field)
{
    QString name = Field;
    // Only one outer pair of brackets is removed, and quotes are doubled as a Pascal string needs:
    // [Customer's Name] becomes GetValue('Customer''s Name').
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    name.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("GetValue('") + name + QStringLiteral("')");
}

// ---------------------------------------------------------------------------
// Preview and print

int DQScriptErrorLine(const QString &Message)
{
    const qsizetype at = Message.indexOf(QLatin1String("on line "));
    if (at < 0)
        return -1;
    const qsizetype from = at + 8;
    const qsizetype colon = Message.indexOf(u':', from);
    bool ok = false;
    const int line = Message.mid(from, colon < 0 ? -1 : colon - from).trimmed().toInt(&ok);
    return ok && line > 0 ? line : -1;
}

// Runs a build with the designer's page detached, then shows the page again. Returns the message
// of an Exception from Run, or an empty string. Since it is caught here, the document mode,
// Restore and the selection are seen to after a failure too.
QString TDQDesignSession::RunReportFromDesigner(const std::function<void()> &Run, const std::function<void()> &Restore)
{
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    // The selection is put back once the page shows again: a build does
    // not change what the user had chosen. The build reloads the template,
    // so the objects are found again by their place on the page and their
    // name.
    struct TKept
    {
        int Index;
        QString Name;
    };
    QList<TKept> kept;
    int keptFirst = -1;
    for (TDQView *v : FSelection.Views()) {
        // The first selected object has a role of its own, so its place in the list is kept as
        // well.
        if (v == FSelection.First())
            keptFirst = int(kept.size());
        kept.append({int(PageObjects().indexOf(v)), v->GetName()});
    }
    UnSelectAll();
    Page = nullptr;
    FBusy = FInspBusy = true;
    FReport->FDocMode = dqdmPreviewing;
    FScriptError.clear();
    if (FWindow)
        FWindow->ShowScriptError(QString());
    QString failure;
    try {
        // A read-only script is not handed over, and the report builds with the one it has.
        if (!ScriptReadOnly())
            FReport->Script()->Assign(&FScript);
        if (FInspector)
            FInspector->ClearObjects();
        FReport->SetPreview(nullptr);
        Run();
    } catch (const Exception &e) {
        failure = e.Message();
    }
    FReport->FDocMode = dqdmDesigning;
    FReport->Build().Flag_PrintBackGroundPicture = false;
    if (Restore)
        Restore();
    FInspBusy = FBusy = false;
    if (FCurPageEditor)
        FCurPageEditor->Editor_EnableDraw();
    const int page = FCurPage;
    // Set to -1 first, so that SetCurPage is given a number different from the current one.
    FCurPage = -1;
    SetCurPage(page);
    if (!kept.isEmpty()) {
        {
            // The batch ends with this block, before the editor works out the multiple selection
            // below.
            TDQSelection::TBatch batch(FSelection);
            const QList<TDQView *> &objects = PageObjects();
            for (int i = 0; i < kept.size(); ++i) {
                // An index outside the list, such as the -1 of an object that was not found, gives
                // null here, and the search by name follows. An object without a name can be found
                // by its place only.
                TDQView *v = objects.value(kept[i].Index);
                if (!v || v->GetName().compare(kept[i].Name, Qt::CaseInsensitive) != 0) {
                    v = nullptr;
                    for (TDQView *o : objects)
                        if (o && !kept[i].Name.isEmpty() && o->GetName().compare(kept[i].Name, Qt::CaseInsensitive) == 0) {
                            v = o;
                            break;
                        }
                }
                FSelection.Select(v);
                if (i == keptFirst)
                    FSelection.SetFirst(v);
            }
        }
        if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get())) {
            editor->Mouse().GetMultipleSelected();
            editor->Editor_RedrawPage();
        }
    }
    if (FCurPageEditor)
        FCurPageEditor->Editor_SelectionChanged(true);
    if (!failure.isEmpty() && FPrompts)
        FPrompts->ShowError(failure);
    return failure;
}

void TDQDesignSession::PreviewReport()
{
    // A build would replace the prepared page being edited.
    if (!FReport || IsPreviewDesign || GetDesignerRestrictions().Contains(dqdrDontPreviewReport))
        return;
    // These are changed for the preview and put back by the second function below, which runs
    // after a failed build too.
    const bool modalPreview = FReport->FModalPreview;
    const bool threadPrepare = FReport->FThreadPrepareReport;
    const bool modified = GetModified();
    FReport->FModalPreview = true;
    // The build finishes before the preview returns, so that its error is
    // known here.
    FReport->FThreadPrepareReport = false;
    // An error left from an earlier run would otherwise be taken for one of this build.
    FReport->FErrorFlag = false;
    FReport->FErrorMsg.clear();
    RunReportFromDesigner([this] { FReport->ShowReport(); },
                          [&] {
                              FReport->FModalPreview = modalPreview;
                              FReport->FThreadPrepareReport = threadPrepare;
                              SetModified(modified);
                          });

    const QString message = FReport->FErrorMsg;
    if (!FReport->FErrorFlag || !message.startsWith(QLatin1String("Script Error:")))
        return;
    // Drops the 13 characters of "Script Error:". This must come after the run, which clears
    // FScriptError.
    FScriptError = message.mid(13).trimmed();
    SelectTab(0);
    if (FWindow)
        FWindow->ShowScriptError(FScriptError);
    // A message without a readable line number leaves the caret where it is.
    const int line = DQScriptErrorLine(message);
    if (line < 1)
        return;
    if (FWindow)
        FWindow->MarkScriptErrorLine(line);
    int pos = 0;
    for (int i = 0; i < line - 1 && i < FScript.Count(); ++i)
        pos += int(FScript.Strings(i).size()) + 2;
    SetEditorScriptPos(pos);
}

void TDQDesignSession::PrintFromDesigner()
{
    if (!FReport || IsPreviewDesign || DQPrinters()->Count() <= 1)
        return;
    // No settings need to be put back here. A failure is shown by RunReportFromDesigner, without a
    // jump to the script line.
    RunReportFromDesigner([this] { FReport->PrintReport(); });
}

// The design session's data commands of the report menu: the report data
// dialog, the dictionary editor (also on its variables or styles page
// alone), and importing, merging and exporting dictionary files.
#include <QDir>
#include <QFileInfo>
#include <functional>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"

// Runs the report menu's data commands through callbacks and prompts that the user interface
// supplies. A command gives false when there is no report, when its dialog or the prompts are not
// supplied, or when the user backs out. The dictionary dialogs share one helper that also checks
// the restrictions, marks the report modified and refreshes the page editor. Import and export ask
// for a file name instead and show failures through the prompts.
bool TDQDesignSession::EditReportData()
{
    if (!FReport || !Dialogs.ReportData)
        return false;
    if (!Dialogs.ReportData(FReport, DQ_Dsg_LastDataSet))
        return false;
    SetModified(true);
    return true;
}

namespace {

bool DQRunDictionaryDialog(TDQDesignSession &Session, TDQReport *Report,
                           const std::function<bool(TDQReport *)> &Dialog)
{
    // One restriction, dqdrDontEditVariables, blocks the whole dictionary editor, its styles page
    // included. An empty std::function counts as a dialog that was not supplied.
    if (!Report || !Dialog || Session.GetDesignerRestrictions().Contains(dqdrDontEditVariables))
        return false;
    if (!Dialog(Report))
        return false;
    Session.SetModified(true);
    Session.AfterChange();
    return true;
}

} // namespace

bool TDQDesignSession::EditDictionary() { return DQRunDictionaryDialog(*this, FReport, Dialogs.Dictionary); }
bool TDQDesignSession::EditVariables() { return DQRunDictionaryDialog(*this, FReport, Dialogs.Variables); }
bool TDQDesignSession::EditStyles() { return DQRunDictionaryDialog(*this, FReport, Dialogs.Styles); }

bool TDQDesignSession::ImportDictionary(bool Merge)
{
    if (!FReport || !FPrompts || GetDesignerRestrictions().Contains(dqdrDontEditVariables))
        return false;
    QString name;
    const QString dir = DQDesignerComponent() ? DQDesignerComponent()->OpenDir : QString();
    if (!FPrompts->OpenFileName(DQLoadStr(47215) + QStringLiteral(" (*.dqd)|*.dqd"), dir, name) || name.isEmpty())
        return false;
    // Checked before the dictionary is touched, so a mistyped name leaves it as it was.
    if (!QFileInfo(name).isFile())
        return false;
    TDQDictionary *dictionary = FReport->Dictionary();
    const bool ok = Merge ? dictionary->MergeFromFile(name) : dictionary->LoadFromFile(name);
    // The file name stands in when the dictionary gives no error text, so the message is never
    // blank.
    if (!ok && FPrompts)
        FPrompts->ShowError(dictionary->LastError().isEmpty() ? name : dictionary->LastError());
    return ok;
}

bool TDQDesignSession::ExportDictionary()
{
    if (!FReport || !FPrompts || GetDesignerRestrictions().Contains(dqdrDontEditVariables))
        return false;
    // The document's file name, in the component's SaveDir when it names
    // one.
    QString name = FCurDocName;
    // With SaveDir "/out" and the document "/docs/Sales.rpt" the prompt is offered
    // "/out/Sales.rpt"; the extension is changed after the user has answered.
    if (DQDesignerComponent() && !DQDesignerComponent()->SaveDir.isEmpty())
        name = QDir(DQDesignerComponent()->SaveDir).filePath(QFileInfo(name).fileName());
    int type = 1;
    if (!FPrompts->SaveFileName(DQLoadStr(47215) + QStringLiteral(" (*.dqd)|*.dqd"), QStringLiteral("*.dqd"), name,
                                type) ||
        name.isEmpty())
        return false;
    const QFileInfo info(name);
    // Whatever extension was chosen becomes dqd: "Sales.v2.rpt" turns into "Sales.v2.dqd" because
    // suffix() is the part after the last dot, and "Sales" becomes "Sales.dqd".
    name = info.suffix().isEmpty() ? name + QStringLiteral(".dqd")
                                   : name.left(name.size() - info.suffix().size()) + QStringLiteral("dqd");
    try {
        FReport->Dictionary()->SaveToFile(name);
    } catch (const Exception &e) {
        FPrompts->ShowError(e.Message());
        return false;
    }
    return true;
}

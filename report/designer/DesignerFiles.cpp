// The file commands of the design session: the document name and title,
// Save, Save as, the unsaved-changes question, the close question, Open
// and the recent-file list.
#include <QFileInfo>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/NewReportList.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"

namespace {

// Cap on the stored recent-file list. DQLoadDesignerSettings reads back at most nine entries with
// a bound of its own, so raising this number alone would lose the extra files when the settings
// are next loaded.
constexpr int DQMaxOpenFiles = 9;

// Description and pattern are separated by a bar. The closing bar lets FileSaveAs append the
// template-library filter directly as the second type.
QString ReportFilter() { return DQLoadStr(47213) + QStringLiteral(" (*.dqf)|*.dqf|"); }

} // namespace

// Keeps the session's name, the report's own file name and the window title in step, so a rename
// should go through here. With the caption "Designer", a report titled "Sales" and the name
// "a.dqf", the title becomes "Designer - Sales(a.dqf)"; without a report title it is "Designer -
// a.dqf".
void TDQDesignSession::SetCurDocName(const QString &Name)
{
    FCurDocName = Name;
    if (FReport)
        FReport->FFileName = Name;
    const QString title = FReport ? FReport->ReportInfo.Title : QString();
    FTitle = FCaption + QStringLiteral(" - ") + (title.isEmpty() ? Name : title + u'(' + Name + u')');
    if (FWindow)
        FWindow->SetTitle(FTitle);
}

// A new document is recognised only by its name matching the string-table text, ignoring case;
// FileSave then asks for a file name instead of writing to this one.
bool TDQDesignSession::Untitled() const { return FCurDocName.compare(DQLoadStr(47209), Qt::CaseInsensitive) == 0; }

bool TDQDesignSession::FileSave()
{
    // PostInspectorEdit comes last, so a value still being typed is posted only when saving is
    // possible at all; if it is refused, nothing is saved.
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontSaveReport) || !PostInspectorEdit())
        return false;
    // The session edits its own copy of the script, so it has to reach the report before a handler
    // or SaveToFile stores it.
    FReport->Script()->Assign(&FScript);
    bool result = false;
    // Set before the handler runs and tested after it: if it is cleared during the call and the
    // handler reports nothing saved, the built-in save is skipped and the result is false.
    UseDefaultSave = true;
    bool handled = false;
    if (DQDesignerComponent() && DQDesignerComponent()->OnSaveReport) {
        QString name = FCurDocName;
        bool saved = true;
        DQDesignerComponent()->OnSaveReport(FReport, name, false, saved);
        if (saved) {
            SetModified(false);
            SetCurDocName(name);
            result = handled = true;
        }
    }
    if (!handled && UseDefaultSave) {
        if (!Untitled()) {
            try {
                FReport->SaveToFile(FCurDocName);
            } catch (const Exception &e) {
                // The file is as it was; the changes are still unsaved.
                if (FPrompts)
                    FPrompts->ShowError(e.Message());
                return false;
            }
            SetModified(false);
            SetOpenFileMenuItems(FCurDocName);
            result = true;
        } else {
            result = FileSaveAs();
        }
    }
    if (result) {
        // A successful save also ends the undo history, whichever route it took, including a true
        // result from FileSaveAs.
        FHistory.Clear();
    }
    return result;
}

bool TDQDesignSession::FileSaveAs()
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontSaveReport) || !PostInspectorEdit())
        return false;
    FReport->Script()->Assign(&FScript);
    bool result = false;
    // The same handler as in FileSave, told by the true argument that a new name is wanted. If it
    // reports nothing saved, the built-in dialog follows.
    if (DQDesignerComponent() && DQDesignerComponent()->OnSaveReport) {
        QString name = FCurDocName;
        bool saved = true;
        DQDesignerComponent()->OnSaveReport(FReport, name, true, saved);
        if (saved) {
            SetModified(false);
            SetCurDocName(name);
            FHistory.Clear();
            return true;
        }
    }
    if (!FPrompts)
        return false;
    QString name = FCurDocName;
    int type = 1;
    // The template-library type is offered when there is a dialog for its
    // description and picture.
    const QString filter = Dialogs.SaveTemplate ? ReportFilter() + DQTemplateLibraryFilter() : ReportFilter();
    if (!FPrompts->SaveFileName(filter, QStringLiteral("*.dqf"), name, type) || name.isEmpty())
        return false;
    // Type 2 exists only when the template filter was appended above, so both conditions are
    // tested before the name goes to the template route with its suffix unchanged.
    if (type == 2 && Dialogs.SaveTemplate)
        return SaveAsTemplate(name);
    // The stored suffix is always dqf: "sales" becomes "sales.dqf", and "sales.txt" keeps its
    // first six characters, dot included, and becomes "sales.dqf".
    const QFileInfo info(name);
    name = info.suffix().isEmpty() ? name + QStringLiteral(".dqf")
                                   : name.left(name.size() - info.suffix().size()) + QStringLiteral("dqf");
    try {
        FReport->SaveToFile(name);
    } catch (const Exception &e) {
        FPrompts->ShowError(e.Message());
        return false;
    }
    result = true;
    // The name changes only after the write succeeded, so a failed save leaves the document under
    // its old name and still modified.
    SetCurDocName(name);
    SetOpenFileMenuItems(name);
    if (result) {
        SetModified(false);
        FHistory.Clear();
    }
    return result;
}

// True means the caller may go on and replace the document. Yes depends on FileSave succeeding, so
// a failed or cancelled save stops the caller too. No leaves the modified flag set. Without
// prompts the answer counts as Cancel, which keeps unsaved changes from being dropped unasked.
bool TDQDesignSession::AskSaveChanges()
{
    if (!GetModified())
        return true;
    const TDQDesignerAnswer answer =
        FPrompts ? FPrompts->AskYesNoCancel(DQLoadStr(47006), DQLoadStr(47306) + u' ' + DQLoadStr(47336) + u' ' +
                                                                 QFileInfo(FCurDocName).fileName() + u'?')
                 : dqanCancel;
    if (answer == dqanCancel)
        return false;
    if (answer == dqanYes)
        return FileSave();
    return true;
}

bool TDQDesignSession::FormClose()
{
    // caNone 0, caHide 1 (the designer runs modally: closing hides it).
    int action = 1;
    if (DQDesignerComponent() && DQDesignerComponent()->OnClose)
        DQDesignerComponent()->OnClose(nullptr, action);
    // Only 0 from the handler refuses the close; with no handler the preset 1 lets it through.
    return action != 0;
}

// Returns whether the window may close. ModalResult is 1 when changes were kept and 2 when they
// were declined; it stays as the caller set it when closing is refused or nothing changed at all.
bool TDQDesignSession::CloseQuery(int &ModalResult)
{
    // What the inspector shows typed is a change like any other.
    if (!PostInspectorEdit())
        return false;
    if (!GetModified()) {
        // Prepared pages stored on the way still count as a change.
        if (IsPreviewDesign && FPreparedStored) {
            AnswerChanged(true);
            ModalResult = 1;
        }
        return true;
    }
    FReport->Script()->Assign(&FScript);
    TDQDesignerAnswer answer;
    const bool editingPrepared = IsPreviewDesign || IsPreviewDesignReport;
    if (editingPrepared) {
        // With AutoSave, an edited prepared page is stored without a question; a report opened
        // from the preview for design is still asked about.
        if (IsPreviewDesign && AutoSave)
            answer = dqanYes;
        else
            answer = FPrompts ? FPrompts->AskYesNoCancel(DQLoadStr(47006), DQLoadStr(47306) + u'?') : dqanCancel;
    } else {
        answer = FPrompts ? FPrompts->AskYesNoCancel(DQLoadStr(47006), DQLoadStr(47306) + u' ' + DQLoadStr(47336) +
                                                                           u' ' + QFileInfo(FCurDocName).fileName() +
                                                                           u'?')
                          : dqanCancel;
    }
    switch (answer) {
    case dqanYes:
        if (editingPrepared) {
            // The edited objects go back into their prepared page.
            StorePreparedPage();
            SetModified(false);
            AnswerChanged(true);
            ModalResult = 1;
            return true;
        }
        // A failed save, or a Save as the user cancelled, keeps the designer open with its
        // changes.
        if (!FileSave())
            return false;
        AnswerChanged(true);
        ModalResult = 1;
        return true;
    case dqanNo:
        // The edits of the page shown are dropped: only pages stored on
        // the way changed the prepared report.
        if (IsPreviewDesign)
            AnswerChanged(FPreparedStored);
        ModalResult = 2;
        return true;
    case dqanCancel:
        break;
    }
    return false;
}

bool TDQDesignSession::OpenFile(const QString &Name)
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontLoadReport))
        return false;
    // Asked before the load handler runs, because that handler may already replace the contents of
    // the report.
    if (!AskSaveChanges())
        return false;
    QString name = Name;
    bool opened = false;
    if (DQDesignerComponent() && DQDesignerComponent()->OnLoadReport)
        DQDesignerComponent()->OnLoadReport(FReport, name, opened);
    if (!opened) {
        if (name.isEmpty()) {
            const QString dir = DQDesignerComponent() ? DQDesignerComponent()->OpenDir : QString();
            if (!FPrompts || !FPrompts->OpenFileName(DQLoadStr(47213) + QStringLiteral("|*.dqf;*.rls"), dir, name) ||
                name.isEmpty())
                return false;
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".dqf");
        }
        if (!QFileInfo(name).isFile())
            return false;
        // A damaged file must not cost the report being designed: it is
        // kept and put back when the load fails.
        TMemoryStream saved;
        // After the answer No the flag is still true, so putting it back on failure leaves the old
        // changes marked as unsaved.
        const bool wasModified = GetModified();
        const QString oldFile = FReport->FileName();
        FReport->SaveToStream(&saved);
        FInspBusy = true;
        // Both page pointers are dropped before the load, so that neither refers to a page of the
        // contents being replaced.
        Page = nullptr;
        FReport->Build().FCurrentPage = nullptr;
        FReport->FErrorFlag = false;
        FReport->FErrorMsg.clear();
        bool ok = false;
        QString error;
        try {
            ok = FReport->LoadFromFile(name);
            // A false result and an exception are both brought down to an error text here, so one
            // rollback below serves them both.
            if (!ok)
                error = FReport->FErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(name) : FReport->FErrorMsg;
        } catch (const Exception &e) {
            error = e.Message();
        }
        FInspBusy = false;
        if (!ok) {
            // Writing left the stream at its end; it must be rewound before it can be read back.
            // The report is whole again before the message appears.
            saved.SetPosition(0);
            FReport->LoadFromStream(&saved);
            FReport->FFileName = oldFile;
            SetModified(wasModified);
            FReport->FErrorFlag = false;
            FReport->FErrorMsg.clear();
            FReport->FDocMode = dqdmDesigning;
            SetCurPage(FCurPage);
            if (FPrompts)
                FPrompts->ShowError(error);
            return false;
        }
        opened = true;
        // Object records the load had to skip: said once, the rest is open.
        if (FPrompts && !FReport->LoadWarnings().isEmpty())
            FPrompts->ShowError(FReport->LoadWarnings().join(u'\n'));
    }
    FReport->FDocMode = dqdmDesigning;
    CreateDefaultPage();
    if (DQDesignerComponent() && DQDesignerComponent()->OnAfterLoadReport)
        DQDesignerComponent()->OnAfterLoadReport(FReport);
    SetCurDocName(name);
    // No old tab index is carried over into the new report. Tab 0 is the script page, so 1 shows
    // the first report page.
    FCurPage = -1;
    SetCurPage(1);
    SetOpenFileMenuItems(name);
    SetObjectsID();
    FScriptError.clear();
    if (FWindow)
        FWindow->ShowScriptError(QString());
    SetEditorScriptText(FReport->Script()->Text());
    FHistory.Clear();
    // Comes after the default page, the object IDs and the script text are set, so a change
    // flagged by those steps does not leave a freshly opened report modified.
    SetModified(false);
    EnableControls();
    return true;
}

// Moves a file to the front of the list and refreshes the menu; an empty name only refreshes it.
// Choosing c from a, b, c gives c, a, b, because the old entry is removed before the new one goes
// in front.
void TDQDesignSession::SetOpenFileMenuItems(const QString &Name)
{
    QStringList &files = FSettings.OpenFiles;
    if (!Name.isEmpty()) {
        // Kept absolute, so that an item opens the same file whatever the
        // working folder is when it is chosen.
        const QString name = QFileInfo(Name).absoluteFilePath();
        for (int i = 0; i < files.size(); ++i)
            if (files[i].compare(name, Qt::CaseInsensitive) == 0) {
                files.removeAt(i);
                break;
            }
        files.prepend(name);
        while (files.size() > DQMaxOpenFiles)
            files.removeLast();
    }
    if (FWindow) {
        // The component's count limits only what is shown: with a count of 4 and nine files
        // stored, four are listed and all nine stay in the settings. A negative count shows none.
        const int shown =
            DQDesignerComponent() ? std::min<int>(DQDesignerComponent()->OpenFileCount(), files.size()) : files.size();
        FWindow->ShowRecentFiles(files.mid(0, std::max(shown, 0)));
    }
}

void TDQDesignSession::OpenRecentFile(int Index)
{
    if (Index < 0 || Index >= FSettings.OpenFiles.size())
        return;
    // A file moved or deleted since leaves everything as it is.
    const QString name = FSettings.OpenFiles[Index];
    // The name is a copy, not a reference into the list: OpenFile reorders that list while it
    // still uses the name.
    if (QFileInfo(name).isFile())
        OpenFile(name);
}

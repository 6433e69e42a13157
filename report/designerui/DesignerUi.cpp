/*
 * Joins the design session to real windows, dialogs and the clipboard. DQCreateDesignSession
 * builds the session and its form, fills the session's Dialogs with callbacks that open the
 * editors over that form, and finally moves the form into the session. The prompts and the
 * clipboard class pass the session's requests on to the services behind DQUi(). DQAddDesignerUi
 * and DQProgramWindowHost put the factories into a host, from which a session can be made when a
 * designer is wanted.
 */
#include "report/designerui/DesignerUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "platform/widgets/UiServices.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/InspectorLink.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/designerui/BandChooserDialog.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/InspectorWindow.h"
#include "report/designerui/NewReportDialog.h"
#include "report/engine/DQReport.h"
#include "report/inspector/InspForm.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FindReplaceForm.h"
#include "report/objeditui/MemoEditor.h"
#include "report/objeditui/ObjectEditors.h"
#include "report/objeditui/PictureEditor.h"
#include "report/objeditui/ReportDataForm.h"
#include "report/ui/PageSetup.h"
#include "report/ui/ReportUi.h"

// An answer other than yes or no counts as cancel, so a result not foreseen here never passes for
// a decision.
TDQDesignerAnswer TDQDesignerPrompts::AskYesNoCancel(const QString &Caption, const QString &Text)
{
    switch (DQMessageBox(Text, Caption, mtConfirmation, mbYes | mbNo | mbCancel, FParent)) {
    case mrYes:
        return dqanYes;
    case mrNo:
        return dqanNo;
    default:
        return dqanCancel;
    }
}

TDQDesignerAnswer TDQDesignerPrompts::AskYesNo(const QString &Caption, const QString &Text)
{
    return DQMessageBox(Text, Caption, mtConfirmation, mbYes | mbNo, FParent) == mrYes ? dqanYes : dqanNo;
}

// Turns a filter of descriptions and patterns separated by bars into Qt's form:
// "Text|*.txt;*.csv|All (*.*)|*.*" becomes "Text (*.txt *.csv);;All (*.*)". A description that
// already has a bracket is taken as it stands, and its separate pattern is not used.
QString DQQtFileFilter(const QString &Filter)
{
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    // The parts are read in pairs, so a last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed(), pattern = parts[i + 1].trimmed();
        if (desc.isEmpty() && pattern.isEmpty())
            continue;
        out << (desc.contains(u'(') ? desc : desc + QStringLiteral(" (") + QString(pattern).replace(u';', u' ') + u')');
    }
    return out.join(QStringLiteral(";;"));
}

bool TDQDesignerPrompts::SaveFileName(const QString &Filter, const QString &, QString &FileName, int &FilterIndex)
{
    // Set before the dialog opens, so the caller has a valid index, counted from 1, after a cancel
    // too.
    FilterIndex = 1;
    if (!DQUi().FileDialogs->SaveFile(FParent, QString(), DQQtFileFilter(Filter), FileName))
        return false;
    FilterIndex = DQFilterIndexOf(Filter, FileName);
    return true;
}

int DQFilterIndexOf(const QString &Filter, const QString &FileName)
{
    // The file dialogs report no chosen type: the chosen name's extension
    // tells it, the first type when no pattern matches.
    const QStringList parts = Filter.split(u'|');
    // Patterns stand at the odd positions, and type counts the pairs from 1. With
    // "A|*.txt|B|*.csv;*.tsv" the name x.tsv matches at i = 3, which is type 2. If two types share
    // a pattern, the earlier one wins.
    for (int i = 1, type = 1; i < parts.size(); i += 2, ++type)
        for (const QString &pattern : parts[i].split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            // Dropping the star leaves the extension with its dot, so "*.txt" fits a.TXT but not a
            // name that merely ends in txt. The length test keeps out a bare "*.", which would fit
            // names ending in a dot.
            if (p.startsWith(QStringLiteral("*.")) && p.size() > 2 && FileName.endsWith(p.mid(1), Qt::CaseInsensitive))
                return type;
        }
    return 1;
}

// FileName carries the start folder in and the chosen name out, so the value the caller had in it
// is overwritten even if the user cancels.
bool TDQDesignerPrompts::OpenFileName(const QString &Filter, const QString &InitialDir, QString &FileName)
{
    // The dialog starts in the folder a name ending in a separator gives.
    FileName = InitialDir.isEmpty() ? QString() : QDir(InitialDir).absolutePath() + u'/';
    return DQUi().FileDialogs->OpenFile(FParent, QString(), DQQtFileFilter(Filter), FileName);
}

void TDQDesignerPrompts::ShowError(const QString &Text) { DQMessageBox(Text, QString(), mtError, mbOK, FParent); }

namespace {

// Reading and writing both take the type name from here, so they agree. A format called A_B would
// become application/x-a-b.
QString ClipboardMime() { return QStringLiteral("application/x-") + DQDesignerClipboardFormat().toLower().replace(u'_', u'-'); }

} // namespace

bool TDQDesignerClipboard::HasObjects() { return DQUi().Clipboard->HasFormat(ClipboardMime()); }
QByteArray TDQDesignerClipboard::Objects() { return DQUi().Clipboard->Data(ClipboardMime()); }
void TDQDesignerClipboard::SetObjects(const QByteArray &Data) { DQUi().Clipboard->SetData(ClipboardMime(), Data); }
QString TDQDesignerClipboard::Text() { return DQUi().Clipboard->Text(); }
void TDQDesignerClipboard::SetText(const QString &Text) { DQUi().Clipboard->SetText(Text); }

namespace {

// The find-and-replace window's view of the session: the page shown, the
// selection, the text editor, and a replace as one undo step.
class TDQFindHost : public IDQFindReplaceHost
{
public:
    explicit TDQFindHost(TDQDesignSession *Session) : FSession(Session) {}
    QList<TDQView *> FindPageObjects() override { return FSession->PageObjects(); }
    void FindShowObject(TDQView *View) override
    {
        // There may be no page editor, and then nothing is selected.
        if (TDQCustomPageEditor *editor = FSession->PageEditor())
            editor->Editor_SelectObject(View->GetName());
    }
    void FindEditText(TDQView *View) override
    {
        // ShowEditor is given no object, so the view is selected first. On a page whose editor is
        // not a TDQReportPageEditor the cast gives null and only the selection happens.
        FindShowObject(View);
        if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor()))
            editor->ShowEditor();
    }
    void FindBeforeReplace(const QList<TDQView *> &Objects) override
    {
        // Has to run before the texts change, since the undo step must record the objects as they
        // were. The report is marked as modified even when undo is off.
        if (FSession->CurrentPage() && DQUndoEnabled()) {
            FSession->History().AddStep(TDQUndoAction::Change, Objects);
        }
        FSession->SetModified(true);
    }
    void FindAfterReplace() override
    {
        FSession->SetModified(true);
        FSession->AfterChange();
        if (IDQDesignerWindow *window = FSession->Window())
            window->RedrawPage();
        FSession->EnableControls();
    }

private:
    TDQDesignSession *FSession;
};

// Keeps the helpers that the session and its dialogs use through plain pointers, so that they live
// as long as the session does.
class TDQUiDesignSession : public TDQDesignSession
{
public:
    std::unique_ptr<TDQDesignerPrompts> OwnPrompts;
    TDQDesignerClipboard OwnClipboard;
    // Stays declared before FindForm: members are destroyed in reverse order, and the form is made
    // with a plain pointer to this host.
    std::unique_ptr<TDQFindHost> FindHost;
    // Made on first use and kept: closing the window only hides it.
    std::unique_ptr<TDQFindReplaceForm> FindForm;
    // The memo text editor: made on first use, a child of the designer
    // window, so it goes with it.
    QPointer<TDQEditorForm> MemoForm;
};

// Used in both directions by RunPageSetup, so a field missing here would neither reach the dialog
// nor come back from it.
void CopySetting(TDQPageSetting &To, const TDQPageSetting &From)
{
    To.Title = From.Title;
    To.PageName = From.PageName;
    To.SetPageOr(From.PageOr());
    To.PageSize = From.PageSize;
    To.PageWidth = From.PageWidth;
    To.PageHeight = From.PageHeight;
    To.PageBin = From.PageBin;
    To.PrintBackGroundPicture = From.PrintBackGroundPicture;
    To.PrintToPrevPage = From.PrintToPrevPage;
    To.ScaleFrameWidth = From.ScaleFrameWidth;
    To.UnlimitedHeight = From.UnlimitedHeight;
    To.ApplyToAllPages = From.ApplyToAllPages;
    To.DoublePass = From.DoublePass;
    To.PrinterName = From.PrinterName;
    To.ColorPrint = From.ColorPrint;
    To.NewPageAfterPrint = From.NewPageAfterPrint;
    To.ConvertNulls = From.ConvertNulls;
    To.Duplex = From.Duplex;
    for (int i = 0; i < 5; ++i)
        To.SetValue(i, From.GetValue(i));
    To.SetColCount(From.ColCount());
}

bool RunPageSetup(TDQReport *Report, TDQPrinter *Printer, TDQPageSetting &Setting, bool &PagePerPage)
{
    // The form edits its own copy of the settings. Setting and PagePerPage are written only after
    // an OK, so a cancel leaves both as they were.
    TDQPageSetupForm form;
    form.SetCurReport(Report);
    form.FCurPrinter = Printer;
    CopySetting(*form.PageSetting(), Setting);
    form.chkPageMode->setChecked(PagePerPage);
    if (!form.Execute())
        return false;
    CopySetting(Setting, *form.PageSetting());
    PagePerPage = form.chkPageMode->isChecked();
    return true;
}

} // namespace

std::unique_ptr<TDQDesignSession> DQCreateDesignSession()
{
    auto session = std::make_unique<TDQUiDesignSession>();
    auto form = std::make_unique<TDQDesignerForm>(session.get());
    session->OwnPrompts = std::make_unique<TDQDesignerPrompts>(form.get());
    session->SetPrompts(session->OwnPrompts.get());
    session->SetClipboard(&session->OwnClipboard);
    session->Dialogs.PageSetup = RunPageSetup;
    // The callbacks hold the form's plain address, which stays the same when the form is moved
    // into the session at the end.
    session->Dialogs.ObjectEditor = [window = form.get()](TDQView *View) {
        return DQEditObject(View, window) == mrOk;
    };
    session->Dialogs.EditorWindow = [session = session.get(), window = form.get()]() -> QObject * {
        // The QPointer is null before the first use and again once the form has been deleted, so
        // in both cases a new one is made.
        if (!session->MemoForm)
            session->MemoForm = new TDQEditorForm(window);
        return session->MemoForm.data();
    };
    session->Dialogs.MemoEditor = [session = session.get()](TDQView *View) {
        // The cast relies on EditorWindow returning a TDQEditorForm; a callback put in its place
        // has to do the same.
        auto *editor = static_cast<TDQEditorForm *>(session->Dialogs.EditorWindow());
        return editor->ShowEditor(View) == mrOk;
    };
    session->Dialogs.DisplayFormatEditor = [window = form.get()](TDQView *View) {
        return DQEditDisplayFormat(View, window) == mrOk;
    };
    session->Dialogs.PictureEditor = [window = form.get()](TDQView *View) {
        return TDQPictureEditorForm(window).ShowEditor(View) == mrOk;
    };
    session->Dialogs.CalcMemoEditor = [window = form.get()](TDQView *View) {
        return TDQCalcMemoEditorForm(window).ShowEditor(View) == mrOk;
    };
    session->Dialogs.FontDialog = [window = form.get()](TFont &Font) {
        // Without a font service the answer is false, the same as when no font was chosen.
        return DQUi().FontDialog && DQUi().FontDialog->ChooseFont(window, Font);
    };
    session->Dialogs.ExpressionBuilder = [session = session.get(), window = form.get()](QString &Expression) {
        return DQGetExpression(QString(), Expression, window, false, session->Report());
    };
    session->Dialogs.BandChooser = [window = form.get()](const TDQBandChoice &Choice, int &Kind) {
        return DQRunBandChooser(window, Choice, Kind);
    };
    session->Dialogs.FrameEditor = [window = form.get()](TDQView *View) {
        return TDQFormFrameProp(window).ShowEditor(View) == mrOk;
    };
    // The dictionary editor whole (0), on its variables page (1) or on its
    // styles page (2).
    const auto dictionaryDialog = [session = session.get(), window = form.get()](int Pages) {
        // Pages is captured by value because the returned callback outlives this call.
        return [session, window, Pages](TDQReport *Report) {
            // Changed styles reach the text objects: those of the page shown are
            // one undo step. An OK that changed nothing is no change at all.
            const QList<TDQView *> objects = session->CurrentPage() ? session->PageObjects() : QList<TDQView *>();
            // The records and the undo step are taken before the dialog opens, while the objects
            // still have their old styles. Without a current page the list is empty and no step is
            // added.
            const QByteArray before = DQSaveObjectRecords(objects);
            const TDQUndoCheckpoint mark = session->History().Checkpoint();
            if (!objects.isEmpty() && DQUndoEnabled())
                session->History().AddStep(TDQUndoAction::Change, objects);
            TDQDictionaryForm dialog(Report, window);
            const bool ok = Pages == 1 ? dialog.EditVar() : Pages == 2 ? dialog.EditStyle() : dialog.Execute();
            const bool changed = ok && dialog.AppliedChange();
            // The step stays only if the dialog applied a change and the objects' records differ.
            // A change that touches just variables therefore returns true but leaves no undo step.
            if (!changed || DQSaveObjectRecords(objects) == before)
                session->History().Restore(mark);
            else
                session->History().Release(mark);
            return changed;
        };
    };
    session->Dialogs.Dictionary = dictionaryDialog(0);
    session->Dialogs.Variables = dictionaryDialog(1);
    session->Dialogs.Styles = dictionaryDialog(2);
    session->Dialogs.FindReplace = [session = session.get(), window = form.get()] {
        if (!session->FindForm) {
            // The host comes first, as the form's constructor takes its address.
            session->FindHost = std::make_unique<TDQFindHost>(session);
            session->FindForm = std::make_unique<TDQFindReplaceForm>(session->FindHost.get(), window);
        }
        // The window may already be open behind others, so it is also raised and activated. This
        // callback returns without waiting for it to close.
        session->FindForm->show();
        session->FindForm->raise();
        session->FindForm->activateWindow();
    };
    session->Dialogs.ReportData = [window = form.get()](TDQReport *Report, const QString &LastDataSet) {
        return DQEditReportData(Report, LastDataSet, window);
    };
    DQInstallReportDialogs(session.get(), form.get());
    // The factory may be empty, and then no inspector is set here.
    if (const TDQInspectorLinkFactory &factory = DQInspectorLinkFactory())
        session->SetInspector(factory(static_cast<QWidget *>(form.get())));
    // Must come after the last form.get(): the move empties the pointer, and a callback made later
    // would capture null.
    session->SetWindow(std::move(form));
    return session;
}

void DQAddDesignerUi(TDQWindowHost &Host)
{
    Host.InspectorRegistration = DQObjectEditorsRegistration();
    // Casting back from void is right only if the address was a QWidget pointer when passed, which
    // is why DQCreateDesignSession casts its form to QWidget before calling the factory.
    Host.InspectorLink = [](void *Window) { return DQCreateInspectorWindowLink(static_cast<QWidget *>(Window)); };
    Host.DesignerClass = []() -> std::unique_ptr<TDQReportDesigner> { return DQCreateDesignSession(); };
}

TDQWindowHost DQProgramWindowHost()
{
    // The designer's entries have a function of their own, so a host can also be filled with the
    // report windows alone.
    TDQWindowHost host;
    DQAddReportUi(host);
    DQAddDesignerUi(host);
    // The inspector windows' own dialogs, which an inspector window would
    // otherwise install when it is first made.
    host.PropEditorDialogs = DQObjectEditorPropDialogs();
    return host;
}

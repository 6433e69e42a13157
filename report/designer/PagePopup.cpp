/*
 * Reads the design session to tell the page editor's commands what they can act on, and builds the
 * page's pop-up menu as plain data. DQPageCommandInputs gathers the facts about page, selection,
 * history, clipboard and script editor. DQPagePopupEntries takes command states already worked out
 * by its caller and uses them to enable the fixed entries, then adds entries according to the
 * selection. Neither changes the session.
 */
#include "report/designer/PagePopup.h"

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Pages.h"
#include "report/model/View.h"

TDQPageCommandInputs DQPageCommandInputs(TDQDesignSession &Session)
{
    TDQPageCommandInputs in;
    in.Restrictions = Session.GetDesignerRestrictions();
    in.PageTab = Session.PageTabActive();
    // Without a current page the kind is dqdpkOther, so neither ReportPage nor DialogPage is set.
    const TDQDesignPageKind kind = Session.CurrentPage() ? DQDesignPageKind(Session.CurrentPage()) : dqdpkOther;
    in.ReportPage = kind == dqdpkReport;
    in.DialogPage = kind == dqdpkDialog;
    in.PreviewDesignReport = Session.PreviewDesignReport();
    in.SelCount = Session.Selection().Count();
    // The cast also fails when there is no page editor; the two flags then keep their defaults.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor())) {
        const TDQSelectionType sel = editor->GetSelectionStatus();
        in.SingleBand = sel.Contains(dqssBand);
        in.SingleMemo = sel.Contains(dqssMemo);
    }
    in.UndoCount = Session.History().UndoCount();
    in.RedoCount = Session.History().RedoCount();
    in.ClipboardHasObjects = Session.Clipboard() && Session.Clipboard()->HasObjects();
    // The window is asked only while the script tab is active; on a page tab the Code fields keep
    // their defaults.
    if (!in.PageTab && Session.Window()) {
        const TDQScriptEditorState code = Session.Window()->ScriptEditorState();
        in.CodeHasSelection = code.HasSelection;
        in.CodeCanUndo = code.CanUndo;
        in.CodeCanRedo = code.CanRedo;
        in.CodeCanPaste = code.CanPaste;
        in.CodeReadOnly = code.ReadOnly;
        in.CodeHasText = code.HasText;
    }
    return in;
}

QList<TDQPopupEntry> DQPagePopupEntries(TDQDesignSession &Session, const TDQPageCommandStates &States,
                                        bool InspectorVisible, TDQView *&Owner)
{
    // Cleared first, so that an object from an earlier call cannot remain when the selection has
    // no entries of its own.
    Owner = nullptr;
    QList<TDQPopupEntry> e = {
        {dqpeCut, 45148, QStringLiteral("Ctrl+X"), States[dqpcCut], false},
        {dqpeCopy, 45149, QStringLiteral("Ctrl+C"), States[dqpcCopy], false},
        {dqpePaste, 45150, QStringLiteral("Ctrl+V"), States[dqpcPaste], false},
        {dqpeDelete, 45151, QStringLiteral("Ctrl+Del"), States[dqpcDelete], false},
        {dqpeSeparator, 0, QString(), true, false},
        // Frame... is usable exactly when the frame bar is.
        {dqpeFrame, 45214, QString(), States[dqpcFrameBar], false},
        {dqpeEdit, 45153, QString(), States[dqpcEdit], false},
        {dqpeClearContents, 45881, QString(), States[dqpcEdit], false},
    };
    const QList<TDQView *> selected = Session.Selection().In(Session.PageObjects());
    const int n = Session.Selection().Count();
    TDQView *top = nullptr;
    // With any other editor top stays null, and the menu holds only the fixed entries.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor()))
        top = editor->TopSelectedView();
    const TDQPopupEntry objectEntries{dqpeObjectEntries, 0, QString(), true, false};
    const TDQPopupEntry autoArrange{dqpeAutoArrange, 45212, QString(), true, false};
    // For a single band auto-arrange comes before the object's entries; for several bands it comes
    // after them.
    if (n == 1 && top) {
        if (top->FIsBand)
            e << autoArrange;
        Owner = top;
        e << objectEntries;
    } else if (n > 1 && top) {
        // The selection's own entries when all are of one class; then
        // auto-arrange when they are all bands.
        bool sameClass = true, allBands = true;
        // Two memos of one class get object entries only. A memo and a band get nothing, and so do
        // two bands of different classes, since auto-arrange is also added only under sameClass.
        for (TDQView *v : selected) {
            sameClass = sameClass && v->ClassName() == top->ClassName();
            allBands = allBands && v->FIsBand;
        }
        if (sameClass) {
            Owner = top;
            e << objectEntries;
            if (top->FIsBand && allBands)
                e << autoArrange;
        }
    }
    e << TDQPopupEntry{dqpeSeparator, 0, QString(), true, false};
    // Enabled whatever the selection, with a check mark while the inspector is visible.
    e << TDQPopupEntry{dqpeProperties, 45211, QString(), true, InspectorVisible};
    return e;
}

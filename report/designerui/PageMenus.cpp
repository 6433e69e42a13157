/*
 * Builds the designer window's Edit and Tools menus and the page's pop-up from static tables,
 * whose rows pair an item with the functions that tell its state and do its work. The constructor
 * turns rows into actions and keeps each action beside its row, so that Refresh can ask the row
 * for the state when the Edit menu or the tool-bar submenu is about to open. A chosen command
 * looks up the page editor at that moment. The pop-up is filled anew at each call, with entries
 * that depend on the class of the selected object.
 */
#include "report/designerui/PageMenus.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/InsFieldsForm.h"

#include <QAction>
#include <memory>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/DockToolbar.h"
#include "platform/widgets/UiServices.h"
#include "report/designer/CommandState.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/InspectorLink.h"
#include "report/designer/PagePopup.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/FormatToolbars.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ScriptPage.h"
#include "report/editorui/CodeEditWidget.h"
#include "report/engine/BandDesign.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"

namespace {

// The Edit items that follow the page command state alone.
template <int State>
bool ByState(const TDQPageMenus &, const TDQPageCommandStates &S)
{
    // The state is a template argument because a table row holds a plain function pointer, which
    // cannot carry a captured value. The window commands below are made the same way.
    return S[size_t(State)];
}

// The designer window's own command behind an Edit item.
template <TDQDesignerCommand Command>
void RunWindowCommand(TDQDesignerForm &Form, TDQDesignSession &, TDQReportPageEditor *)
{
    Form.RunCommand(Command);
}

} // namespace

// The table is static because FEditActions keeps pointers to its rows for as long as the menus
// live. An empty row has a null Name and null functions; the constructor must turn it into a
// separator before anything reads its Enabled or Run.
std::span<const TDQPageMenus::TEditRow> TDQPageMenus::EditRows()
{
    using F = TDQDesignerForm;
    using S = TDQDesignSession;
    using E = TDQReportPageEditor;
    using M = TDQPageMenus;
    using St = TDQPageCommandStates;
    // clang-format off
    static const TEditRow rows[] = {
        {"padUndo", 45164, "Ctrl+Z", ByState<dqpcUndo>, RunWindowCommand<dqcmUndo>},
        {"padRedo", 45165, "Shift+Ctrl+Z", ByState<dqpcRedo>, RunWindowCommand<dqcmRedo>},
        {},
        {"padCut", 45166, "Ctrl+X", ByState<dqpcCut>, RunWindowCommand<dqcmCut>},
        {"padCopy", 45167, "Ctrl+C", ByState<dqpcCopy>, RunWindowCommand<dqcmCopy>},
        {"padPaste", 45168, "Ctrl+V", ByState<dqpcPaste>, RunWindowCommand<dqcmPaste>},
        // On the script tab Delete removes the script's selected text.
        {"padDelete", 45169, "Ctrl+Del",
         [](const M &m, const St &s) {
             // With the page tab active the page's command state decides. On the script tab the
             // code editor does, and it needs both a selection and a text that may be changed.
             if (m.FSession->PageTabActive())
                 return s[dqpcDelete];
             TCustomCodeEdit *core = m.FForm->ScriptPage()->Editor()->Core();
             return core->SelAvail() && !core->GetReadOnly();
         },
         [](F &f, S &session, E *editor) {
             // The editor argument is null when the session's page editor is not a
             // TDQReportPageEditor, so the page branch tests it first.
             if (!session.PageTabActive())
                 f.PageMenus()->DeleteScriptSelection();
             else if (editor)
                 editor->DeleteObjects(true);
         }},
        {"padSelectAll", 45170, "Ctrl+A", ByState<dqpcSelectAll>, RunWindowCommand<dqcmSelectAll>},
        {"padEdit", 45171, "", ByState<dqpcEdit>,
         [](F &, S &, E *editor) {
             if (editor)
                 editor->ShowEditor();
         }},
        {},
        {"padEditReplace", 45217, "",
         [](const M &m, const St &s) { return s[dqpcFindReplace] && m.FSession->Dialogs.FindReplace != nullptr; },
         [](F &, S &session, E *) {
             // The hook is tested again at the click, since the item's state dates from the last
             // Refresh.
             if (session.Dialogs.FindReplace)
                 session.Dialogs.FindReplace();
         }},
        {},
        {"padBringtoFront", 45174, "", ByState<dqpcBringToFrontMenu>, RunWindowCommand<dqcmBringToFront>},
        {"padSendtoBack", 45175, "", ByState<dqpcSendToBackMenu>, RunWindowCommand<dqcmSendToBack>},
        {},
    };
    // clang-format on
    return rows;
}

// Each row finds its window through a function, called at every Refresh and every click, so a
// window made after the menus is still found. A null answer greys the switch; a null function
// marks the inspector, which has no widget here.
std::span<const TDQPageMenus::TToolRow> TDQPageMenus::ToolRows()
{
    using M = TDQPageMenus;
    // The switch has to act on the bar's parent widget, because hiding the bar alone would leave
    // that parent showing. The lambda is static so that the row lambdas can call it without a
    // capture and still convert to function pointers.
    static constexpr auto dock = [](QWidget *Bar) -> QWidget * { return Bar ? Bar->parentWidget() : nullptr; };
    // clang-format off
    static const TToolRow rows[] = {
        {"itmStandardBar", 45181, "", [](const M &m) -> QWidget * { return m.FForm->StandardToolbar(); }},
        {"itmTextBar", 45182, "", [](const M &m) { return dock(m.FBars->TextBar()); }},
        {"itmFrameBar", 45180, "", [](const M &m) { return dock(m.FBars->FrameBar()); }},
        {"itmObjectPalette", 45183, "",
         [](const M &m) -> QWidget * { return m.FForm->PageView() ? m.FForm->PageView()->Palette() : nullptr; }},
        {"itmAlignBar", 45185, "", [](const M &m) { return dock(m.FBars->AlignBar()); }},
        {"itmSizeBar", 45206, "", [](const M &m) { return dock(m.FBars->SizeBar()); }},
        // The extra-tools bar (field, expression, insert-fields window).
        {"itmToolbox", 45186, "", [](const M &m) -> QWidget * { return m.FForm->AddinBar(); }},
        // The inspector window, which the design session shows and hides.
        {"itmInspector", 45184, "F11", nullptr},
        {"itmInsertFields", 45110, "", [](const M &m) -> QWidget * { return m.FForm->InsFieldsWindow(); }},
    };
    // clang-format on
    return rows;
}

// Popup uses an entry's kind as the index into this table, so the order of the rows matters. The
// separator and the object entries have a null Run; Popup handles both kinds before it comes to
// the lookup.
const std::array<TDQPageMenus::TPopupRow, dqpeCount> &TDQPageMenus::PopupRows()
{
    using F = TDQDesignerForm;
    using S = TDQDesignSession;
    using E = TDQReportPageEditor;
    using M = TDQPageMenus;
    // clang-format off
    static constexpr std::array<TPopupRow, dqpeCount> rows = {{
        {dqpeCut, nullptr, RunWindowCommand<dqcmCut>},
        {dqpeCopy, nullptr, RunWindowCommand<dqcmCopy>},
        {dqpePaste, nullptr, RunWindowCommand<dqcmPaste>},
        {dqpeDelete, nullptr, [](F &, S &, E *editor) { if (editor) editor->DeleteObjects(true); }},
        {dqpeSeparator},
        {dqpeFrame, [](const M &m) { return m.FSession->Dialogs.FrameEditor != nullptr; },
         [](F &, S &session, E *editor) {
             // With no selected view, or with another kind of page editor, v is null and the entry
             // does nothing.
             if (TDQView *v = editor ? editor->TopSelectedView() : nullptr)
                 if (session.Dialogs.FrameEditor)
                     session.Dialogs.FrameEditor(v);
         }},
        {dqpeEdit, nullptr, [](F &, S &, E *editor) { if (editor) editor->ShowEditor(); }},
        {dqpeClearContents, nullptr, [](F &, S &, E *editor) { if (editor) editor->padpopClearContentsClick(); }},
        {dqpeAutoArrange, nullptr, [](F &, S &, E *editor) { if (editor) editor->OnpadAutoArrangeClick(); }},
        {dqpeObjectEntries},
        // Shows or hides the object inspector, as F11 does.
        {dqpeProperties, [](const M &m) { return m.FSession->Inspector() != nullptr; },
         [](F &, S &session, E *) { session.ToggleInspector(); }},
    }};
    // clang-format on
    // Every kind has its row, at its own place: one left out or put out of
    // order stops the build here.
    static_assert(
        [] {
            // With the cut and copy rows swapped, k = 0 would meet kind 1 and the check would
            // fail. A row missing at the end leaves a zero-filled element, whose kind 0 differs
            // from its index, so that is caught too.
            for (int k = 0; k < dqpeCount; ++k)
                if (rows[size_t(k)].Kind != k)
                    return false;
            return true;
        }(),
        "every kind of pop-up entry needs its row, in the enum's order");
    return rows;
}

TDQPageMenus::TDQPageMenus(TDQDesignerForm *Form, TDQDesignSession *Session, TDQFormatToolbars *Bars)
    : FForm(Form), FSession(Session), FBars(Bars)
{
    // Read before any item can lock the objects: a lock set by this window would otherwise be
    // taken for one of the component's own restrictions and could not be lifted again.
    Imposed();
    QMenuBar *bar = Form->menuBar();
    FEdit = new QMenu(DQLoadStr(45163), Form);
    FEdit->setObjectName(QStringLiteral("barEdit"));
    for (const TEditRow &e : EditRows()) {
        if (!e.Name) {
            auto *line = new TDQSeparatorMenuItem(FEdit);
            // A separator's text would be drawn beside its line.
            line->setText(QString());
            line->AddToMenu(FEdit);
            continue;
        }
        QAction *a = Add(FEdit, QString::fromLatin1(e.Name), e.Caption, QString::fromLatin1(e.Shortcut));
        FEditActions << std::pair(a, &e);
        QObject::connect(a, &QAction::triggered, Form, [this, run = e.Run] {
            // The cast is made at the click and not when the menu is built, because the session's
            // page editor may have changed in between.
            run(*FForm, *FSession, dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor()));
            FSession->EnableControls();
        });
    }
    QAction *lock = Add(FEdit, QStringLiteral("itmEditLockControls"), 45226, QString());
    lock->setCheckable(true);
    // Qt flips a checkable item before it emits triggered, so Checked is the new state and its
    // opposite is the state before the click, which LockObjects expects.
    QObject::connect(lock, &QAction::triggered, Form, [this](bool Checked) { LockObjects(!Checked); });
    QObject::connect(FEdit, &QMenu::aboutToShow, Form, [this] { Refresh(); });

    FTools = new QMenu(DQLoadStr(45176), Form);
    FTools->setObjectName(QStringLiteral("barTools"));
    QMenu *bars = FTools->addMenu(DQLoadStr(45177));
    bars->setObjectName(QStringLiteral("padSetToolbar"));
    for (const TToolRow &t : ToolRows()) {
        QAction *a = Add(bars, QString::fromLatin1(t.Name), t.Caption, QString::fromLatin1(t.Shortcut));
        a->setCheckable(true);
        FToolActions << std::pair(a, &t);
        // Only the function pointer is captured, and the window is looked up at the click. If
        // there is none by then, nothing happens.
        QObject::connect(a, &QAction::triggered, Form, [this, window = t.Window](bool Checked) {
            if (!window)
                FSession->ShowInspector(Checked);
            else if (QWidget *w = window(*this))
                w->setVisible(Checked);
        });
    }
    QObject::connect(bars, &QMenu::aboutToShow, Form, [this] { Refresh(); });
    // No extra tools in this designer.
    Add(FTools, QStringLiteral("padAddTools"), 45178, QString())->setEnabled(false);
    QAction *options = Add(FTools, QStringLiteral("padOptions"), 45179, QString());
    // The hook may be set after the menus are built, so Refresh works this state out again.
    options->setEnabled(FSession->Dialogs.DesignerOptions != nullptr);
    QObject::connect(options, &QAction::triggered, Form, [this] {
        // The exception is shown here because it must not travel out through Qt's signal delivery.
        // EnableControls then runs whether the dialog succeeded or failed.
        try {
            FSession->DoOnMenuEditOptionsClick();
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK, FForm);
        }
        FSession->EnableControls();
    });

    // Edit after File, Tools before Help.
    const QList<QAction *> top = bar->actions();
    // The list was taken before either insertion, so its positions still mean the old menus. With
    // File and Help in the bar, both value(1) and last() are Help, and the result is File, Edit,
    // Tools, Help. For an empty bar both anchors are null and insertMenu appends.
    bar->insertMenu(top.value(1), FEdit);
    bar->insertMenu(top.isEmpty() ? nullptr : top.last(), FTools);
}

QAction *TDQPageMenus::Add(QMenu *Menu, const QString &Name, int Caption, const QString &Shortcut)
{
    // The keys themselves are the page editor's: the menu only names them.
    auto *a = new TDQMenuItem(Menu);
    // Qt draws the text after a tab in the shortcut column without binding any key. With
    // setShortcut the menu would claim the key as well.
    a->setText(Shortcut.isEmpty() ? DQLoadStr(Caption) : DQLoadStr(Caption) + u'\t' + Shortcut);
    a->setObjectName(Name);
    a->AddToMenu(Menu);
    FItems << a;
    return a;
}

// Searches the items made by Add; the menus themselves and the separators are not among them. An
// unknown name gives null, and Refresh uses the result unchecked, so the names it asks for must
// match those given in the constructor.
QAction *TDQPageMenus::Item(const QString &Name) const
{
    for (QAction *a : FItems)
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

// The restrictions are read once per component and then kept, so locks set later do not mix with
// them. When the component is destroyed and none replaces it, both sides of the first comparison
// are null; FImposedRead still being true is what shows the loss, and the kept set is emptied. A
// component made later differs from null and is read afresh.
TDQDesignerRestrictions TDQPageMenus::Imposed()
{
    // What the designer component forbids itself stays forbidden; it is
    // read before this window changes anything on that component.
    TDQDesigner *current = DQDesignerComponent();
    if (current != FImposedFrom.Get() || (FImposedRead && !FImposedFrom)) {
        FImposedFrom = current;
        FImposedRead = current != nullptr;
        FImposed = current ? current->DesignerRestrictions() : TDQDesignerRestrictions();
    }
    return FImposed;
}

// A click on the unmarked item arrives with WasChecked false and adds both the size and the move
// restriction. A click on the marked item arrives with true and removes both.
void TDQPageMenus::LockObjects(bool WasChecked)
{
    const TDQDesignerRestrictions imposed = Imposed();
    // Without a component, or when it forbids sizing or moving by itself, the lock may not change.
    // Qt has already flipped the item's mark by now, so Refresh is needed to put it back.
    if (!DQDesignerComponent() || imposed.Contains(dqdrDontSizeObj) || imposed.Contains(dqdrDontMoveObj)) {
        Refresh();
        return;
    }
    TDQDesignerRestrictions r = FSession->GetDesignerRestrictions();
    // The check above has ruled out that the component imposed either of these two, so removing
    // them lifts nothing of its own. The other restrictions in force stay as they are.
    if (WasChecked) {
        r.Exclude(dqdrDontSizeObj);
        r.Exclude(dqdrDontMoveObj);
    } else {
        // Locking starts from the component's own restrictions and adds the two to them.
        r = imposed;
        r.Include(dqdrDontSizeObj);
        r.Include(dqdrDontMoveObj);
    }
    FSession->SetDesignerRestrictions(r);
    Refresh();
}

// One set of command states serves all the Edit items, so they agree with each other. Imposed
// comes first to catch a component that was made after the constructor ran.
void TDQPageMenus::Refresh()
{
    Imposed();
    const TDQPageCommandStates s = DQEvaluatePageCommands(DQPageCommandInputs(*FSession));
    for (const auto &[a, row] : FEditActions)
        a->setEnabled(row->Enabled(*this, s));
    const TDQDesignerRestrictions r = FSession->GetDesignerRestrictions();
    // Either restriction alone is enough for the mark, just as either one alone, when imposed,
    // makes LockObjects refuse.
    Item(QStringLiteral("itmEditLockControls"))
        ->setChecked(r.Contains(dqdrDontSizeObj) || r.Contains(dqdrDontMoveObj));
    // Switches for windows this designer does not have stay off.
    for (const auto &[a, row] : FToolActions) {
        if (!row->Window) {
            IDQInspectorLink *insp = FSession->Inspector();
            a->setEnabled(insp != nullptr);
            a->setChecked(insp && insp->IsShown());
            continue;
        }
        QWidget *w = row->Window(*this);
        a->setEnabled(w != nullptr);
        // isHidden tells whether the window itself was hidden. isVisible would also be false while
        // the main window is not yet on screen, and every switch would then lose its mark.
        a->setChecked(w && !w->isHidden());
    }
    Item(QStringLiteral("padOptions"))->setEnabled(FSession->Dialogs.DesignerOptions != nullptr);
}

void TDQPageMenus::DeleteScriptSelection()
{
    TCustomCodeEdit *core = FForm->ScriptPage()->Editor()->Core();
    // The menu row asks the same, but the selection or the read-only state may have changed since,
    // so both are tested again before the text is touched.
    if (!core->SelAvail() || core->GetReadOnly())
        return;
    core->SetSelText(QString());
    FForm->ScriptPage()->Editor()->setFocus();
}

// Fills FPopup according to the class of Owner. The order of the casts decides: bands first, then
// the classes that add nothing, then text objects, and last pictures and the remaining printable
// objects. A null Owner, or one that is not a report view, adds nothing.
void TDQPageMenus::AddObjectEntries(TDQView *Owner)
{
    auto *view = dynamic_cast<TDQReportView *>(Owner);
    if (!view)
        return;
    const auto checkItem = [this, Owner](const QString &Caption, const char *Property, bool Enabled = true) {
        Variant value;
        const QString name = QString::fromLatin1(Property);
        QAction *a = FPopup->addAction(Caption);
        a->setCheckable(true);
        // A property that cannot be read leaves the item unmarked, and a click then sets it to
        // true.
        a->setChecked(DQGetPropValue_1(Owner, name, value) && value.AsBoolean());
        a->setEnabled(Enabled);
        // Every selected object takes the opposite of the mark, as one change.
        QObject::connect(a, &QAction::triggered, FForm, [this, Owner, name, was = a->isChecked()] {
            FForm->RunGuarded([Owner, name, was] { Owner->SetPropertyValue(name, Variant(!was)); });
        });
    };
    // A flag the object does not publish by its own name: Checked reads it
    // on the owner, Apply sets it on one selected object of its kind; every selected object takes the opposite of the mark, as one
    // change.
    const auto flagItem = [this](const QString &Caption, bool Checked, std::function<void(TDQView *, bool)> Apply) {
        QAction *a = FPopup->addAction(Caption);
        a->setCheckable(true);
        a->setChecked(Checked);
        QObject::connect(a, &QAction::triggered, FForm, [this, was = Checked, Apply = std::move(Apply)] {
            FForm->RunGuarded([this, was, &Apply] {
                // BeforeChange and AfterChange stand around the whole loop, not around each
                // object. If the owner's flag is on and another selected object's is off, both end
                // up off: the owner's mark decides for all.
                FSession->BeforeChange();
                for (TDQView *v : FSession->Selection().In(FSession->PageObjects()))
                    Apply(v, !was);
                FSession->AfterChange();
            });
        });
    };
    const auto commandItem = [this](int Caption, const std::function<void()> &Run) {
        QAction *a = FPopup->addAction(DQLoadStr(Caption));
        QObject::connect(a, &QAction::triggered, FForm, [this, Run] { FForm->RunGuarded(Run); });
    };
    if (auto *band = dynamic_cast<TDQCustomBandView *>(Owner)) {
        FPopup->addSeparator();
        for (const TDQBandMenuItem &item : DQBandMenuItems(band)) {
            QAction *a = FPopup->addAction(item.Caption);
            a->setCheckable(true);
            a->setChecked(item.Checked);
            // The list of items is gone once the loop ends, while the click comes later, so the
            // action holds a shared copy of its own.
            auto clicked = std::make_shared<TDQBandMenuItem>(item);
            QObject::connect(a, &QAction::triggered, FForm, [this, band, clicked] {
                FForm->RunGuarded([band, clicked] { DQBandMenuClick(band, *clicked); });
            });
        }
        return;
    }
    // Lines, shapes and outline entries add nothing of their own, not even
    // the printable object's entries.
    if (dynamic_cast<TDQOutlineView *>(Owner) || dynamic_cast<TDQLineView *>(Owner) ||
        dynamic_cast<TDQShapeView *>(Owner))
        return;
    // The printable object's own: stretching, shown and printed.
    const auto printableEntries = [&] {
        FPopup->addSeparator();
        if (dynamic_cast<TDQStretcheableView *>(Owner)) {
            checkItem(DQLoadStr(47190), "Stretched");
            checkItem(QStringLiteral("伸展到最大高度"), "StretchedMax");
        }
        checkItem(QStringLiteral("显示"), "Visible");
        // An object that publishes Printable goes through the property. Any other is read with
        // GetPrintable and set through the setter, on those selected objects that are report
        // views.
        if (GetPropInfo(Owner, QStringLiteral("Printable"))) {
            checkItem(QStringLiteral("可打印"), "Printable");
            return;
        }
        // A sub-report does not show Printable among its properties.
        flagItem(QStringLiteral("可打印"), view->GetPrintable(), [](TDQView *v, bool on) {
            if (auto *printable = dynamic_cast<TDQReportView *>(v))
                printable->SetPrintable(on);
        });
    };
    if (auto *memo = dynamic_cast<TDQCustomMemoView *>(Owner)) {
        FPopup->addSeparator();
        commandItem(47334, [this] { FSession->DQFontEditor(nullptr); });
        commandItem(47191, [this] { FSession->DQDisplayFormatEditor(nullptr); });
        checkItem(DQLoadStr(47192), "WordWrap");
        checkItem(DQLoadStr(47335), "AutoWidth");
        checkItem(DQLoadStr(47433), "TextOnly");
        checkItem(DQLoadStr(47438), "HideZeros");
        printableEntries();
        // A calculated text's own come after all the text object's.
        if (auto *calc = dynamic_cast<TDQCalcMemoView *>(memo)) {
            FPopup->addSeparator();
            commandItem(47356, [this] { FSession->DQCalcMemoEditor(nullptr); });
            // Published under CalcOptions, not on the object itself.
            flagItem(DQLoadStr(47357), calc->CalcOptions()->ResetAfterPrint(), [](TDQView *v, bool on) {
                if (auto *other = dynamic_cast<TDQCalcMemoView *>(v))
                    other->CalcOptions()->SetResetAfterPrint(on);
            });
        }
        return;
    }
    if (auto *picture = dynamic_cast<TDQPictureView *>(Owner)) {
        FPopup->addSeparator();
        checkItem(DQLoadStr(47190), "PictureStretched");
        checkItem(DQLoadStr(47197), "PictureCenter");
        // Keeping the ratio can be chosen only while the picture is stretched. There is no return
        // after this block, so a picture gets the printable object's entries as well.
        checkItem(DQLoadStr(47198), "PictureRatio", picture->GetPictureStretched());
    }
    printableEntries();
}

// The steps depend on each other: the controls are brought up to date, the states are worked out
// from them, and the entries are chosen from the states.
void TDQPageMenus::Popup(const QPoint &Global)
{
    // The command state first, then the entries for the selection.
    FSession->EnableControls();
    const TDQPageCommandStates s = DQEvaluatePageCommands(DQPageCommandInputs(*FSession));
    // If this is still null when the object entries are reached, AddObjectEntries adds none.
    TDQView *owner = nullptr;
    const bool inspectorShown = FSession->Inspector() && FSession->Inspector()->IsShown();
    const QList<TDQPopupEntry> entries = DQPagePopupEntries(*FSession, s, inspectorShown, owner);
    if (!FPopup) {
        FPopup = new QMenu(FForm);
        FPopup->setObjectName(QStringLiteral("FPopupMenu"));
    }
    // Clearing also deletes the actions of the last pop-up, and with them their connections, which
    // hold pointers to the objects selected at that time.
    FPopup->clear();
    for (const TDQPopupEntry &e : entries) {
        if (e.Kind == dqpeSeparator) {
            FPopup->addSeparator();
            continue;
        }
        if (e.Kind == dqpeObjectEntries) {
            AddObjectEntries(owner);
            continue;
        }
        QString caption = DQLoadStr(e.Caption);
        if (!e.Shortcut.isEmpty())
            caption += u'\t' + e.Shortcut;
        QAction *a = FPopup->addAction(caption);
        a->setCheckable(e.Kind == dqpeProperties);
        a->setChecked(e.Checked);
        const TPopupRow &row = PopupRows()[size_t(e.Kind)];
        // The entry's own state and the window's condition must both hold. The frame entry, for
        // one, stays grey without a FrameEditor hook even when the selection would allow it.
        a->setEnabled(e.Enabled && row.Run && (!row.Available || row.Available(*this)));
        if (row.Run)
            QObject::connect(a, &QAction::triggered, FForm, [this, run = row.Run] {
                run(*FForm, *FSession, dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor()));
                FSession->EnableControls();
            });
    }
    FPopup->popup(Global);
}

#include "report/designer/DesignSession.h"
#include "report/designer/CodeGenerator.h"

#include <algorithm>
#include <utility>

#include "platform/core/Exception.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designer/RecentFiles.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/View.h"
#include "report/output/PrinterList.h"

TDQDesignSession::TDQDesignSession()
{
    FCaption = DQLoadStr(45080);
    FCurDocName = DQLoadStr(47209);
    InitScriptPage();
}

TDQDesignSession::~TDQDesignSession()
{
    FBusy = FInspBusy = true;
    FHistory.Clear();
    // The window goes first: it paints through the page editor.
    FWindow.reset();
    FCurPageEditor.reset();
}

void TDQDesignSession::SetWindow(std::unique_ptr<IDQDesignerWindow> Window) { FWindow = std::move(Window); }

void TDQDesignSession::SetInspector(std::unique_ptr<IDQInspectorLink> Link)
{
    FInspector = std::move(Link);
    if (!FInspector)
        return;
    FInspector->OnGetObjects = [this](QStringList &List) {
        if (FCurPageEditor)
            FCurPageEditor->Editor_OnInspGetObjects(List);
    };
    FInspector->OnSelectionChanged = [this](const QString &Name) {
        if (FCurPageEditor)
            FCurPageEditor->Editor_SelectObject(Name);
    };
    FInspector->OnBeforeModify = [this](TObject *FirstObject, const QString &PropName) {
        // A restricted object or designer refuses the write silently.
        if (!InspectorMayModify(FirstObject, PropName))
            throw EAbort(QString());
        // A write that never came back ends here.
        if (FBeforeInspectorWrite)
            FHistory.Release(FBeforeInspectorWrite->Mark);
        FBeforeInspectorWrite = TInspectorWriteState{FHistory.Checkpoint(), GetModified()};
        BeforeChange();
    };
    FInspector->OnModifyRefused = [this] {
        // A value the inspector refused changed nothing: no undo step, and
        // the report is as modified as it was.
        if (!FBeforeInspectorWrite)
            return;
        const TInspectorWriteState before = *std::exchange(FBeforeInspectorWrite, std::nullopt);
        FHistory.Restore(before.Mark);
        SetModified(before.Modified);
        if (!FBusy)
            EnableControls();
    };
    FInspector->OnAfterModify = [this] {
        if (FBeforeInspectorWrite)
            FHistory.Release(std::exchange(FBeforeInspectorWrite, std::nullopt)->Mark);
        if (FCurPageEditor)
            FCurPageEditor->Editor_OnInspAfterModify();
    };
}

bool TDQDesignSession::PostInspectorEdit() { return !FInspector || FInspector->PostEdit(); }

void TDQDesignSession::ShowInspector(bool Show)
{
    if (!FInspector)
        return;
    FInspector->SetShown(Show);
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get()); Show && editor)
        editor->Editor_FillInspFields();
}

void TDQDesignSession::ToggleInspector()
{
    if (FInspector)
        ShowInspector(!FInspector->IsShown());
}

bool TDQDesignSession::InspectorMayModify(TObject *FirstObject, const QString &PropName)
{
    if (GetDesignerRestrictions().Contains(dqdrDontModifyObj))
        return false;
    auto *view = dynamic_cast<TDQView *>(FirstObject);
    return !(view && view->Restrictions().Contains(dqrtDontModify) &&
             !PropName.startsWith(QStringLiteral("dqrtDont"), Qt::CaseInsensitive));
}

// ---------------------------------------------------------------------------
// The engine's designer interface

bool TDQDesignSession::GetModified() { return FReport && FReport->Modified(); }

void TDQDesignSession::SetModified(bool Value)
{
    if (!FReport || FReport->Modified() == Value)
        return;
    FReport->SetModified(Value);
    if (Value)
        FScriptCompiled = false;
    if (!FBusy)
        EnableControls();
}

void TDQDesignSession::AnswerChanged(bool Changed)
{
    if (FReport)
        FReport->SetModified(Changed);
}

void TDQDesignSession::SetFactor(int Value)
{
    if (Value == FFactor)
        return;
    FFactor = Value;
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    if (FCurPage >= 0)
        SetCurPage(FCurPage);
}

TDQDesignerRestrictions TDQDesignSession::GetDesignerRestrictions()
{
    return DQDesignerComponent() ? DQDesignerComponent()->DesignerRestrictions() : TDQDesignerRestrictions{};
}

void TDQDesignSession::SetDesignerRestrictions(TDQDesignerRestrictions Value)
{
    if (DQDesignerComponent())
        DQDesignerComponent()->SetDesignerRestrictions(Value);
}

void TDQDesignSession::BeforeChange()
{
    if (FCurPageEditor)
        FCurPageEditor->Editor_AddUndoAction(TDQUndoAction::Change);
    SetModified(true);
}

void TDQDesignSession::AfterChange()
{
    if (!FCurPageEditor)
        return;
    FCurPageEditor->Editor_AfterChange();
    FCurPageEditor->Editor_SelectionChanged(true);
}

// ---------------------------------------------------------------------------
// Object editors

namespace {

TDQView *TopSelectedObject(TDQDesignSession &Session)
{
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor());
    return editor ? editor->TopSelectedView() : nullptr;
}

bool EditRefused(TDQDesignSession &Session, const TDQView *View)
{
    return !View || View->Restrictions().Contains(dqrtDontModify) ||
           Session.GetDesignerRestrictions().Contains(dqdrDontEditObj);
}

// Runs an editor dialog on View as one undo step.
void EditWith(TDQDesignSession &Session, TDQView *View, const std::function<bool(TDQView *)> &Edit)
{
    if (EditRefused(Session, View) || !Edit)
        return;
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor())) {
        editor->EditObject(View, Edit);
        editor->Editor_RedrawPage();
        editor->Editor_ShowPosition();
    } else if (Edit(View)) {
        Session.SetModified(true);
    }
}

} // namespace

void TDQDesignSession::DQMemoViewEditor(TDQView *View)
{
    TDQView *v = View ? View : TopSelectedObject(*this);
    if (dynamic_cast<TDQCustomMemoView *>(v))
        EditWith(*this, v, Dialogs.MemoEditor);
}

void TDQDesignSession::DQFontEditor(TObject *)
{
    auto *memo = dynamic_cast<TDQCustomMemoView *>(TopSelectedObject(*this));
    if (!memo || EditRefused(*this, memo) || !Dialogs.FontDialog)
        return;
    TFont font;
    font.Assign(memo->Font());
    if (!Dialogs.FontDialog(font))
        return;
    BeforeChange();
    for (TDQView *v : PageObjects())
        if (auto *m = dynamic_cast<TDQCustomMemoView *>(v); m && FSelection.Contains(m) &&
                                                            !m->Restrictions().Contains(dqrtDontModify))
            m->SetFont(&font);
    AfterChange();
}

void TDQDesignSession::DQDisplayFormatEditor(TObject *)
{
    TDQView *v = TopSelectedObject(*this);
    if (dynamic_cast<TDQCustomMemoView *>(v))
        EditWith(*this, v, Dialogs.DisplayFormatEditor);
}

void TDQDesignSession::DQPictureViewEditor(TDQView *View)
{
    if (dynamic_cast<TDQPictureView *>(View))
        EditWith(*this, View, Dialogs.PictureEditor);
}

void TDQDesignSession::DQCalcMemoEditor(TObject *)
{
    TDQView *v = TopSelectedObject(*this);
    if (dynamic_cast<TDQCalcMemoView *>(v))
        EditWith(*this, v, Dialogs.CalcMemoEditor);
}

QList<TDQView *> &TDQDesignSession::PageObjects()
{
    if (FCurPageEditor)
        if (QList<TDQView *> *list = FCurPageEditor->Editor_PageObjects())
            return *list;
    return Page ? Page->PageObjects() : FNoObjects;
}

int TDQDesignSession::ShowModal()
{
    if (!FWindow)
        throw Exception(QStringLiteral("the designer has no window"));
    return FWindow->ShowModal();
}

// ---------------------------------------------------------------------------
// Showing

void TDQDesignSession::Start()
{
    if (!FReport)
        return;
    FBusy = FInspBusy = true;
    FFactor = 100;
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    FHistory.Clear();
    TDQDesigner::FormatDefaults().FontName = DQDefaultFontName();
    TDQDesigner::FormatDefaults().FontSize = 10;
    if (FInspector)
        FInspector->SetCurReport(FReport);
    FReport->FDocMode = dqdmDesigning;
    // Started without a file: the last one is opened when the option says so.
    const QString autoOpen =
        FReport->Pages()->Count() == 0 && !IsPreviewDesign ? DQAutoOpenFile(Settings, FOpenFiles) : QString();
    try {
        if (FReport->Pages()->Count() == 0)
            FReport->NewReport();
        if (!IsPreviewDesign)
            CreateDefaultPage();
    } catch (...) {
        // The closing steps run all the same, so the window is usable.
        FCurPage = -1;
        SetCurPage(IsPreviewDesign ? 0 : 1);
        throw;
    }
    FCurPage = -1;
    SetCurPage(IsPreviewDesign ? 0 : 1);
    SetCurDocName(FReport->FileName().isEmpty() ? DQLoadStr(47209) : FReport->FileName());
    SetEditorScriptText(FReport->Script()->Text());
    SetModified(false);
    FBusy = FInspBusy = false;
    // The inspector shows the page (nothing is selected yet) from the start.
    if (FCurPageEditor)
        FCurPageEditor->Editor_ShowPosition();
    SetObjectsID();
    // Loaded over the blank report, so a damaged file leaves that one.
    if (!autoOpen.isEmpty())
        OpenFile(autoOpen);
    FJustShown = true;
    EnableControls();
    FJustShown = false;
    FShown = true;
    if (DQDesignerComponent() && DQDesignerComponent()->OnShow)
        DQDesignerComponent()->OnShow(nullptr);
}

void TDQDesignSession::CreateDefaultPage()
{
    TDQPages *pages = FReport->Pages();
    TDQDataPage *data = FReport->GetDataPage();
    if (data->GetName().isEmpty())
        data->CreateName(false);
    const int at = pages->PagesList().indexOf(data);
    if (at > 0)
        MovePage(at, 0);
    if (pages->Count() > 1)
        return;
    QString className = DQDesignerComponent() ? DQDesignerComponent()->DefaultPageClassName : QString();
    if (className.isEmpty())
        className = FReport->DefaultPageClassName();
    TDQCustomPage *page = pages->AddReportPage(className);
    page->CreateName(false);
}

// ---------------------------------------------------------------------------
// Pages and tabs

TDQSubReportView *TDQDesignSession::IsSubreport(int Index) const
{
    if (!FReport)
        return nullptr;
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i)
        for (TDQView *v : pages->Pages(i)->PageObjects())
            if (auto *sub = dynamic_cast<TDQSubReportView *>(v))
                if (sub->SubPage() == Index)
                    return sub;
    return nullptr;
}

void TDQDesignSession::ApplySubReportGeometry(int Index)
{
    auto *page = dynamic_cast<TDQReportPage *>(Page);
    TDQSubReportView *sub = page ? IsSubreport(Index) : nullptr;
    if (!sub)
        return;
    if (sub->SubReportType() == dqstFixed) {
        for (int i = 0; i < 4; ++i)
            page->SetspMarginLeft(i, 0);
        page->PrinterInfo.ScreenPageWidth = sub->GetspLeft(2);
        page->PrinterInfo.ScreenPageHeight = sub->GetspLeft(3);
        return;
    }
    // Child and stretchable sub-reports print within their holder's page.
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        auto *holder = dynamic_cast<TDQReportPage *>(pages->Pages(i));
        if (!holder || !holder->PageObjects().contains(sub))
            continue;
        page->FmmMarginLeft = holder->FmmMarginLeft;
        page->FmmMarginTop = holder->FmmMarginTop;
        page->FmmMarginRight = holder->FmmMarginRight;
        page->FmmMarginBottom = holder->FmmMarginBottom;
        page->PrinterInfo = holder->PrinterInfo;
        return;
    }
}

void TDQDesignSession::SetCurPage(int Index)
{
    if (!FReport)
        return;
    TDQPages *pages = FReport->Pages();
    if (pages->Count() == 0)
        return;
    Index = std::clamp(Index, 0, pages->Count() - 1);
    if (FCurPageEditor)
        FCurPageEditor->Editor_DisableDraw();
    FCurPage = Index;
    Page = pages->Pages(Index);
    if (Page->GetName().isEmpty())
        Page->CreateName(false);
    FReport->Build().FCurrentPage = Page;
    ApplySubReportGeometry(Index);
    FActiveTab = IsPreviewDesign ? Index : Index + 1;
    SetPageTabs();
    ChoosePageEditor();
    if (FCurPageEditor)
        FCurPageEditor->Editor_EnableDraw();
    EnableControls();
    InspectorShowSelection();
}

void TDQDesignSession::InspectorShowSelection()
{
    // A report page's editor shows the top selected object first and names
    // it in the object list, or the page when nothing is selected, rather
    // than an empty grid.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get()); editor && PageTabActive())
        editor->Editor_FillInspFields();
    else
        InspectorFill();
}

QStringList TDQDesignSession::TabCaptions()
{
    QStringList captions;
    if (!FReport)
        return captions;
    if (!IsPreviewDesign)
        captions << DQLoadStr(45253);
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        TDQCustomPage *page = pages->Pages(i);
        if (page->GetName().isEmpty())
            page->CreateName(false);
        captions << page->GetName();
    }
    if (!IsPreviewDesign && captions.size() > 1)
        captions[1] = DQLoadStr(45272);
    return captions;
}

void TDQDesignSession::SetPageTabs()
{
    if (FWindow)
        FWindow->ShowTabs(TabCaptions(), FActiveTab);
}

void TDQDesignSession::SelectTab(int Tab)
{
    if (Tab > 0 || IsPreviewDesign) {
        SetCurPage(IsPreviewDesign ? Tab : Tab - 1);
        return;
    }
    FActiveTab = 0;
    if (FCurPageEditor)
        FCurPageEditor->Editor_Tab1Changed();
    if (FWindow) {
        FWindow->ShowTabs(TabCaptions(), FActiveTab);
        FWindow->ShowScriptPage();
    }
    EnableControls();
}

void TDQDesignSession::ChoosePageEditor()
{
    const TClass cls = DQPageEditorClassFor(Page->ClassName());
    if (FCurPageEditor && FCurPageEditor->ClassType() != cls)
        FCurPageEditor.reset();
    if (!FCurPageEditor) {
        std::unique_ptr<TObject> made(cls->Create(nullptr));
        auto *editor = dynamic_cast<TDQCustomPageEditor *>(made.get());
        if (!editor)
            throw EInvalidCast(QStringLiteral("%1 is no page editor").arg(cls->ClassName()));
        made.release();
        FCurPageEditor.reset(editor);
        FCurPageEditor->FDesignerForm = this;
    }
    FCurPageEditor->Editor_Init();
    FCurPageEditor->Editor_SetCurPage();
}

void TDQDesignSession::InspectorFill()
{
    if (!FInspector || FInspBusy)
        return;
    FInspector->BeginUpdate();
    FInspector->ClearObjects();
    for (TDQView *v : FSelection.In(PageObjects()))
        FInspector->AddObject(v);
    FInspector->EndUpdate();
}

// ---------------------------------------------------------------------------
// Zoom, selection, numbering

bool TDQDesignSession::SetZoomText(const QString &Text)
{
    if (DQDesignPageKind(Page) != dqdpkReport)
        return false;
    QString t = Text.trimmed();
    if (t.endsWith(u'%'))
        t.chop(1);
    bool ok = false;
    const int value = t.trimmed().toInt(&ok);
    if (!ok || value <= 0) {
        if (FWindow)
            FWindow->ShowZoom(FFactor);
        return false;
    }
    SetFactor(std::clamp(value, DQMinZoom, DQMaxZoom));
    if (FWindow)
        FWindow->ShowZoom(FFactor);
    return true;
}

void TDQDesignSession::SetObjectID(TDQView *View)
{
    if (View)
        View->ObjectID = ObjID++;
}

void TDQDesignSession::SetObjectsID()
{
    ObjID = 0;
    if (!FReport)
        return;
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i)
        for (TDQView *v : pages->Pages(i)->PageObjects())
            SetObjectID(v);
}

void TDQDesignSession::UnSelectAll() { FSelection.Clear(); }

void TDQDesignSession::ResetSelection()
{
    UnSelectAll();
    EnableControls();
    if (FCurPageEditor)
        FCurPageEditor->Editor_ShowPosition();
    // Nothing is selected: the object panel names none (not a deleted one).
    if (FWindow)
        FWindow->ShowStatus(2, QString());
}

int TDQDesignSession::SelectByNames(const QStringList &Names)
{
    {
        TDQSelection::TBatch batch(FSelection);
        UnSelectAll();
        for (const QString &name : Names)
            for (TDQView *v : PageObjects())
                if (v && !FSelection.Contains(v) && v->GetName().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                    FSelection.Select(v);
                    if (!FSelection.First())
                        FSelection.SetFirst(v);
                }
    }
    InspectorShowSelection();
    EnableControls();
    if (FWindow)
        FWindow->RedrawPage();
    return FSelection.Count();
}

int TDQDesignSession::TopSelected()
{
    const QList<TDQView *> &objects = PageObjects();
    for (int i = objects.size() - 1; i >= 0; --i)
        if (objects[i] && FSelection.Contains(objects[i]))
            return i;
    return 0;
}

TDQView *TDQDesignSession::GetParentBand(TDQView *View)
{
    if (!View)
        return nullptr;
    const int top = View->DesignTop(), bottom = View->DesignBottom();
    for (TDQView *v : PageObjects())
        if (v && v != View && v->FIsBand && v->DesignTop() <= top && v->DesignBottom() >= bottom)
            return v;
    return nullptr;
}

bool TDQDesignSession::DQCheckBand(int BandType)
{
    for (TDQView *v : PageObjects())
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v))
            if (int(band->BandType()) == BandType)
                return true;
    return false;
}

void TDQDesignSession::PresetDataSet(TDQView *View)
{
    auto *band = dynamic_cast<TDQBand *>(GetParentBand(View));
    if (band && band->BandType() == dqbtMasterData && !band->FIsVirtualDataSet)
        DQ_Dsg_LastDataSet = band->DataSetName();
}

QString TDQDesignSession::InsertDBField(TDQView *View)
{
    if (!Dialogs.FieldChooser)
        return {};
    PresetDataSet(View);
    QString field;
    bool fieldOnly = DBFieldOnly, useTableName = FUseTableName;
    const bool ok = Dialogs.FieldChooser(field, fieldOnly, useTableName);
    FUseTableName = useTableName;
    if (!ok || field.isEmpty())
        return {};
    DBFieldOnly = fieldOnly;
    return u'[' + field + u']';
}

QString TDQDesignSession::InsertExpression(TDQView *View)
{
    if (!Dialogs.ExpressionBuilder)
        return {};
    PresetDataSet(View);
    QString text;
    if (!Dialogs.ExpressionBuilder(text) || text.isEmpty())
        return {};
    // One bracketed name is inserted as it is; anything else is bracketed.
    if (text.startsWith(u'[') && text.endsWith(u']') && text.indexOf(u'[', 1) < 0)
        return text;
    DBFieldOnly = false;
    return u'[' + text + u']';
}

// ---------------------------------------------------------------------------
// Commands

TDQCommandInputs TDQDesignSession::CommandInputs()
{
    TDQCommandInputs in;
    in.Restrictions = GetDesignerRestrictions();
    in.PreviewDesign = IsPreviewDesign;
    in.PreviewDesignReport = IsPreviewDesignReport;
    in.PageTabActive = PageTabActive() && Page;
    in.ReportPage = DQDesignPageKind(Page) == dqdpkReport;
    in.Modified = GetModified();
    in.PrinterCount = DQPrinters()->Count();
    in.JustShown = FJustShown;
    if (!in.PageTabActive && FWindow)
        in.Script = FWindow->ScriptEditorState();
    // Commands whose windows are still to come, or whose dialog the user
    // interface did not supply, stay off.
    in.MissingDialogs[dqcmReportOptions] = !Dialogs.ReportInfo;
    in.MissingDialogs[dqcmDictionary] = !Dialogs.Dictionary;
    in.MissingDialogs[dqcmVariables] = !Dialogs.Variables;
    in.MissingDialogs[dqcmStyles] = !Dialogs.Styles;
    in.MissingDialogs[dqcmReportData] = !Dialogs.ReportData;
    for (TDQDesignerCommand c : {dqcmImportDictionary, dqcmMergeDictionary, dqcmExportDictionary})
        in.MissingDialogs[c] = !FPrompts;
    in.MissingDialogs[dqcmHelp] = DQDesignerHelpFile().isEmpty();
    in.MissingDialogs[dqcmAbout] = !(DQDesignerComponent() && DQDesignerComponent()->OnShowAboutForm) && !Dialogs.About;
    if (!Dialogs.PageSetup) {
        in.MissingDialogs[dqcmPageOptions] = true;
        in.MissingDialogs[dqcmAddReportPage] = true;
    }
    if (!FPrompts) {
        in.MissingDialogs[dqcmOpen] = true;
        in.MissingDialogs[dqcmSaveAs] = true;
    }
    if (FCurPageEditor)
        FCurPageEditor->Editor_EnableControls(in);
    return in;
}

void TDQDesignSession::EnableControls()
{
    FCommands = DQEvaluateCommands(CommandInputs());
    if (FWindow)
        FWindow->ShowCommands(FCommands);
}

void TDQDesignSession::ShowGrid(bool On)
{
    GridOptions.ShowGrid = On;
    if (FCurPageEditor)
        FCurPageEditor->Editor_RedrawPage();
}

void TDQDesignSession::AlignToGrid(bool On)
{
    GridOptions.GridAlign = On;
    EnableControls();
}


// ---------------------------------------------------------------------------
// The workspace

TDQPaintOptions TDQDesignSession::PaintOptions(const QSize &Size)
{
    TDQPaintOptions o;
    o.Page = Page;
    o.Factor = FFactor;
    o.Grid = GridOptions;
    o.Size = Size;
    o.WorkSpaceColor = FWorkSpaceColor;
    o.Selection = &FSelection;
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get())) {
        o.GridX = editor->FGridX;
        o.GridY = editor->FGridY;
    }
    return o;
}

TDQWorkspaceResponse TDQDesignSession::WorkspaceInput(const TDQWorkspaceInput &Input)
{
    if (!FCurPageEditor || !PageTabActive())
        return {};
    const TDQWorkspaceResponse r = FCurPageEditor->Editor_WorkspaceInput(Input);
    if (r.Popup && FWindow)
        FWindow->ShowPopup(r.PopupAt);
    return r;
}

const TDQWorkspaceOverlay *TDQDesignSession::WorkspaceOverlay() const
{
    return FCurPageEditor ? FCurPageEditor->Editor_Overlay() : nullptr;
}

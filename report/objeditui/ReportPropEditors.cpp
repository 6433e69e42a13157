/*
 * Connects rows of the property inspector with the report's dialogs and name lists.
 * DQRegisterReportPropEditors ties a property type, an owning class and a property name to an
 * editor class. List editors fill GetValues and leave Edit empty, dialog editors do the reverse,
 * and the event editor offers both. A dialog's answer is stored through SetStrValue, or, where the
 * objects themselves have been changed, reported through Modified. Where an editor does the
 * writing itself, it takes the first selected object as the starting value and asks AllModifiable
 * before it stores anything.
 */
#include "report/objeditui/ReportPropEditors.h"

#include <QApplication>
#include <QPlainTextEdit>

#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Picture.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/inspector/InspForm.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"
#include "report/model/Styles.h"
#include "report/objedit/EventBinding.h"
#include "report/objedit/ExprCompose.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/MemoEditor.h"
#include "report/objeditui/ObjectEditors.h"
#include "report/objeditui/PictureEditor.h"

namespace {

// The window the ellipsis was pressed in (the inspector): a dialog of one
// of its rows is its own and leaves it shown.
QWidget *RowDialogParent() { return QApplication::activeWindow(); }

// Attribute sets shared by the editors below. The sets with praReadOnly serve object-valued
// properties; string properties with a dialog use GDialogAttrs or GMultiDialogAttrs, which leave
// it out.
const TDQPropAttrs GValueListAttrs{praValueList, praMultiSelect, praSortList};
const TDQPropAttrs GDialogAttrs{praDialog};
const TDQPropAttrs GMultiDialogAttrs{praDialog, praMultiSelect};
const TDQPropAttrs GObjectDialogAttrs{praSubProperties, praDialog, praMultiSelect, praReadOnly};
const TDQPropAttrs GReadOnlyDialogAttrs{praDialog, praMultiSelect, praReadOnly};

// Gives null for a null pointer as well as for an object that is not a view, so one test covers
// both.
TDQView *ViewOf(TObject *o) { return dynamic_cast<TDQView *>(o); }

// The view an object-valued property belongs to (the text object of a
// highlight, the calculated text of its options), or the object itself.
TDQView *OwnerView(TDQPropEditor &e) { return ViewOf(e.GetInstance(0)); }

// Every inspected object may be changed: an editor opened on an object
// whose restrictions forbid changes writes nothing.
bool AllModifiable(TDQPropEditor &e)
{
    // One locked object is enough to refuse the change for the whole selection. An instance that
    // is not a view does not count against it, and with no instances the answer is true.
    for (int i = 0; i < e.PropCount(); ++i)
        if (TDQView *v = ViewOf(e.GetInstance(i)); v && !DQObjectModifiable(v))
            return false;
    return true;
}

// The page is found through the first instance, so with several objects selected the name lists
// follow the first one.
QList<TDQView *> PageOf(TDQPropEditor &e) { return DQEditPageObjects(ViewOf(e.GetInstance(0))); }

} // namespace

// --- string list --------------------------------------------------------------------

TDQPropAttrs TStringsPropEditor::GetAttrs() { return GReadOnlyDialogAttrs; }
void TStringsPropEditor::GetValues(QStringList &) {}
void TStringsPropEditor::Edit()
{
    auto *list = dynamic_cast<TStrings *>(GetObjValue(0));
    if (!list)
        return;
    TDQEditorForm form(RowDialogParent());
    form.SetTagBarVisible(true);
    QStringList lines;
    for (int i = 0; i < list->Count(); ++i)
        lines << list->Strings(i);
    form.SetLines(lines);
    // A locked object still opens the editor, but only for reading. The second check after Execute
    // keeps OK from writing in that case.
    form.Edit()->setReadOnly(!AllModifiable(*this));
    if (!form.Execute() || !AllModifiable(*this))
        return;
    TStringList result;
    for (const QString &l : form.Lines())
        result.Add(l);
    // Every selected object receives the lines, the first included. Assign fills the list each
    // object already owns, so the local result may end with this method.
    for (int i = 0; i < PropCount(); ++i)
        if (auto *target = dynamic_cast<TStrings *>(GetObjValue(i)))
            target->Assign(&result);
    // Reported once, after all targets have been filled.
    Modified();
}

// --- name lists -------------------------------------------------------------------------

#define DQ_LIST_EDITOR(Cls, Body)                                                                              \
    TDQPropAttrs Cls::GetAttrs() { return GValueListAttrs; }                                                   \
    void Cls::Edit() {}                                                                                        \
    void Cls::GetValues(QStringList &values) { Body; }

// Each use of the macro gives a class its three methods, and only the code filling values differs.
// The names are collected anew at each GetValues call, so the list follows the page as it is then.
// A body in braces may hold no comma outside parentheses, because the preprocessor would read it
// as a third argument.
DQ_LIST_EDITOR(TChildBandEditor, values << DQBandNamesFor(dqblChild, OwnerView(*this), PageOf(*this)))
DQ_LIST_EDITOR(TGroupHeaderBandEditor, values << DQBandNamesFor(dqblDataBands, OwnerView(*this), PageOf(*this)))
DQ_LIST_EDITOR(TGroupFooterBandEditor, values << DQBandNamesFor(dqblGroupHeaders, OwnerView(*this), PageOf(*this)))
DQ_LIST_EDITOR(TShiftWithEditor, values << DQShiftWithNames(OwnerView(*this), PageOf(*this)))
DQ_LIST_EDITOR(TMasterMemoViewEditor, values << DQMemoViewNames(OwnerView(*this), PageOf(*this)))
DQ_LIST_EDITOR(TReportView_SubReportEditor, values << DQChildSubReportNames(PageOf(*this)))
DQ_LIST_EDITOR(TStyleNameEditor, {
    TDQView *v = OwnerView(*this);
    TDQCustomReport *r = v ? v->FParentReport : nullptr;
    if (auto *report = dynamic_cast<TDQReport *>(r))
        for (int i = 0; i < report->TextStyles()->Count(); ++i)
            values << report->TextStyles()->GetName(i);
})
// The data sets a multiple report may repeat its pages over: those the
// report's dictionary offers, as a band's list does.
DQ_LIST_EDITOR(TReportDataSetEditor, {
    if (auto *report = dynamic_cast<TDQReport *>(GetInstance(0)); report && report->Dictionary()) {
        // GetDataSets fills a TStringList, so the names are carried over one by one. Without a
        // report or a dictionary the list stays empty.
        TStringList sets;
        report->Dictionary()->GetDataSets(&sets);
        for (int i = 0; i < sets.Count(); ++i)
            values << sets.Strings(i);
    }
})
#undef DQ_LIST_EDITOR

// --- dialogs on strings ----------------------------------------------------------------

TDQPropAttrs TDataSetEditor::GetAttrs() { return GDialogAttrs; }
void TDataSetEditor::GetValues(QStringList &) {}
void TDataSetEditor::Edit()
{
    auto *band = dynamic_cast<TDQCustomBandView *>(GetInstance(0));
    if (!band)
        return;
    TDQBandEditorForm form(RowDialogParent());
    // The name is read only after ShowEditor has returned, so it is the one the dialog left in the
    // band. SetStrValue then sends it through the property's own write path.
    if (form.ShowEditor(band) == mrOk && AllModifiable(*this))
        SetStrValue(band->DataSetName());
}

TDQPropAttrs TGroupConditionEditor::GetAttrs() { return GDialogAttrs; }
void TGroupConditionEditor::GetValues(QStringList &) {}
void TGroupConditionEditor::Edit()
{
    TDQGroupEditorForm form(RowDialogParent());
    // ShowEditor gets the object itself and no text comes back to be stored, so an OK only has to
    // be reported.
    if (form.ShowEditor(ViewOf(GetInstance(0))) == mrOk)
        Modified();
}

TDQPropAttrs TExpressionEditor::GetAttrs() { return GDialogAttrs; }
void TExpressionEditor::GetValues(QStringList &) {}
void TExpressionEditor::Edit()
{
    // Asked before the dialog opens, unlike in the string list editor, so for a locked object no
    // expression dialog appears at all.
    if (!AllModifiable(*this))
        return;
    QString text = GetStrValue(0);
    // The variable text is both the starting value and the answer; a cancel returns before the
    // property is touched.
    if (!DQGetExpression(QString(), text, RowDialogParent(), false))
        return;
    // The answer passes through DQExprWrapProperty first, so the stored text can differ from the
    // text the dialog returned.
    SetStrValue(DQExprWrapProperty(text));
}

TDQPropAttrs TDataFieldEditor::GetAttrs() { return GMultiDialogAttrs; }
void TDataFieldEditor::GetValues(QStringList &) {}
void TDataFieldEditor::Edit()
{
    // The field is chosen through the designer, so without one the editor does nothing.
    if (!DQDesigner || !AllModifiable(*this))
        return;
    const QString field = DQDesigner->InsertDBField(ViewOf(GetInstance(0)));
    // An empty answer means that no field was chosen, and the property keeps its text.
    if (!field.isEmpty())
        SetStrValue(field);
}

TDQPropAttrs TDisplayFormatEditor::GetAttrs() { return GMultiDialogAttrs; }
void TDisplayFormatEditor::GetValues(QStringList &) {}
void TDisplayFormatEditor::Edit()
{
    if (DQEditDisplayFormat(ViewOf(GetInstance(0)), RowDialogParent()) == mrOk)
        Modified();
}

// --- dialogs on objects ---------------------------------------------------------------------

TDQPropAttrs TCalcOptionsEditor::GetAttrs() { return GObjectDialogAttrs; }
void TCalcOptionsEditor::GetValues(QStringList &) {}
void TCalcOptionsEditor::Edit()
{
    TDQCalcMemoEditorForm form(RowDialogParent());
    // The first instance is the text object that owns the options, not the options object, which
    // GetObjValue would give. The highlight editor below passes its owner in the same way.
    if (form.ShowEditor(ViewOf(GetInstance(0))) == mrOk)
        Modified();
}

TDQPropAttrs THighlightEditor::GetAttrs() { return GObjectDialogAttrs; }
void THighlightEditor::GetValues(QStringList &) {}
void THighlightEditor::Edit()
{
    if (DQEditHighlight(ViewOf(GetInstance(0)), RowDialogParent()) == mrOk)
        Modified();
}

TDQPropAttrs TPictureView_PictureEditor::GetAttrs() { return GObjectDialogAttrs; }
void TPictureView_PictureEditor::GetValues(QStringList &) {}
void TPictureView_PictureEditor::Edit()
{
    TDQPictureEditorForm form(RowDialogParent());
    if (form.ShowEditor(ViewOf(GetInstance(0))) == mrOk)
        Modified();
}

// Written out because none of the shared sets fits: praSubProperties is wanted here but
// praMultiSelect is not, and Edit handles a single page.
TDQPropAttrs TPageBackPictureEditor::GetAttrs() { return {praSubProperties, praDialog, praReadOnly}; }
void TPageBackPictureEditor::GetValues(QStringList &) {}
void TPageBackPictureEditor::Edit()
{
    auto *page = dynamic_cast<TDQReportPage *>(GetInstance(0));
    if (!page)
        return;
    TDQPictureEditorForm form(RowDialogParent());
    if (form.ShowbkPicture(page) == mrOk)
        Modified();
}

TDQPropAttrs TPicturePropEditor::GetAttrs() { return GReadOnlyDialogAttrs; }
void TPicturePropEditor::GetValues(QStringList &) {}
void TPicturePropEditor::Edit()
{
    auto *picture = dynamic_cast<TPicture *>(GetObjValue(0));
    if (!picture)
        return;
    TDQPictureEditorForm form(RowDialogParent());
    // The dialog works on a copy and knows no object to return it to, so writing back is left to
    // this method. ShowEditor and ShowbkPicture, used by the two editors above, do that step
    // themselves.
    form.SetPicture(picture);
    // A locked object is treated like a cancel at this point: no picture is assigned and no change
    // is reported.
    if (form.exec() != mrOk || !AllModifiable(*this))
        return;
    for (int i = 0; i < PropCount(); ++i)
        if (auto *target = dynamic_cast<TPicture *>(GetObjValue(i)))
            target->Assign(form.Picture());
    Modified();
}

TDQPropAttrs TBitmapPropEditor::GetAttrs() { return GReadOnlyDialogAttrs; }
void TBitmapPropEditor::GetValues(QStringList &) {}
void TBitmapPropEditor::Edit()
{
    auto *bitmap = dynamic_cast<TBitmap *>(GetObjValue(0));
    if (!bitmap)
        return;
    TDQPictureEditorForm form(RowDialogParent());
    // Limits the open dialog to bitmap files, as the answer is read back through Bitmap() below.
    // It has to be set before exec.
    form.FPictureTypes = QStringLiteral(" (*.bmp)|*.bmp");
    // The dialog takes only a TPicture, so the bitmap is wrapped in a temporary one. SetPicture
    // copies it, and the property's own bitmap stays unchanged while the dialog is open.
    TPicture start;
    start.SetGraphic(bitmap);
    form.SetPicture(&start);
    if (form.exec() != mrOk || !AllModifiable(*this))
        return;
    for (int i = 0; i < PropCount(); ++i)
        if (auto *target = dynamic_cast<TBitmap *>(GetObjValue(i)))
            target->Assign(form.Picture()->Bitmap());
    Modified();
}

// --- events ----------------------------------------------------------------------------------

TDQPropAttrs TMethodEditor::GetAttrs()
{
    // Both praValueList and praDialog are given: an existing procedure can be picked from the
    // list, or Edit can go on with the bound or a proposed name.
    return {praValueList, praDialog, praMultiSelect, praSortList, praMethodProp};
}

// The value is a procedure name looked up by object and event name, not a method pointer read from
// the property.
QString TMethodEditor::GetValue() { return DQBoundEventProc(GetInstance(0), GetPropInfo(0)->Name); }

bool TMethodEditor::AllEqual()
{
    // Each further object is compared with the first, ignoring case, so "Memo1Print" and
    // "memo1print" count as equal. A single object always passes.
    const QString first = GetValue();
    for (int i = 1; i < PropCount(); ++i)
        if (DQBoundEventProc(GetInstance(i), GetPropInfo(i)->Name).compare(first, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

void TMethodEditor::GetValues(QStringList &values)
{
    // The names come from the designer; without one the list stays empty.
    if (!DQDesigner)
        return;
    TStringList list;
    DQDesigner->GetMethodsList(GetPropTypeInfo(), &list);
    for (int i = 0; i < list.Count(); ++i)
        values << list.Strings(i);
}

void TMethodEditor::Edit()
{
    // A bound event hands its present name to SetValue, which then sees the same name as old and
    // new. Only an unbound one gets a name proposed from the object's and the event's names.
    QString name = DoGetValue();
    if (name.isEmpty()) {
        TObject *o = GetInstance(0);
        QString objectName;
        // Tested first, so a report contributes the fixed word "Report" even if one of the later
        // casts would match it as well. An object that matches none of them leaves the name part
        // empty.
        if (dynamic_cast<TDQReport *>(o))
            objectName = QStringLiteral("Report");
        else if (auto *p = dynamic_cast<TDQPersistent *>(o))
            objectName = p->Name();
        else if (auto *c = dynamic_cast<TComponent *>(o))
            objectName = c->Name();
        name = DQEventProcProposal(objectName, GetPropName());
    }
    SetValue(name);
}

void TMethodEditor::SetValue(const QString &value)
{
    // Read before anything is renamed or bound, because both the decision below and
    // RenameEventProc need the former name.
    const QString old = DoGetValue();
    const QString name = value.trimmed();
    // Decides what the new name means and answers with two flags: RenameBindings when existing
    // bindings have to follow a changed name, Bind when the selected objects are to be bound to
    // it.
    const TDQEventChange change = DQEventChangeProc(DQDesigner, old, name, GetPropTypeInfo());
    // The inspector's current report comes first; the designer's is used only when the inspector
    // has none.
    TDQReport *report = TDQInspForm::CurReport();
    if (!report && DQDesigner)
        report = DQDesigner->Report();
    // Works on the report's whole binding table, since other events can use the same procedure and
    // would otherwise keep the old name.
    if (change.RenameBindings && report)
        report->ReportEventVars()->RenameEventProc(old, name);
    if (!change.Bind)
        return;
    // Each object is asked for its own property info, as the selection may mix classes.
    for (int i = 0; i < PropCount(); ++i)
        DQBindEventProc(report, GetInstance(i), GetPropInfo(i)->Name, name);
    Modified();
}

void TViewSizeEditor::SetValue(const QString &value)
{
    // Only line objects may take a negative size. With a line and a text object selected, -5 is
    // refused for both, and the exception leaves before the inherited SetValue has stored
    // anything.
    if (StrToFloat(value) < 0)
        for (int i = 0; i < PropCount(); ++i)
            if (!dynamic_cast<TDQLineView *>(GetInstance(i)))
                throw EDQPropEditor(QStringLiteral("%1不能为负数!").arg(GetPropInfo(0)->Name));
    TDQFloatPropEditor::SetValue(value);
}

// --- registration ------------------------------------------------------------------------------

void DQRegisterReportPropEditors(TDQInspectorCore &I)
{
    // The arguments are the property's type, the owning class, the property's name and the editor.
    // A null class stands for any class and an empty name for any property of that type.
    const TTypeInfo *str = TypeInfoString();
    auto cls = [](TClass c) { return ClassTypeInfo(c); };
    I.RegisterPropEditor(cls(TStrings::StaticClass()), nullptr, QStringLiteral("Memo"), TStringsPropEditor::StaticClass());
    for (const char *size : {"Width", "Height"})
        I.RegisterPropEditor(TypeInfoDouble(), TDQView::StaticClass(), QLatin1String(size), TViewSizeEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBand::StaticClass(), QStringLiteral("ChildBand"), TChildBandEditor::StaticClass());
    // Despite its name, TGroupHeaderBandEditor lists data bands, so it serves wherever a property
    // names one: headers, footers, group headers, detail bands and the aggregate band of the
    // calculation options. A group footer refers to a group header instead and has its own list.
    I.RegisterPropEditor(str, TDQBandHeader::StaticClass(), QStringLiteral("DataBandName"), TGroupHeaderBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBandFooter::StaticClass(), QStringLiteral("DataBandName"), TGroupHeaderBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBandGroupHeader::StaticClass(), QStringLiteral("MasterBandName"), TGroupHeaderBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBandGroupFooter::StaticClass(), QStringLiteral("GroupHeaderBandName"), TGroupFooterBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBandDetailData::StaticClass(), QStringLiteral("MasterBandName"), TGroupHeaderBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCustomBandView::StaticClass(), QStringLiteral("DataSetName"), TDataSetEditor::StaticClass());
    // The same property name as for bands, but a report gets a plain list where a band opens its
    // dialog.
    I.RegisterPropEditor(str, TDQReport::StaticClass(), QStringLiteral("DataSetName"), TReportDataSetEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBandGroupHeader::StaticClass(), QStringLiteral("GroupCondition"), TGroupConditionEditor::StaticClass());
    // Conditions, outline texts and results are string properties holding expressions, so they
    // share the expression dialog.
    I.RegisterPropEditor(str, TDQCalcMemoView::StaticClass(), QStringLiteral("ResultExpression"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBand::StaticClass(), QStringLiteral("PrintCondition"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBand::StaticClass(), QStringLiteral("NewPageCondition"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQBand::StaticClass(), QStringLiteral("OutlineText"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(cls(TDQHighlight::StaticClass()), TDQCustomMemoView::StaticClass(), QStringLiteral("Highlight"), THighlightEditor::StaticClass());
    // Belongs to the highlight object itself, so the condition can be edited as a single row,
    // apart from the dialog for the whole highlight above.
    I.RegisterPropEditor(str, TDQHighlight::StaticClass(), QStringLiteral("Condition"), TExpressionEditor::StaticClass());
    // These three properties each name another object of the page and share one list.
    I.RegisterPropEditor(str, TDQReportView::StaticClass(), QStringLiteral("ShiftWith"), TShiftWithEditor::StaticClass());
    I.RegisterPropEditor(str, TDQReportView::StaticClass(), QStringLiteral("StretchWith"), TShiftWithEditor::StaticClass());
    I.RegisterPropEditor(str, TDQReportView::StaticClass(), QStringLiteral("ShiftRelativeTo"), TShiftWithEditor::StaticClass());
    I.RegisterPropEditor(str, TDQReportView::StaticClass(), QStringLiteral("DataField"), TDataFieldEditor::StaticClass());
    I.RegisterPropEditor(str, TDQRepeatedOptions::StaticClass(), QStringLiteral("MasterMemoView"), TMasterMemoViewEditor::StaticClass());
    // Registered without a class, so this and StyleName below apply wherever a string property has
    // that name.
    I.RegisterPropEditor(str, nullptr, QStringLiteral("DisplayFormat"), TDisplayFormatEditor::StaticClass());
    I.RegisterPropEditor(str, nullptr, QStringLiteral("StyleName"), TStyleNameEditor::StaticClass());
    I.RegisterPropEditor(cls(TDQCalcOptions::StaticClass()), TDQCalcMemoView::StaticClass(), QStringLiteral("CalcOptions"), TCalcOptionsEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCalcOptions::StaticClass(), QStringLiteral("Filter"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCalcOptions::StaticClass(), QStringLiteral("IntalizeValue"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCalcOptions::StaticClass(), QStringLiteral("AggregateValue"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCalcOptions::StaticClass(), QStringLiteral("AggrBandName"), TGroupHeaderBandEditor::StaticClass());
    I.RegisterPropEditor(str, TDQCalcOptions::StaticClass(), QStringLiteral("ResetGroupName"), TExpressionEditor::StaticClass());
    I.RegisterPropEditor(str, TDQReportView::StaticClass(), QStringLiteral("SubReport"), TReportView_SubReportEditor::StaticClass());
    // The general picture editor works on the TPicture value alone. Picture objects and report
    // pages get editors of their own below, whose dialogs are given the owning object.
    I.RegisterPropEditor(cls(TPicture::StaticClass()), nullptr, QStringLiteral("Picture"), TPicturePropEditor::StaticClass());
    I.RegisterPropEditor(cls(TPicture::StaticClass()), TDQPictureView::StaticClass(), QStringLiteral("Picture"), TPictureView_PictureEditor::StaticClass());
    I.RegisterPropEditor(cls(TPicture::StaticClass()), TDQReportPage::StaticClass(), QStringLiteral("BackPicture"), TPageBackPictureEditor::StaticClass());
    // No name is given, so this covers bitmap properties whatever they are called.
    I.RegisterPropEditor(cls(TBitmap::StaticClass()), nullptr, QString(), TBitmapPropEditor::StaticClass());
}

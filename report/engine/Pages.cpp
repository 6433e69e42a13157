/*
 * Implements a report template's pages and the list that owns them: dialog pages shown before a
 * build, data pages holding components, and report pages with paper, margins and columns. TDQPages
 * creates pages by class name, and each page owns its views. Loading reads page records first,
 * since object records name their page by index, and then runs a fix-up pass over the finished
 * list. While building, pages read and set state in the report's Build(), and their script events
 * are bridges owned by the master report's script program. Paper changes pass through the printer,
 * whose answer replaces the values asked for.
 */
#include "report/engine/Pages.h"

#include <QSet>

#include <vector>

#include "platform/core/NameCompare.h"
#include "platform/core/Rounding.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/ScriptValues.h"
#include "report/model/AddIns.h"
#include "report/model/DialogControls.h"
#include "report/model/KindCast.h"
#include "report/model/LibrarySettings.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportStream.h"

namespace {

// The stored ranges of page settings, so that the inspector refuses what
// the template's reader would refuse.
const TTypeInfo *TypeInfoDQDuplex()
{
    // Names stand in ordinal order, because the property is exchanged as an ordinal through
    // GetDuplexOrd and SetDuplexOrd. TDQReportPage::LoadFromStream accepts values up to
    // dqdpVertical, the last name here, so a new value has to be added in both places.
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TDQDuplex"),
                                             {QStringLiteral("dqdpDefault"), QStringLiteral("dqdpNone"),
                                              QStringLiteral("dqdpHorizontal"), QStringLiteral("dqdpVertical")});
    return t;
}

const TTypeInfo *TypeInfoDQDialogBorderStyle()
{
    // 0 to 5 are also the bounds TDQDialogPage::LoadFromStream reads this field with. If only this
    // range were widened, the inspector could set a style that a saved template then fails to load
    // with.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TDQDialogBorderStyle"), 0, 5);
    return t;
}

const TTypeInfo *TypeInfoDQDialogPosition()
{
    // Has to agree with the 0 to 7 that TDQDialogPage::LoadFromStream allows for the position.
    static const TTypeInfo *t = IntegerTypeInfo(QStringLiteral("TDQDialogPosition"), 0, 7);
    return t;
}

} // namespace

// The description is built on the first call and shared afterwards, so every caller gets the same
// pointer and must not free it.
const TTypeInfo *TypeInfoDQBeginPageEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TDQBeginPageEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("PageNo"), 0, QStringLiteral("Integer")}});
    return t;
}

const TTypeInfo *TypeInfoDQEndPageEvent()
{
    static const TTypeInfo *t = MethodTypeInfo(
        QStringLiteral("TDQEndPageEvent"),
        {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")}, {QStringLiteral("PageNo"), 0, QStringLiteral("Integer")}});
    return t;
}

DQ_BEGIN_CLASS(TDQCustomPage)
    b.Str("Name", &Self::GetName, &Self::SetNameProp, TypeInfoComponentName());
    b.Bool("Visible", &Self::Visible, &Self::SetVisible, true);
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Event("OnActivate", TypeInfoNotifyEvent(), &Self::FOnActivate);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQDialogPage)
    b.Ord("BorderStyle", TypeInfoDQDialogBorderStyle(), &Self::BorderStyle, &Self::SetBorderStyle, 3);
    b.Str("Caption", &Self::Caption, &Self::SetCaption, TypeInfoCaption());
    b.Ord("Color", TypeInfoColor(), &Self::Color, &Self::SetColor);
    b.Int("Left", &Self::Left, &Self::SetLeft);
    b.Int("Top", &Self::Top, &Self::SetTop);
    b.Int("Width", &Self::Width, &Self::SetWidth);
    b.Int("Height", &Self::Height, &Self::SetHeight);
    b.Ord("Position", TypeInfoDQDialogPosition(), &Self::Position, &Self::SetPosition, 4);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQDataPage)
    b.Int("Width", &Self::Width, &Self::SetWidth);
    b.Int("Height", &Self::Height, &Self::SetHeight);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQReportPage)
    b.Ord("Duplex", TypeInfoDQDuplex(), &Self::GetDuplexOrd, &Self::SetDuplexOrd, 0);
    b.Bool("PrintToPrevPage", &Self::PrintToPrevPage, &Self::SetPrintToPrevPage, false);
    b.Bool("ShowBackPicture", &Self::ShowBackPicture, &Self::SetShowBackPicture, true);
    b.Bool("ResetPageNo", &Self::ResetPageNo, &Self::SetResetPageNo, false);
    b.Bool("NewPrintJob", &Self::NewPrintJob, &Self::SetNewPrintJob, false);
    b.Float("BackPictureLeft", &Self::BackPictureLeftProp, &Self::SetBackPictureLeftProp);
    b.Float("BackPictureTop", &Self::BackPictureTopProp, &Self::SetBackPictureTopProp);
    b.Obj("BackPicture", TPicture::StaticClass(), &Self::bkPicture, &Self::SetbkPicture);
    b.Bool("AutoHCenter", &Self::AutoHCenter, &Self::SetAutoHCenter, false);
    b.Bool("AutoVCenter", &Self::AutoVCenter, &Self::SetAutoVCenter, false);
    b.Int("ColumnCount", &Self::ColumnCount, &Self::SetColumnCount, 1);
    b.Float("ColumnGap", &Self::ColumnGap, &Self::SetColumnGap);
    b.Str("OutlineText", &Self::OutlineText, &Self::SetOutlineText);
    // The event field wraps its TMethod, so the property reads it through Method() and writes it
    // by assignment instead of naming the field directly.
    b.Method(
        "OnBeginPage", TypeInfoDQBeginPageEvent(), [](Self &o) { return o.FOnBeginPage.Method(); },
        [](Self &o, const TMethod &m) { o.FOnBeginPage = m; });
    b.Method(
        "OnEndPage", TypeInfoDQEndPageEvent(), [](Self &o) { return o.FOnEndPage.Method(); },
        [](Self &o, const TMethod &m) { o.FOnEndPage = m; });
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TDQPages)

namespace {

QString DamagedAt(int64_t Offset, const QString &What)
{
    return QStringLiteral("damaged file at offset %1: %2").arg(Offset).arg(What);
}

// Stored lengths are thousandths of a millimetre and pixels are whole numbers, so a length sent
// through ToPx and back through FromPx can come out slightly different. Code that must keep a
// length exact works on the stored value.
int ToPx(int32_t mm) { return static_cast<int>(Round(DQFromMMThousandths(mm, dqutScreenPixels))); }
int32_t FromPx(int px) { return DQToMMThousandths(px, dqutScreenPixels); }

// Frees a view that is (still) on a page: off the page first.
void FreeView(TDQView *View)
{
    // RemoveView has to come before the delete: Clear repeats on the first view until the list is
    // empty, and a deleted view left in the list would be taken again. The link is cleared as
    // well, so the destructor runs on a view that has no page.
    if (View->FParentPage)
        View->FParentPage->RemoveView(View);
    View->FParentPage = nullptr;
    delete View;
}

} // namespace

// ---------------------------------------------------------------------------
// TDQCustomPage

TDQCustomPage::TDQCustomPage(TDQReport *aParentReport)
    : FParentReport(aParentReport), FFont(std::make_unique<TFont>())
{
}

TDQCustomPage::~TDQCustomPage()
{
    Clear();
}

// A refused name raises nothing and leaves FName as it was, so a caller that needs to know
// compares Name() afterwards. An empty name, or a name set outside designing, skips the duplicate
// check.
void TDQCustomPage::SetName(const QString &Value)
{
    if (Value == FName)
        return;
    // While designing, a name another page (or this one, in other letter
    // case) already has is refused.
    if (FParentReport && FParentReport->Designing() && !Value.isEmpty()) {
        TDQPages *pages = FParentReport->Pages();
        for (int i = 0; i < pages->Count(); ++i)
            if (DQCmp(pages->Pages(i)->Name(), Value))
                return;
    }
    FName = Value;
}

void TDQCustomPage::AddChildView(QStringList &aList, bool)
{
    for (TDQView *v : FObjects)
        aList << v->Name().toUpper();
    aList << FName.toUpper();
}

void TDQCustomPage::BuildTmpObjects() { SetObjectsEvent(); }

TDQView *TDQCustomPage::FindObject(const QString &aObjectName) const
{
    // Without this test IndexOf would match the first unnamed view. TDQDialogPage::PreparePage
    // relies on getting null here for a control that names no parent control.
    if (aObjectName.isEmpty())
        return nullptr;
    const int i = IndexOf(aObjectName);
    return i < 0 ? nullptr : FObjects[i];
}

void TDQCustomPage::Clear()
{
    // The bridges go first, since they were made for the views deleted below. The loop ends
    // because FreeView takes each view out of FObjects.
    ClearEventList();
    while (!FObjects.isEmpty())
        FreeView(FObjects.first());
}

// A negative index is ignored, so the -1 that IndexOf gives for an unknown name can be passed
// straight in. An index at or past the end raises EListError: with three objects, -1 does nothing
// and 3 throws.
void TDQCustomPage::Delete(int Index)
{
    if (Index < 0)
        return;
    if (Index >= FObjects.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    FreeView(FObjects[Index]);
}

int TDQCustomPage::IndexOf(const QString &aObjectName) const
{
    for (int i = 0; i < FObjects.size(); ++i)
        if (DQCmp(FObjects[i]->Name(), aObjectName))
            return i;
    return -1;
}

// Counts up from 1 until no page of the report has the name, so gaps are filled: with Page1 and
// Page3 present the result is Page2. The first data page is plain Data and the next one Data2. The
// sub-report flag wins over the page's class. A page without a report takes the first candidate,
// and FName is set directly, past the check in SetName.
void TDQCustomPage::CreateName(bool aIsSubReportPage)
{
    const bool data = dynamic_cast<TDQDataPage *>(this) != nullptr;
    const bool dialog = dynamic_cast<TDQDialogPage *>(this) != nullptr;
    for (int n = 1;; ++n) {
        QString name;
        if (aIsSubReportPage)
            name = QStringLiteral("SubReportPage%1").arg(n);
        else if (data)
            name = n == 1 ? QStringLiteral("Data") : QStringLiteral("Data%1").arg(n);
        else if (dialog)
            name = QStringLiteral("DialogPage%1").arg(n);
        else
            name = QStringLiteral("Page%1").arg(n);
        bool taken = false;
        if (FParentReport) {
            TDQPages *pages = FParentReport->Pages();
            for (int i = 0; i < pages->Count() && !taken; ++i)
                taken = DQCmp(pages->Pages(i)->Name(), name);
        }
        if (!taken) {
            FName = name;
            return;
        }
    }
}

// Bridges are looked up in the master report's program, the same one SetObjectsEvent hands to the
// views, so they are freed by the program that received them.
void TDQCustomPage::ClearEventList()
{
    // The bridges belong to the script program that made them.
    TInterpreterProgram *program = FParentReport ? FParentReport->MasterReport()->ScriptEngine() : nullptr;
    if (program)
        for (TObject *bridge : FEventList)
            program->FreeEvent(bridge);
    FEventList.clear();
}

void TDQCustomPage::SetObjectsEvent()
{
    // Clearing first lets this be called again without doubling the bridges. The views add theirs
    // before the page adds its own, all to the one FEventList.
    ClearEventList();
    if (!FParentReport)
        return;
    TInterpreterProgram *program = FParentReport->MasterReport()->ScriptEngine();
    for (TDQView *v : FObjects)
        v->SetObjectEvent(FEventList, program);
    SetObjectEvent(FEventList, program);
}

// Tells the hooked views that the current view has been printed, by passing it to their OnHook.
// Output-only views stay out on both sides: as the current view they trigger no hooks, and as
// hooked views they are not called.
void TDQCustomPage::AfterPrint()
{
    if (!FParentReport)
        return;
    auto *current = dynamic_cast<TDQReportView *>(FParentReport->Build().FCurrentView);
    if (current && current->OutputOnly)
        return;
    for (TDQView *v : FParentReport->Build().FHookList) {
        auto *rv = dynamic_cast<TDQReportView *>(v);
        if (!(rv && rv->OutputOnly))
            v->OnHook(FParentReport->Build().FCurrentView);
    }
}

// Build state for this page is held by the report, not by the page. A page without a report gets a
// scratch object, so callers can use the reference unchecked; that object is shared by the
// report-less pages of a thread and keeps its values between calls.
TDQPageBuild &TDQCustomPage::PageBuild() const
{
    if (FParentReport)
        return FParentReport->Build().PageBuild(this);
    thread_local TDQPageBuild scratch;
    return scratch;
}

TDQPrinter *TDQCustomPage::GetPrinter() const
{
    if (FParentReport)
        if (TDQPrinter *p = FParentReport->MasterReport()->GetPrinter())
            return p;
    return DQPrinter();
}

void TDQCustomPage::AddView(TDQView *View)
{
    if (!View)
        return;
    // Every view in the list links back to this page, so only a view that
    // does can be in it already: loading a page of many objects does not
    // search the list for each.
    if (View->FParentPage == this && FObjects.contains(View))
        return;
    // A view is on one page at a time.
    if (View->FParentPage)
        View->FParentPage->RemoveView(View);
    // List and link are set together, because the early return above trusts the link before it
    // searches the list.
    FObjects.append(View);
    View->FParentPage = this;
}

// Only the list changes. The view is not deleted and its FParentPage still points here, so the
// caller has to reset the link, as AddView and FreeView do.
void TDQCustomPage::RemoveView(TDQView *View) { FObjects.removeOne(View); }

TDQCustomReport *TDQCustomPage::PageReport() const { return FParentReport; }

// ---------------------------------------------------------------------------
// TDQDialogPage

TDQDialogPage::TDQDialogPage(TDQReport *aParentReport) : TDQCustomPage(aParentReport)
{
    // The page's font is set here only when the default font is 宋体; otherwise it stays as the base
    // constructor created it.
    if (DQDefaultFontName() == QStringLiteral("宋体")) {
        FFont->SetName(QStringLiteral("宋体"));
        FFont->SetSize(9);
        FFont->SetCharset(134);
    }
}

TDQDialogPage::~TDQDialogPage() = default;

void TDQDialogPage::AfterLoaded()
{
    for (TDQView *v : FObjects)
        v->AfterChangeName();
}

// Names are compared in upper case as they stand. Until PreparePage has made a form, or when there
// is no user interface to make one, FORM gives a null object and MODALRESULT gives 0.
bool TDQDialogPage::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                 const QList<Variant> &aArgs)
{
    if (aPropName == u"FORM") {
        aValue = O2V(FForm ? FForm->FormObject() : nullptr);
        return true;
    }
    if (aPropName == u"MODALRESULT") {
        aValue = Variant(int32_t(FForm ? FForm->ModalResult() : 0));
        return true;
    }
    return TDQCustomPage::GetPropValue(aObject, aPropName, aValue, aArgs);
}

// Prepares the views, places the dialog controls on a new form and shows it modally. OnActivate
// fires either through the form or, when nothing is shown, directly at the end. In a double-pass
// build this happens in the first pass only.
void TDQDialogPage::PreparePage()
{
    if (!FParentReport)
        return;
    TDQReport *master = FParentReport->MasterReport();
    // The dialog was shown in the first of two passes.
    if (master->FDoublePass && master->Build().FFinalPass)
        return;
    FParentReport->Build().FCurrentPage = this;
    IDQEngineUi *ui = DQEngineUi();
    // Without an engine user interface there is no form. The views are still prepared and
    // OnActivate still fires, so a report can be built with no dialog appearing.
    FForm = ui ? ui->CreateDialogForm() : nullptr;
    bool hasControls = false;
    for (TDQView *v : FObjects) {
        v->Prepare();
        auto *control = dynamic_cast<TDQDialogControl *>(v);
        if (!control)
            continue;
        hasControls = true;
        if (!FForm)
            continue;
        auto *container = dynamic_cast<TDQDialogControl *>(FindObject(control->ParentControl()));
        // Controls store their position relative to the page, while a form places a child relative
        // to its container. A control at 120, 80 in a container at 100, 50 is therefore placed at
        // 20, 30; its size is passed unchanged. A parent that is missing or is no container puts
        // the control on the form itself.
        if (container && container->IsContainer())
            FForm->PlaceControl(control, container, control->GetspLeft(0) - container->GetspLeft(0),
                                control->GetspLeft(1) - container->GetspLeft(1), control->GetspLeft(2),
                                control->GetspLeft(3));
        else
            FForm->PlaceControl(control, nullptr, control->GetspLeft(0), control->GetspLeft(1),
                                control->GetspLeft(2), control->GetspLeft(3));
    }
    // A dialog is shown only if it has controls, is visible and has a form. In the other cases
    // control falls through to the direct OnActivate call below.
    if (hasControls && FVisible && FForm) {
        // Tab order is set in a second loop, once all controls are on the form, as their order in
        // FObjects need not be their tab order. A negative FTabOrder leaves a control out.
        for (TDQView *v : FObjects)
            if (auto *control = dynamic_cast<TDQDialogControl *>(v); control && control->FTabOrder >= 0)
                FForm->SetTabOrder(control, control->FTabOrder);
        FForm->SetProperties(FCaption, FColor, FBorderStyle, FPosition, FLeft, FTop, FWidth, FHeight);
        FForm->SetOnActivate([this] { FOnActivate(this); });
        // The progress window stays on top: it would cover the dialog.
        struct HideProgress
        {
            IDQProgressWindow *Window;
            bool WasVisible;
            // Runs on every way out of the block, including an exception from ShowModal, and shows
            // the progress window again only if it was visible before.
            ~HideProgress()
            {
                if (WasVisible)
                    Window->Show();
            }
        } hideProgress{master->ProgressForm(), master->ProgressForm() && master->ProgressForm()->Visible()};
        if (hideProgress.WasVisible)
            hideProgress.Window->Hide();
        // Only a modal result of 1 lets the report be shown. Any other way of closing the dialog
        // sets FDontShowReport, which the build has to look at, since no exception is raised here.
        if (FForm->ShowModal() != 1)
            FParentReport->Build().FDontShowReport = true;
        return;
    }
    FOnActivate(this);
}

void TDQDialogPage::UnPreparePage()
{
    if (!FParentReport)
        return;
    TDQReport *master = FParentReport->MasterReport();
    // Views and form are freed when no further pass needs them: after a final pass that no other
    // pass follows, in a single-pass report, or on termination. After the first of two passes they
    // stay, because PreparePage returns early in the second and would not make them again.
    if ((master->Build().FFinalPass && !master->Build().FPassFollows) || !master->FDoublePass || master->FTerminated) {
        ClearEventList();
        Clear();
        FForm.reset();
    }
}

// Fields are read in the exact order SaveToStream writes them. Version 0 records end after the
// position and carry no event information; SaveToStream writes version 1. Border style and
// position are checked against their bounds while being read.
void TDQDialogPage::LoadFromStream(TStream *Stream)
{
    const int v = DQReadWord(Stream);
    SetName(DQReadString(Stream));
    FVisible = DQReadBoolean(Stream);
    FCaption = DQReadString(Stream);
    FLeft = DQReadInt32(Stream);
    FTop = DQReadInt32(Stream);
    FWidth = DQReadInt32(Stream);
    FHeight = DQReadInt32(Stream);
    FColor = DQReadInt32(Stream);
    FBorderStyle = DQReadBoundedInt32(Stream, 0, 5, "dialog page border style");
    FPosition = DQReadBoundedInt32(Stream, 0, 7, "dialog page position");
    if (v >= 1)
        LoadEventInfo(Stream);
}

void TDQDialogPage::SaveToStream(TStream *Stream)
{
    DQWriteWord(Stream, 1);
    DQWriteString(Stream, FName, QStringLiteral("page name"));
    DQWriteBoolean(Stream, FVisible);
    DQWriteString(Stream, FCaption, QStringLiteral("dialog caption"));
    DQWriteInt32(Stream, FLeft);
    DQWriteInt32(Stream, FTop);
    DQWriteInt32(Stream, FWidth);
    DQWriteInt32(Stream, FHeight);
    DQWriteInt32(Stream, FColor);
    DQWriteInt32(Stream, FBorderStyle);
    DQWriteInt32(Stream, FPosition);
    SaveEventInfo(Stream);
}

// ---------------------------------------------------------------------------
// TDQDataPage

TDQDataPage::TDQDataPage(TDQReport *aParentReport) : TDQCustomPage(aParentReport) {}

void TDQDataPage::AfterLoaded()
{
    for (TDQView *v : FObjects)
        v->AfterChangeName();
}

void TDQDataPage::PreparePage()
{
    if (!FParentReport)
        return;
    TDQReport *master = FParentReport->MasterReport();
    if (master->FDoublePass && master->Build().FFinalPass)
        return;
    FParentReport->Build().FCurrentPage = this;
    // Only TDQDialogComponent views are prepared on a data page, and no form is made. OnActivate
    // comes afterwards, so its script finds the components ready.
    for (TDQView *v : FObjects)
        if (dynamic_cast<TDQDialogComponent *>(v))
            v->Prepare();
    FOnActivate(this);
}

void TDQDataPage::UnPreparePage()
{
    if (!FParentReport)
        return;
    TDQReport *master = FParentReport->MasterReport();
    // The same condition as in TDQDialogPage::UnPreparePage. Components prepared in the first of
    // two passes must outlive it, as PreparePage does nothing in the final pass.
    if ((master->Build().FFinalPass && !master->Build().FPassFollows) || !master->FDoublePass || master->FTerminated) {
        ClearEventList();
        Clear();
    }
}

void TDQDataPage::LoadFromStream(TStream *Stream)
{
    // The version word is read only to move past it. Event information is expected whatever the
    // version, unlike on a dialog page.
    DQReadWord(Stream);
    SetName(DQReadString(Stream));
    SetWidth(DQReadInt32(Stream));
    SetHeight(DQReadInt32(Stream));
    LoadEventInfo(Stream);
}

void TDQDataPage::SaveToStream(TStream *Stream)
{
    DQWriteWord(Stream, 1);
    DQWriteString(Stream, FName, QStringLiteral("page name"));
    DQWriteInt32(Stream, FWidth);
    DQWriteInt32(Stream, FHeight);
    SaveEventInfo(Stream);
}

// ---------------------------------------------------------------------------
// TDQReportPage

TDQReportPage::TDQReportPage(TDQReport *aParentReport)
    : TDQCustomPage(aParentReport), FbkPicture(std::make_unique<TPicture>())
{
    TDQPrinter *p = GetPrinter();
    // The bin value 65535 stands for no particular bin: DQAskPaperFacts returns it as it is
    // instead of replacing it with the printer's current bin.
    ChangePaper(p->DefaultPaper, p->FDefaultPaperWidth, p->FDefaultPaperHeight, 65535, p->FDefaultPaperOr);
}

TDQReportPage::TDQReportPage(TDQReport *aParentReport, int32_t aSize, int32_t aWidth, int32_t aHeight,
                             int32_t aBin, TDQPrinterOrientation aOr)
    : TDQCustomPage(aParentReport), FbkPicture(std::make_unique<TPicture>())
{
    ChangePaper(aSize, aWidth, aHeight, aBin, aOr);
}

TDQReportPage::~TDQReportPage() = default;

// Sets the printer to the requested paper and reads back what it settled on. The printer stays set
// to that paper afterwards. Start supplies values for anything FillPrinterInfo does not fill in.
// If the user-defined paper is refused too, that exception reaches the caller.
TDQPaperFacts DQAskPaperFacts(TDQPrinter *Printer, int32_t Size, int32_t Width, int32_t Height, int32_t Bin,
                              TDQPrinterOrientation Orientation, const TDQPageInfo &Start)
{
    TDQPaperFacts f;
    f.Info = Start;
    // Setting and reading back are separate steps on a shared printer. Without the lock held
    // across both, another thread could set its own paper in between and this page would take
    // those facts.
    std::lock_guard<std::recursive_mutex> guard(Printer->Lock());
    try {
        Printer->SetPrinterInfo(Size, Width, Height, Bin, Orientation, false);
        Printer->FillPrinterInfo(f.Info);
    } catch (const Exception &) {
        // A request the driver rejects becomes a user-defined paper of the
        // same size in no particular bin.
        Printer->SetPrinterInfo(256, Width, Height, -1, Orientation, false);
        Printer->FillPrinterInfo(f.Info);
    }
    f.Orientation = Printer->Orientation;
    f.Size = Printer->PaperSize;
    f.Width = Printer->GetPaperWidth();
    f.Height = Printer->GetPaperHeight();
    // Only the low 16 bits are compared, so -1 and 65535 both come back as 65535.
    f.Bin = (Bin & 0xFFFF) == 0xFFFF ? 65535 : Printer->Bin;
    return f;
}

namespace {

// One pointer per thread: a scope opened on one thread has no effect on pages made on another,
// where Current() stays null until that thread opens its own scope.
thread_local TDQPaperFactsCache *PaperFactsInScope = nullptr;

} // namespace

TDQPaperFacts TDQPaperFactsCache::Facts(TDQPrinter *Printer, int32_t Size, int32_t Width, int32_t Height, int32_t Bin,
                                        TDQPrinterOrientation Orientation)
{
    // The lock is held while the printer is asked, so two threads with the same request do not
    // both ask it. The order of locks is FLock first, then the printer's own lock inside
    // DQAskPaperFacts.
    std::lock_guard<std::mutex> guard(FLock);
    for (const Entry &e : FKnown)
        if (e.Printer == Printer && e.Size == Size && e.Width == Width && e.Height == Height && e.Bin == Bin &&
            e.Orientation == Orientation)
            return e.Facts;
    // The entry is filed under the values asked for, not those the printer answered with, so
    // repeating a request finds it even if the printer changed the size. No Start is passed:
    // remembered facts must not carry over anything from one page to another.
    const TDQPaperFacts f = DQAskPaperFacts(Printer, Size, Width, Height, Bin, Orientation);
    FKnown.push_back(Entry{Printer, Size, Width, Height, Bin, Orientation, f});
    return f;
}

// Called for the entry it leaves behind; the returned facts are dropped. A later request with the
// same paper values as this prepared page is then answered without the printer.
void TDQPaperFactsCache::Learn(TDQPrinter *Printer, const TDQEndPage *Page)
{
    Facts(Printer, Page->FPageSize, Page->FPageWidth, Page->FPageHeight, Page->FPageBin, Page->FPageOrientation);
}

TDQPaperFactsCache *TDQPaperFactsCache::Current() { return PaperFactsInScope; }

// Scopes can be nested, as each one restores the pointer it found. They have to end in reverse
// order on the thread that opened them. Passing null turns the cache off for the inner scope.
TDQPaperFactsScope::TDQPaperFactsScope(TDQPaperFactsCache *Cache) : FSaved(PaperFactsInScope)
{
    PaperFactsInScope = Cache;
}

TDQPaperFactsScope::~TDQPaperFactsScope() { PaperFactsInScope = FSaved; }

void TDQReportPage::ChangePaper(int32_t ASize, int32_t AWidth, int32_t AHeight, int32_t ABin,
                                TDQPrinterOrientation AOr)
{
    TDQPrinter *p = GetPrinter();
    // The printer fills in only some of the facts for some printers: a
    // page that has some already keeps the others, and only a new page's
    // facts are the same whatever page asks.
    TDQPaperFactsCache *known = TDQPaperFactsCache::Current();
    const TDQPaperFacts f = known && PrinterInfo == TDQPageInfo{}
                                ? known->Facts(p, ASize, AWidth, AHeight, ABin, AOr)
                                : DQAskPaperFacts(p, ASize, AWidth, AHeight, ABin, AOr, PrinterInfo);
    // The page takes what the printer settled on, which may differ from the arguments, so callers
    // should read the fields afterwards instead of assuming the requested width or height.
    PrinterInfo = f.Info;
    FPageOrientation = f.Orientation;
    FPageSize = f.Size;
    FPageWidth = f.Width;
    FPageHeight = f.Height;
    FPageBin = f.Bin;
}

void TDQReportPage::SetmmMarginLeft(int32_t Value)
{
    if (Value != FmmMarginLeft)
        FmmMarginLeft = Value;
}

void TDQReportPage::SetmmMarginTop(int32_t Value)
{
    if (Value != FmmMarginTop)
        FmmMarginTop = Value;
}

int32_t TDQReportPage::Margin(int Index) const
{
    const int32_t *margin = DQMarginField(*this, Index);
    return margin ? *margin : 0;
}

void TDQReportPage::SetMargin(int Index, int32_t Value)
{
    if (int32_t *margin = DQMarginField(*this, Index))
        *margin = Value;
}

// Despite the name, the index selects among seven lengths: 0 to 3 are the left, top, right and
// bottom margins, 4 and 5 the background picture's left and top, and 6 the column gap. The script
// tables in GetPropValue and SetPropValue use these numbers.
int TDQReportPage::GetspMarginLeft(int Index) const
{
    if (const int32_t *margin = DQMarginField(*this, Index))
        return ToPx(*margin);
    switch (Index) {
    case 4:
        return ToPx(FmmbkPictureLeft);
    case 5:
        return ToPx(FmmbkPictureTop);
    case 6:
        return ToPx(FmmColumnGap);
    default:
        return 0;
    }
}

void TDQReportPage::SetspMarginLeft(int Index, int Value)
{
    // Stores the length only. Unlike SetpgMargins, a margin changed this way does not move the
    // page's objects.
    const int32_t mm = FromPx(Value);
    if (int32_t *margin = DQMarginField(*this, Index)) {
        *margin = mm;
        return;
    }
    switch (Index) {
    case 4:
        FmmbkPictureLeft = mm;
        break;
    case 5:
        FmmbkPictureTop = mm;
        break;
    case 6:
        FmmColumnGap = mm;
        break;
    default:
        break;
    }
}

// The rectangle is just a carrier for four margins: Right and Bottom are distances from the right
// and bottom paper edges, not coordinates, so its width and height mean nothing.
TRect TDQReportPage::GetpgMargins() const
{
    return TRect{ToPx(FmmMarginLeft), ToPx(FmmMarginTop), ToPx(FmmMarginRight), ToPx(FmmMarginBottom)};
}

void TDQReportPage::SetpgMargins(const TRect &Value)
{
    const TRect old = GetpgMargins();
    const int32_t left = FromPx(Value.Left), top = FromPx(Value.Top);
    if (old.Left != Value.Left || old.Top != Value.Top) {
        // Objects keep their place on the paper: they move by exactly the
        // stored difference, so no pixel rounding accumulates.
        const int32_t dx = left - FmmMarginLeft, dy = top - FmmMarginTop;
        // With a stored left margin of 10000 and a new one of 12000, dx is 2000 and a view at 5000
        // goes to 7000. Whether to move is decided in pixels, so a margin that is unchanged in
        // pixels moves nothing. On a sub-report page the left margin moves no objects, but the top
        // margin still does.
        for (TDQView *v : FObjects) {
            if (old.Left != Value.Left && !IsSubReportPage())
                v->FmmLeft += dx;
            if (old.Top != Value.Top)
                v->FmmTop += dy;
        }
    }
    // The margins may be overwritten only now, because dx and dy are taken from the old stored
    // values.
    SetmmMarginLeft(left);
    SetmmMarginTop(top);
    FmmMarginRight = FromPx(Value.Right);
    FmmMarginBottom = FromPx(Value.Bottom);
}

double TDQReportPage::GetBackPictureLeft(int Index) const
{
    if (Index == 0)
        return DQFromMMThousandths(FmmbkPictureLeft, DQUnits);
    if (Index == 1)
        return DQFromMMThousandths(FmmbkPictureTop, DQUnits);
    return 0;
}

void TDQReportPage::SetBackPictureLeft(int Index, double Value)
{
    if (Index == 0)
        FmmbkPictureLeft = DQToMMThousandths(Value, DQUnits);
    else if (Index == 1)
        FmmbkPictureTop = DQToMMThousandths(Value, DQUnits);
}

// The gap is stored in thousandths of a millimetre and exchanged in DQUnits, so the number read
// depends on the unit in force at the time while the stored length does not.
double TDQReportPage::ColumnGap() const { return DQFromMMThousandths(FmmColumnGap, DQUnits); }
void TDQReportPage::SetColumnGap(double Value) { FmmColumnGap = DQToMMThousandths(Value, DQUnits); }

// Copies the picture and derives its size in pixels at 96 per inch. A null value or an empty
// graphic leaves the earlier size fields as they were. Graphics other than bitmaps, and bitmaps
// that record no resolution, count as 96 dpi and keep their pixel size.
void TDQReportPage::SetbkPicture(TPicture *Value)
{
    FbkPicture->Assign(Value);
    TGraphic *g = Value ? Value->Graphic() : nullptr;
    if (!g || g->Empty())
        return;
    double dpiX = 96, dpiY = 96;
    if (auto *bmp = dynamic_cast<TBitmap *>(g)) {
        // The header records pixels per metre.
        if (bmp->XPelsPerMeter() > 0)
            dpiX = bmp->XPelsPerMeter() * 0.0254;
        if (bmp->YPelsPerMeter() > 0)
            dpiY = bmp->YPelsPerMeter() * 0.0254;
    }
    // A bitmap 600 pixels wide with 11811 pixels per metre has a dpiX of about 300, so its width
    // becomes 600 * 96 / 300 = 192.
    bkPictureWidth = static_cast<int32_t>(Round(g->Width() * 96.0 / dpiX));
    bkPictureHeight = static_cast<int32_t>(Round(g->Height() * 96.0 / dpiY));
}

const TDQSubReportView *TDQReportPage::FixedSubReportBox() const
{
    // Generating on its own, the page is out of its sub-report flag.
    if (IsSubReportPage())
        return nullptr;
    const TDQPageBuild &links = PageBuild();
    const TDQSubReportView *view = links.FSubReportView;
    // Several conditions must hold together: the page is being printed as a child sub-report, it
    // has a sub-report object, and that object is of the fixed type. Callers that get null take
    // their limits from the paper instead.
    return links.FPrintChildTypeSubReportPage && view && view->SubReportType() == dqstFixed ? view : nullptr;
}

int32_t TDQReportPage::GetCurrentRightX() const
{
    // A fixed sub-report's page is its object's box, which need not end
    // on a whole screen pixel.
    if (const TDQSubReportView *box = FixedSubReportBox())
        return box->FmmWidth;
    // The result is measured from the left margin, not from the paper edge: a page 210000 wide
    // with margins of 10000 on both sides gives 190000.
    return FromPx(PrinterInfo.ScreenPageWidth) - FmmMarginLeft - FmmMarginRight;
}

int32_t TDQReportPage::GetCurrentBottomY() const
{
    // A child sub-report page prints on its parent's last page.
    const TDQReportPage *geometry = this;
    if (TDQReportPage *flow = FlowPage())
        geometry = flow;
    // The box counts only when the page is measured by itself. When it flows on a parent page,
    // that page's paper, margins and footer set the limit.
    const TDQSubReportView *box = geometry == this ? FixedSubReportBox() : nullptr;
    int32_t y = box ? box->FmmHeight
                    : FromPx(geometry->PrinterInfo.ScreenPageHeight) - geometry->FmmMarginTop - geometry->FmmMarginBottom;
    // Band views are marked as bands: the flag spares a cast of every text
    // object on the page at every new page.
    for (TDQView *v : geometry->FObjects) {
        if (!v->FIsBand)
            continue;
        if (auto *band = DQ_KIND_CAST(TDQCustomBandView, v); band && band->FBandType == dqbtPageFooter) {
            // Space for the page footer is kept free, and only the first footer band found counts.
            // Paper of 297000 with top and bottom margins of 10000 and a footer of 15000 gives
            // 262000.
            y -= band->FmmHeight;
            break;
        }
    }
    return y;
}

bool TDQReportPage::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                 const QList<Variant> &aArgs)
{
    TDQReport *master = FParentReport ? FParentReport->MasterReport() : nullptr;
    static const struct
    {
        const char16_t *Name;
        int Index;
    } pixels[] = {{u"SPMARGINLEFT", 0},  {u"SPMARGINTOP", 1},      {u"SPMARGINRIGHT", 2},  {u"SPMARGINBOTTOM", 3},
                  {u"SPCOLUMNGAP", 6},   {u"SPBACKGROUNDLEFT", 4}, {u"SPBACKGROUNDTOP", 5}};
    for (const auto &p : pixels)
        if (aPropName == QStringView(p.Name)) {
            aValue = Variant(int32_t(GetspMarginLeft(p.Index)));
            return true;
        }
    // This table is not static, unlike the one above, because its values change during the build.
    // Page numbers count from the page's own start: with FPageNo 6 and FStartPageNo 4, CURPAGENO
    // is 6 - 4 + 1 = 3, and with FTotalPages 10, TOTALPAGES is 6. Without a report or a generator
    // the respective figures start from 0.
    const struct
    {
        const char16_t *Name;
        int32_t Value;
    } numbers[] = {{u"CURPAGENO", int32_t((master ? master->Build().FPageNo : 0) - PageBuild().FStartPageNo + 1)},
                   {u"TOTALPAGES", int32_t((master ? master->Build().FTotalPages : 0) - PageBuild().FStartPageNo)},
                   {u"CURRENTCOLUMN", int32_t(FGenerator ? FGenerator->FCurPageColumn : 0)},
                   {u"PAGEWIDTH", int32_t(FPageWidth)},
                   {u"PAGEHEIGHT", int32_t(FPageHeight)},
                   {u"PAGESIZE", int32_t(FPageSize)},
                   {u"PAGEBIN", int32_t(FPageBin)},
                   {u"PAGEORIENTATION", int32_t(FPageOrientation)}};
    for (const auto &n : numbers)
        if (aPropName == QStringView(n.Name)) {
            aValue = Variant(n.Value);
            return true;
        }
    return TDQCustomPage::GetPropValue(aObject, aPropName, aValue, aArgs);
}

bool TDQReportPage::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    // Must list the same names and indexes as the pixel table in GetPropValue, or a script would
    // read one length and write another. Names found only in the numbers table there, such as
    // PAGEWIDTH, are not handled here and go to the base class.
    static const struct
    {
        const char16_t *Name;
        int Index;
    } pixels[] = {{u"SPMARGINLEFT", 0},  {u"SPMARGINTOP", 1},      {u"SPMARGINRIGHT", 2},  {u"SPMARGINBOTTOM", 3},
                  {u"SPCOLUMNGAP", 6},   {u"SPBACKGROUNDLEFT", 4}, {u"SPBACKGROUNDTOP", 5}};
    for (const auto &p : pixels)
        if (aPropName == QStringView(p.Name)) {
            SetspMarginLeft(p.Index, aValue.AsInteger());
            return true;
        }
    return TDQCustomPage::SetPropValue(aObject, aPropName, aValue);
}

void TDQReportPage::SaveToStream(TStream *Stream)
{
    // The version tells LoadFromStream which fields follow. A field added to this layout needs a
    // higher version and a matching test in the reader, at the same place in the order.
    DQWriteWord(Stream, DQReportPageVersion);
    DQWriteString(Stream, FName, QStringLiteral("page name"));
    DQWriteBoolean(Stream, FVisible);
    DQWriteInt32(Stream, FPageSize);
    DQWriteInt32(Stream, FPageWidth);
    DQWriteInt32(Stream, FPageHeight);
    DQWriteInt32(Stream, FmmMarginLeft);
    DQWriteInt32(Stream, FmmMarginTop);
    DQWriteInt32(Stream, FmmMarginRight);
    DQWriteInt32(Stream, FmmMarginBottom);
    DQWriteByte(Stream, FPageOrientation);
    DQWriteBoolean(Stream, FPrintToPrevPage);
    DQWriteInt32(Stream, FPageBin);
    DQWriteBoolean(Stream, FResetPageNo);
    DQWriteBoolean(Stream, FNewPrintJob);
    DQWritePicture(Stream, FbkPicture.get());
    DQWriteInt32(Stream, FmmbkPictureLeft);
    DQWriteInt32(Stream, FmmbkPictureTop);
    DQWriteInt32(Stream, bkPictureWidth);
    DQWriteInt32(Stream, bkPictureHeight);
    DQWriteByte(Stream, FDuplex);
    DQWriteBoolean(Stream, FAutoVCenter);
    DQWriteBoolean(Stream, FAutoHCenter);
    DQWriteWord(Stream, FFlags);
    DQWriteInt32(Stream, FColumnCount);
    DQWriteInt32(Stream, FmmColumnGap);
    SaveEventInfo(Stream);
    DQWriteString(Stream, FOutlineText, QStringLiteral("page outline text"));
}

void TDQReportPage::LoadFromStream(TStream *Stream)
{
    const int v = DQReadWord(Stream);
    FPageVersion = v;
    SetName(DQReadString(Stream));
    FVisible = DQReadBoolean(Stream);
    FPageSize = DQReadInt32(Stream);
    FPageWidth = DQReadBoundedInt32(Stream, 0, 0x7FFF, "page width");
    FPageHeight = DQReadBoundedInt32(Stream, 0, 0x7FFF, "page height");
    FmmMarginLeft = DQReadLength(Stream, "left margin");
    FmmMarginTop = DQReadLength(Stream, "top margin");
    FmmMarginRight = DQReadLength(Stream, "right margin");
    FmmMarginBottom = DQReadLength(Stream, "bottom margin");
    FPageOrientation = DQReadEnum(Stream, dqpoLandscape, "page orientation");
    FPrintToPrevPage = DQReadBoolean(Stream);
    FPageBin = DQReadInt32(Stream);
    FResetPageNo = DQReadBoolean(Stream);
    FNewPrintJob = DQReadBoolean(Stream);
    DQLoadPicture(Stream, FbkPicture.get());
    FmmbkPictureLeft = DQReadLength(Stream, "background picture left");
    FmmbkPictureTop = DQReadLength(Stream, "background picture top");
    bkPictureWidth = DQReadInt32(Stream);
    bkPictureHeight = DQReadInt32(Stream);
    // The duplex byte is present in every version and has to be read to keep the position right,
    // even though versions below 5 have its value replaced by dqdpDefault further down.
    FDuplex = DQReadEnum(Stream, dqdpVertical, "page duplex");
    FAutoVCenter = v >= 1 ? DQReadBoolean(Stream) : false;
    FAutoHCenter = v >= 1 ? DQReadBoolean(Stream) : false;
    FFlags = v >= 1 ? DQReadWord(Stream) : 0;
    if (v >= 2) {
        // Starting from 1 means that a stored count SetColumnCount does not accept cannot leave
        // the page with a count from before the load.
        FColumnCount = 1;
        SetColumnCount(DQReadInt32(Stream));
        FmmColumnGap = DQReadLength(Stream, "page column gap");
    } else {
        FColumnCount = 1;
        FmmColumnGap = 0;
    }
    if (v >= 3)
        LoadEventInfo(Stream);
    FOutlineText = v >= 4 ? DQReadString(Stream) : QString();
    if (v < 5)
        FDuplex = dqdpDefault;
    // Comes last because it needs all the paper fields. PrinterInfo is not in the stream, so this
    // call is what gives the loaded page its printer and screen geometry; the paper fields are
    // replaced by the printer's answer at the same time.
    ChangePaper(FPageSize, FPageWidth, FPageHeight, FPageBin, FPageOrientation);
}

// ---------------------------------------------------------------------------
// Page classes by name

namespace {

struct TPageClass
{
    TClass Class;
    TDQPageCreator Create;
};

std::vector<TPageClass> &PageClasses()
{
    // Created on first use, so page classes can register from static initialisers in other source
    // files, whatever order those run in.
    static std::vector<TPageClass> classes;
    return classes;
}

} // namespace

// Registering a class again replaces its creator and keeps one entry per class, so the latest
// registration counts.
void DQRegisterPageClass(TClass aClass, TDQPageCreator aCreate)
{
    for (TPageClass &c : PageClasses())
        if (c.Class == aClass) {
            c.Create = aCreate;
            return;
        }
    PageClasses().push_back({aClass, aCreate});
}

// Registered classes are searched before add-in pages, so a registered class wins when both have
// the name. Returns null for an unknown name. The new page is not in any list yet; the caller owns
// it until Append.
TDQCustomPage *DQCreatePage(TDQReport *aReport, const QString &aPageClassName)
{
    for (const TPageClass &c : PageClasses())
        if (DQCmp(c.Class->ClassName(), aPageClassName))
            return c.Create(aReport);
    for (int i = 0; i < DQAddInReportPageCount(); ++i) {
        TDQAddInReportPageInfo *info = DQAddInReportPage(i);
        if (!info || !info->FClassRef || !DQCmp(info->FClassRef->ClassName(), aPageClassName))
            continue;
        // Held by the smart pointer until it proves to be a page. An add-in object of another kind
        // is deleted here and the search goes on.
        std::unique_ptr<TObject> obj(info->FClassRef->Create(nullptr));
        if (auto *page = dynamic_cast<TDQCustomPage *>(obj.get())) {
            obj.release();
            page->SetParentReport(aReport);
            return page;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TDQPages

TDQPages::TDQPages(TDQReport *aParentReport) : FParentReport(aParentReport) {}

TDQPages::~TDQPages() { Clear(); }

void TDQPages::Clear()
{
    // Each page leaves the list before it is deleted, so code reached from its destructor cannot
    // find it there.
    while (!FPages.isEmpty())
        delete FPages.takeFirst();
}

TDQCustomPage *TDQPages::Pages(int Index) const
{
    // A bad index gives null instead of an exception. LoadFromStream relies on this when an object
    // record names a page that does not exist.
    if (Index < 0 || Index >= FPages.size())
        return nullptr;
    return FPages[Index];
}

// The list takes ownership: Delete, Clear and the destructor free the page.
void TDQPages::Append(TDQCustomPage *Page)
{
    Page->SetParentReport(FParentReport);
    FPages.append(Page);
}

TDQDataPage *TDQPages::AddDataPage()
{
    auto *page = new TDQDataPage(FParentReport);
    Append(page);
    return page;
}

TDQDialogPage *TDQPages::AddDialogPage()
{
    auto *page = new TDQDialogPage(FParentReport);
    Append(page);
    return page;
}

TDQReportPage *TDQPages::AddReportPage()
{
    TDQPrinter *p = FParentReport ? FParentReport->GetPrinter() : DQPrinter();
    auto *page =
        new TDQReportPage(FParentReport, p->DefaultPaper, p->FDefaultPaperWidth, p->FDefaultPaperHeight, 65535,
                          p->FDefaultPaperOr);
    Append(page);
    return page;
}

TDQCustomPage *TDQPages::AddReportPage(const QString &aPageClassName)
{
    if (TDQCustomPage *page = DQCreatePage(FParentReport, aPageClassName)) {
        Append(page);
        return page;
    }
    // An unknown class name gives an ordinary report page, whereas LoadFromStream treats it as an
    // error. A caller that needs the exact class checks what it got.
    return AddReportPage();
}

void TDQPages::Delete(int Index)
{
    // An index out of range is ignored here, while Move raises EListError for one. After a
    // deletion the later pages move down by one, and sub-report objects refer to pages by index;
    // those numbers are not changed here.
    if (Index < 0 || Index >= FPages.size())
        return;
    delete FPages.takeAt(Index);
}

void TDQPages::Move(int OldIndex, int NewIndex)
{
    if (OldIndex < 0 || OldIndex >= FPages.size() || NewIndex < 0 || NewIndex >= FPages.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(OldIndex < 0 || OldIndex >= FPages.size() ? OldIndex : NewIndex));
    FPages.move(OldIndex, NewIndex);
}

void TDQPages::SaveToStream(TStream *Stream)
{
    // Objects name their page in one byte.
    if (FPages.size() > 256)
        throw EWriteError(QStringLiteral("A report of %1 pages cannot be saved: at most 256 pages fit the file")
                              .arg(FPages.size()));
    const int64_t start = Stream->Position();
    // Holds the place for the end of the list, which is known only after everything is written and
    // is filled in at the bottom.
    DQWriteInt32(Stream, 0);
    for (TDQCustomPage *page : FPages) {
        DQWriteByte(Stream, DQPageRecord);
        DQWriteString(Stream, page->ClassName(), QStringLiteral("page class name"));
        page->SaveToStream(Stream);
    }
    // Objects follow after all the pages, so that when a record's page index is read, the page it
    // names has already been created.
    for (int i = 0; i < FPages.size(); ++i) {
        for (TDQView *v : FPages[i]->Objects()) {
            DQWriteByte(Stream, v->Typ);
            DQWriteString(Stream, v->ClassName(), QStringLiteral("object class name"));
            // The record's end is patched in afterwards. With the field at 500 and the object
            // ending at 800, 800 is written at 500 and the position returns to 800. The reader can
            // then step over an object it cannot read.
            const int64_t endPos = Stream->Position();
            DQWriteInt32(Stream, 0);
            DQWriteByte(Stream, static_cast<uint8_t>(i));
            v->StreamMode = dqsmDesigning;
            v->SaveToStream(Stream);
            const int64_t end = Stream->Position();
            if (end > INT32_MAX)
                throw EWriteError(QStringLiteral("The page list grows beyond what a file position can record"));
            Stream->SetPosition(endPos);
            DQWriteInt32(Stream, static_cast<int32_t>(end));
            Stream->SetPosition(end);
        }
    }
    DQWriteByte(Stream, DQDictionaryRecord);
    // Without a report only the record byte is written, with no content. LoadFromStream without a
    // report likewise reads just the byte, so both sides must agree on having a report.
    if (FParentReport)
        FParentReport->SaveDictionaryBlock(Stream);
    DQWriteByte(Stream, DQTextStylesRecord);
    if (FParentReport)
        FParentReport->TextStyles()->SaveToStream(Stream);
    const int64_t size = Stream->Size();
    if (size > INT32_MAX)
        throw EWriteError(QStringLiteral("The page list grows beyond what a file position can record"));
    Stream->SetPosition(start);
    DQWriteInt32(Stream, static_cast<int32_t>(size));
    Stream->SetPosition(size);
}

void TDQPages::LoadFromStream(int aVersion, TStream *Stream)
{
    Clear();
    TDQReport *report = FParentReport;
    const int64_t size = Stream->Size();
    int64_t end = size;
    // From version 66 the list starts with its own end position, which must lie past that field
    // and within the stream. Older lists have no such field and run to the end of the stream.
    if (aVersion >= 66) {
        const int64_t at = Stream->Position();
        const int32_t stored = DQReadInt32(Stream);
        if (stored <= at || stored > size)
            throw EReadError(DamagedAt(at, QStringLiteral("page list end %1 outside %2..%3").arg(stored).arg(at + 4).arg(size)));
        end = stored;
    }
    while (Stream->Position() < end) {
        const int64_t at = Stream->Position();
        const uint8_t lead = DQReadByte(Stream);
        if (lead == DQPageRecord) {
            TDQCustomPage *page = nullptr;
            if (aVersion >= 51) {
                const QString className = DQReadString(Stream);
                page = DQCreatePage(report, className);
                if (!page) {
                    // Nothing can read the rest of this page's record.
                    if (report) {
                        report->FErrorFlag = true;
                        report->FErrorMsg += className + u'\r';
                    }
                    throw EClassNotFound(className + u'\r');
                }
            } else {
                // Before version 51 a page record holds a kind byte instead of a class name: 0 is
                // a dialog page, any other value a report page.
                const uint8_t kind = DQReadByte(Stream);
                page = kind == 0 ? static_cast<TDQCustomPage *>(new TDQDialogPage(report))
                                 : static_cast<TDQCustomPage *>(new TDQReportPage(report));
            }
            // Appended before loading, so the list already owns the page and frees it if reading
            // throws.
            Append(page);
            page->LoadFromStream(Stream);
        } else if (lead == DQDictionaryRecord) {
            if (report)
                report->LoadDictionaryBlock(Stream);
        } else if (lead == DQTextStylesRecord) {
            if (report)
                report->TextStyles()->LoadFromStream(Stream);
        } else if (lead <= DQAddInObjectCode) {
            const QString className = DQReadString(Stream);
            const int64_t endAt = Stream->Position();
            const int32_t recordEnd = DQReadInt32(Stream);
            // An end of 0 was never patched: the record ends where the
            // object's own stream ends.
            const bool openEnd = recordEnd == 0;
            // The smallest valid end is endAt + 5: four bytes for this field and one for the page
            // index. With the field at 500, an end of 504 is refused and 505 passes.
            if (!openEnd && (recordEnd <= endAt + 4 || recordEnd > end))
                throw EReadError(DamagedAt(endAt, QStringLiteral("object record end %1 outside %2..%3")
                                                      .arg(recordEnd)
                                                      .arg(endAt + 5)
                                                      .arg(end)));
            // Why the record's object is not taken; empty: it is.
            QString skipped;
            bool classMissing = false;
            // The object's stream was read to its end.
            bool readThrough = false;
            std::unique_ptr<TDQCustomView> created;
            TDQView *view = nullptr;
            try {
                bool flag = false;
                QString msg;
                created = DQCreateObjectWidthErrorMsg(lead, className, report ? report->FErrorFlag : flag,
                                                      report ? report->FErrorMsg : msg);
                const uint8_t pageIndex = DQReadByte(Stream);
                TDQCustomPage *page = Pages(pageIndex);
                if (report)
                    report->Build().FCurrentPage = page;
                view = dynamic_cast<TDQView *>(created.get());
                if (!view) {
                    skipped = QStringLiteral("no object class for type code %1").arg(lead);
                } else {
                    view->StreamMode = dqsmDesigning;
                    view->NeedCreateName = false;
                    if (page) {
                        // From here on the page owns the view, so the smart pointer lets go of it.
                        // The handlers below recognise this state by view being set while created
                        // is empty.
                        view->SetParentPage(page);
                        created.release();
                    } else {
                        // With no such page the object still belongs to the smart pointer and is
                        // freed at the end of this round. It is read all the same, because in a
                        // record without an end position only reading shows where the next one
                        // starts.
                        view->SetParentReport(report);
                    }
                    view->LoadFromStream(Stream);
                    // An object that read beyond its record took bytes
                    // that were not its own.
                    if (Stream->Position() > (openEnd ? end : int64_t(recordEnd)))
                        throw EReadError(QStringLiteral("the object reads past its record"));
                    readThrough = true;
                    if (!page)
                        skipped = QStringLiteral("page index %1 past the %2 pages").arg(pageIndex).arg(Count());
                }
            } catch (const EClassNotFound &) {
                // Counted in the report's error list by the factory.
                classMissing = true;
                // A view already handed to a page has to be taken off again, or a half-read object
                // would stay in the template. One still held by the smart pointer needs nothing
                // here.
                if (view && !created)
                    FreeView(view);
            } catch (const Exception &e) {
                skipped = e.Message().isEmpty() ? QStringLiteral("the object cannot be read") : e.Message();
                if (view && !created)
                    FreeView(view);
            }
            if (openEnd) {
                // Without an end position only an object read to its end
                // shows where the next record starts.
                if (!readThrough)
                    throw EReadError(DamagedAt(endAt, QStringLiteral("object record end 0 and its object (%1) cannot be read: %2")
                                                          .arg(className, classMissing ? QStringLiteral("class not found") : skipped)));
            } else {
                // Moves to the stated end whether the object was read fully, partly or not at all,
                // so one bad record does not disturb the next.
                Stream->SetPosition(recordEnd);
            }
            if (!skipped.isEmpty() && report)
                report->FLoadWarnings << QStringLiteral("object record at offset %1 (%2, type code %3) skipped: %4")
                                             .arg(at)
                                             .arg(className)
                                             .arg(lead)
                                             .arg(skipped);
        } else {
            throw EReadError(DamagedAt(at, QStringLiteral("unknown record kind %1").arg(lead)));
        }
    }
    // Thrown only after the whole list is read, so the message can name all the missing object
    // classes at once. Such objects leave no entry in FLoadWarnings, as skipped stays empty for
    // them.
    if (report && report->FErrorFlag)
        throw EClassNotFound(report->FErrorMsg);
    // The fix-ups wait until every page and object is loaded, since a sub-report object may refer
    // to a page later in the list. A sub-page index outside the list is passed over.
    const int count = Count();
    for (TDQCustomPage *page : FPages) {
        page->AfterLoaded();
        for (TDQView *v : page->Objects()) {
            if (v->Typ == dqtcSubReport)
                if (auto *sub = dynamic_cast<TDQSubReportView *>(v); sub && sub->SubPage() >= 0 && sub->SubPage() < count)
                    FPages[sub->SubPage()]->SetIsSubReportPage(true);
            v->AfterChangeName();
            v->AfterLoaded();
        }
    }
    // A separate loop, so that AfterLoaded1 runs on dialog controls only after AfterLoaded has run
    // for the objects of all pages.
    for (TDQCustomPage *page : FPages)
        if (page->IsDialogPage())
            for (TDQView *v : page->Objects())
                v->AfterLoaded1();
}

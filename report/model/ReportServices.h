#pragma once
// The engine's contract with the report objects: what an object may ask of
// the report it belongs to (IDQReportServices) and of the page that holds
// it (IDQViewPage). The engine's report and page classes implement both in
// full; the model's tests use small fakes. Every service is pure, so a
// report or page that lacks one does not compile, and an object never has
// to guess whether its report answers.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/core/Variant.h"
#include "platform/gui/Types.h"
#include "report/model/HtmlMarkup.h"

class TDQCustomMemoView;
class TDQCustomReport;
class TDQDrawCanvas;
class TDQSubReportView;
class TDQTextStyles;
class TDQView;
class IDQViewPage;

enum TDQDesignerRestriction {
    dqdrDontEditObj,
    dqdrDontModifyObj,
    dqdrDontSizeObj,
    dqdrDontMoveObj,
    dqdrDontDeleteObj,
    dqdrDontCreateObj,
    dqdrDontDeletePage,
    dqdrDontCreatePage,
    dqdrDontEditPage,
    dqdrDontCreateReport,
    dqdrDontLoadReport,
    dqdrDontSaveReport,
    dqdrDontPreviewReport,
    dqdrDontEditVariables,
    dqdrDontChangeReportOptions,
    dqdtDontEditScript
};
using TDQDesignerRestrictions = TSet<TDQDesignerRestriction>;

// What an object asks of its report. TDQCustomReport (Persistent.h) holds
// the state every report has and answers from it; the engine's report
// supplies the rest.
class IDQReportServices
{
public:
    virtual ~IDQReportServices() = default;

    // --- state of the running operation -------------------------------------
    // Designing, printing, previewing or none.
    virtual TDQDocMode DocMode() const = 0;
    // The page being prepared (1-based), the page and the band being printed
    // (null outside a build).
    virtual int CurrentPageNo() const = 0;
    virtual IDQViewPage *CurrentPage() const = 0;
    virtual TDQView *CurrentBand() const = 0;
    // A null read from a field becomes "", false or 0 (the parser's null
    // rule applies only when this is off).
    virtual bool ConvertNulls() const = 0;
    // The user asked to stop the build or print.
    virtual bool Terminated() const = 0;
    // Gathers an error of the running operation; shown once when it ends.
    virtual void DoError(const QString &Message) = 0;
    // The measuring canvas text objects lay out on: the report's own, or
    // the process-wide one (DQDefaultDrawCanvas).
    virtual TDQDrawCanvas *DrawCanvas() = 0;

    // --- designer ----------------------------------------------------------------
    // The report is open in the designer (not merely in design mode).
    virtual bool Designing() const = 0;
    // Designer zoom in percent.
    virtual int DesignerFactor() const = 0;
    virtual TDQDesignerRestrictions DesignerRestrictions() const = 0;
    // The designer's current page (null without a designer).
    virtual IDQViewPage *DesignerPage() const = 0;
    // The object is selected in the designer (false without one).
    virtual bool DesignerSelected(const TDQView *View) const = 0;
    virtual void SetCurrentView(TDQView *View) = 0;
    // Designer undo step around a change of the selected objects.
    virtual void BeforeChange() = 0;
    virtual void AfterChange() = 0;

    // --- names ---------------------------------------------------------------------
    // An object of the report with this name (any letter case), or null.
    virtual TDQView *FindObject(const QString &Name) const = 0;
    // The hidden dialog host form has a component of this name.
    virtual bool DialogFormHasComponent(const QString &Name) const = 0;
    // The number behind the latest generated object name.
    virtual int LastIdentifier() const = 0;
    virtual void SetLastIdentifier(int Value) = 0;

    // --- values and build hooks ------------------------------------------------
    // The parser hooks: the value of a name, a function call with its
    // argument values. False when the report does not know the name.
    virtual bool GetValue(const QString &Name, Variant &Value) = 0;
    virtual bool CallFunction(const QString &Name, QList<Variant> &Params, Variant &Value) = 0;
    // Reverse-Polish form of an expression, and the text of its value.
    virtual QString Str2OPZ(const QString &Text) = 0;
    virtual QString CalcOPZText(const QString &OPZ) = 0;
    // Value text of a bracketed expression for the object.
    virtual QString InternalOnGetValue(TDQView *View, const QString &Expression) = 0;
    // The report's before-print handling of an object's computed text.
    virtual void InternalOnBeforePrint(QStringList &Memo, TDQView *View) = 0;
    // Whether that handling can touch the object at all; when not, an
    // object expands its lines without handing them over first.
    virtual bool BeforePrintRelayed(TDQView *View) { return View != nullptr; }
    // The value of an expression in reverse-Polish form (a report without
    // a parser answers with the value's text).
    virtual Variant CalcOPZValue(const QString &OPZ) { return Variant(CalcOPZText(OPZ)); }
    // Text of the data field an object is bound to, formatted for it.
    virtual QString InternalOnGetDataFieldValue(TDQView *, TObject *, const QString &) { return QString(); }
    // Objects that want every placement (hooks) take part in the build.
    virtual bool HaveHooks() const { return false; }
    // The report's empty-table flag: placed objects stay empty.
    virtual bool EmptyTable() const = 0;
    virtual void SetEmptyTable(bool) {}
    // Set while an object expands its bracketed expressions.
    virtual void SetAddBrokenVariables(bool Value) = 0;
    // Frames are printed for the background picture as well.
    virtual bool PrintBackGroundPicture() const = 0;
    // The master report's double-pass and final-pass flags are both set.
    virtual bool FinalPass() const = 0;

    // --- pages, styles, export ---------------------------------------------------
    // The report's pages, which sub-report objects embed by index.
    virtual int PageCount() const = 0;
    virtual IDQViewPage *Page(int Index) const = 0;
    // The report's named text styles (null: none).
    virtual TDQTextStyles *TextStyles() = 0;
    // Every text object of the report pages takes its text style again.
    virtual void ReapplyTextStyles() = 0;
    // One exported text line of a text object, at X, Y inside ObjectRect.
    virtual void ExportText(const TRect &ObjectRect, int X, int Y, TDQCustomMemoView *View, const QString &Text) = 0;
};

// What an object asks of the page that holds it.
class IDQViewPage
{
public:
    virtual ~IDQViewPage() = default;

    // The page as a script object (for "PARENTPAGE").
    virtual TObject *PageObject() = 0;
    // The page's object list.
    virtual int ViewCount() const = 0;
    virtual TDQView *ViewAt(int Index) const = 0;
    virtual void AddView(TDQView *View) = 0;
    virtual void RemoveView(TDQView *View) = 0;
    virtual TDQCustomReport *PageReport() const = 0;
    // Paper width at 96 pixels per inch and the margins in pixels.
    virtual int ScreenPageWidth() const = 0;
    virtual int LeftMarginPx() const = 0;
    virtual int RightMarginPx() const = 0;
    // A page that prints (not a dialog or data page).
    virtual bool IsReportPage() const = 0;

    // --- embedded in a sub-report object -------------------------------------
    virtual bool IsSubReportPage() const = 0;
    virtual void SetIsSubReportPage(bool Value) = 0;
    // The page whose sub-report object embeds this one.
    virtual IDQViewPage *ParentPage() const = 0;
    virtual void SetParentPage(IDQViewPage *Value) = 0;
    virtual void SetSubReportView(TDQSubReportView *Value) = 0;
    // From the nearest parent up; the real page last.
    virtual void SetParentPages(const QList<IDQViewPage *> &Pages) = 0;
    virtual QList<IDQViewPage *> ParentPages() const = 0;
    // Index 0 left, 1 top, 2 right, 3 bottom, thousandths of a millimetre.
    virtual int32_t Margin(int Index) const = 0;
    virtual void SetMargin(int Index, int32_t Value) = 0;
    virtual void SetOffsets(int32_t Left, int32_t Top) = 0;
    virtual void SetPageNo(int Value) = 0;
    virtual void SetSubReportPosition(int32_t Left, int32_t Top) = 0;
    virtual void SetScreenPageSize(int Width, int Height) = 0;
};

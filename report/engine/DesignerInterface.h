#pragma once
// What the engine knows of the visual designer. The program's window host
// holds DQDesignerClass; the engine creates the designer through it,
// and views, the inspector and the editor dialogs reach the open designer
// through DQDesigner. Without a designer linked, the designer entries of
// the report answer false.
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "report/engine/WindowHost.h"
#include "report/model/ReportServices.h"

class QObject;
class TDQReport;
class TDQView;
class TDQCustomPage;
class TObject;
class TStrings;
struct TTypeInfo;

// What the engine asks of a designer it opens: the report, which kind of
// design (the template, the template of a previewed report, or one
// prepared page) and, for a prepared page, its number and the auto-save
// choice the user made last time.
struct TDQDesignRequest
{
    TDQReport *Report = nullptr;
    // One prepared page is edited (EndPageNo), with the modify tool bar.
    bool PreparedPage = false;
    // The template of a report shown in a preview is edited.
    bool PreviewedReport = false;
    int EndPageNo = 0;
    // In: the auto-save choice the tool bar starts with. Out (from Open):
    // the choice when the designer closed.
    bool AutoSave = false;
};

class TDQReportDesigner
{
public:
    virtual ~TDQReportDesigner() = default;

    // --- the designer's operations, in slot order -------------------------
    virtual bool GetModified() = 0;
    virtual void SetModified(bool Value) = 0;
    virtual void SetFactor(int Value) = 0;
    virtual TDQDesignerRestrictions GetDesignerRestrictions() = 0;
    virtual void SetDesignerRestrictions(TDQDesignerRestrictions Value) = 0;
    // Bracket a change so that it can be undone.
    virtual void BeforeChange() = 0;
    virtual void AfterChange() = 0;
    // The text of a chosen data field or expression ("[...]"), empty when
    // cancelled or when the designer has no chooser.
    virtual QString InsertDBField(TDQView *View) = 0;
    virtual QString InsertExpression(TDQView *View) = 0;
    virtual void DQMemoViewEditor(TDQView *View) = 0;
    virtual void DQFontEditor(TObject *Sender) = 0;
    virtual void DQDisplayFormatEditor(TObject *Sender) = 0;
    virtual void DQPictureViewEditor(TDQView *View) = 0;
    virtual void DQCalcMemoEditor(TObject *Sender) = 0;
    // The memo text editor window, made on first use and kept while the
    // designer is open (null when the designer has none).
    virtual QObject *EditorForm() = 0;
    // The objects of the current page.
    virtual QList<TDQView *> &PageObjects() = 0;
    // The object is selected in the designer.
    virtual bool IsSelected(const TDQView *View) const = 0;
    // The script page.
    virtual int GetEditorScriptPos() = 0;
    virtual void SetEditorScriptPos(int Value) = 0;
    virtual TStrings *GetEditorScript() = 0;
    virtual void SetEditorScript(TStrings *Value) = 0;
    virtual QString GetEditorScriptText() = 0;
    virtual void SetEditorScriptText(const QString &Value) = 0;
    virtual bool FunctionExists(const QString &Name) = 0;
    // Declares an event handler in the script; true when it was added.
    virtual bool DefineMethod(const QString &Name, const QString &Header) = 0;
    virtual void GotoMethod(const QString &Name) = 0;
    virtual void RenameMethod(const QString &OldName, const QString &NewName) = 0;
    // The script procedures that suit the event type.
    virtual void GetMethodsList(const TTypeInfo *EventType, TStrings *List) = 0;

    // Compiles the editor's script into the report's script program unless
    // nothing changed since the last successful compile; false on a script
    // error (the compiled mark stays as it was, nothing is shown).
    bool PreCompile();

    // Runs the designer modally; 1 means closed with OK.
    virtual int ShowModal() = 0;

    // Takes the request (the report, the kind of design, the prepared page)
    // and runs the designer modally; 1 means closed with OK. The auto-save
    // choice the user left is put back into the request.
    int Open(TDQDesignRequest &Request);
    // Takes the request without showing the designer.
    void Prepare(const TDQDesignRequest &Request);

    // An open designer steps aside while another one works on its report
    // (it shows no page), and afterwards shows Page again.
    void StepAside() { this->Page = nullptr; }
    void Resume(TDQCustomPage *Page) { this->Page = Page; }

    // --- its state, to read, and the few choices others make ----------------
    TDQReport *Report() const { return FReport; }
    // The page shown (null while stepped aside).
    TDQCustomPage *CurrentPage() const { return Page; }
    // The zoom in percent.
    int Factor() const { return FFactor; }
    // One prepared page is edited (the request's PreparedPage), with the
    // modify tool bar shown.
    bool PreviewDesign() const { return IsPreviewDesign; }
    bool ModifyToolbarShown() const { return ShowModifyToolbar; }
    // The template of a previewed report is edited.
    bool PreviewDesignReport() const { return IsPreviewDesignReport; }
    // The 0-based number of the prepared page edited.
    int PreparedPageNo() const { return EndPageNo; }
    // Changes to a prepared page are kept without asking.
    bool AutoSaveOn() const { return AutoSave; }
    void SetAutoSave(bool On) { AutoSave = On; }
    // The field chooser's "field only" choice of the last inserted field.
    bool FieldOnly() const { return DBFieldOnly; }
    // Data fields are named with their table.
    bool UseTableName() const { return FUseTableName; }
    void SetUseTableName(bool Use) { FUseTableName = Use; }
    // The script was compiled since its last change.
    bool ScriptCompiled() const { return FScriptCompiled; }
    void MarkScriptCompiled(bool Compiled) { FScriptCompiled = Compiled; }

protected:
    // The designer's own state; others change it through Prepare, Open,
    // StepAside, Resume and the operations above.
    bool FUseTableName = true;
    TDQReport *FReport = nullptr;
    int FFactor = 100;
    bool IsPreviewDesign = false;
    bool ShowModifyToolbar = false;
    bool IsPreviewDesignReport = false;
    bool AutoSave = false;
    int EndPageNo = 0;
    TDQCustomPage *Page = nullptr;
    bool DBFieldOnly = false;
    bool UseDefaultSave = true;
    bool FScriptCompiled = false;
};

// The designer class reference of the installed window host (empty when
// no designer is linked); programs and tests install it with a whole host.
extern const TDQDesignerClass &DQDesignerClass;
// The designer currently open, or null.
extern TDQReportDesigner *DQDesigner;

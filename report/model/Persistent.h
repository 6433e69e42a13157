#pragma once
// The two bases of every report item: TDQPersistent (pages, objects,
// highlights, the parser) and TDQComponent (the report, datasets). Both
// carry a name, a list of event bindings (event property -> script
// procedure) and answer property reads and writes by name, also along a
// dotted path of sub-objects.
#include <QList>
#include <QString>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Stream.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Types.h"
#include "report/model/HtmlMarkup.h"
#include "report/model/ReportServices.h"
#include "report/model/Variables.h"

class TInterpreterProgram;

class TDQPersistent : public TPersistent
{
    DQ_CLASS(TDQPersistent, TPersistent)
public:
    // Inline: every object of a page and each of its frame lines is one.
    TDQPersistent() = default;
    ~TDQPersistent() override = default;

    QString Name() const { return FName; }
    virtual void SetName(const QString &Value) { FName = Value; }

    // Reads aPropName of aObject; true when the name was handled. Overrides
    // test their own pseudo-properties first and pass other names on; this
    // base resolves published properties along dotted paths.
    virtual bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                              const QList<Variant> &aArgs = {});
    virtual bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue);

    // Word count, then (event property, procedure) string pairs.
    void SaveEventInfo(TStream *Stream);
    // Adds or replaces bindings by name.
    void LoadEventInfo(TStream *Stream);
    TDQVariables *GetEventPropVars();
    bool HasEventPropVars() const { return FEventPropVars != nullptr; }

    // Binds the script procedures of the "Report" unit to this item's event
    // properties; the bridges created are appended to List (the caller
    // frees them after the build).
    void SetObjectEvent(QList<TObject *> &List, TInterpreterProgram *Program);

protected:
    std::unique_ptr<TDQVariables> FEventPropVars;
    QString FName;
};

class TDQComponent : public TComponent
{
    DQ_CLASS(TDQComponent, TComponent)
public:
    explicit TDQComponent(TComponent *AOwner = nullptr);
    ~TDQComponent() override;

    TDQVariables *GetEventPropVars();
    bool HasEventPropVars() const { return FEventPropVars != nullptr; }

    virtual bool GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                              const QList<Variant> &aArgs = {});
    virtual bool SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue);

protected:
    std::unique_ptr<TDQVariables> FEventPropVars;
};

// Base of the report component: the state every report has and the
// services answered from it. The engine's report derives from it and
// supplies the rest of IDQReportServices (ReportServices.h); until it does,
// the class is abstract, so no object ever talks to a half report.
class TDQCustomReport : public TDQComponent, public IDQReportServices
{
    DQ_CLASS(TDQCustomReport, TDQComponent)
public:
    explicit TDQCustomReport(TComponent *AOwner = nullptr);
    ~TDQCustomReport() override;

    bool FTerminated = false;
    bool FConvertNulls = true;
    // The user's stop (Cancel in the progress window, closing the preview):
    // the stop flag, and a running script ends at its next statement. A
    // script's own STOPREPORT sets only the flag and lets the script finish.
    bool FStopRequested = false;
    void RequestStop()
    {
        FTerminated = true;
        FStopRequested = true;
    }

    TDQDocMode DocMode() const override { return FDocMode; }
    bool ConvertNulls() const override { return FConvertNulls; }
    bool Terminated() const override { return FTerminated; }
    void DoError(const QString &Message) override;

    // Errors gathered during one operation, shown once when it ends.
    bool FErrorFlag = false;
    QString FErrorMsg;
    TDQDocMode FDocMode = dqdmNone;
};

// Base of the objects on a page.
class TDQCustomView : public TDQPersistent
{
    DQ_CLASS(TDQCustomView, TDQPersistent)
public:
    TDQCustomView() = default;
    virtual bool CanPlaceOnGridView() const { return true; }
    // Screen pixels of a new object.
    virtual TSize DefaultSize() const { return TSize{96, 18}; }
    // The report the object belongs to (null while it has none).
    virtual IDQReportServices *ReportServices() const { return nullptr; }
};

// One published property, no path.
bool DQGetPropValue_1(TObject *Object, const QString &Name, Variant &Value);
bool DQSetPropValue(TObject *Object, const QString &Name, const Variant &Value);
bool DQHavePropertyName(TObject *Object, const QString &Name);

// The process-wide list of dataset objects (each adds itself when created
// and removes itself when destroyed).
QList<TObject *> &DQDataSetList();

// Frame-line style index 0..6 to pen style.
extern const TPenStyle DQPenStyles[7];

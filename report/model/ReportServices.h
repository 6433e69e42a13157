#pragma once
// What the report objects ask of the report they belong to. The engine's
// report implements it; tests use fakes. Keeping it an interface lets the
// object model be built and tested without a report.
#include <QList>
#include <QString>

#include "platform/core/Object.h"
#include "platform/core/Variant.h"
#include "report/model/HtmlMarkup.h"

class TCanvas;

class IDQReportServices
{
public:
    virtual ~IDQReportServices() = default;

    // Designing, printing, previewing or none.
    virtual TDQDocMode DocMode() const = 0;
    // The page being prepared (1-based), the prepared page and band objects.
    virtual int CurrentPageNo() const = 0;
    virtual TObject *CurrentPage() const = 0;
    virtual TObject *CurrentBand() const = 0;
    // A null read from a field becomes "", false or 0 (the parser's null
    // rule applies only when this is off).
    virtual bool ConvertNulls() const = 0;
    // The user asked to stop the build or print.
    virtual bool Terminated() const = 0;
    // The parser hooks: the value of a name, a function call with its
    // argument texts. False when the report does not know the name.
    virtual bool GetValue(const QString &Name, Variant &Value) = 0;
    virtual bool CallFunction(const QString &Name, QList<Variant> &Params, Variant &Value) = 0;
    // Gathers an error of the running operation; shown once when it ends.
    virtual void DoError(const QString &Message) = 0;
    // The canvas text is measured on (null: none yet).
    virtual TCanvas *MeasureCanvas() = 0;
    // Every text object of the report pages takes its text style again.
    virtual void ReapplyTextStyles() = 0;
};

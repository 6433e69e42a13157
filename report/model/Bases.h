#pragma once
// Abstract bases the engine drives without knowing their implementations:
// the preview, export filters and expression function libraries; plus the
// preview options and the splitter that finds aggregate calls in a text.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"
#include "report/model/Parser.h"
#include "report/model/Units.h"

const TTypeInfo *TypeInfoDQUnitType(); // "TDQUnitType"

class TDQPreviewOptions : public TPersistent
{
    DQ_CLASS(TDQPreviewOptions, TPersistent)
public:
    TDQPreviewOptions();
    ~TDQPreviewOptions() override;
    void Assign(TPersistent *Source) override;

    TDQUnitType RulerUnit() const { return FRulerUnit; }
    void SetRulerUnit(TDQUnitType Value) { FRulerUnit = Value; }
    bool RulerVisible() const { return FRulerVisible; }
    void SetRulerVisible(bool Value) { FRulerVisible = Value; }
    bool DrawBorder() const { return FDrawBorder; }
    void SetDrawBorder(bool Value) { FDrawBorder = Value; }
    TPen *BorderPen() const { return FBorderPen.get(); }
    void SetBorderPen(TPen *Value) { FBorderPen->Assign(Value); }

private:
    TDQUnitType FRulerUnit = dqutScreenPixels;
    bool FRulerVisible = false;
    bool FDrawBorder = false;
    std::unique_ptr<TPen> FBorderPen;
};

// The preview as the engine sees it; the preview window implements it.
class TDQCustomPreview : public TComponent
{
    DQ_CLASS(TDQCustomPreview, TComponent)
public:
    explicit TDQCustomPreview(TComponent *AOwner = nullptr);
    ~TDQCustomPreview() override;

    TDQPreviewOptions *Options() const { return FOptions.get(); }
    void SetOptions(TDQPreviewOptions *Value) { FOptions->Assign(Value); }
    bool NeedRepaint = false;

    virtual void InternalOnProgress(TDQCustomReport *aReport, int PageNo, bool Refresh) = 0;
    virtual void BeginPrepareReport(TDQCustomReport *aReport, bool Flag) = 0;
    virtual void EndPrepareReport(TDQCustomReport *aReport, bool Flag) = 0;
    virtual void CloseForm() {}
    virtual void ShowReport(TDQCustomReport *aReport) = 0;
    virtual void Connect(TDQCustomReport *aReport) = 0;
    virtual void Print() = 0;

private:
    std::unique_ptr<TDQPreviewOptions> FOptions;
};

class TDQCustomExportFilter : public TComponent
{
    DQ_CLASS(TDQCustomExportFilter, TComponent)
public:
    explicit TDQCustomExportFilter(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
};

struct TDQFunctionDesc
{
    QString FuncName;
    QString Category;
    QString Description;
    QString FuncPara; // parameter letters such as "NCNS"
};

class TDQCustomFunctionLibrary : public TObject
{
    DQ_CLASS(TDQCustomFunctionLibrary, TObject)
public:
    TDQCustomFunctionLibrary();
    ~TDQCustomFunctionLibrary() override;

    void Clear() { FFunctionList.clear(); }
    void AddFunctionDesc(const QString &aFuncName, const QString &aCategory, const QString &aDescription,
                         const QString &aFuncPara);
    // True when the library has the function (any letter case); the value
    // is then computed by DoFunction.
    virtual bool OnFunction(TDQParser *aParser, const QString &aFunctionName, QList<Variant> &aParams,
                            Variant &aValue);
    virtual void DoFunction(TDQParser *aParser, int aFuncNo, QList<Variant> &aParams, Variant &aValue);

    std::vector<TDQFunctionDesc> FFunctionList;
    std::unique_ptr<TStringList> FList;
};

// Finds the calls of chosen functions (the aggregates) in an expression,
// innermost first, also inside the values of bracketed variables.
class TDQFunctionSplitter : public TObject
{
    DQ_CLASS(TDQFunctionSplitter, TObject)
public:
    TDQFunctionSplitter(TStrings *aMatchFuncs, TStrings *aSplitTo, TDQVariables *aVariables);
    ~TDQFunctionSplitter() override;
    void Split(const QString &aStr);

private:
    TStrings *FMatchFuncs;
    TStrings *FSplitTo;
    std::unique_ptr<TDQParser> FParser;
    TDQVariables *FVariables;
    // Variables being expanded: a value that names its own variable is
    // not expanded again.
    QStringList FExpanding;
};

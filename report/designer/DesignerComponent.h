#pragma once
// The designer component an application places on a form to configure the
// designer (restrictions, folders, recent-file count, default dictionary
// and page class, events that take over loading and saving), the last-used
// defaults new objects take, and the designer's start-up registration.
#include <QString>
#include <functional>
#include <memory>

#include "platform/core/Component.h"
#include "platform/gui/Colors.h"
#include "report/model/ReportServices.h"

class TDQReport;
class TDQDictionary;

// OnLoadReport(report, var name, var opened); OnSaveReport(report, var
// name, save-as, var saved); OnNewReport(report, var name).
using TDQLoadReportEvent = std::function<void(TDQReport *, QString &, bool &)>;
using TDQAfterLoadReportEvent = std::function<void(TDQReport *)>;
using TDQSaveReportEvent = std::function<void(TDQReport *, QString &, bool, bool &)>;
using TDQNewReportEvent = std::function<void(TDQReport *, QString &)>;
using TDQDesignerNotify = std::function<void(TObject *)>;

// The format a new text object takes: the last one chosen on the text and
// frame bars. One for the process, kept by the designer component.
struct TDQFormatDefaults
{
    QString FontName;
    int32_t FontSize = 10;
    uint16_t FontCharset = 134;
    uint16_t FontStyle = 0;
    TColor FontColor = 0;
    uint8_t HAlign = 0;
    uint8_t VAlign = 0;
    TColor FillColor = static_cast<TColor>(0x1FFFFFFF);
    int32_t FrameWidth = 0;
    TColor FrameColor = 0;
    bool LeftFrameVisible = false, TopFrameVisible = false, RightFrameVisible = false, BottomFrameVisible = false;
};

class TDQDesigner : public TComponent
{
    DQ_CLASS(TDQDesigner, TComponent)
public:
    explicit TDQDesigner(TComponent *AOwner = nullptr);
    ~TDQDesigner() override;

    int OpenFileCount() const { return FOpenFileCount; }
    // 0 to 9; any other value is ignored.
    void SetOpenFileCount(int Value);
    TDQDesignerRestrictions DesignerRestrictions() const { return FDesignerRestrictions; }
    void SetDesignerRestrictions(TDQDesignerRestrictions Value) { FDesignerRestrictions = Value; }
    TDQDictionary *Dictionary() const { return FDictionary.get(); }
    // The last-used formats new text objects take; they stand whether a
    // component is placed or not.
    static TDQFormatDefaults &FormatDefaults();

    QString OpenDir;
    QString SaveDir;
    QString TemplateDir;
    QString DefaultDictionaryFile;
    bool UseUndoRedo = true;
    QString DefaultPageClassName;

    TDQDesignerNotify OnShowAboutForm;
    TDQLoadReportEvent OnLoadReport;
    TDQAfterLoadReportEvent OnAfterLoadReport;
    TDQSaveReportEvent OnSaveReport;
    TDQNewReportEvent OnNewReport;
    std::function<void(TObject *, int &)> OnClose;
    TDQDesignerNotify OnShow;

private:
    int FOpenFileCount = 4;
    TDQDesignerRestrictions FDesignerRestrictions;
    std::unique_ptr<TDQDictionary> FDictionary;
};

// The component made last, or null (then nothing is restricted, nine
// recent files); any component going takes it with it. Holders that keep
// it across calls keep a TObjectRef<TDQDesigner>, which reads null once
// the component is destroyed.
TDQDesigner *DQDesignerComponent();
// The template folder of the new-report and save-as-template paths when no
// designer component names one (tools set it for their runs).
extern QString DQTemplateDir;
// The data set the field chooser preselects: the master-data band's of the
// object a field or expression is inserted for.
extern QString DQ_Dsg_LastDataSet;

// The name of the designer's private clipboard format.
QString DQDesignerClipboardFormat();

// The designer's start-up registration, once per process (later calls do
// nothing while the registrations stand): last-used defaults, band titles
// on, the ten shape tools of the palette page "Shape", the page editor of
// the report, data and dialog pages and the two page buttons.
void DQRegisterDesigner();

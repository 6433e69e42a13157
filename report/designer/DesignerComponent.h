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

// The component, or null (then nothing is restricted, nine recent files).
extern TDQDesigner *DQDesignerComp;
// Counts the components made: tells a new one from one made at the
// address of a freed one.
extern int DQDesignerCompSerial;
// Template folder handed to the new-report and save-as-template paths.
extern QString DQTemplateDir;
// The data set the field chooser preselects: the master-data band's of the
// object a field or expression is inserted for.
extern QString DQ_Dsg_LastDataSet;

// Last-used formats that new text objects take.
extern QString DQ_LastFontName;
extern int32_t DQ_LastFontSize;
extern uint16_t DQ_LastFontCharset;
extern uint16_t DQ_LastFontStyle;
extern TColor DQ_LastFontColor;
extern uint8_t DQ_LastHAlign;
extern uint8_t DQ_LastVAlign;
extern TColor DQ_LastFillColor;
extern int32_t DQ_LastFrameWidth;
extern TColor DQ_LastFrameColor;
extern bool DQ_LastLeftFrameVisible, DQ_LastTopFrameVIsible, DQ_LastRightFrameVisible, DQ_LastBottomFrameVisible;

// The name of the designer's private clipboard format.
QString DQDesignerClipboardFormat();

// The designer's start-up registration, once per process (later calls do
// nothing while the registrations stand): last-used defaults, band titles
// on, the ten shape tools of the palette page "Shape", the page editor of
// the report, data and dialog pages and the two page buttons.
void DQRegisterDesigner();

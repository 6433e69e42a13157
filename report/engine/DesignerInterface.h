#pragma once
// What the engine knows of the visual designer. The designer library sets
// DQDesignerClass at start-up; the engine creates the designer form through
// it, and views reach the open designer through DQDesigner. Without a
// designer linked, the designer entries of the report answer false.
#include <QList>
#include <functional>
#include <memory>

class TDQReport;
class TDQView;
class TDQCustomPage;

class TDQReportDesigner
{
public:
    virtual ~TDQReportDesigner() = default;

    virtual bool GetModified() = 0;
    virtual void SetModified(bool Value) = 0;
    virtual void SetFactor(int Value) = 0;
    // Bracket a change so that it can be undone.
    virtual void BeforeChange() = 0;
    virtual void AfterChange() = 0;
    // The objects of the current page.
    virtual QList<TDQView *> &PageObjects() = 0;
    // Runs the designer modally; 1 means closed with OK.
    virtual int ShowModal() = 0;

    TDQReport *FReport = nullptr;
    int FFactor = 100;
    bool IsPreviewDesign = false;
    bool ShowModifyToolbar = false;
    bool IsPreviewDesignReport = false;
    bool AutoSave = false;
    int EndPageNo = 0;
    TDQCustomPage *Page = nullptr;
};

// The designer class reference: makes a new designer form; empty when no
// designer is linked.
using TDQDesignerClass = std::function<std::unique_ptr<TDQReportDesigner>()>;
extern TDQDesignerClass DQDesignerClass;
// The designer form currently open, or null.
extern TDQReportDesigner *DQDesigner;

#pragma once
// Process-wide registries the library is extended through: toolbar object
// classes, page editors, designer page buttons and expression function
// libraries (and the lists of add-in pages and export filters, which
// nothing in this system fills). Lists never created count -1 or 0 as
// their readers expect.
#include <QString>

#include "platform/core/Object.h"
#include "report/model/Bases.h"

class TDQAddInObjectInfo : public TObject
{
    DQ_CLASS(TDQAddInObjectInfo, TObject)
public:
    TDQAddInObjectInfo(TClass ClassRef, TClass EditorFormClass, const QString &ButtonBmpRes, int32_t ButtonHint,
                       bool IsControl, bool IsDataPageControl);

    bool FIsPage = true;
    QString FPage;
    TClass FClassRef;
    TClass FEditorFormClass;
    QString FButtonBmpRes;
    int32_t FButtonHint;
    bool FIsControl;
    bool FIsDataPageControl;
    int32_t FDefaultValue = 0;
};

class TDQPageEditorInfo : public TObject
{
    DQ_CLASS(TDQPageEditorInfo, TObject)
public:
    TDQPageEditorInfo(TClass PageClass, TClass PageEditorClass)
        : FPageClass(PageClass), FPageEditorClass(PageEditorClass)
    {
    }
    TClass FPageClass;
    TClass FPageEditorClass;
};

class TDQToolsInfo : public TObject
{
    DQ_CLASS(TDQToolsInfo, TObject)
public:
    TDQToolsInfo(const QString &Caption, const QString &ButtonBmpRes, TNotifyEvent OnClick)
        : FCaption(Caption), FButtonBmpRes(ButtonBmpRes), FOnClick(OnClick)
    {
    }
    QString FCaption;
    QString FButtonBmpRes;
    TNotifyEvent FOnClick;
    bool FIsReportPage = false;
    QString FPageClassName;
};

// An add-in report page class (nothing registers one in this system).
class TDQAddInReportPageInfo : public TObject
{
    DQ_CLASS(TDQAddInReportPageInfo, TObject)
public:
    explicit TDQAddInReportPageInfo(TClass ClassRef) : FClassRef(ClassRef) {}
    TClass FClassRef;
};

void DQRegisterControl(const QString &aPage, const QString &aPageBmpRes, bool aIsControl, bool aIsDataPageControl,
                       TClass aClassRef, const QString &aButtonBmpRes, int32_t aButtonHint, int32_t aDefaultValue);
int DQAddInsCount();
TDQAddInObjectInfo *DQAddIns(int Index);

int DQAddInReportPageCount();
TDQAddInReportPageInfo *DQAddInReportPage(int Index);
int DQFiltersCount();
TDQCustomExportFilter *DQFilters(int Index);

void DQRegisterPageEditor(TClass aPageClass, TClass aPageEditorClass);
int DQPageEditorCount();
TDQPageEditorInfo *DQPageEditor(int Index);

void DQRegisterPageButton(const QString &ACaption, const QString &AButtonBmpRes, bool AIsReportPage,
                          const QString &APageClassName);
int DQDsgPageButtonCount();
TDQToolsInfo *DQDsgPageButton(int Index);

// One instance per class name; aClass must derive from
// TDQCustomFunctionLibrary.
void DQRegisterFunctionLibrary(TClass aClass);
void DQUnRegisterFunctionLibrary(TClass aClass);
int DQAddInFunctionCount();
// Null outside the range.
TDQCustomFunctionLibrary *DQAddInFunctions(int Index);

// Frees every registry and its entries (the library's shutdown; tests).
void DQFreeAddInRegistries();

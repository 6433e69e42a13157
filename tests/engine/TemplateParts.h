#pragma once
// Small templates built in code for the build, show and print tests: a
// 100 x 100 mm page with 10 mm margins and 10 mm bands holding one text.
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"

namespace templateparts {

// Paper 256, 100 x 100 mm, margins 10 mm.
inline TDQReportPage *AddPage(TDQReport &r)
{
    auto *page = new TDQReportPage(&r, 256, 1000, 1000, 65535, dqpoPortrait);
    r.Pages()->Append(page);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    return page;
}

// A 10 mm band with one text object at its top showing Text.
template <class T>
T *Band(TDQReportPage *Page, const QString &Name, double TopMM, const QString &Text)
{
    TDQReport *r = Page->ParentReport();
    auto *b = new T;
    b->NeedCreateName = false;
    b->SetParentPage(Page);
    b->SetParentReport(r);
    b->SetName(Name);
    b->FmmTop = int32_t(TopMM * 1000);
    b->FmmHeight = 10000;
    b->FmmWidth = 80000;
    auto *m = new TDQMemoView;
    m->NeedCreateName = false;
    m->SetParentPage(Page);
    m->SetParentReport(r);
    m->SetName(Name.toLower());
    m->Memo()->SetText(Text);
    m->FmmLeft = 1000;
    m->FmmTop = b->FmmTop;
    m->FmmWidth = 30000;
    m->FmmHeight = 5000;
    return b;
}

} // namespace templateparts

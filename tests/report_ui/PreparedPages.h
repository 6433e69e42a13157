#pragma once
// Prepared pages made in code for the preview tests.
#include <memory>

#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"

// The template page the prepared pages copy: 100 x 100 mm, 10 mm margins;
// pages stored uncompressed.
inline TDQReportPage *PreparedTemplate(TDQReport &r)
{
    r.FCompressLevel = dqzcNone;
    TDQReportPage *tp = r.Pages()->AddReportPage();
    tp->ChangePaper(256, 1000, 1000, 65535, dqpoPortrait);
    tp->FmmMarginLeft = tp->FmmMarginTop = tp->FmmMarginRight = tp->FmmMarginBottom = 10000;
    r.EndPages()->SetCompressionFromReport();
    return tp;
}

// A report with Count prepared pages of 100 x 100 mm (378 screen pixels)
// and 10 mm margins, each with one text "Page n" (60 x 10 mm, 10 mm in from
// the margins) with the link Url and the cursor Cursor.
inline std::unique_ptr<TDQReport> PreparedReport(int Count, const QString &Url = {}, int Cursor = 0)
{
    auto r = std::make_unique<TDQReport>();
    TDQReportPage *tp = PreparedTemplate(*r);
    for (int i = 0; i < Count; ++i) {
        TDQEndPage *p = r->EndPages()->Add(tp);
        auto *m = new TDQMemoView();
        m->NeedCreateName = false;
        m->SetName(QStringLiteral("Memo1"));
        m->FmmLeft = 10000;
        m->FmmTop = 10000;
        m->FmmWidth = 60000;
        m->FmmHeight = 10000;
        m->Memo()->Add(QStringLiteral("Page %1").arg(i + 1));
        m->SetUrl(Url);
        m->FCursor = int16_t(Cursor);
        m->SetParentPage(p->EnsureCachePage(r.get()));
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
    }
    return r;
}


// A report with one prepared page per entry of Texts, each text a memo of
// its own, one above the other (10 mm apart from the top margin).
inline std::unique_ptr<TDQReport> PreparedTexts(const QList<QStringList> &Texts)
{
    auto r = std::make_unique<TDQReport>();
    TDQReportPage *tp = PreparedTemplate(*r);
    for (const QStringList &page : Texts) {
        TDQEndPage *p = r->EndPages()->Add(tp);
        for (int i = 0; i < page.size(); ++i) {
            auto *m = new TDQMemoView();
            m->NeedCreateName = false;
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->FmmLeft = 10000;
            m->FmmTop = 10000 * (i + 1);
            m->FmmWidth = 60000;
            m->FmmHeight = 8000;
            m->Memo()->Add(page[i]);
            m->SetParentPage(p->EnsureCachePage(r.get()));
        }
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
    }
    return r;
}

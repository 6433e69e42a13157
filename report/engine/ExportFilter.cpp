/*
 * Supplies the common part of export filters, a plain-text filter built on it, and a process-wide
 * list of factories that creates filters by name. Progress goes to the window of FParentReport, so
 * no bar shows until that pointer is set. The text filter turns pages into lines and sends them to
 * ExportStream, which it neither opens nor closes.
 */
#include "report/engine/ExportFilter.h"

#include <QList>
#include <QPair>

#include "platform/core/Stream.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/EngineUi.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"

DQ_IMPLEMENT_CLASS(TDQExportFilter)
DQ_IMPLEMENT_CLASS(TDQTextExportFilter)

TDQExportFilter::TDQExportFilter(TComponent *AOwner) : TDQCustomExportFilter(AOwner) {}

TDQExportFilter::~TDQExportFilter() = default;

// A pointer obtained from GetExportPageList dies here. An override that does not call this one
// keeps its page selection for the next export.
void TDQExportFilter::OnEndDoc() { FExportPageList.reset(); }

void TDQExportFilter::SetProgress(int Maximum, const QString &Text)
{
    FProgressPosition = 0;
    FProgressMaximum = Maximum;
    IDQProgressWindow *window = FParentReport ? FParentReport->ProgressForm() : nullptr;
    if (!window)
        return;
    window->Init(FParentReport, true);
    window->SetProgress(0, Maximum);
    window->SetLine(1, Text);
}

void TDQExportFilter::AddProgress()
{
    // The position is raised before it is shown, so the first call after SetProgress(10, ...)
    // shows 1 of 10. Without a window it stands still.
    if (IDQProgressWindow *window = FParentReport ? FParentReport->ProgressForm() : nullptr)
        window->SetProgress(++FProgressPosition, FProgressMaximum);
    DQRunPendingEvents();
}

TStringList *TDQExportFilter::GetExportPageList()
{
    if (!FExportPageList)
        FExportPageList = std::make_unique<TStringList>();
    return FExportPageList.get();
}

TDQTextExportFilter::TDQTextExportFilter(TComponent *AOwner) : TDQExportFilter(AOwner)
{
    CreateFile = true;
    Description = QString::fromUtf8("文本文件");
    FileMask = QStringLiteral("*.txt");
}

void TDQTextExportFilter::Write(const QString &Line)
{
    if (!ExportStream)
        return;
    const QByteArray bytes = (Line + u'\n').toUtf8();
    ExportStream->WriteBuffer(bytes.constData(), bytes.size());
}

void TDQTextExportFilter::OnExportPage(TDQEndPage *aPage)
{
    // Counts exported pages, not their place in the report: choosing pages 3 and 5 gives Page=1
    // and Page=2. It comes before the null check, so a page without a cache page still gets its
    // line.
    Write(QStringLiteral("Page=%1").arg(++FPageNo));
    TDQReportPage *page = aPage ? aPage->CachePage() : nullptr;
    if (!page)
        return;
    for (TDQView *v : page->Objects())
        if (v && v->InheritsFrom(TDQCustomMemoView::StaticClass()))
            for (int i = 0; i < v->Memo()->Count(); ++i)
                Write(v->Memo()->Strings(i));
}

namespace {
QList<QPair<QString, TDQExportFilterFactory>> &Registry()
{
    static QList<QPair<QString, TDQExportFilterFactory>> list;
    return list;
}
} // namespace

void DQRegisterExportFilter(const QString &aName, TDQExportFilterFactory aFactory)
{
    for (auto &e : Registry())
        if (e.first.compare(aName, Qt::CaseInsensitive) == 0) {
            // Only the factory changes: the entry keeps its position and first spelling, so "TEXT"
            // registered over "text" is still listed as "text".
            e.second = std::move(aFactory);
            return;
        }
    Registry().append({aName, std::move(aFactory)});
}

QStringList DQExportFilterNames()
{
    QStringList names;
    for (const auto &e : Registry())
        names << e.first;
    return names;
}

std::unique_ptr<TDQExportFilter> DQCreateExportFilter(const QString &aName)
{
    for (const auto &e : Registry())
        if (e.first.compare(aName, Qt::CaseInsensitive) == 0 && e.second)
            return e.second();
    return nullptr;
}

void DQRegisterEngineExportFilters()
{
    DQRegisterExportFilter(QStringLiteral("text"), [] { return std::make_unique<TDQTextExportFilter>(); });
}

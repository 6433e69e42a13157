// Report engine benchmark: a 10,000-record list with two group levels
// (5 regions, 200 customers), five text objects a row, group and summary
// totals and "page x of y" in two passes, prepared and written to PDF.
//   report_bench [none|fast|thread] [OUT.pdf] [--build-only] [--records N]
//                [--dump FILE] [--save FILE.dqp]
// prints the build and PDF times, pages per second and the peak resident
// memory of the process; run once per compression setting (peak memory is
// per process). bench/compare_reportlab.sh runs all three and the peer.
// --build-only stops after the prepared pages (the build path alone);
// --records sets the list's length (10,000: about 200 pages; at 1,000,000
// the memory stays bounded, finished pages going to a temporary file);
// --dump writes the prepared pages' dump and --save the prepared-report
// file, so a change to the build can be checked to give the same pages.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>

#include "platform/core/Resources.h"
#include "platform/core/Stream.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/Dataset.h"
#include "report/model/MemoView.h"

namespace {

int Records = 10000;

struct Source : TObject
{
    static void Value(TObject *, TObject *Sender, const QString &Name, Variant &V)
    {
        const int i = static_cast<TDQDataset *>(Sender)->RecordNo();
        if (Name.compare(u"Region", Qt::CaseInsensitive) == 0)
            V = Variant(QStringLiteral("Region %1").arg(i / qMax(1, Records / 5) + 1));
        else if (Name.compare(u"Customer", Qt::CaseInsensitive) == 0)
            V = Variant(QStringLiteral("Customer %1").arg(i / qMax(1, Records / 200) + 1));
        else if (Name.compare(u"Id", Qt::CaseInsensitive) == 0)
            V = Variant(i + 1);
        else if (Name.compare(u"Item", Qt::CaseInsensitive) == 0)
            V = Variant(QStringLiteral("Item %1").arg(i % 37));
        else
            V = Variant(double((i * 7919) % 1000) / 10.0);
    }
    static void Fields(TObject *, TObject *, TStrings *List)
    {
        for (const char *f : {"Id", "Region", "Customer", "Item", "Amount"})
            List->Add(QString::fromLatin1(f));
    }
};

template <class T>
T *Band(TDQReportPage *Page, const QString &Name, int TopMM, int HeightMM, const QStringList &Texts)
{
    TDQReport *r = Page->ParentReport();
    auto *b = new T;
    b->NeedCreateName = false;
    b->SetParentPage(Page);
    b->SetParentReport(r);
    b->SetName(Name);
    b->FmmTop = TopMM * 1000;
    b->FmmHeight = HeightMM * 1000;
    b->FmmWidth = 190000;
    for (int i = 0; i < Texts.size(); ++i) {
        auto *m = new TDQMemoView;
        m->NeedCreateName = false;
        m->SetParentPage(Page);
        m->SetParentReport(r);
        m->SetName(QStringLiteral("%1_%2").arg(Name).arg(i));
        m->Memo()->SetText(Texts[i]);
        m->FmmLeft = i * 38000;
        m->FmmTop = b->FmmTop;
        m->FmmWidth = 37000;
        m->FmmHeight = HeightMM * 1000;
        m->Font()->SetSize(8);
    }
    return b;
}

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DQInitFontConfig();
    QGuiApplication app(argc, argv);
    DQRegisterReportClasses();
    DQRegisterScriptBindings();
    DQInitReportUnit();
    QStringList positional;
    bool buildOnly = false;
    QString dumpFile;
    QString saveFile;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--build-only")
            buildOnly = true;
        else if (a == u"--records" && i + 1 < argc)
            Records = qMax(1, QString::fromLatin1(argv[++i]).toInt());
        else if (a == u"--dump" && i + 1 < argc)
            dumpFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == u"--save" && i + 1 < argc)
            saveFile = QString::fromLocal8Bit(argv[++i]);
        else
            positional << a;
    }
    const QString mode = positional.size() > 0 ? positional[0] : QStringLiteral("fast");
    const QString pdfFile = positional.size() > 1 ? positional[1] : QStringLiteral("/dev/null");

    Source source;
    TDQUserDataset data;
    data.SetAliasName(QStringLiteral("Data"));
    data.SetRangeEnd(dqreCount);
    data.SetRangeEndCount(Records);
    data.FOnGetFieldValue = TMethod{reinterpret_cast<void (*)()>(&Source::Value), &source};
    data.FOnGetFieldsList = TMethod{reinterpret_cast<void (*)()>(&Source::Fields), &source};

    TDQReport report;
    report.FShowErrorMsg = false;
    report.FShowProgress = false;
    report.FDoublePass = true;
    report.FCompressLevel = mode == u"none" ? dqzcNone : dqzcFastest;
    report.FCompressThread = mode == u"thread";
    auto *page = new TDQReportPage(&report, 9, 2100, 2970, 65535, dqpoPortrait);
    report.Pages()->Append(page);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 10000);
    const QString amount = QStringLiteral("[Data.\"Amount\"]");
    Band<TDQBandPageHeader>(page, "PH", 0, 8, {"Sales list"});
    Band<TDQBandGroupHeader>(page, "G1", 10, 7, {"[Data.\"Region\"]"})->FGroupCondition = "[Data.\"Region\"]";
    Band<TDQBandGroupHeader>(page, "G2", 20, 6, {"[Data.\"Customer\"]"})->FGroupCondition = "[Data.\"Customer\"]";
    Band<TDQBandMasterData>(page, "M", 30, 5,
                            {"[Data.\"Id\"]", "[Data.\"Region\"]", "[Data.\"Customer\"]", "[Data.\"Item\"]", amount})
        ->SetDataSetName("Data");
    Band<TDQBandGroupFooter>(page, "GF2", 40, 6, {"Customer total", "[SUM(" + amount + ")]"});
    Band<TDQBandGroupFooter>(page, "GF1", 50, 7, {"Region total", "[SUM(" + amount + ")]"});
    Band<TDQBandReportSummary>(page, "S", 60, 8, {"Total", "[SUM(" + amount + ")]"});
    Band<TDQBandPageFooter>(page, "PF", 70, 8, {"Page [_DQ_Page] of [_DQ_TotalPages]"});

    QElapsedTimer t;
    t.start();
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "build failed: %s\n", qPrintable(report.ErrorMsg));
        return 1;
    }
    const double buildMs = t.nsecsElapsed() / 1e6;
    TDQEndPages *pages = report.EndPages();
    // Pages past the memory budget go to a temporary file; when it cannot
    // be written they stay in memory and the peak below is not the bounded one.
    if (!pages->SpillError().isEmpty())
        std::fprintf(stderr, "pages kept in memory: %s\n", qPrintable(pages->SpillError()));
    if (!dumpFile.isEmpty()) {
        QFile dump(dumpFile);
        if (dump.open(QIODevice::WriteOnly))
            dump.write(DQDumpEndPages(&report).join(u'\n').toUtf8() + "\n");
    }
    if (!saveFile.isEmpty()) {
        TFileStream file(saveFile, fmCreate);
        pages->SaveToStream(&file);
    }
    if (buildOnly) {
        std::printf("mode=%s pages=%d build=%.0f ms pages/s=%.0f peak=%ld MB\n", qPrintable(mode), pages->Count(),
                    buildMs, pages->Count() / (buildMs / 1000.0), PeakKb() / 1024);
        return 0;
    }
    t.restart();
    // The document goes to the file page by page.
    QFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfFile));
        return 1;
    }
    {
        PdfDocumentWriter writer(&out);
        TPdfCanvas canvas(nullptr, 300, TRect{});
        for (int i = 0; i < pages->Count(); ++i) {
            TDQEndPage *p = pages->Pages(i);
            PrintPageGeometry g;
            g.WidthPoints = p->FPageWidth / 254.0 * 72.0;
            g.HeightPoints = p->FPageHeight / 254.0 * 72.0;
            g.DpiX = g.DpiY = 300;
            const TRect rect{0, 0, int(g.WidthPoints / 72 * 300), int(g.HeightPoints / 72 * 300)};
            canvas.SetPage(writer.BeginPage(g), rect);
            p->Draw(&report, &canvas, rect);
            p->RemoveCachePage();
            writer.EndPage();
            canvas.SetPage(nullptr, TRect{});
        }
        writer.Finish();
    }
    out.close();
    const double pdfMs = t.nsecsElapsed() / 1e6;
    const double total = (buildMs + pdfMs) / 1000.0;
    std::printf("mode=%s pages=%d build=%.0f ms pdf=%.0f ms total=%.2f s pages/s=%.0f peak=%ld MB\n",
                qPrintable(mode), pages->Count(), buildMs, pdfMs, total, pages->Count() / total, PeakKb() / 1024);
    return 0;
}

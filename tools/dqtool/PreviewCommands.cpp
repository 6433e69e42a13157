#include "tools/dqtool/PreviewCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/engine/ReportUnit.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tools/dqtool/ToolData.h"

namespace {

int Fail(const QString &Message)
{
    const QByteArray b = (QStringLiteral("ERROR: ") + QString(Message).replace(u'\r', u' ').trimmed() + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
    return 1;
}

int Usage()
{
    std::fputs("usage: dqtool preview FILE.dqp|TEMPLATE [--db FILE.sqlite] [--query NAME='SELECT ...']... [--page N] "
               "[--zoom PERCENT|width|whole] --grab OUT.png\n",
               stderr);
    return 2;
}

} // namespace

int DQToolPreview(const QStringList &Arguments)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the preview needs the widget application"));
    TDQToolData data;
    QStringList Args = Arguments;
    QString error;
    if (!data.TakeOptions(Args, error)) {
        std::fprintf(stderr, "preview: %s\n", qPrintable(error));
        return 2;
    }
    QString file, grab, zoom;
    int page = 1;
    for (int i = 0; i < Args.size(); ++i) {
        const QString &a = Args[i];
        const bool hasValue = i + 1 < Args.size();
        if (a == QStringLiteral("--grab") && hasValue) {
            grab = Args[++i];
        } else if (a == QStringLiteral("--zoom") && hasValue) {
            zoom = Args[++i];
        } else if (a == QStringLiteral("--page") && hasValue) {
            bool ok = false;
            page = Args[++i].toInt(&ok);
            if (!ok)
                return Usage();
        } else if (!a.startsWith(QStringLiteral("--")) && file.isEmpty()) {
            file = a;
        } else {
            return Usage();
        }
    }
    if (file.isEmpty() || grab.isEmpty())
        return Usage();
    const bool prepared = QFileInfo(file).suffix().compare(QStringLiteral("dqp"), Qt::CaseInsensitive) == 0;
    if (prepared && Args.size() != Arguments.size())
        return Fail(QStringLiteral("--db and --query need a template, not a prepared report"));

    TDQReport report;
    report.FShowErrorMsg = false;
    report.FShowProgress = false;
    report.FModalPreview = false;
    std::unique_ptr<TDQPreviewForm> owned;
    TDQPreviewForm *form = nullptr;
    if (prepared) {
        try {
            if (!report.LoadPreparedReport(file))
                return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
        } catch (const Exception &e) {
            return Fail(e.Message());
        }
        owned = std::make_unique<TDQPreviewForm>();
        form = owned.get();
        form->Execute(&report);
    } else {
        // As the program shows a report: the window first, the build inside
        // it from the engine's timer.
        if (!data.Open(error))
            return Fail(error);
        DQInitReportUnit();
        DQRegisterReportUi();
        if (!report.LoadFromFile(file))
            return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
        report.ShowReport();
        auto *link = dynamic_cast<TDQPreviewLink *>(report.CurPreview());
        form = link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
        if (!form)
            return Fail(QStringLiteral("no preview window"));
        owned.reset(form);
        while (report.TimerPending() || report.Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (report.ErrorFlag)
            return Fail(report.ErrorMsg);
    }
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // A fixed size, whatever position a preview was last closed at.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1000, 760);
    QCoreApplication::processEvents();
    TDQVirtualPreview *viewer = form->Viewer();
    if (zoom == QStringLiteral("width"))
        viewer->PageWidth();
    else if (zoom == QStringLiteral("whole"))
        viewer->OnePage();
    else if (!zoom.isEmpty())
        viewer->SetZoom(DQParseZoomText(zoom));
    viewer->SetPage(page);
    QCoreApplication::processEvents();
    const QPixmap image = form->grab();
    form->hide();
    if (!image.save(grab, "PNG"))
        return Fail(QStringLiteral("cannot write %1").arg(grab));
    return 0;
}

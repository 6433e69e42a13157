#include "tools/dqtool/PreviewCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"

namespace {

int Fail(const QString &Message)
{
    const QByteArray b = (QStringLiteral("ERROR: ") + QString(Message).replace(u'\r', u' ').trimmed() + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
    return 1;
}

int Usage()
{
    std::fputs("usage: dqtool preview FILE.dqp [--page N] [--zoom PERCENT|width|whole] --grab OUT.png\n", stderr);
    return 2;
}

} // namespace

int DQToolPreview(const QStringList &Args)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return Fail(QStringLiteral("the preview needs the widget application"));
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
    if (QFileInfo(file).suffix().compare(QStringLiteral("dqp"), Qt::CaseInsensitive) != 0)
        return Fail(QStringLiteral("only prepared-report files (.dqp) can be previewed: %1").arg(file));

    TDQReport report;
    try {
        if (!report.LoadPreparedReport(file))
            return Fail(report.ErrorMsg.isEmpty() ? QStringLiteral("cannot load %1").arg(file) : report.ErrorMsg);
    } catch (const Exception &e) {
        return Fail(e.Message());
    }
    report.FModalPreview = false;
    TDQPreviewForm form;
    form.Execute(&report);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // A fixed size, whatever position a preview was last closed at.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1000, 760);
    QCoreApplication::processEvents();
    TDQVirtualPreview *viewer = form.Viewer();
    if (zoom == QStringLiteral("width"))
        viewer->PageWidth();
    else if (zoom == QStringLiteral("whole"))
        viewer->OnePage();
    else if (!zoom.isEmpty())
        viewer->SetZoom(DQParseZoomText(zoom));
    viewer->SetPage(page);
    QCoreApplication::processEvents();
    const QPixmap image = form.grab();
    form.hide();
    if (!image.save(grab, "PNG"))
        return Fail(QStringLiteral("cannot write %1").arg(grab));
    return 0;
}

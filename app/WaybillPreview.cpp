#include "app/WaybillPreview.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/WaybillRender.h"
#include "report/engine/DQReport.h"

void TWaybillWindowPreview::ShowWaybill(TDQReport &report)
{
    const QImage page = RenderWaybillPage(report);
    QDialog window(FParent);
    window.setObjectName(QStringLiteral("WaybillPreview"));
    window.setWindowTitle(QStringLiteral("预览 - %1").arg(QFileInfo(report.FileName()).fileName()));
    auto *layout = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    auto *label = new QLabel(scroll);
    label->setObjectName(QStringLiteral("WaybillPage"));
    label->setPixmap(QPixmap::fromImage(page));
    scroll->setWidget(label);
    scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scroll);
    window.resize(std::min(page.width() + 60, 1200), std::min(page.height() + 60, 900));
    window.exec();
}

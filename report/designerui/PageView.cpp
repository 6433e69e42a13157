/*
 * Lays out the page view: the palette at the left, two rulers, and a scroll area whose paper panel
 * carries the workspace. There is a single workspace widget, which moves between that panel and a
 * host window when a dialog page is shown. ShowPage applies a computed geometry and keeps it,
 * because each later scroll places the rulers from it. A notice label shares a stack with the page
 * area and covers it until the next ShowPage.
 */
#include "report/designerui/PageView.h"

#include <QGridLayout>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <algorithm>

#include "report/designer/DesignSession.h"
#include "report/designerui/DialogPageHost.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/Pages.h"
#include "report/ui/Ruler.h"

namespace {

// The paper around the printable area, in the workspace colour.
class TWorkPanel : public QWidget
{
public:
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle.
    explicit TWorkPanel(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QColor Color = Qt::white;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Color);
    }
};

} // namespace

TDQPageView::TDQPageView(TDQDesignSession *Session, QWidget *Designer, QWidget *parent)
    : QWidget(parent), FSession(Session), FDesigner(Designer)
{
    setObjectName(QStringLiteral("PageView"));
    FStack = new QStackedLayout(this);
    FPageArea = new QWidget(this);
    auto *grid = new QGridLayout(FPageArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    FHRulerPanel = new QWidget(FPageArea);
    FHRulerPanel->setFixedHeight(DQRulerPanelSize);
    FHRulerPanel->setObjectName(QStringLiteral("HorizontalRulerPanel"));
    FVRulerPanel = new QWidget(FPageArea);
    FVRulerPanel->setFixedWidth(DQRulerPanelSize);
    FVRulerPanel->setObjectName(QStringLiteral("VerticalRulerPanel"));
    // The rulers are in no layout. They are plain children of the fixed panels, which clip them,
    // so UpdateRulers can slide them freely.
    FHRuler = new TDQDesignerRuler(FHRulerPanel);
    FHRuler->SetOrientation(roHorizontal);
    FVRuler = new TDQDesignerRuler(FVRulerPanel);
    FVRuler->SetOrientation(roVertical);
    FScrollBox = new QScrollArea(FPageArea);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    // The content must keep the size ShowPage gives it; a resizable widget would be fitted to the
    // viewport and the scroll range lost.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setBackgroundRole(QPalette::Dark);
    QPalette grey = FScrollBox->palette();
    grey.setColor(QPalette::Dark, QColor(128, 128, 128));
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    FScrollBox->setPalette(grey);
    FScrollContent = new QWidget;
    FScrollContent->setAutoFillBackground(true);
    FScrollContent->setPalette(grey);
    FScrollBox->setWidget(FScrollContent);
    FWorkPanel = new TWorkPanel(FScrollContent);
    FWorkPanel->setObjectName(QStringLiteral("WorkPanel"));
    FWorkSpace = new TDQWorkSpace(FSession, FWorkPanel);
    // The corner above the vertical ruler belongs to the horizontal ruler's panel.
    FPalette = new TDQToolbarComponent(FSession, FPageArea);
    grid->addWidget(FPalette, 0, 0, 2, 1);
    grid->addWidget(FHRulerPanel, 0, 1, 1, 2);
    grid->addWidget(FVRulerPanel, 1, 1);
    grid->addWidget(FScrollBox, 1, 2);
    FHRulerPanel->raise();
    FStack->addWidget(FPageArea);
    FNotice = new QLabel(this);
    FNotice->setAlignment(Qt::AlignCenter);
    FNotice->setObjectName(QStringLiteral("Notice"));
    FStack->addWidget(FNotice);
    connect(FScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateRulers(); });
    connect(FScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateRulers(); });
}

// The pointer reads null once the host has been destroyed elsewhere, and deleting null does
// nothing.
TDQPageView::~TDQPageView()
{
    // The host window (with the workspace when a dialog page is shown) is
    // the designer window's child and may be gone already.
    delete FDialogHost.data();
}

void TDQPageView::ShowPage(const TDQPageGeometry &Geometry)
{
    // Stored first, since moving a scroll bar below already calls UpdateRulers, which reads it.
    FGeometry = Geometry;
    FStack->setCurrentWidget(FPageArea);
    FHRulerPanel->setVisible(Geometry.ShowRulers);
    FVRulerPanel->setVisible(Geometry.ShowRulers);
    FPalette->CreateObjects(Geometry.Kind);
    // A dialog page is drawn in the host window, so the paper shrinks to nothing and the scroll
    // area stays empty.
    if (Geometry.Kind == dqdpkDialog) {
        FWorkPanel->setGeometry(0, 0, 0, 0);
        FScrollContent->resize(0, 0);
        return;
    }
    // Coming back from a dialog page, the workspace still belongs to the host and returns to the
    // paper. setParent hides a widget, so it has to be shown again.
    if (FDialogHost && FWorkSpace->parentWidget() == FDialogHost) {
        FWorkSpace->setParent(FWorkPanel);
        FWorkSpace->show();
    }
    static_cast<TWorkPanel *>(FWorkPanel)->Color = ColorToQColor(FSession->WorkSpaceColor());
    FWorkPanel->setGeometry(Geometry.WorkPanel);
    FScrollContent->resize(Geometry.ScrollRangeX, Geometry.ScrollRangeY);
    FWorkSpace->setGeometry(Geometry.Workspace);
    FWorkSpace->show();
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(0);
    for (TDQDesignerRuler *r : {FHRuler, FVRuler}) {
        r->SetUnits(Geometry.Units);
        // The factor is a percentage: 150 gives a scale of 1.5.
        r->SetScale(Geometry.Factor / 100.0);
    }
    FHRuler->resize(Geometry.HRulerWidth, DQRulerPanelSize);
    FVRuler->resize(DQRulerPanelSize, Geometry.VRulerHeight);
    // Called directly because scroll bars already at 0 emit no valueChanged, and the rulers would
    // keep the place of the previous page.
    UpdateRulers();
    FWorkSpace->update();
}

void TDQPageView::UpdateRulers()
{
    const int sx = FScrollBox->horizontalScrollBar()->value(), sy = FScrollBox->verticalScrollBar()->value();
    // With a ruler left of 40 and the page scrolled by 100, the ruler goes to -60, in step with
    // the paper.
    FHRuler->move(FGeometry.HRulerLeft - sx, 0);
    FVRuler->move(0, FGeometry.VRulerTop - sy);
}

// A negative coordinate leaves its ruler's guide as it is. For X = -1 and Y = 50 the point is
// mapped as (0, 50), and only the vertical ruler is set.
void TDQPageView::ShowGuides(int X, int Y)
{
    // The rulers move with the scroll bars: a workspace point lies where
    // the screen has it, whatever the rulers are scrolled by.
    const QPoint at = FWorkSpace->mapToGlobal(QPoint(std::max(X, 0), std::max(Y, 0)));
    if (X >= 0)
        FHRuler->SetGuides(FHRuler->mapFromGlobal(at).x(), 0);
    if (Y >= 0)
        FVRuler->SetGuides(FVRuler->mapFromGlobal(at).y(), 0);
}

void TDQPageView::ShowDialogHost(TDQDialogPage *Page)
{
    if (!Page) {
        if (FDialogHost) {
            // The workspace must leave the host before the host is deleted, because Qt deletes a
            // widget's children with it. ShowPage may have moved it back already.
            if (FWorkSpace->parentWidget() == FDialogHost)
                FWorkSpace->setParent(FWorkPanel);
            FDialogHost->hide();
            delete FDialogHost;
            FDialogHost = nullptr;
        }
        return;
    }
    // The host is made once and kept for further dialog pages; only the page it shows is changed
    // below.
    if (!FDialogHost) {
        FDialogHost = new TDQDialogForm(FSession, FDesigner);
        auto *layout = new QGridLayout(FDialogHost);
        layout->setContentsMargins(0, 0, 0, 0);
        FWorkSpace->setParent(FDialogHost);
        layout->addWidget(FWorkSpace);
        FWorkSpace->show();
    }
    FDialogHost->SetPageFormProp(Page);
    FDialogHost->show();
    FWorkSpace->update();
}

void TDQPageView::ShowNotice(const QString &Text)
{
    FNotice->setText(Text);
    FStack->setCurrentWidget(FNotice);
}

void TDQPageView::RedrawPage()
{
    FWorkSpace->update();
    // An insertion returns the palette to no selection.
    FPalette->SyncTool();
}

// Repaints only the given areas, unlike RedrawPage, but brings the palette's pressed button up to
// date in the same way.
void TDQPageView::RedrawAreas(const QList<QRect> &Areas)
{
    FWorkSpace->UpdateAreas(Areas);
    FPalette->SyncTool();
}

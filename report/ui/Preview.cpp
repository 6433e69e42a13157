#include "report/ui/Preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/Bands.h"
#include "report/engine/DesignerInterface.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/ScrollBox.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/PageSetupValues.h"
#include "report/engine/PrintSettings.h"
#include "report/model/PictureDraw.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"
#include "report/ui/PageSetup.h"
#include "report/ui/PreviewSearch.h"
#include "report/ui/Ruler.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/Variables.h"
#include "report/model/ReportView.h"
#include "report/model/View.h"

namespace {

constexpr int LargeChange = 300;
const QColor PreviewGrey(0x80, 0x80, 0x80);

QRect ToQRect(const TRect &R)
{
    return QRect(QPoint(R.Left, R.Top), QPoint(R.Right - 1, R.Bottom - 1));
}

// A page that cannot be drawn: its notice in the middle, the reason below
// in smaller type.
void DrawNotice(QPainter &Painter, const QRect &Page, double Scale, const QString &Notice, const QString &Reason)
{
    Painter.save();
    Painter.setClipRect(Page.adjusted(1, 1, -1, -1));
    const QRect area = Page.adjusted(Page.width() / 10, Page.height() / 10, -Page.width() / 10, -Page.height() / 10);
    QFont font = Painter.font();
    font.setPixelSize(std::max(8, int(Round(16 * Scale))));
    font.setBold(true);
    Painter.setFont(font);
    Painter.setPen(QColor(0xC0, 0, 0));
    const QRect noticeRect = Painter.boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, Notice);
    const int top = area.top() + std::max(0, (area.height() - noticeRect.height()) / 2);
    const QRect placed(area.left(), top, area.width(), noticeRect.height());
    Painter.drawText(placed, Qt::AlignHCenter | Qt::TextWordWrap, Notice);
    font.setBold(false);
    font.setPixelSize(std::max(7, int(Round(11 * Scale))));
    Painter.setFont(font);
    Painter.setPen(PreviewGrey);
    Painter.drawText(QRect(area.left(), placed.bottom() + 1 + int(Round(8 * Scale)), area.width(), area.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Reason);
    Painter.restore();
}

// The margin rectangle (x1, y1)-(x2, y2), its pixels included, outlined
// with the preview options' pen. A wider pen's line is centred on a
// rectangle grown by half its width, its ends square.
void DrawMarginBorder(QPainter &Painter, const TPen &Pen, int x1, int y1, int x2, int y2)
{
    if (Pen.Style() == psClear)
        return;
    const int w = std::max(1, Pen.Width());
    QPen pen(ColorToQColor(Pen.Color()), w);
    pen.setCapStyle(w > 1 ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (const QList<qreal> dashes = DQPenDashPattern(Pen.Style()); !dashes.isEmpty()) {
        QList<qreal> pattern;
        for (qreal d : dashes)
            pattern.append(d / w);
        pen.setDashPattern(pattern);
    }
    Painter.save();
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    if (w == 1) {
        Painter.drawRect(QRect(x1, y1, x2 - x1, y2 - y1));
    } else {
        const int g = w / 2;
        x1 -= g;
        y1 -= g;
        x2 += g;
        y2 += g;
        Painter.drawLine(x1, y1, x1, y2);
        Painter.drawLine(x1, y1, x2, y1);
        Painter.drawLine(x2, y1, x2, y2);
        Painter.drawLine(x1, y2, x2, y2);
    }
    Painter.restore();
}

// While a script runs from inside a paint (a page's OnBeginPrintPage), the
// script lets pending events through so that the user's stop reaches it.
// Of those, what would paint again inside this paint (an update request,
// an expose) is held back and asked for again afterwards, and the user's
// input is dropped, but for Escape and a click on a button that stops the
// script (DQStopsScriptProperty).
class PageScriptEventGate : public QObject
{
public:
    PageScriptEventGate() { QCoreApplication::instance()->installEventFilter(this); }
    ~PageScriptEventGate() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QObject> &o : FUpdates)
            if (o)
                QCoreApplication::postEvent(o, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        if (FExposed)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->update();
    }
    PageScriptEventGate(const PageScriptEventGate &) = delete;
    PageScriptEventGate &operator=(const PageScriptEventGate &) = delete;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::UpdateRequest:
            if (!FUpdates.contains(Watched))
                FUpdates.append(Watched);
            return true;
        case QEvent::Expose:
            FExposed = true;
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return static_cast<QKeyEvent *>(Event)->key() != Qt::Key_Escape;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // The window hands the click on to the widget under it, which
            // decides.
            return Watched->isWidgetType() && !Watched->property(DQStopsScriptProperty).toBool();
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }

private:
    QList<QPointer<QObject>> FUpdates;
    bool FExposed = false;
};

} // namespace

bool DQPreviewLinkAllowed(const QString &Url)
{
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("mailto"))
        return !url.path().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

// ---------------------------------------------------------------------------
// TDQDrawPanel

TDQDrawPanel::TDQDrawPanel(TDQVirtualPreview *aPreview) : QWidget(aPreview), FPreview(aPreview)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TDQDrawPanel::paintEvent(QPaintEvent *Event)
{
    QPainter painter(this);
    TDQEndPages *pages = FPreview->GetEndPages();
    if (!FPreview->FPaintAllowed || !pages) {
        painter.fillRect(rect(), palette().button());
        return;
    }
    // Painting only reads the layout and draws. It processes events only
    // while a page's OnBeginPrintPage script runs, and then holds back
    // what would paint again and the user's input but Escape (see
    // RunPageScript), so that nothing re-enters it. A page still being
    // compressed is waited for inside TDQEndPage::Draw on this thread.
    FDrawing = true;
    TScopeExit done([this] { FDrawing = false; });
    FVisiblePages.clear();
    painter.fillRect(rect(), PreviewGrey);

    const int count = std::min(FPreview->DrawablePages(), int(FPreview->FLayout.Rects.size()));
    const int dx = FPreview->FOffsetLeft, dy = FPreview->FOffsetTop;
    const QRect clip = Event->rect();
    const double s = FPreview->FScale;
    QList<int> drawn;
    for (int i = 0; i < count; ++i) {
        // A page's script lets events through: the window may have been
        // laid out again meanwhile (its size), which the next paint shows.
        if (i >= FPreview->FLayout.Rects.size() || i >= pages->Count())
            break;
        TDQEndPage *page = pages->Pages(i);
        const TRect &r = FPreview->FLayout.Rects[i];
        const TRect d{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        const QRect qd = ToQRect(d);
        // Every page that meets the panel is drawn, however tall the panel.
        const bool onPanel = qd.intersects(rect());
        page->FVisible = onPanel && qd.intersects(clip);
        if (onPanel)
            FVisiblePages.append(i);
        if (!page->FVisible)
            continue;
        drawn.append(i);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(d.Left, d.Top, d.Width() - 1, d.Height() - 1));
        painter.drawPolyline(QList<QPoint>{{d.Left + 1, d.Bottom}, {d.Right, d.Bottom}, {d.Right, d.Top + 1}});

        // Margin corner marks, pointing away from the printable area.
        const int w0 = page->PrinterInfo.ScreenPageWidth, h0 = page->PrinterInfo.ScreenPageHeight;
        const int x1 = d.Left + DQToScreenPixels(page->FmmMarginLeft * s, dqutMMThousandths);
        const int y1 = d.Top + DQToScreenPixels(page->FmmMarginTop * s, dqutMMThousandths);
        const int x2 = d.Left + int(Round((w0 - DQToScreenPixels(page->FmmMarginRight, dqutMMThousandths)) * s));
        const int y2 = d.Top + int(Round((h0 - DQToScreenPixels(page->FmmMarginBottom, dqutMMThousandths)) * s));
        const int L = int(Round(20 * s));
        painter.setPen(QPen(PreviewGrey, 1));
        painter.drawLine(x1, y1, x1, y1 - L);
        painter.drawLine(x1, y1, x1 - L, y1);
        painter.drawLine(x2, y1, x2, y1 - L);
        painter.drawLine(x2, y1, x2 + L, y1);
        painter.drawLine(x1, y2, x1, y2 + L);
        painter.drawLine(x1, y2, x1 - L, y2);
        painter.drawLine(x2, y2, x2, y2 + L);
        painter.drawLine(x2, y2, x2 + L, y2);
        if (FPreview->Options()->DrawBorder())
            DrawMarginBorder(painter, *FPreview->Options()->BorderPen(), x1, y1, x2, y2);

        TQtCanvas canvas(&painter, 96);
        canvas.IntersectClipRect(TRect{d.Left + 1, d.Top + 1, d.Right - 1, d.Bottom - 1});
        // The page's background picture (the scanned form of a waybill),
        // under the objects, placed from the top-left margin corner.
        if (TDQBkPicture *bk = pages->GetbkPicture(page->FbkPictureIndex);
            bk && bk->Picture() && bk->Picture()->Graphic() && !bk->Picture()->Graphic()->Empty()) {
            const int bx = d.Left + int(Round(bk->Left() * s)) + DQToScreenPixels(page->FmmMarginLeft * s, dqutMMThousandths);
            const int by = d.Top + int(Round(bk->Top() * s)) + DQToScreenPixels(page->FmmMarginTop * s, dqutMMThousandths);
            const TRect rc{bx, by, bx + int(Round(bk->Width() * s)), by + int(Round(bk->Height() * s))};
            try {
                DQPrintGraphic(&canvas, rc, bk->Picture()->Graphic(), false, false, false);
            } catch (...) {
                // A picture that cannot be drawn leaves the page plain.
            }
        }
        try {
            page->Draw(FPreview->FReport, &canvas, d,
                       [this](const std::function<void()> &Fire) { FPreview->RunPageScript(Fire); });
        } catch (...) {
            // A paint must not throw; a damaged page says so instead of
            // staying blank.
            const QString notice = FPreview->PageNotice(i);
            if (!notice.isEmpty())
                DrawNotice(painter, qd, s, notice, page->Damage());
        }
        FPreview->NoteDrawn(i);
    }
    // The last match found, inverted over the page.
    if (FPreview->FMarkPage >= 0 && FPreview->FMarkPage < count && FPreview->FMarkPage < FPreview->FLayout.Rects.size()) {
        const TRect &r = FPreview->FLayout.Rects[FPreview->FMarkPage];
        const TRect &b = FPreview->FStrBounds;
        const QRect mark(r.Left + dx + int(Round(b.Left * s)), r.Top + dy + int(Round(b.Top * s)),
                         std::max(1, int(Round((b.Right - b.Left) * s))), std::max(1, int(Round((b.Bottom - b.Top) * s))));
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(mark, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    FPreview->TrimCache(FVisiblePages);
    FPreview->SetRuler();
}

bool TDQDrawPanel::HitTest(const QPoint &Pos)
{
    FSaveFoundView = nullptr;
    FDrillDownView = nullptr;
    FSavePageNo = 0;
    TDQEndPages *pages = FPreview->GetEndPages();
    if (!pages || !FPreview->FPaintAllowed)
        return false;
    const int dx = FPreview->FOffsetLeft, dy = FPreview->FOffsetTop;
    const double s = FPreview->FScale;
    for (int index : FVisiblePages) {
        TDQEndPage *page = pages->Pages(index);
        if (!page || index >= FPreview->FLayout.Rects.size() || !page->CachePage())
            continue;
        const TRect &r = FPreview->FLayout.Rects[index];
        if (!QRect(QPoint(r.Left + dx, r.Top + dy), QPoint(r.Right + dx - 1, r.Bottom + dy - 1)).contains(Pos))
            continue;
        const int x = int(Round((Pos.x() - r.Left - dx) / s)), y = int(Round((Pos.y() - r.Top - dy) / s));
        const int mx = DQToScreenPixels(page->FmmMarginLeft, dqutMMThousandths);
        const int my = DQToScreenPixels(page->FmmMarginTop, dqutMMThousandths);
        const QList<TDQView *> &objects = page->CachePage()->Objects();
        TDQView *drillDown = nullptr;
        for (int i = objects.size() - 1; i >= 0; --i) {
            TDQView *v = objects[i];
            const int l = v->GetspLeft(0) + mx, t = v->GetspLeft(1) + my;
            if (!(x >= l && x <= l + v->GetspLeft(2) && y >= t && y <= t + v->GetspLeft(3)))
                continue;
            if (v->FIsBand) {
                // Of several, the one first in the page's list.
                if (auto *band = dynamic_cast<TDQCustomBandView *>(v); band && band->GetDrillDown())
                    drillDown = band;
                continue;
            }
            // An object that is no link leaves the click to a drill-down
            // header met before it (a header stands after its own texts),
            // whatever cursor it asks for.
            if (!v->Url().isEmpty() || !drillDown) {
                FSaveFoundView = v;
                FSavePageNo = index + 1;
                return true;
            }
            break;
        }
        if (drillDown && FPreview->Report() && FPreview->Report()->FCanRebuild) {
            FDrillDownView = drillDown;
            FSavePageNo = index + 1;
        }
        return false;
    }
    return false;
}

void TDQDrawPanel::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // A click's script still runs: no second click, link or drill-down.
    if (FPreview->FReport && FPreview->FReport->OutsideScriptRunning())
        return;
    const QPoint p = Event->position().toPoint();
    if (HitTest(p)) {
        TDQView *view = FSaveFoundView;
        const int pageIndex = FSavePageNo - 1;
        bool handled = FPreview->LinkClicked(view);
        // The click handlers run whether or not the object was a link.
        if (FPreview->ObjectClicked(view, pageIndex, Event->button(), Event->modifiers()))
            handled = true;
        if (handled)
            return;
    }
    if (FDrillDownView) {
        TDQView *band = FDrillDownView;
        FDrillDownView = nullptr;
        FPreview->ToggleDrillDown(band);
        return;
    }
    FDown = true;
    FLast = p;
    setCursor(DQCursorShape(FPreview->FDownCursor));
}

void TDQDrawPanel::mouseDoubleClickEvent(QMouseEvent *Event)
{
    FDown = false;
    if (Event->button() != Qt::LeftButton || !FPreview->FPaintAllowed)
        return;
    if (FPreview->FReport && FPreview->FReport->OutsideScriptRunning())
        return;
    FPreview->EditPage(FPreview->FCurPage - 1);
}

void TDQDrawPanel::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDrawing)
        return;
    const QPoint p = Event->position().toPoint();
    if (!FDown) {
        // The rulers' guides show where the mouse is on the current page.
        FPreview->FHRuler->SetGuides(p.x() + FHRulerOffset - 10, 0);
        FPreview->FVRuler->SetGuides(p.y() + FVRulerOffset - 10, 0);
        const bool hit = HitTest(p);
        const bool link = hit && !FSaveFoundView->Url().isEmpty();
        // A link or a drill-down header shows the pointing hand, an object
        // with a cursor of its own that cursor, the pages the preview's.
        if (link || FDrillDownView)
            setCursor(Qt::PointingHandCursor);
        else if (hit && FSaveFoundView->FCursor != 0)
            setCursor(DQCursorShape(FSaveFoundView->FCursor));
        else
            setCursor(DQCursorShape(FPreview->FDefaultCursor));
        FPreview->SetStatus(1, link ? FSaveFoundView->Url() : QString());
        return;
    }
    FPreview->FHBar->SetPosition(FPreview->FHBar->Position() + FLast.x() - p.x());
    FPreview->FVBar->SetPosition(FPreview->FVBar->Position() + FLast.y() - p.y());
    FLast = p;
}

void TDQDrawPanel::mouseReleaseEvent(QMouseEvent *)
{
    if (FDown)
        setCursor(DQCursorShape(FPreview->FDefaultCursor));
    FDown = false;
}

void TDQDrawPanel::wheelEvent(QWheelEvent *Event)
{
    FPreview->WheelScroll(Event->angleDelta().y());
    Event->accept();
}

void TDQVirtualPreview::SetKWheel(int Value)
{
    FKWheel = Value;
    FHBar->SetSmallChange(Value);
    FVBar->SetSmallChange(Value);
}

void TDQVirtualPreview::EnableUpdate()
{
    Connect_1(FReport);
    RedrawAll(false);
}

void TDQVirtualPreview::WheelScroll(int AngleDelta)
{
    if (FPanel->FDrawing || AngleDelta == 0)
        return;
    const int step = FVBar->SmallChange();
    FVBar->SetPosition(FVBar->Position() + (AngleDelta > 0 ? -step : step));
}

void TDQVirtualPreview::wheelEvent(QWheelEvent *Event)
{
    // The wheel over the status bar or the ruler frames moves the pages too.
    WheelScroll(Event->angleDelta().y());
    Event->accept();
}

void TDQDrawPanel::contextMenuEvent(QContextMenuEvent *Event)
{
    if (FPreview->OnPopupMenu && !FDrawing)
        FPreview->OnPopupMenu(Event->globalPos());
    Event->accept();
}

void TDQDrawPanel::resizeEvent(QResizeEvent *)
{
    FPreview->Relayout();
}

// ---------------------------------------------------------------------------
// TDQVirtualPreview

// ---------------------------------------------------------------------------
// TDQPreviewLink

void TDQPreviewLink::InternalOnProgress(TDQCustomReport *aReport, int PageNo, bool Refresh)
{
    FControl->InternalOnProgress(dynamic_cast<TDQReport *>(aReport), PageNo, Refresh);
}

void TDQPreviewLink::BeginPrepareReport(TDQCustomReport *aReport, bool Flag)
{
    FControl->BeginPrepareReport(dynamic_cast<TDQReport *>(aReport), Flag);
}

void TDQPreviewLink::EndPrepareReport(TDQCustomReport *aReport, bool Flag)
{
    FControl->EndPrepareReport(dynamic_cast<TDQReport *>(aReport), Flag);
}

void TDQPreviewLink::CloseForm()
{
    if (FControl->OnCloseForm)
        FControl->OnCloseForm();
}

void TDQPreviewLink::ShowReport(TDQCustomReport *aReport) { FControl->ShowReport(dynamic_cast<TDQReport *>(aReport)); }

void TDQPreviewLink::Connect(TDQCustomReport *aReport) { FControl->Connect(dynamic_cast<TDQReport *>(aReport)); }

void TDQPreviewLink::Print()
{
    if (FControl->OnPrint)
        FControl->OnPrint();
}

void TDQPreviewLink::Notification(TComponent *AComponent, TOperation Operation)
{
    TDQCustomPreview::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FControl->Report())
        FControl->ReportGone();
}

// ---------------------------------------------------------------------------
// TDQVirtualPreview

TDQVirtualPreview::TDQVirtualPreview(QWidget *aParent) : QWidget(aParent), FLink(std::make_unique<TDQPreviewLink>(this))
{
    // The outline beside the pages, 180 pixels wide until its splitter
    // is dragged; the pages are laid out again for the width left.
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setHandleWidth(3);
    FOutline = new QTreeWidget(FSplitter);
    FOutline->setHeaderHidden(true);
    FOutline->setMinimumWidth(20);
    FOutline->hide();

    // The scroll box: its bars say where the document is; the pages, the
    // ruler frames and the rulers are children of its window.
    FScrollBox = new TDQScrollBox(FSplitter);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setFocusPolicy(Qt::NoFocus);
    FHBar = FScrollBox->HorzScrollBar();
    FVBar = FScrollBox->VertScrollBar();
    for (TDQScrollBar *bar : {FHBar, FVBar}) {
        bar->SetSmallChange(FKWheel);
        bar->SetLargeChange(LargeChange);
        bar->SetRange(2);
        bar->SetPageSize(1);
    }
    FScrollBox->OnChange = [this](TDQScrollBar *Bar, TDQScrollBarKind) { OnScrollBoxScroll(Bar); };
    FScrollBox->OnMouseWheel = [this](TDQScrollBox *, QWheelEvent *Event) {
        WheelScroll(Event->angleDelta().y());
        return true;
    };
    QWidget *client = FScrollBox->viewport();

    // The ruler frames: a strip along the top (a corner square, then the
    // horizontal ruler's frame) and one along the left; hidden unless the
    // options ask for rulers.
    FTopPanel = new QWidget(client);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FTopPanel->setFixedHeight(29);
    FTopPanel->setAutoFillBackground(true);
    FTopPanel->setBackgroundRole(QPalette::Button);
    FLeftTopPanel = new QWidget(FTopPanel);
    FLeftTopPanel->setFixedWidth(29);
    FTopPanel1 = new QWidget(FTopPanel);
    auto *topRow = new QHBoxLayout(FTopPanel);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    topRow->addWidget(FLeftTopPanel);
    topRow->addWidget(FTopPanel1, 1);
    FLeftPanel = new QWidget(client);
    FLeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    FLeftPanel->setFixedWidth(29);
    FLeftPanel->setAutoFillBackground(true);
    FLeftPanel->setBackgroundRole(QPalette::Button);
    FTopPanel->hide();
    FLeftPanel->hide();
    FHRuler = new TDQDesignerRuler(FTopPanel1);
    FHRuler->SetOrientation(roHorizontal);
    FVRuler = new TDQDesignerRuler(FLeftPanel);
    FVRuler->SetOrientation(roVertical);
    FHRuler->SetUnits(DQUnits);
    FVRuler->SetUnits(DQUnits);

    FPanel = new TDQDrawPanel(this);
    FPanel->setParent(client);
    auto *pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(0);
    pageRow->addWidget(FLeftPanel);
    pageRow->addWidget(FPanel, 1);
    auto *clientColumn = new QVBoxLayout(client);
    clientColumn->setContentsMargins(0, 0, 0, 0);
    clientColumn->setSpacing(0);
    clientColumn->addWidget(FTopPanel);
    clientColumn->addLayout(pageRow, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const int widths[3] = {140, 260, 100};
    for (int i = 0; i < 3; ++i) {
        FStatus[i] = new QLabel(status);
        FStatus[i]->setMinimumWidth(widths[i]);
        status->addWidget(FStatus[i]);
    }

    FSplitter->addWidget(FOutline);
    FSplitter->addWidget(FScrollBox);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({180, 1000});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(FSplitter, 1);
    column->addWidget(status);

    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setSingleShot(true);
    connect(FRefreshTimer, &QTimer::timeout, this, [this] {
        if (FPrepareReportFlag)
            ShowBuildProgress();
    });

    connect(FOutline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) {
        const QVariant page = Item->data(0, Qt::UserRole), pos = Item->data(0, Qt::UserRole + 1);
        if (page.isValid())
            GotoPosition(page.toInt(), pos.toInt());
    });
}

// Decoded pages belong to the report's page list, which frees them; the
// report may already be gone here.
TDQVirtualPreview::~TDQVirtualPreview()
{
    // The report gets its own texts back; it forgets this control when its
    // link goes (free notification).
    RestoreReportInfo();
    FReport = nullptr;
}

void TDQVirtualPreview::RestoreReportInfo()
{
    if (TDQReport *r = FSaveReportInfoOf.Get(); r && FSaveReportInfo)
        r->ReportInfo = *FSaveReportInfo;
    FSaveReportInfoOf.Reset();
    FSaveReportInfo.reset();
}

void TDQVirtualPreview::ReportGone()
{
    FSaveReportInfoOf.Reset();
    FSaveReportInfo.reset();
    Connect(nullptr);
}

int TDQVirtualPreview::DrawablePages() const
{
    TDQEndPages *pages = GetEndPages();
    if (!pages)
        return 0;
    int n = std::min(FTotalPages, pages->Count());
    if (FPrepareReportFlag && n >= pages->Count())
        n = pages->Count() - 1;
    return std::max(0, n);
}

TDQEndPages *TDQVirtualPreview::GetEndPages() const
{
    return FReport ? FReport->EndPages() : nullptr;
}

QList<QSize> TDQVirtualPreview::PageSizes() const
{
    QList<QSize> sizes;
    if (TDQEndPages *pages = GetEndPages()) {
        const int n = std::min(FTotalPages, pages->Count());
        sizes.reserve(n);
        for (int i = 0; i < n; ++i) {
            const TDQEndPage *p = pages->Pages(i);
            sizes.append(QSize(p->PrinterInfo.ScreenPageWidth, p->PrinterInfo.ScreenPageHeight));
        }
    }
    return sizes;
}

void TDQVirtualPreview::Connect(TDQReport *aReport)
{
    // Connecting the shown report again (after a prepared-report file was
    // opened into it) keeps the texts it came with.
    if (FSaveReportInfoOf.Get() != aReport)
        RestoreReportInfo();
    if (aReport && !FSaveReportInfo) {
        FSaveReportInfo = std::make_unique<TDQReportInfo>(aReport->ReportInfo);
        FSaveReportInfoOf = aReport;
    }
    TrimCache({});
    FPrintOnName.clear();
    Connect_1(aReport);
    FTotalPages = 0;
    FCurPage = 0;
    FLastFoundPage = FLastFoundObject = 0;
    FMarkPage = -1;
    ApplyRulerOptions();
    if (OnSetButtonsVisible)
        OnSetButtonsVisible();
    if (!aReport || !aReport->EndPages()) {
        FPaintAllowed = false;
        FLayout = {};
        for (TDQScrollBar *bar : {FHBar, FVBar}) {
            bar->SetRange(2);
            bar->SetPageSize(1);
        }
        SetStatus(0, {});
        SetStatus(1, {});
        FOutline->clear();
        ShowOutline(false);
        FPanel->update();
        return;
    }
    FTotalPages = aReport->EndPages()->Count();
    switch (aReport->FInitialZoom) {
    case pzDefault:
        FLastScale = 1.0;
        FZoomMode = dqmdNone;
        break;
    case pzPageWidth:
        FZoomMode = dqmdPageWidth;
        break;
    case pzOnePage:
        FZoomMode = dqmdOnePage;
        break;
    case pzTwoPages:
        FZoomMode = dqmdTwoPages;
        break;
    }
    SetOutLineInfo();
    SetPage(1);
    RedrawAll(true);
}

void TDQVirtualPreview::BeginPrepareReport(TDQReport *aReport, bool)
{
    FReport = aReport;
    FPrepareReportFlag = true;
    FBuildCancelled = false;
    FPageScriptHalted = FPageScriptStopped = false;
    // Every pass starts its pages anew.
    FShownDrawable = 0;
    FBuildPageNo = 0;
    FRefreshTimer->stop();
    FRefreshClock.invalidate();
    // A fresh build starts with every drill-down group as designed; one
    // the preview starts itself keeps what the reader opened.
    if (aReport && !FRefreshing)
        if (QStringList *keys = aReport->DrillDownList())
            keys->clear();
    if (OnSetButtonsVisible)
        OnSetButtonsVisible();
}

void TDQVirtualPreview::InternalOnProgress(TDQReport *aReport, int aPageNo, bool aFlag)
{
    if (!aReport || !aReport->EndPages())
        return;
    FReport = aReport;
    TDQReport *master = aReport->MasterReport();
    const bool firstPass = master->FDoublePass && !master->Build().FFinalPass;
    FTotalPages = firstPass ? 0 : aReport->EndPages()->Count();
    if (FCurPage <= 0 && FTotalPages > 0) {
        FCurPage = 1;
        if (OnPageChanged)
            OnPageChanged();
    }
    FBuildPageNo = aPageNo;
    FBuildShowsPages = aFlag && !FRefreshing;
    // The first page is shown the moment it may be drawn.
    const bool firstPage = FBuildShowsPages && FShownDrawable == 0 && DrawablePages() > 0;
    const qint64 since = FRefreshClock.isValid() ? FRefreshClock.elapsed() : FBuildRefreshMs;
    if (firstPage || since >= FBuildRefreshMs)
        ShowBuildProgress();
    else if (!FRefreshTimer->isActive())
        FRefreshTimer->start(int(FBuildRefreshMs - since));
}

void TDQVirtualPreview::ShowBuildProgress()
{
    FRefreshTimer->stop();
    FRefreshClock.start();
    if (!FReport || !GetEndPages())
        return;
    TDQReport *master = FReport->MasterReport();
    const bool twoPass = master->FDoublePass;
    if (twoPass && !master->Build().FFinalPass)
        SetStatus(0, QStringLiteral("%1 %2").arg(DQLoadStr(47204)).arg(FBuildPageNo));
    else if (twoPass)
        SetStatus(0, QStringLiteral("%1 %2/%3/%4")
                         .arg(DQLoadStr(47004))
                         .arg(FCurPage)
                         .arg(FTotalPages)
                         .arg(master->Build().FTotalPages));
    else
        SetStatus(0, QStringLiteral("%1 %2/%3").arg(DQLoadStr(47004)).arg(FCurPage).arg(FTotalPages));
    if (!FBuildShowsPages)
        return;
    FPaintAllowed = true;
    const TRect firstBefore = FLayout.Rects.value(0);
    SetPageRect();
    // The pages shown move when the document's extent changes their
    // centring; pages that became drawable since the last refresh are
    // painted when they are on screen.
    const int drawable = std::min(DrawablePages(), int(FLayout.Rects.size()));
    bool repaint = FShownDrawable > 0 && FLayout.Rects.value(0) != firstBefore;
    const QRect view(FHBar->Position(), FVBar->Position(), FPanel->width(), FPanel->height());
    for (int i = FShownDrawable; i < drawable && !repaint; ++i)
        repaint = ToQRect(FLayout.Rects[i]).intersects(view);
    if (repaint)
        FPanel->update();
    FShownDrawable = std::max(FShownDrawable, drawable);
}

void TDQVirtualPreview::EndPrepareReport(TDQReport *aReport, bool aFlag)
{
    FPrepareReportFlag = false;
    FRefreshTimer->stop();
    // The user stopped the build: the pages shown are not the whole report.
    FBuildCancelled = aReport && aReport->MasterReport()->FStopRequested;
    if (OnEndPrepare)
        OnEndPrepare();
    if (!aReport || !aReport->EndPages())
        return;
    // Pages drawn during the build may have changed since (centring, the
    // automatic page length): they are decoded again.
    TrimCache({});
    FReport = aReport;
    FTotalPages = aReport->EndPages()->Count();
    if (FCurPage <= 0 && FTotalPages > 0)
        FCurPage = 1;
    if (OnSetButtonsVisible)
        OnSetButtonsVisible();
    if (aFlag && !FRefreshing) {
        FPaintAllowed = true;
        SetOutLineInfo();
        SetPageRect();
        ShowPageNum();
        FPanel->update();
    }
}

void TDQVirtualPreview::SetPage(int Value)
{
    if (Value == FCurPage)
        return;
    if (Value <= 0)
        Value = 1;
    FCurPage = std::min(Value, FTotalPages);
    SetToCurPage();
    if (OnPageChanged)
        OnPageChanged();
    ShowPageNum();
}

void TDQVirtualPreview::SetToCurPage()
{
    TDQEndPages *pages = GetEndPages();
    if (!pages || FCurPage <= 0)
        return;
    pages->FCurPageNo = FCurPage;
    if (FCurPage - 1 < FLayout.Rects.size()) {
        FInScroll = true;
        FVBar->SetPosition(FLayout.Rects[FCurPage - 1].Top - 10);
        FInScroll = false;
        FPanel->update();
    }
}

void TDQVirtualPreview::ShowPageNum()
{
    TDQEndPages *pages = GetEndPages();
    if (!pages) {
        SetStatus(0, {});
        return;
    }
    if (OnPageChanged)
        OnPageChanged();
    QString text = QStringLiteral("%1 %2/%3").arg(DQLoadStr(47004)).arg(FCurPage).arg(FTotalPages);
    if (FBuildCancelled || FPageScriptStopped)
        text += QStringLiteral("  ") + DQLoadStr(47214);
    SetStatus(0, text);
    pages->FCurPageNo = FCurPage;
}

void TDQVirtualPreview::SetZoom(double Percent)
{
    // Within the range whatever asks (the zoom box, a script, the tool):
    // beyond it the pages' pixels would not fit in 32 bits.
    if (std::isnan(Percent))
        return;
    FScale = DQPreviewZoomInRange(Percent) / 100;
    FLastScale = FScale;
    FZoomMode = dqmdNone;
    Relayout();
    FPanel->update();
    if (OnStatusChange)
        OnStatusChange();
}

void TDQVirtualPreview::SetMode(TDQScaleMode Mode)
{
    FZoomMode = Mode;
    Relayout();
    FPanel->update();
    if (OnStatusChange)
        OnStatusChange();
}

void TDQVirtualPreview::SetPageRect()
{
    if (!GetEndPages() || FTotalPages < 1 || FCurPage < 1)
        return;
    FPaintAllowed = false;
    // The printer zoom: printer pixels of the process printer's last page
    // geometry over screen pixels.
    const double printerFactor = FZoomMode == dqmdPrinterZoom ? DQPrinter()->FFactorY : 1.0;
    FLayout = DQLayoutPages(PageSizes(), FCurPage - 1, FZoomMode, FScale, printerFactor, FPanel->width(), FPanel->height(),
                            FVBar->Width());
    FScale = FLayout.Scale;
    FInScroll = true;
    // The bars span the document; a position past the new end comes back
    // to it (reported, so the pages move with it).
    FHBar->SetPageSize(std::max(1, FPanel->width()));
    FHBar->SetRange(FLayout.Width);
    FVBar->SetPageSize(std::max(1, FPanel->height()));
    FVBar->SetRange(FLayout.Height);
    FHBar->SetPosition(FHBar->Position());
    FVBar->SetPosition(FVBar->Position());
    FInScroll = false;
    FPaintAllowed = true;
}

void TDQVirtualPreview::Relayout()
{
    if (!GetEndPages() || FTotalPages <= 0) {
        for (TDQScrollBar *bar : {FHBar, FVBar}) {
            bar->SetRange(2);
            bar->SetPageSize(1);
        }
        return;
    }
    if (FCurPage <= 0)
        return;
    SetPageRect();
    SetToCurPage();
    if (OnStatusChange)
        OnStatusChange();
}

void TDQVirtualPreview::RedrawAll(bool aResetPage)
{
    FPaintAllowed = true;
    FScale = FLastScale;
    if (aResetPage) {
        FCurPage = FTotalPages > 0 ? 1 : 0;
        FInScroll = true;
        FHBar->SetPosition(0);
        FVBar->SetPosition(0);
        FInScroll = false;
    }
    TrimCache({});
    ShowPageNum();
    Relayout();
    FPanel->update();
}

void TDQVirtualPreview::OnScrollBoxScroll(TDQScrollBar *Bar)
{
    // The pages move by the reported position: what is on the panel moves
    // with it and only the uncovered strip is painted.
    if (Bar == FHBar) {
        const int old = FOldHPos;
        FOldHPos = Bar->Position();
        FOffsetLeft = -FOldHPos;
        if (FPanel->FDrawing)
            FPanel->update();
        else
            FPanel->scroll(old - FOldHPos, 0);
        return;
    }
    const int old = FOldVPos;
    FOldVPos = Bar->Position();
    FOffsetTop = -FOldVPos;
    if (FPanel->FDrawing) {
        FPanel->update();
        return;
    }
    FPanel->scroll(0, old - FOldVPos);
    if (FInScroll || !GetEndPages())
        return;
    // The first page whose rectangle spans the line just below the top
    // becomes the current page.
    const int y = 11 - FOffsetTop;
    for (int i = 0; i < FLayout.Rects.size(); ++i) {
        const TRect &r = FLayout.Rects[i];
        if (r.Top < y && y < r.Bottom) {
            if (FCurPage != i + 1) {
                FCurPage = i + 1;
                ShowPageNum();
            }
            break;
        }
    }
}

TRect TDQVirtualPreview::PageDrawRect(int Index) const
{
    if (Index < 0 || Index >= FLayout.Rects.size())
        return TRect{};
    const TRect &r = FLayout.Rects[Index];
    return TRect{r.Left + FOffsetLeft, r.Top + FOffsetTop, r.Right + FOffsetLeft, r.Bottom + FOffsetTop};
}

TDQScrollBar *TDQVirtualPreview::HScrollBar() const { return FHBar; }

TDQScrollBar *TDQVirtualPreview::VScrollBar() const { return FVBar; }

TDQPreviewOptions *TDQVirtualPreview::Options() const { return FLink->Options(); }

void TDQVirtualPreview::ApplyRulerOptions()
{
    const TDQPreviewOptions *o = Options();
    FTopPanel->setVisible(o->RulerVisible());
    FLeftPanel->setVisible(o->RulerVisible());
    FHRuler->SetUnits(o->RulerUnit());
    FVRuler->SetUnits(o->RulerUnit());
}

void TDQVirtualPreview::SetRuler()
{
    TDQEndPages *pages = GetEndPages();
    if (!Options()->RulerVisible() || !pages || FCurPage < 1 || FCurPage > pages->Count() ||
        FCurPage > FLayout.Rects.size())
        return;
    const TRect &r = FLayout.Rects[FCurPage - 1];
    const TRect d{r.Left + FOffsetLeft, r.Top + FOffsetTop, r.Right + FOffsetLeft, r.Bottom + FOffsetTop};
    FHRuler->SetScale(FScale);
    FVRuler->SetScale(FScale);
    const QRect h(d.Left, 0, d.Right - d.Left, FTopPanel1->height());
    const QRect v(0, d.Top, FLeftPanel->width(), d.Bottom - d.Top);
    if (FHRuler->geometry() != h)
        FHRuler->setGeometry(h);
    if (FVRuler->geometry() != v)
        FVRuler->setGeometry(v);
    FHRuler->SetScrollOffset(0);
    FVRuler->SetScrollOffset(0);
    FPanel->FHRulerOffset = 10 - d.Left;
    FPanel->FVRulerOffset = 10 - d.Top;
}

void TDQVirtualPreview::ShowReport(TDQReport *aReport)
{
    if (OnBeforeShowReport)
        OnBeforeShowReport(aReport);
    Connect(aReport);
}

void TDQVirtualPreview::PrinterZoom()
{
    TDQPrinterInfo *info = DQPrinter()->GetPrinterInfo();
    SetMode(info && info->IsValid() ? dqmdPrinterZoom : dqmdPageWidth);
}

void TDQVirtualPreview::GotoPosition(int aPageIndex, int aPosition)
{
    TDQEndPages *pages = GetEndPages();
    if (!pages || aPageIndex < 0 || aPageIndex >= pages->Count() || aPageIndex >= FLayout.Rects.size())
        return;
    const TDQEndPage *page = pages->Pages(aPageIndex);
    const double s = FScale;
    const int m = DQToScreenPixels(page->FmmMarginTop * s, dqutMMThousandths);
    const int c = int(Round(aPosition * s));
    int B = FLayout.Rects[aPageIndex].Bottom;
    if (aPageIndex > 0)
        B -= FLayout.Rects[aPageIndex - 1].Bottom;
    const int d = int(Round(page->PrinterInfo.ScreenPageHeight * s));
    FCurPage = -1;
    SetPage(aPageIndex + 1);
    if (d > 0)
        FVBar->SetPosition(FVBar->Position() + int(Round(double(int64_t(m + c) * (B - 10)) / d)) + 5);
}

void TDQVirtualPreview::SetOutLineInfo()
{
    FOutline->clear();
    TDQEndPages *pages = GetEndPages();
    if (pages) {
        QTreeWidgetItem *last = nullptr, *parent = nullptr;
        int prevLevel = 0;
        TStringList *lines = pages->OutLines();
        for (int n = 0; n < lines->Count(); ++n) {
            const QString line = lines->Strings(n);
            const QStringList f = line.split(QChar(1));
            bool ok1 = false, ok2 = false, ok3 = false;
            const int page = f.value(1).trimmed().toInt(&ok1);
            const int pos = f.value(2).trimmed().toInt(&ok2);
            const int level = f.value(3).trimmed().toInt(&ok3);
            // A damaged entry is left out; the rest of the outline stays usable.
            if (f.size() < 4 || !ok1 || !ok2 || !ok3 || level < 0)
                continue;
            if (level > prevLevel) {
                parent = last;
            } else if (level < prevLevel) {
                QTreeWidgetItem *p = last;
                for (int k = 0; k < prevLevel - level + 1 && p; ++k)
                    p = p->parent();
                parent = p;
            }
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FOutline);
            item->setText(0, f[0]);
            item->setData(0, Qt::UserRole, page);
            item->setData(0, Qt::UserRole + 1, pos);
            last = item;
            prevLevel = level;
        }
    }
    FOutline->expandAll();
    ShowOutline(FOutline->topLevelItemCount() > 0);
    // The outline button follows the outline.
    if (OnSetButtonsVisible)
        OnSetButtonsVisible();
}

void TDQVirtualPreview::ShowOutline(bool aVisible)
{
    FOutline->setVisible(aVisible);
}

bool TDQVirtualPreview::OpenPreparedReport(const QString &FileName, bool Append, QString *Error)
{
    if (!FReport || Engaged())
        return false;
    bool ok = false;
    try {
        ok = Append ? FReport->AddPreparedReport(FileName) : FReport->LoadPreparedReport(FileName);
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromUtf8(e.what());
        return false;
    }
    if (!ok) {
        if (Error)
            *Error = FReport->ErrorMsg;
        // The report kept its pages: keep showing them.
        return false;
    }
    const int keep = FCurPage;
    Connect(FReport);
    if (Append && keep > 0)
        SetPage(keep);
    return true;
}

void TDQVirtualPreview::SavePreparedReport(const QString &FileName)
{
    if (FReport)
        FReport->SavePreparedReport(FileName);
}

bool TDQVirtualPreview::FollowLink(const QString &Url)
{
    if (Url.isEmpty() || !FReport)
        return false;
    if (Url.startsWith(QLatin1Char('#'))) {
        const QString name = Url.mid(1, 9999);
        TDQVariables *anchors = FReport->Build().FAnchorList.get();
        const int i = anchors ? anchors->IndexOf(name) : -1;
        if (i < 0)
            return true;
        const QString value = static_cast<TDQVariableItem *>(anchors->Items(i))->Value().AsString();
        bool ok1 = false, ok2 = false;
        const int page = value.section(QChar(1), 0, 0).toInt(&ok1);
        const int pos = value.section(QChar(1), 1, 1).toInt(&ok2);
        if (ok1)
            GotoPosition(page - 1, ok2 ? pos : 0);
        return true;
    }
    if (Url.startsWith(QLatin1Char('@'))) {
        QString digits;
        for (QChar c : Url.mid(1))
            if (c.isDigit())
                digits += c;
        bool ok = false;
        const int page = digits.toInt(&ok);
        if (ok)
            SetPage(page);
        return true;
    }
    // Anything but a web or mail address is refused: a link in a stored
    // report must not start programs or open local files.
    if (!DQPreviewLinkAllowed(Url))
        return true;
    if (OnOpenUrl)
        OnOpenUrl(Url);
    else
        QDesktopServices::openUrl(QUrl(Url.trimmed()));
    return true;
}

bool TDQVirtualPreview::RunClickHandler(const std::function<void()> &Handler)
{
    TDQReport *report = FReport;
    report->BeginOutsideScript();
    try {
        Handler();
    } catch (const Exception &e) {
        report->EndOutsideScript();
        // A handler the user stopped needs no message.
        if (!report->FStopRequested)
            DQMessageBox(e.Message(), DQLoadStr(47206), mtError, mbOK);
        return false;
    }
    report->EndOutsideScript();
    return true;
}

bool TDQVirtualPreview::LinkClicked(TDQView *View)
{
    if (!View || View->Url().isEmpty())
        return false;
    const QString url = View->Url();
    auto *rv = dynamic_cast<TDQReportView *>(View);
    // Anchors and page numbers are the preview's own; any other link goes
    // to the object's link handler when it has one, instead of the desktop.
    if (url.startsWith(QLatin1Char('#')) || url.startsWith(QLatin1Char('@')) || !rv || !rv->FOnPreviewClickUrl)
        return FollowLink(url);
    TDQReport *report = FReport;
    if (!report || FPrepareReportFlag || report->OutsideScriptRunning())
        return false;
    RunClickHandler([rv] { rv->FOnPreviewClickUrl(rv); });
    return true;
}

bool TDQVirtualPreview::ObjectClicked(TDQView *View, int PageIndex, Qt::MouseButton Button,
                                      Qt::KeyboardModifiers Modifiers)
{
    TDQReport *report = FReport;
    if (!report || !View || FPrepareReportFlag || Engaged())
        return false;
    auto *rv = dynamic_cast<TDQReportView *>(View);
    const bool own = rv && rv->FOnPreviewClick;
    if (!own && !report->FOnObjectClick)
        return false;
    // The mouse button and the shift state as scripts know them (mbLeft,
    // mbRight, mbMiddle; ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle).
    const int32_t button = Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0;
    int32_t shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (Modifiers & Qt::AltModifier)
        shift |= 2;
    if (Modifiers & Qt::ControlModifier)
        shift |= 4;
    shift |= Button == Qt::RightButton ? 16 : Button == Qt::MiddleButton ? 32 : 8;
    bool modified = false;
    const bool ran = RunClickHandler([&] {
        if (own)
            rv->FOnPreviewClick(View, button, shift, modified);
        else
            report->FOnObjectClick(View, button, shift, modified);
    });
    if (!ran)
        return true;
    // The handler changed the page's objects: they are written back and
    // read again, and the pages drawn anew.
    TDQEndPages *pages = GetEndPages();
    if (modified && pages && pages->Pages(PageIndex)) {
        TDQEndPage *page = pages->Pages(PageIndex);
        try {
            page->ObjectsToStream(report);
            page->StreamToObjects(report, true);
        } catch (const Exception &e) {
            DQMessageBox(e.Message(), DQLoadStr(47206), mtError, mbOK);
        }
        FPanel->FSaveFoundView = nullptr;
        RedrawAll(false);
    }
    return true;
}

void TDQVirtualPreview::RunPageScript(const std::function<void()> &Fire)
{
    TDQReport *report = FReport;
    // A build's pages are drawn again when it ends; a script running (a
    // click's handler that lets this paint through) is not entered again.
    if (!report || FPageScriptHalted || FPrepareReportFlag || report->Busy() || report->OutsideScriptRunning())
        return;
    QString failure;
    {
        const PageScriptEventGate gate;
        report->BeginOutsideScript();
        try {
            Fire();
        } catch (const Exception &e) {
            failure = e.Message();
            FPageScriptHalted = true;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            FPageScriptHalted = true;
        }
        report->EndOutsideScript();
    }
    if (!FPageScriptHalted)
        return;
    // Told once the paint is over: a message box would run its own loop
    // inside it.
    FPageScriptStopped = report->FStopRequested;
    if (FPageScriptStopped)
        QTimer::singleShot(0, this, [this] { ShowPageNum(); });
    else
        QTimer::singleShot(0, this, [failure] { DQMessageBox(failure, DQLoadStr(47206), mtError, mbOK); });
}

bool TDQVirtualPreview::DoKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (!FReport)
        return false;
    // While a click's script runs only Escape (its stop) gets through: the
    // pages it works on stay as they are.
    if (FReport->OutsideScriptRunning() && Key != Qt::Key_Escape)
        return true;
    const bool ctrl = Modifiers & Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Up:
        FVBar->SetPosition(FVBar->Position() - FKWheel);
        return true;
    case Qt::Key_Down:
        FVBar->SetPosition(FVBar->Position() + FKWheel);
        return true;
    case Qt::Key_Left:
        FHBar->SetPosition(FHBar->Position() - FKWheel);
        return true;
    case Qt::Key_Right:
        FHBar->SetPosition(FHBar->Position() + FKWheel);
        return true;
    case Qt::Key_PageUp:
        if (ctrl)
            Prev();
        else
            FVBar->SetPosition(FVBar->Position() - LargeChange);
        return true;
    case Qt::Key_PageDown:
        if (ctrl)
            Next();
        else
            FVBar->SetPosition(FVBar->Position() + LargeChange);
        return true;
    case Qt::Key_Escape:
        if (OnExit)
            OnExit();
        return true;
    case Qt::Key_Home:
        if (!ctrl)
            return false;
        FVBar->SetPosition(0);
        return true;
    case Qt::Key_End:
        if (!ctrl)
            return false;
        Last();
        return true;
    case Qt::Key_F3:
        if (ctrl || FFindStr.isEmpty())
            return true;
        // Moved away from the page of the last match: from this page's start.
        if (FCurPage != FLastFoundPage + 1) {
            FLastFoundPage = std::max(0, FCurPage - 1);
            FLastFoundObject = 0;
        }
        FindNext();
        return true;
    case Qt::Key_F:
        if (!ctrl)
            return false;
        Find();
        return true;
    default:
        return ctrl;
    }
}

QString TDQVirtualPreview::PageNotice(int Index) const
{
    TDQEndPages *pages = GetEndPages();
    TDQEndPage *page = pages ? pages->Pages(Index) : nullptr;
    if (!page || page->Damage().isEmpty())
        return QString();
    return Format(DQLoadStr(47212), {Index + 1});
}

QString TDQVirtualPreview::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < 3 ? FStatus[Panel]->text() : QString();
}

void TDQVirtualPreview::SetStatus(int Panel, const QString &Text)
{
    FStatus[Panel]->setText(Text);
}

int TDQVirtualPreview::CachedPageCount() const
{
    int n = 0;
    if (TDQEndPages *pages = GetEndPages())
        for (int i = 0; i < pages->Count(); ++i)
            n += pages->Pages(i)->CachePage() ? 1 : 0;
    return n;
}

void TDQVirtualPreview::NoteDrawn(int Index)
{
    FDrawnOrder.removeAll(Index);
    FDrawnOrder.append(Index);
}

void TDQVirtualPreview::TrimCache(const QList<int> &Keep)
{
    TDQEndPages *pages = GetEndPages();
    if (!pages) {
        FDrawnOrder.clear();
        return;
    }
    // A click's script handler may hold objects of any page drawn.
    if (FReport && FReport->OutsideScriptRunning())
        return;
    // Least recently drawn first; visible pages are never dropped.
    int extra = 0;
    for (int idx : FDrawnOrder)
        extra += Keep.contains(idx) ? 0 : 1;
    for (auto it = FDrawnOrder.begin(); it != FDrawnOrder.end() && extra > FCacheBudget;) {
        if (Keep.contains(*it)) {
            ++it;
            continue;
        }
        if (*it < pages->Count())
            pages->Pages(*it)->RemoveCachePage();
        it = FDrawnOrder.erase(it);
        --extra;
    }
    if (Keep.isEmpty() && FCacheBudget >= 0) {
        // A full reset (new report, new zoom) drops every decoded page.
        for (int idx : FDrawnOrder)
            if (idx < pages->Count())
                pages->Pages(idx)->RemoveCachePage();
        FDrawnOrder.clear();
    }
}

// ---------------------------------------------------------------------------
// Printing, page setup and saving

namespace {

// A click's script handler runs (and lets events through): nothing may
// rebuild, reload, print or edit the pages under it, as a rebuild compiles
// the very script it runs in. The command is refused; the handler's end
// makes it usable again.
bool ClickScriptRuns(const TDQReport *Report)
{
    return Report && Report->OutsideScriptRunning();
}

// Drawing stays off while the engine works on the pages and comes back
// however the work ends.
struct TPaintOff
{
    TDQVirtualPreview *P;
    bool Reconnect;
    ~TPaintOff()
    {
        if (Reconnect)
            P->Connect_1(P->Report());
        P->RedrawAll(false);
    }
};

} // namespace

bool TDQVirtualPreview::Engaged() const { return FPagesOut > 0 || ClickScriptRuns(FReport); }

void TDQVirtualPreview::Connect_1(TDQReport *aReport)
{
    FHaveDrillDown = false;
    FPageScriptHalted = FPageScriptStopped = false;
    if (aReport)
        for (int i = 0; i < aReport->Pages()->Count() && !FHaveDrillDown; ++i)
            for (TDQView *v : aReport->Pages()->Pages(i)->Objects())
                if (auto *band = dynamic_cast<TDQBand *>(v);
                    band && band->FBandType == dqbtGroupHeader && band->GetDrillDown()) {
                    FHaveDrillDown = true;
                    break;
                }
    FReport = aReport;
    if (aReport && aReport->EndPages())
        FTotalPages = aReport->EndPages()->Count();
}

bool TDQVirtualPreview::CanPrint() const
{
    // With no printer at all the print dialog still prints to a file.
    return FReport && GetEndPages() && !FPrepareReportFlag && !Engaged();
}

void TDQVirtualPreview::Print()
{
    if (!CanPrint())
        return;
    TDQPrintRequest request;
    if (!FReport->PrintDialog(request, FCurPage))
        return;
    TDQPrinter *printer = FReport->GetPrinter();
    FPrintOnName = printer->PrinterIndex() != FReport->NamedPrinterIndex() ? printer->GetPrinterName() : QString();
    // The window under the dialog repaints before printing starts.
    QCoreApplication::processEvents();
    ++FPagesOut;
    TScopeExit pagesBack([this] { --FPagesOut; });
    FPaintAllowed = false;
    TPaintOff restore{this, true};
    FReport->PrintPreparedReport(request.PageText, request.Copies, request.Parity, request.Collate);
}

bool TDQVirtualPreview::CanPrintCurrentPage() const
{
    // Printed without the dialog, so on a printer: its file entry is the
    // dialog's.
    return CanPrint() && FCurPage >= 1 && !DQPrinters()->IsEmpty();
}

void TDQVirtualPreview::PrintCurrentPage()
{
    if (!CanPrintCurrentPage())
        return;
    ++FPagesOut;
    TScopeExit pagesBack([this] { --FPagesOut; });
    FPaintAllowed = false;
    TPaintOff restore{this, false};
    FReport->PrintPreparedPage(FCurPage);
}

bool TDQVirtualPreview::DlgPageSetup()
{
    TDQEndPages *pages = GetEndPages();
    if (!FReport || !pages || FPrepareReportFlag || Engaged() || FCurPage < 1 ||
        FCurPage > pages->Count())
        return false;
    TDQEndPage *page = pages->Pages(FCurPage - 1);
    // The report's own printer, never the process-wide one.
    TDQPrinter *printer = FReport->GetPrinter();
    const int oldIndex = printer->PrinterIndex();
    TDQPageSetupForm form;
    form.SetCurReport(FReport);
    form.FCurPrinter = printer;
    form.CanRebuild = FReport->FCanRebuild;
    TDQPageSetting *s = form.PageSetting();
    DQPageToSetting(*FReport, *page, *s);
    const QString shownTitle = s->Title;
    // Shown as the checked box "应用到所有页".
    s->ApplyToAllPages = true;
    const bool ok = OnRunPageSetup ? OnRunPageSetup(form) : form.PreviewPageSetup();
    if (!ok)
        return false;
    const int newIndex = form.cmbPrinterNames->currentIndex();
    // The printer confirmed here becomes the report's, also when it is the
    // one the print dialog chose before (which changed only the printer
    // object): the rebuild below selects the printer the report names.
    const int named = FReport->NamedPrinterIndex();
    const bool printerChanged = newIndex >= 0 && (newIndex != oldIndex || (named >= 0 && named != newIndex));
    if (printerChanged)
        FReport->ChangePrinter(oldIndex, newIndex);
    // The report names the printer confirmed here.
    FPrintOnName.clear();
    DQSettingToPage(*s, *FReport, *page);
    // A title the user typed here is the report's own from now on.
    if (s->Title != shownTitle && FSaveReportInfo && FSaveReportInfoOf.Get() == FReport)
        FSaveReportInfo->Title = s->Title;
    FReport->SaveReportOptions()->SaveReportSetting(FReport, QString(), false);
    FReport->FOnAfterPreviewPageSetup(s);
    // Set for the page shown only ("应用到所有页" cleared): building again
    // would make that page anew from the template and drop what was set,
    // so the pages stay as they are, unless they must follow another
    // printer.
    if (FReport->FCanRebuild && (s->ApplyToAllPages || printerChanged))
        RefreshReport();
    else
        RedrawAll(!FReport->FCanRebuild);
    return true;
}

void TDQVirtualPreview::RefreshReport()
{
    if (!FReport || !FReport->FCanRebuild || FPrepareReportFlag || Engaged())
        return;
    FPaintAllowed = false;
    // The hourglass while the report is built again.
    FPanel->setCursor(Qt::WaitCursor);
    const bool showProgress = FReport->FShowProgress;
    FReport->FShowProgress = false;
    struct Restore
    {
        TDQVirtualPreview *P;
        bool Show;
        ~Restore()
        {
            if (P->FReport)
                P->FReport->FShowProgress = Show;
            P->FRefreshing = false;
            if (P->FTotalPages < P->FCurPage) {
                P->RedrawAll(true);
            } else {
                P->FPaintAllowed = true;
                P->ShowPageNum();
                P->SetPageRect();
                P->FPanel->update();
            }
            P->FPanel->setCursor(DQCursorShape(P->FDefaultCursor));
        }
    } restore{this, showProgress};
    FRefreshing = true;
    FPanel->FSaveFoundView = nullptr;
    FPanel->FDrillDownView = nullptr;
    TrimCache({});
    // The build selects the printer the report names: for this build it
    // names the one chosen to print on, as long as that is still selected,
    // and the template's pages take that printer's paper. Afterwards the
    // report names its own printer again and its pages hold the paper they
    // held, so that a template saved later is the template as it was.
    const bool printOn = !FPrintOnName.isEmpty() && FReport->GetPrinter()->GetPrinterName() == FPrintOnName;
    if (!printOn)
        FPrintOnName.clear();
    struct Paper
    {
        bool IsReportPage = false;
        int32_t Size = 0, Width = 0, Height = 0, Bin = 0;
        TDQPrinterOrientation Orientation = dqpoPortrait;
        TDQPageInfo Info;
    };
    QList<Paper> papers;
    TObjectRef<TDQReport> report = FReport;
    const QString named = FReport->FPrinterName;
    TScopeExit keepNamed([&] {
        TDQReport *r = report.Get();
        if (!printOn || !r)
            return;
        r->FPrinterName = named;
        // The build put back a template of the same pages.
        for (int i = 0; i < r->Pages()->Count() && i < papers.size(); ++i) {
            auto *page = dynamic_cast<TDQReportPage *>(r->Pages()->Pages(i));
            if (!page || !papers[i].IsReportPage)
                continue;
            page->FPageSize = papers[i].Size;
            page->FPageWidth = papers[i].Width;
            page->FPageHeight = papers[i].Height;
            page->FPageBin = papers[i].Bin;
            page->FPageOrientation = papers[i].Orientation;
            page->PrinterInfo = papers[i].Info;
        }
    });
    if (printOn) {
        for (int i = 0; i < FReport->Pages()->Count(); ++i) {
            Paper paper;
            if (auto *page = dynamic_cast<TDQReportPage *>(FReport->Pages()->Pages(i)))
                paper = {true,           page->FPageSize,        page->FPageWidth, page->FPageHeight,
                         page->FPageBin, page->FPageOrientation, page->PrinterInfo};
            papers.append(paper);
        }
        const int index = FReport->GetPrinter()->PrinterIndex();
        FReport->ChangePrinter(index, index);
    }
    FReport->PrepareReport();
    Connect_1(FReport);
}

void TDQVirtualPreview::ToggleDrillDown(TDQView *aBand)
{
    auto *band = dynamic_cast<TDQCustomBandView *>(aBand);
    if (!band || !FReport || !FReport->FCanRebuild || FPrepareReportFlag || Engaged())
        return;
    QStringList *keys = FReport->DrillDownList();
    if (!keys)
        return;
    // The band belongs to a page the rebuild lets go: the key is taken first.
    const QString key = band->Name() + u'.' + band->DrillDownTag();
    if (!keys->removeOne(key))
        keys->append(key);
    FPanel->FSaveFoundView = nullptr;
    FPanel->FDrillDownView = nullptr;
    RefreshReport();
}

bool TDQVirtualPreview::SaveToFile(const QString &aFileName, int aIndex)
{
    if (!FReport || !GetEndPages() || FPrepareReportFlag || Engaged())
        return false;
    ++FPagesOut;
    TScopeExit pagesBack([this] { --FPagesOut; });
    FPaintAllowed = false;
    TPaintOff restore{this, true};
    const QFileInfo info(aFileName);
    const QString base = info.dir().filePath(info.completeBaseName());
    if (aIndex > 1) {
        const QStringList names = DQExportFilterNames();
        if (!FReport->FCanExport || aIndex - 2 >= names.size())
            return false;
        std::unique_ptr<TDQExportFilter> filter = DQCreateExportFilter(names[aIndex - 2]);
        if (!filter)
            return false;
        return FReport->ExportTo(filter.get(), base + filter->FileMask.mid(1, 255));
    }
    FReport->SavePreparedReport(base + QStringLiteral(".dqp"));
    return true;
}

bool TDQVirtualPreview::ExportToFile(TDQExportFilter *aExport, const QString &aFileName)
{
    if (!FReport || !GetEndPages() || FPrepareReportFlag || Engaged() || !aExport)
        return false;
    ++FPagesOut;
    TScopeExit pagesBack([this] { --FPagesOut; });
    FPaintAllowed = false;
    TPaintOff restore{this, false};
    return FReport->ExportTo(aExport, aFileName);
}

bool TDQVirtualPreview::ExportToXlsFile()
{
    if (!FReport || !GetEndPages() || FPrepareReportFlag || !FReport->FCanExport)
        return false;
    for (const QString &name : DQExportFilterNames()) {
        std::unique_ptr<TDQExportFilter> filter = DQCreateExportFilter(name);
        if (!filter || !filter->FIsXLSExport)
            continue;
        // The filter asks for its file itself; the export then needs no
        // second dialog.
        if (filter->ShowModal() != 1)
            return false;
        filter->FShowDialog = false;
        return ExportToFile(filter.get(), filter->FileName);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Find

void TDQVirtualPreview::Find()
{
    if (FPrepareReportFlag || !FReport || Engaged())
        return;
    TDQPreviewSearchForm form(this);
    form.chkCaseSensitive->setChecked(FCaseSensitive);
    form.chkWholewords->setChecked(FWholewords);
    form.edtSearchTxt->setText(FFindStr);
    const bool ok = OnRunFindDialog ? OnRunFindDialog(form) : form.exec() == mrOk;
    if (!ok)
        return;
    FCaseSensitive = form.chkCaseSensitive->isChecked();
    FWholewords = form.chkWholewords->isChecked();
    FFindStr = FCaseSensitive ? form.edtSearchTxt->text() : form.edtSearchTxt->text().toUpper();
    if (form.rdbFromFirst->isChecked()) {
        FLastFoundPage = 0;
        FLastFoundObject = 0;
    } else if (FCurPage != FLastFoundPage + 1) {
        // Moved away from the last match: from the start of this page.
        FLastFoundPage = std::max(0, FCurPage - 1);
        FLastFoundObject = 0;
    }
    FindNext();
}

bool TDQVirtualPreview::FindNext()
{
    TDQEndPages *pages = GetEndPages();
    FStrFound = false;
    if (FPrepareReportFlag || !pages || Engaged())
        return false;
    FMarkPage = -1;
    while (FLastFoundPage < std::min(FTotalPages, pages->Count())) {
        TDQEndPage *page = pages->Pages(FLastFoundPage);
        const int w = page->PrinterInfo.ScreenPageWidth, h = page->PrinterInfo.ScreenPageHeight;
        // The page drawn as on screen at 100 %, its text outputs in order.
        TRecordingCanvas canvas(96, TRect{0, 0, w, h});
        canvas.SetMetrics(&DefaultTextMetrics());
        try {
            // The page's script handler runs as when the page is painted.
            page->Draw(FReport, &canvas, TRect{0, 0, w, h},
                       [this](const std::function<void()> &Fire) { RunPageScript(Fire); });
        } catch (const std::exception &) {
            // A damaged page has nothing to find.
        }
        int record = 0;
        if (!FFindStr.isEmpty())
            for (const TTextOutput &out : canvas.Texts()) {
                const QString text = FCaseSensitive ? out.Text : out.Text.toUpper();
                const bool match = FWholewords ? DQFindWholeWord(text, FFindStr) : text.contains(FFindStr);
                ++record;
                if (match && record - 1 >= FLastFoundObject) {
                    FStrFound = true;
                    FStrBounds = TRect{out.Origin.X, out.Origin.Y, out.Origin.X + out.Width,
                                       out.Origin.Y + std::max(1, out.Metric.Height)};
                    break;
                }
            }
        if (FStrFound) {
            FLastFoundObject = record;
            FCurPage = FLastFoundPage + 1;
            ShowPageNum();
            if (FLastFoundPage < FLayout.Rects.size()) {
                // The match comes into view near the top left, or as far
                // as the scroll bars go.
                const TRect &r = FLayout.Rects[FLastFoundPage];
                const double sc = FScale;
                const int mw = int(Round((FStrBounds.Right - FStrBounds.Left) * sc));
                const int mh = int(Round((FStrBounds.Bottom - FStrBounds.Top) * sc));
                const int H = FPanel->height(), W = FPanel->width();
                const int y = int(Round(FStrBounds.Top * sc)) + 10;
                const int x = int(Round(FStrBounds.Left * sc)) + 10;
                FInScroll = true;
                FVBar->SetPosition(H - mh < y ? r.Top + y + mh - H - 10 : r.Top - 10);
                FHBar->SetPosition(W - mw < x ? r.Left + x + mw - W - 10 : r.Left - 10);
                FInScroll = false;
            }
            FMarkPage = FLastFoundPage;
            FPanel->update();
            return true;
        }
        page->RemoveCachePage();
        FDrawnOrder.removeAll(FLastFoundPage);
        FLastFoundObject = 0;
        ++FLastFoundPage;
    }
    FPanel->update();
    return false;
}

// ---------------------------------------------------------------------------
// Page editing

bool TDQVirtualPreview::CanModify() const { return DQDesignerClass && FReport && FReport->FModifyPrepared; }

void TDQVirtualPreview::AddPage()
{
    TDQEndPages *pages = GetEndPages();
    if (FPrepareReportFlag || Engaged() || !pages || FTotalPages < 1 || FTotalPages > pages->Count())
        return;
    TrimCache({});
    pages->InsertFromEndPage(FTotalPages, pages->Pages(FTotalPages - 1));
    FTotalPages = pages->Count();
    RedrawAll(false);
}

void TDQVirtualPreview::InsertPageBefore()
{
    TDQEndPages *pages = GetEndPages();
    if (FPrepareReportFlag || Engaged() || !pages || FTotalPages < 1)
        return;
    const int p = std::clamp(std::min(FCurPage, FTotalPages), 1, pages->Count());
    TrimCache({});
    pages->InsertFromEndPage(p - 1, pages->Pages(p - 1));
    FReport->SetModified(true);
    FTotalPages = pages->Count();
    RedrawAll(false);
}

void TDQVirtualPreview::InsertPageAfter()
{
    TDQEndPages *pages = GetEndPages();
    if (FPrepareReportFlag || Engaged() || !pages || FTotalPages < 1)
        return;
    if (FCurPage > FTotalPages || FCurPage < 1) {
        AddPage();
    } else {
        TrimCache({});
        pages->InsertFromEndPage(FCurPage, pages->Pages(FCurPage - 1));
        FTotalPages = pages->Count();
        RedrawAll(false);
    }
    FReport->SetModified(true);
}

bool TDQVirtualPreview::DeletePage(int PageNo)
{
    TDQEndPages *pages = GetEndPages();
    if (FPrepareReportFlag || Engaged() || !pages || PageNo < 0 || PageNo >= pages->Count() ||
        FTotalPages <= 1)
        return false;
    if (DQMessageBox(DQLoadStr(47005), DQLoadStr(47006), mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    TrimCache({});
    pages->Delete(PageNo);
    FTotalPages = pages->Count();
    RedrawAll(true);
    FReport->SetModified(true);
    return true;
}

bool TDQVirtualPreview::CanDesign() const
{
    return !FPrepareReportFlag && DQDesignerClass && FReport && FReport->FCanRebuild;
}

bool TDQVirtualPreview::DesignReport()
{
    if (!CanDesign() || Engaged())
        return false;
    FPaintAllowed = false;
    TrimCache({});
    struct Redraw
    {
        TDQVirtualPreview *P;
        ~Redraw()
        {
            // What the designer built is shown; fewer pages than the page
            // shown start again at the first.
            P->Connect_1(P->Report());
            P->RedrawAll(P->FCurPage > P->FTotalPages);
        }
    } redraw{this};
    return FReport->DesignPreviewedReport();
}

bool TDQVirtualPreview::EditPage(int PageNo)
{
    if (FPrepareReportFlag || Engaged() || !CanModify() || PageNo < 0 || PageNo >= FTotalPages)
        return false;
    FPaintAllowed = false;
    TPaintOff restore{this, true};
    TrimCache({});
    try {
        return FReport->EditPreparedReport(PageNo);
    } catch (const Exception &e) {
        // A page that does not read back is not opened; the user is told.
        DQMessageBox(e.Message(), DQLoadStr(45080), mtError, mbOK);
        return false;
    }
}

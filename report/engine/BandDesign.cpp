#include "report/engine/BandDesign.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Picture.h"
#include "report/engine/Bands.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/Persistent.h"
#include "report/model/Units.h"

// One value for the process because its readers, the band's Draw and
// GetClipRgn, are reached from the report with no designer at hand. The
// designer's start-up registration turns it on; the design session keeps
// it in step with its settings' BandTitles when they are loaded, saved or
// chosen in the options dialog.
bool DQShowBandTitles = false;

namespace {

// Checker pixels: white where x + y (counted from Parity) is even.
QImage CheckerImage(int Width, int Height, int Parity)
{
    QImage img(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = ((x + y + Parity) & 1) ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0xFF, 0xFF, 0xFF);
    }
    return img;
}

// The data-set picture: a small table, blue header row over white cells.
QImage DataSetImage()
{
    QImage img(16, 14, QImage::Format_RGB32);
    img.fill(qRgb(0xFF, 0xFF, 0xFF));
    QPainter p(&img);
    p.fillRect(1, 1, 14, 3, QColor(0x00, 0x00, 0x80));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(1, 1, 13, 11);
    p.drawLine(1, 8, 14, 8);
    p.drawLine(6, 4, 6, 12);
    p.drawLine(10, 4, 10, 12);
    return img;
}

TDQReportPage *DesignerReportPage()
{
    return DQDesigner ? dynamic_cast<TDQReportPage *>(DQDesigner->CurrentPage()) : nullptr;
}

double Px(int32_t mm) { return DQFromMMThousandths(mm, dqutScreenPixels); }

bool IsDataBand(TDQBandType t)
{
    return t == dqbtMasterData || t == dqbtDetailData || t == dqbtCrossMasterData || t == dqbtCrossDetailData;
}

bool In(TDQBandType t, std::initializer_list<TDQBandType> Types)
{
    for (TDQBandType x : Types)
        if (x == t)
            return true;
    return false;
}

} // namespace

QList<TDQBandMenuItem> DQBandMenuItems(TDQCustomBandView *Band)
{
    QList<TDQBandMenuItem> items;
    if (!Band)
        return items;
    auto add = [&](int Id, const char *Property) {
        TDQBandMenuItem item;
        item.CaptionId = Id;
        item.Caption = DQLoadStr(Id);
        item.Property = QString::fromLatin1(Property);
        Variant v;
        item.Checked = DQGetPropValue_1(Band, item.Property, v) && v.AsBoolean();
        items << item;
    };
    const TDQBandType t = Band->BandType();
    if (In(t, {dqbtFooter, dqbtMasterData, dqbtDetailData, dqbtGroupHeader}))
        add(47194, "NewPageAfter");
    if (In(t, {dqbtMasterData, dqbtDetailData}))
        add(47195, "PrintIfSubsetEmpty");
    if (!In(t, {dqbtPageFooter, dqbtOverlay, dqbtColumnHeader, dqbtColumnFooter, dqbtCrossFooter, dqbtCrossMasterData,
                dqbtCrossDetailData, dqbtCrossGroupHeader, dqbtCrossGroupFooter, dqbtCrossChild})) {
        add(47190, "Stretched");
        add(47196, "AllowSplit");
    }
    if (In(t, {dqbtPageHeader, dqbtPageFooter}))
        add(47231, "PrintOnFirstPage");
    if (t == dqbtPageFooter)
        add(47232, "PrintOnLastPage");
    if (In(t, {dqbtHeader, dqbtGroupHeader, dqbtCrossHeader}))
        add(47233, "ReprintOnNewPage");
    if (In(t, {dqbtMasterData, dqbtDetailData})) {
        add(47443, "AutoAppendBlank");
        add(45883, "KeepTogether");
        add(45884, "KeepFooter");
    }
    if (t == dqbtGroupHeader) {
        add(45883, "KeepTogether");
        add(45884, "KeepFooter");
    }
    if (In(t, {dqbtReportTitle, dqbtReportSummary, dqbtHeader, dqbtFooter, dqbtMasterData, dqbtDetailData,
               dqbtGroupHeader, dqbtGroupFooter, dqbtChild}))
        add(45885, "KeepChild");
    return items;
}

void DQBandMenuClick(TDQCustomBandView *Band, TDQBandMenuItem &Item)
{
    if (!Band)
        return;
    Item.Checked = !Item.Checked;
    if (!DQDesigner)
        return;
    DQDesigner->BeforeChange();
    TScopeExit after([] { DQDesigner->AfterChange(); });
    for (TDQView *v : DQDesigner->PageObjects())
        if (v && DQDesigner->IsSelected(v))
            DQSetPropValue(v, Item.Property, Variant(Item.Checked));
}

TBitmap *DQBandPatternBitmap()
{
    static const std::unique_ptr<TBitmap> bmp = [] {
        auto b = std::make_unique<TBitmap>();
        b->SetImage(CheckerImage(8, 8, 0));
        return b;
    }();
    return bmp.get();
}

TBitmap *DQBandBitmap()
{
    static const std::unique_ptr<TBitmap> bmp = [] {
        auto b = std::make_unique<TBitmap>();
        b->SetImage(DataSetImage());
        return b;
    }();
    return bmp.get();
}

// ---------------------------------------------------------------------------
// Design-time drawing

void TDQCustomBandView::FitToDesignerPage()
{
    // Bands span the printable width of the designer's page (cross-tab
    // bands its printable height); an overlay keeps where it was put.
    if (TDQReportPage *page = DesignerReportPage()) {
        if (FIsCrossBand) {
            FitspLeft(1, 0);
            FitspLeft(3, page->PrinterInfo.ScreenPageHeight - page->GetspMarginLeft(1) - page->GetspMarginLeft(3));
        } else if (FBandType != dqbtOverlay) {
            FitspLeft(0, 0);
            FitspLeft(2, page->ScreenPageWidth() - page->GetspMarginLeft(0) - page->GetspMarginLeft(2));
        }
    }
}

void TDQCustomBandView::Draw(TCanvas *aCanvas)
{
    // Only the designer shows bands.
    if (!aCanvas || DocMode() != dqdmDesigning)
        return;
    FitToDesignerPage();
    BeginDraw(aCanvas);
    CalcGaps();
    TScopeExit restore([this, aCanvas, level = aCanvas->SaveState()] {
        aCanvas->RestoreState(level);
        RestoreCoord();
    });

    const double f = FactorX;
    auto S = [f](double px) { return static_cast<int>(Round(px * f)); };
    const int L = GetspLeft(0), T = GetspLeft(1), R = GetspLeft(4), B = GetspLeft(5);
    const TRect area{L, T, R, B};
    TCanvas *c = aCanvas;

    // The checker, ANDed over the page's background picture so that the
    // picture stays visible under the band.
    TDQReportPage *page = DesignerReportPage();
    TGraphic *picture = page && page->bkPicture() ? page->bkPicture()->Graphic() : nullptr;
    if (area.Width() > 0 && area.Height() > 0) {
        // The masked checker is an image: only its visible part is made, so
        // that a band stored far too large costs no more than the screen.
        const TRect device = c->ClipRect();
        const TRect shown{std::max(area.Left, device.Left), std::max(area.Top, device.Top),
                          std::min(area.Right, device.Right), std::min(area.Bottom, device.Bottom)};
        if (picture && !picture->Empty() && device.Width() > 0 && device.Height() > 0) {
            if (shown.Width() > 0 && shown.Height() > 0) {
                TBitmap tile;
                tile.SetImage(CheckerImage(shown.Width(), shown.Height(), (shown.Left + shown.Top) & 1));
                c->SetCopyMode(cmSrcAnd);
                c->Draw(shown.Left, shown.Top, &tile);
                c->SetCopyMode(cmSrcCopy);
            }
        } else {
            c->Brush()->SetBitmap(DQBandPatternBitmap());
            c->FillRect(area);
            c->Brush()->SetBitmap(nullptr);
        }
    }

    TFont *font = c->Font();
    font->SetName(DQLoadStr(47444));
    font->SetSize(DQLoadStr(47445).toInt());
    font->SetCharset(static_cast<TFontCharset>(DQLoadStr(47337).toInt()));
    font->SetStyle({});
    font->SetColor(clBlack);
    font->SetOrientation(0);
    SetFactorFont(c);

    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(0xFF8080);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(L, T, R + 1, B + 1);

    if ((FBandType == dqbtMasterData || FBandType == dqbtDetailData) && FColumns > 1) {
        c->Pen()->SetColor(clBlack);
        c->Pen()->SetStyle(psDot);
        const double w = Px(FmmColumnWidth), gap = Px(FmmColumnGap), offset = Px(FmmColumnOffset);
        // The count comes from the stored template: columns that would start
        // beyond the band and the screen are not looked for.
        const TRect shown = c->ClipRect();
        const bool known = shown.Width() > 0;
        const int right = known ? std::max(R, shown.Right) : R;
        const int left = known ? std::min(L, shown.Left) : L;
        const int count = w + gap == 0 ? 1 : FColumns;
        for (int i = 1; i <= count; ++i) {
            const int x = L + S((w + gap) * (i - 1) + offset);
            if (x > right || x + S(w) < left)
                break;
            c->Rectangle(x, T, x + S(w), B + 1);
        }
        c->Pen()->SetStyle(psSolid);
    }

    const QString title = DQBandNames[FBandType < DQBandNameCount ? FBandType : DQBandNameCount - 1] +
                          QLatin1Char(':') + FName;
    const QString dataSet = IsDataBand(FBandType) ? FDataSetName : QString();
    TBitmap *bmp = DQBandBitmap();
    const bool unscaled = !FParentReport || FParentReport->DesignerFactor() == 100;
    const int bw = unscaled ? bmp->Width() : S(bmp->Width());
    const int bh = unscaled ? bmp->Height() : S(bmp->Height());
    auto picture_at = [&](int x, int y) {
        if (unscaled)
            c->Draw(x, y, bmp);
        else
            c->StretchDraw(TRect{x, y, x + bw, y + bh}, bmp);
    };
    c->SetBkMode(bkTransparent);
    const int th = c->TextHeight(title);

    if (!FIsCrossBand) {
        // Title and data set along the top: in the strip above the band, or
        // inside the band's top edge.
        int ty, right;
        if (DQShowBandTitles) {
            // A band at the page's top has no room above it: its strip
            // lies over the band's top edge instead.
            const int stripTop = T - S(18) < 0 ? T : T - S(18);
            const TRect strip{L, stripTop, R + 1, stripTop + S(18)};
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clBtnFace);
            c->FillRect(strip);
            c->SetBkMode(bkTransparent);
            ty = strip.Top + (strip.Height() - th) / 2;
            c->TextOut(L + S(4), ty, title);
            right = strip.Right - S(4);
        } else {
            c->IntersectClipRect(TRect{L, T, R + 1, B + 1});
            ty = T + S(2);
            c->TextOut(L + S(14), ty, title);
            right = R - S(4);
        }
        if (!dataSet.isEmpty()) {
            const int x = right - c->TextWidth(dataSet);
            c->TextOut(x, ty, dataSet);
            picture_at(x - S(2) - bw, ty + (th - bh) / 2);
        }
        return;
    }

    // Cross-tab bands: the same, turned to read upwards beside the band.
    font->SetOrientation(900);
    int tx, bottom;
    if (DQShowBandTitles) {
        const TRect strip{L - S(18), T, L, B + 1};
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(strip);
        c->SetBkMode(bkTransparent);
        tx = strip.Left + (strip.Width() - th) / 2;
        c->TextOut(tx, T + S(4) + c->TextWidth(title), title);
        bottom = strip.Bottom - S(4);
    } else {
        c->IntersectClipRect(TRect{L, T, R + 1, B + 1});
        tx = L + S(2);
        c->TextOut(tx, T + S(14) + c->TextWidth(title), title);
        bottom = B - S(4);
    }
    if (!dataSet.isEmpty()) {
        const int y = bottom - bh;
        picture_at(tx + (th - bw) / 2, y);
        c->TextOut(tx, y - S(2), dataSet);
    }
}

TRegion TDQCustomBandView::GetClipRgn(TDQRgnType RgnType)
{
    if (!DQShowBandTitles)
        return TDQReportView::GetClipRgn(RgnType);
    const double zoom = (FParentReport ? FParentReport->DesignerFactor() : 100) / 100.0;
    auto S = [zoom](double px) { return static_cast<int>(Round(px * zoom)); };
    const int L = DesignLeft(), T = DesignTop(), R = DesignRight(),
              B = DesignBottom();
    TRect r = RgnType == dqrtExtended ? TRect{L - S(10), T - S(10), R + S(10), B + S(10)} : TRect{L, T, R + 1, B + 1};
    // The title strip belongs to the band.
    if (FIsCrossBand)
        r.Left -= S(18);
    else
        r.Top -= S(18);
    return TRegion(r);
}

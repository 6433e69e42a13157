/*
 * Works out, without any widgets, which tool buttons the designer's palette offers for a page and
 * where an object inserted with a tool lands. Button lists join built-in tools with add-in
 * registrations, whose tag is dqtlAddIn plus the registration index; that tag later leads back to
 * the registration. For placement, the press and release points first become the shown rectangle,
 * then the object's final bounds. Separate helpers copy the last-used formatting onto a new text
 * object and stack the scrollable buttons. Nothing is kept between calls here.
 */
#include "report/designer/ObjectPalette.h"

#include <algorithm>
#include <cmath>

#include "report/designer/DesignerComponent.h"
#include "report/model/AddIns.h"
#include "report/model/MemoView.h"
#include "report/model/ReportStream.h"
#include "report/model/View.h"

int DQPalettePageKind(TDQDesignPageKind Kind)
{
    switch (Kind) {
    case dqdpkDialog:
        return 1;
    case dqdpkData:
        return 2;
    default:
        return 3;
    }
}

// A dialog page gets no built-in tool beyond the no-selection button; everything else on it comes
// from add-ins registered with FIsControl.
QList<TDQPaletteButton> DQPaletteButtons(TDQDesignPageKind Kind)
{
    QList<TDQPaletteButton> buttons;
    buttons << TDQPaletteButton{dqtlNone, QStringLiteral("DQ_ComponentNoSelect"), 45132, QString()};
    const int k = DQPalettePageKind(Kind);
    const TDQPaletteButton memo{dqtlMemo, QStringLiteral("DQ_ComponentMemo"), 45133, QString()};
    const TDQPaletteButton shape{dqtlShapeGroup, QStringLiteral("DQ_ComponentShape"), 47226, QStringLiteral("Shape")};
    if (k == 3)
        buttons << TDQPaletteButton{dqtlBand, QStringLiteral("DQ_ComponentBand"), 45134, QString()} << memo
                << TDQPaletteButton{dqtlCalcMemo, QStringLiteral("DQ_ComponentCalcMemo"), 45137, QString()}
                << TDQPaletteButton{dqtlPicture, QStringLiteral("DQ_ComponentPicture"), 45135, QString()} << shape
                << TDQPaletteButton{dqtlSubReport, QStringLiteral("DQ_ComponentSubReport"), 45136, QString()};
    else if (k == 2)
        buttons << memo << shape;
    // Add-ins that suit the page: first those with a class, then the group
    // entries without one.
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < DQAddInsCount(); ++i) {
            TDQAddInObjectInfo *info = DQAddIns(i);
            // FIsPage marks the registrations that belong on the palette itself; the others are
            // reached through a group's pop-up. The second half keeps entries with a class for
            // pass 1 and entries without one for pass 2.
            if (!info || !info->FIsPage || (pass == 1) != (info->FClassRef != nullptr))
                continue;
            const bool suits = k == 1 ? info->FIsControl : k == 2 ? info->FIsDataPageControl : !info->FIsControl;
            if (!suits)
                continue;
            // The tag uses the registration index, not the button's position, so skipped entries
            // leave gaps: registration 7 is always 107. In pass 2 FPage becomes the group name
            // that DQPaletteGroup matches.
            buttons << TDQPaletteButton{dqtlAddIn + i, info->FButtonBmpRes, info->FButtonHint,
                                        pass == 2 ? info->FPage : QString()};
        }
    return buttons;
}

QList<TDQPaletteButton> DQPaletteGroup(const QString &Group)
{
    QList<TDQPaletteButton> entries;
    for (int i = 0; i < DQAddInsCount(); ++i)
        if (TDQAddInObjectInfo *info = DQAddIns(i); info && !info->FIsPage && info->FPage == Group)
            entries << TDQPaletteButton{dqtlAddIn + i, info->FButtonBmpRes, info->FButtonHint, QString()};
    return entries;
}

// Diagonal is written only when the result is true, so a caller must not read it after false.
bool DQIsLineTool(int Tool, bool *Diagonal)
{
    if (Tool < dqtlAddIn)
        return false;
    TDQAddInObjectInfo *info = DQAddIns(Tool - dqtlAddIn);
    if (!info || !info->FClassRef || info->FClassRef->ClassName() != QStringLiteral("TDQLineView"))
        return false;
    if (Diagonal)
        *Diagonal = info->FDefaultValue != 0;
    return true;
}

QRectF DQInsertShown(QPoint Down, QPoint Up, const TDQInsertGeometry &G)
{
    // Grid points are kept as they are, not cut to whole pixels: a grid of
    // the template's units is no whole number of pixels at most zooms.
    const auto truncX = [&](int X) { return DQTruncToGrid(X, G.GridX, G.GridAlign); };
    const auto truncY = [&](int Y) { return DQTruncToGrid(Y, G.GridY, G.GridAlign); };
    // The rectangle from the press to the release point as (left, top,
    // right, bottom) edges, a click giving the preview at default size.
    double l = truncX(Down.x()), t = truncY(Down.y());
    double r, b;
    // The raw points are compared, before truncation. A short drag inside one grid cell is
    // therefore no click and can give a rectangle without area, which DQInsertPlacement then
    // replaces with EmptySize.
    if (Down == Up) {
        r = l + G.DefaultSize.width();
        b = t + G.DefaultSize.height();
    } else {
        r = truncX(Up.x());
        b = truncY(Up.y());
    }
    // A drag to the left or upwards gives swapped edges: from x 50 to x 10 on a grid of 10 yields
    // left 10 and width 40.
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRectF(l, t, r - l, b - t);
}

QRectF DQInsertBounds(QPoint Down, QPoint Up, const TDQInsertGeometry &G)
{
    return DQInsertPlacement(DQInsertShown(Down, Up, G), G);
}

QRectF DQInsertPlacement(const QRectF &Shown, const TDQInsertGeometry &G)
{
    double w = Shown.width(), h = Shown.height();
    // One missing dimension replaces both: a 50 x 0 drag becomes 36 x 36 with the default
    // EmptySize, not 50 x 36.
    if (w == 0 || h == 0) {
        w = G.EmptySize.width();
        h = G.EmptySize.height();
    }
    const double left = DQRoundToGrid(Shown.left(), G.GridX, G.GridAlign);
    const double top = DQRoundToGrid(Shown.top(), G.GridY, G.GridAlign);
    // Truncated in whole pixels first, as the shown rectangle is.
    double fw = std::trunc(DQTruncToGrid(w, G.GridX, G.GridAlign)), fh = std::trunc(DQTruncToGrid(h, G.GridY, G.GridAlign));
    // Keeps a tiny object from vanishing. With an aligned grid of 3.78, a width of 2 truncates to
    // 0, becomes 4 here, and the rounding below brings it to 3.78.
    if (fw == 0)
        fw = std::round(G.GridX);
    if (fh == 0)
        fh = std::round(G.GridY);
    fw = DQRoundToGrid(fw, G.GridX, G.GridAlign);
    fh = DQRoundToGrid(fh, G.GridY, G.GridAlign);
    return QRectF(left, top, fw, fh);
}

void DQApplyLastUsedDefaults(TDQView *View)
{
    auto *memo = dynamic_cast<TDQCustomMemoView *>(View);
    if (!memo)
        return;
    const TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    memo->FLeftFrame->SetVisible(last.LeftFrameVisible);
    memo->FTopFrame->SetVisible(last.TopFrameVisible);
    memo->FRightFrame->SetVisible(last.RightFrameVisible);
    memo->FBottomFrame->SetVisible(last.BottomFrameVisible);
    // Hidden frame lines get the width and colour too, so one switched on later matches the rest.
    for (TDQFrameLine *l : {memo->FLeftFrame.get(), memo->FTopFrame.get(), memo->FRightFrame.get(),
                            memo->FBottomFrame.get()}) {
        l->FmmWidth = last.FrameWidth;
        l->SetColor(last.FrameColor);
    }
    memo->SetFillColor(last.FillColor);
    TFont *font = memo->Font();
    if (!last.FontName.isEmpty())
        font->SetName(last.FontName);
    // A negative value is a font height, zero or more a size, so each needs its own setter.
    if (last.FontSize < 0)
        font->SetHeight(last.FontSize);
    else
        font->SetSize(last.FontSize);
    font->SetStyle(DQSetFontStyle(last.FontStyle));
    font->SetColor(last.FontColor);
    font->SetCharset(last.FontCharset);
    memo->SetHAlign(TDQHAlign(last.HAlign));
    memo->SetVAlign(TDQVAlign(last.VAlign));
}

// With Count 5, First 1, Top 30 and DownTop 100 the tops are -1, 30, 58, -1, -1, and both spin
// buttons are enabled. Once a button does not fit, y stops growing, so every later one is hidden
// as well.
TDQPaletteLayout DQPaletteLayout(int Count, int First, int Top, int DownTop)
{
    TDQPaletteLayout l;
    int y = Top;
    for (int i = 0; i < Count; ++i) {
        if (i >= First && y + DQPaletteButtonSize < DownTop) {
            l.Tops << y;
            y += DQPaletteButtonSize;
        } else {
            l.Tops << -1;
        }
    }
    l.UpEnabled = First > 0;
    l.DownEnabled = Count > 0 && l.Tops.last() < 0;
    return l;
}

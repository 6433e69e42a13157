/*
 * Implements two report views: an outline entry, which keeps a caption, a page number, a level and
 * a top position, and a sub-report, which prints another page of the same report at its own place.
 * Both read their fields in the order in which they save them, so the two methods of a pair must
 * change together. Prepare links the nested page to the page holding the view and sets its
 * margins, leaving FCanPrint false when there is no usable page. Draw paints just a labelled box,
 * not the nested page.
 */
#include "report/model/OutlineSubReport.h"

#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"
#include "report/model/ReportStream.h"

DQ_IMPLEMENT_CLASS(TDQOutlineView)

const TTypeInfo *TypeInfoDQSubReportType()
{
    // Built once, on the first call. The position of a name is its ordinal, so the list must keep
    // the order of the enumeration, and the names themselves are what an object stream stores.
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TDQSubReportType"),
                     {QStringLiteral("dqstFixed"), QStringLiteral("dqstChild"), QStringLiteral("dqstStretcheable")});
    return t;
}

DQ_BEGIN_CLASS(TDQSubReportView)
    b.Ord("SubReportType", TypeInfoDQSubReportType(), &Self::SubReportType, &Self::SetSubReportType, 1);
    b.Bool("ReprintLastPage", &Self::GetReprintLastPage, &Self::SetReprintLastPage, false);
DQ_END_CLASS

// ---------------------------------------------------------------------------

TDQOutlineView::TDQOutlineView()
{
    // This code is also the first byte of the record that PlaceOnEndPage writes.
    Typ = dqtcOutline;
    BaseName = QStringLiteral("Outline");
}

TDQOutlineView::~TDQOutlineView() = default;

void TDQOutlineView::LoadFromStream(TStream *Stream)
{
    // The version word is read to get past it and does not affect what follows. The base class's
    // fields are not part of this record, so its loader is not called.
    DQReadWord(Stream);
    FCaption = DQReadString(Stream);
    FPageNo = DQReadInt32(Stream);
    FLevel = DQReadInt32(Stream);
    FmmTop = DQReadInt32(Stream);
}

void TDQOutlineView::SaveToStream(TStream *Stream)
{
    DQWriteWord(Stream, DQOutlineViewVersion);
    DQWriteString(Stream, FCaption);
    DQWriteInt32(Stream, FPageNo);
    DQWriteInt32(Stream, FLevel);
    DQWriteInt32(Stream, FmmTop);
}

void TDQOutlineView::DumpFields(QStringList &Lines)
{
    // Only the name of the view part: the outline stream holds nothing else of it.
    Lines << QStringLiteral("Name=") + FName << QStringLiteral("Caption=") + FCaption
          << QStringLiteral("PageNo=%1").arg(FPageNo) << QStringLiteral("Level=%1").arg(FLevel)
          << QStringLiteral("Top=%1").arg(FmmTop);
}

void TDQOutlineView::GetOutlineText(QString &Text) const
{
    // Character code 1 separates the four parts, so a caption may contain spaces or punctuation.
    // Caption "Intro" on page 3 with top 120 and level 1 gives Intro, 3, 120 and 1 in that order.
    const QChar sep(1);
    Text = FCaption + sep + QString::number(FPageNo) + sep + QString::number(GetspLeft(1)) + sep +
           QString::number(FLevel);
}

void TDQOutlineView::PlaceOnEndPage(TStream *Stream)
{
    // The type byte comes first so that a reader can tell which object to create; for add-ins the
    // code alone is not enough and the class name follows.
    DQWriteByte(Stream, Typ);
    if (Typ == DQAddInObjectCode)
        DQWriteString(Stream, ClassName());
    SaveToStream(Stream);
}

// ---------------------------------------------------------------------------

TDQSubReportView::TDQSubReportView()
{
    Typ = dqtcSubReport;
    BaseName = QStringLiteral("SubReport");
    FFillColor = TColor(0xC0C0C0);
}

TDQSubReportView::~TDQSubReportView() = default;

void TDQSubReportView::LoadFromStream(TStream *Stream)
{
    // The base record precedes this class's own version word, type and page, as in SaveToStream.
    TDQReportView::LoadFromStream(Stream);
    DQReadWord(Stream);
    FSubReportType = DQReadEnum(Stream, dqstStretcheable, "sub-report type");
    // Stored in 16 bits: -1 comes back as 65535, which names no page.
    FSubPage = DQReadWord(Stream);
}

void TDQSubReportView::SaveToStream(TStream *Stream)
{
    TDQReportView::SaveToStream(Stream);
    DQWriteWord(Stream, DQSubReportViewVersion);
    DQWriteByte(Stream, uint8_t(FSubReportType));
    DQWriteWord(Stream, uint16_t(FSubPage));
}

void TDQSubReportView::DumpFields(QStringList &Lines)
{
    TDQReportView::DumpFields(Lines);
    Lines << QStringLiteral("SubReportType=%1").arg(int(FSubReportType)) << QStringLiteral("SubPage=%1").arg(FSubPage);
}

IDQViewPage *TDQSubReportView::GetPage() const
{
    TDQCustomReport *host = FParentReport;
    // The index is zero-based and may be out of date or come from a file, so it is checked at each
    // call. A stored -1 that came back as 65535 is normally caught by the upper bound.
    if (!host || FSubPage < 0 || FSubPage >= host->PageCount())
        return nullptr;
    return host->Page(FSubPage);
}

void TDQSubReportView::Prepare()
{
    // The final pass keeps the links and the FCanPrint result worked out earlier.
    if (FParentReport && FParentReport->FinalPass())
        return;
    FCanPrint = false;
    IDQViewPage *page = GetPage();
    IDQViewPage *ownPage = FParentPage;
    // A page cannot print inside itself; its links to the page it does
    // print in stay as they are.
    if (!page || page == ownPage)
        return;
    page->SetIsSubReportPage(true);
    page->SetParentPage(ownPage);
    page->SetSubReportView(this);

    // Up through the sub-report pages to the real page, which comes last.
    // A page seen twice (a damaged template nesting a page in itself) ends
    // the walk instead of looping.
    QList<IDQViewPage *> parents;
    // Starts at the page holding this view, so the list runs from the nearest parent outwards.
    // Meeting the nested page itself also stops the walk.
    for (IDQViewPage *p = ownPage; p && !parents.contains(p) && p != page; p = p->ParentPage()) {
        parents.append(p);
        if (!p->IsSubReportPage())
            break;
    }
    page->SetParentPages(parents);

    page->SetMargin(0, FmmLeft);
    if (FSubReportType == dqstFixed) {
        // Positions are in thousandths of a millimetre. A view at top 20000 on a page with a top
        // margin of 10000 gives 30000.
        const int32_t top = FmmTop + (ownPage ? ownPage->Margin(1) : 0);
        // FSubPage counts from 0 and the page number from 1, so index 2 becomes page 3.
        page->SetPageNo(FSubPage + 1);
        page->SetMargin(1, top);
        page->SetMargin(2, 0);
        page->SetMargin(3, 0);
        page->SetOffsets(0, 0);
        page->SetSubReportPosition(FmmLeft, FmmTop);
        // The top offset is added to the height because it is also the page's top margin; without
        // it the usable area would be shorter than the view.
        page->SetScreenPageSize(int(Round(DQFromMMThousandths(FmmWidth, dqutScreenPixels))),
                                int(Round(DQFromMMThousandths(FmmHeight + top, dqutScreenPixels))));
    } else {
        // The other types take all four margins from the last page the walk reached, replacing the
        // left margin set above. The list is empty if the view has no page.
        if (!parents.isEmpty()) {
            IDQViewPage *real = parents.last();
            for (int i = 0; i < 4; ++i)
                page->SetMargin(i, real->Margin(i));
        }
        page->SetOffsets(0, 0);
    }
    // Set last, so an early return or an exception leaves the view marked as not printable.
    FCanPrint = true;
}

void TDQSubReportView::Draw(TCanvas *aCanvas)
{
    BeginDraw(aCanvas);
    FLeftFrame->SetVisible(false);
    FTopFrame->SetVisible(false);
    FRightFrame->SetVisible(false);
    FBottomFrame->SetVisible(false);
    CalcGaps();
    // RestoreCoord has to run on both ways out, or the coordinates changed for drawing would stay
    // in force.
    try {
        SetDesignFont(Canvas->Font());
        Canvas->Pen()->SetWidth(1);
        Canvas->Pen()->SetColor(clBlack);
        Canvas->Pen()->SetStyle(psSolid);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(TColor(0xC0C0C0));
        const int L = GetspLeft(0), T = GetspLeft(1), R = GetspLeft(4), B = GetspLeft(5);
        // Rectangle leaves out its right and bottom edges, so one is added to make the border fall
        // on R and B.
        Canvas->Rectangle(L, T, R + 1, B + 1);
        // With a clear brush the name is drawn over the grey box without a background of its own,
        // two pixels in from the corner and clipped to the box.
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->TextRect(TRect{L, T, R, B}, L + 2, T + 2, FName);
    } catch (...) {
        RestoreCoord();
        throw;
    }
    RestoreCoord();
}

/*
 * Checks outline entries and subreport views: their stored bytes, their drawing and the way a
 * subreport prepares the page it embeds. Stream tests load a view from bytes built by hand and
 * expect saving to give the same bytes back. The preparation tests put fake pages into a fake
 * report, call Prepare and read from the embedded page which parents, margins and sizes it was
 * given. Drawing is checked twice, on a recording canvas for the exact operations and on a real
 * image for the pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/Rounding.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/OutlineSubReport.h"
#include "tests/support/ByteWriter.h"
#include "tests/model/ViewStream.h"
#include "platform/gui/Picture.h"
#include "report/model/ObjectFactory.h"
#include "tests/support/FakeReport.h"

namespace {

using TFakeSubPage = TFakePage;

class TSubReportTestReport : public TFakeReport
{
public:
    explicit TSubReportTestReport(TDQDocMode Mode = dqdmPrinting) { FDocMode = Mode; }
};

// Builds only the part common to views; the caller appends the fields of its own class after it.
ByteWriter ViewPart(const QString &Name, int L, int T, int W, int H, uint32_t Flags, int Fill)
{
    return TViewBytes{.Name = Name, .Bounds = {L, T, W, H, 0, 0}, .Flags = Flags, .Fill = Fill}.Writer();
}


} // namespace

TEST(OutlineView, StreamHoldsOnlyCaptionPageLevelAndTop)
{
    const QByteArray bytes = ByteWriter().U16(0).Str(QStringLiteral("第一章")).I32(3).I32(1).I32(2646).B;
    auto entry = LoadNewView<TDQOutlineView>(bytes);
    EXPECT_EQ(entry->FCaption, QStringLiteral("第一章"));
    EXPECT_EQ(entry->FPageNo, 3);
    EXPECT_EQ(entry->FLevel, 1);
    EXPECT_EQ(entry->FmmTop, 2646);
    EXPECT_EQ(SaveView(entry.get()), bytes);

    // Nothing else of the object is stored.
    entry->SetName("Outline9");
    entry->FmmLeft = 500;
    entry->FmmWidth = 700;
    EXPECT_EQ(SaveView(entry.get()), bytes);

    QStringList dump;
    entry->DumpFields(dump);
    for (const QString &key : {QStringLiteral("Caption=第一章"), QStringLiteral("PageNo=3"), QStringLiteral("Level=1")})
        EXPECT_TRUE(dump.contains(key)) << key.toStdString();

    // Dropping two bytes cuts into the last number, the top position, so loading must raise an
    // error instead of accepting half a value.
    TMemoryStream cut;
    LoadBytes(cut, bytes.left(bytes.size() - 2));
    TDQOutlineView damaged;
    EXPECT_THROW(damaged.LoadFromStream(&cut), Exception);
}

TEST(OutlineView, OutlineTextAndPlacement)
{
    TSubReportTestReport report;
    TDQOutlineView entry;
    entry.SetParentReport(&report);
    entry.FCaption = "A";
    entry.FPageNo = 3;
    entry.FLevel = 1;
    entry.SetspLeft(1, 10);
    QString text;
    entry.GetOutlineText(text);
    // The fields are joined by the character U+0001. The escape takes exactly four hex digits, so
    // what follows is text: caption "A", page "3", the "10" set through SetspLeft, and level "1".
    EXPECT_EQ(text, QStringLiteral("A\u00013\u000110\u00011"));

    entry.SetVisible(false); // no visibility test for outline entries
    TMemoryStream out;
    entry.PlaceOnEndPage(&out);
    const QByteArray written = out.Bytes();
    ASSERT_GT(written.size(), 1);
    // The record starts with the type code 7, followed by the same bytes that saving the entry
    // gives.
    EXPECT_EQ(written[0], char(7));
    EXPECT_EQ(written.mid(1), SaveView(&entry));

    EXPECT_EQ(entry.Typ, 7);
    EXPECT_EQ(entry.BaseName, "Outline");
    TRecordingCanvas canvas;
    entry.Draw(&canvas);
    EXPECT_TRUE(canvas.Ops().isEmpty());
    // Nothing shows on a page either.
    entry.SetspBounds(0, 0, 20, 20);
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas qt(&image);
        entry.Draw(&qt);
    }
    // QImage compares size and format as well as pixels, so the reference image has to be created
    // just like the one drawn on.
    QImage white(30, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

TEST(SubReportView, DefaultsAndStream)
{
    TDQSubReportView sub;
    EXPECT_EQ(sub.Typ, 2);
    EXPECT_EQ(sub.BaseName, "SubReport");
    EXPECT_EQ(sub.FillColor(), TColor(0xC0C0C0));
    EXPECT_EQ(sub.SubPage(), -1);
    EXPECT_EQ(sub.SubReportType(), dqstChild);
    EXPECT_TRUE(sub.CanPlaceOnGridView());
    EXPECT_FALSE(sub.DrawAsPicture());
    EXPECT_EQ(sub.GetViewCommon(), "[SubReport]");
    sub.SetReprintLastPage(true);
    EXPECT_EQ(sub.FFlags & 1u, 1u);

    // The lowest flag bit is the reprint setting checked above. The final 16-bit value is the page
    // index, here 2, and dqstFixed is stored as 0.
    const QByteArray bytes = ViewPart("SubReport1", 0, 1000, 2000, 3000, 0x18000001, 0xC0C0C0).U16(0).U8(0).U16(2).B;
    auto loaded = LoadNewView<TDQSubReportView>(bytes);
    EXPECT_EQ(loaded->SubReportType(), dqstFixed);
    EXPECT_EQ(loaded->SubPage(), 2);
    EXPECT_TRUE(loaded->GetReprintLastPage());
    EXPECT_EQ(SaveView(loaded.get()), bytes);
    QStringList dump;
    loaded->DumpFields(dump);
    EXPECT_TRUE(dump.contains("SubReportType=0"));
    EXPECT_TRUE(dump.contains("SubPage=2"));
}

TEST(SubReportView, NoPageIndexStoredAs65535StillPreparesNothing)
{
    TSubReportTestReport report;
    TFakeSubPage page;
    report.FReportPages << &page;
    TDQSubReportView sub;
    sub.SetParentReport(&report);
    sub.Prepare();
    EXPECT_FALSE(sub.CanPrint());
    EXPECT_FALSE(page.FIsSub);

    // The index is stored in 16 bits, so -1 becomes FF FF and comes back as 65535, not -1. Prepare
    // therefore has to refuse an index beyond the page list as well as a negative one.
    const QByteArray bytes = SaveView(&sub);
    EXPECT_EQ(bytes.right(2), QByteArray("\xFF\xFF", 2));
    auto back = LoadNewView<TDQSubReportView>(bytes);
    EXPECT_EQ(back->SubPage(), 65535);
    back->SetParentReport(&report);
    back->Prepare();
    EXPECT_FALSE(back->CanPrint());
    EXPECT_EQ(back->GetPage(), nullptr);
}

TEST(SubReportView, PreparesAFixedPage)
{
    TSubReportTestReport report;
    TFakeSubPage real, embedded;
    real.FMargins[0] = 7000, real.FMargins[1] = 10000, real.FMargins[2] = 8000, real.FMargins[3] = 9000;
    // Values that Prepare must overwrite; without them the zero margins expected below could
    // simply be defaults.
    embedded.FMargins[2] = 555, embedded.FMargins[3] = 666;
    report.FReportPages << &real << &embedded;
    TDQSubReportView sub;
    sub.SetParentReport(&report);
    sub.FParentPage = &real;
    sub.SetSubPage(1);
    sub.SetSubReportType(dqstFixed);
    sub.FmmLeft = 5000;
    sub.FmmTop = 20000;
    // Derived from 100 pixels so that the conversion back gives exactly the 100 expected in
    // FScreenW.
    sub.FmmWidth = DQToMMThousandths(100, dqutScreenPixels);
    sub.FmmHeight = 13229;
    sub.Prepare();

    EXPECT_TRUE(sub.CanPrint());
    EXPECT_TRUE(embedded.FIsSub);
    EXPECT_EQ(embedded.FParent, &real);
    EXPECT_EQ(embedded.FView, &sub);
    EXPECT_EQ(embedded.FParents, (QList<IDQViewPage *>{&real}));
    EXPECT_EQ(embedded.FPageNo, 2);
    EXPECT_EQ(embedded.FMargins[0], 5000);
    // The view's top is added to the real page's top margin: 20000 + 10000 = 30000. The left
    // margin is the view's 5000 alone, without the page's 7000.
    EXPECT_EQ(embedded.FMargins[1], 30000);
    EXPECT_EQ(embedded.FMargins[2], 0);
    EXPECT_EQ(embedded.FMargins[3], 0);
    EXPECT_EQ(embedded.FOffsetLeft, 0);
    EXPECT_EQ(embedded.FSubLeft, 5000);
    EXPECT_EQ(embedded.FSubTop, 20000);
    EXPECT_EQ(embedded.FScreenW, 100);
    // The height includes the top margin, so 13229 + 30000 = 43229 is converted to pixels and
    // rounded once, as a sum.
    EXPECT_EQ(embedded.FScreenH, int(Round(DQFromMMThousandths(13229 + 30000, dqutScreenPixels))));
}

TEST(SubReportView, ChildPageTakesTheRealPageMarginsThroughNestedSubReports)
{
    TSubReportTestReport report;
    TFakeSubPage real, middle, embedded;
    real.FMargins[0] = 1, real.FMargins[1] = 2, real.FMargins[2] = 3, real.FMargins[3] = 4;
    middle.FIsSub = true;
    middle.FParent = &real;
    report.FReportPages << &real << &middle << &embedded;
    TDQSubReportView sub;
    sub.SetParentReport(&report);
    sub.FParentPage = &middle;
    sub.SetSubPage(2);
    // Must have no effect: a child subreport, the default type, takes its margins from the real
    // page and not from its own position.
    sub.FmmLeft = 999;
    sub.Prepare();
    EXPECT_TRUE(sub.CanPrint());
    // The walk starts at the page holding the view and follows FParent. As middle is itself a
    // subpage, the margins 1 to 4 come from real, one step further up.
    EXPECT_EQ(embedded.FParents, (QList<IDQViewPage *>{&middle, &real}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(embedded.FMargins[i], i + 1);
    EXPECT_EQ(embedded.FOffsetTop, 0);

    // A page that names itself as its parent ends the walk.
    middle.FParent = &middle;
    // Without a check for this the walk would never end. The parent list is also built anew, so
    // real from the first call is no longer in it.
    sub.Prepare();
    EXPECT_EQ(embedded.FParents, (QList<IDQViewPage *>{&middle}));

    // Nothing is prepared in the final pass of a two-pass build.
    report.FFinal = true;
    // Cleared by hand, because the earlier calls set it and the test could not otherwise tell
    // whether Prepare did anything.
    embedded.FIsSub = false;
    sub.Prepare();
    EXPECT_FALSE(embedded.FIsSub);
}

TEST(SubReportView, DesignBoxHidesTheFramesAndShowsTheName)
{
    TSubReportTestReport report(dqdmDesigning);
    TDQSubReportView sub;
    sub.SetParentReport(&report);
    sub.SetName("SubReport1");
    sub.SetspBounds(10, 10, 120, 30);
    sub.SetFrameVisible(true);
    TRecordingCanvas canvas;
    sub.Draw(&canvas);
    // Drawing in design mode switches the frame lines off in the view itself, although they were
    // made visible just before.
    for (TDQFrameLine *line : {sub.FLeftFrame.get(), sub.FTopFrame.get(), sub.FRightFrame.get(), sub.FBottomFrame.get()})
        EXPECT_FALSE(line->Visible());
    ASSERT_FALSE(canvas.Ops().isEmpty());
    const TRecordedOp &box = canvas.Ops()[0];
    EXPECT_EQ(box.Op, TRecordedOp::Rectangle);
    // Right and bottom lie one past the box: 10 + 120 + 1 = 131 and 10 + 30 + 1 = 41. The name
    // starts two pixels inside the corner, at 12, 12.
    EXPECT_EQ(box.Rect, (TRect{10, 10, 131, 41}));
    EXPECT_EQ(box.Brush.Color, TColor(0xC0C0C0));
    EXPECT_EQ(box.Pen.Color, clBlack);
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].Text, "SubReport1");
    EXPECT_EQ(texts[0].X, 12);
    EXPECT_EQ(texts[0].Y, 12);

    QImage image(140, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas qt(&image);
        sub.Draw(&qt);
    }
    EXPECT_EQ(image.pixel(10, 25), qRgb(0, 0, 0));       // border
    // Inside the box but away from the name, so no glyph can cover the fill colour.
    EXPECT_EQ(image.pixel(120, 35), qRgb(192, 192, 192)); // silver inside
    EXPECT_EQ(image.pixel(135, 25), qRgb(255, 255, 255)); // outside
    int dark = 0;                                        // the name's glyphs
    for (int y = 12; y < 26; ++y)
        for (int x = 12; x < 80; ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    // Glyph shapes depend on the installed font, so only a minimum is asked for. The silver fill
    // has a gray value of 192 and is not counted as dark.
    EXPECT_GT(dark, 20);
}

// The codes are the Typ values of the two classes, and 7 is also the byte that PlaceOnEndPage
// writes first, so the three have to change together.
TEST(OutlineSubReportFactory, TypeCodesCreateTheClasses)
{
    EXPECT_EQ(DQCreateObject(2, QString())->ClassType(), TDQSubReportView::StaticClass());
    EXPECT_EQ(DQCreateObject(7, QString())->ClassType(), TDQOutlineView::StaticClass());
}

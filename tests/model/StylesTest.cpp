/*
 * Checks the style objects of a report: frame lines, shadows, highlights and the named text styles
 * with their stream block. Frame lines take their unit from the global DQUnits when their view
 * belongs to a report in design mode, and work in pixels otherwise, so that test builds a report
 * and a view first. The stream test carries one list through saving, loading, the older layout and
 * damaged input, and its later steps rely on the styles the earlier ones left behind.
 */
#include <gtest/gtest.h>

#include "platform/core/ScopeGuard.h"
#include "report/model/ObjectFactory.h"
#include "report/model/Units.h"
#include "report/model/ReportStream.h"
#include "report/model/Styles.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FakeReport.h"

namespace {

// A view whose report is being designed (or not).
struct FakeReport : TFakeReport
{
    FakeReport() { FDocMode = dqdmDesigning; }
};

// Gives the frame lines access to a report through ReportServices(). The pointer is not owned, so
// the report has to outlive the view.
class TViewInReport : public TDQCustomView
{
    DQ_CLASS(TViewInReport, TDQCustomView)
public:
    IDQReportServices *Report = nullptr;
    IDQReportServices *ReportServices() const override { return Report; }
};

} // namespace

DQ_IMPLEMENT_CLASS(TViewInReport)

TEST(Styles, FrameLineUnitsAndAssign)
{
    // DQUnits is global, so the guard puts the old value back when the test ends, also when an
    // assertion leaves early.
    const TRestoreValue keepUnits(DQUnits);
    FakeReport report;
    TViewInReport view;
    view.Report = &report;
    DQUnits = dqutInches;

    TDQFrameLine src(&view), dst(&view);
    EXPECT_EQ(src.FmmWidth, 265);
    EXPECT_DOUBLE_EQ(src.GetWidth(), 0.0104);
    src.FVisible = true;
    src.FStyle = psDot;
    src.FColor = clRed;
    src.FDoubleFrame = true;
    dst.Assign(&src);
    // Assign carries the width over in the current unit: 265 reads as 0.0104 inches, and 0.0104 *
    // 25400 = 264.16 is stored as 264.
    EXPECT_EQ(dst.FmmWidth, 264) << "through 0.0104 inches";
    EXPECT_EQ(dst.FStyle, psDot);
    EXPECT_TRUE(dst.FDoubleFrame);

    // Without a designed report the unit is pixels.
    TDQFrameLine plain;
    EXPECT_EQ(plain.GetUnits(), dqutScreenPixels);
    EXPECT_DOUBLE_EQ(plain.GetWidth(), 1.0);
    plain.SetspWidth(2);
    EXPECT_EQ(plain.GetspWidth(), 2);

    TDQFrameLine a, b;
    a.FStyle = psDash;
    EXPECT_TRUE(a.IsEqual(&b)) << "the pen style is not compared";
    b.FmmWidth = 300; // still one pixel
    // 265 and 300 are 1.00 and 1.13 pixels, so both widths compare as 1.
    EXPECT_TRUE(a.IsEqual(&b));
    b.FColor = clBlue;
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST(Styles, ShadowAndHighlight)
{
    TDQShadowStyle s;
    EXPECT_EQ(s.FmmWidth, 1058);
    EXPECT_EQ(s.GetspWidth(), 4);
    TDQShadowStyle t;
    s.FVisible = true;
    s.FmmWidth = 2000;
    t.Assign(&s);
    EXPECT_TRUE(t.FVisible);
    EXPECT_EQ(t.FmmWidth, 2000);

    TDQHighlight h;
    EXPECT_EQ(h.Color(), clNone);
    TDQHighlight g;
    h.SetCondition(QStringLiteral("[a] > 1"));
    h.Font()->SetSize(20);
    h.SetColor(clYellow);
    g.Assign(&h);
    EXPECT_EQ(g.Condition(), QStringLiteral("[a] > 1"));
    EXPECT_EQ(g.Font()->Size(), 20);
    EXPECT_EQ(g.Color(), clYellow);
}

TEST(Styles, TextStyleNamesAndLookup)
{
    TDQTextStyles styles;
    TDQTextStyle *first = styles.Add();
    first->CreateUniqueName();
    EXPECT_EQ(first->StyleName(), QStringLiteral("Style1"));
    TDQTextStyle *second = styles.Add();
    second->SetStyleName(QStringLiteral("Style2"));
    TDQTextStyle *third = styles.Add();
    third->CreateUniqueName();
    EXPECT_EQ(third->StyleName(), QStringLiteral("Style3"));
    second->SetStyleName(QStringLiteral("Style3x"));
    third->SetStyleName(QStringLiteral("Style4"));
    TDQTextStyle *fourth = styles.Add();
    fourth->SetStyleName(QString());
    // Style2 and Style3 are free again here, but gaps are not filled: the result is Style5.
    fourth->CreateUniqueName();
    EXPECT_EQ(fourth->StyleName(), QStringLiteral("Style5")) << "Style4 is taken";
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("STYLE1")), first);
    EXPECT_EQ(styles.IndexOfName(QStringLiteral("none")), nullptr);

    EXPECT_EQ(first->Font()->Size(), 10);
    EXPECT_EQ(first->Font()->Charset(), 134);
    EXPECT_EQ(first->Font()->Name(), QString::fromUtf8("宋体"));
    // Index 0 addresses the width; 96 pixels are one inch, stored as 25400.
    first->SetspLeft(0, 96);
    EXPECT_EQ(first->FmmWidth, 25400);
    EXPECT_EQ(first->GetspLeft(0), 96);
}

TEST(Styles, TextStylesBlock)
{
    TDQTextStyles styles;
    TDQTextStyle *s = styles.Add();
    s->SetStyleName(QStringLiteral("Head"));
    s->SetHAlign(dqhCenter);
    s->SetVAlign(dqvBottom);
    s->SetFillColor(clSilver);
    s->FmmWidth = 1000;
    s->FmmHeight = 2000;
    s->FDisplayFormat = TDQFormat{1, 3, 2, u','};
    TMemoryStream m;
    styles.SaveToStream(&m);
    TMemoryStream font;
    DQWriteFont(&font, s->Font());
    // Layout: version, count, then for each style the name, two alignment bytes, font, fill
    // colour, width, height, three format bytes and a two-byte separator.
    EXPECT_EQ(m.Bytes(), ByteWriter()
                             .U16(1).I32(1).Str(QStringLiteral("Head")).U8(1).U8(2).Raw(font.Bytes())
                             .I32(clSilver).I32(1000).I32(2000).Bytes({1, 3, 2}).U16(',').B);

    TDQTextStyles back;
    // Loading replaces the list, so this style must not be counted afterwards.
    back.Add();
    m.SetPosition(0);
    back.LoadFromStream(&m);
    ASSERT_EQ(back.Count(), 1);
    TDQTextStyle *b = back.GetColumn(0);
    EXPECT_EQ(b->StyleName(), QStringLiteral("Head"));
    EXPECT_EQ(b->VAlign(), dqvBottom);
    EXPECT_EQ(b->FDisplayFormat, s->FDisplayFormat);
    EXPECT_EQ(b->FmmHeight, 2000);

    // Version 0 streams carry one-byte separators.
    TMemoryStream old;
    // The last byte, 0x99, lies outside the block. A loader that read a two-byte separator would
    // swallow it and end at Size() instead of Size() - 1.
    LoadBytes(old, ByteWriter()
                       .U16(0).I32(1).Str(QStringLiteral("Old")).U8(0).U8(0).Raw(font.Bytes())
                       .I32(0).I32(0).I32(0).Bytes({1, 1, 2, '.'}).U8(0x99).B);
    back.LoadFromStream(&old);
    EXPECT_EQ(back.GetColumn(0)->FDisplayFormat, (TDQFormat{1, 1, 2, u'.'}));
    EXPECT_EQ(old.Position(), old.Size() - 1);

    // Damaged blocks are refused and the styles stay as they were.
    const QByteArray one = ByteWriter().U16(1).I32(1).Str(QStringLiteral("Cut")).U8(0).U8(0).Raw(font.Bytes()).I32(0).I32(0).B;
    // The first block promises 100000 styles and holds none; the second stops after the width,
    // before the height and format.
    for (const QByteArray &bad : {ByteWriter().U16(1).I32(100000).B, one}) {
        TMemoryStream damaged;
        LoadBytes(damaged, bad);
        EXPECT_THROW(back.LoadFromStream(&damaged), EReadError);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.GetColumn(0)->StyleName(), QStringLiteral("Old"));
    }
}

/*
 * Checks dialog controls in three respects: reading and writing their bytes in each stream
 * version, drawing, and access to properties by name. ComponentBytes lays out the expected stream,
 * THandle plays the native control, and TPanelProbe counts its draws. Bounds pass from a control
 * to its handle, and a container passes drawing and designer moves on to the controls that name it
 * as parent.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/DialogControls.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FakeReport.h"

namespace {

// A dialog page: no report, does not print.
class TDlgPage : public TFakePage
{
public:
    TDlgPage() { FReportPage = false; }
};

class THandle : public IDQDialogControlHandle
{
public:
    int W = 75, H = 25;
    void SetBounds(int, int, int Width, int Height) override
    {
        W = Width;
        H = Height;
    }
    int Width() const override { return W; }
    int Height() const override { return H; }
    // Green marks the area painted through a handle, so a single pixel tells whether the control
    // was drawn.
    QImage Paint(int Width, int Height) override
    {
        QImage img(Width, Height, QImage::Format_RGB32);
        img.fill(Qt::green);
        return img;
    }
};

class TPanelProbe : public TDQDialogControl
{
    DQ_CLASS(TPanelProbe, TDQDialogControl)
public:
    bool FContainer = false;
    int FDrawn = 0;
    bool IsContainer() override { return FContainer; }
    void Draw(TCanvas *aCanvas) override
    {
        ++FDrawn;
        TDQDialogControl::Draw(aCanvas);
    }
};
DQ_IMPLEMENT_CLASS(TPanelProbe)

QByteArray ComponentBytes(int Version, bool Designing)
{
    // Nothing in the bytes says which form they have, so StreamMode must be set before loading.
    // Version 1 adds the event list, in templates only; version 2 adds a byte in templates and the
    // parent's name in both forms. 2646 reads back as 10 pixels, about 264.6 units each, so 7408
    // is 28.
    ByteWriter w;
    w.U16(Version).U16(3).I32(2646).I32(5292).I32(7408).I32(7408).I32(0x00020000).U8(1).Str(QStringLiteral("Query1"))
        .U8(1);
    if (Designing) {
        if (Version >= 1)
            w.U16(1).Str(QStringLiteral("OnClick")).Str(QStringLiteral("Query1Click"));
        if (Version >= 2)
            w.U8(0);
    }
    if (Version >= 2)
        w.Str(QStringLiteral("Panel1"));
    return w.B;
}

TEST(DialogControlsStream, AllVersionsInBothForms)
{
    for (int ver = 0; ver <= 2; ++ver)
        for (bool designing : {true, false}) {
            SCOPED_TRACE(testing::Message() << "version " << ver << (designing ? " template" : " prepared"));
            TDQDialogComponent c;
            c.StreamMode = designing ? dqsmDesigning : dqsmPrinting;
            TMemoryStream s;
            LoadBytes(s, ComponentBytes(ver, designing));
            c.LoadFromStream(&s);
            EXPECT_EQ(s.Position(), s.Size());
            EXPECT_EQ(c.ObjectID, 3);
            EXPECT_EQ(c.Name(), QStringLiteral("Query1"));
            EXPECT_EQ(c.GetspLeft(0), 10);
            EXPECT_EQ(c.FFlags, 0x00020000u);
            EXPECT_TRUE(c.Restrictions().Contains(dqrtDontModify));
            EXPECT_EQ(c.FParentControl, ver >= 2 ? QStringLiteral("Panel1") : QString());
            EXPECT_EQ(c.HaveEventProp(), designing && ver >= 1);
            if (ver == 2) {
                TMemoryStream out;
                c.SaveToStream(&out);
                EXPECT_EQ(StreamBytes(out), ComponentBytes(2, designing));
            }
        }
}

TEST(DialogControlsStream, TruncatedStreamRaises)
{
    const QByteArray good = ComponentBytes(2, true);
    // The cuts fall inside the version word, after the second of the four bounds (2 + 2 + 4 + 4 =
    // 12), and inside the parent name at the end.
    for (int cut : {1, 12, int(good.size()) - 1}) {
        TDQDialogComponent c;
        TMemoryStream s;
        LoadBytes(s, good.left(cut));
        EXPECT_THROW(c.LoadFromStream(&s), EReadError) << cut;
    }
}

TEST(DialogControlsDraw, ComponentAlwaysDrawsAt28Pixels)
{
    TDQDialogComponent c;
    EXPECT_EQ(c.GetspLeft(2), 28);
    EXPECT_EQ(c.DefaultSize().cx, 28);
    c.SetspBounds(10, 10, 80, 60);
    c.SetName(QStringLiteral("Query1"));
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TQtCanvas canvas(&img);
        c.Draw(&canvas);
    }
    EXPECT_EQ(c.GetspLeft(2), 28);
    EXPECT_EQ(c.GetspLeft(3), 28);
    // Button face inside, nothing beyond 28 pixels.
    EXPECT_NE(img.pixel(12, 37) & 0xFFFFFF, 0xFFFFFFu);
    // x = 60 lies inside the requested width of 80 but beyond 10 + 28 = 38, so white here proves
    // that the fixed size was used.
    EXPECT_EQ(img.pixel(60, 20) & 0xFFFFFF, 0xFFFFFFu);
    // The olive mask colour never reaches the canvas.
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            ASSERT_NE(img.pixel(x, y) & 0xFFFFFF, 0x808000u);
}

TEST(DialogControlsDraw, ControlsFollowTheirHandleAndContainersDrawChildren)
{
    // Locals are destroyed in reverse order, so the controls go before the page and the handles
    // they point to.
    TDlgPage page;
    THandle h1, h2;
    TPanelProbe panel, child, other;
    for (TPanelProbe *p : {&panel, &child, &other}) {
        p->NeedCreateName = false;
        p->SetParentPage(&page);
    }
    panel.SetName(QStringLiteral("Panel1"));
    child.SetName(QStringLiteral("Edit1"));
    other.SetName(QStringLiteral("Edit2"));
    // Parents are found by name without regard to case. No control here is called Panel2, so other
    // is neither drawn nor moved below.
    child.SetParentControl(QStringLiteral("PANEL1"));
    other.SetParentControl(QStringLiteral("Panel2"));
    panel.FContainer = true;
    panel.FControl = &h1;
    child.FControl = &h2;
    EXPECT_EQ(panel.GetspLeft(2), 0);

    panel.SetspBounds(0, 0, 60, 40);
    EXPECT_EQ(h1.W, 60);
    EXPECT_EQ(h1.H, 40);
    child.SetspBounds(5, 5, 20, 10);

    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TQtCanvas canvas(&img);
        panel.Draw(&canvas);
    }
    EXPECT_EQ(child.FDrawn, 1);
    EXPECT_EQ(other.FDrawn, 0);
    // This pixel is inside the 60 by 40 panel but outside the child, which ends at 25 by 15, so
    // the green comes from the panel's own handle.
    EXPECT_EQ(img.pixel(30, 30) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(70, 50) & 0xFFFFFF, 0xFFFFFFu);

    // Moving a container in the designer moves its children.
    panel.SetspLeft_Designer(0, 10);
    // The child moves by the distance the panel moved: left 5 + 10 = 15, and further down top 5 +
    // 4 = 9.
    EXPECT_EQ(child.GetspLeft(0), 15);
    EXPECT_EQ(other.GetspLeft(0), 0);
    panel.SetspLeft_Designer1(1, 4.0);
    EXPECT_EQ(child.GetspLeft(1), 9);
}

TEST(DialogControlsModel, ScriptNamesGoToThePersistentBase)
{
    TPanelProbe p;
    // The control refuses the name although its memo has a line, while the component answers it.
    p.FMemo->Add(QStringLiteral("x"));
    Variant v;
    EXPECT_FALSE(p.GetPropValue(&p, QStringLiteral("MEMO"), v));
    TDQDialogComponent c;
    EXPECT_TRUE(c.GetPropValue(&c, QStringLiteral("MEMO"), v));
}

} // namespace

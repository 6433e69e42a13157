// Pages: the report page record of every version, paper through the
// printer, geometry, names, the page list, dialog and data page records.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/LineShape.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/engine/EngineFixture.h"

namespace {

// A report page record of the given version with distinct field values.
QByteArray PageRecord(int v)
{
    // Fields are written in stream order, and DamagedPageRecordsAreRefused patches bytes by
    // position. Inserting a field or lengthening the name "P" here shifts the offsets used there.
    ByteWriter w;
    w.U16(v).Str(QStringLiteral("P")).Bool(false).I32(256).I32(1500).I32(1200);
    w.I32(10000).I32(11000).I32(12000).I32(13000).U8(1).Bool(true).I32(281).Bool(true).Bool(true);
    // The number written is the position just after itself. The U8 is written before the argument
    // is evaluated, so Pos() is 46 and the value is 50, where the next field starts.
    w.U8(0).I32(w.Pos() + 4);
    w.I32(3000).I32(4000).I32(50).I32(60).U8(2);
    // Each version only appends to the one before. Version 5 adds no bytes of its own: it differs
    // from version 4 in how the duplex byte written above is read.
    if (v >= 1)
        w.Bool(true).Bool(false).U16(0x1234);
    if (v >= 2)
        w.I32(3).I32(5000);
    if (v >= 3)
        w.U16(1).Str(QStringLiteral("OnEndPage")).Str(QStringLiteral("PEnd"));
    if (v >= 4)
        w.Str(QStringLiteral("[Title]"));
    return w.B;
}

} // namespace

using Pages = EngineTest;

TEST_F(Pages, ReportPageRecordOfEveryVersion)
{
    // The loop covers version 0, which ends after the duplex byte, up to version 5, so each
    // optional tail is seen both absent and present.
    for (int v = 0; v <= 5; ++v) {
        SCOPED_TRACE(v);
        TDQReport r;
        TDQReportPage page(&r);
        TMemoryStream s;
        LoadBytes(s, PageRecord(v));
        page.LoadFromStream(&s);
        // Ending exactly at the size shows that the reader neither leaves bytes of a newer tail
        // unread nor expects a tail that an older version lacks.
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(page.Name(), QStringLiteral("P"));
        EXPECT_FALSE(page.Visible());
        // The paper passed through the printer: a user size in landscape.
        EXPECT_EQ(page.PageSize(), 256);
        EXPECT_EQ(page.PageOrientation(), dqpoLandscape);
        EXPECT_EQ(page.PageWidth(), 1500);
        EXPECT_EQ(page.PageHeight(), 1200);
        EXPECT_EQ(page.PageBin(), 281);
        EXPECT_EQ(page.mmMarginLeft(), 10000);
        EXPECT_EQ(page.mmMarginBottom(), 13000);
        EXPECT_TRUE(page.PrintToPrevPage());
        EXPECT_TRUE(page.ResetPageNo());
        EXPECT_TRUE(page.NewPrintJob());
        EXPECT_EQ(page.FmmbkPictureTop, 4000);
        EXPECT_EQ(page.bkPictureHeight, 60);
        // The record holds duplex byte 2 in every version, but it counts only from version 5 on;
        // older records load with the default.
        EXPECT_EQ(page.FDuplex, v >= 5 ? dqdpHorizontal : dqdpDefault);
        EXPECT_EQ(page.AutoVCenter(), v >= 1);
        EXPECT_FALSE(page.AutoHCenter());
        EXPECT_EQ(page.FFlags, v >= 1 ? 0x1234 : 0);
        // Fields that a version lacks get working defaults: one column rather than none, and no
        // gap.
        EXPECT_EQ(page.ColumnCount(), v >= 2 ? 3 : 1);
        EXPECT_EQ(page.FmmColumnGap, v >= 2 ? 5000 : 0);
        // HasEventPropVars is asked first, so GetEventPropVars is called only on a page that has
        // bindings.
        EXPECT_EQ(page.HasEventPropVars() && page.GetEventPropVars()->Count() == 1, v >= 3);
        EXPECT_EQ(page.OutlineText(), v >= 4 ? QStringLiteral("[Title]") : QString());
    }
    // The current version is written back byte for byte.
    TDQReport r;
    // Only version 5 can be compared this way, since saving writes the current version number. The
    // stored position 50 matches too, because both streams start at 0.
    TDQReportPage page(&r);
    TMemoryStream in, out;
    LoadBytes(in, PageRecord(5));
    page.LoadFromStream(&in);
    page.SaveToStream(&out);
    // Hex text makes a differing byte readable in the failure message.
    EXPECT_EQ(out.Bytes().toHex(), PageRecord(5).toHex());
}

TEST_F(Pages, DamagedPageRecordsAreRefused)
{
    struct Case
    {
        const char *Name;
        // Offset from the start of the record. The version takes 2 bytes, the name 6, the visible
        // flag 1 and seven integers 28, so orientation is at 37. Another 28 bytes of fields follow
        // it, which puts duplex at 66.
        int At;
        int Byte;
        const char *Error;
    } cases[] = {
        {"orientation 2", 37, 2, "Invalid page orientation 2"},
        {"duplex 9", 66, 9, "Invalid page duplex 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The record is otherwise valid, so the error can come only from the patched byte.
        QByteArray b = PageRecord(5);
        b[c.At] = char(c.Byte);
        TDQReport r;
        TDQReportPage page(&r);
        TMemoryStream s;
        LoadBytes(s, b);
        try {
            page.LoadFromStream(&s);
            ADD_FAILURE() << "no error";
        } catch (const EReadError &e) {
            // Only the start is compared, which leaves the reader free to add detail after the
            // value.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Error))) << e.Message().toStdString();
        }
    }
}

TEST_F(Pages, ChangePaperKeepsWhatThePrinterAccepted)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    // The waybill paper: user-defined 150 x 120 mm in bin 0.
    page->ChangePaper(256, 1500, 1200, 0, dqpoPortrait);
    EXPECT_EQ(page->PageSize(), 256);
    EXPECT_EQ(page->PageWidth(), 1500);
    EXPECT_EQ(page->PageHeight(), 1200);
    EXPECT_EQ(page->PageBin(), 0);
    // Paper sizes are in tenths of a millimetre: 150 mm at 96 dpi is 566.9 pixels, rounded to 567.
    EXPECT_EQ(page->PrinterInfo.ScreenPageWidth, 567);
    page->ChangePaper(256, 1500, 1200, -1, dqpoPortrait);
    // A bin of -1 is kept as its unsigned 16-bit value, the same one a new page starts with.
    EXPECT_EQ(page->PageBin(), 65535);
    // A standard code whose size does not match becomes the user size.
    page->ChangePaper(9, 2000, 2970, 65535, dqpoPortrait);
    // Code 9 is A4, 2100 x 2970. The width of 2000 asked for does not fit it, so the code gives
    // way and the size is kept.
    EXPECT_EQ(page->PageSize(), 256);
    EXPECT_EQ(page->PageWidth(), 2000);
    // A new page takes the printer's default paper.
    TDQReportPage *second = r.Pages()->AddReportPage();
    EXPECT_EQ(second->PageSize(), 9);
    EXPECT_EQ(second->PageWidth(), 2100);
    EXPECT_EQ(second->PageBin(), 65535);
    // Margins are in thousandths of a millimetre, unlike the paper size: 15000 is 15 mm.
    EXPECT_EQ(second->mmMarginTop(), 15000);
}

TEST_F(Pages, MarginsMoveObjectsByTheStoredDifference)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    auto *line = new TDQLineView;
    // With NeedCreateName off, joining the page does not give the view a name. Tests that don't
    // look at generated names switch it off.
    line->NeedCreateName = false;
    line->SetParentPage(page);
    line->FmmLeft = 20000;
    line->FmmTop = 30000;
    const TRect m = page->GetpgMargins();
    EXPECT_EQ(m.Left, 57); // 15 mm at 96 dpi
    // 10 more pixels left, 5 fewer on top, right and bottom change too.
    page->SetpgMargins(TRect{m.Left + 10, m.Top - 5, 20, 30});
    // 67 pixels are about 17727 thousandths and 52 pixels about 13758, so the line should move
    // right by about 2727 and up by about 1242.
    const int32_t newLeft = DQToMMThousandths(m.Left + 10, dqutScreenPixels);
    const int32_t newTop = DQToMMThousandths(m.Top - 5, dqutScreenPixels);
    EXPECT_EQ(page->mmMarginLeft(), newLeft);
    // The shift is counted from the stored 15000, not from the 57 pixels shown for it, which would
    // convert back to about 15081 and leave the objects some 81 thousandths off.
    EXPECT_EQ(line->FmmLeft, 20000 + newLeft - 15000);
    EXPECT_EQ(line->FmmTop, 30000 + newTop - 15000);
    // Only right and bottom change: nothing moves.
    const int32_t left = line->FmmLeft, top = line->FmmTop;
    // Left and top go back in as the pixels just read. They convert to the same stored values, so
    // the difference is zero.
    page->SetpgMargins(TRect{page->GetpgMargins().Left, page->GetpgMargins().Top, 40, 40});
    EXPECT_EQ(line->FmmLeft, left);
    EXPECT_EQ(line->FmmTop, top);
    EXPECT_EQ(page->GetspMarginLeft(2), 40);
    // An index outside the four margins gives 0 instead of an error.
    EXPECT_EQ(page->GetspMarginLeft(7), 0);
}

TEST_F(Pages, ScriptPropertiesOfTheReportPage)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    // The expected numbers below follow from these: the current page is 4 - 2 + 1 = 3, as FPageNo
    // counts from 0, and the total is 9 - 2 = 7.
    r.Build().FPageNo = 4;
    r.Build().FTotalPages = 9;
    page->PageBuild().FStartPageNo = 2;
    struct Case
    {
        const char *Name;
        int Value;
    } cases[] = {{"CURPAGENO", 3},    {"TOTALPAGES", 7},   {"PAGEWIDTH", 2100}, {"PAGESIZE", 9},
                 {"PAGEBIN", 65535},  {"PAGEORIENTATION", 0}, {"SPMARGINLEFT", 57}, {"SPCOLUMNGAP", 0}};
    for (const Case &c : cases) {
        Variant v;
        EXPECT_TRUE(page->GetPropValue(page, QString::fromLatin1(c.Name), v)) << c.Name;
        EXPECT_EQ(v.AsInteger(), c.Value) << c.Name;
    }
    // 96 pixels are one inch at screen resolution, so the margin is stored as 25400.
    EXPECT_TRUE(page->SetPropValue(page, QStringLiteral("SPMARGINTOP"), Variant(int32_t(96))));
    EXPECT_EQ(page->mmMarginTop(), DQToMMThousandths(96, dqutScreenPixels));
}

TEST_F(Pages, NamesOfNewPages)
{
    TDQReport r;
    TDQPages *pages = r.Pages();
    pages->AddReportPage()->SetName(QStringLiteral("Page1"));
    pages->AddReportPage()->SetName(QStringLiteral("Page3"));
    TDQReportPage *p = pages->AddReportPage();
    // Page1 and Page3 are taken, so the gap is filled before counting on. The argument is true
    // only for a sub-report page, which has its own base name and numbering.
    p->CreateName(false);
    EXPECT_EQ(p->Name(), QStringLiteral("Page2"));
    TDQDataPage *d1 = pages->AddDataPage();
    d1->CreateName(false);
    TDQDataPage *d2 = pages->AddDataPage();
    d2->CreateName(false);
    // The first data page has no number at all, and the second starts at 2.
    EXPECT_EQ(d1->Name(), QStringLiteral("Data"));
    EXPECT_EQ(d2->Name(), QStringLiteral("Data2"));
    TDQDialogPage *dlg = pages->AddDialogPage();
    dlg->CreateName(false);
    EXPECT_EQ(dlg->Name(), QStringLiteral("DialogPage1"));
    TDQReportPage *sub = pages->AddReportPage();
    sub->CreateName(true);
    EXPECT_EQ(sub->Name(), QStringLiteral("SubReportPage1"));

    // While designing, a name any page has (in any letter case) is refused.
    r.FDesigning = true;
    // The page's own name counts as taken as well, so changing only its letter case is refused
    // while designing.
    p->SetName(QStringLiteral("page2"));
    EXPECT_EQ(p->Name(), QStringLiteral("Page2"));
    p->SetName(QStringLiteral("PAGE1"));
    EXPECT_EQ(p->Name(), QStringLiteral("Page2"));
    r.FDesigning = false;
    p->SetName(QStringLiteral("PAGE1"));
    // Outside the designer the check is off: this name differs from the first page's only in
    // letter case and is still accepted.
    EXPECT_EQ(p->Name(), QStringLiteral("PAGE1"));
}

TEST_F(Pages, PageListOperations)
{
    TDQReport r;
    TDQPages *pages = r.Pages();
    for (const char *n : {"A", "B", "C"})
        pages->AddDataPage()->SetName(QString::fromLatin1(n));
    // Reading past either end gives null rather than an error, so callers can probe an index.
    EXPECT_EQ(pages->Pages(3), nullptr);
    EXPECT_EQ(pages->Pages(-1), nullptr);
    // The target is the index the page has afterwards: A goes from 0 to 2, and B and C move down.
    // With three pages, 3 is already out of range and throws.
    pages->Move(0, 2);
    EXPECT_EQ(pages->Pages(0)->Name() + pages->Pages(1)->Name() + pages->Pages(2)->Name(), QStringLiteral("BCA"));
    EXPECT_THROW(pages->Move(0, 3), EListError);
    // Deleting a page that is not there is ignored, unlike Move. The next line removes B and
    // leaves C, A.
    pages->Delete(7);
    pages->Delete(0);
    EXPECT_EQ(pages->Count(), 2);
    EXPECT_EQ(pages->AddReportPage(QStringLiteral("TDQDialogPage"))->ClassName(), QStringLiteral("TDQDialogPage"));
    // An unknown class name falls back to an ordinary report page, so the result is usable without
    // a null check.
    EXPECT_EQ(pages->AddReportPage(QStringLiteral("TNoSuchPage"))->ClassName(), QStringLiteral("TDQReportPage"));

    // Objects of a page: found by name in any case, never by an empty one.
    TDQCustomPage *page = pages->Pages(0);
    auto *line = new TDQLineView;
    line->NeedCreateName = false;
    line->SetParentPage(page);
    line->SetName(QString());
    // The view's name really is empty here, so a plain comparison of names would find it.
    EXPECT_EQ(page->FindObject(QString()), nullptr);
    EXPECT_EQ(r.FindObject(QString()), nullptr);
    line->SetName(QStringLiteral("Line1"));
    EXPECT_EQ(r.FindObject(QStringLiteral("LINE1")), line);
    EXPECT_EQ(r.FindGlobalObject(QStringLiteral("self")), &r);
    // The order is now C, A and the two pages just added, so A is at index 1. Global lookup
    // ignores letter case as well and finds pages and the report itself.
    EXPECT_EQ(r.FindGlobalObject(QStringLiteral("a")), pages->Pages(1));
    // A negative index is ignored, but one past the end throws, which differs from the page list's
    // own Delete.
    page->Delete(-1);
    EXPECT_THROW(page->Delete(1), EListError);
    page->Delete(0);
    EXPECT_EQ(page->Count(), 0);
}

TEST_F(Pages, DialogAndDataPageRecords)
{
    ByteWriter dlg;
    // After the caption come left, top, width and height, then colour, border style and position,
    // and last the counted event bindings.
    dlg.U16(1).Str(QStringLiteral("Ask")).Bool(true).Str(QStringLiteral("参数")).I32(10).I32(20).I32(300).I32(200);
    dlg.I32(0xFFFFFF).I32(1).I32(0).U16(1).Str(QStringLiteral("OnActivate")).Str(QStringLiteral("AskActivate"));
    ByteWriter data;
    data.U16(1).Str(QStringLiteral("Data")).I32(640).I32(480).U16(0);
    TDQReport r;
    TDQDialogPage d(&r);
    TDQDataPage p(&r);
    // Both kinds of page go through the same load and save, called through the base class, and
    // must give back the bytes they read.
    for (auto [page, bytes] : {std::pair<TDQCustomPage *, QByteArray>{&d, dlg.B}, {&p, data.B}}) {
        TMemoryStream in, out;
        LoadBytes(in, bytes);
        page->LoadFromStream(&in);
        EXPECT_EQ(in.Position(), in.Size());
        page->SaveToStream(&out);
        EXPECT_EQ(out.Bytes().toHex(), bytes.toHex());
    }
    EXPECT_EQ(d.Caption(), QStringLiteral("参数"));
    EXPECT_EQ(d.Width(), 300);
    EXPECT_EQ(d.BorderStyle(), 1);
    EXPECT_EQ(p.Height(), 480);
    // A version-0 dialog record has no event bindings.
    ByteWriter old;
    old.U16(0).Str(QStringLiteral("Old")).Bool(true).Str(QString()).I32(0).I32(0).I32(1).I32(1).I32(0).I32(3).I32(4);
    TMemoryStream in;
    LoadBytes(in, old.B);
    TDQDialogPage o(&r);
    o.LoadFromStream(&in);
    EXPECT_EQ(in.Position(), in.Size());
    // A border style outside the form's styles is damage.
    QByteArray bad = old.B;
    // A version-0 record ends with two 4-byte integers, border style and position. Eight bytes
    // from the end is the low byte of the border style, which turns 3 into 9.
    bad[bad.size() - 8] = 9;
    LoadBytes(in, bad);
    EXPECT_THROW(o.LoadFromStream(&in), EReadError);
}

TEST_F(Pages, DialogPageWithoutControlsFiresOnActivate)
{
    TDQReport r;
    TDQDialogPage *d = r.Pages()->AddDialogPage();
    int fired = 0;
    // The handler has the shape of a method pointer: a plain function that gets its object as the
    // first argument. The counter is reached through that object.
    struct Probe : TObject
    {
        int *Count;
        static void On(TObject *Self, TObject *) { ++*static_cast<Probe *>(Self)->Count; }
    } probe;
    probe.Count = &fired;
    // The cast drops the parameter types, so the compiler cannot check them. On must keep the
    // signature that the caller of FOnActivate uses.
    d->FOnActivate = TMethod{reinterpret_cast<void (*)()>(&Probe::On), &probe};
    // No window host with a form is set up in this test: the page has no controls, and the event
    // is fired without one.
    d->PreparePage();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(r.Build().FCurrentPage, d);
    EXPECT_FALSE(r.Build().FDontShowReport);
}

#include "report/model/DialogControls.h"

namespace {

// Lets a test decide per control whether others may be placed inside it.
struct TestControl : TDQDialogControl
{
    bool Container = false;
    bool IsContainer() override { return Container; }
};

// Stands in for the real window: each call becomes a line in a log, so a test can check the order
// of the calls as well as their values. The log belongs to FormUi, because the form itself is
// handed over and gone by the time the test reads it.
struct FakeForm : IDQDialogForm
{
    QStringList *Log;
    int Result;
    FakeForm(QStringList *L, int R) : Log(L), Result(R) {}
    void SetProperties(const QString &Caption, TColor, int Border, int Position, int Left, int Top, int Width,
                       int Height) override
    {
        *Log << QStringLiteral("form %1 %2 %3 %4,%5 %6x%7")
                    .arg(Caption)
                    .arg(Border)
                    .arg(Position)
                    .arg(Left)
                    .arg(Top)
                    .arg(Width)
                    .arg(Height);
    }
    // Left and Top are logged as received, relative to the container. A null Container means the
    // form itself.
    void PlaceControl(TDQDialogControl *Control, TDQDialogControl *Container, int Left, int Top, int Width,
                      int Height) override
    {
        *Log << QStringLiteral("%1 in %2 at %3,%4 %5x%6")
                    .arg(Control->Name(), Container ? Container->Name() : QStringLiteral("form"))
                    .arg(Left)
                    .arg(Top)
                    .arg(Width)
                    .arg(Height);
    }
    void SetTabOrder(TDQDialogControl *Control, int TabOrder) override
    {
        *Log << QStringLiteral("tab %1 %2").arg(Control->Name()).arg(TabOrder);
    }
    void SetOnActivate(std::function<void()> Handler) override { Activate = std::move(Handler); }
    std::function<void()> Activate;
    int ShowModal() override
    {
        // The handler runs before "shown" is logged and before the result is returned, as a real
        // form activates before the user can close it.
        if (Activate)
            Activate();
        *Log << QStringLiteral("shown");
        return Result;
    }
    int ModalResult() const override { return Result; }
    void SetModalResult(int R) override { Result = R; }
    TObject *FormObject() const override { return nullptr; }
};

// Hands out fake forms that all write to the one Log and close with Result, which the test sets
// before the page is prepared.
struct FormUi : RecordingUi
{
    QStringList Log;
    int Result = 1;
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return std::make_unique<FakeForm>(&Log, Result); }
};

// L and T are positions on the page, even for a control inside a container. Parent is only a name,
// so it is resolved when the form is built and may turn out not to be a container.
TestControl *AddControl(TDQCustomPage *Page, const char *Name, int L, int T, const char *Parent = "")
{
    auto *c = new TestControl;
    c->NeedCreateName = false;
    c->SetParentPage(Page);
    c->SetName(QString::fromLatin1(Name));
    c->SetspBounds(L, T, 80, 20);
    c->SetParentControl(QString::fromLatin1(Parent));
    return c;
}

} // namespace

TEST_F(Pages, DialogPageBecomesAModalForm)
{
    for (int result : {1, 2}) {
        SCOPED_TRACE(result);
        FormUi ui;
        ui.Result = result;
        // The host makes FormUi the engine's user interface, so it has to exist before PreparePage
        // asks for a form. It is declared after ui and so is gone before it.
        TFakeWindowHost host(DQWindowHostWith([&](TDQWindowHost &H) { H.EngineUi = &ui; }));
        TDQReport r;
        TDQDialogPage *d = r.Pages()->AddDialogPage();
        d->SetCaption(QStringLiteral("Ask"));
        AddControl(d, "Box", 10, 10)->Container = true;
        // Inner is at 30,40 on the page and Box at 10,10, so inside Box it is placed at 20,30.
        AddControl(d, "Inner", 30, 40, "Box");
        // A parent that is no container: the control goes on the form.
        AddControl(d, "Loose", 50, 60, "Inner")->FTabOrder = 2;
        int activated = 0;
        struct Probe : TObject
        {
            int *Count;
            static void On(TObject *Self, TObject *) { ++*static_cast<Probe *>(Self)->Count; }
        } probe;
        probe.Count = &activated;
        d->FOnActivate = TMethod{reinterpret_cast<void (*)()>(&Probe::On), &probe};
        d->PreparePage();
        EXPECT_EQ(activated, 1);
        // Controls are placed first, then tab orders are set, then the form gets its properties,
        // and only then is it shown. Box and Inner were given no tab order and have no tab line.
        // The form's numbers are the defaults of a new dialog page.
        EXPECT_EQ(ui.Log, (QStringList{QStringLiteral("Box in form at 10,10 80x20"),
                                       QStringLiteral("Inner in Box at 20,30 80x20"),
                                       QStringLiteral("Loose in form at 50,60 80x20"), QStringLiteral("tab Loose 2"),
                                       QStringLiteral("form Ask 3 4 220,180 380x300"), QStringLiteral("shown")}));
        // Anything but OK cancels showing the report.
        EXPECT_EQ(r.Build().FDontShowReport, result != 1);
        Variant v;
        // The result can still be read from the page after the form has closed.
        EXPECT_TRUE(d->GetPropValue(d, QStringLiteral("MODALRESULT"), v));
        EXPECT_EQ(v.AsInteger(), result);
    }
}

TEST_F(Pages, PrintableAreaLeavesRoomForThePageFooter)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    // The height is taken from whole screen pixels, as the page does. A4 width is 794 pixels,
    // which is about 210079 thousandths and not 210000, so using the paper size directly would
    // miss by the rounding.
    const int32_t height = DQToMMThousandths(page->PrinterInfo.ScreenPageHeight, dqutScreenPixels);
    const int32_t width = DQToMMThousandths(page->PrinterInfo.ScreenPageWidth, dqutScreenPixels);
    // 30000 is the two 15 mm margins of a new page.
    EXPECT_EQ(page->GetCurrentRightX(), width - 30000);
    EXPECT_EQ(page->GetCurrentBottomY(), height - 30000);
    auto *footer = new TDQBandPageFooter;
    footer->NeedCreateName = false;
    footer->SetParentPage(page);
    footer->FmmHeight = 12000;
    // The footer's height comes off the bottom as soon as the band is on the page; nothing has to
    // be printed first.
    EXPECT_EQ(page->GetCurrentBottomY(), height - 30000 - 12000);
    // A child sub-report page measures on its parent's last page.
    TDQReportPage *child = r.Pages()->AddReportPage();
    // With its own top margin set to 0, the child would give a different bottom if it measured on
    // itself.
    child->SetmmMarginTop(0);
    TDQSubReportView view;
    view.SetSubReportType(dqstChild);
    child->SetSubReportView(&view);
    child->SetIsSubReportPage(true);
    child->SetParentPages({page});
    EXPECT_EQ(child->GetCurrentBottomY(), height - 30000 - 12000);
}

TEST_F(Pages, ManyObjectsJoinOnceEachAndMoveBetweenPages)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    TDQReportPage *other = r.Pages()->AddReportPage();
    // A prepared page of a long table holds thousands of objects; each
    // joins the end of the list once.
    constexpr int count = 20000;
    QList<TDQLineView *> views;
    for (int i = 0; i < count; ++i) {
        auto *v = new TDQLineView;
        v->NeedCreateName = false;
        v->SetParentPage(page);
        views.append(v);
    }
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(page->Count(), count);
    EXPECT_EQ(page->Objects().first(), views.first());
    EXPECT_EQ(page->Objects().last(), views.last());
    EXPECT_EQ(page->Objects().at(count / 2), views.at(count / 2));

    // Adding a view the page has already is refused, by either road.
    TDQLineView *middle = views.at(count / 2);
    middle->SetParentPage(page);
    page->AddView(middle);
    // The page can also be reached through the IDQViewPage interface, whose AddView must refuse
    // duplicates in the same way.
    static_cast<IDQViewPage *>(page)->AddView(views.first());
    EXPECT_EQ(page->Count(), count);
    EXPECT_EQ(page->Objects().count(middle), 1);

    // Moving to another page takes the view off the first; moving it back
    // puts it at the end once.
    middle->SetParentPage(other);
    EXPECT_EQ(page->Count(), count - 1);
    EXPECT_FALSE(page->Objects().contains(middle));
    EXPECT_EQ(other->Objects(), QList<TDQView *>{middle});
    EXPECT_EQ(middle->ParentPage(), static_cast<IDQViewPage *>(other));
    middle->SetParentPage(page);
    EXPECT_TRUE(other->Objects().isEmpty());
    EXPECT_EQ(page->Objects().last(), middle);
    EXPECT_EQ(page->Objects().count(middle), 1);

    // A view added to a page directly links to it and is refused the
    // second time too.
    auto *loose = new TDQLineView;
    loose->NeedCreateName = false;
    other->AddView(loose);
    other->AddView(loose);
    EXPECT_EQ(other->Count(), 1);
    // AddView sets the link back to the page itself; SetParentPage was not called for this view.
    EXPECT_EQ(loose->ParentPage(), static_cast<IDQViewPage *>(other));
    // Added directly to another page, it leaves the first.
    page->AddView(loose);
    EXPECT_TRUE(other->Objects().isEmpty());
    EXPECT_EQ(page->Objects().last(), loose);
    EXPECT_EQ(loose->ParentPage(), static_cast<IDQViewPage *>(page));

    page->Clear();
    EXPECT_EQ(page->Count(), 0);
    other->Clear();
}

TEST_F(Pages, NewObjectsTakeTheFirstNumberFreeOnEveryPage)
{
    // After a load the count starts again at 1; the names already on any
    // page of the report are skipped, in any letter case, and the gaps used.
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    TDQReportPage *other = r.Pages()->AddReportPage();
    const struct {
        TDQReportPage *Page;
        const char *Name;
    } existing[] = {{page, "Line1"}, {page, "LINE2"}, {other, "line4"}, {other, "Line5"}, {page, "Line6"}};
    for (const auto &e : existing) {
        auto *v = new TDQLineView;
        v->NeedCreateName = false;
        v->SetParentPage(e.Page);
        v->SetName(QString::fromLatin1(e.Name));
    }
    // Resets the counter, so numbering tries 1 first, as it would after a load.
    r.SetLastIdentifier(0);
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        auto *v = new TDQLineView;
        // NeedCreateName is left on here, so joining the page makes the name. The second view goes
        // to the other page to show that both share one sequence.
        v->SetParentPage(i == 1 ? other : page);
        made << v->Name();
    }
    // 1 and 2 are taken, so the first is 3. The next skips 4, 5 and 6 and gets 7, and the last
    // gets 8.
    EXPECT_EQ(made, (QStringList{QStringLiteral("Line3"), QStringLiteral("Line7"), QStringLiteral("Line8")}));
}

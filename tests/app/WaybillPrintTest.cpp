// The print action's core: its checks, and a filled waybill page checked
// object by object and on the drawn page.
#include <QDir>

#include "app/WaybillRender.h"
#include "platform/gui/QtCanvas.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/LineShape.h"
#include "report/model/PictureView.h"
#include "report/model/Units.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ByteWriter.h"

namespace {

// Keeps what the report looked like when it was shown.
class TCapturePreview : public IWaybillPreview
{
public:
    // The page is drawn while the call runs, because FReport is loaded anew by the next run. Page
    // then keeps the picture of the latest show, while Shows goes on counting over all runs of a
    // test.
    void ShowWaybill(TDQReport &report) override
    {
        ++Shows;
        Page = RenderWaybillPage(report);
    }
    // Notices pile up in order, so a test can check both their wording and that there was just
    // one.
    void Notice(const QString &message) override { Notices << message; }
    QStringList Notices;
    int Shows = 0;
    QImage Page;
};

// Each test gets its own fixture object, so the temporary directory, the template in it, the
// report and the preview counters all start afresh. Within one test they are shared by all runs,
// which is why looped cases check totals such as Shows after the loop.
class WaybillPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // template that was not installed.
        ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
        FTemplate = WaybillTemplateFile(FDir.path());
    }

    // A request as the print window makes it once template, sender and
    // recipient are chosen.
    static TWaybillRequest Filled()
    {
        // Memos is indexed from 1 to 12 to match the object names memo1 to memo12; entry 0 is left
        // alone. The paper size keeps the request's defaults, which the tests below find to be 210
        // by 120 mm.
        TWaybillRequest r;
        r.TemplateChosen = true;
        r.Picture = SampleJpeg();
        for (int k = 1; k <= 12; ++k) {
            r.Memos[size_t(k)].Text = QStringLiteral("字段%1").arg(k);
            // Places are screen pixels and differ for every field, so a mix-up of two fields
            // shows: memo1 stands at 60, 35 and memo12 at 500, 310.
            r.Memos[size_t(k)].Left = 20 + 40 * k;
            r.Memos[size_t(k)].Top = 10 + 25 * k;
        }
        return r;
    }

    // Looks in FReport, so it sees the template as the latest run filled it. The result is null
    // when the object is missing or is no memo, and must be looked up again after another run.
    TDQCustomMemoView *Memo(int k)
    {
        return dynamic_cast<TDQCustomMemoView *>(FReport.FindObject(QStringLiteral("memo%1").arg(k)));
    }

    // Saves a copy of the template without the named object.
    QString TemplateWithout(const QString &name)
    {
        // A report of its own does the editing, so neither FReport nor the file at FTemplate
        // changes.
        TDQReport report;
        EXPECT_TRUE(report.LoadFromFile(FTemplate));
        TDQView *view = report.FindObject(name);
        // An ASSERT cannot stand here, since it returns without a value and this helper returns a
        // string.
        EXPECT_NE(view, nullptr);
        // The page that holds the view is not known, so each is tried. The view leaves the page's
        // list before it is deleted; otherwise the list would keep a dangling pointer that
        // SaveToFile would follow.
        for (int i = 0; i < report.Pages()->Count(); ++i)
            if (report.Pages()->Pages(i)->Objects().removeOne(view))
                delete view;
        // The object's name goes into the file name, so several cut-down templates can lie side by
        // side in the directory.
        const QString file = QDir(FDir.path()).filePath(QStringLiteral("without-%1.dqf").arg(name));
        report.SaveToFile(file);
        return file;
    }

    // Declared before FReport, so it is constructed first and destroyed last: the fake printers
    // are in place for the report's whole life.
    TFakePrinterSystem FPrinters;
    QTemporaryDir FDir;
    QString FTemplate;
    TDQReport FReport;
    TCapturePreview FPreview;
};

TEST_F(WaybillPrint, ChecksInOrderAndShowsNothingWhenOneFails)
{
    struct Case
    {
        const char *name;
        // Applied to a fresh Filled() request, so a case states only what differs from a request
        // that prints.
        std::function<void(TWaybillRequest &)> change;
        QString message;
    };
    // A bad paper size is told with the sizes that are taken.
    const QString range = QStringLiteral("，请输入大于0、不超过10000的毫米数（可以带小数，如210.5）");
    // The cases with two faults fix the order of the checks: the template is asked for before the
    // sender, and the sender before the recipient. In the height case the last character of 12O is
    // the letter, not a zero, and 10000.5 lies just past the largest size taken.
    const Case cases[] = {
        {"no template, edits filled", [](TWaybillRequest &r) { r.TemplateChosen = false; }, QStringLiteral("请选择快递模板")},
        {"no template, edits untouched",
         [](TWaybillRequest &r) {
             r.TemplateChosen = false;
             r.Memos[1].Text = QStringLiteral("发件人地址");
         },
         QStringLiteral("请选择快递模板")},
        {"sender untouched",
         [](TWaybillRequest &r) {
             // The sender counts as untouched when memo1 still holds this prompt, and the
             // recipient when memo4 holds its own. Both are set here, and only the sender may be
             // reported.
             r.Memos[1].Text = QStringLiteral("发件人地址");
             r.Memos[4].Text = QStringLiteral("收件人地址");
         },
         QStringLiteral("请选择发件人")},
        {"recipient untouched", [](TWaybillRequest &r) { r.Memos[4].Text = QStringLiteral("收件人地址"); },
         QStringLiteral("请选择收件人")},
        {"empty width", [](TWaybillRequest &r) { r.PaperWidth.clear(); }, QStringLiteral("快递单宽“”不是有效的毫米数") + range},
        {"height not a number", [](TWaybillRequest &r) { r.PaperHeight = QStringLiteral("12O"); },
         QStringLiteral("快递单高“12O”不是有效的毫米数") + range},
        {"negative width", [](TWaybillRequest &r) { r.PaperWidth = QStringLiteral("-210"); },
         QStringLiteral("快递单宽“-210”不是有效的毫米数") + range},
        {"wider than a roll", [](TWaybillRequest &r) { r.PaperWidth = QStringLiteral("10000.5"); },
         QStringLiteral("快递单宽“10000.5”不是有效的毫米数") + range},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, or the change of one case would carry over into the next and an
        // earlier check would answer for it.
        TWaybillRequest r = Filled();
        c.change(r);
        const TAppResult result = RunWaybillPrint(FReport, FTemplate, r, FPreview);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Message, c.message);
    }
    EXPECT_EQ(FPreview.Shows, 0);
}

TEST_F(WaybillPrint, ATemplateThatLacksWhatTheWaybillNeedsIsNamed)
{
    const QString missingFile = QDir(FDir.path()).filePath(QStringLiteral("none.dqf"));
    QFile damaged(QDir(FDir.path()).filePath(QStringLiteral("damaged.dqf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The length is given because the data holds a zero byte, at which a plain C string would end:
    // 4 escaped bytes and the 7 letters make 11. The letter g is no hex digit, so it ends the last
    // escape.
    damaged.write(QByteArray("\xff\xff\x45\x00garbage", 11));
    // Closing writes out what is still buffered, so the run reads the whole file.
    damaged.close();
    struct Case
    {
        const char *name;
        QString file;
        QString expected; // part of the message
    };
    // The banner memo13 and Picture1 must be there for a run to succeed. The fields memo1 to
    // memo12 may be missing, as AFieldTheTemplateLacksIsLeftOut checks.
    const Case cases[] = {
        {"missing file", missingFile, QStringLiteral("找不到快递单模板文件")},
        {"damaged file", damaged.fileName(), QStringLiteral("无法读出")},
        {"no memo13", TemplateWithout(QStringLiteral("memo13")), QStringLiteral("缺少：memo13")},
        {"no picture", TemplateWithout(QStringLiteral("Picture1")), QStringLiteral("缺少：Picture1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TAppResult result = RunWaybillPrint(FReport, c.file, Filled(), FPreview);
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Message.contains(c.expected)) << result.Message.toStdString();
        // Only the file's own name is looked for, so the check holds whichever way the directory
        // is written.
        EXPECT_TRUE(result.Message.contains(QDir::toNativeSeparators(QFileInfo(c.file).fileName())))
            << result.Message.toStdString();
    }
    EXPECT_EQ(FPreview.Shows, 0);

    // A template with one page only.
    TDQReport report;
    ASSERT_TRUE(report.LoadFromFile(FTemplate));
    // Pages are indexed from 0 here, while the message counts from 1: without index 1 it is page 2
    // that is reported missing.
    report.Pages()->Delete(1);
    const QString onePage = QDir(FDir.path()).filePath(QStringLiteral("onepage.dqf"));
    report.SaveToFile(onePage);
    const TAppResult result = RunWaybillPrint(FReport, onePage, Filled(), FPreview);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("第2页"))) << result.Message.toStdString();
}

TEST_F(WaybillPrint, ObjectsTheTemplateLoadSkipsAreNoticedOnce)
{
    // A shape whose record names a page past the template's pages.
    TDQReport report;
    ASSERT_TRUE(report.LoadFromFile(FTemplate));
    auto *shape = new TDQShapeView;
    // The shape gets its name by hand below, so none is to be made up for it.
    shape->NeedCreateName = false;
    shape->SetParentPage(report.Pages()->Pages(1));
    shape->SetName(QStringLiteral("Frame"));
    TMemoryStream stream;
    report.SaveToStream(&stream);
    QByteArray bytes = stream.Bytes();
    // A record begins with the type code and the class name. Writing the same two with ByteWriter
    // gives the bytes to search for, so the test needs no fixed offset into the file.
    const QByteArray head = ByteWriter().U8(shape->Typ).Str(QStringLiteral("TDQShapeView")).B;
    const qsizetype at = bytes.indexOf(head);
    // Without this stop a failed search, which gives -1, would let the next line overwrite some
    // unrelated byte.
    ASSERT_GE(at, 0);
    // The page index stands 4 bytes past the record's head. Only this byte changes, so the rest of
    // the file still loads, and the notice below must give the same 200.
    bytes[at + head.size() + 4] = char(200);
    const QString file = QDir(FDir.path()).filePath(QStringLiteral("skips.dqf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const TAppResult result = RunWaybillPrint(FReport, file, Filled(), FPreview);
    // A skipped object does not fail the run: the waybill is still shown, and the notice is the
    // only sign of the loss.
    EXPECT_TRUE(result.Ok) << result.Message.toStdString();
    EXPECT_EQ(FPreview.Shows, 1);
    ASSERT_EQ(FPreview.Notices.size(), 1);
    EXPECT_TRUE(FPreview.Notices[0].startsWith(QStringLiteral("快递单模板文件“%1”中有对象无法读出，已略过：\n")
                                                   .arg(QDir::toNativeSeparators(file))))
        << FPreview.Notices[0].toStdString();
    EXPECT_TRUE(FPreview.Notices[0].contains(QStringLiteral("(TDQShapeView, type code 6) skipped: page index 200")));
}

TEST_F(WaybillPrint, FillsTextsFontsPlacesPictureAndPaper)
{
    TWaybillRequest r = Filled();
    // Brackets would be an expression to the report; the address keeps them.
    r.Memos[4].Text = QStringLiteral("西湖路[1+1]号 [Date]");
    r.Memos[3].Font.Name = QStringLiteral("宋体");
    r.Memos[3].Font.PixelSize = 16;
    r.Memos[3].Font.Bold = true;
    // Moves the recipient's name to a known place, which is checked below as a stored value, as
    // pixels and as ink on the drawn page.
    r.Memos[5].Left = 100;
    r.Memos[5].Top = 50;
    const TAppResult result = RunWaybillPrint(FReport, FTemplate, r, FPreview);
    ASSERT_TRUE(result.Ok) << result.Message.toStdString();
    EXPECT_EQ(FPreview.Shows, 1);

    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        TDQCustomMemoView *memo = Memo(k);
        ASSERT_NE(memo, nullptr);
        // Trimmed, so that line ends around the memo's text do not count. For memo4 this also
        // shows that the brackets came through unchanged.
        EXPECT_EQ(memo->Memo()->Text().trimmed(), r.Memos[size_t(k)].Text);
        // Text-only is what keeps a bracketed part from being worked out as an expression.
        EXPECT_TRUE(memo->GetTextOnly());
        // The memo stores thousandths of a millimetre. The expected value goes through the same
        // conversion, so rounding cannot make the two differ.
        EXPECT_EQ(memo->FmmLeft, DQToMMThousandths(r.Memos[size_t(k)].Left, dqutScreenPixels));
        EXPECT_EQ(memo->FmmTop, DQToMMThousandths(r.Memos[size_t(k)].Top, dqutScreenPixels));
    }
    // The way back from thousandths of a millimetre must give the same whole pixels. Index 0 is
    // the left edge and 1 the top.
    EXPECT_EQ(Memo(5)->GetspLeft(0), 100);
    EXPECT_EQ(Memo(5)->GetspLeft(1), 50);
    EXPECT_EQ(Memo(3)->Font()->Name(), QStringLiteral("宋体"));
    // A pixel size is set as a negative font height, which in the Windows convention means the
    // height of the characters without the leading above them.
    EXPECT_EQ(Memo(3)->Font()->Height(), -16);
    EXPECT_TRUE(Memo(3)->Font()->Bold());
    // No font was asked for in memo1, so it gets the request's default and not the one in the
    // template.
    EXPECT_EQ(Memo(1)->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Memo(13)->Memo()->Text().trimmed(), QStringLiteral("溪栎打印软件"));
    // The banner keeps the template's font.
    EXPECT_EQ(Memo(13)->Font()->Name(), QStringLiteral("宋体"));

    auto *picture = dynamic_cast<TDQPictureView *>(FReport.FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->FmmLeft, 0);
    EXPECT_EQ(picture->FmmTop, 0);
    // The scan covers the paper at 3.78 pixels per millimetre: 210 * 3.78 = 793.8 and 120 * 3.78 =
    // 453.6.
    EXPECT_NEAR(DQFromMMThousandths(picture->FmmWidth, dqutScreenPixels), 793.8, 0.01);
    EXPECT_NEAR(DQFromMMThousandths(picture->FmmHeight, dqutScreenPixels), 453.6, 0.01);
    // The loaded picture keeps its own 60 pixels; only the frame around it is sized to the paper.
    EXPECT_EQ(picture->Picture()->Width(), 60);
    // The scan stays off the printout, yet the drawn page checked below still shows it.
    EXPECT_FALSE(picture->GetPrintable());

    auto *page = dynamic_cast<TDQReportPage *>(FReport.Pages()->Pages(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PageSize(), 256);
    // Page sizes are in tenths of a millimetre, so 210 mm is 2100.
    EXPECT_EQ(page->PageWidth(), 2100);
    EXPECT_EQ(page->PageHeight(), 1200);
    EXPECT_EQ(page->PageOrientation(), dqpoPortrait);

    // The drawn page: the paper's size, the scanned waybill behind, dark
    // text where the recipient's name stands.
    ASSERT_EQ(FPreview.Page.size(), QSize(794, 454));
    const QColor behind = FPreview.Page.pixelColor(700, 400);
    EXPECT_GT(behind.red(), 150);
    // Counts dark pixels in an area of 60 by 21 from 100, 50, where memo5 was put. The limit is
    // low because the exact shape of the characters depends on the fonts installed.
    int dark = 0;
    for (int y = 50; y < 50 + 21; ++y)
        for (int x = 100; x < 100 + 60; ++x)
            dark += FPreview.Page.pixelColor(x, y).lightness() < 90;
    EXPECT_GT(dark, 10);
}

// The preview replaced by a headless build of the waybill page.
class TBuildPreview : public IWaybillPreview
{
public:
    // Builds the prepared page without drawing it and keeps its dump: one line for the page, then
    // one for each object. It must be taken here, while the report still holds this run's waybill.
    void ShowWaybill(TDQReport &report) override
    {
        BuildWaybillPreparedPage(report);
        Dump = DQDumpEndPages(&report);
    }
    void Notice(const QString &) override {}
    QStringList Dump;
};

// A field whose text object the template lacks (deleted in the designer)
// is left out; the others print as always, without a word about it.
TEST_F(WaybillPrint, AFieldTheTemplateLacksIsLeftOut)
{
    // One name is a prefix of others and one is not, which matters for the search in the dump
    // below.
    for (const char *name : {"memo7", "memo1"}) {
        SCOPED_TRACE(name);
        TBuildPreview build;
        const TAppResult result =
            RunWaybillPrint(FReport, TemplateWithout(QString::fromLatin1(name)), Filled(), build);
        ASSERT_TRUE(result.Ok) << result.Message.toStdString();
        EXPECT_TRUE(result.Message.isEmpty()) << result.Message.toStdString();
        // One line for the page, one for the picture, and 12 of the 13 memos: eleven fields and
        // the banner.
        ASSERT_EQ(build.Dump.size(), 1 + 1 + 12);
        // The spaces around the name matter: without the one after it, a search for memo1 would
        // also find memo10 to memo13.
        for (const QString &line : build.Dump)
            EXPECT_FALSE(line.contains(QStringLiteral(" Name=%1 ").arg(QString::fromLatin1(name)))) << line.toStdString();
        EXPECT_TRUE(build.Dump.last().endsWith(QStringLiteral(" Text=溪栎打印软件"))) << build.Dump.last().toStdString();
    }
}

TEST_F(WaybillPrint, PreparedPageHoldsTheFilledWaybill)
{
    TWaybillRequest r = Filled();
    r.Memos[4].Text = QStringLiteral("西湖路[1+1]号");
    r.Memos[5].Left = 100;
    r.Memos[5].Top = 50;
    TBuildPreview build;
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, build).Ok);
    // The page, the picture and all 13 memos. Memo k is therefore at index 1 + k, written below as
    // 2 + (k - 1): memo5 is at 6 and the banner at 14.
    ASSERT_EQ(build.Dump.size(), 1 + 1 + 13);
    EXPECT_EQ(build.Dump[0], QStringLiteral("Page=1 Paper=256 Width=2100 Height=1200 Orientation=0"));
    // The picture comes before the memos, so it lies beneath them when the page is drawn in this
    // order.
    EXPECT_EQ(build.Dump[1], QStringLiteral("Object=1 Class=TDQPictureView Name=Picture1 Left=0 Top=0 Width=%1 Height=%2")
                                 .arg(DQToMMThousandths(793.8, dqutScreenPixels))
                                 .arg(DQToMMThousandths(453.6, dqutScreenPixels)));
    const QString memo5 = build.Dump[2 + 4];
    EXPECT_TRUE(memo5.startsWith(QStringLiteral("Object=0 Class=TDQMemoView Name=memo5 Left=%1 Top=%2 ")
                                     .arg(DQToMMThousandths(100, dqutScreenPixels))
                                     .arg(DQToMMThousandths(50, dqutScreenPixels))))
        << memo5.toStdString();
    EXPECT_TRUE(memo5.endsWith(QStringLiteral(" Text=字段5")));
    EXPECT_TRUE(build.Dump[2 + 3].endsWith(QStringLiteral(" Text=西湖路[1+1]号")));
    EXPECT_TRUE(build.Dump[2 + 12].endsWith(QStringLiteral(" Text=溪栎打印软件")));
}

TEST_F(WaybillPrint, DecimalPaperPrints)
{
    TWaybillRequest r = Filled();
    r.PaperWidth = QStringLiteral("210.5");
    // The blanks around the number are accepted and do not count.
    r.PaperHeight = QStringLiteral(" 99.95 ");
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
    auto *page = dynamic_cast<TDQReportPage *>(FReport.Pages()->Pages(1));
    EXPECT_EQ(page->PageWidth(), 2105);
    // 99.95 mm is 999.5 tenths, which rounds up to 1000, while 210.5 mm is exactly 2105.
    EXPECT_EQ(page->PageHeight(), 1000);
    auto *picture = dynamic_cast<TDQPictureView *>(FReport.FindObject(QStringLiteral("Picture1")));
    // The decimal part reaches the scan too: 210.5 * 3.78 = 795.69.
    EXPECT_NEAR(DQFromMMThousandths(picture->FmmWidth, dqutScreenPixels), 795.69, 0.01);
}

TEST_F(WaybillPrint, EachRunStartsFromAFreshTemplate)
{
    TWaybillRequest r = Filled();
    r.Memos[2].Text = QStringLiteral("第一次");
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
    r.Memos[2].Text = QStringLiteral("第二次");
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
    // Counts by walking all pages, because FindObject gives back a single object and would hide a
    // second memo2 left over from the first run.
    int memo2 = 0;
    for (int i = 0; i < FReport.Pages()->Count(); ++i)
        for (TDQView *v : FReport.Pages()->Pages(i)->Objects())
            memo2 += v->GetName() == QStringLiteral("memo2");
    EXPECT_EQ(memo2, 1);
    EXPECT_EQ(Memo(2)->Memo()->Text().trimmed(), QStringLiteral("第二次"));
}

// A template saved after the scan was dragged or resized in the designer
// still prints the scan over the whole paper under the fields.
TEST_F(WaybillPrint, TheScanCoversThePaperWhereverTheTemplateMovedIt)
{
    {
        TDQReport moved;
        ASSERT_TRUE(moved.LoadFromFile(FTemplate));
        TDQView *scan = moved.FindObject(QStringLiteral("Picture1"));
        ASSERT_NE(scan, nullptr);
        // Thousandths of a millimetre: the scan now starts 15 mm from the left and 10 mm from the
        // top and is 50 by 20 mm, far from covering the paper.
        scan->FmmLeft = 15000;
        scan->FmmTop = 10000;
        scan->FmmWidth = 50000;
        scan->FmmHeight = 20000;
        // Overwrites the installed template, which lies in this test's own directory, so no other
        // test sees the change.
        moved.SaveToFile(FTemplate);
    }
    TWaybillRequest r = Filled();
    r.PaperWidth = QStringLiteral("230");
    r.PaperHeight = QStringLiteral("127");
    // The second run uses the same report, so a size or place worked out from what the first run
    // left behind would show.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
        auto *picture = dynamic_cast<TDQPictureView *>(FReport.FindObject(QStringLiteral("Picture1")));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->FmmLeft, 0);
        EXPECT_EQ(picture->FmmTop, 0);
        EXPECT_NEAR(DQFromMMThousandths(picture->FmmWidth, dqutScreenPixels), 230 * 3.78, 0.01);
        EXPECT_NEAR(DQFromMMThousandths(picture->FmmHeight, dqutScreenPixels), 127 * 3.78, 0.01);
    }
}

// A paper of another shape than the scan (its width changed in the
// template window): the scan is stretched over the whole paper, as both
// windows draw it, so the fields print on the boxes they were put on.
TEST_F(WaybillPrint, AScanOfAnotherShapeIsStretchedOverThePaper)
{
    // At 3.78 pixels per millimetre the paper is 1134 by 378. A scan that kept its 2:1 shape would
    // be only 756 wide, two thirds of the paper, and the point at 0.97 would miss it whether it
    // stood at the left or in the middle.
    TWaybillRequest r = Filled();
    r.Picture = SampleJpeg(60, 30); // 2:1
    r.PaperWidth = QStringLiteral("300");
    r.PaperHeight = QStringLiteral("100"); // 3:1
    r.LeaveOutBackground = false;
    for (int k = 1; k <= 12; ++k)
        r.Memos[size_t(k)].Text.clear();
    // The fields were emptied first, so their text cannot cover a point that is sampled.
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
    ASSERT_FALSE(FPreview.Page.isNull());
    const QImage &page = FPreview.Page;
    // Near the paper's right edge, below the scan's blue band: the scan's red.
    for (const double x : {0.5, 0.8, 0.97}) {
        SCOPED_TRACE(x);
        const QColor c = page.pixelColor(int(page.width() * x), int(page.height() * 0.7));
        EXPECT_GT(c.red(), 150) << c.name().toStdString();
        EXPECT_LT(c.green(), 100) << c.name().toStdString();
    }
}

TEST_F(WaybillPrint, RequestFromTheDatabase)
{
    TDBConnection conn;
    // The database is made in the empty temporary directory, so Start has to report that it
    // created one.
    TAppDatabase db(conn, FDir.path());
    ASSERT_EQ(db.Start().Kind, TStartupResult::Created);
    // The tree node's number 3 is also the number the template is saved under and later asked for.
    db.InsertNode(TTreeTable(), 3, 0, QStringLiteral("顺丰"));
    db.SaveTemplate(3, SampleTemplate(150, 100));
    // Without an id a new customer is made, and the id returned ties the address to it. The last
    // argument is true for the sender and false for the recipient.
    const int64_t s = db.SaveCustomer(std::nullopt, QStringLiteral("寄"), true);
    // The values are given by position, so their order matters: the first, the name, ends up in
    // memo5 for the recipient, and the seventh, the street, in memo1 for the sender.
    db.AppendAddress(s, TAddress{QStringLiteral("张三"), QStringLiteral("张氏"), QStringLiteral("上海"),
                                 QStringLiteral("0200"), QStringLiteral("139"), QString(), QStringLiteral("南京路"),
                                 QString()});
    const int64_t t = db.SaveCustomer(std::nullopt, QStringLiteral("收"), false);
    db.AppendAddress(t, TAddress{QStringLiteral("李四"), QString(), QStringLiteral("杭州"), QStringLiteral("0571"),
                                 QStringLiteral("138"), QString(), QStringLiteral("西湖路"), QString()});

    const TWaybillRequest r = WaybillRequestFromDatabase(db, 3, QStringLiteral("寄"), QStringLiteral("收"));
    EXPECT_TRUE(r.TemplateChosen);
    EXPECT_EQ(r.PaperWidth, QStringLiteral("150"));
    EXPECT_EQ(r.Memos[1].Text, QStringLiteral("南京路"));
    EXPECT_EQ(r.Memos[7].Text, QStringLiteral("0200")); // memo7 is the sender's post code
    EXPECT_EQ(r.Memos[8].Text, QStringLiteral("0571"));
    EXPECT_EQ(r.Memos[5].Text, QStringLiteral("李四"));
    // The sample's place for this field is worked out with 9, not 7, so the stored template does
    // not number its fields as the memos are numbered: 10 + 20 * 9 = 190 and 5 + 30 * 9 = 275.
    EXPECT_EQ(r.Memos[7].Left, 10 + 20 * 9);
    EXPECT_EQ(r.Memos[7].Top, 5 + 30 * 9);

    // An empty name is no error here: the request is made, and RunWaybillPrint then asks for the
    // sender. A template number or a name that the database does not hold throws instead, as the
    // last two checks show.
    const TWaybillRequest noSender = WaybillRequestFromDatabase(db, 3, QString(), QStringLiteral("收"));
    EXPECT_EQ(RunWaybillPrint(FReport, FTemplate, noSender, FPreview).Message, QStringLiteral("请选择发件人"));
    EXPECT_THROW(WaybillRequestFromDatabase(db, 4, QString(), QString()), Exception);
    EXPECT_THROW(WaybillRequestFromDatabase(db, 3, QStringLiteral("无此人"), QString()), Exception);
}

} // namespace

// Long entries of real waybills show whole within their boxes: nothing is
// cut off and no ink runs onto the neighbouring fields.
TEST_F(WaybillPrint, LongNamesAndAddressesStayWithinTheirBoxes)
{
    // The fields where the template places them, as a fresh print window
    // shows them.
    TDQReport layout;
    ASSERT_TRUE(layout.LoadFromFile(FTemplate));
    TWaybillRequest r = Filled();
    for (int k = 1; k <= 12; ++k) {
        TDQView *memo = layout.FindObject(QStringLiteral("memo%1").arg(k));
        ASSERT_NE(memo, nullptr);
        // Each field goes back to the template's own place, because the spread of Filled() would
        // put the boxes where no real waybill has them.
        r.Memos[size_t(k)].Left = memo->GetspLeft(0);
        r.Memos[size_t(k)].Top = memo->GetspLeft(1);
        r.Memos[size_t(k)].Text.clear();
    }
    ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
    // The page with all fields empty is the reference: what is dark here, such as the banner, is
    // not ink of the field under test. The pages below are rendered with the same argument, so
    // only the text differs.
    const QImage blank = RenderWaybillPage(FReport, false);

    struct Case
    {
        int memo;
        QString text;
        int lines; // at least this many wrapped lines
    };
    const Case cases[] = {
        {1, QStringLiteral("广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B1栋5楼501室"), 3},
        {4, QStringLiteral("浙江省杭州市西湖区文三路478号华星时代广场A座1208室（前台代收）"), 2},
        {2, QStringLiteral("阿卜杜热合曼·买买提"), 1},
        {5, QStringLiteral("欧阳司马长风"), 1},
        {9, QStringLiteral("深圳市溪栎信息技术有限公司"), 1},
        {12, QStringLiteral("新疆维吾尔自治区乌鲁木齐市"), 1},
        {3, QStringLiteral("0755-86001234 13800138000"), 2},
        {7, QStringLiteral("518057"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A copy, so that one field at a time is filled and all new ink belongs to it.
        TWaybillRequest one = r;
        one.Memos[size_t(c.memo)].Text = c.text;
        ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, one, FPreview).Ok);
        TDQView *memo = FReport.FindObject(QStringLiteral("memo%1").arg(c.memo));
        // The indexes 0 to 3 give left, top, width and height in screen pixels, the order QRect
        // takes.
        const QRect box(memo->GetspLeft(0), memo->GetspLeft(1), memo->GetspLeft(2), memo->GetspLeft(3));
        const QImage page = RenderWaybillPage(FReport, false);
        // The memo as the build placed it on the prepared page, laid out by
        // drawing the page as the preview does.
        TDQEndPage *prepared = FReport.EndPages()->Pages(0);
        {
            // The image itself is thrown away; drawing is what wraps the text and fills in the
            // line data read below. The inner scope ends the canvas before the image it paints on.
            QImage scratch(page.size(), QImage::Format_RGB32);
            TQtCanvas canvas(&scratch, 96);
            prepared->Draw(&FReport, &canvas, TRect{0, 0, page.width(), page.height()});
        }
        // From here on memo means the object on the prepared page, not the one in the template. It
        // is cleared first, so that a failed search is caught by the assertion and does not leave
        // the old object in use.
        memo = nullptr;
        for (TDQView *view : prepared->CachePage()->Objects())
            if (view->GetName() == QStringLiteral("memo%1").arg(c.memo))
                memo = view;
        ASSERT_NE(memo, nullptr);
        // Both images are read at the same x and y, so they must be of one size.
        ASSERT_EQ(page.size(), blank.size());
        int outside = 0;
        // QRect::right() is left + width - 1, so the last two columns are watched: for a box at
        // 100 that is 60 wide, right() is 159 and the columns are 158 and 159.
        int atRightEdge = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool dark = page.pixelColor(x, y).lightness() < 128 && blank.pixelColor(x, y).lightness() >= 128;
                if (dark && !box.contains(x, y))
                    ++outside;
                // Text cut at the box's edge leaves ink in its last columns.
                if (dark && box.contains(x, y) && x >= box.right() - 1)
                    ++atRightEdge;
            }
        EXPECT_EQ(outside, 0) << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_EQ(atRightEdge, 0);
        // Wrapped into lines that fit the box, every character kept, in a
        // legible font.
        auto *view = dynamic_cast<TDQCustomMemoView *>(memo);
        ASSERT_NE(view, nullptr);
        QStringList lines;
        // FSMemo holds the lines after wrapping. Character 1 is a mark in them and no part of the
        // text, so it is taken out before lines are counted or joined.
        for (int i = 0; i < view->FSMemo->Count(); ++i)
            if (QString line = view->FSMemo->Strings(i).remove(QChar(1)); !line.isEmpty())
                lines << line;
        EXPECT_GE(lines.size(), c.lines) << lines.join(u'|').toStdString();
        EXPECT_LE(view->FVHeight, box.height());
        // Long text may be set in a smaller font to fit its box, but not below 7 points.
        EXPECT_GE(view->Font()->Size(), 7);
        // A space where a line was broken may go.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(c.text).remove(u' '));
        // Comes last, because memo and view point to objects on the cached page and must not be
        // used once it is gone.
        prepared->RemoveCachePage();
    }
}

// One font for every field ("换字体"): the lines of a wrapped field stay
// apart at every size, on the page as the preview shows it.
TEST_F(WaybillPrint, OneFontForAllFieldsKeepsTheLinesOfAFieldApart)
{
    TDQReport layout;
    ASSERT_TRUE(layout.LoadFromFile(FTemplate));
    // Three long texts and a phone field with a space to break at; the fields not listed stay
    // empty and are passed over below.
    const struct
    {
        int memo;
        QString text;
    } fields[] = {
        {1, QStringLiteral("广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B1栋5楼501室")},
        {4, QStringLiteral("浙江省杭州市西湖区文三路478号华星时代广场A座1208室")},
        {9, QStringLiteral("深圳市溪栎信息技术有限公司")},
        {3, QStringLiteral("0755-86001234 13800138000")},
    };
    for (const char *family : {"Tahoma", "宋体"})
        for (const int pixels : {11, 16, 20, 28}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(family)).arg(pixels).toStdString());
            TWaybillRequest r = Filled();
            // Without the scan the paper behind the text stays light, so a dark pixel in a box can
            // be counted as ink.
            r.Picture.clear();
            for (int k = 1; k <= 12; ++k) {
                TDQView *memo = layout.FindObject(QStringLiteral("memo%1").arg(k));
                // Built by position as text, font, left and top; this also clears the text that
                // Filled() put in.
                r.Memos[size_t(k)] = TWaybillField{QString(), TWaybillFont(), memo->GetspLeft(0), memo->GetspLeft(1)};
                r.Memos[size_t(k)].Font.Name = QString::fromUtf8(family);
                r.Memos[size_t(k)].Font.PixelSize = pixels;
            }
            for (const auto &f : fields)
                r.Memos[size_t(f.memo)].Text = f.text;
            ASSERT_TRUE(RunWaybillPrint(FReport, FTemplate, r, FPreview).Ok);
            const QImage &page = FPreview.Page;
            TDQEndPage *prepared = FReport.EndPages()->Pages(0);
            {
                // Drawn only to get the wrapped lines of the prepared memos. The ink itself is
                // looked for in the image the preview kept.
                QImage scratch(page.size(), QImage::Format_RGB32);
                TQtCanvas canvas(&scratch, 96);
                prepared->Draw(&FReport, &canvas, TRect{0, 0, page.width(), page.height()});
            }
            for (TDQView *view : prepared->CachePage()->Objects()) {
                auto *memo = dynamic_cast<TDQCustomMemoView *>(view);
                // Leaves out the picture, the empty fields, which have no lines to count, and the
                // banner, whose font is not the request's.
                if (!memo || memo->Memo()->Text().trimmed().isEmpty() || view->GetName() == QStringLiteral("memo13"))
                    continue;
                SCOPED_TRACE(view->GetName().toStdString());
                int lines = 0;
                for (int i = 0; i < memo->FSMemo->Count(); ++i)
                    lines += !QString(memo->FSMemo->Strings(i)).remove(QChar(1)).trimmed().isEmpty();
                // Bands of rows with ink, one per line, blank rows between.
                const QRect box(view->GetspLeft(0), view->GetspLeft(1), view->GetspLeft(2), view->GetspLeft(3));
                // A band starts where an inked row follows a blank one: the rows blank, ink, ink,
                // blank, ink give 2. Lines that touch melt into one band, so the count falls below
                // the number of lines.
                int bands = 0;
                bool inked = false;
                // QRect::bottom() is the last row inside, so the scan goes one row past the box,
                // but never past the page.
                for (int y = box.top(); y <= box.bottom() + 1 && y < page.height(); ++y) {
                    bool row = false;
                    for (int x = box.left(); x <= box.right() && !row; ++x)
                        row = page.pixelColor(x, y).lightness() < 160;
                    bands += row && !inked;
                    inked = row;
                }
                EXPECT_EQ(bands, lines);
            }
            // The next round prepares the page again, and the views of this one must not be used
            // after this call.
            prepared->RemoveCachePage();
        }
}

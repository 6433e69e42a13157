// make_waybill_template OUT.dqf: writes the program's waybill template
// through the report engine. Page 0 holds data components; page 1 is the
// waybill: zero margins, a 210 x 120 mm user paper, the scanned waybill
// "Picture1" behind everything (not printed onto pre-printed forms, and the
// report set not to print it unless the clerk unticks "不打印背景图"), the
// twelve field texts memo1..memo12 sized for their fields and printed as
// typed, and the banner line memo13. Long entries show whole: addresses,
// names, companies, regions and telephones wrap onto further lines of their
// box, and their font shrinks only when even that does not hold them; post
// codes stay on one line and shrink to its width.
#include <QGuiApplication>
#include <cstdio>

#include "platform/core/Exception.h"
#include "platform/core/Resources.h"
#include "platform/gui/Graphics.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ObjectTypes.h"
#include "report/model/PictureView.h"
#include "report/model/Units.h"

namespace {

struct TMemoPlace
{
    int Memo;
    int Left, Top, Width; // screen pixels, as the print window's edits
    int Height;           // pixels: lines of the field font are 13 apart
    bool Wraps;           // text wraps; else one line shrunk to the width
};

// memo k shows the print window's field edit of the same place; each box
// reaches down to the next field below it in that layout.
const TMemoPlace Places[] = {
    {1, 86, 61, 193, 42, true},   {2, 86, 131, 83, 26, true},   {3, 86, 160, 83, 26, true},
    {4, 344, 61, 201, 42, true},  {5, 344, 131, 76, 26, true},  {6, 344, 158, 76, 26, true},
    {7, 86, 200, 83, 21, false},  {8, 344, 200, 76, 21, false}, {9, 86, 104, 83, 26, true},
    {10, 344, 104, 76, 26, true}, {11, 596, 61, 93, 42, true},  {12, 596, 104, 93, 42, true},
};

int32_t Mm(double pixels)
{
    return DQToMMThousandths(pixels, dqutScreenPixels);
}

template <class T> T *Create(TDQObjectTypeCode code, TDQReportPage *page, const QString &name)
{
    std::unique_ptr<TDQCustomView> made = DQCreateObject(uint8_t(code), QString());
    auto *view = dynamic_cast<T *>(made.get());
    if (!view)
        throw Exception(QStringLiteral("No object class for %1").arg(name));
    view->NeedCreateName = false;
    view->SetParentPage(page);
    made.release();
    view->SetName(name);
    return view;
}

void Write(const QString &file)
{
    TDQReport report;
    report.NewReport();
    // Waybills print onto pre-printed forms: the print dialog's "不打印背景图"
    // starts ticked, so the scanned form is left out unless the clerk says.
    report.FPrintbackgroundPicture = true;
    report.Pages()->AddDataPage();
    TDQReportPage *page = report.Pages()->AddReportPage();
    page->ChangePaper(256, 2100, 1200, 0, dqpoPortrait);
    page->SetmmMarginLeft(0);
    page->SetmmMarginTop(0);
    page->SetmmMarginRight(0);
    page->SetmmMarginBottom(0);

    auto *picture = Create<TDQPictureView>(dqtcPicture, page, QStringLiteral("Picture1"));
    picture->FmmLeft = 0;
    picture->FmmTop = 0;
    picture->FmmWidth = 210000;
    picture->FmmHeight = 120000;
    picture->SetPictureStretched(true);
    picture->SetPrintable(false);

    for (const TMemoPlace &p : Places) {
        auto *memo = Create<TDQMemoView>(dqtcMemo, page, QStringLiteral("memo%1").arg(p.Memo));
        memo->FmmLeft = Mm(p.Left);
        memo->FmmTop = Mm(p.Top);
        memo->FmmWidth = Mm(p.Width);
        memo->FmmHeight = Mm(p.Height);
        memo->SetTextOnly(true);
        memo->SetWordWrap(p.Wraps);
        // Chinese punctuation never starts a line.
        memo->SetWordBreak(p.Wraps);
        memo->SetScaleFontType(p.Wraps ? dqstByHeight : dqstByWidth);
    }
    auto *banner = Create<TDQMemoView>(dqtcMemo, page, QStringLiteral("memo13"));
    banner->FmmLeft = Mm(8);
    banner->FmmTop = Mm(420);
    banner->FmmWidth = Mm(300);
    banner->FmmHeight = Mm(18);
    banner->SetTextOnly(true);
    banner->SetWordWrap(false);
    banner->Font()->SetName(QStringLiteral("宋体"));
    banner->Font()->SetHeight(-12);

    report.SaveToFile(file);
}

} // namespace

int main(int argc, char **argv)
{
    DQInitFontConfig();
    // Pictures and text need a GUI application but no display: like
    // dqtool, it runs on a machine without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DQRegisterReportClasses();
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_waybill_template OUT.dqf\n");
        return 2;
    }
    try {
        Write(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception &e) {
        std::fprintf(stderr, "ERROR: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}

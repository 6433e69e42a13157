// make_waybill_template OUT.dqf: writes the program's waybill template
// through the report engine. Page 0 holds data components; page 1 is the
// waybill: zero margins, a 210 x 120 mm user paper, the scanned waybill
// "Picture1" behind everything (not printed onto pre-printed forms), the
// twelve field texts memo1..memo12 sized for their fields and printed as
// typed, and the banner line memo13.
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
};

// memo k shows the print window's field edit of the same place.
const TMemoPlace Places[] = {
    {1, 86, 61, 193},  {2, 86, 131, 83},  {3, 86, 160, 83},   {4, 344, 61, 201},
    {5, 344, 131, 76}, {6, 344, 158, 76}, {7, 86, 200, 83},   {8, 344, 200, 76},
    {9, 86, 104, 83},  {10, 344, 104, 76}, {11, 596, 61, 93}, {12, 596, 104, 93},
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
        memo->FmmHeight = Mm(21);
        memo->SetTextOnly(true);
        memo->SetWordWrap(false);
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

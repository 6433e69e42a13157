// The designer's workspace under edits. A page of 500 objects (6 bands, 470
// short text objects, 12 lines, 12 pictures) and one of 2,000 built in
// code, opened in the designer window at 100 % and 400 % (the opening
// timed too: the first in the process and again); the workspace
// widget gets the mouse and key events `dqtool designer --play` sends, and
// each edit is timed until its repaint is done: a click that selects, each
// step of a drag of 50 selected objects, the release ending it, delete and
// undo of the 50, a property changed in the inspector, paste of 50, and
// the steps and release of a resize of one object. Printed: the
// median and the 90th percentile of each, in milliseconds.
// `designer_bench [ROUNDS [500|2000 [100|400]]]`.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/core/Resources.h"
#include "platform/core/Settings.h"
#include "platform/gui/Picture.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/inspector/InspForm.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/ui/ReportUi.h"

namespace {

template <class T>
T *AddView(TDQReportPage *Page, const QString &Name, double LeftMM, double TopMM, double WidthMM, double HeightMM)
{
    auto *v = new T;
    v->NeedCreateName = false;
    v->SetParentPage(Page);
    v->SetParentReport(Page->ParentReport());
    v->SetName(Name);
    v->FmmLeft = int32_t(LeftMM * 1000);
    v->FmmTop = int32_t(TopMM * 1000);
    v->FmmWidth = int32_t(WidthMM * 1000);
    v->FmmHeight = int32_t(HeightMM * 1000);
    return v;
}

// An A4 page without margins: 6 bands of 45 mm, Memos text objects in a
// grid of 9 columns over them, 12 lines and 12 pictures in the right-hand
// strip.
std::unique_ptr<TDQReport> MakeReport(int Memos)
{
    auto r = std::make_unique<TDQReport>();
    r->GetDataPage()->CreateName(false);
    TDQReportPage *page = r->Pages()->AddReportPage();
    page->ChangePaper(9, 0, 0, 65535, dqpoPortrait);
    page->CreateName(false);
    for (int i = 0; i < 4; ++i)
        page->SetMargin(i, 0);
    constexpr int bands = 6, cols = 9;
    constexpr double bandH = 45;
    const int perBand = (Memos + bands - 1) / bands;
    const int rows = (perBand + cols - 1) / cols;
    const double rowH = (bandH - 2) / rows;
    int n = 0;
    for (int b = 0; b < bands; ++b) {
        auto *band = AddView<TDQBand>(page, QStringLiteral("Band%1").arg(b + 1), 0, 2 + b * (bandH + 2), 210, bandH);
        band->FBandType = b == 0 ? dqbtPageHeader : dqbtMasterData;
        for (int i = 0; i < perBand && n < Memos; ++i, ++n) {
            auto *m = AddView<TDQMemoView>(page, QStringLiteral("Memo%1").arg(n + 1), 1 + (i % cols) * 20.5,
                                           3 + b * (bandH + 2) + (i / cols) * rowH, 19, std::max(1.0, rowH - 0.5));
            m->Memo()->SetText(QStringLiteral("T%1").arg(n + 1));
        }
    }
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    TBitmap bmp;
    bmp.SetImage(img);
    for (int i = 0; i < 12; ++i) {
        AddView<TDQLineView>(page, QStringLiteral("Line%1").arg(i + 1), 186, 3 + i * 23, 20, 0);
        auto *p = AddView<TDQPictureView>(page, QStringLiteral("Picture%1").arg(i + 1), 188, 6 + i * 23, 16, 12);
        p->Picture()->SetGraphic(&bmp);
    }
    return r;
}

struct TFigures
{
    std::vector<double> Ms;
    void Print(const char *Page, int Zoom, const char *Edit) const
    {
        std::vector<double> v = Ms;
        std::sort(v.begin(), v.end());
        const double med = v.empty() ? 0 : v[v.size() / 2];
        const double p90 = v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
        std::printf("%-10s %4d%%  %-22s n=%3zu  median %7.2f ms  p90 %7.2f ms\n", Page, Zoom, Edit, v.size(), med, p90);
    }
};

class TDesignerRun
{
public:
    TDesignerRun(std::unique_ptr<TDQReport> Report, int Zoom) : FZoom(Zoom)
    {
        FReport = std::move(Report);
        FSession = DQCreateDesignSession();
        FForm = dynamic_cast<TDQDesignerForm *>(FSession->Window());
        FSession->FReport = FReport.get();
        FReport->FDesigner = FSession.get();
        FReport->FDesigning = true;
        FForm->Open();
        FForm->setWindowState(Qt::WindowNoState);
        FForm->resize(1000, 760);
        FForm->show();
        QCoreApplication::processEvents();
        FSession->SelectTab(2);
        FSession->SetZoomText(QString::number(Zoom));
        QCoreApplication::processEvents();
    }
    ~TDesignerRun()
    {
        FForm->hide();
        FSession.reset();
        FReport->FDesigner = nullptr;
    }
    TDQWorkSpace *Space() const { return FForm->PageView()->WorkSpace(); }
    // The workspace point of the object's lower right corner.
    QPoint CornerOf(const QString &Name) const
    {
        auto *v = dynamic_cast<TDQView *>(FReport->FindObject(Name));
        return QPoint(v->DesignRight(), v->DesignBottom());
    }
    // The workspace point a little inside the object's top-left corner.
    QPoint PointOn(const QString &Name) const
    {
        auto *v = dynamic_cast<TDQView *>(FReport->FindObject(Name));
        const double z = FZoom / 100.0;
        return QPoint(int((v->DesignLeft() + 3) * z), int((v->DesignTop() + 1) * z));
    }
    void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QMouseEvent e(Type, QPointF(At), QPointF(Space()->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Space(), &e);
    }
    void Key(int Code, Qt::KeyboardModifiers Mods)
    {
        QKeyEvent press(QEvent::KeyPress, Code, Mods);
        QApplication::sendEvent(Space(), &press);
        QKeyEvent release(QEvent::KeyRelease, Code, Mods);
        QApplication::sendEvent(Space(), &release);
    }
    // Runs the edit and what it asked to repaint (the areas it marked, as
    // the window paints them; not the whole workspace); the time in ms.
    double Timed(const std::function<void()> &Edit)
    {
        QElapsedTimer clock;
        clock.start();
        Edit();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        return double(clock.nsecsElapsed()) / 1e6;
    }
    void SelectFifty()
    {
        QStringList names;
        for (int i = 1; i <= 50; ++i)
            names << QStringLiteral("Memo%1").arg(i);
        FSession->SelectByNames(names);
        QCoreApplication::processEvents();
    }
    TDQInspForm *Inspector() const
    {
        for (QObject *child : FForm->findChildren<QObject *>())
            if (auto *f = dynamic_cast<TDQInspForm *>(child))
                return f;
        return nullptr;
    }

    int FZoom;
    std::unique_ptr<TDQReport> FReport;
    std::unique_ptr<TDQDesignSession> FSession;
    TDQDesignerForm *FForm = nullptr;
};

// Opening: the designer window made, shown on the page at the zoom and
// painted (the report itself is made beforehand); the time in ms.
double TimedOpen(int Memos, int Zoom)
{
    std::unique_ptr<TDQReport> report = MakeReport(Memos);
    QElapsedTimer clock;
    clock.start();
    TDesignerRun run(std::move(report), Zoom);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

void RunPage(const char *Label, int Memos, int Zoom, int Rounds)
{
    TFigures open;
    for (int i = 0; i < 3; ++i)
        open.Ms.push_back(TimedOpen(Memos, Zoom));
    open.Print(Label, Zoom, "open the page again");
    TDesignerRun run(MakeReport(Memos), Zoom);
    TFigures select, step, release, del, undo, prop, resize, resizeEnd, paste;
    for (int r = 0; r < Rounds; ++r) {
        // A click selecting one object, then another.
        for (const int i : {100, 200, 300}) {
            const QPoint at = run.PointOn(QStringLiteral("Memo%1").arg(i));
            select.Ms.push_back(run.Timed([&] {
                run.Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
                run.Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            }));
        }
        // A drag of 50 selected objects in steps of 2 pixels, and back.
        run.SelectFifty();
        const QPoint from = run.PointOn(QStringLiteral("Memo1"));
        run.Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        run.Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int dir = r % 2 == 0 ? 1 : -1;
        QPoint at = from;
        for (int s = 1; s <= 20; ++s) {
            at = from + QPoint(2 * s * dir, s);
            step.Ms.push_back(run.Timed([&] { run.Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }));
        }
        release.Ms.push_back(
            run.Timed([&] { run.Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }));
        // A property of the 50 changed in the inspector.
        if (TDQInspForm *insp = run.Inspector())
            prop.Ms.push_back(run.Timed([&] {
                insp->Inspector()->SetRowText(QStringLiteral("Width"), QString::number(19 + r % 2));
            }));
        // Delete and undo of the 50.
        del.Ms.push_back(run.Timed([&] { run.Key(Qt::Key_Delete, Qt::NoModifier); }));
        undo.Ms.push_back(run.Timed([&] { run.Key(Qt::Key_Z, Qt::ControlModifier); }));
        // The 50 copied and pasted, the copies deleted again.
        run.SelectFifty();
        run.Key(Qt::Key_C, Qt::ControlModifier);
        paste.Ms.push_back(run.Timed([&] { run.Key(Qt::Key_V, Qt::ControlModifier); }));
        run.Key(Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::processEvents();
        // One object resized by its lower right mark in steps, and back.
        const QString one = QStringLiteral("Memo%1").arg(150 + r);
        run.Timed([&] {
            const QPoint on = run.PointOn(one);
            run.Mouse(QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
            run.Mouse(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
            run.Mouse(QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
        });
        const QPoint corner = run.CornerOf(one);
        run.Mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        run.Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        QPoint to = corner;
        for (int s = 1; s <= 10; ++s) {
            to = corner + QPoint(3 * s * dir, s);
            resize.Ms.push_back(run.Timed([&] { run.Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }));
        }
        resizeEnd.Ms.push_back(
            run.Timed([&] { run.Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); }));
    }
    select.Print(Label, Zoom, "click select");
    step.Print(Label, Zoom, "drag step (50 sel.)");
    release.Print(Label, Zoom, "release after drag");
    del.Print(Label, Zoom, "delete 50");
    undo.Print(Label, Zoom, "undo delete 50");
    prop.Print(Label, Zoom, "property change (50)");
    paste.Print(Label, Zoom, "paste 50");
    resize.Print(Label, Zoom, "resize step (1 sel.)");
    resizeEnd.Print(Label, Zoom, "release after resize");
}

} // namespace

int main(int argc, char **argv)
{
    DQBenchOffscreen();
    DQInitFontConfig();
    QApplication app(argc, argv);
    DQRegisterReportClasses();
    DQRegisterScriptBindings();
    DQInitReportUnit();
    DQRegisterReportUi();
    DQRegisterDesignerUi();
    // The designer keeps its windows' places in the settings: not the user's.
    QTemporaryDir settings;
    SetRegistryFileName(settings.filePath(QStringLiteral("reg.ini")));
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 6;
    // designer_bench ROUNDS 2000 400: that page and zoom alone (for profiles).
    const int onlyPage = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int onlyZoom = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    // The first opening in the process: what the designer makes only once
    // (its window's first showing, fonts, the inspector) included.
    TFigures first;
    first.Ms.push_back(TimedOpen(onlyPage == 2000 ? 1964 : 470, onlyZoom ? onlyZoom : 100));
    first.Print(onlyPage == 2000 ? "2000 obj." : "500 obj.", onlyZoom ? onlyZoom : 100, "open (first time)");
    for (const int zoom : {100, 400}) {
        if (onlyZoom && zoom != onlyZoom)
            continue;
        if (onlyPage != 2000)
            RunPage("500 obj.", 470, zoom, rounds);
        if (onlyPage != 500)
            RunPage("2000 obj.", 1964, zoom, rounds);
    }
    return 0;
}

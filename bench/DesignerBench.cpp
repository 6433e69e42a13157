// The designer's workspace under edits. A page of 500 objects (6 bands, 470
// short text objects, 12 lines, 12 pictures) and one of 2,000 built in
// code, opened in the designer window at 100 % and 400 % (the opening
// timed too: the first in the process and again); the workspace
// widget gets the mouse and key events `dqtool designer --play` sends, and
// each edit is timed until its repaint is done: a click that selects, each
// step of a drag of 50 selected objects, the release ending it, delete and
// undo of the 50, a property changed in the inspector, paste of 50, and
// the steps and release of a resize of one object. Printed: the
// median and the 90th percentile of each, in milliseconds, and how many
// objects each changed (moved, resized, selected, added or removed). An
// edit that does not do what it is named for stops the bench with an error:
// its time would measure something else.
// `designer_bench [ROUNDS [500|2000 [100|400]]]`.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/core/Resources.h"
#include "platform/core/Settings.h"
#include "platform/gui/Picture.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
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
    // The objects each timed edit changed.
    std::vector<int> Changed;
    void Add(double Time, int Objects)
    {
        Ms.push_back(Time);
        Changed.push_back(Objects);
    }
    void Print(const char *Page, int Zoom, const char *Edit) const
    {
        std::vector<double> v = Ms;
        std::sort(v.begin(), v.end());
        const double med = v.empty() ? 0 : v[v.size() / 2];
        const double p90 = v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
        std::printf("%-10s %4d%%  %-22s n=%3zu  median %7.2f ms  p90 %7.2f ms", Page, Zoom, Edit, v.size(), med, p90);
        if (!Changed.empty()) {
            const auto [least, most] = std::minmax_element(Changed.begin(), Changed.end());
            if (*least == *most)
                std::printf("  changed %d", *least);
            else
                std::printf("  changed %d-%d", *least, *most);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
};

// An object's place, size and choice in the designer.
struct TObjectState
{
    int32_t Left, Top, Width, Height;
    bool Selected;
};
using TPageState = std::map<QString, TObjectState>;

// How two states of a page differ, object by object.
struct TPageChange
{
    int Moved = 0;    // same size, another place
    int Resized = 0;  // another size
    int Chosen = 0;   // selected or unselected
    int Added = 0, Removed = 0;
    QStringList Names;  // of every object that changed
    int Objects() const { return int(Names.size()); }
};

TPageChange Compare(const TPageState &Before, const TPageState &After)
{
    TPageChange c;
    for (const auto &[name, a] : After) {
        const auto b = Before.find(name);
        if (b == Before.end()) {
            ++c.Added;
            c.Names << name;
            continue;
        }
        const TObjectState &o = b->second;
        const bool resized = o.Width != a.Width || o.Height != a.Height;
        const bool moved = !resized && (o.Left != a.Left || o.Top != a.Top);
        const bool chosen = o.Selected != a.Selected;
        c.Resized += resized;
        c.Moved += moved;
        c.Chosen += chosen;
        if (resized || moved || chosen)
            c.Names << name;
    }
    for (const auto &[name, b] : Before)
        if (!After.count(name)) {
            ++c.Removed;
            c.Names << name;
        }
    return c;
}

// An edit without the effect it is timed for: the figures would be of
// something else, so the bench stops.
[[noreturn]] void Fail(const char *Page, int Zoom, const char *Edit, const QString &What)
{
    std::fflush(stdout);
    std::fprintf(stderr, "designer_bench: %s %d%% %s: %s\n", Page, Zoom, Edit, qPrintable(What));
    std::exit(1);
}

class TDesignerRun
{
public:
    TDesignerRun(std::unique_ptr<TDQReport> Report, int Zoom) : FZoom(Zoom)
    {
        FReport = std::move(Report);
        FSession = DQCreateDesignSession();
        FForm = dynamic_cast<TDQDesignerForm *>(FSession->Window());
        FSession->Prepare({.Report = FReport.get()});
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
    // The workspace point in the middle of the object (its edges are
    // workspace points at the zoom already).
    QPoint PointOn(const QString &Name) const
    {
        auto *v = dynamic_cast<TDQView *>(FReport->FindObject(Name));
        return QPoint((v->DesignLeft() + v->DesignRight()) / 2, (v->DesignTop() + v->DesignBottom()) / 2);
    }
    // Workspace pixels of one grid step, rounded up: a pointer moving by
    // this much moves a dragged object every time.
    int GridStep() const
    {
        auto *editor = dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor());
        return editor && editor->FGridX > 0 ? std::max(1, int(std::ceil(editor->FGridX))) : 1;
    }
    TPageState State() const
    {
        TPageState state;
        for (TDQView *v : FSession->PageObjects())
            if (v)
                state[v->Name()] = {v->FmmLeft, v->FmmTop, v->FmmWidth, v->FmmHeight, FSession->IsSelected(v)};
        return state;
    }
    QStringList SelectedNames() const
    {
        QStringList names;
        for (const auto &[name, o] : State())
            if (o.Selected)
                names << name;
        return names;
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
    static QStringList Fifty()
    {
        QStringList names;
        for (int i = 1; i <= 50; ++i)
            names << QStringLiteral("Memo%1").arg(i);
        names.sort();
        return names;
    }
    void SelectFifty()
    {
        FSession->SelectByNames(Fifty());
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
    const int grid = run.GridStep();
    auto fail = [&](const char *Edit, const QString &What) { Fail(Label, Zoom, Edit, What); };
    // The edit timed, and what it changed against the page before it.
    auto timed = [&](TFigures &Figures, const std::function<void()> &Edit) {
        const TPageState before = run.State();
        const double ms = run.Timed(Edit);
        TPageChange change = Compare(before, run.State());
        Figures.Add(ms, change.Objects());
        return change;
    };
    for (int r = 0; r < Rounds; ++r) {
        // A click selecting one object, then another.
        for (const int i : {100, 200, 300}) {
            const QString name = QStringLiteral("Memo%1").arg(i);
            const QPoint at = run.PointOn(name);
            timed(select, [&] {
                run.Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
                run.Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            });
            if (run.SelectedNames() != QStringList{name})
                fail("click select",
                     QStringLiteral("the click on %1 selected %2").arg(name, run.SelectedNames().join(u' ')));
        }
        // A drag of 50 selected objects sideways by whole grid steps, and
        // back the next round (the row of Memo1 moves with it: nothing
        // covers the point pressed).
        run.SelectFifty();
        const TPageState beforeDrag = run.State();
        const QPoint from = run.PointOn(QStringLiteral("Memo1"));
        run.Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        run.Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        if (run.SelectedNames() != TDesignerRun::Fifty())
            fail("drag step (50 sel.)", QStringLiteral("the press on Memo1 chose %1, not the 50")
                                            .arg(run.SelectedNames().mid(0, 5).join(u' ')));
        const int dir = r % 2 == 0 ? 1 : -1;
        QPoint at = from;
        for (int s = 1; s <= 20; ++s) {
            at = from + QPoint(grid * s * dir, 0);
            const TPageChange c =
                timed(step, [&] { run.Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); });
            if (c.Moved != 50 || c.Objects() != 50)
                fail("drag step (50 sel.)", QStringLiteral("step %1 moved %2 objects and changed %3")
                                                .arg(s)
                                                .arg(c.Moved)
                                                .arg(c.Objects()));
        }
        timed(release, [&] { run.Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); });
        // What the release leaves: the 50 moved, nothing else changed.
        {
            const TPageChange dragged = Compare(beforeDrag, run.State());
            release.Changed.back() = dragged.Objects();
            if (dragged.Moved != 50 || dragged.Objects() != 50 || run.Space()->MouseButtonDown())
                fail("release after drag",
                     QStringLiteral("the drag left %1 objects moved and %2 changed")
                         .arg(dragged.Moved)
                         .arg(dragged.Objects()));
        }
        // A property of the 50 changed in the inspector, to another value
        // every round.
        TDQInspForm *insp = run.Inspector();
        if (!insp)
            fail("property change (50)", QStringLiteral("the designer has no inspector"));
        TPageChange c = timed(prop, [&] {
            insp->Inspector()->SetRowText(QStringLiteral("Width"), QString::number(20 - r % 2));
        });
        if (c.Resized != 50 || c.Objects() != 50)
            fail("property change (50)", QStringLiteral("resized %1 objects").arg(c.Resized));
        // Delete and undo of the 50.
        c = timed(del, [&] { run.Key(Qt::Key_Delete, Qt::NoModifier); });
        if (c.Removed != 50 || c.Objects() != 50)
            fail("delete 50", QStringLiteral("removed %1 objects").arg(c.Removed));
        c = timed(undo, [&] { run.Key(Qt::Key_Z, Qt::ControlModifier); });
        if (c.Added != 50)
            fail("undo delete 50", QStringLiteral("brought back %1 objects").arg(c.Added));
        // The 50 copied and pasted, the copies deleted again.
        run.SelectFifty();
        run.Key(Qt::Key_C, Qt::ControlModifier);
        c = timed(paste, [&] { run.Key(Qt::Key_V, Qt::ControlModifier); });
        if (c.Added != 50)
            fail("paste 50", QStringLiteral("added %1 objects").arg(c.Added));
        const TPageState pasted = run.State();
        run.Key(Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::processEvents();
        if (Compare(pasted, run.State()).Removed != 50)
            fail("paste 50", QStringLiteral("the 50 copies were not deleted again"));
        // One object resized by its lower right mark in steps, wider and
        // back narrower.
        const QString one = QStringLiteral("Memo%1").arg(150 + r);
        const QPoint on = run.PointOn(one);
        run.Mouse(QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
        run.Mouse(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
        run.Mouse(QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        if (run.SelectedNames() != QStringList{one})
            fail("resize step (1 sel.)",
                 QStringLiteral("the click on %1 selected %2").arg(one, run.SelectedNames().join(u' ')));
        const TPageState beforeResize = run.State();
        const QPoint corner = run.CornerOf(one);
        run.Mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        run.Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        QPoint to = corner;
        for (int s = 1; s <= 10; ++s) {
            to = corner + QPoint(grid * s * dir, 0);
            c = timed(resize, [&] { run.Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); });
            if (c.Resized != 1 || c.Names != QStringList{one})
                fail("resize step (1 sel.)",
                     QStringLiteral("step %1 resized %2 objects and changed %3")
                         .arg(s)
                         .arg(c.Resized)
                         .arg(c.Names.join(u' ')));
        }
        timed(resizeEnd, [&] { run.Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); });
        {
            const TPageChange resized = Compare(beforeResize, run.State());
            resizeEnd.Changed.back() = resized.Objects();
            const TObjectState &was = beforeResize.at(one), &is = run.State().at(one);
            if (resized.Names != QStringList{one} || is.Left != was.Left || is.Top != was.Top ||
                (dir > 0 ? is.Width <= was.Width : is.Width >= was.Width) || run.Space()->MouseButtonDown())
                fail("release after resize",
                     QStringLiteral("the resize left %1 changed").arg(resized.Names.join(u' ')));
        }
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
    DQRegisterDesigner();
    DQInstallWindowHost(DQProgramWindowHost());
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

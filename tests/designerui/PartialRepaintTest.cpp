// The workspace paints only the areas an edit marked, and draws there only
// the objects that reach into them. What the window shows after each edit
// (a picture kept from paint to paint, as the window's own, updated only
// where the workspace was asked to paint) must be what a whole repaint of
// the page shows: the old place of what moved cleared, the new drawn, the
// marks of the old selection gone and of the new one drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>

#include "platform/core/Resources.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

// Keeps the region of every paint event the workspace gets from its window.
class TPaintRecorder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Recording && Event->type() == QEvent::Paint)
            Regions << static_cast<QPaintEvent *>(Event)->region();
        return false;
    }
    bool Recording = true;
    QList<QRegion> Regions;
};

class PartialRepaint : public TDesignerWindowBench
{
protected:
    // A grid of 4 x 5 text objects of 8 x 4 mm, the upper two rows on a
    // band (which hides the guides under it), some framed with thick
    // double lines or shadowed, one laid over two others, and a line
    // below; the designer at Zoom %.
    void Open(int Zoom)
    {
        MakeReport();
        auto *band = templateparts::AddBand<TDQBand>(Page, QStringLiteral("Band1"), 0, 10.5);
        band->FBandType = dqbtMasterData;
        for (int i = 0; i < 20; ++i) {
            auto *m = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo%1").arg(i + 1), 1 + (i % 4) * 9,
                                                      1 + (i / 4) * 5, 8, 4);
            m->Memo()->SetText(QStringLiteral("Text %1").arg(i + 1));
            if (i % 3 == 0)
                for (TDQFrameLine *f : {m->FLeftFrame.get(), m->FTopFrame.get(), m->FRightFrame.get(),
                                        m->FBottomFrame.get()}) {
                    f->FVisible = true;
                    f->FmmWidth = 700;
                    f->FDoubleFrame = i % 2 == 0;
                }
            if (i % 5 == 1) {
                m->FShadowStyle->FVisible = true;
                m->FShadowStyle->FmmWidth = 1500;
            }
        }
        auto *over = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Over"), 6, 3, 8, 3);
        over->Memo()->SetText(QStringLiteral("Over"));
        templateparts::Add<TDQLineView>(Page, QStringLiteral("Line1"), 1, 28, 30, 0);
        OpenDesigner(1000, 760, 2);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1000, 760);
        Form->show();
        Session->SetZoomText(QString::number(Zoom));
        QCoreApplication::processEvents();
        Space()->installEventFilter(&Recorder);
        Screen = Whole();
        Settle();
        Recorder.Regions.clear();
    }
    // The waybill template as the waybill program opens it: its fields over
    // the scanned picture, on its printable page.
    void OpenWaybill()
    {
        MakeReport();
        ASSERT_TRUE(Report->LoadFromFile(DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf"))));
        OpenDesigner(1000, 760, 2);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1000, 760);
        Form->show();
        QCoreApplication::processEvents();
        Space()->installEventFilter(&Recorder);
        Screen = Whole();
        Settle();
        Recorder.Regions.clear();
    }
    void TearDown() override
    {
        if (Form)
            Space()->removeEventFilter(&Recorder);
        TDesignerWindowBench::TearDown();
    }
    TDQWorkSpace *Space() const { return Form->PageView()->WorkSpace(); }
    // The whole workspace painted anew.
    QImage Whole()
    {
        QImage image(Space()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        Recorder.Recording = false;
        Space()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        Recorder.Recording = true;
        return image;
    }
    // Lets the window paint what was marked, and paints those areas onto
    // the kept picture as the window does onto its own.
    void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        const QList<QRegion> regions = Recorder.Regions;
        Recorder.Regions.clear();
        Recorder.Recording = false;
        for (const QRegion &r : regions)
            Space()->render(&Screen, r.boundingRect().topLeft(), r, QWidget::RenderFlags());
        Recorder.Recording = true;
    }
    // The kept picture against a whole repaint, over the part of the
    // workspace the window shows.
    void ExpectSameAsWhole(const char *After)
    {
        SCOPED_TRACE(After);
        Settle();
        const QImage whole = Whole();
        const QRect shown = Space()->visibleRegion().boundingRect();
        ASSERT_FALSE(shown.isEmpty());
        int differ = 0;
        QPoint first;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                if (Screen.pixel(x, y) != whole.pixel(x, y) && differ++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
    }
    QPoint On(const QString &Name, int Dx = 3, int Dy = 2) const
    {
        auto *v = dynamic_cast<TDQView *>(Report->FindObject(Name));
        return QPoint(v->DesignLeft() + Dx, v->DesignTop() + Dy);
    }
    QPoint BottomRight(const QString &Name) const
    {
        auto *v = dynamic_cast<TDQView *>(Report->FindObject(Name));
        return QPoint(v->DesignRight(), v->DesignBottom());
    }
    void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), QPointF(Space()->mapToGlobal(At)), button, Buttons, Mods);
        QApplication::sendEvent(Space(), &e);
    }
    void Click(QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseMove, At, Qt::NoButton, Mods);
        Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Mods);
        Mouse(QEvent::MouseButtonRelease, At, Qt::NoButton, Mods);
    }
    void Key(int Code, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Code, Mods);
        QApplication::sendEvent(Space(), &press);
        QKeyEvent release(QEvent::KeyRelease, Code, Mods);
        QApplication::sendEvent(Space(), &release);
    }

    TPaintRecorder Recorder;
    QImage Screen;
};

} // namespace

TEST_F(PartialRepaint, EveryEditLeavesTheWindowAsAWholeRepaintWould)
{
    for (const int zoom : {100, 400}) {
        SCOPED_TRACE(QStringLiteral("zoom %1 %").arg(zoom).toStdString());
        Open(zoom);
        Click(On(QStringLiteral("Memo6")));
        ExpectSameAsWhole("click selecting one object");
        Click(On(QStringLiteral("Memo11")), Qt::ShiftModifier);
        ExpectSameAsWhole("shift-click adding a second");
        Click(On(QStringLiteral("Memo1")), Qt::ShiftModifier);
        ExpectSameAsWhole("shift-click adding a third");

        // A drag of the three in small steps, right and down, then back
        // over their old places.
        const QPoint from = On(QStringLiteral("Memo6"));
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        ExpectSameAsWhole("press starting the drag");
        // Steps in millimetres: whole columns (9 mm) and rows (5 mm) of
        // the grid put the moved edges on others', with guides between.
        const QPointF steps[] = {{1, 0.3}, {2.4, 0.8}, {9, 0}, {9, 5}, {10, 5}, {4.5, 2}, {-1.5, -0.5}, {18, 10}};
        const double mm = 96 / 25.4 * zoom / 100;
        QPoint at = from;
        int withGuides = 0;
        for (const QPointF &s : steps) {
            at = from + (s * mm).toPoint();
            Mouse(QEvent::MouseMove, at, Qt::LeftButton);
            withGuides += !Session->WorkspaceOverlay()->Guides.isEmpty();
            ExpectSameAsWhole("a drag step");
        }
        EXPECT_GE(withGuides, 2);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        ExpectSameAsWhole("the release ending the drag");

        // A resize of one object by its lower right mark.
        Click(On(QStringLiteral("Memo16")));
        ExpectSameAsWhole("selecting the object to resize");
        const QPoint corner = BottomRight(QStringLiteral("Memo16"));
        Mouse(QEvent::MouseMove, corner, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton);
        for (const int d : {5, 12, 25}) {
            Mouse(QEvent::MouseMove, corner + QPoint(d, d / 2) * (zoom / 100), Qt::LeftButton);
            ExpectSameAsWhole("a resize step");
        }
        Mouse(QEvent::MouseButtonRelease, corner + QPoint(25, 12) * (zoom / 100), Qt::NoButton);
        ExpectSameAsWhole("the release ending the resize");

        // A rubber band over empty band area and objects.
        const QPoint bandFrom = On(QStringLiteral("Memo20"), 20, 10);
        Mouse(QEvent::MouseMove, bandFrom, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, bandFrom, Qt::LeftButton);
        for (const int d : {10, 40, 80})
            Mouse(QEvent::MouseMove, bandFrom - QPoint(d, d / 2) * (zoom / 100), Qt::LeftButton);
        ExpectSameAsWhole("a rubber band drawn");
        Mouse(QEvent::MouseButtonRelease, bandFrom - QPoint(80, 40) * (zoom / 100), Qt::NoButton);
        ExpectSameAsWhole("the rubber band's selection");

        Key(Qt::Key_Delete);
        ExpectSameAsWhole("delete");
        Key(Qt::Key_Z, Qt::ControlModifier);
        ExpectSameAsWhole("undo");

        // Copies pasted beside a selection of three, which loses its marks;
        // the copies deleted, one of three that stays.
        for (const char *name : {"Memo2", "Memo7", "Over"})
            Click(On(QString::fromLatin1(name)), Qt::ShiftModifier);
        ExpectSameAsWhole("three selected");
        Key(Qt::Key_C, Qt::ControlModifier);
        Click(On(QStringLiteral("Memo19")));
        ExpectSameAsWhole("one selected");
        const qsizetype count = Page->PageObjects().size();
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Page->PageObjects().size(), count + 3);
        ExpectSameAsWhole("paste");
        Click(On(QStringLiteral("Memo4")), Qt::ShiftModifier);
        dynamic_cast<TDQView *>(Report->FindObject(QStringLiteral("Memo4")))->SetRestrictions({dqrtDontDelete});
        Key(Qt::Key_Delete);
        EXPECT_EQ(Page->PageObjects().size(), count);
        EXPECT_NE(Report->FindObject(QStringLiteral("Memo4")), nullptr);
        ExpectSameAsWhole("delete leaving one selected object that may not go");

        // The band dragged down and up again in steps: its title strip
        // above it goes with it, nothing of it left behind or cut.
        const QPoint bandAt = On(QStringLiteral("Band1"), int(60 * mm), int(1 * mm));
        Click(bandAt);
        ExpectSameAsWhole("the band selected");
        Mouse(QEvent::MouseButtonPress, bandAt, Qt::LeftButton);
        for (const double d : {6.0, 13.0, 21.0, 9.0}) {
            Mouse(QEvent::MouseMove, bandAt + QPoint(0, int(d * mm)), Qt::LeftButton);
            ExpectSameAsWhole("a band drag step");
        }
        Mouse(QEvent::MouseButtonRelease, bandAt + QPoint(0, int(9 * mm)), Qt::NoButton);
        ExpectSameAsWhole("the release ending the band drag");
        TearDown();
        Form = nullptr;
    }
}

// A field of the waybill template, over its scanned picture, resized by
// each of its eight marks inward and outward, then by the keyboard: the
// window keeps no marks of the field's old size.
TEST_F(PartialRepaint, WaybillFieldResizedByEachMarkLeavesNoOldMarks)
{
    OpenWaybill();
    auto *memo = dynamic_cast<TDQView *>(Report->FindObject(QStringLiteral("memo1")));
    ASSERT_NE(memo, nullptr);
    Click(On(QStringLiteral("memo1"), 20, 10));
    ExpectSameAsWhole("selecting the field");
    for (int mark = 0; mark < 8; ++mark)
        for (const int d : {-15, 25}) {
            const std::string step = QStringLiteral("mark %1 by %2").arg(mark).arg(d).toStdString();
            SCOPED_TRACE(step);
            const int l = memo->DesignLeft(), t = memo->DesignTop(), r = memo->DesignRight(),
                      b = memo->DesignBottom();
            const QPoint marks[] = {{l, t},           {r, b},           {r, t},           {l, b},
                                    {(l + r) / 2, t}, {(l + r) / 2, b}, {l, (t + b) / 2}, {r, (t + b) / 2}};
            const QRect before(l, t, r - l, b - t);
            const QPoint at = marks[mark];
            Mouse(QEvent::MouseMove, at, Qt::NoButton);
            Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            Mouse(QEvent::MouseMove, at + QPoint(d / 2, d / 4), Qt::LeftButton);
            Mouse(QEvent::MouseMove, at + QPoint(d, d / 2), Qt::LeftButton);
            ExpectSameAsWhole("a resize step");
            Mouse(QEvent::MouseButtonRelease, at + QPoint(d, d / 2), Qt::NoButton);
            EXPECT_NE(QRect(memo->DesignLeft(), memo->DesignTop(), memo->DesignRight() - memo->DesignLeft(),
                            memo->DesignBottom() - memo->DesignTop()),
                      before);
            ExpectSameAsWhole("the release ending the resize");
            Mouse(QEvent::MouseMove, at + QPoint(d + 40, d / 2 + 40), Qt::NoButton);
            ExpectSameAsWhole("the pointer moved away");
        }
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                             Qt::KeyboardModifiers(Qt::ControlModifier),
                                             Qt::ShiftModifier | Qt::ControlModifier})
        for (const int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            Key(key, mods);
            ExpectSameAsWhole("an arrow key");
        }
}

// The pop-up menu takes the right button's release: the selected object
// keeps its marks when the menu closes, as after a left click.
TEST_F(PartialRepaint, ARightClickKeepsTheSelectionMarks)
{
    Open(100);
    Click(On(QStringLiteral("Memo6")));
    Settle();
    const QImage marked = Whole();
    const QPoint at = On(QStringLiteral("Memo6"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Space()->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(Space(), &press);
    QCoreApplication::processEvents();
    QMenu *popup = Form->findChild<QMenu *>(QStringLiteral("FPopupMenu"));
    ASSERT_TRUE(popup && popup->isVisible());
    popup->close();
    Settle();
    EXPECT_TRUE(Whole() == marked) << "the marks of Memo6 are gone";
    ExpectSameAsWhole("the pop-up menu closed");
}

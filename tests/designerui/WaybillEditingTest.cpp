// The round trip a user makes on the waybill template: opened in the
// designer, a field dragged to a new place with the mouse, saved; the
// saved template holds the field moved by whole grid steps, and Ctrl+Z
// after the drag saves exactly what an unedited session saves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Resources.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "tests/support/FakeUi.h"
#include "tests/support/DesignerHost.h"
#include "tests/support/TestFiles.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

// Opens the waybill template in the designer on its printable page,
// plays Events and returns the bytes the report then saves.
QByteArray WaybillAfter(const QStringList &Events, const QString &SaveAs)
{
    TDQReport report;
    EXPECT_TRUE(report.LoadFromFile(DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf"))));
    std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
    auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
    session->Prepare({.Report = &report});
    report.FDesigning = true;
    report.FDocMode = dqdmDesigning;
    report.FDesigner = session.get();
    form->Open();
    form->resize(1000, 760);
    QCoreApplication::processEvents();
    session->SelectTab(2);
    QCoreApplication::processEvents();
    for (const QString &e : Events) {
        QString error;
        EXPECT_TRUE(DQPlayDesignerEvent(form, e, error)) << e.toStdString() << " " << error.toStdString();
    }
    report.SaveToFile(SaveAs);
    session.reset();
    report.FDesigner = nullptr;
    report.FDesigning = false;
    return DQReadFile(SaveAs);
}

} // namespace

TEST(DesignerWaybill, DraggedFieldIsSavedMovedByWholeGridStepsAndUndoRestoresIt)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.dqf")), moved = dir.filePath(QStringLiteral("moved.dqf")),
                  undone = dir.filePath(QStringLiteral("undone.dqf"));
    const QByteArray unedited = WaybillAfter({}, plain);
    WaybillAfter({QStringLiteral("drag 120 80 160 100")}, moved);
    const QByteArray afterUndo = WaybillAfter({QStringLiteral("drag 120 80 160 100"), QStringLiteral("key Z ctrl")}, undone);
    EXPECT_EQ(afterUndo, unedited);

    TDQReport before, after;
    ASSERT_TRUE(before.LoadFromFile(plain));
    ASSERT_TRUE(after.LoadFromFile(moved));
    TDQView *was = before.FindObject(QStringLiteral("memo1"));
    TDQView *now = after.FindObject(QStringLiteral("memo1"));
    ASSERT_TRUE(was && now);
    // 40 and 20 pixels are 10 and 5 whole millimetre steps of the grid.
    EXPECT_EQ(now->FmmLeft - was->FmmLeft, 10000);
    EXPECT_EQ(now->FmmTop - was->FmmTop, 5000);
    EXPECT_EQ(now->FmmWidth, was->FmmWidth);
    // Nothing else moved.
    for (const char *name : {"memo2", "memo13", "Picture1"}) {
        TDQView *a = before.FindObject(QString::fromLatin1(name)), *b = after.FindObject(QString::fromLatin1(name));
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(QRect(a->FmmLeft, a->FmmTop, a->FmmWidth, a->FmmHeight),
                  QRect(b->FmmLeft, b->FmmTop, b->FmmWidth, b->FmmHeight))
            << name;
    }
}

namespace {

// dqtool designer FILE --tab 2 [--play EVENTS] --save OUT; the saved bytes.
QByteArray ToolDesignerSave(const QString &File, const QStringList &Events, const QString &Out)
{
    QStringList args{File, QStringLiteral("--tab"), QStringLiteral("2")};
    if (!Events.isEmpty()) {
        const QString play = Out + QStringLiteral(".events");
        QFile f(play);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Events.join(u'\n').toUtf8());
        f.close();
        args << QStringLiteral("--play") << play;
    }
    args << QStringLiteral("--save") << Out;
    EXPECT_EQ(DQToolDesigner(args), 0);
    return DQReadFile(Out);
}

} // namespace

// Opening names unnamed pages and numbers the objects afresh, so the
// first save of a file the designer never wrote may differ from it. From
// then on a drag undone saves the very bytes the designer opened, and
// opening its own file and saving changes nothing.
TEST(DesignerWaybill, DragUndoneThroughTheToolSavesTheOpenedBytes)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    QTemporaryDir dir;
    const QString source = DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf"));
    const QStringList dragUndo{QStringLiteral("drag 120 80 160 100"), QStringLiteral("key Z ctrl")};
    const QByteArray first = ToolDesignerSave(source, {}, dir.filePath(QStringLiteral("first.dqf")));
    ASSERT_FALSE(first.isEmpty());
    // Undo brings back the state right after opening, also on the first open.
    EXPECT_EQ(ToolDesignerSave(source, dragUndo, dir.filePath(QStringLiteral("undone0.dqf"))), first);

    const QString saved = dir.filePath(QStringLiteral("first.dqf"));
    EXPECT_EQ(ToolDesignerSave(saved, {}, dir.filePath(QStringLiteral("again.dqf"))), first);
    EXPECT_NE(ToolDesignerSave(saved, {dragUndo[0]}, dir.filePath(QStringLiteral("moved.dqf"))), first)
        << "the drag changes the template";
    EXPECT_EQ(ToolDesignerSave(saved, dragUndo, dir.filePath(QStringLiteral("undone.dqf"))), first);
}

// The scanned waybill under the whole page: a drag on blank paper over it
// draws a rubber band and leaves it where it is (and unselected); a drag
// from its own edge moves it.
TEST(DesignerWaybill, ADragOnTheScanIsARubberBandUnlessItsEdgeIsTaken)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    QTemporaryDir dir;
    const QString source = DQResourcePath(QStringLiteral("waybill/Frwobelidan.dqf"));
    const struct
    {
        const char *Drag;
        bool Moves;
    } cases[] = {
        {"drag 527 312 587 352", false},
        {"drag 300 420 360 440", false},
        {"drag 1 300 41 320", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Drag);
        const QString out = dir.filePath(QStringLiteral("scan.dqf"));
        ToolDesignerSave(source, {QString::fromLatin1(c.Drag)}, out);
        TDQReport saved;
        ASSERT_TRUE(saved.LoadFromFile(out));
        TDQView *scan = saved.FindObject(QStringLiteral("Picture1"));
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->FmmLeft != 0 || scan->FmmTop != 0, c.Moves) << scan->FmmLeft << "," << scan->FmmTop;
        EXPECT_EQ(scan->FmmWidth, 210000);
    }
}

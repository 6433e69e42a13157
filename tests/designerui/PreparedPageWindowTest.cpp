// Editing a prepared page in the designer window: the engine opens the
// designer on the page with the prepared-page bar, a drag moves an
// object, and closing stores the page (or drops the edits) and puts the
// template back; the bar's buttons and number field; the same from the
// preview window through dqtool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/core/Stream.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/ModifyPreparedToolbar.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/ui/Preview.h"
#include "tests/support/FakeUi.h"
#include "tests/support/DesignerHost.h"
#include "tests/support/TestFiles.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

// Stands in for the user at the designer's prompts. The yes/no/cancel question returns Answer at
// once and its text is kept, so a test can count how often it was asked. Both file name prompts
// return false, as if cancelled.
class TPreparedWindowPrompts : public IDQDesignerPrompts
{
public:
    TDQDesignerAnswer AskYesNoCancel(const QString &, const QString &Text) override
    {
        Questions << Text;
        return Answer;
    }
    bool SaveFileName(const QString &, const QString &, QString &, int &) override { return false; }
    bool OpenFileName(const QString &, const QString &, QString &) override { return false; }
    void ShowError(const QString &Text) override { Errors << Text; }
    TDQDesignerAnswer Answer = dqanYes;
    QStringList Questions, Errors;
};

// Two snapshots taken with this are compared byte for byte, one from before a page is opened and
// one from after it is closed. Equal bytes mean that the template came back whole.
QByteArray PreparedTemplateBytes(TDQReport &Report)
{
    TMemoryStream s;
    Report.SaveToStream(&s);
    return s.Bytes();
}

// A template with prepared pages of its own (those of the two-page sample).
void LoadPreparedWindowReport(TDQReport &Report)
{
    // ASSERT_TRUE only compiles in a function returning void, so the report is passed in and
    // filled here.
    ASSERT_TRUE(Report.LoadFromFile(DQFixturePath(QStringLiteral("dqf/pages.dqf"))));
    ASSERT_TRUE(Report.LoadPreparedReport(DQFixturePath(QStringLiteral("dqp/two-pages.dqp"))));
    // Both flags get known values after the loads, whatever the loads did to them. The tests read
    // them again after an edit to tell a stored page from a dropped one.
    Report.FCanRebuild = true;
    Report.SetModified(false);
}

} // namespace

TEST(PreparedPageWindow, TheDesignerEditsThePageAndCloseStoresItOrDropsIt)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    struct Case
    {
        const char *Name;
        TDQDesignerAnswer Answer;
        bool Stored;
    } cases[] = {{"yes", dqanYes, true}, {"no", dqanNo, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport report;
        LoadPreparedWindowReport(report);
        const QByteArray template0 = PreparedTemplateBytes(report);
        const QStringList before = DQDumpEndPages(&report);
        TPreparedWindowPrompts prompts;
        prompts.Answer = c.Answer;
        QStringList seen;
        // Called for the designer while EditPreparedReport runs. It captures prompts and seen by
        // reference, so both have to outlive that call.
        const TDQDesignerClass opening = [&]() -> std::unique_ptr<TDQReportDesigner> {
            std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
            session->SetPrompts(&prompts);
            auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
            // The zero timer fires only once an event loop runs, after this factory has returned
            // its session, so the steps find the window already open. With the form as context,
            // the call is dropped if the form is destroyed first.
            QTimer::singleShot(0, form, [form, &seen] {
                // A fixed size, followed by a round of events, lets the layout settle before the
                // bar is read and the drag is played.
                form->resize(1000, 760);
                QCoreApplication::processEvents();
                TDQToolbarModifyPrepared *bar = form->PreparedBar();
                seen << QString::number(bar->isVisible()) << bar->PageNumberEdit()->text()
                     << QString::number(form->Tabs()->count());
                QString error;
                // The shape of page 2 from (0, 0) to (120, 60) pixels.
                EXPECT_TRUE(DQPlayDesignerEvent(form, QStringLiteral("drag 40 40 80 100"), error)) << error.toStdString();
                // Closing raises the store question, which prompts answers with the case's Answer,
                // and then lets EditPreparedReport return.
                form->CloseWindow(1);
            });
            return session;
        };
        bool confirmed = false;
        {
            // This host lives only for the inner block, so the factory above serves this one edit
            // and is gone before the checks start.
            TFakeWindowHost designer(DQWindowHostWith([&](TDQWindowHost &H) { H.DesignerClass = opening; }));
            // The index counts from 0, so 1 is the page that the bar shows as "2".
            confirmed = report.EditPreparedReport(1);
        }
        // The bar showed page 2; the prepared page was the only page.
        EXPECT_EQ(seen, (QStringList{"1", "2", "1"}));
        // One question per close, whichever answer is given.
        EXPECT_EQ(prompts.Questions.size(), 1);
        // The result tells whether the edits were stored, not merely whether the designer ran.
        EXPECT_EQ(confirmed, c.Stored);
        // The template is back as it was.
        EXPECT_EQ(PreparedTemplateBytes(report), template0);
        EXPECT_FALSE(report.Designing());
        EXPECT_EQ(DQDesigner, nullptr);
        const QStringList after = DQDumpEndPages(&report);
        // The loop below indexes both dumps with one counter, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(after.size(), before.size());
        // After "no" each line has to match. After "yes" the Shape0 line differs: the drag runs 40
        // pixels right and 60 down, which on the grid gives Left 0 to 10000 and Top 0 to 15000, in
        // thousandths of a millimetre.
        for (int i = 0; i < after.size(); ++i) {
            // Only the shape on page 2 moved: 10 mm right, 15 mm down on the grid.
            if (c.Stored && before[i].contains(QStringLiteral("Name=Shape0")))
                EXPECT_EQ(after[i], QString(before[i]).replace(QStringLiteral("Left=0 Top=0"),
                                                               QStringLiteral("Left=10000 Top=15000")));
            else
                EXPECT_EQ(after[i], before[i]) << i;
        }
        // Storing turns FCanRebuild from true to false and Modified from false to true. Dropping
        // the edits leaves both as the loader set them.
        EXPECT_EQ(report.FCanRebuild, !c.Stored);
        EXPECT_EQ(report.Modified(), c.Stored);
        // Nothing of the designer stays in the prepared pages.
        for (int i = 0; i < report.EndPages()->Count(); ++i)
            EXPECT_EQ(report.EndPages()->Pages(i)->CachePage(), nullptr);
    }
}

TEST(PreparedPageWindow, TheBarMovesBetweenPagesAndShowsTheNumber)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    TDQReport report;
    LoadPreparedWindowReport(report);
    // Adding the two-page sample to itself gives four pages, indexes 0 to 3, which the steps below
    // count on.
    ASSERT_TRUE(report.AddPreparedReport(DQFixturePath(QStringLiteral("dqp/two-pages.dqp"))));
    // Declared before the session, which is handed a pointer to it, so the prompts are destroyed
    // later than the session.
    TPreparedWindowPrompts prompts;
    std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
    session->SetPrompts(&prompts);
    auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
    // The session is attached by hand here instead of through EditPreparedReport, so the test
    // makes each call itself: prepare, set FDesigner, put page 0 in the template's place, and only
    // then open the window. The last lines of the test undo this.
    session->Prepare({.Report = &report, .PreparedPage = true});
    report.FDesigner = session.get();
    report.OpenPreparedPageAsTemplate(0);
    form->Open();
    TDQToolbarModifyPrepared *bar = form->PreparedBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->BtnFirst()->text(), QStringLiteral("首页"));
    EXPECT_EQ(bar->BtnAutoSave()->text(), QStringLiteral("自动保存"));
    EXPECT_EQ(bar->PageNumberEdit()->text(), QStringLiteral("1"));
    // The four page buttons show their pictures, each its own, beside a
    // whole caption; auto save has its caption only.
    QList<QImage> pictures;
    for (QToolButton *b : {bar->BtnFirst(), bar->BtnPrior(), bar->BtnNext(), bar->BtnLast()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // A null icon would yield a null image, and the comparison below would say nothing about
        // the picture, so the test stops here.
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        const QImage picture = b->icon().pixmap(16, 16).toImage();
        // QImage compares by content, so two buttons sharing one picture fail even if their icons
        // are separate objects.
        EXPECT_FALSE(pictures.contains(picture));
        pictures << picture;
        // A button narrower than its size hint would cut off the caption.
        EXPECT_GE(b->width(), b->sizeHint().width());
    }
    EXPECT_TRUE(bar->BtnAutoSave()->icon().isNull());
    EXPECT_GE(bar->BtnAutoSave()->width(), bar->BtnAutoSave()->sizeHint().width());

    // The steps form a chain, each starting on the page where the one before ended: from 0, next
    // gives 1, last 3, prior 2 and first 0. Reordering them changes the expected pages. Page
    // counts from 0, while the bar's field counts from 1.
    struct Step
    {
        const char *Name;
        std::function<void()> Act;
        int Page;
    } steps[] = {
        {"next", [&] { bar->BtnNext()->click(); }, 1},
        {"last", [&] { bar->BtnLast()->click(); }, 3},
        {"prior", [&] { bar->BtnPrior()->click(); }, 2},
        {"first", [&] { bar->BtnFirst()->click(); }, 0},
        {"number beyond the count",
         [&] {
             // Setting the text does not emit the signals for a finished entry, so Return is
             // pressed as well. 40 is more than the four pages, and the last one, index 3, is
             // shown.
             bar->PageNumberEdit()->setText(QStringLiteral("40"));
             QTest::keyClick(bar->PageNumberEdit(), Qt::Key_Return);
         },
         3},
        {"no number shows the page again",
         [&] {
             // Text that is no number leaves page 3 open, and the field goes back from "abc" to
             // "4".
             bar->PageNumberEdit()->setText(QStringLiteral("abc"));
             QTest::keyClick(bar->PageNumberEdit(), Qt::Key_Return);
         },
         3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Name);
        s.Act();
        EXPECT_EQ(session->PreparedPageNo(), s.Page);
        EXPECT_EQ(bar->PageNumberEdit()->text(), QString::number(s.Page + 1));
        // The session's number, the bar's field and the page object being edited have to agree
        // after each move. The object is the one the prepared page itself caches, not a separate
        // copy.
        EXPECT_EQ(session->CurrentPage(), report.EndPages()->Pages(s.Page)->CachePage());
    }
    // The auto-save button is the session's switch.
    bar->BtnAutoSave()->click();
    EXPECT_TRUE(session->AutoSaveOn());
    EXPECT_TRUE(bar->AutoSave());
    // Nothing was edited, so none of the moves between pages may have asked about storing.
    EXPECT_TRUE(prompts.Questions.isEmpty());
    // FDesigner is a bare pointer to this session, so it has to be cleared along with it before
    // the template is put back.
    session.reset();
    report.FDesigner = nullptr;
    report.ClosePreparedPageTemplate();
}

TEST(PreparedPageWindow, ThePreviewEditPageCommandOfDqtoolChangesOnlyTheObjectMoved)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString events = dir.filePath(QStringLiteral("move.txt")), out = dir.filePath(QStringLiteral("out.dqp")),
                  kept = dir.filePath(QStringLiteral("kept.dqp"));
    // Plays the same 40 by 60 pixel drag as the window test, and both runs below read it from this
    // one file.
    DQWriteFile(events, "# the line of page 1 moved\ndrag 40 40 80 100\n");
    const QString sample = DQFixturePath(QStringLiteral("dqp/two-pages.dqp"));
    // The two runs differ only in the answer and the output file. Even "no" has to exit with 0 and
    // write its file, which is then compared with the sample.
    struct Case
    {
        QString Answer, Out;
    } cases[] = {{QStringLiteral("yes"), out}, {QStringLiteral("no"), kept}};
    for (const Case &c : cases) {
        const ToolRun run = RunTool({QStringLiteral("preview"), sample, QStringLiteral("--edit-page"), QStringLiteral("1"),
                                     QStringLiteral("--play"), events, QStringLiteral("--answer"), c.Answer,
                                     QStringLiteral("--save"), c.Out});
        ASSERT_EQ(run.Code, 0) << run.Out.toStdString() << run.Err.toStdString();
    }
    const ToolRun original = RunTool({QStringLiteral("dump-dqp"), sample});
    const ToolRun moved = RunTool({QStringLiteral("dump-dqp"), out});
    const ToolRun unchanged = RunTool({QStringLiteral("dump-dqp"), kept});
    EXPECT_EQ(unchanged.Out, original.Out);
    // The expected dump is the sample's own with one position replaced, so a change to any other
    // object shows up as a difference.
    EXPECT_EQ(moved.Out, QString(original.Out)
                             .replace(QStringLiteral("Name=Line1 Left=0 Top=0"),
                                      QStringLiteral("Name=Line1 Left=10000 Top=15000")));
    // If the sample had no Line1 at 0, 0, the replacement above would change nothing and an
    // unmoved page would pass. This check rules that out.
    EXPECT_NE(moved.Out, original.Out);
    // A page the report does not have, and events without a page to edit.
    EXPECT_EQ(RunTool({QStringLiteral("preview"), sample, QStringLiteral("--edit-page"), QStringLiteral("3"),
                       QStringLiteral("--save"), out})
                  .Code,
              1);
    EXPECT_EQ(RunTool({QStringLiteral("preview"), sample, QStringLiteral("--play"), events, QStringLiteral("--save"), out})
                  .Code,
              2);
}

TEST(PreparedPageWindow, APageThatDoesNotReadBackIsNotOpenedAndTheUserIsTold)
{
    TFakeWindowHost host(DQWindowHostWithDesigner());
    TFakeUi ui;
    TDQReport report;
    LoadPreparedWindowReport(report);
    report.FModifyPrepared = true;
    const QByteArray template0 = PreparedTemplateBytes(report);
    // Page 2's stream ends inside its object.
    TDQEndPage *bad = report.EndPages()->Pages(1);
    // Keeps only the first three bytes of the page's plain stream, so reading it runs out of data
    // partway.
    bad->SetStoredBytes(bad->PlainStreamBytes().left(3), false);
    TDQVirtualPreview preview;
    preview.Connect(&report);
    // Index 1 is the damaged page, which the message below calls page 2. The failure comes back as
    // false, and the reason reaches the user in a message box.
    EXPECT_FALSE(preview.EditPage(1));
    preview.Disconnect();
    // value(0) yields an empty string when no box was shown, so that case fails the check instead
    // of reading past the list.
    EXPECT_TRUE(ui.BoxTexts.value(0).contains(QStringLiteral("damaged prepared page 2"))) << ui.BoxTexts.join(u'|').toStdString();
    // Nothing of the designer is left: the template is back, nothing modal runs.
    EXPECT_EQ(PreparedTemplateBytes(report), template0);
    EXPECT_FALSE(report.Designing());
    EXPECT_EQ(DQDesigner, nullptr);
    // A page that could not be opened does not count as a change to the report.
    EXPECT_FALSE(report.Modified());
}


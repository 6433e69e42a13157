// A print from the preview while it runs: the progress window's Cancel
// takes a real click also over a modal preview, and the commands that would
// change the pages or ask for a file refuse before anything happens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "report/engine/Bands.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ProgressForm.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/report_ui/PreparedPages.h"

namespace {

class PreviewPrintCancel : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
    }
    static TDQPreviewForm *FormOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
    static TDQProgressForm *VisibleProgressForm()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *f = dynamic_cast<TDQProgressForm *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    // A click as the window system delivers it: through the window, where
    // a window blocked by a modal one loses it.
    static void RealClick(QWidget *Target)
    {
        QWidget *top = Target->window();
        QWindow *handle = top->windowHandle();
        ASSERT_NE(handle, nullptr);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, Target->mapTo(top, Target->rect().center()));
    }
};

} // namespace

TEST_F(PreviewPrintCancel, ProgressCancelStopsAPrintFromAModalPreviewAndFilesWait)
{
    constexpr int Pages = 300;
    auto r = PreparedReport(Pages);
    r->FModalPreview = true;
    r->FShowPrintDialog = false;
    r->FShowProgress = true;
    bool started = false, clicked = false, modalWhenClicked = false;
    int fileDialogsDuringPrint = -1;
    QTimer printer;
    QObject::connect(&printer, &QTimer::timeout, [&] {
        TDQPreviewForm *form = FormOf(*r);
        if (started || !form || !form->isVisible())
            return;
        started = true;
        form->Action(QStringLiteral("btnPrint"))->trigger();
        form->close();
    });
    // Runs while the pages go out (the print lets events through).
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TDQPreviewForm *form = FormOf(*r);
        if (clicked || !form || Backend->Jobs().empty() || Backend->Jobs().back()->Pages.empty())
            return;
        TDQProgressForm *progress = VisibleProgressForm();
        if (!progress)
            return;
        clicked = true;
        modalWhenClicked = QApplication::activeModalWidget() == form;
        Ui.FileAnswer = true;
        const qsizetype before = Ui.FileStarts.size();
        form->Action(QStringLiteral("btnSave"))->trigger();
        form->Action(QStringLiteral("btnOpen"))->trigger();
        fileDialogsDuringPrint = int(Ui.FileStarts.size() - before);
        RealClick(progress->btnCancel);
    });
    printer.start(0);
    watcher.start(0);
    r->ShowPreparedReport();
    printer.stop();
    watcher.stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(clicked);
    EXPECT_TRUE(modalWhenClicked);
    EXPECT_EQ(fileDialogsDuringPrint, 0);
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    EXPECT_TRUE(Backend->Jobs()[0]->Aborted);
    EXPECT_FALSE(Backend->Jobs()[0]->Finished);
    EXPECT_LT(Backend->Jobs()[0]->Pages.size(), size_t(Pages));
    EXPECT_TRUE(r->FTerminated);
}

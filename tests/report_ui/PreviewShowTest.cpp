// The engine's show operation with the real preview window: the window
// opens first and the build runs inside it (modeless and modal), closing
// stops it and closes the window once it has ended, Escape stops it, and
// the report going first closes the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/core/Settings.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tests/support/TemplateParts.h"
#include "tests/report_ui/DialogFixture.h"

namespace {

class PreviewShow : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        DQRegisterReportUi();
        SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini")));
    }
    void TearDown() override
    {
        SetRegistryFileName(QString());
        DialogTest::TearDown();
    }
    // Four pages of eight numbered rows (25 records).
    static std::unique_ptr<TDQReport> Rows()
    {
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = false;
        r->FShowProgress = false;
        r->ReportInfo.Title = QStringLiteral("Rows");
        TDQReportPage *page = templateparts::AddPage(*r);
        templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("25");
        return r;
    }
    static TDQPreviewForm *FormOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
    static void RunTimer(TDQReport &r)
    {
        while (r.TimerPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QTemporaryDir Dir;
};

struct ProgressHook : TObject
{
    void Progress(int32_t Page)
    {
        Pages << Page;
        if (Hook)
            Hook(Page);
    }
    QList<int> Pages;
    std::function<void(int)> Hook;
};

} // namespace

TEST_F(PreviewShow, ModelessWindowShowsTheBuildItRan)
{
    auto r = Rows();
    r->FModalPreview = false;
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("预览 - Rows"));
    // Open before the build: no pages yet.
    EXPECT_EQ(form->Viewer()->TotalPages(), 0);
    RunTimer(*r);
    TDQVirtualPreview *v = form->Viewer();
    EXPECT_FALSE(v->PrepareReportFlag());
    EXPECT_EQ(v->TotalPages(), 4);
    EXPECT_EQ(v->StatusText(0), QString::fromUtf8("页 1/4"));
    form->resize(600, 500);
    QApplication::processEvents();
    // Page 1 is drawn, centred: white paper inside the grey document.
    const QImage shot = v->DrawPanel()->grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixel(shot.width() / 2, 30), qRgb(255, 255, 255));
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(r->CurPreview(), nullptr);
}

// During the build closing the window stops the build and the window
// closes when it has ended; Escape stops the build and the window stays.
TEST_F(PreviewShow, ClosingOrEscapeDuringTheBuildStopsIt)
{
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "escape");
        auto r = Rows();
        r->FModalPreview = false;
        ProgressHook hook;
        bool stayed = false;
        hook.Hook = [&](int Page) {
            TDQPreviewForm *form = FormOf(*r);
            if (Page != 2 || !form)
                return;
            if (close) {
                stayed = !form->close() && form->isVisible();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form, &esc);
                stayed = form->isVisible();
            }
        };
        r->FOnProgress = MakeMethod<&ProgressHook::Progress>(&hook);
        r->ShowReport();
        QPointer<TDQPreviewForm> form = FormOf(*r);
        RunTimer(*r);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(r->FTerminated);
        // Stopped at the second page: the rest was never built.
        EXPECT_LT(r->EndPages()->Count(), 4);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(form.isNull(), close);
        if (!close && form) {
            EXPECT_FALSE(form->Viewer()->PrepareReportFlag());
            // After the build the same key closes the window.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form, &esc);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(form.isNull());
        }
    }
}

TEST_F(PreviewShow, ModalWindowReturnsWhenClosed)
{
    auto r = Rows();
    r->FModalPreview = true;
    // Closes the window once its build is done, from inside its loop.
    int seenPages = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        TDQPreviewForm *form = FormOf(*r);
        if (!form || r->Busy() || r->TimerPending() || !form->isVisible())
            return;
        seenPages = form->Viewer()->TotalPages();
        form->close();
    });
    closer.start(0);
    r->ShowReport();
    closer.stop();
    EXPECT_EQ(seenPages, 4);
    EXPECT_EQ(r->CurPreview(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PreviewShow, ReportGoingFirstClosesItsWindow)
{
    auto r = Rows();
    r->FModalPreview = false;
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    RunTimer(*r);
    ASSERT_TRUE(form);
    r.reset();
    EXPECT_EQ(form->Viewer()->Report(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

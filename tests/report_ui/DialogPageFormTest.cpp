// The forms the engine asks the UI for during a build: a dialog page's form
// (properties, controls, the script's modal result closing it) and the
// progress window's lines as the engine writes them. No modal loop runs:
// forms are shown modeless.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "report/model/DialogControls.h"
#include "report/ui/DialogPageForm.h"
#include "report/ui/ProgressForm.h"
#include "report/ui/ReportUi.h"
#include "tests/support/FakeReport.h"

namespace {

// A platform control that is a widget, as add-in dialog controls provide.
struct EditHandle : QLineEdit, IDQDialogControlHandle
{
    void SetBounds(int L, int T, int W, int H) override { setGeometry(L, T, W, H); }
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    QImage Paint(int, int) override { return {}; }
};

// Owns its control's widget until a form takes it.
struct EditControl : TDQDialogControl
{
    EditControl() { FControl = Edit = new EditHandle; }
    ~EditControl() override
    {
        if (Edit && !Edit->parent())
            delete Edit.data();
    }
    QPointer<EditHandle> Edit;
};

TEST(DialogPageForm, TakesThePagesPropertiesAndControls)
{
    TDQReportUi ui;
    std::unique_ptr<IDQDialogForm> made = ui.CreateDialogForm();
    auto *form = dynamic_cast<TDQDialogPageForm *>(made.get());
    ASSERT_NE(form, nullptr);
    form->SetProperties(QStringLiteral("查询条件"), clYellow, 3, 0, 40, 30, 300, 200);
    TDQForm *w = form->Form();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查询条件"));
    EXPECT_EQ(w->pos(), QPoint(40, 30));
    EXPECT_EQ(w->size(), QSize(300, 200));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->palette().color(QPalette::Window), ColorToQColor(clYellow));

    EditControl box, inner, loose;
    form->PlaceControl(&box, nullptr, 10, 10, 200, 100);
    form->PlaceControl(&inner, &box, 5, 6, 50, 20);
    form->PlaceControl(&loose, nullptr, 20, 150, 80, 20);
    EXPECT_EQ(box.Edit->parentWidget(), w);
    EXPECT_EQ(inner.Edit->parentWidget(), box.Edit.data());
    EXPECT_EQ(inner.Edit->geometry(), QRect(5, 6, 50, 20));
    EXPECT_EQ(loose.Edit->geometry(), QRect(20, 150, 80, 20));
    // The form frees the widgets it took.
    made.reset();
    EXPECT_TRUE(box.Edit.isNull());
    EXPECT_TRUE(inner.Edit.isNull());
}

TEST(DialogPageForm, ModalResultIsKeptOrClosesTheShownForm)
{
    TDQDialogPageForm form;
    int activated = 0;
    form.SetOnActivate([&] { ++activated; });
    form.SetModalResult(mrOk);
    EXPECT_EQ(form.ModalResult(), mrOk);

    form.SetModalResult(mrNone);
    form.Form()->show();
    EXPECT_EQ(activated, 1);
    ASSERT_TRUE(form.Form()->isVisible());
    // What a script's "ModalResult := 2" does while the form is up.
    form.SetModalResult(mrCancel);
    EXPECT_FALSE(form.Form()->isVisible());
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

TEST(ProgressWindowLines, EachLineOnItsOwnAndVisibility)
{
    TFakeReport report;
    TDQProgressWindow window;
    window.Init(&report, false);
    window.SetLine(0, QStringLiteral("正在处理页:  3 从 12"));
    window.SetLine(1, QStringLiteral("Loading"));
    // The page count goes on without touching the script's line.
    window.SetLine(0, QStringLiteral("正在处理页:  4 从 12"));
    EXPECT_EQ(window.Form()->Label1->text(), QStringLiteral("正在处理页:  4 从 12"));
    EXPECT_EQ(window.Form()->Label2->text(), QStringLiteral("Loading"));
    EXPECT_FALSE(window.Visible());
    window.Show();
    EXPECT_TRUE(window.Visible());
    window.Hide();
    EXPECT_FALSE(window.Visible());
}

} // namespace

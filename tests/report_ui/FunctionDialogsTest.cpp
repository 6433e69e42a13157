// The report functions INPUT, MESSAGEBOX and SHOWMESSAGE in a real build
// with the window layer registered: what each shows (caption, prompt,
// buttons, kind) and what it gives back for each answer; the error when
// no window layer is there; and a box opened during a preview build that
// lets the user ask for the build again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "report/engine/DQReport.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/StdFunctions.h"
#include "report/ui/FunctionDialogs.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

class FunctionDialogsBuild : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        DQInitReportUnit();
    }
    // One title band whose text object shows Expression.
    static std::unique_ptr<TDQReport> AskingReport(const QString &Expression)
    {
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = false;
        r->FShowProgress = false;
        TDQReportPage *page = templateparts::AddPage(*r);
        templateparts::Band<TDQBandReportTitle>(page, "T", 0, QStringLiteral("[%1]").arg(Expression));
        return r;
    }
    static TDQPreviewForm *PreviewOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
};

struct DialogFunctionCase
{
    const char *Expression;
    bool InputAnswer;       // the input box is confirmed with "xyz"
    TModalResult BoxAnswer; // the button the message box reports
    const char *Printed;    // the text object's text after the build
    const char *Shown;      // "input:caption|prompt|initial" or "box:caption|type|buttons"
};

} // namespace

TEST_F(FunctionDialogsBuild, EachFunctionShowsItsBoxAndGivesTheAnswer)
{
    const QString app = QApplication::applicationDisplayName();
    // Types: mtWarning 0, mtError 1, mtInformation 2, mtConfirmation 3,
    // mtCustom 4. Buttons: mbYes 1, mbNo 2, mbOK 4, mbCancel 8, mbAbort 16,
    // mbRetry 32, mbIgnore 64.
    const DialogFunctionCase cases[] = {
        // INPUT: an empty caption; the entered text, the default on Cancel.
        {"INPUT('姓名?', 'abc')", true, mrOk, "xyz", "input:|姓名?|abc"},
        {"INPUT('姓名?', 'abc')", false, mrOk, "abc", "input:|姓名?|abc"},
        // Left-out arguments are empty texts, not the 0 an empty expression gives.
        {"INPUT('Name?') + '!'", false, mrOk, "!", "input:|Name?|"},
        {"MESSAGEBOX('a')", false, mrOk, "1", "box:|4|4"},
        // MESSAGEBOX: without buttons an OK box under the title, which
        // reports OK however it is closed.
        {"MESSAGEBOX('运单已打印', '提示')", false, mrCancel, "1", "box:提示|4|4"},
        {"MESSAGEBOX('a', 't', 1 + 16)", false, mrCancel, "2", "box:t|1|12"},
        {"MESSAGEBOX('a', 't', 2 + 48)", false, mrIgnore, "5", "box:t|0|112"},
        {"MESSAGEBOX('a', 't', 3)", false, mrNo, "7", "box:t|4|11"},
        {"MESSAGEBOX('a', 't', 4 + 32)", false, mrYes, "6", "box:t|3|3"},
        {"MESSAGEBOX('a', 't', 5 + 64)", false, mrRetry, "4", "box:t|2|40"},
        {"MESSAGEBOX('a', 't', 9)", false, mrCancel, "1", "box:t|4|4"},
        // SHOWMESSAGE: an OK box under the program's name; the value 0.
        {"SHOWMESSAGE('Hello') + '!'", false, mrOk, "0!", "box:%1|4|4"},
    };
    for (const DialogFunctionCase &c : cases) {
        SCOPED_TRACE(c.Expression);
        Ui.InputCalls.clear();
        Ui.BoxCalls.clear();
        Ui.InputAnswer = c.InputAnswer;
        Ui.InputText = QStringLiteral("xyz");
        Ui.BoxAnswer = c.BoxAnswer;
        auto r = AskingReport(QString::fromUtf8(c.Expression));
        ASSERT_TRUE(r->PrepareReport()) << r->ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpTexts(*r, QStringLiteral("t")), QString::fromUtf8(c.Printed));
        QStringList shown;
        for (const QString &call : Ui.InputCalls)
            shown << QStringLiteral("input:") + call;
        for (const QString &call : Ui.BoxCalls)
            shown << QStringLiteral("box:") + call;
        QString expected = QString::fromUtf8(c.Shown);
        if (expected.contains(u"%1"))
            expected = expected.arg(app);
        EXPECT_EQ(shown, QStringList{expected});
    }
}

TEST_F(FunctionDialogsBuild, WithoutWindowsTheBuildFailsWithAClearError)
{
    std::optional<TFakeWindowHost> none(std::in_place,
                                        DQWindowHostWith([](TDQWindowHost &H) { H.FunctionDialogs = nullptr; }));
    for (const char *expression : {"INPUT('Name?', 'abc')", "MESSAGEBOX('a', 't', 4)", "SHOWMESSAGE('Hello')"}) {
        SCOPED_TRACE(expression);
        auto r = AskingReport(QString::fromUtf8(expression));
        r->PrepareReport();
        EXPECT_TRUE(r->ErrorFlag);
        const QString function = QString::fromUtf8(expression).section(u'(', 0, 0);
        EXPECT_TRUE(r->ErrorMsg.contains(function + QStringLiteral(" cannot show a dialog")))
            << r->ErrorMsg.toStdString();
    }
    none.reset();
    EXPECT_TRUE(Ui.InputCalls.isEmpty());
    EXPECT_TRUE(Ui.BoxCalls.isEmpty());
}

TEST_F(FunctionDialogsBuild, AskingForTheBuildAgainWhileABoxIsOpenIsRefused)
{
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal preview" : "modeless preview");
        Ui.InputCalls.clear();
        auto r = AskingReport(QStringLiteral("INPUT('Name?', 'abc')"));
        r->FModalPreview = modal;
        r->FCanRebuild = true;
        Ui.InputAnswer = true;
        Ui.InputText = QStringLiteral("xyz");
        // While the box is open the user refreshes the preview and the
        // program asks for the report again: nothing starts a second build.
        bool refusedInside = false;
        QPointer<TDQPreviewForm> form;
        Ui.InputAction = [&] {
            form = PreviewOf(*r);
            if (form)
                form->Viewer()->RefreshReport();
            refusedInside = !r->PrepareReport();
            r->ShowReport();
        };
        // A modal preview is closed once its build is over, so that
        // ShowReport returns.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (TDQPreviewForm *f = PreviewOf(*r); f && !r->Busy() && !Ui.InputCalls.isEmpty())
                f->close();
        });
        if (modal)
            closer.start(5);
        r->ShowReport();
        while (r->TimerPending() || r->Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        closer.stop();
        Ui.InputAction = nullptr;
        EXPECT_TRUE(refusedInside);
        EXPECT_EQ(Ui.InputCalls.size(), 1);
        EXPECT_FALSE(r->ErrorFlag) << r->ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpTexts(*r, QStringLiteral("t")), QStringLiteral("xyz"));
        if (form)
            form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FunctionDialogsBuild, TheRealInputBoxAnswersTheBuildAndKeepsThePreviewOut)
{
    // The program's own input box, driven through its event loop: a click
    // on the preview's refresh arrives while it is open.
    IDQInputBoxes *fake = DQSetInputBoxes(nullptr);
    auto r = AskingReport(QStringLiteral("INPUT('Name?', 'abc')"));
    r->FModalPreview = false;
    r->FCanRebuild = true;
    int boxes = 0;
    QString caption, label, initial;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("seen").toBool())
            return;
        box->setProperty("seen", true);
        ++boxes;
        caption = box->windowTitle();
        label = box->labelText();
        initial = box->textValue();
        if (TDQPreviewForm *form = PreviewOf(*r))
            form->Viewer()->RefreshReport();
        box->setTextValue(QStringLiteral("typed"));
        box->accept();
    });
    answerer.start(5);
    r->ShowReport();
    while (r->TimerPending() || r->Busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    answerer.stop();
    DQSetInputBoxes(fake);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, QString());
    EXPECT_EQ(label, QStringLiteral("Name?"));
    EXPECT_EQ(initial, QStringLiteral("abc"));
    EXPECT_FALSE(r->ErrorFlag) << r->ErrorMsg.toStdString();
    EXPECT_EQ(templateparts::DumpTexts(*r, QStringLiteral("t")), QStringLiteral("typed"));
    QPointer<TDQPreviewForm> form = PreviewOf(*r);
    if (form)
        form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

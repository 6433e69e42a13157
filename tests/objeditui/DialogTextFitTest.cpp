// The object, report, dictionary and expression dialogs are laid out, not
// placed: each opens at its usual size, shows every text whole at the
// dialog font and at a larger one (growing instead of cutting), gives the
// room of a larger window to its main area, and keeps its Tab order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/core/Settings.h"
#include "report/engine/DQReport.h"
#include "report/model/AddIns.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FindReplaceForm.h"
#include "report/objeditui/FormatEditor.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/MemoEditor.h"
#include "report/objeditui/PictureEditor.h"
#include "report/objeditui/ReportDataForm.h"
#include "report/objeditui/ReportDialogs.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TextFit.h"

namespace {

struct TTextFitCase
{
    const char *Name;
    QSize Drawn;
    // Makes the dialog (non-modal) on the report and shows the page meant.
    std::function<std::unique_ptr<QWidget>(TDQReport &)> Open;
};

std::unique_ptr<QWidget> OpenDictionaryTab(TDQReport &Report, int Tab)
{
    auto form = std::make_unique<TDQDictionaryForm>(&Report);
    form->Pages()->setCurrentIndex(Tab);
    return form;
}

std::unique_ptr<QWidget> OpenBuilderPage(TDQReport &Report, int Page)
{
    auto form = std::make_unique<TDQFormExpressionBuilder>(false, &Report);
    if (Page == 4) {
        // The argument page of a function with a text and a band argument.
        const auto found = form->Functions()->findItems(QStringLiteral("PAIR"), Qt::MatchExactly);
        if (!found.isEmpty())
            form->Functions()->setCurrentItem(found.first());
        form->FunctionContinue();
    } else {
        form->ShowPage(Page);
    }
    return form;
}

} // namespace

TEST(DialogTextFit, PagesKeepTheirSizeAndCutNoTextAtALargerFont)
{
    TFakeUi ui;
    templateparts::OnePageReport r;
    templateparts::AddBand<TDQBandMasterData>(r.Page, "MasterData1", 20);
    r.Report.FunctionLibrary()->AddFunctionDesc(QStringLiteral("PAIR"), QStringLiteral("Test"),
                                                QStringLiteral("PAIR(a, b)|a text and a band"), QStringLiteral("SC"));
    const TTextFitCase cases[] = {
        {"dictionary variables", {560, 436}, [](TDQReport &R) { return OpenDictionaryTab(R, 0); }},
        {"dictionary aliases", {560, 436}, [](TDQReport &R) { return OpenDictionaryTab(R, 1); }},
        {"dictionary styles", {560, 436}, [](TDQReport &R) { return OpenDictionaryTab(R, 2); }},
        {"report data", {281, 305},
         [](TDQReport &R) {
             auto form = std::make_unique<TDQEditorReportDataForm>();
             form->Load(&R, QString());
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"highlight", {262, 330}, [](TDQReport &) { return std::unique_ptr<QWidget>(new TDQHighlightForm); }},
        {"builder expression", {452, 300}, [](TDQReport &R) { return OpenBuilderPage(R, 0); }},
        {"builder data field", {452, 300}, [](TDQReport &R) { return OpenBuilderPage(R, 1); }},
        {"builder variable", {452, 300}, [](TDQReport &R) { return OpenBuilderPage(R, 2); }},
        {"builder function", {452, 300}, [](TDQReport &R) { return OpenBuilderPage(R, 3); }},
        {"builder arguments", {452, 300}, [](TDQReport &R) { return OpenBuilderPage(R, 4); }},
    };
    for (const bool larger : {false, true}) {
        for (const TTextFitCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (larger ? " at a larger font" : " at the dialog font"));
            std::unique_ptr<QWidget> dialog = c.Open(r.Report);
            if (larger)
                DQEnlargeFont(dialog.get(), 4);
            const QStringList cut = DQCutTexts(dialog.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
            if (larger) {
                EXPECT_GE(dialog->width(), c.Drawn.width());
                EXPECT_GE(dialog->height(), c.Drawn.height());
            } else {
                EXPECT_EQ(dialog->size(), c.Drawn);
            }
            dialog->close();
        }
    }
}

namespace {

// The text editor keeps its word-wrap setting in a registry of the test's
// own.
struct TFitRegistry
{
    QTemporaryDir Dir;
    TFitRegistry() { SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini"))); }
    ~TFitRegistry() { SetRegistryFileName(QString()); }
};

struct TFitCase
{
    const char *Name;
    QSize Size;  // the size it opens at; invalid: worked out from its texts
    std::function<std::unique_ptr<QWidget>()> Make;
};

template <class T, class... A> std::function<std::unique_ptr<QWidget>()> FitMake(A... Args)
{
    return [=] { return std::unique_ptr<QWidget>(new T(Args...)); };
}

const TFitCase GFitCases[] = {
    {"band data source", QSize(340, 250), FitMake<TDQBandEditorForm>()},
    {"group header", QSize(330, 220), FitMake<TDQGroupEditorForm>()},
    {"aggregate", QSize(420, 380), FitMake<TDQCalcMemoEditorForm>()},
    {"display format", QSize(380, 262), FitMake<TDQDisplayFormatForm>()},
    {"text editor", QSize(520, 360),
     [] {
         auto memo = std::make_unique<TDQEditorForm>();
         memo->SetTagBarVisible(true);
         return std::unique_ptr<QWidget>(std::move(memo));
     }},
    {"picture", QSize(357, 306), FitMake<TDQPictureEditorForm>()},
    {"string list", QSize(431, 279), FitMake<TDQStringsEditorDlg>()},
    {"find and replace", QSize(520, 330), FitMake<TDQFindReplaceForm>(static_cast<IDQFindReplaceHost *>(nullptr))},
    {"frame", QSize(), FitMake<TDQFormFrameProp>()},
    {"report information", QSize(360, 270), FitMake<TDQReportProperty>()},
    {"field chooser", QSize(), FitMake<TDQFieldsForm>(static_cast<TDQDictionary *>(nullptr), QString())},
    {"save as template", QSize(360, 230), FitMake<TDQTemplNewForm>()},
    {"about", QSize(), FitMake<TDQFormAbout>()},
};

} // namespace

TEST(DialogTextFit, EveryTextShowsWholeAtTheDialogFontAndALargerOne)
{
    TFitRegistry registry;
    TFakeUi ui;
    for (const TFitCase &c : GFitCases) {
        SCOPED_TRACE(c.Name);
        QSize usual;
        qreal usualPoints = 0;
        {
            std::unique_ptr<QWidget> w = c.Make();
            const QStringList cut = DQCutTexts(w.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
            usual = w->size();
            usualPoints = w->font().pointSizeF();
            // Its usual size, unless the controls at their least need more
            // (the style's smallest push button is wider than the old 75).
            if (c.Size.isValid()) {
                EXPECT_EQ(usual, c.Size.expandedTo(w->minimumSizeHint())) << "opens at its usual size";
            }
        }
        {
            std::unique_ptr<QWidget> w = c.Make();
            DQEnlargeFont(w.get(), 4);
            ASSERT_GT(w->font().pointSizeF(), usualPoints);
            const QStringList cut = DQCutTexts(w.get());
            EXPECT_TRUE(cut.isEmpty()) << "at a larger font:\n" << cut.join(u'\n').toStdString();
            EXPECT_GE(w->width(), usual.width()) << "a larger font never shrinks it";
            EXPECT_GE(w->height(), usual.height()) << "a larger font never shrinks it";
        }
    }
}

// A larger window gives its room to the text of the text editor, to the
// picture of the picture editor and to the lines of the string-list editor:
// from one larger size to the next, the main area grows by all the window
// grows by.
TEST(DialogTextFit, TheMainAreaTakesTheRoomOfALargerWindow)
{
    TFitRegistry registry;
    TFakeUi ui;
    TDQEditorForm memo;
    TDQPictureEditorForm picture;
    TDQStringsEditorDlg strings;
    const struct
    {
        const char *Name;
        QWidget *Window, *Area;
    } cases[] = {
        {"text editor", &memo, memo.Edit()},
        {"picture", &picture, picture.PaintBox()},
        {"string list", &strings, strings.Memo()},
    };
    const QSize more(200, 120);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Window->show();
        c.Window->resize(c.Window->size() + more);
        QApplication::processEvents();
        const QSize before = c.Area->size();
        c.Window->resize(c.Window->size() + more);
        QApplication::processEvents();
        EXPECT_EQ(c.Area->size(), before + more);
        c.Window->hide();
    }
}

namespace {

// The controls Tab reaches in order from the window: each by its object
// name, else by its text (labels and the viewports of lists left out).
QStringList FitTabOrder(QWidget *Window)
{
    QStringList out;
    for (QWidget *w = Window->nextInFocusChain(); w && w != Window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        QString name = w->objectName();
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && name.isEmpty())
            name = b->text();
        if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")))
            out << name;
    }
    return out;
}

} // namespace

// Laying the controls out kept the order Tab visits them in.
TEST(DialogTextFit, TabFollowsTheControlsInTheirOrder)
{
    TFakeUi ui;
    TDQCalcMemoEditorForm calc;
    EXPECT_EQ(FitTabOrder(&calc),
              (QStringList{"合计(SUM)", "计数(COUNT)", "平均值(AVG)", "最大值(MAX)", "最小值(MIN)", "自定义", "BandList",
                           "GroupCombo", "FilterEdit", "...", "ResetAfterPrintCheck", "CalcNoVisibleCheck",
                           "InitialValueEdit", "...", "AggregateValueEdit", "...", "btnOK", "btnCancel"}));
    TDQFindReplaceForm find(nullptr);
    EXPECT_EQ(FitTabOrder(&find),
              (QStringList{"SearchCombo", "ReplaceCombo", "MatchCaseCheck", "InMemoCheck", "SearchButton", "ReplaceButton",
                           "StopButton", "ReplaceAllButton", "CloseButton", "ResultList"}));
    TDQBandEditorForm band;
    EXPECT_EQ(FitTabOrder(&band), (QStringList{"SourceList", "CountEdit", "btnOK", "btnCancel"}));
    TDQReportProperty info;
    EXPECT_EQ(FitTabOrder(&info), (QStringList{"TitleEdit", "AuthorEdit", "CompanyEdit", "CopyRightEdit", "CommentEdit",
                                               "btnOK", "btnCancel"}));
}

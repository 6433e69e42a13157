// The dictionary, report data, highlight and expression builder dialogs
// are laid out: every page opens at its drawn size at the dialog font, and
// at a larger font it grows instead of cutting a text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>

#include "report/engine/DQReport.h"
#include "report/model/AddIns.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/ReportDataForm.h"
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

// The dialogs take the string table's font, whose size the larger
// application font does not reach: their own font grows by as much.
void EnlargeDialogFont(QWidget *Dialog, int Points)
{
    QFont font = Dialog->font();
    font.setPointSizeF(font.pointSizeF() + Points);
    Dialog->setFont(font);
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
        std::optional<TDQLargerFont> font;
        if (larger)
            font.emplace();
        for (const TTextFitCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (larger ? " at a larger font" : " at the dialog font"));
            std::unique_ptr<QWidget> dialog = c.Open(r.Report);
            if (larger)
                EnlargeDialogFont(dialog.get(), 4);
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

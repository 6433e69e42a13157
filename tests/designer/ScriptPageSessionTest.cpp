// The session's script page: the text it loads, the event procedures the
// inspector asks for, the preview's jump to a failing script line, new
// reports and recent files that are gone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Object.h"
#include "report/engine/Dictionary.h"
#include "report/model/Variables.h"
#include "report/designer/CodeGenerator.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// Drives a design session through a window that records what it is told, and compares those
// records with the session's own state. The fixture's SetUp installs this window after the base
// set-up; the session then owns it and the fixture keeps plain pointers. Tests call Start first,
// then edit the script or select a tab, since script commands depend on the active tab. Prompts
// supplies answers to questions and file choices, and the Dialogs callbacks take the place of the
// field, expression and new-report dialogs. The checks of field texts and error lines call plain
// functions and need no started session.
class TScriptPageTestWindow : public TDesignerTestWindow
{
public:
    void ShowScriptText() override { ++TextShown; }
    void ShowScriptCaret(int Position) override { Caret = Position; }
    void ShowScriptError(const QString &Text) override { Error = Text; }
    void ShowRecentFiles(const QStringList &Files) override { Recent = Files; }
    void InsertScriptText(const QString &Text) override { Inserted << Text; }
    QStringList Inserted;
    // The caret starts at -1 so that a reported position 0 can be told from no report.
    int TextShown = 0, Caret = -1;
    QString Error;
    QStringList Recent;
};

class DesignerScriptPage : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        auto window = std::make_unique<TScriptPageTestWindow>();
        // Both pointers are taken before the move empties the unique_ptr. The base fixture's
        // Window is redirected as well, because it would otherwise still point to the window being
        // replaced.
        ScriptWindow = window.get();
        Window = window.get();
        Session->SetWindow(std::move(window));
    }
    QStringList ScriptLines()
    {
        QStringList out;
        for (int i = 0; i < Session->GetEditorScript()->Count(); ++i)
            out << Session->GetEditorScript()->Strings(i);
        return out;
    }
    TScriptPageTestWindow *ScriptWindow = nullptr;
    QTemporaryDir Dir;
};

} // namespace

TEST_F(DesignerScriptPage, EmptyScriptShowsTheSkeletonAndOneBlankLineStays)
{
    Session->Start();
    // An empty script is replaced by this skeleton on loading; the other tests rely on its Main
    // and on its closing line.
    EXPECT_EQ(ScriptLines(), (QStringList{"unit Report;", "", "interface", "", "implementation", "", "procedure Main;",
                                          "begin", "", "end;", "", "end."}));
    EXPECT_GT(ScriptWindow->TextShown, 0);
    // A lone line break is one blank line and not an empty script, so no skeleton is put in its
    // place.
    Session->SetEditorScriptText(QStringLiteral("\r\n"));
    EXPECT_EQ(ScriptLines(), QStringList{QString()});
    // Typing keeps what was typed, even nothing.
    Session->ScriptEdited(QString());
    // ScriptEdited takes the text literally: an empty text gives no lines at all, where loading
    // one would give the skeleton.
    EXPECT_TRUE(ScriptLines().isEmpty());
    EXPECT_TRUE(Session->GetModified());
}

TEST_F(DesignerScriptPage, EventProceduresAreDefinedFoundRenamedAndListed)
{
    Session->Start();
    EXPECT_FALSE(Session->FunctionExists(QStringLiteral("Memo1OnBeforePrint")));
    EXPECT_TRUE(Session->DefineMethod(QStringLiteral("Memo1OnBeforePrint"),
                                      QStringLiteral("procedure Memo1OnBeforePrint(Sender: TObject);")));
    EXPECT_TRUE(Session->FunctionExists(QStringLiteral("Memo1OnBeforePrint")));
    // Kept for comparison, as the second definition passes a different header: the name alone
    // decides that the procedure exists, and the new header is ignored.
    const QString before = Session->GetEditorScriptText();
    // Defining it again changes nothing and still answers true.
    EXPECT_TRUE(Session->DefineMethod(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("procedure X;")));
    EXPECT_EQ(Session->GetEditorScriptText(), before);
    // The procedure stands before Main and the unit still compiles.
    const QStringList lines = ScriptLines();
    EXPECT_LT(lines.indexOf(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TObject);")),
              lines.indexOf(QStringLiteral("procedure Main;")));
    EXPECT_EQ(lines.last(), QStringLiteral("end."));

    TStringList methods;
    // Lists the procedures that suit a notify event. Main is in the script too but has no Sender
    // parameter, and it is not listed.
    Session->GetMethodsList(TypeInfoNotifyEvent(), &methods);
    EXPECT_EQ(methods.Text(), QStringLiteral("Memo1OnBeforePrint\r\n"));

    // Going to it from a page tab shows the script page with the caret on
    // the body's line.
    Session->SelectTab(2);
    Session->GotoMethod(QStringLiteral("Memo1OnBeforePrint"));
    EXPECT_EQ(Session->ActiveTab(), 0);
    // The header is followed by begin and then by the blank body line, hence the 2.
    const int bodyLine = int(lines.indexOf(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TObject);"))) + 2;
    int expected = 0;
    // The caret is an offset into the whole text, so each earlier line counts its length plus 2
    // for the carriage return and line feed.
    for (int i = 0; i < bodyLine; ++i)
        expected += int(lines[i].size()) + 2;
    EXPECT_EQ(ScriptWindow->Caret, expected);

    Session->RenameMethod(QStringLiteral("Memo1OnBeforePrint"), QStringLiteral("Memo1Print"));
    EXPECT_TRUE(Session->FunctionExists(QStringLiteral("Memo1Print")));
    EXPECT_FALSE(Session->FunctionExists(QStringLiteral("Memo1OnBeforePrint")));
}

TEST_F(DesignerScriptPage, FieldTextsDoubleQuotesAndDropBrackets)
{
    // The result is a Pascal string literal, in which a single quote has to be doubled. Brackets
    // are optional in the input and give the same text either way.
    const struct
    {
        const char *Field, *Text;
    } cases[] = {{"[Customers.Name]", "GetValue('Customers.Name')"},
                 {"Customers.Name", "GetValue('Customers.Name')"},
                 {"[O'Brien.Name]", "GetValue('O''Brien.Name')"}};
    for (const auto &c : cases)
        EXPECT_EQ(TDQDesignSession::ScriptFieldText(QString::fromUtf8(c.Field)), QString::fromUtf8(c.Text));
}

TEST_F(DesignerScriptPage, PreviewOfAFailingScriptJumpsToTheFailingLine)
{
    Session->Start();
    Session->SelectTab(2);
    Session->ScriptEdited(QStringLiteral("var x: Integer;\r\nbegin\r\n  x := 1;\r\n  NoSuchRoutine(x);\r\nend."));
    Session->PreviewReport();
    EXPECT_EQ(Session->ActiveTab(), 0);
    EXPECT_FALSE(Session->ScriptError().isEmpty());
    EXPECT_EQ(ScriptWindow->Error, Session->ScriptError());
    // The prefix is removed before the message is shown.
    EXPECT_FALSE(Session->ScriptError().startsWith(QStringLiteral("Script Error:")));
    // Line 4 starts after the first three lines and their line breaks.
    EXPECT_EQ(ScriptWindow->Caret, QStringLiteral("var x: Integer;begin  x := 1;").size() + 6)
        << Session->ScriptError().toStdString();
    EXPECT_EQ(Session->GetEditorScriptPos(), ScriptWindow->Caret);
    // The designer is back in its designing state, on the same report.
    EXPECT_EQ(Report->FDocMode, dqdmDesigning);
    EXPECT_FALSE(Session->Busy());
    EXPECT_FALSE(Session->InspectorBusy());

    // A good script clears the message.
    Session->ScriptEdited(QStringLiteral("begin\r\nend."));
    Session->PreviewReport();
    EXPECT_TRUE(Session->ScriptError().isEmpty());
    EXPECT_TRUE(ScriptWindow->Error.isEmpty());
}

TEST(DesignerScriptErrors, TheLineNumberIsReadAfterOnLine)
{
    // In the first message the leading 5 is not taken for the line; the number after "on line"
    // counts. Words, a missing number and 0 all give -1, since lines are counted from one.
    const struct
    {
        const char *Message;
        int Line;
    } cases[] = {{"Script Error:\r\n5: Error in unit 'Report' on line 12 : Unknown", 12},
                 {"Script Error: on line 3:x", 3},
                 {"Script Error: on line twelve: x", -1},
                 {"Script Error: on line : x", -1},
                 {"Script Error: something failed", -1},
                 {"Script Error: on line 0: x", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(DQScriptErrorLine(QString::fromUtf8(c.Message)), c.Line) << c.Message;
}

TEST_F(DesignerScriptPage, BlankReportReplacesTheReportWithOneThatIsUntitled)
{
    Session->Start();
    Session->ScriptEdited(QStringLiteral("begin\r\nend."));
    // The edited script makes the session ask first. Cancel has to leave the report alone, while
    // No gives up the edits and goes on.
    Prompts.Answer = dqanCancel;
    Session->BlankReport();
    EXPECT_EQ(Report->Pages()->Count(), 4); // cancelled: unchanged
    Prompts.Answer = dqanNo;
    Session->BlankReport();
    EXPECT_EQ(Report->Pages()->Count(), 2); // the data page and one page
    EXPECT_FALSE(Session->GetModified());
    EXPECT_TRUE(Session->Untitled());
    EXPECT_EQ(ScriptLines().first(), QStringLiteral("unit Report;"));
    // Index 0 is the data page, so the new report opens on its first ordinary page.
    EXPECT_EQ(Session->CurPage(), 1);
}

TEST_F(DesignerScriptPage, NewReportDialogTemplateAndCancel)
{
    Session->Start();
    const QString file = Dir.filePath(QStringLiteral("one.dqt"));
    // The page carries this name only while the template is saved. It is renamed right after, so
    // finding the name at the end proves that the page came from the file.
    Page1->SetName(QStringLiteral("TemplatePage"));
    Report->SaveTemplate(file, nullptr, nullptr);
    Page1->SetName(QStringLiteral("Other"));
    bool answer = false;
    TDQNewReportChoice choice;
    // The callback captures the answer and the choice by reference, so changing them later steers
    // the next call without installing it again.
    Session->Dialogs.NewReport = [&](TDQReport *, TDQNewReportChoice &Choice) {
        Choice = choice;
        return answer;
    };
    // The answer is still false here, which stands for a cancelled dialog and must leave the four
    // pages.
    Session->NewReportFromDialog();
    EXPECT_EQ(Report->Pages()->Count(), 4);
    answer = true;
    choice.Kind = TDQNewReportChoice::Template;
    choice.TemplateFile = file;
    Session->NewReportFromDialog();
    EXPECT_TRUE(Session->Untitled());
    EXPECT_FALSE(Session->GetModified());
    // Undo steps of the previous report must not survive, as they would apply to objects that are
    // gone.
    EXPECT_EQ(Session->History().UndoCount(), 0);
    bool found = false;
    for (int i = 0; i < Report->Pages()->Count(); ++i)
        found = found || Report->Pages()->Pages(i)->Name() == QStringLiteral("TemplatePage");
    EXPECT_TRUE(found);
}

TEST_F(DesignerScriptPage, RecentFilesAreAbsoluteAndAMissingOneDoesNothing)
{
    Session->Start();
    const QString kept = Dir.filePath(QStringLiteral("kept.dqf"));
    Report->SaveToFile(kept);
    const QString gone = Dir.filePath(QStringLiteral("gone.dqf"));
    // The bare name below is resolved against the current folder, which is how it becomes the
    // absolute path expected in the list.
    QDir::setCurrent(Dir.path());
    Session->SetOpenFileMenuItems(QStringLiteral("gone.dqf"));
    Session->SetOpenFileMenuItems(kept);
    // The file added last comes first, so the missing one is at index 1.
    EXPECT_EQ(Session->OpenFiles(), (QStringList{kept, gone}));
    // The window gets at most the first four names; with two in the list it gets both.
    EXPECT_EQ(ScriptWindow->Recent, Session->OpenFiles().mid(0, 4));

    // No question, no message; the list and the open report stay.
    const QString before = Session->CurDocName();
    Session->OpenRecentFile(1);
    EXPECT_TRUE(Prompts.Questions.isEmpty());
    EXPECT_TRUE(Prompts.Errors.isEmpty());
    EXPECT_EQ(Session->OpenFiles(), (QStringList{kept, gone}));
    EXPECT_EQ(Session->CurDocName(), before);

    // An existing file opens and goes to the top.
    Session->OpenRecentFile(0);
    EXPECT_EQ(Session->CurDocName(), kept);
    EXPECT_TRUE(Prompts.Errors.isEmpty());
}

TEST_F(DesignerScriptPage, FieldsAndExpressionsGoIntoTheScriptOnlyOnTheScriptTab)
{
    Session->Start();
    QString chosen;
    // Returns true even for an empty field, so the refusal below comes from the empty text and not
    // from a cancelled dialog.
    Session->Dialogs.FieldChooser = [&](QString &Field, bool &, bool &) {
        Field = chosen;
        return true;
    };
    Session->Dialogs.ExpressionBuilder = [](QString &Text) {
        Text = QStringLiteral("1 + 2");
        return true;
    };
    Session->SelectTab(0);
    chosen = QStringLiteral("O'Brien.Name");
    EXPECT_TRUE(Session->InsertScriptField());
    chosen.clear(); // an empty choice inserts nothing
    EXPECT_FALSE(Session->InsertScriptField());
    EXPECT_TRUE(Session->InsertScriptExpression());
    // Three calls leave two entries: the field arrives wrapped in GetValue with its quote doubled,
    // the expression as it is.
    EXPECT_EQ(ScriptWindow->Inserted, (QStringList{"GetValue('O''Brien.Name')", "1 + 2"}));
    Session->SelectTab(2);
    chosen = QStringLiteral("T.F");
    // On a page tab the same command is refused although the chooser has a valid field, and the
    // count of insertions stays at 2.
    EXPECT_FALSE(Session->InsertScriptField());
    EXPECT_EQ(ScriptWindow->Inserted.size(), 2);
}

TEST_F(DesignerScriptPage, DictionaryExportImportAndMerge)
{
    Session->Start();
    Report->Dictionary()->Variables()->Add(QStringLiteral("Total"), Variant(5));
    Prompts.SaveAnswer = Dir.filePath(QStringLiteral("vars.txt"));
    ASSERT_TRUE(Session->ExportDictionary());
    const QString file = Dir.filePath(QStringLiteral("vars.dqd"));
    ASSERT_TRUE(QFile::exists(file)); // the extension becomes .dqd
    // Total is removed, so it can only come back from the file; Other is not in the file and shows
    // whether existing variables survive.
    Report->Dictionary()->Variables()->Clear();
    Report->Dictionary()->Variables()->Add(QStringLiteral("Other"), Variant(1));
    Prompts.OpenAnswer = file;
    // With true the file is merged into the dictionary and Other stays. With false, below, the
    // file replaces the contents and Other is gone.
    ASSERT_TRUE(Session->ImportDictionary(true));
    EXPECT_GE(Report->Dictionary()->Variables()->IndexOf(QStringLiteral("Other")), 0);
    EXPECT_GE(Report->Dictionary()->Variables()->IndexOf(QStringLiteral("Total")), 0);
    ASSERT_TRUE(Session->ImportDictionary(false));
    EXPECT_LT(Report->Dictionary()->Variables()->IndexOf(QStringLiteral("Other")), 0);
    EXPECT_GE(Report->Dictionary()->Variables()->IndexOf(QStringLiteral("Total")), 0);
    // A file that is not there changes nothing and says nothing.
    Prompts.OpenAnswer = Dir.filePath(QStringLiteral("none.dqd"));
    EXPECT_FALSE(Session->ImportDictionary(false));
    EXPECT_TRUE(Prompts.Errors.isEmpty());
}

TEST_F(DesignerScriptPage, FieldButtonOnAPageFillsTheSelectedTextObjects)
{
    auto *band = templateparts::AddBand<TDQBandMasterData>(Page1, QStringLiteral("Data"), 0, 10);
    TDQMemoView *a = templateparts::AddMemo(Page1, band, QStringLiteral("A"), QStringLiteral("old"));
    TDQMemoView *b = templateparts::AddMemo(Page1, band, QStringLiteral("B"), QStringLiteral("old"), 40);
    Session->Start();
    Session->SelectTab(2); // Page1
    QString chosen = QStringLiteral("T.F");
    Session->Dialogs.FieldChooser = [&](QString &Field, bool &, bool &) {
        Field = chosen;
        return true;
    };
    // The band is selected along with A to show that a selection may hold objects without text. B
    // stays unselected and must keep its old text.
    Session->SelectByNames({QStringLiteral("A"), QStringLiteral("Data")});
    ASSERT_TRUE(Session->InsertIntoSelection(false));
    // The field replaces the old text in brackets, and the string list ends its line with a line
    // break when read as one text.
    EXPECT_EQ(a->Memo()->Text(), QStringLiteral("[T.F]\r\n"));
    EXPECT_TRUE(a->GetDBFieldOnly());
    EXPECT_EQ(b->Memo()->Text(), QStringLiteral("old\r\n"));
    // The whole insertion is a single undo step; the refused empty choice below must not add
    // another.
    EXPECT_EQ(Session->History().UndoCount(), 1);
    EXPECT_TRUE(Session->GetModified());
    // An empty choice changes nothing.
    chosen.clear();
    EXPECT_FALSE(Session->InsertIntoSelection(false));
    EXPECT_EQ(Session->History().UndoCount(), 1);
}

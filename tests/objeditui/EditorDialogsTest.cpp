// The object editor dialogs run as a person would: each is opened modally
// and answered by a step that runs once it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "platform/core/Settings.h"
#include "report/engine/CalcMemoView.h"
#include "report/objedit/MemoCompose.h"
#include "report/objeditui/BandEditors.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/objeditui/FindReplaceForm.h"
#include "report/objeditui/FormatEditor.h"
#include "report/objeditui/HighlightEditor.h"
#include "report/objeditui/MemoEditor.h"
#include "tests/support/FakeDesigner.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

namespace {

// Runs Step on the modal dialog once it is up (the dialog is the active
// modal window then).
void OnEditorShown(std::function<void(TDQForm *)> Step)
{
    // A zero timer fires only when an event loop runs, and here that is the loop of the modal
    // dialog. So this is called before the line that opens the dialog, once per opening. Step is
    // copied into the lambda because this function has returned long before it runs.
    QTimer::singleShot(0, [Step] {
        // A cast of a null pointer gives null, so a missing modal window and one of another class
        // both end at the assertion below. Steps then use static_cast, relying on the test to open
        // the dialog they name.
        auto *form = dynamic_cast<TDQForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Step(form);
    });
}

// A registry of the test's own, so the text editor's word-wrap setting
// never reaches the user's.
struct TEditorRegistry
{
    // The destructor body runs before members are destroyed, so the registry file name is changed
    // while this directory still exists.
    QTemporaryDir Dir;
    // Tests declare this before their forms: the file name is set before a form can read its
    // settings, and the forms are destroyed before it is changed again.
    TEditorRegistry() { SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini"))); }
    ~TEditorRegistry() { SetRegistryFileName(QString()); }
};

// A report page with a master band, a group header, a calculated text and
// two text objects.
struct TEditorTemplate
{
    // Members are initialised in the order they are declared: the page needs the report, the bands
    // need the page and the memo needs its band. Keep that order when adding one.
    TDQReport Report;
    TDQReportPage *Page = templateparts::AddPage(Report);
    TDQBandMasterData *Master = templateparts::AddBand<TDQBandMasterData>(Page, "MasterData1", 20);
    TDQBandGroupHeader *Group = templateparts::AddBand<TDQBandGroupHeader>(Page, "GroupHeader1", 5);
    TDQMemoView *Memo = templateparts::AddMemo(Page, Master, "Memo1", "[Price]");
    TDQCalcMemoView *Calc = templateparts::Add<TDQCalcMemoView>(Page, "Calc1", 40, 20, 20, 5);
};

} // namespace

// Builds one expression in three pieces, a variable, plain text and a function call, by calling
// the builder's methods directly; no modal loop is needed.
TEST(ExprBuilderDialog, PickersInsertTheirTexts)
{
    TEditorTemplate t;
    t.Report.FunctionLibrary()->AddFunctionDesc(QStringLiteral("PAIR"), QStringLiteral("Test"),
                                                QStringLiteral("PAIR(a, b)|two numbers"), QStringLiteral("NN"));
    TFakeUi ui;
    TDQFormExpressionBuilder b(false, &t.Report);
    b.SetExpression(QString());

    // The system folder is the last; its first variable is the page number.
    b.VariableFolders()->setCurrentRow(b.VariableFolders()->count() - 1);
    // Checked with ASSERT because item(0) is dereferenced next and would be null for an empty
    // list.
    ASSERT_GE(b.Variables()->count(), 10);
    EXPECT_EQ(b.Variables()->item(0)->text(), QStringLiteral("页#"));
    b.Variables()->setCurrentRow(0);
    // What is inserted is the variable's internal name, not the caption of its row: 页# gives
    // _DQ_Page.
    b.VariableOk();
    EXPECT_EQ(b.Edit()->toPlainText(), QStringLiteral("_DQ_Page"));

    b.InsertText(QStringLiteral(" + "));
    const auto found = b.Functions()->findItems(QStringLiteral("PAIR"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    b.Functions()->setCurrentItem(found.first());
    // Moves on to page 4, where PAIR gets one row for each of its two arguments.
    b.FunctionContinue();
    ASSERT_EQ(b.CurrentPage(), 4);
    ASSERT_EQ(b.ArgumentCount(), 2);
    // Arguments count from 0, so this fills the second one and leaves the first empty. The refusal
    // shows one message box and stays on page 4, and the entered "2" is still used by the
    // successful try below.
    b.SetArgument(1, QStringLiteral("2"));
    EXPECT_FALSE(b.FunctionArgumentsOk()) << "an empty first argument before a filled one";
    EXPECT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_EQ(b.CurrentPage(), 4);
    b.SetArgument(0, QStringLiteral("1"));
    EXPECT_TRUE(b.FunctionArgumentsOk());
    EXPECT_EQ(b.Edit()->toPlainText(), QStringLiteral("_DQ_Page + PAIR(1,2)"));
}

TEST(ExprBuilderDialog, OkGivesOneLineAndCancelNothing)
{
    TEditorTemplate t;
    TFakeUi ui;
    QString expr = QStringLiteral("[a] +\n[b]");
    // Queued first, because DQGetExpression does not return until the dialog has been answered.
    OnEditorShown([](TDQForm *f) { f->SetModalResult(mrOk); });
    EXPECT_TRUE(DQGetExpression(QString(), expr, nullptr, false, &t.Report));
    // The string is both input and result: the line break between "+" and "[b]" comes back as a
    // single space.
    EXPECT_EQ(expr, QStringLiteral("[a] + [b]"));

    OnEditorShown([](TDQForm *f) { f->SetModalResult(mrCancel); });
    EXPECT_FALSE(DQGetExpression(QString(), expr, nullptr, false, &t.Report));
    // The string still held "[a] + [b]" from the first run, so Cancel empties it. A caller that
    // wants to keep its old expression has to look at the return value or pass a copy.
    EXPECT_TRUE(expr.isEmpty());
}

TEST(ExprBuilderDialog, ValidateSaysWhetherAndWhere)
{
    TEditorTemplate t;
    TFakeUi ui;
    TDQFormExpressionBuilder b(false, &t.Report);
    b.SetExpression(QStringLiteral("1 + (2"));
    EXPECT_FALSE(b.Validate());
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    // The column counts from 1 and points at the bracket left open, not at the end of the text: in
    // "1 + (2" the bracket is the fifth character.
    EXPECT_TRUE(ui.BoxTexts[0].contains(QString::fromUtf8("第5列"))) << ui.BoxTexts[0].toStdString();
    b.SetExpression(QStringLiteral("1 + (2)"));
    EXPECT_TRUE(b.Validate());
    // The program's own messages are in its language.
    ASSERT_EQ(ui.BoxTexts.size(), 2);
    EXPECT_EQ(ui.BoxTexts[1], QString::fromUtf8("表达式正确。"));
    b.SetExpression(QString());
    EXPECT_FALSE(b.Validate());
    // BoxTexts gathers the messages of the whole test, so the third has index 2. value() gives an
    // empty string if there is no such entry, so a missing box fails the comparison without
    // reading past the end.
    EXPECT_EQ(ui.BoxTexts.value(2), QString::fromUtf8("表达式为空"));
}

TEST(FormatDialog, ExecuteAndRefusedInput)
{
    TFakeUi ui;
    TDQDisplayFormatForm f;
    // The controls are set before the dialog opens and the step only presses OK, so Execute has to
    // take them as they stand and not reset them on showing.
    f.Kinds()->setCurrentRow(1);
    f.Variants()->setCurrentRow(2);
    f.DecimalsEdit()->setText(QStringLiteral("2"));
    f.SeparatorEdit()->setText(QStringLiteral("."));
    OnEditorShown([](TDQForm *form) { form->SetModalResult(mrOk); });
    QString format;
    EXPECT_TRUE(f.Execute(format));
    EXPECT_EQ(format, QStringLiteral("N#,##0.##"));

    f.DecimalsEdit()->setText(QStringLiteral("19"));
    EXPECT_FALSE(f.Store());
    // Decimals go back to an accepted number first, so the second refusal can only come from the
    // separator. Each refusal adds one message box, two in all.
    f.DecimalsEdit()->setText(QStringLiteral("3"));
    f.SeparatorEdit()->setText(QStringLiteral("#"));
    EXPECT_FALSE(f.Store());
    EXPECT_EQ(ui.BoxTexts.size(), 2);

    OnEditorShown([](TDQForm *form) { form->SetModalResult(mrCancel); });
    EXPECT_FALSE(f.Execute(format));
    // As with the expression builder, Cancel clears the caller's string, which held N#,##0.##
    // until now.
    EXPECT_TRUE(format.isEmpty());
}

TEST(FormatDialog, ARestrictedObjectKeepsItsFormat)
{
    TEditorTemplate t;
    TFakeUi ui;
    t.Memo->SetRestrictions(TDQRestrictions{dqrtDontModify});
    TDQDisplayFormatForm f;
    OnEditorShown([](TDQForm *form) {
        auto *ff = static_cast<TDQDisplayFormatForm *>(form);
        // Another kind is chosen and confirmed, so an index still at 0 afterwards shows that OK
        // did not write to the restricted object.
        ff->Kinds()->setCurrentRow(2);
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->FormatFlag.FormatIndex1, 0);
}

TEST(MemoDialog, WordWrapStaysAsTheUserLeftIt)
{
    TEditorRegistry registry;
    TEditorTemplate t;
    TFakeUi ui;
    {
        // The inner block destroys this form before the next one is built, so the second form can
        // only learn the state from the registry file.
        TDQEditorForm f;
        EXPECT_TRUE(f.WordWrap()) << "default";
        f.SetWordWrap(false);
        // Two openings of the same form: the first must not put the default back for the second.
        // The wrap mode is checked too, so the flag and the text control cannot drift apart.
        for (int i = 0; i < 2; ++i) {
            OnEditorShown([](TDQForm *form) { form->SetModalResult(mrCancel); });
            f.ShowEditor(t.Memo);
            EXPECT_FALSE(f.WordWrap()) << "opening " << i + 1 << " keeps the state";
            EXPECT_EQ(f.Edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
        }
    }
    // This form is never shown, so the stored state has to be there without an opening.
    TDQEditorForm again;
    EXPECT_FALSE(again.WordWrap()) << "and the next run reads it back";
}

TEST(MemoDialog, OkWithoutChangeLeavesTheObjectAndTagsWork)
{
    TEditorRegistry registry;
    TEditorTemplate t;
    TFakeUi ui;
    // The flag serves as a marker: OK with the text untouched must leave it set, while the second
    // opening, which changes the text, must clear it.
    t.Memo->SetDBFieldOnly(true);
    TDQEditorForm f;
    OnEditorShown([](TDQForm *form) {
        auto *m = static_cast<TDQEditorForm *>(form);
        EXPECT_EQ(m->StatusText(), QStringLiteral("行:1列:1"));
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_TRUE(t.Memo->GetDBFieldOnly());

    OnEditorShown([](TDQForm *form) {
        auto *m = static_cast<TDQEditorForm *>(form);
        // textCursor() returns a copy, so moving it does nothing to the editor until setTextCursor
        // hands it back.
        QTextCursor c = m->Edit()->textCursor();
        c.movePosition(QTextCursor::End);
        m->Edit()->setTextCursor(c);
        // With the caret after "[Price]", the format goes inside the closing bracket, giving
        // "[Price #N##0.##]". The caret then stands before that bracket, which is why the bold
        // tags land inside it as well.
        m->InsertFormat(QStringLiteral("N##0.##"));
        m->InsertTag(dqmtBold);
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->Memo()->Strings(0), QStringLiteral("[Price #N##0.##<b></b>]"));
    EXPECT_FALSE(t.Memo->GetDBFieldOnly());
}

TEST(MemoDialog, ARestrictedObjectOpensReadOnly)
{
    TEditorRegistry registry;
    TEditorTemplate t;
    TFakeUi ui;
    t.Memo->SetRestrictions(TDQRestrictions{dqrtDontModify});
    TDQEditorForm f;
    OnEditorShown([](TDQForm *form) {
        auto *m = static_cast<TDQEditorForm *>(form);
        EXPECT_TRUE(m->Edit()->isReadOnly());
        // Read-only stops the user's typing but not setPlainText, so the editor really holds other
        // text when OK is pressed. The object keeping "[Price]" shows that nothing is written
        // back.
        m->Edit()->setPlainText(QStringLiteral("changed"));
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->Memo()->Strings(0), QStringLiteral("[Price]"));
}

TEST(BandDialog, RecordCountOfAtLeastOne)
{
    TEditorTemplate t;
    TFakeUi ui;
    // A number in place of a data set name is a record count: the dialog opens on row 1 with 20 in
    // the count field, and the accepted 7 is stored the same way.
    t.Master->SetDataSetName(QStringLiteral("20"));
    TDQBandEditorForm f;
    OnEditorShown([&ui](TDQForm *form) {
        auto *b = static_cast<TDQBandEditorForm *>(form);
        EXPECT_EQ(b->List()->currentRow(), 1);
        EXPECT_EQ(b->Count()->text(), QStringLiteral("20"));
        b->Count()->setText(QStringLiteral("0"));
        // A refused OK returns here with the dialog still open, so the same step can correct the
        // count and answer again. Without the second answer ShowEditor would not return.
        form->SetModalResult(mrOk);
        EXPECT_TRUE(form->isVisible()) << "refused, the dialog stays";
        EXPECT_EQ(ui.BoxTexts.size(), 1);
        b->Count()->setText(QStringLiteral("7"));
        form->SetModalResult(mrOk);
    });
    EXPECT_EQ(f.ShowEditor(t.Master), mrOk);
    EXPECT_EQ(t.Master->DataSetName(), QStringLiteral("7"));
}

TEST(GroupDialog, OutlineFollowsTheCheckBox)
{
    TEditorTemplate t;
    TFakeUi ui;
    TDQGroupEditorForm f;
    OnEditorShown([](TDQForm *form) {
        auto *g = static_cast<TDQGroupEditorForm *>(form);
        g->Condition()->setText(QStringLiteral("[City]"));
        // No outline text is entered; ticking the box makes the group condition its outline text
        // as well.
        g->Outline()->setChecked(true);
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Group);
    EXPECT_EQ(t.Group->GroupCondition(), QStringLiteral("[City]"));
    EXPECT_EQ(t.Group->OutlineText(), QStringLiteral("[City]"));
}

TEST(CalcDialog, UserCalculationValuesAreLoadedAndStored)
{
    TEditorTemplate t;
    TFakeUi ui;
    t.Calc->CalcOptions()->SetCalcType(dqdcUser);
    t.Calc->CalcOptions()->SetIntalizeValue(QStringLiteral("0"));
    t.Calc->CalcOptions()->SetAggregateValue(QStringLiteral("[Sum] + 1"));
    TDQCalcMemoEditorForm f;
    OnEditorShown([](TDQForm *form) {
        auto *c = static_cast<TDQCalcMemoEditorForm *>(form);
        EXPECT_TRUE(c->UserGroup()->isEnabled());
        EXPECT_EQ(c->InitialValue()->text(), QStringLiteral("0"));
        EXPECT_EQ(c->AggregateValue()->text(), QStringLiteral("[Sum] + 2"));
        c->AggregateValue()->setText(QStringLiteral("[Sum] * 2"));
        c->Bands()->setCurrentRow(1);
        form->SetModalResult(mrOk);
    });
    // Changed after the step was queued but before the dialog opens. The step runs inside
    // ShowEditor and so must see "+ 2"; the values are loaded at opening.
    t.Calc->CalcOptions()->SetAggregateValue(QStringLiteral("[Sum] + 2"));
    f.ShowEditor(t.Calc);
    EXPECT_EQ(t.Calc->CalcOptions()->AggregateValue(), QStringLiteral("[Sum] * 2"));
    // The initial value was not edited in the dialog and must survive the storing of its
    // neighbours.
    EXPECT_EQ(t.Calc->CalcOptions()->IntalizeValue(), QStringLiteral("0"));
    EXPECT_EQ(t.Calc->CalcOptions()->AggrBandName(), QStringLiteral("MasterData1"));
}

TEST(HighlightDialog, TransparentDisablesThePicker)
{
    TEditorTemplate t;
    TFakeUi ui;
    TDQHighlightForm f;
    OnEditorShown([](TDQForm *form) {
        auto *h = static_cast<TDQHighlightForm *>(form);
        EXPECT_TRUE(h->Transparent()->isChecked());
        EXPECT_FALSE(h->BackPicker()->isEnabled());
        // The picker must follow the choice at once, while the dialog is open, and not just at the
        // next opening.
        h->Other()->setChecked(true);
        EXPECT_TRUE(h->BackPicker()->isEnabled());
        h->SetBackColor(clYellow);
        h->Condition()->setText(QStringLiteral("[x] < 0"));
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->Highlight()->Color(), clYellow);
    EXPECT_EQ(t.Memo->Highlight()->Condition(), QStringLiteral("[x] < 0"));

    OnEditorShown([](TDQForm *form) {
        // Changes the control and then cancels: the yellow stored by the first opening has to
        // remain.
        static_cast<TDQHighlightForm *>(form)->Transparent()->setChecked(true);
        form->SetModalResult(mrCancel);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->Highlight()->Color(), clYellow) << "Cancel changes nothing";
}

TEST(MemoDialog, FontTagWritesAnUnnamedColourAsHex)
{
    TEditorRegistry registry;
    TEditorTemplate t;
    TFakeUi ui;
    ui.FontAnswer = true;
    ui.FontChosen.SetName(QStringLiteral("宋体"));
    ui.FontChosen.SetSize(12);
    // Three different bytes make a swapped order visible: red 12, green 34 and blue 56 must come
    // out as #123456. Name and size in the expected tag are those of the chosen font, colour and
    // charset those of the memo's own font.
    t.Memo->Font()->SetColor(RGB(0x12, 0x34, 0x56));
    t.Memo->SetMangeTag(true);
    TDQEditorForm f;
    OnEditorShown([](TDQForm *form) {
        auto *m = static_cast<TDQEditorForm *>(form);
        EXPECT_TRUE(m->TagBarVisible());
        // The font tag encloses the selection, so the whole text is selected to get the opening
        // tag before "[Price]" and the closing one after it.
        m->Edit()->selectAll();
        m->InsertFont();
        form->SetModalResult(mrOk);
    });
    f.ShowEditor(t.Memo);
    EXPECT_EQ(t.Memo->Memo()->Strings(0),
              QStringLiteral("<font face=\"宋体\" size=\"12\" charset=\"%1\" color=\"#123456\">[Price]</font>")
                  .arg(int(t.Memo->Font()->Charset())));
}

TEST(ExprBuilderDialog, UseTableNameGoesBackToTheDesigner)
{
    TEditorTemplate t;
    TFakeDesignerBase designer;
    designer.SetUseTableName(false);
    // The builder reaches the designer through this global pointer. It must stay set until the
    // builder is destroyed, and be cleared before the local designer goes away, or it would dangle
    // for the tests that follow.
    DQDesigner = &designer;
    {
        TDQFormExpressionBuilder b(false, &t.Report);
        EXPECT_FALSE(b.UseTableName()->isChecked());
        b.UseTableName()->setChecked(true);
    }
    EXPECT_TRUE(designer.UseTableName());
    DQDesigner = nullptr;
}

// The dialogs are laid out for their Chinese texts at the dialog font:
// the memo editor's buttons all lie inside the window (取消 last), and the
// frame editor's first row lies below its group's title.
TEST(EditorLayouts, ChineseTextsFit)
{
    TDQEditorForm memo;
    memo.show();
    // Lets the pending show and layout events run, so that the sizes read below are the final
    // ones.
    QCoreApplication::processEvents();
    QList<QToolButton *> buttons = memo.findChildren<QToolButton *>();
    ASSERT_FALSE(buttons.isEmpty());
    bool cancelSeen = false;
    for (QToolButton *b : buttons) {
        // Buttons hidden within the form are skipped, as their geometry need not have been laid
        // out.
        if (!b->isVisibleTo(&memo))
            continue;
        // A button's own position is relative to its parent, which may be a nested container, so
        // it is mapped to the window. QRect::right() is left + width - 1, hence the limit of width
        // - 1: in a window 600 wide the last column is 599.
        const QRect r(b->mapTo(&memo, QPoint(0, 0)), b->size());
        EXPECT_LE(r.right(), memo.width() - 1) << b->text().toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // Makes sure 取消 was among the buttons measured; the loop alone would pass if it were
        // missing or hidden.
        cancelSeen = cancelSeen || b->text() == QString::fromUtf8("取消");
    }
    EXPECT_TRUE(cancelSeen);

    TDQFormFrameProp frame;
    frame.show();
    QCoreApplication::processEvents();
    QGroupBox *sides = frame.SideCheck(0)->parentWidget() ? qobject_cast<QGroupBox *>(frame.SideCheck(0)->parentWidget())
                                                            : nullptr;
    ASSERT_NE(sides, nullptr);
    QStyleOptionGroupBox option;
    // initFrom fills in just the general widget state, so the title and the wanted part are set by
    // hand before the style can work out the title's rectangle.
    option.initFrom(sides);
    option.text = sides->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect label = sides->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, sides);
    for (int s = 0; s < 4; ++s) {
        // Both values are in the group box's coordinates, the check box being its direct child, so
        // they compare without mapping.
        EXPECT_GT(frame.SideCheck(s)->geometry().top(), label.bottom()) << s;
        EXPECT_GE(frame.SideCheck(s)->width(), frame.SideCheck(s)->sizeHint().width()) << s;
        EXPECT_GE(frame.DoubleCheck(s)->width(), frame.DoubleCheck(s)->sizeHint().width()) << s;
        EXPECT_TRUE(sides->rect().contains(frame.DoubleCheck(s)->geometry())) << s;
    }
}

// The "..." of an argument builds the argument inside the same dialog: a
// borderless builder over it, not a second window, whose OK fills the row.
TEST(ExprBuilderDialog, ArgumentIsBuiltInsideTheSameDialog)
{
    TEditorTemplate t;
    t.Report.FunctionLibrary()->AddFunctionDesc(QStringLiteral("PAIR"), QStringLiteral("Test"),
                                                QStringLiteral("PAIR(a, b)|two numbers"), QStringLiteral("NN"));
    TFakeUi ui;
    TDQFormExpressionBuilder b(false, &t.Report);
    // Shown without a modal loop of its own, so the builder opened later can be told apart from a
    // modal window.
    b.show();
    const auto found = b.Functions()->findItems(QStringLiteral("PAIR"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    b.Functions()->setCurrentItem(found.first());
    b.FunctionContinue();
    ASSERT_EQ(b.ArgumentCount(), 2);
    QPushButton *more = nullptr;
    // Takes the first "..." visible on the current page, which belongs to argument 0; the heading
    // checked below names it as the first argument.
    for (QPushButton *p : b.findChildren<QPushButton *>())
        if (p->text() == QStringLiteral("...") && p->isVisibleTo(&b) && !more)
            more = p;
    ASSERT_NE(more, nullptr);
    bool seen = false;
    // Queued before the click, because click() does not return until the inner builder has been
    // answered. OnEditorShown will not do here: the inner builder is not the active modal window.
    QTimer::singleShot(0, [&] {
        const QList<TDQFormExpressionBuilder *> nested = b.findChildren<TDQFormExpressionBuilder *>();
        ASSERT_EQ(nested.size(), 1);
        TDQFormExpressionBuilder *inner = nested.first();
        seen = true;
        EXPECT_FALSE(inner->isWindow());
        EXPECT_TRUE(inner->isVisible());
        EXPECT_EQ(inner->pos(), QPoint(0, 0));
        EXPECT_NE(QApplication::activeModalWidget(), inner);
        // Its heading names the argument and the function, and it covers
        // the argument rows under it (nothing of them shows through).
        QStringList labels;
        for (QLabel *l : inner->findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("第1个参数(PAIR)"))) << labels.join(u'|').toStdString();
        // Compares the inner builder drawn alone with the same area cut out of the whole dialog;
        // an argument row showing through would make them differ. Both are converted to one
        // format, since images of different formats do not compare equal.
        const QImage whole = b.grab().toImage(), own = inner->grab().toImage();
        const QRect area(inner->mapTo(&b, QPoint(0, 0)), inner->size());
        EXPECT_EQ(whole.copy(area).convertToFormat(QImage::Format_RGB32), own.convertToFormat(QImage::Format_RGB32));
        inner->InsertText(QStringLiteral("3 * 4"));
        inner->SetModalResult(mrOk);
    });
    more->click();
    EXPECT_TRUE(seen);
    // Back on the argument page, the first row now holds "3 * 4". Only the second is filled by
    // hand, and the texts are joined as they are, with a comma and no added brackets.
    EXPECT_EQ(b.CurrentPage(), 4);
    b.SetArgument(1, QStringLiteral("2"));
    EXPECT_TRUE(b.FunctionArgumentsOk());
    EXPECT_EQ(b.Edit()->toPlainText(), QStringLiteral("PAIR(3 * 4,2)"));
}

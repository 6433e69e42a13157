// The data-set filter dialog: rows to expression text, and the row editing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "report/ui/FilterDialog.h"

namespace {

// Each entry is the caption the user sees, the column name for the real filter, and a kind number.
// In the cases below kind 1 leaves a numeric value bare, while 0, 2 and 6 are quoted. The order
// matters too: the first entry becomes a new dialog's field, and index 1 is chosen as QTY further
// down.
const QList<TDQFilterField> Fields = {
    {QStringLiteral("姓名"), QStringLiteral("NAME"), 0},
    {QStringLiteral("数量"), QStringLiteral("QTY"), 1},
    {QStringLiteral("备注"), QStringLiteral("MEMO"), 6},
    {QStringLiteral("日期"), QStringLiteral("DAY"), 2},
};

// Logic, field, relation and value come first because each case gives them; the bracket cells
// default to empty. The initialiser puts them back into the member order of TDQFilterRow, left
// bracket first.
TDQFilterRow Row(const char *logic, const char *field, const char *relation, const char *value, const char *left = "",
                 const char *right = "")
{
    return TDQFilterRow{QString::fromUtf8(left),     QString::fromUtf8(logic), QString::fromUtf8(field),
                        QString::fromUtf8(relation), QString::fromUtf8(value), QString::fromUtf8(right)};
}

TEST(FilterText, RowsToExpression)
{
    // Real is the text for the data layer, Shown the same rows in the user's words. A row with an
    // empty value ends the expression, even if complete rows follow: "QTY > 9" is lost after an
    // empty second row. Bracket cells give up everything but their brackets, so "(x" and "y))"
    // around QTY > 1 make "((QTY > 1)))", and the counts are not balanced.
    const struct
    {
        const char *Name;
        QList<TDQFilterRow> Rows;
        const char *Real;
        const char *Shown;
    } cases[] = {
        {"QuoteDoubled", {Row("", "姓名", "等于", "O'Brien")}, "(NAME = 'O''Brien')", "(姓名 = 'O''Brien')"},
        {"SecondRowOr",
         {Row("", "姓名", "等于", "Li"), Row("或者", "数量", "大于", "5")},
         "(NAME = 'Li')  OR (QTY > 5)",
         "(姓名 = 'Li')  或者 (数量 > 5)"},
        {"FirstLogicIgnored", {Row("或者", "数量", "小于等于", "3")}, "(QTY <= 3)", "(数量 <= 3)"},
        {"EmptyValueEnds",
         {Row("", "姓名", "等于", ""), Row("并且", "数量", "大于", "5")},
         "",
         ""},
        {"LaterEmptyValueEnds",
         {Row("", "数量", "不等于", "1"), Row("并且", "数量", "大于", ""), Row("并且", "数量", "大于", "9")},
         "(QTY <> 1)",
         "(数量 <> 1)"},
        {"LogicBeforeBrackets",
         {Row("", "数量", "大于", "1"), Row("并且", "数量", "小于", "9", "(", ")"), },
         "(QTY > 1)  AND ((QTY < 9))",
         "(数量 > 1)  并且 ((数量 < 9))"},
        {"LikeQuotedNoWildcards", {Row("", "姓名", "包含", "Wang")}, "(NAME like 'Wang')", "(姓名 like 'Wang')"},
        {"NumberNotANumberIsQuoted", {Row("", "数量", "等于", "1) OR (1=1")}, "(QTY = '1) OR (1=1')",
         "(数量 = '1) OR (1=1')"},
        {"OtherKindQuoted", {Row("", "备注", "等于", "x")}, "(MEMO = 'x')", "(备注 = 'x')"},
        {"DateQuoted", {Row("", "日期", "大于", "2024-01-02")}, "(DAY > '2024-01-02')", "(日期 > '2024-01-02')"},
        {"NegativeDecimal", {Row("", "数量", "大于等于", "-1.5")}, "(QTY >= -1.5)", "(数量 >= -1.5)"},
        {"BracketCellsKeepOnlyBrackets",
         {Row("", "数量", "大于", "1", "(x", "y))")},
         "((QTY > 1)))",
         "((数量 > 1)))"},
        {"UnknownRelationIsEquals", {Row("", "数量", "DROP", "1")}, "(QTY = 1)", "(数量 = 1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // True asks for column names and SQL words, false for captions and the Chinese logic
        // words. Values and comparison signs are the same in both.
        EXPECT_EQ(DQGenFilter(c.Rows, Fields, true), QString::fromUtf8(c.Real));
        EXPECT_EQ(DQGenFilter(c.Rows, Fields, false), QString::fromUtf8(c.Shown));
    }
}

TEST(FilterDialog, FirstRowGetsItsDefaultsAndEditsReachTheRowAndThePreview)
{
    TfrmDQDBFilter form(Fields);
    form.resize(717, 414);
    form.show();
    // The dialog opens with one row already made and selected, so the value can be typed without
    // pressing an add button first.
    ASSERT_EQ(form.Rows().size(), 1);
    EXPECT_EQ(form.SelectedRow(), 0);
    EXPECT_EQ(form.Rows()[0].Relation, QStringLiteral("等于"));
    EXPECT_EQ(form.Rows()[0].Field, QStringLiteral("姓名"));
    EXPECT_TRUE(form.Rows()[0].Logic.isEmpty());  // not on the first row
    EXPECT_TRUE(form.edtValue->isVisible());
    // The editor lies over the table, level with the selected row, so its top has to follow that
    // row's viewport position.
    EXPECT_EQ(form.edtValue->y(), form.ListView1->rowViewportPosition(0));

    // One edit has to reach four places: the row data, the table's value column (6), the preview
    // memo with captions, and the generated filter with column names. The quote is doubled only in
    // the two expressions, not in the stored value.
    form.edtValue->setText(QStringLiteral("O'Brien"));
    EXPECT_EQ(form.Rows()[0].Value, QStringLiteral("O'Brien"));
    EXPECT_EQ(form.ListView1->item(0, 6)->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("(姓名 = 'O''Brien')"));
    EXPECT_EQ(form.GenFilter(true), QStringLiteral("(NAME = 'O''Brien')"));

    // Each click adds one bracket to the selected row's cell, so two left and one right give "(("
    // and ")". Nothing pairs them up.
    form.btnLeftClick();
    form.btnLeftClick();
    form.btnRightClick();
    EXPECT_EQ(form.Rows()[0].LeftBrackets, QStringLiteral("(("));
    EXPECT_EQ(form.Rows()[0].RightBrackets, QStringLiteral(")"));
}

TEST(FilterDialog, EnterInTheValueAddsARowWithItsLogicWord)
{
    TfrmDQDBFilter form(Fields);
    form.show();
    form.edtValue->setText(QStringLiteral("a"));
    form.edtValue->setFocus();
    // Return in the value editor acts as "add a row": the new row is selected and starts with the
    // AND word, which the first row does not carry.
    QTest::keyClick(form.edtValue, Qt::Key_Return);
    ASSERT_EQ(form.Rows().size(), 2);
    EXPECT_EQ(form.SelectedRow(), 1);
    EXPECT_EQ(form.Rows()[1].Logic, QStringLiteral("并且"));
    // Index 1 is OR in the logic box, QTY in the fields and "greater than" in the relations. The
    // edits must land on the new row and leave the first as it was, which the whole filter text
    // shows.
    form.cmbBool->setCurrentIndex(1);
    form.cmbFields->setCurrentIndex(1);
    form.cmbRelation->setCurrentIndex(1);
    form.edtValue->setText(QStringLiteral("5"));
    EXPECT_EQ(form.GenFilter(true), QStringLiteral("(NAME = 'a')  OR (QTY > 5)"));
}

TEST(FilterDialog, DeleteKeepsOneRowAndSelectsTheNeighbour)
{
    TfrmDQDBFilter form(Fields);
    // Deleting the only row still leaves one, so the editors always have a row to work on.
    form.btnDeleteClick();
    EXPECT_EQ(form.Rows().size(), 1);
    form.btnAddOneClick();
    form.btnAddOneClick();
    ASSERT_EQ(form.Rows().size(), 3);
    // With the middle of three rows deleted, the selection stays at index 1, which is now the row
    // that was third.
    form.SelectRow(1);
    form.btnDeleteClick();
    EXPECT_EQ(form.Rows().size(), 2);
    EXPECT_EQ(form.SelectedRow(), 1);
    form.btnDeleteClick();  // the last one goes: the new last is chosen
    EXPECT_EQ(form.Rows().size(), 1);
    EXPECT_EQ(form.SelectedRow(), 0);
    // The table has to lose its lines together with the row list, since both are addressed by the
    // same index.
    EXPECT_EQ(form.ListView1->rowCount(), 1);
}

TEST(FilterDialog, CaptionsAndColumns)
{
    // The column and item numbers are fixed positions: 4 is the field column, 6 the value column,
    // and relation 6 is "contains", the one written as "like".
    TfrmDQDBFilter form(Fields);
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("确认"));
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(form.ListView1->columnCount(), 9);
    EXPECT_EQ(form.ListView1->horizontalHeaderItem(4)->text(), QStringLiteral("字段"));
    EXPECT_EQ(form.ListView1->columnWidth(6), 120);
    EXPECT_EQ(form.cmbFields->count(), Fields.size());
    EXPECT_EQ(form.cmbRelation->itemText(6), QStringLiteral("包含"));
}

} // namespace

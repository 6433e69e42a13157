/*
 * Lets the user compose filter conditions in a table and turns them into one expression. The rows
 * live in a list that the table cells mirror, and a single set of editors is laid over the
 * selected row. An edit goes into the row and its cell together, after which the preview text is
 * generated again with display names; accepting the dialog generates the expression once more with
 * real names. A flag marks the time when editors are being loaded from a row, so that loading is
 * not taken for typing.
 */
#include "report/ui/FilterDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

// Paired by position with RelationType2: DQGenFilter finds the shown word here and takes the entry
// with the same index there, so index 2 turns 大于等于 into ">=". Reorder or extend both tables
// together. BoolType1 and BoolType2 are paired the same way.
const char *const RelationType1[7] = {"等于", "大于", "大于等于", "小于", "小于等于", "不等于", "包含"};
const char *const RelationType2[7] = {"=", ">", ">=", "<", "<=", "<>", "like"};
const char *const BoolType1[2] = {"并且", "或者"};
const char *const BoolType2[2] = {"AND", "OR"};

namespace {

// Exact, case-sensitive search; -1 means not in the table. The table size comes from the array
// type, so a plain pointer cannot be passed.
template <size_t N> int IndexOf(const char *const (&table)[N], const QString &text)
{
    for (size_t i = 0; i < N; ++i)
        if (text == QString::fromUtf8(table[i]))
            return int(i);
    return -1;
}

// Accepts "-1.5", ".5" and "5."; refuses an empty text, a lone "-" or ".", "1e5" and "1.2.3". A
// sign counts only as the first character.
bool IsPlainNumber(const QString &text)
{
    // Digits with an optional sign and one decimal point: nothing that an
    // expression could read as a name, an operator or a bracket.
    int digits = 0, points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else if ((c == u'-' || c == u'+') && i == 0)
            continue;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

// Counts the character and repeats it, dropping the rest: "( x(" becomes "((".
QString OnlyChar(const QString &text, QChar c) { return QString(text.count(c), c); }

// The pointer refers into the caller's list and lasts only as long as that list is left unchanged.
// With duplicate display names the first one wins; an unknown name gives nullptr.
const TDQFilterField *FindField(const QList<TDQFilterField> &fields, const QString &name)
{
    for (const TDQFilterField &f : fields)
        if (f.DisplayName == name)
            return &f;
    return nullptr;
}

// Columns of the list and the tags of their editors (tag = column).
enum { colDelete, colLeftButton, colLeft, colBool, colField, colRelation, colValue, colRight, colRightButton,
       // The order must match the captions, the widths and FEditors, which are all indexed by
       // these values.
       colCount };

} // namespace

// Only the unquoted branch trims. For Kind 1, " 12 " becomes 12, while "12a" is quoted as '12a';
// for another kind " 12 " keeps its spaces inside the quotes. O'Neil becomes 'O''Neil'.
QString DQFilterValueText(const QString &Value, int Kind)
{
    if (Kind == 1 && IsPlainNumber(Value.trimmed()))
        return Value.trimmed();
    QString quoted = Value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString DQGenFilter(const QList<TDQFilterRow> &Rows, const QList<TDQFilterField> &Fields, bool RealNames)
{
    QString result;
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const TDQFilterRow &row = Rows[i];
        // Later rows are dropped as well, even when they have values.
        if (row.Value.isEmpty())
            break;
        QString relation = row.Relation;
        // The comparison is translated in the preview too, unlike the logic word. An entry that is
        // already an operator passes through, and text found in neither table becomes "=", so no
        // free text reaches the expression here.
        if (int r = IndexOf(RelationType1, relation); r >= 0)
            relation = QString::fromUtf8(RelationType2[r]);
        else if (IndexOf(RelationType2, relation) < 0)
            relation = QStringLiteral("=");
        const TDQFilterField *field = FindField(Fields, row.Field);
        // An unknown field gets a kind other than 1, so its value is quoted even when it looks
        // like a number.
        const int kind = field ? field->Kind : 6;
        QString fieldName = row.Field;
        QString logic = row.Logic;
        if (RealNames) {
            if (field && !field->RealName.isEmpty())
                fieldName = field->RealName;
            if (int b = IndexOf(BoolType1, logic); b >= 0)
                logic = QString::fromUtf8(BoolType2[b]);
        }
        // Bracket cells hold brackets only, whatever was typed into them.
        const QString left = OnlyChar(row.LeftBrackets, u'(');
        const QString right = OnlyChar(row.RightBrackets, u')');

        if (!result.isEmpty())
            result += u' ';
        // The first row's logic word is ignored, which matters after the first row was deleted and
        // the next one, carrying a word, moved up.
        if (i > 0 && !logic.isEmpty())
            result += u' ' + logic + u' ';
        // Each condition has its own brackets besides the typed ones. A row with "(", field F,
        // "=", and value 1 of kind 1 gives "((F = 1)".
        result += left + u'(' + fieldName + u' ' + relation + u' ' + DQFilterValueText(row.Value, kind) + u')' +
                  right;
    }
    return result;
}

TfrmDQDBFilter::TfrmDQDBFilter(const QList<TDQFilterField> &Fields, QWidget *parent)
    : TDQForm(parent), FFields(Fields)
{
    setObjectName("frmDQDBFilter");
    resize(717, 414);

    ListView1 = new QTableWidget(0, colCount, this);
    ListView1->setObjectName("ListView1");
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(21);
    ListView1->horizontalHeader()->setHighlightSections(false);
    const char *captions[colCount] = {"", "左括号", "", "逻辑", "字段", "运算符", "值", "", "右括号"};
    const int widths[colCount] = {40, 60, 30, 70, 120, 90, 120, 30, 60};
    QStringList headers;
    for (const char *c : captions)
        headers << QString::fromUtf8(c);
    ListView1->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < colCount; ++c)
        ListView1->setColumnWidth(c, widths[c]);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnAddOne = new QPushButton(QStringLiteral("Add"), this);
    btnAddOne->setFlat(true);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Localize({{btnOK, "Caption", DQStrOK}, {btnCancel, "Caption", DQStrCancel}});
    connect(btnAddOne, &QPushButton::clicked, this, [this] { btnAddOneClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // The editors are children of the viewport, not of the table, so the cell positions the table
    // reports can be used as their coordinates unchanged.
    QWidget *host = ListView1->viewport();
    btnDelete = new QPushButton(QString::fromUtf8("删除"), host);
    btnLeft = new QPushButton(QStringLiteral("("), host);
    btnRight = new QPushButton(QStringLiteral(")"), host);
    edtLeft = new QLineEdit(host);
    edtRight = new QLineEdit(host);
    edtValue = new QLineEdit(host);
    cmbBool = new QComboBox(host);
    cmbFields = new QComboBox(host);
    cmbFields->setMaxVisibleItems(16);
    cmbRelation = new QComboBox(host);
    for (const char *w : BoolType1)
        cmbBool->addItem(QString::fromUtf8(w));
    for (const TDQFilterField &f : FFields)
        cmbFields->addItem(f.DisplayName);
    for (const char *w : RelationType1)
        cmbRelation->addItem(QString::fromUtf8(w));
    // An editor's index is its column. ShowControls places editors by it and EditorChanged finds
    // the cell to write by it, so an insertion here must follow the column enum.
    FEditors = {btnDelete, btnLeft, edtLeft, cmbBool, cmbFields, cmbRelation, edtValue, edtRight, btnRight};
    for (QWidget *w : FEditors)
        w->hide();
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnLeft, &QPushButton::clicked, this, [this] { btnLeftClick(); });
    connect(btnRight, &QPushButton::clicked, this, [this] { btnRightClick(); });
    // Connected after the combo boxes were filled, because adding the first item changes the
    // current index and would otherwise signal an edit.
    for (QLineEdit *e : {edtLeft, edtValue, edtRight})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditorChanged(e); });
    for (QComboBox *c : {cmbBool, cmbFields, cmbRelation})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { EditorChanged(c); });
    // Enter in the value adds a row and moves on to its logic word.
    edtValue->installEventFilter(this);
    connect(ListView1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SelectRow(row); });
    // The editors do not follow the cells by themselves, so a change of column width or scroll
    // position has to place them again.
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { ShowControls(); });
    connect(ListView1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowControls(); });

    // The dialog starts with one empty row, and btnDeleteClick keeps at least one.
    btnAddOneClick();
    SelectRow(0);
}

// The button panel and the preview keep their heights and the table takes the rest: at height 414
// it gets 414 - 38 - 89 = 287.
void TfrmDQDBFilter::resizeEvent(QResizeEvent *event)
{
    TDQForm::resizeEvent(event);
    const int w = width(), h = height();
    const int panel = 38, memo = 89;
    ListView1->setGeometry(0, 0, w, h - panel - memo);
    Memo1->setGeometry(0, h - panel - memo, w, memo);
    btnAddOne->setGeometry(8, h - panel + 7, 75, 25);
    btnOK->setGeometry(w - 168, h - panel + 7, 75, 25);
    btnCancel->setGeometry(w - 85, h - panel + 7, 75, 25);
    ShowControls();
}

bool TfrmDQDBFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnAddOneClick();
            cmbBool->setFocus();
            // The key is consumed here; passed on, it could reach the dialog and press the default
            // OK button.
            return true;
        }
    }
    return TDQForm::eventFilter(watched, event);
}

// Returns a reference so that SetCell can write through it. The default case serves colRight; the
// delete and bracket button columns have no text of their own and must not be asked for.
QString &TfrmDQDBFilter::Cell(TDQFilterRow &Row, int Column)
{
    switch (Column) {
    case colLeft: return Row.LeftBrackets;
    case colBool: return Row.Logic;
    case colField: return Row.Field;
    case colRelation: return Row.Relation;
    case colValue: return Row.Value;
    default: return Row.RightBrackets;
    }
}

// The one place that writes a row's text, keeping FRows and the visible cell equal. An item is
// created on the first write to a cell and then belongs to the table. A row out of range is
// ignored.
void TfrmDQDBFilter::SetCell(int Row, int Column, const QString &Text)
{
    if (Row < 0 || Row >= FRows.size())
        return;
    Cell(FRows[Row], Column) = Text;
    QTableWidgetItem *item = ListView1->item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem;
        ListView1->setItem(Row, Column, item);
    }
    item->setText(Text);
}

void TfrmDQDBFilter::btnAddOneClick()
{
    // The list grows before the table, since SelectRow checks its argument against FRows.
    FRows << TDQFilterRow{};
    ListView1->setRowCount(int(FRows.size()));
    SelectRow(int(FRows.size()) - 1);
}

void TfrmDQDBFilter::btnDeleteClick()
{
    if (FRows.size() < 2 || FSelected < 0)
        return;
    const int at = FSelected;
    FRows.removeAt(at);
    // Cleared before the table row goes, because removing it can emit signals that lead to
    // ShowControls, which would index the shortened FRows with the old position.
    FSelected = -1;
    ListView1->removeRow(at);
    // Selects the row that moved up, or the new last one: deleting index 2 of three rows selects
    // index 1.
    SelectRow(qMin(at, int(FRows.size()) - 1));
    UpdateMemo();
}

void TfrmDQDBFilter::btnLeftClick()
{
    if (FSelected >= 0)
        SetCell(FSelected, colLeft, FRows[FSelected].LeftBrackets + u'(');
    // The cell was changed behind the editor, so the editors are loaded again to show the added
    // bracket.
    ShowControls();
    UpdateMemo();
}

void TfrmDQDBFilter::btnRightClick()
{
    if (FSelected >= 0)
        SetCell(FSelected, colRight, FRows[FSelected].RightBrackets + u')');
    ShowControls();
    UpdateMemo();
}

// A row out of range clears the selection. The call is ignored while ShowControls is loading the
// editors.
void TfrmDQDBFilter::SelectRow(int Row)
{
    if (FUpdating)
        return;
    FSelected = Row >= 0 && Row < FRows.size() ? Row : -1;
    {
        // Selecting a row moves the current cell, and currentCellChanged would call this method
        // again.
        QSignalBlocker block(ListView1);
        if (FSelected >= 0)
            ListView1->selectRow(FSelected);
        else
            ListView1->clearSelection();
    }
    ShowControls();
}

// Places the editors over the selected row and loads them from it. Afterwards it fills in missing
// defaults and refreshes the preview, so callers that only move the selection need not do so.
void TfrmDQDBFilter::ShowControls()
{
    FUpdating = true;
    for (QWidget *w : FEditors)
        w->hide();
    if (FSelected >= 0) {
        const int top = ListView1->rowViewportPosition(FSelected);
        // A row scrolled off above the viewport has a negative position; its editors stay hidden.
        if (top >= 0) {
            for (int c = 0; c < colCount; ++c) {
                QWidget *w = FEditors[c];
                w->setGeometry(ListView1->columnViewportPosition(c), top, ListView1->columnWidth(c) + 1, 21);
                // An empty cell is not found, and index -1 leaves the combo box blank until a
                // default is set below.
                if (auto *combo = qobject_cast<QComboBox *>(w))
                    combo->setCurrentIndex(combo->findText(Cell(FRows[FSelected], c)));
                else if (auto *edit = qobject_cast<QLineEdit *>(w))
                    edit->setText(Cell(FRows[FSelected], c));
                w->show();
            }
        }
        // Defaults stored in the row: comparison, field and, after the
        // first row, the logic word.
        FUpdating = false;
        // The flag is down by now, so setting the index can also run EditorChanged; it stores the
        // same word again and does no harm.
        if (FRows[FSelected].Relation.isEmpty()) {
            SetCell(FSelected, colRelation, QString::fromUtf8(RelationType1[0]));
            cmbRelation->setCurrentIndex(0);
        }
        if (FRows[FSelected].Field.isEmpty() && !FFields.isEmpty()) {
            SetCell(FSelected, colField, FFields.first().DisplayName);
            cmbFields->setCurrentIndex(0);
        }
        if (FSelected > 0 && FRows[FSelected].Logic.isEmpty()) {
            SetCell(FSelected, colBool, QString::fromUtf8(BoolType1[0]));
            cmbBool->setCurrentIndex(0);
        }
    }
    FUpdating = false;
    UpdateMemo();
}

void TfrmDQDBFilter::EditorChanged(QWidget *Editor)
{
    // Without this check, loading the editors would write their texts back while the row is still
    // being shown.
    if (FUpdating || FSelected < 0)
        return;
    const int column = int(FEditors.indexOf(Editor));
    if (column < 0)
        return;
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(Editor))
        text = combo->currentText();
    else if (auto *edit = qobject_cast<QLineEdit *>(Editor))
        text = edit->text();
    SetCell(FSelected, column, text);
    UpdateMemo();
}

void TfrmDQDBFilter::UpdateMemo() { Memo1->setPlainText(GenFilter(false)); }

// Filter is emptied before the dialog opens, so the caller's old text is gone after Cancel too. OK
// with no value in the first row returns true with an empty Filter.
bool DQExecuteFilterDialog(const QList<TDQFilterField> &Fields, QString &Filter, QWidget *parent)
{
    Filter.clear();
    TfrmDQDBFilter form(Fields, parent);
    if (form.exec() != mrOk)
        return false;
    Filter = form.GenFilter(true);
    return true;
}

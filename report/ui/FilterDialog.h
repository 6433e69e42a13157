#pragma once
// The data-set filter dialog: the user composes conditions row by row
// (brackets, AND or OR, field, comparison, value) and gets back one filter
// expression. Values never reach the text unquoted unless they are plain
// numbers, so a typed value cannot change the shape of the expression.
#include <QList>
#include <QString>

#include "platform/widgets/DQForm.h"
#include "report/engine/EngineUi.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// One condition as the user typed it (shown words, display field name).
struct TDQFilterRow
{
    QString LeftBrackets;
    QString Logic;
    QString Field;
    QString Relation;
    QString Value;
    QString RightBrackets;
};

// Word tables: shown words and what the expression gets.
extern const char *const RelationType1[7];
extern const char *const RelationType2[7];
extern const char *const BoolType1[2];
extern const char *const BoolType2[2];

// A value as expression text: a number field's plain number as typed,
// everything else in single quotes with inner quotes doubled.
QString DQFilterValueText(const QString &Value, int Kind);

// The expression of the rows. With RealNames the fields take their real
// names and the logic words their English ones; without, the display
// names and the shown words stay (the live preview). A row without a value
// ends the expression. The logic word of a row stands before its opening
// brackets, so "(" on the second row gives "... AND ((F = 1)".
QString DQGenFilter(const QList<TDQFilterRow> &Rows, const QList<TDQFilterField> &Fields, bool RealNames);

class TfrmDQDBFilter : public TDQForm
{
public:
    explicit TfrmDQDBFilter(const QList<TDQFilterField> &Fields, QWidget *parent = nullptr);

    QList<TDQFilterRow> Rows() const { return FRows; }
    int SelectedRow() const { return FSelected; }
    void SelectRow(int Row);
    QString GenFilter(bool RealNames) const { return DQGenFilter(FRows, FFields, RealNames); }

    void btnAddOneClick();
    void btnDeleteClick();
    void btnLeftClick();
    void btnRightClick();
    // Stores the editor's text in its cell of the selected row.
    void EditorChanged(QWidget *Editor);

    QTableWidget *ListView1;
    QPlainTextEdit *Memo1;
    QPushButton *btnAddOne;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnDelete;
    QPushButton *btnLeft;
    QPushButton *btnRight;
    QLineEdit *edtLeft;
    QComboBox *cmbBool;
    QComboBox *cmbFields;
    QComboBox *cmbRelation;
    QLineEdit *edtValue;
    QLineEdit *edtRight;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowControls();
    void SetCell(int Row, int Column, const QString &Text);
    QString &Cell(TDQFilterRow &Row, int Column);
    void UpdateMemo();

    QList<TDQFilterField> FFields;
    QList<TDQFilterRow> FRows;
    QList<QWidget *> FEditors;  // by column
    int FSelected = -1;
    bool FUpdating = false;
};

// Runs the dialog modally; true on OK with Filter set (real names).
bool DQExecuteFilterDialog(const QList<TDQFilterField> &Fields, QString &Filter, QWidget *parent = nullptr);

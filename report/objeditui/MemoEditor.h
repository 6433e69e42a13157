#pragma once
// The text editor "文本编辑器" of text objects: a plain multi-line edit,
// a tool bar for fields, expressions, formats, the clipboard and word wrap,
// a bar of markup tags and a status bar with the caret's row and column.
#include <QStringList>

#include "platform/widgets/DQForm.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TDQView;

class TDQEditorForm : public TDQForm
{
public:
    explicit TDQEditorForm(QWidget *Parent = nullptr);
    ~TDQEditorForm() override;

    // Modal; true after OK.
    bool Execute();
    // Modal on the view's text; OK writes a changed text (not for a view
    // that may not be changed).
    TModalResult ShowEditor(TDQView *View);

    QStringList Lines() const;
    void SetLines(const QStringList &Lines);
    void SetTagBarVisible(bool Visible);
    bool TagBarVisible() const;
    bool WordWrap() const;
    void SetWordWrap(bool Value);

    // The buttons' actions, reachable for tests and dqtool.
    void InsertTag(int Tag);   // TDQMarkupTag
    void InsertFont();         // through the font dialog
    void InsertFormat(const QString &Format);
    void InsertField();
    void InsertExpression();

    QPlainTextEdit *Edit() const { return FMemo; }
    QString StatusText() const;
    bool DBFieldOnly() const { return FDBFieldOnly; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    QToolButton *ToolButton(QWidget *bar, const QString &Text, int Hint, int Gap, int Glyph);
    void UpdateStatus();
    void ReplaceSelection(const QString &Text);

    TDQView *FView = nullptr;
    bool FDBFieldOnly = false;
    QWidget *FMainBar, *FTagBar;
    QToolButton *FWordWrapButton;
    QPlainTextEdit *FMemo;
    QLabel *FStatus;
};

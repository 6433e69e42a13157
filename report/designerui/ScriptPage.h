#pragma once
// The designer's script page: the script editor control (a code editor with
// a highlighter chosen by kind and a completion list opened with Ctrl+L)
// over the error panel that shows the last script error of a preview.
#include <QWidget>
#include <memory>

#include "platform/gui/Colors.h"
#include "report/editorui/CodeEditWidget.h"

class QLabel;
class QFrame;
class TCodeCompletionProposal;
class TCodeCustomHighlighter;
class TDQDesignSession;

enum TDQHighLighter : uint8_t {
    dqhlNone,
    dqhlPascal,
    dqhlCBuilder,
    dqhlSql,
    dqhlPython,
    dqhlJava,
    dqhlJScript,
    dqhlVB,
    dqhlHtml,
    dqhlPerl,
    dqhlIni,
    dqhlCocoR,
    dqhlPhp,
    dqhlNQC,
    dqhlCSharp,
    dqhlSyntaxHighlighter
};

// The script editor control: a code editor that owns its highlighter and
// its completion list, with the plain wrappers the designer calls for the
// clipboard and undo while the script page is active.
// The pause after a trigger character before the completion list opens.
constexpr int DQCompletionTriggerDelay = 1000;

class TDQCodeEditor : public TCodeEdit
{
public:
    explicit TDQCodeEditor(QWidget *Parent = nullptr);
    ~TDQCodeEditor() override;

    // The script's text (the editor's own GetText is its clipboard's).
    QString ScriptText();
    // Pascal and SQL make a highlighter; any other kind changes nothing.
    void SetHighLighter(TDQHighLighter Kind);
    TCodeCustomHighlighter *CodeHighlighter() const { return FCodeHighlighter.get(); }
    TCodeCompletionProposal *Completion() const { return FCompletion.get(); }
    // The completion's trigger pause: a typed "." starts it, any other
    // character stops it, and when it runs out (after
    // DQCompletionTriggerDelay) the member list opens. A test ends a
    // pending pause at once instead of waiting; false when none is pending.
    bool EndCompletionPause();
    void SetGutterWidth(int Pixels);
    void SetShowLineNumbers(bool On);
    void SetGroupUndo(bool On);
    // The highlighter's keyword and comment colours; nothing without one.
    void SetReservedForeColor(TColor Color);
    void SetCommentForeColor(TColor Color);
    void DQClearUndoBuffer();
    bool DQCanCut();
    bool DQCanCopy();
    bool DQCanPaste();
    bool DQCanUndo();
    bool DQCanRedo();
    void DQClipBoardCut();
    void DQClipBoardCopy();
    void DQClipBoardPaste();
    void DQUndo();
    void DQRedo();

private:
    std::unique_ptr<TCodeCustomHighlighter> FCodeHighlighter;
    std::unique_ptr<TCodeCompletionProposal> FCompletion;
};

// The script page of a design session: it shows the session's script,
// hands every edit back, fills the completion list from the report and
// shows the session's script error under the editor.
class TDQScriptPage : public QWidget
{
public:
    TDQScriptPage(TDQDesignSession *Session, QWidget *Parent = nullptr);
    ~TDQScriptPage() override;

    TDQCodeEditor *Editor() const { return FCodeMemo; }
    QLabel *ErrorLabel() const { return FErrorMsg; }
    QFrame *ErrorPanel() const { return FErrorMsgPan; }
    // Takes the session's script (and its read-only state).
    void LoadScript();
    // Caret to a character index of the script (line breaks count two).
    void ShowCaret(int Position);
    // The message under the editor; empty hides the panel.
    void ShowError(const QString &Text);
    // The line (from 1) of the error shown, drawn white on dark red until
    // the message goes; 0 for none.
    void MarkErrorLine(int Line);
    // The caret's line and column in the designer's position box.
    void ShowCaretPlace();
    int ErrorLine() const { return FErrorLine; }
    // Text replacing the selection (or going in at the caret), leaving no
    // selection; nothing on a read-only script.
    void InsertText(const QString &Text);
    // Fills the completion list for the caret's place; false when there is
    // nothing to offer.
    bool FillCompletion();
    // A field from the insert-fields window dropped on the editor: it goes
    // in as GetValue('field') in place of the selection; false (nothing
    // inserted) for a read-only script or an empty field.
    bool DropField(const QString &Field);

protected:
    // Takes drags from the insert-fields window before the editor does.
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    TDQDesignSession *FSession;
    TDQCodeEditor *FCodeMemo;
    QFrame *FErrorMsgPan;
    QLabel *FErrorMsg;
    bool FLoading = false;
    int FErrorLine = 0;
    // The message panel as high as its wrapped text.
    void FitErrorPanel();

};

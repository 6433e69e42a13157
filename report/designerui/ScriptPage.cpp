// The script page and its editor control.
#include "report/designerui/ScriptPage.h"

#include <QDropEvent>
#include <algorithm>
#include <QFrame>
#include <QMimeData>
#include <QResizeEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"
#include "report/designer/CompletionBuilder.h"
#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/editor/CodeEditHighlighter.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/editor/CodeHighlighterPas.h"
#include "report/editor/CodeHighlighterSQL.h"
#include "report/editorui/CodeCompletion.h"
#include "report/objedit/InsertFields.h"

// Couples a code editor to a design session: the session's script is loaded into the editor, and
// edits and caret moves go back to the session through the core's callbacks. Loading and caret
// placement raise FLoading around their work, so that changes made on the session's behalf are not
// reported back to it. Typing a trigger character or the shortcut leads to FillCompletion, which
// builds the list rows that the paint handler later splits again. The error panel and the coloured
// error line are set by separate calls, but clearing the message clears both. Fields dragged onto
// the editor are caught by an event filter and inserted like any other edit.
TDQCodeEditor::TDQCodeEditor(QWidget *Parent) : TCodeEdit(Parent)
{
    FCompletion = std::make_unique<TCodeCompletionProposal>();
    FCompletion->ShortCut = ShortCut(uint16_t('L'), ssCtrl);
    FCompletion->SetOptions(FCompletion->Options() | scoUseInsertList | scoUsePrettyText | scoUseBuiltInTimer);
    FCompletion->TriggerChars = QStringLiteral(".");
    FCompletion->SetTimerInterval(DQCompletionTriggerDelay);
    FCompletion->Width = 450;
    FCompletion->NbLinesInWindow = 16;
    FCompletion->SetEditor(this);
}

TDQCodeEditor::~TDQCodeEditor()
{
    // The list hooks the editor: it goes first.
    FCompletion.reset();
    // The highlighter is a member and is destroyed before the base editor, so the core has to let
    // go of its raw pointer while the object still exists.
    Core()->SetHighlighter(nullptr);
}

bool TDQCodeEditor::EndCompletionPause()
{
    QTimer *timer = FCompletion->Timer();
    if (!timer || !timer->isActive())
        return false;
    // The timer's own handler runs, as when the pause runs out.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    return true;
}

QString TDQCodeEditor::ScriptText() { return Core()->Lines()->Text(); }

void TDQCodeEditor::SetHighLighter(TDQHighLighter Kind)
{
    std::unique_ptr<TCodeCustomHighlighter> made;
    if (Kind == dqhlPascal)
        made = std::make_unique<TCodePasHighlighter>();
    else if (Kind == dqhlSql)
        made = std::make_unique<TCodeSQLHighlighter>();
    else
        return;
    // The core is switched to the new highlighter before the move below frees the old one; the
    // other order would leave it pointing at a destroyed object for a moment.
    Core()->SetHighlighter(made.get());
    FCodeHighlighter = std::move(made);
}

void TDQCodeEditor::SetGutterWidth(int Pixels) { Core()->Gutter()->SetWidth(Pixels); }
void TDQCodeEditor::SetShowLineNumbers(bool On) { Core()->Gutter()->SetShowLineNumbers(On); }
void TDQCodeEditor::SetGroupUndo(bool On) { Core()->SetOption(eoGroupUndo, On); }

void TDQCodeEditor::SetReservedForeColor(TColor Color)
{
    // The colour goes to the present highlighter only. A later SetHighLighter makes a fresh one,
    // so colours have to be set again after it.
    if (FCodeHighlighter && FCodeHighlighter->KeywordAttribute())
        FCodeHighlighter->KeywordAttribute()->SetForeground(Color);
}

void TDQCodeEditor::SetCommentForeColor(TColor Color)
{
    if (FCodeHighlighter && FCodeHighlighter->CommentAttribute())
        FCodeHighlighter->CommentAttribute()->SetForeground(Color);
}

void TDQCodeEditor::DQClearUndoBuffer() { Core()->ClearUndo(); }
bool TDQCodeEditor::DQCanCut() { return Core()->SelAvail(); }
bool TDQCodeEditor::DQCanCopy() { return Core()->SelAvail(); }
bool TDQCodeEditor::DQCanPaste() { return Core()->CanPaste(); }
bool TDQCodeEditor::DQCanUndo() { return Core()->CanUndo(); }
bool TDQCodeEditor::DQCanRedo() { return Core()->CanRedo(); }
void TDQCodeEditor::DQClipBoardCut() { Core()->CutToClipboard(); }
void TDQCodeEditor::DQClipBoardCopy() { Core()->CopyToClipboard(); }
void TDQCodeEditor::DQClipBoardPaste() { Core()->PasteFromClipboard(); }
void TDQCodeEditor::DQUndo() { Core()->Undo(); }
void TDQCodeEditor::DQRedo() { Core()->Redo(); }

// ---------------------------------------------------------------------------

TDQScriptPage::TDQScriptPage(TDQDesignSession *Session, QWidget *Parent) : QWidget(Parent), FSession(Session)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FCodeMemo = new TDQCodeEditor(this);
    FCodeMemo->setObjectName(QStringLiteral("ScriptEditor"));
    FCodeMemo->Core()->SetWantTabs(true);
    // This comes before the two colour calls below, which do nothing while there is no
    // highlighter.
    FCodeMemo->SetHighLighter(dqhlPascal);
    FCodeMemo->SetEditorFont(QFont(QStringLiteral("Courier New"), 10));
    FCodeMemo->SetGutterWidth(48);
    FCodeMemo->SetShowLineNumbers(true);
    FCodeMemo->SetGroupUndo(true);
    FCodeMemo->SetReservedForeColor(TColor(0xFF0000)); // blue, in blue-green-red order
    FCodeMemo->SetCommentForeColor(TColor(0x008000));  // green
    layout->addWidget(FCodeMemo, 1);
    // Qt delivers drags to the viewport, the widget under the mouse, so the filter sits there and
    // not on the editor itself.
    FCodeMemo->viewport()->installEventFilter(this);

    FErrorMsgPan = new QFrame(this);
    FErrorMsgPan->setObjectName(QStringLiteral("ErrorMsgPan"));
    FErrorMsgPan->setFrameShape(QFrame::Panel);
    FErrorMsgPan->setFrameShadow(QFrame::Sunken);
    // Two lines of a message show whole: the panel grows with its text
    // (FitErrorPanel).
    FErrorMsgPan->setFixedHeight(28);
    auto *panelLayout = new QVBoxLayout(FErrorMsgPan);
    panelLayout->setContentsMargins(2, 1, 2, 1);
    FErrorMsg = new QLabel(FErrorMsgPan);
    FErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
    // FitErrorPanel depends on the wrapping: without it QLabel answers heightForWidth with -1 and
    // the panel would stay at its minimum height.
    FErrorMsg->setWordWrap(true);
    FErrorMsg->setStyleSheet(QStringLiteral("color: #800000;"));
    panelLayout->addWidget(FErrorMsg);
    FErrorMsgPan->hide();
    layout->addWidget(FErrorMsgPan);

    TCustomCodeEdit *core = FCodeMemo->Core();
    core->OnSpecialLineColors = [this](TCustomCodeEdit *, int Line, bool &Special, TColor &Foreground,
                                       TColor &Background) {
        // Lines count from 1 here, so 0 can stand for no error and matches no line.
        if (FErrorLine > 0 && Line == FErrorLine) {
            Special = true;
            Foreground = clWhite;
            Background = clMaroon;
        }
    };
    // Every edit and every change of the selection updates the commands
    // that follow the editor (cut, copy, paste, undo, redo, select all).
    core->OnChange = [this](TCustomCodeEdit *Sender) {
        // LoadScript replaces the text with this flag set; without the test the session would get
        // its own script back as a user's edit.
        if (FLoading)
            return;
        // The session takes the new text first, so the controls are refreshed against the edited
        // script.
        FSession->ScriptEdited(Sender->Lines()->Text());
        FSession->EnableControls();
    };
    core->OnStatusChange = [this](TCustomCodeEdit *Sender, TCodeStatusChanges Changes) {
        if (FLoading)
            return;
        // A change of selection passes both this test and the next; a plain caret move passes only
        // this one and leaves the commands alone.
        if (Changes & (Sc(scCaretX) | Sc(scCaretY) | Sc(scSelection))) {
            FSession->ScriptCaretMoved(Sender->SelStart());
            ShowCaretPlace();
        }
        if (Changes & (Sc(scAll) | Sc(scSelection) | Sc(scReadOnly)))
            FSession->EnableControls();
    };
    {
        // The list in the editor's own font.
        TFont listFont;
        listFont.SetName(QStringLiteral("Courier New"));
        listFont.SetSize(10);
        FCodeMemo->Completion()->SetFont(&listFont);
    }
    FCodeMemo->Completion()->SetOnPaintItem([](TCodeBaseCompletionProposal *Sender, int Index, TCanvas *C,
                                               const TRect &R, bool &CustomDraw) {
        if (Index < 0)
            return;
        CustomDraw = true;
        // The row's selection is known only from the font colour the canvas arrives with, so it is
        // read before this handler sets any colour.
        const bool selected = C->Font()->Color() == Sender->Form()->ClSelectedText;
        const QString entry = Sender->DisplayItem(Index);
        // FillCompletion puts the kind prefix in front of each entry, and the split relies on that
        // prefix being exactly 12 characters long.
        const QString prefix = entry.left(12), text = entry.mid(12);
        C->FillRect(R);
        C->Font()->SetStyle({});
        // Kinds in blue-green-red order: property blue, procedure dark red,
        // function teal, variable magenta.
        TColor kind = TColor(0xFF00FF);
        if (prefix == DQCompletionPrefix(dqckProperty))
            kind = TColor(0xFF0000);
        else if (prefix == DQCompletionPrefix(dqckProcedure))
            kind = TColor(0x000080);
        else if (prefix == DQCompletionPrefix(dqckFunction))
            kind = TColor(0x808000);
        C->Font()->SetColor(selected ? clWhite : kind);
        const int y = R.Top + 2;
        C->TextOut(R.Left + 2, y, prefix);
        int x = R.Left + C->TextWidth(prefix);
        // The name ends at the earliest of the three stops. In "Move(A: Integer)" the bracket is
        // at 4 and the colon at 6, so "Move" is drawn bold and the rest plain; with no stop the
        // whole text is bold.
        qsizetype cut = text.size();
        for (QChar stop : {u'(', u',', u':'})
            if (const qsizetype at = text.indexOf(stop); at >= 0 && at < cut)
                cut = at;
        C->Font()->SetStyle({fsBold});
        C->Font()->SetColor(selected ? clWhite : clBlack);
        C->TextOut(x, y, text.left(cut));
        // Measured while the font is still bold, since the plain width would place the rest of the
        // text wrongly.
        x += C->TextWidth(text.left(cut));
        C->Font()->SetStyle({});
        C->TextOut(x, y, text.mid(cut) + QString(100, u' '));
    });
    FCodeMemo->Completion()->OnExecute = [this](CodeCompletionType, TCodeBaseCompletionProposal *, QString &, int &,
                                                int &, bool &CanExecute) {
        // An empty expression also counts as success, so the list is held back only when an
        // expression was found and gave no items.
        if (!FillCompletion())
            CanExecute = false;
    };
}

TDQScriptPage::~TDQScriptPage()
{
    // The editor is a child widget and goes after this page: what it still
    // reports while it is taken down (its highlighter going) must not reach
    // the page or the session.
    TCustomCodeEdit *core = FCodeMemo->Core();
    core->OnChange = nullptr;
    core->OnStatusChange = nullptr;
}

void TDQScriptPage::LoadScript()
{
    // Stays set until the read-only state is restored, so neither the new text nor the status
    // changes reach the session.
    FLoading = true;
    TCustomCodeEdit *core = FCodeMemo->Core();
    core->SetReadOnly(false);
    core->ClearUndo();
    // The editor's lines take the text without the break after its last
    // line, which would otherwise become one more empty line.
    QString text = FSession->GetEditorScriptText();
    // Only one break is taken off: a script ending in two keeps its last empty line.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    core->Lines()->SetText(text);
    core->SetReadOnly(FSession->ScriptReadOnly());
    FLoading = false;
    FCodeMemo->viewport()->update();
}

void TDQScriptPage::ShowCaret(int Position)
{
    // The position comes from outside, so the move is not reported through ScriptCaretMoved; the
    // position box is not refreshed from here either.
    FLoading = true;
    FCodeMemo->Core()->SetSelStart(Position);
    FLoading = false;
    FCodeMemo->setFocus();
}

void TDQScriptPage::ShowCaretPlace()
{
    IDQDesignerWindow *window = FSession->Window();
    // A hidden page must not write its caret into the designer's status while another page is
    // showing.
    if (!window || !isVisible())
        return;
    const TBufferCoord at = FCodeMemo->Core()->CaretXY();
    // "行:" line, two blanks, "列:" column.
    window->ShowStatus(1, DQLoadStr(45578) + QString::number(at.Line) + QStringLiteral("  ") + DQLoadStr(45579) +
                              QString::number(at.Char));
}

void TDQScriptPage::FitErrorPanel()
{
    const QMargins m = FErrorMsgPan->layout()->contentsMargins();
    const int frame = 2 * FErrorMsgPan->frameWidth();
    // The page's own width is used because a hidden panel is not resized by the layout. With a
    // page of 400, side margins of 2 and a frame width of 1, the text gets 400 - 4 - 2 = 394.
    const int width = std::max(1, this->width() - m.left() - m.right() - frame);
    // With the same frame, a text 40 high needs 40 + 2 + 2 = 44, while one 13 high needs only 17
    // and gets the minimum of 28.
    FErrorMsgPan->setFixedHeight(
        std::max(28, FErrorMsg->heightForWidth(width) + m.top() + m.bottom() + frame));
}

void TDQScriptPage::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A new width can wrap the message into more or fewer lines, so the height is worked out
    // again.
    FitErrorPanel();
}

void TDQScriptPage::ShowError(const QString &Text)
{
    FErrorMsg->setText(Text);
    // The height is set before the panel appears, so it does not show at the size of the previous
    // message.
    FitErrorPanel();
    FErrorMsgPan->setVisible(!Text.isEmpty());
    // A message with text leaves the marked line as it is; the line is set by its own call to
    // MarkErrorLine.
    if (Text.isEmpty())
        MarkErrorLine(0);
}

void TDQScriptPage::MarkErrorLine(int Line)
{
    FErrorLine = std::max(0, Line);
    // The whole viewport is repainted, since the line marked before must lose its colours as well
    // as the new one gain them.
    FCodeMemo->viewport()->update();
}

void TDQScriptPage::InsertText(const QString &Text)
{
    TCustomCodeEdit *core = FCodeMemo->Core();
    if (core->GetReadOnly())
        return;
    // FLoading is not set here, so the insertion goes to the session through OnChange as typing
    // does.
    core->SetSelText(Text);
    FCodeMemo->setFocus();
}

bool TDQScriptPage::DropField(const QString &Field)
{
    // InsertText gives no result on a read-only script, so the test is made here to let the caller
    // know that nothing went in.
    if (Field.isEmpty() || FCodeMemo->Core()->GetReadOnly())
        return false;
    InsertText(TDQDesignSession::ScriptFieldText(Field));
    return true;
}

bool TDQScriptPage::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type t = Event->type();
    if (Watched != FCodeMemo->viewport() || (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop))
        return QWidget::eventFilter(Watched, Event);
    // The cast holds for all three event types, because Qt derives the drag enter and drag move
    // events from QDropEvent.
    auto *drag = static_cast<QDropEvent *>(Event);
    // Other drags (text between editors, files) are the editor's own.
    if (!drag->mimeData()->hasFormat(DQInsFieldsMimeType()))
        return QWidget::eventFilter(Watched, Event);
    const QString field = QString::fromUtf8(drag->mimeData()->data(DQInsFieldsMimeType()));
    // Only the drop inserts. Enter and move ask the same two questions as DropField, so the cursor
    // shows beforehand whether the field would be taken.
    const bool take = t == QEvent::Drop ? DropField(field) : !field.isEmpty() && !FCodeMemo->Core()->GetReadOnly();
    if (take)
        drag->acceptProposedAction();
    else
        drag->ignore();
    // Handled even when refused, so the editor does not go on to treat the field as ordinary
    // dropped text.
    return true;
}

bool TDQScriptPage::FillCompletion()
{
    TCustomCodeEdit *core = FCodeMemo->Core();
    const TBufferCoord caret = core->CaretXY();
    const QString line = caret.Line >= 1 && caret.Line <= core->Lines()->Count()
                             ? core->Lines()->Strings(caret.Line - 1)
                             : QString();
    // The text up to the caret, ending in the character just typed.
    const QString expression = DQCompletionExpression(line, caret.Char - 1);
    // With the caret outside the lines, as in an empty script, the line above is empty too.
    // Columns count from 1, so a caret at column 8 after "Report." passes on 7 characters.
    if (expression.isEmpty())
        return true; // nothing changes; the list opens as it stands
    const QList<TDQCompletionItem> items = DQCompletionItems(FSession->Report(), expression);
    TCodeCompletionProposal *list = FCodeMemo->Completion();
    // Cleared before the items are known to be any, so an expression without members does not
    // leave the previous list behind.
    list->ClearList();
    // The row shown carries the kind prefix, while the second value is made from the item's text
    // alone, so the prefix stays out of it.
    for (const TDQCompletionItem &item : items)
        list->AddItem(DQCompletionPrefix(item.Kind) + item.Text, DQCompletionRealCode(item.Text));
    return !items.isEmpty();
}

/*
 * Runs the text editor dialog. ShowEditor copies a view's lines into the plain text edit, runs
 * modally and writes them back only after mrOk, if the view may be modified and the lines differ
 * from those loaded. The insert actions work on the caret or selection of FMemo, with the markup
 * and format texts computed by helper functions. FView is set only while ShowEditor runs and tells
 * these actions which object they serve. The word-wrap button itself holds the wrap state, which
 * is read from the settings in the constructor and stored in the destructor.
 */
#include "report/objeditui/MemoEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Settings.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Graphics.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/objedit/MemoCompose.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/FormatEditor.h"

namespace {

// The tool buttons' pictures, drawn in code: 0 display format, 1
// expression, 2 data field, 3 font, 4 bold, 5 italic, 6 underline, 7
// strike-out, 8 superscript, 9 subscript, 10 cut, 11 copy, 12 paste, 13
// word wrap, 14 cancel, 15 OK.
QIcon MemoGlyph(int Index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(0, 0, 0x80);
    p.setPen(QPen(ink, 1));
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(11);
    // Each call copies f, which is captured by reference, so a pixel size set on f between two
    // calls reaches the next letter: in glyph 8 the x is drawn at 11 pixels and the 2 at 8. A null
    // R stands for the whole picture.
    const auto letter = [&](const QString &Text, bool Bold, bool Italic, bool Under, bool Strike, QRect R = QRect()) {
        QFont g = f;
        g.setBold(Bold);
        g.setItalic(Italic);
        g.setUnderline(Under);
        g.setStrikeOut(Strike);
        p.setFont(g);
        p.drawText(R.isNull() ? pm.rect() : R, Qt::AlignCenter, Text);
    };
    switch (Index) {
    case 0: letter(QStringLiteral("0.0"), true, false, false, false); break;
    case 1: letter(QStringLiteral("fx"), true, true, false, false); break;
    case 2:
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(1, 2, 13, 11);
        p.drawLine(1, 6, 14, 6);
        p.drawLine(1, 10, 14, 10);
        p.drawLine(6, 2, 6, 13);
        break;
    case 3:
        letter(QStringLiteral("A"), true, false, false, false, QRect(0, 0, 16, 13));
        p.fillRect(2, 13, 12, 2, Qt::red);
        break;
    case 4: letter(QStringLiteral("B"), true, false, false, false); break;
    case 5: letter(QStringLiteral("I"), false, true, false, false); break;
    case 6: letter(QStringLiteral("U"), false, false, true, false); break;
    case 7: letter(QStringLiteral("S"), false, false, false, true); break;
    case 8:
        letter(QStringLiteral("x"), false, false, false, false, QRect(0, 4, 10, 12));
        f.setPixelSize(8);
        letter(QStringLiteral("2"), false, false, false, false, QRect(9, 0, 7, 8));
        break;
    case 9:
        letter(QStringLiteral("x"), false, false, false, false, QRect(0, 0, 10, 12));
        f.setPixelSize(8);
        letter(QStringLiteral("2"), false, false, false, false, QRect(9, 8, 7, 8));
        break;
    case 10:
        p.drawEllipse(QRectF(1.5, 10.5, 4, 4));
        p.drawEllipse(QRectF(10.5, 10.5, 4, 4));
        p.drawLine(QPointF(5, 11), QPointF(11, 1));
        p.drawLine(QPointF(11, 11), QPointF(5, 1));
        break;
    case 11:
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 9, 10);
        p.drawRect(5, 5, 9, 10);
        break;
    case 12:
        p.setBrush(QColor(205, 170, 110));
        p.drawRect(2, 2, 11, 13);
        p.setBrush(Qt::white);
        p.drawRect(6, 6, 8, 9);
        p.fillRect(5, 1, 5, 3, Qt::gray);
        break;
    case 13:
        p.drawLine(1, 3, 14, 3);
        p.drawLine(1, 7, 12, 7);
        // drawArc counts in sixteenths of a degree, and a negative span runs clockwise: from 90
        // degrees at the top through 180 degrees, the right half of the circle.
        p.drawArc(QRectF(9, 7, 5, 5), 90 * 16, -180 * 16);
        p.drawLine(1, 12, 11, 12);
        p.drawLine(9, 10, 11, 12);
        p.drawLine(9, 14, 11, 12);
        break;
    case 14:
        p.setPen(QPen(QColor(0xC0, 0, 0), 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        break;
    // Takes 15 and any number without a case of its own.
    default:
        p.setPen(QPen(QColor(0, 0x80, 0), 2));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 13, 3);
        break;
    }
    return QIcon(pm);
}

const QString GWordWrapSection = QStringLiteral("Form\\TDQEditorForm");

// Wrapping is on unless a stored value says otherwise: a missing value takes the default argument,
// a failed read the catch.
bool ReadWordWrap()
{
    try {
        return TRegIniFile(DQRegRootKey).ReadBool(GWordWrapSection, QStringLiteral("WordWrap"), true);
    } catch (const Exception &) {
        return true;
    }
}

// Called from the form's destructor, which must not let an exception out, or the program would
// end.
void WriteWordWrap(bool value)
{
    try {
        TRegIniFile(DQRegRootKey).WriteBool(GWordWrapSection, QStringLiteral("WordWrap"), value);
    } catch (const Exception &) {
        // A registry that cannot be written keeps the old setting.
    }
}

} // namespace

TDQEditorForm::TDQEditorForm(QWidget *Parent)
    : TDQForm(Parent), FMainBar(new QWidget(this)), FTagBar(new QWidget(this)), FMemo(new QPlainTextEdit(this)),
      FStatus(new QLabel(this))
{
    setWindowTitle(DQLoadStr(45060));
    FMainBar->setObjectName(QStringLiteral("MainBar"));
    FTagBar->setObjectName(QStringLiteral("TagBar"));
    FMemo->setObjectName(QStringLiteral("TextEdit"));
    FStatus->setObjectName(QStringLiteral("StatusLabel"));
    for (QWidget *bar : {FMainBar, FTagBar}) {
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 1, 2, 1);
        row->setSpacing(0);
        // ToolButton counts on this stretch being the last item of the row; it inserts in front of
        // it, which also keeps the buttons at the left.
        row->addStretch(1);
    }
    auto *field = ToolButton(FMainBar, DQLoadStr(45062), 45062, 0, 2);
    auto *expr = ToolButton(FMainBar, DQLoadStr(45061), 45061, 0, 1);
    auto *format = ToolButton(FMainBar, DQLoadStr(45420), 45420, 0, 0);
    auto *cut = ToolButton(FMainBar, DQLoadStr(45091), 45091, 8, 10);
    auto *copy = ToolButton(FMainBar, DQLoadStr(45092), 45092, 0, 11);
    auto *paste = ToolButton(FMainBar, DQLoadStr(45093), 45093, 0, 12);
    FWordWrapButton = ToolButton(FMainBar, DQLoadStr(45063), 45063, 0, 13);
    FWordWrapButton->setCheckable(true);
    auto *ok = ToolButton(FMainBar, DQLoadStr(DQStrOK), 0, 8, 15);
    auto *cancel = ToolButton(FMainBar, DQLoadStr(DQStrCancel), 0, 0, 14);
    ok->setToolTip(DQLoadStr(DQStrOK));
    cancel->setToolTip(DQLoadStr(DQStrCancel));
    connect(field, &QToolButton::clicked, this, [this] { InsertField(); });
    connect(expr, &QToolButton::clicked, this, [this] { InsertExpression(); });
    connect(format, &QToolButton::clicked, this, [this] {
        TDQDisplayFormatForm dialog(this);
        QString f;
        if (dialog.Execute(f))
            InsertFormat(f);
    });
    connect(cut, &QToolButton::clicked, FMemo, &QPlainTextEdit::cut);
    connect(copy, &QToolButton::clicked, FMemo, &QPlainTextEdit::copy);
    connect(paste, &QToolButton::clicked, FMemo, &QPlainTextEdit::paste);
    connect(FWordWrapButton, &QToolButton::toggled, this, [this](bool on) {
        FMemo->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    connect(ok, &QToolButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QToolButton::clicked, this, [this] { SetModalResult(mrCancel); });

    auto *font = ToolButton(FTagBar, QStringLiteral("Font"), 0, 0, 3);
    connect(font, &QToolButton::clicked, this, [this] { InsertFont(); });
    // The order is shared by three things that have to change together: these names, glyphs 4 to
    // 9, and the values InsertTag casts to TDQMarkupTag. For "Sub", i is 5, which gives glyph 9
    // and tag value 5.
    static const char *const tags[] = {"B", "I", "U", "S", "Sup", "Sub"};
    for (int i = 0; i < 6; ++i) {
        auto *b = ToolButton(FTagBar, QString::fromUtf8(tags[i]), 0, i == 2 ? 8 : 0, 4 + i);
        connect(b, &QToolButton::clicked, this, [this, i] { InsertTag(i); });
    }
    // Hidden until ShowEditor finds a text object whose GetMangeTag is true.
    FTagBar->hide();
    // The tool bars across the top, the text below them taking the room a
    // larger window gives, the caret's place along the bottom. The window
    // is at least as wide as its tool bars' buttons at the dialog font.
    auto *status = new QHBoxLayout;
    status->setContentsMargins(4, 1, 4, 1);
    status->addWidget(FStatus);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(FMainBar);
    main->addWidget(FTagBar);
    main->addWidget(FMemo, 1);
    main->addLayout(status);
    resize(520, 360);

    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter sees a key before the edit does, which lets eventFilter take over keys the edit
    // would use itself.
    FMemo->installEventFilter(this);
    FMemo->viewport()->installEventFilter(this);
    connect(FMemo, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
    SetWordWrap(ReadWordWrap());
    UpdateStatus();
}

// Stores the wrap state however the dialog was closed, Cancel included. The button still exists
// here, as child widgets are deleted later, by the base class.
TDQEditorForm::~TDQEditorForm() { WriteWordWrap(WordWrap()); }

QToolButton *TDQEditorForm::ToolButton(QWidget *bar, const QString &Text, int Hint, int Gap, int Glyph)
{
    // Buttons follow each other from the left; Gap leaves a separator. A
    // button shows its picture; its text is the hint where it has none.
    auto *row = static_cast<QHBoxLayout *>(bar->layout());
    auto *b = new QToolButton(bar);
    b->setText(Text);
    b->setIcon(MemoGlyph(Glyph));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!Hint)
        b->setToolTip(Text);
    b->setAutoRaise(true);
    // Measured after the icon and style are set, since both go into the size hint.
    b->setMinimumSize(std::max(31, b->sizeHint().width()), 30);
    // Before the closing stretch.
    row->insertSpacing(row->count() - 1, Gap + 2);
    // The count is taken again because the spacing has just moved the stretch one place on. A Gap
    // of 8 leaves 10 pixels before the button, a Gap of 0 leaves 2.
    row->insertWidget(row->count() - 1, b);
    if (Hint)
        b->setToolTip(DQLoadStr(Hint));
    return b;
}

// Focus goes to the text on showing, so typing can start at once and the shortcuts in eventFilter,
// which listens to FMemo, work without a click.
void TDQEditorForm::showEvent(QShowEvent *Event)
{
    TDQForm::showEvent(Event);
    FMemo->setFocus();
    UpdateStatus();
}

// An empty text comes back as a list of one empty string, not as an empty list.
QStringList TDQEditorForm::Lines() const { return FMemo->toPlainText().split(u'\n'); }
void TDQEditorForm::SetLines(const QStringList &Lines) { FMemo->setPlainText(Lines.join(u'\n')); }
void TDQEditorForm::SetTagBarVisible(bool Visible) { FTagBar->setVisible(Visible); }
// isHidden reports the bar's own flag; isVisible would be false as long as the window itself is
// not shown.
bool TDQEditorForm::TagBarVisible() const { return !FTagBar->isHidden(); }
bool TDQEditorForm::WordWrap() const { return FWordWrapButton->isChecked(); }

void TDQEditorForm::SetWordWrap(bool Value)
{
    FWordWrapButton->setChecked(Value);
    // Set here as well because setChecked emits toggled only on a change: a stored false meets a
    // button that starts unchecked, and the edit would keep its default wrapping.
    FMemo->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QString TDQEditorForm::StatusText() const { return FStatus->text(); }

// Works from the caret's offset in the whole plain text, which is fetched anew on each caret move.
void TDQEditorForm::UpdateStatus()
{
    FStatus->setText(DQCaretStatusText(DQCaretPosOf(FMemo->toPlainText(), FMemo->textCursor().position())));
}

void TDQEditorForm::ReplaceSelection(const QString &Text)
{
    // textCursor() returns a copy, but an insertion through it changes the document. A selection
    // is replaced; without one the text goes in at the caret.
    FMemo->textCursor().insertText(Text);
    FMemo->setFocus();
}

void TDQEditorForm::InsertTag(int Tag)
{
    // With no selection the helper gets an empty string. In a selection over several lines, Qt
    // separates them with U+2029 instead of a newline, and insertText takes that character as a
    // line break too.
    ReplaceSelection(DQWrapMarkupTag(static_cast<TDQMarkupTag>(Tag), FMemo->textCursor().selectedText()));
}

void TDQEditorForm::InsertFont()
{
    // The dialog starts from the object's font, or from a default TFont when FView is null or no
    // text object. The choice goes only into the markup; the object's own font is not set.
    TFont font;
    if (auto *m = dynamic_cast<TDQCustomMemoView *>(FView))
        font.Assign(m->Font());
    if (!DQUi().FontDialog->ChooseFont(this, font))
        return;
    ReplaceSelection(DQFontMarkup(font.Name(), font.Size(), font.Charset(), font.Color(),
                                  FMemo->textCursor().selectedText()));
}

void TDQEditorForm::InsertFormat(const QString &Format)
{
    QTextCursor c = FMemo->textCursor();
    int caret = 0;
    // The helper takes the whole text with the selection as start and length, so a selection from
    // 4 to 9 is passed as 4 and 5. It returns the whole new text and sets caret to a place in it.
    const QString text = DQInsertFormatText(FMemo->toPlainText(), c.selectionStart(),
                                            c.selectionEnd() - c.selectionStart(), Format, caret);
    if (text == FMemo->toPlainText())
        return;
    // Replacing the document through a cursor keeps the undo history, which setPlainText would
    // clear. The caret is set after the insertion, which leaves the cursor at the end, and
    // setTextCursor is needed because c is a copy.
    c.select(QTextCursor::Document);
    c.insertText(text);
    c.setPosition(caret);
    FMemo->setTextCursor(c);
    FMemo->setFocus();
}

void TDQEditorForm::InsertField()
{
    // Fields come from the designer, so without one the button and the Insert key do nothing.
    if (!DQDesigner)
        return;
    const QString text = DQDesigner->InsertDBField(FView);
    if (!text.isEmpty())
        ReplaceSelection(text);
}

void TDQEditorForm::InsertExpression()
{
    if (!DQDesigner)
        return;
    const QString text = DQDesigner->InsertExpression(FView);
    if (!text.isEmpty()) {
        // Changes only the form's flag, which DBFieldOnly() reports; InsertField leaves it alone.
        // ShowEditor does not consult it when writing back.
        FDBFieldOnly = false;
        ReplaceSelection(text);
    }
}

bool TDQEditorForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FMemo && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // The mask drops other modifiers such as the keypad's, so Ctrl with the keypad's Enter
        // counts as plain Ctrl.
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool ctrl = mods == Qt::ControlModifier;
        // Only the bare key is taken; Shift+Insert and Ctrl+Insert go on to the edit.
        if (k->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            InsertField();
            return true;
        }
        // Enter alone has to type a new line, so closing with OK needs Ctrl.
        if (ctrl && (k->key() == Qt::Key_W || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            SetModalResult(mrOk);
            return true;
        }
        if (k->key() == Qt::Key_Escape || (ctrl && k->key() == Qt::Key_Q)) {
            SetModalResult(mrCancel);
            return true;
        }
        if (ctrl && k->key() == Qt::Key_A) {
            FMemo->selectAll();
            return true;
        }
    }
    return TDQForm::eventFilter(Watched, Event);
}

bool TDQEditorForm::Execute() { return exec() == mrOk; }

TModalResult TDQEditorForm::ShowEditor(TDQView *View)
{
    // Must be set before exec, as the insert actions read it while the dialog runs. View itself
    // must not be null: its Memo() is read below without a test.
    FView = View;
    auto *memo = dynamic_cast<TDQCustomMemoView *>(View);
    QStringList lines;
    for (int i = 0; i < View->Memo()->Count(); ++i)
        lines << View->Memo()->Strings(i);
    // The word-wrap button keeps the state it had: opening the editor
    // applies it and never turns it over.
    SetWordWrap(WordWrap());
    if (memo) {
        // The text appears in the object's font family but at a fixed 10 points, whatever size the
        // object uses.
        QFont f = FMemo->font();
        f.setFamily(memo->Font()->Name());
        f.setPointSize(10);
        FMemo->setFont(f);
        // The converted lines are also what the result is compared with after OK, so the
        // conversion alone does not count as a change.
        lines = DQMemoLinesForEdit(lines, memo->GetWordWrap());
    }
    SetLines(lines);
    // Hidden first, so that a bar shown for an earlier object does not stay for one without
    // markup.
    SetTagBarVisible(false);
    if (memo) {
        FDBFieldOnly = memo->GetDBFieldOnly();
        SetTagBarVisible(memo->GetMangeTag());
    }
    const bool readOnly = !DQObjectModifiable(View);
    FMemo->setReadOnly(readOnly);
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    if (r == mrOk && !readOnly && Lines() != lines) {
        // Lives to the end of the block, so the new text and the cleared flag fall into the same
        // bracket.
        TDQChangeBracket change;
        TStringList text;
        for (const QString &l : Lines())
            text.Add(l);
        View->SetMemo(&text);
        if (memo)
            memo->SetDBFieldOnly(false);
    }
    // A later Execute on this form must not act on the view of this call.
    FView = nullptr;
    return r;
}

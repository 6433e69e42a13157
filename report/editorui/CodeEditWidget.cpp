#include "report/editorui/CodeEditWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/gui/Colors.h"
#include "platform/widgets/UiServices.h"
#include "report/editor/CodeEditClipboard.h"

TCodeEdit::TCodeEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    FCore = std::make_unique<TCustomCodeEdit>(nullptr, static_cast<ICodeEditMetrics *>(this),
                                              static_cast<ICodeEditClipboard *>(this));
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(10);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setKerning(false);
    SetEditorFont(f);
    FCore->SetHost(this);
}

TCodeEdit::~TCodeEdit()
{
    FCore->SetHost(nullptr);
}

void TCodeEdit::SetEditorFont(const QFont &Font)
{
    FFont = Font;
    QFont bold = Font;
    bold.setBold(true);
    const QFontMetrics fm(bold); // cells fit bold text
    FCharWidth = std::max(1, fm.horizontalAdvance(QChar('M')));
    FTextHeight = std::max(1, fm.height());
    FAscent = fm.ascent();
    FCore->SetMetrics(this);
    viewport()->update();
}

int TCodeEdit::CharCells(QChar C) const
{
    if (C.unicode() < 0x80)
        return 1;
    if (C.isLowSurrogate())
        return 0;
    if (TCodeDefaultMetrics::IsWideChar(C))
        return 2;
    const int w = QFontMetrics(FFont).horizontalAdvance(C);
    return std::max(1, (w + FCharWidth - 1) / FCharWidth);
}

int TCodeEdit::ClientWidth() const { return viewport()->width(); }
int TCodeEdit::ClientHeight() const { return viewport()->height(); }

void TCodeEdit::InvalidateRect(const TRect &Rect)
{
    viewport()->update(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
}

void TCodeEdit::ScrollWindow(int, int, const TRect &)
{
    // The whole view is repainted from the core's state; a pixel scroll
    // would only save work.
    viewport()->update();
}

void TCodeEdit::SetScrollBars(const TCodeScrollBarInfo &Horz, const TCodeScrollBarInfo &Vert)
{
    FSyncingBars = true;
    auto apply = [](QScrollBar *bar, const TCodeScrollBarInfo &i) {
        bar->setRange(1, std::max(1, i.Max - i.Page + 1));
        bar->setPageStep(std::max(1, i.Page));
        bar->setValue(i.Pos);
    };
    apply(horizontalScrollBar(), Horz);
    apply(verticalScrollBar(), Vert);
    FSyncingBars = false;
}

void TCodeEdit::scrollContentsBy(int, int)
{
    if (FSyncingBars)
        return;
    FCore->SetTopLine(verticalScrollBar()->value());
    FCore->SetLeftChar(horizontalScrollBar()->value());
    viewport()->update();
}

void TCodeEdit::CreateCaret(int Width, int Height) { FCaretSize = QSize(Width, Height); }

void TCodeEdit::SetCaretPos(int X, int Y, bool Visible)
{
    FCaretPos = QPoint(X, Y);
    FCaretShown = Visible;
    viewport()->update();
}

void TCodeEdit::SetImePos(int, int)
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QVariant TCodeEdit::inputMethodQuery(Qt::InputMethodQuery q) const
{
    if (q == Qt::ImCursorRectangle)
        return QRect(FCaretPos, QSize(2, FTextHeight));
    if (q == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(q);
}

bool TCodeEdit::HasText() const { return !DQUi().Clipboard->Text().isEmpty(); }

QString TCodeEdit::GetText() const { return DQUi().Clipboard->Text(); }

void TCodeEdit::SetText(const QString &Text, const QByteArray &Block)
{
    // Text first: on the system clipboard setting text replaces every format.
    IDQClipboard *c = DQUi().Clipboard;
    c->SetText(Text);
    if (!Block.isEmpty())
        c->SetData(QString::fromLatin1(CodeEditClipboardFormat), Block);
}

QByteArray TCodeEdit::GetBlock() const
{
    IDQClipboard *c = DQUi().Clipboard;
    const QString f = QString::fromLatin1(CodeEditClipboardFormat);
    return c->HasFormat(f) ? c->Data(f) : QByteArray();
}

void TCodeEdit::Run(TCodeEditorCommand Command, QChar Ch, void *Data)
{
    // Errors never cross the event loop: a failing command leaves the text
    // as the core left it.
    try {
        FCore->CommandProcessor(Command, Ch, Data);
    } catch (const Exception &) {
    }
    viewport()->update();
}

uint16_t TCodeEdit::VirtualKeyOf(int QtKey)
{
    switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>(48 + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>(65 + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + (QtKey - Qt::Key_F1));
    return 0;
}

TShiftState TCodeEdit::ShiftOf(Qt::KeyboardModifiers Mods)
{
    TShiftState s = 0;
    if (Mods & Qt::ShiftModifier)
        s |= ssShift;
    if (Mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (Mods & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

void TCodeEdit::keyPressEvent(QKeyEvent *e)
{
    uint16_t vk = VirtualKeyOf(e->key());
    TShiftState shift = ShiftOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab)
        shift |= ssShift;
    if (vk) {
        FCore->KbdHandler()->ExecuteKeyDown(FCore.get(), vk, shift);
        if (vk == 0) {
            e->accept();
            return;
        }
        void *data = nullptr;
        const TCodeEditorCommand cmd = FCore->TranslateKeyCode(vk, shift, data);
        if (cmd != ecNone) {
            Run(cmd, QChar(0), data);
            e->accept();
            return;
        }
    }
    const QString text = e->text();
    bool typed = false;
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127) {
            // Key-press handlers (the completion popup) may swallow it.
            FCore->KbdHandler()->ExecuteKeyPress(FCore.get(), c);
            typed = true;
            if (c.unicode() != 0)
                Run(ecChar, c);
        }
    if (typed)
        e->accept();
    else
        QAbstractScrollArea::keyPressEvent(e);
}

void TCodeEdit::inputMethodEvent(QInputMethodEvent *e)
{
    FPreedit = e->preeditString();
    viewport()->update();
    const QString commit = e->commitString();
    if (!commit.isEmpty()) {
        QString z = commit; // zero-terminated UTF-16 for the command's data
        Run(ecImeStr, QChar(0), const_cast<char16_t *>(reinterpret_cast<const char16_t *>(z.utf16())));
    }
    e->accept();
}

void TCodeEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const TBufferCoord before = FCore->CaretXY();
    FCore->ComputeCaret(e->position().toPoint().x(), e->position().toPoint().y());
    if (e->modifiers() & Qt::ShiftModifier) {
        FCore->SetBlockBegin(before);
        FCore->SetBlockEnd(FCore->CaretXY());
    } else
        FCore->SetBlockBegin(FCore->CaretXY());
    if ((e->modifiers() & Qt::AltModifier) && FCore->HasOption(eoAltSetsColumnMode))
        FCore->SetSelectionMode(smColumn);
    viewport()->update();
}

void TCodeEdit::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    FCore->ComputeCaret(e->position().toPoint().x(), e->position().toPoint().y());
    FCore->SetBlockEnd(FCore->CaretXY());
    viewport()->update();
}

void TCodeEdit::wheelEvent(QWheelEvent *e)
{
    FCore->DoMouseWheel(e->angleDelta().y(), e->modifiers() & Qt::ControlModifier, QApplication::wheelScrollLines());
    viewport()->update();
    e->accept();
}

void TCodeEdit::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    FCore->InitializeCaret();
    Run(ecGotFocus);
}

void TCodeEdit::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    FCaretShown = false;
    Run(ecLostFocus);
}

bool TCodeEdit::focusNextPrevChild(bool next)
{
    // Tab is a command of the editor when it wants tabs.
    if (FCore->WantTabs())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCodeEdit::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    FCore->SizeOrFontChanged(false);
}

void TCodeEdit::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    TCustomCodeEdit &c = *FCore;
    const int w = viewport()->width(), h = viewport()->height();
    const int gutter = c.GutterWidth();
    p.fillRect(QRect(gutter, 0, w - gutter, h), ColorToQColor(clWindow));
    if (gutter > 0)
        p.fillRect(QRect(0, 0, gutter, h), ColorToQColor(c.Gutter()->Color()));
    const QColor selBg = ColorToQColor(c.SelectedColor()->Background());
    const QColor selFg = ColorToQColor(c.SelectedColor()->Foreground());
    TCodeCustomHighlighter *hl = c.Highlighter();
    const int lineH = c.LineHeight(), cw = c.CharWidth();
    for (int row = 0; row <= c.LinesInWindow(); ++row) {
        const int line = c.TopLine() + row;
        if (line > c.Lines()->Count())
            break;
        const int y = row * lineH;
        if (gutter > 0 && c.Gutter()->ShowLineNumbers()) {
            p.setFont(FFont);
            p.setPen(Qt::black);
            p.drawText(QRect(0, y, gutter - c.Gutter()->RightOffset(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                       c.Gutter()->FormatLineNumber(line).trimmed());
        }
        const QString text = c.Lines()->Strings(line - 1);
        // Attribute per character from the highlighter, started from the
        // range stored for the line before.
        std::vector<TCodeHighlighterAttributes *> attrs(text.size(), nullptr);
        if (hl) {
            if (line == 1)
                hl->ResetRange();
            else
                hl->SetRange(c.Lines()->Ranges(line - 2));
            hl->SetLine(text, line - 1);
            while (!hl->GetEol()) {
                const int pos = hl->GetTokenPos();
                const int len = static_cast<int>(hl->GetToken().size());
                for (int k = pos; k < pos + len && k < text.size(); ++k)
                    attrs[k] = hl->GetTokenAttribute();
                hl->Next();
            }
        }
        p.setClipRect(QRect(gutter + 2, 0, w - gutter - 2, h));
        int64_t col = 0;
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            const int cells = c.CharCellsAt(ch, col);
            const int x = static_cast<int>(c.TextOffset() + col * cw);
            const bool sel = c.IsPointInSelection(BufferCoord(i + 1, line));
            if (sel)
                p.fillRect(QRect(x, y, cells * cw, lineH), selBg);
            if (ch.unicode() != 9 && cells > 0) {
                QFont f = FFont;
                QColor fg = Qt::black;
                if (TCodeHighlighterAttributes *a = attrs[i]) {
                    f.setBold(a->Style().Contains(fsBold));
                    f.setItalic(a->Style().Contains(fsItalic));
                    f.setUnderline(a->Style().Contains(fsUnderline));
                    if (a->Foreground() != clNone)
                        fg = ColorToQColor(a->Foreground());
                }
                p.setFont(f);
                p.setPen(sel ? selFg : fg);
                QString glyph(ch);
                if (ch.isHighSurrogate() && i + 1 < text.size())
                    glyph += text[i + 1];
                p.drawText(x, y + FAscent, glyph);
            }
            col += cells;
        }
        // A selection past the line end in line mode or across the break.
        if (c.SelAvail() && c.ActiveSelectionMode() != smColumn && line >= c.BlockBegin().Line && line < c.BlockEnd().Line) {
            const int x = static_cast<int>(c.TextOffset() + col * cw);
            p.fillRect(QRect(x, y, cw, lineH), selBg);
        }
        p.setClipping(false);
    }
    if (!FPreedit.isEmpty()) {
        // The composition sits over the text at the caret, underlined, one
        // or two cells per character like committed text.
        const TPoint cp = c.RowColumnToPixels(c.DisplayXY());
        int cells = 0;
        for (QChar ch : FPreedit)
            cells += std::max(1, CharCells(ch));
        const QRect r(cp.X, cp.Y, cells * cw, lineH);
        p.fillRect(r, ColorToQColor(clWindow));
        p.setFont(FFont);
        p.setPen(Qt::black);
        int x = cp.X;
        for (QChar ch : FPreedit) {
            p.drawText(x, cp.Y + FAscent, QString(ch));
            x += std::max(1, CharCells(ch)) * cw;
        }
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    if (hasFocus() && !c.HasOption(eoNoCaret)) {
        const TPoint cp = c.RowColumnToPixels(c.DisplayXY());
        if (cp.X >= gutter)
            p.fillRect(QRect(cp.X, cp.Y, 2, lineH), Qt::black);
    }
}

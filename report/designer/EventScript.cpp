/*
 * Turns the text of an event file into TDQEventLine records. The script parser cuts the text at
 * line breaks and hands each piece to the line parser, which splits it into words, branches on the
 * first one and checks the operands that verb takes. A branch sets Kind only after its operands
 * have passed, so a refused line leaves Kind at None even when some coordinates or modifiers are
 * already filled in. Names of bands come from BandChooser; the other word lists are kept here.
 */
#include "report/designer/EventScript.h"

#include "report/designer/BandChooser.h"

#include <QKeySequence>

namespace {

// Coordinates are pixels of a page; anything beyond this is no position.
constexpr int DQEventMaxCoordinate = 1000000;
// A wait longer than a minute is a typing error, not a pause.
constexpr int DQEventMaxWait = 60000;

// A missing word, a fraction such as "12.5" and a number too large for int all fail in toInt and
// leave Value 0. A number outside Min to Max also gives false, but Value then holds it.
bool Number(const QStringList &W, int I, int &Value, int Min, int Max)
{
    bool ok = false;
    Value = I < W.size() ? W[I].toInt(&ok) : 0;
    return ok && Value >= Min && Value <= Max;
}

// Reads all words from From to the end, in any order and with repeats allowed. An unknown word
// gives false, so this is also the check against surplus words; with no words left it succeeds.
bool TakeModifiers(const QStringList &W, int From, TDQEventLine &E)
{
    for (int i = From; i < W.size(); ++i) {
        if (W[i] == QStringLiteral("shift"))
            E.Shift = true;
        else if (W[i] == QStringLiteral("ctrl"))
            E.Ctrl = true;
        else if (W[i] == QStringLiteral("alt"))
            E.Alt = true;
        else
            return false;
    }
    return true;
}

} // namespace

QStringList DQEventToolKinds()
{
    return {QStringLiteral("Memo"),      QStringLiteral("Picture"),  QStringLiteral("Line"), QStringLiteral("Shape"),
            QStringLiteral("SubReport"), QStringLiteral("CalcMemo"), QStringLiteral("Band")};
}

bool DQParseEventLine(const QString &Line, TDQEventLine &E, QString &Error)
{
    // A record reused by the caller must not carry modifiers or text over from an earlier line.
    E = TDQEventLine();
    // Trimming also removes the carriage return that a file with Windows line ends leaves on each
    // piece.
    const QString line = Line.trimmed();
    const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
    // Only a "#" that starts the first word makes a comment: "type #1" still types "#1".
    if (w.isEmpty() || w[0].startsWith(u'#'))
        return true;
    const QString &verb = w[0];
    const int lo = -DQEventMaxCoordinate, hi = DQEventMaxCoordinate;
    if (verb == QStringLiteral("click") || verb == QStringLiteral("dblclick") || verb == QStringLiteral("rightclick")) {
        // In "click 10 20 shift" words 1 and 2 are the position and modifiers start at word 3. The
        // double and right click take modifiers in the same way.
        if (!Number(w, 1, E.X1, lo, hi) || !Number(w, 2, E.Y1, lo, hi) || !TakeModifiers(w, 3, E)) {
            Error = QStringLiteral("%1 needs X Y [shift] [ctrl] [alt]").arg(verb);
            return false;
        }
        E.Kind = verb == QStringLiteral("click")      ? TDQEventLine::Click
                 : verb == QStringLiteral("dblclick") ? TDQEventLine::DoubleClick
                                                      : TDQEventLine::RightClick;
        return true;
    }
    if (verb == QStringLiteral("move")) {
        // The exact word count is tested because no modifier scan follows that would refuse extra
        // words.
        if (w.size() != 3 || !Number(w, 1, E.X1, lo, hi) || !Number(w, 2, E.Y1, lo, hi)) {
            Error = QStringLiteral("move needs X Y");
            return false;
        }
        E.Kind = TDQEventLine::Move;
        return true;
    }
    if (verb == QStringLiteral("pick")) {
        // Cut from the line instead of the word list, so a field name keeps its inner blanks; 4 is
        // the length of the verb.
        E.Text = line.mid(4).trimmed();
        if (E.Text.isEmpty()) {
            Error = QStringLiteral("pick needs a field name");
            return false;
        }
        E.Kind = TDQEventLine::Pick;
        return true;
    }
    if (verb == QStringLiteral("dropfield")) {
        // The text may hold blanks: it is everything after the position.
        if (w.size() < 4 || !Number(w, 1, E.X1, lo, hi) || !Number(w, 2, E.Y1, lo, hi)) {
            Error = QStringLiteral("dropfield needs X Y DataSet.\"Field\"");
            return false;
        }
        // Sections count from 0 with the verb, so the text starts at section 3. Skipping empty
        // ones keeps that count right when several blanks separate the words.
        E.Text = line.section(u' ', 3, -1, QString::SectionSkipEmpty);
        E.Kind = TDQEventLine::DropField;
        return true;
    }
    if (verb == QStringLiteral("dock")) {
        static const QStringList windows{QStringLiteral("inspector"), QStringLiteral("fields")};
        static const QStringList places{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("float")};
        if (w.size() != 3 || !windows.contains(w[1]) || !places.contains(w[2])) {
            Error = QStringLiteral("dock needs inspector|fields and left|right|float");
            return false;
        }
        E.Text = w[1] + u' ' + w[2];
        E.Kind = TDQEventLine::Dock;
        return true;
    }
    if (verb == QStringLiteral("fieldwindow")) {
        // The entries may hold blanks: everything after the verb.
        E.Text = line.mid(verb.size()).trimmed();
        E.Kind = TDQEventLine::FieldWindow;
        return true;
    }
    if (verb == QStringLiteral("dragfield")) {
        // Text tells the two forms apart later: it is "script" for the editor and stays empty when
        // a position was given.
        if (w.size() == 2 && w[1] == QStringLiteral("script")) {
            E.Text = w[1];
        } else if (w.size() != 3 || !Number(w, 1, E.X1, lo, hi) || !Number(w, 2, E.Y1, lo, hi)) {
            Error = QStringLiteral("dragfield needs X Y or script");
            return false;
        }
        E.Kind = TDQEventLine::DragField;
        return true;
    }
    if (verb == QStringLiteral("drag")) {
        if (!Number(w, 1, E.X1, lo, hi) || !Number(w, 2, E.Y1, lo, hi) || !Number(w, 3, E.X2, lo, hi) ||
            !Number(w, 4, E.Y2, lo, hi) || !TakeModifiers(w, 5, E)) {
            Error = QStringLiteral("drag needs X1 Y1 X2 Y2 [shift] [ctrl] [alt]");
            return false;
        }
        E.Kind = TDQEventLine::Drag;
        return true;
    }
    if (verb == QStringLiteral("key")) {
        // A missing name gives an empty sequence, which the count test refuses before seq[0] is
        // read. Modifiers must be words of their own: "key Z ctrl" is taken, "key Ctrl+Z" is not,
        // and a sequence of several keys fails the count.
        const QKeySequence seq = w.size() > 1 ? QKeySequence::fromString(w[1]) : QKeySequence();
        if (seq.count() != 1 || seq[0].keyboardModifiers() != Qt::NoModifier || seq[0].key() == Qt::Key_unknown ||
            !TakeModifiers(w, 2, E)) {
            Error = QStringLiteral("key needs a key name (Delete, Left, Z, F2...) [shift] [ctrl] [alt]");
            return false;
        }
        E.KeyCode = seq[0].key();
        E.Kind = TDQEventLine::Key;
        return true;
    }
    if (verb == QStringLiteral("type")) {
        // Blanks at either end of the text are lost, and an empty text is accepted.
        E.Text = line.mid(4).trimmed();
        E.Kind = TDQEventLine::Type;
        return true;
    }
    if (verb == QStringLiteral("tool")) {
        if (w.size() != 2 || !DQEventToolKinds().contains(w[1])) {
            Error = QStringLiteral("tool needs one of %1").arg(DQEventToolKinds().join(u' '));
            return false;
        }
        E.Text = w[1];
        E.Kind = TDQEventLine::Tool;
        return true;
    }
    if (verb == QStringLiteral("popup")) {
        // The name is only required to be a single word; whether such a group exists is not
        // checked here.
        if (w.size() != 2) {
            Error = QStringLiteral("popup needs a group name (Shape)");
            return false;
        }
        E.Text = w[1];
        E.Kind = TDQEventLine::Popup;
        return true;
    }
    if (verb == QStringLiteral("dropdown")) {
        if (w.size() != 2) {
            Error = QStringLiteral("dropdown needs the name of a combo box (FcmbFont)");
            return false;
        }
        E.Text = w[1];
        E.Kind = TDQEventLine::DropDown;
        return true;
    }
    // Two-word answers are handled before the band form, so a bare "answer band" ends here too,
    // which is why this message also mentions band. The button is lower-cased first, so "OK"
    // works, while verbs must be written in lower case.
    if (verb == QStringLiteral("answer") && w.size() == 2) {
        static const QStringList buttons{QStringLiteral("ok"), QStringLiteral("cancel"), QStringLiteral("yes"),
                                         QStringLiteral("no")};
        const QString button = w[1].toLower();
        if (!buttons.contains(button)) {
            Error = QStringLiteral("answer needs ok, cancel, yes or no (or band KIND)");
            return false;
        }
        E.Text = button;
        E.Kind = TDQEventLine::AnswerDialog;
        return true;
    }
    if (verb == QStringLiteral("answer")) {
        const int kind = w.size() == 3 && w[1] == QStringLiteral("band") ? DQBandKindOfKeyword(w[2]) : -1;
        if (kind < 0) {
            Error = QStringLiteral("answer needs band and one of %1").arg(DQBandKindKeywords().join(u' '));
            return false;
        }
        // The keyword is taken from the list by its index, so Text and BandKind always describe
        // the same entry.
        E.Text = DQBandKindKeywords().value(kind);
        E.BandKind = kind;
        E.Kind = TDQEventLine::Answer;
        return true;
    }
    if (verb == QStringLiteral("wait")) {
        if (w.size() != 2 || !Number(w, 1, E.Ms, 0, DQEventMaxWait)) {
            Error = QStringLiteral("wait needs milliseconds (0 to %1)").arg(DQEventMaxWait);
            return false;
        }
        E.Kind = TDQEventLine::Wait;
        return true;
    }
    // The verb is cut to 40 characters to keep the message short when the file is not an event
    // script at all.
    Error = QStringLiteral("unknown event \"%1\"").arg(verb.left(40));
    return false;
}

// All or nothing: a bad line empties Events, so no caller replays the first half of a script.
// Error is written only on failure.
bool DQParseEventScript(const QString &Text, QList<TDQEventLine> &Events, QString &Error)
{
    Events.clear();
    const QStringList lines = Text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        TDQEventLine e;
        QString error;
        if (!DQParseEventLine(lines[i], e, error)) {
            // Blank and comment lines count as well, so the number matches the line seen in a text
            // editor.
            Error = QStringLiteral("line %1: %2").arg(i + 1).arg(error);
            Events.clear();
            return false;
        }
        if (e.Kind != TDQEventLine::None)
            Events.append(e);
    }
    return true;
}

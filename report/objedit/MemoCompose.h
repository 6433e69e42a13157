#pragma once
// The memo text editor's rules: markup tags around the selection, the font
// tag, a display format put inside an expression's closing bracket, the
// text lines as the edit shows them, and the caret's row and column.
#include <QString>
#include <QStringList>

#include "platform/gui/Colors.h"

// The tag buttons of the markup bar.
enum TDQMarkupTag { dqmtBold, dqmtItalic, dqmtUnderline, dqmtStrike, dqmtSup, dqmtSub };

// Selected wrapped in the tag's opening and closing form ("<b>" + s + "</b>").
QString DQWrapMarkupTag(TDQMarkupTag Tag, const QString &Selected);

// A font colour as the font tag writes it: the colour's name without "cl"
// ("Red"), or "#RRGGBB" for a colour without a name, which is the form the
// markup reader takes back.
QString DQMarkupColorText(TColor Color);

// <font face="F" size="S" charset="C" color="K"> + Selected + </font>.
QString DQFontMarkup(const QString &Face, int Size, int Charset, TColor Color, const QString &Selected);

// Puts " #" + Format in place of the selection [SelStart, SelStart+SelLength)
// of Text; when nothing precedes the selection but "]", the format goes in
// front of that bracket. Returns the new text; Caret receives the position
// after the inserted text. An empty Format changes nothing.
QString DQInsertFormatText(const QString &Text, int SelStart, int SelLength, const QString &Format, int &Caret);

// The object's text lines as the edit shows them: for a word-wrapping
// object a leading #1 is dropped from every line, and a last line that is
// exactly #1 goes when more than one line remains.
QStringList DQMemoLinesForEdit(const QStringList &Lines, bool WordWrap);

// 1-based line and column of a character position in Text (lines split at
// "\n").
struct TDQCaretPos
{
    int Line = 1;
    int Column = 1;
};
TDQCaretPos DQCaretPosOf(const QString &Text, int Position);
// The status bar's text: "行:" line "列:" column.
QString DQCaretStatusText(const TDQCaretPos &Pos);

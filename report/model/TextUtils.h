#pragma once
// Text functions shared by memos, the expression parser and the engine:
// the word wrap with its Chinese line-breaking rule, canvas text measuring,
// and small string helpers.
#include <QString>
#include <QStringList>
#include <bitset>

#include "platform/core/SysUtils.h"
#include "platform/core/Variant.h"
#include "platform/gui/Canvas.h"

using TDQCharSet = std::bitset<256>;

// Space, carriage return and "-": an ASCII word ends after one of them.
const TDQCharSet &DQBreakChars();
// The 36 punctuation marks that must not begin a line.
const QStringList &DQChineseBreakChars();

// Wraps every line of aSrc into aDst (appended) to at most aWidth pixels as
// measured on aCanvas in its font; returns the total height of the lines
// produced. Tags (with aHtmlTags) change the canvas font while measuring;
// the canvas font is as before when the call returns.
int DQWrapStrings(const QStringList &aSrc, QStringList &aDst, TCanvas *aCanvas, int aWidth, int aLineSpacing,
                  bool aChineseRule, bool aCharWrap, bool aHtmlTags, bool aHorizontal, bool aMarkWrapped);

TSize DQWideCanvasTextExtent(TCanvas *Canvas, const QString &Text);
int DQWideCanvasTextWidth(TCanvas *Canvas, const QString &Text);
int DQWideCanvasTextHeight(TCanvas *Canvas, const QString &Text);

bool DQWideCharIn(QChar C, const TDQCharSet &Set);
// Text between the "[" at 1-based position i and its matching "]"; quoted
// parts are skipped. i moves to the first "[", j ends on the last character
// scanned.
QString DQGetBrackedVariable(const QString &S, int &i, int &j);
QString DQRemoveQuotes(const QString &S);
// Trailing spaces only.
QString DQTrim(const QString &S);
// Token from 1-based Pos up to Sep; Pos moves past the separator, or
// becomes -1 when the text is used up.
QString DQStrGetToken(const QString &S, const QString &Sep, int &Pos);
// The N-th field of a text whose fields each end with #1.
QString DQExtractField(const QString &S, int N);
QString DQDeleteNoNumberChar(const QString &S, const TFormatSettings &Settings = DQFormatSettings());
bool DQisNumeric(const QString &S);
// N decimals, halves away from zero; N = 0: halves to even.
double DQRound(double X, int N);
bool DQVarTypeIsString(const Variant &V);

#pragma once
// The glyphs a lone character is drawn with, as the toolkit shapes it: those
// of the font that serves it (a fallback font for a character the font
// lacks), placed relative to the pen position on the baseline. The image
// canvas and the PDF writer draw from the same answer, so that a page looks
// alike on screen, on paper and in a file.
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QVarLengthArray>

struct TCharGlyphs
{
    int Font = -1; // index into the caller's font list; -1: nothing to draw
    QVarLengthArray<quint32, 1> Glyphs;
    QVarLengthArray<QPointF, 1> Offsets;
};

// Shapes `Text` (one character: one UTF-16 unit or a surrogate pair) with
// `Font`. The font that serves it is looked up in `Fonts` and appended when
// new (the caller sees the list grow).
TCharGlyphs DQShapeChar(const QFont &Font, const QString &Text, QList<QRawFont> &Fonts);

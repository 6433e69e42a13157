#pragma once
// Font programs for embedding in a PDF: the subset of a font that holds the
// glyphs a document draws, glyph ids kept.
//
// The tables are read straight from the font file, mapped once for the
// process and shared by every thread, instead of being copied out of the
// font one by one: a large Chinese face's outlines alone are ten megabytes.
// The file is the one fontconfig names for the font's family and style,
// trusted only when its small tables (head, hhea, maxp, OS/2, name) are
// byte-equal to the font's own; otherwise, and for fonts that have no file
// (loaded from memory), the tables are copied out of the font as before.
// Either way the subset has the same bytes.
#include <QByteArray>
#include <QString>

#include <vector>

class QRawFont;

// The subset of Raw holding glyph 0 and every glyph G with Widths[G] >= 0,
// glyph ids kept. Cff is set when the outlines are CFF (else TrueType).
// Empty when the font's tables cannot be read or subset. Thread-safe.
QByteArray PdfSubsetFont(const QRawFont &Raw, const std::vector<int> &Widths, bool &Cff);

// The same subset made from tables copied out of Raw, never from a file:
// the path PdfSubsetFont takes when no file can be trusted.
QByteArray PdfSubsetFontCopied(const QRawFont &Raw, const std::vector<int> &Widths, bool &Cff);

// Whether Raw has outlines a PDF can embed (TrueType or CFF).
bool PdfFontEmbeddable(const QRawFont &Raw);

// The font file and face index Raw's tables are read from by
// PdfSubsetFont; an empty Path when none is trusted.
struct PdfFontFile
{
    QString Path;
    int Index = 0;
};
PdfFontFile PdfFontFileOf(const QRawFont &Raw);

#pragma once
// Font programs for embedding in a PDF: the subset of a font that holds the
// glyphs a document draws, glyph ids kept or the glyphs renumbered.
//
// The tables are read straight from the font file instead of being copied
// out of the font one by one: a large Chinese face's outlines alone are ten
// megabytes. Only the bytes needed are read (the small tables, and the
// offsets, metrics and outlines of the glyphs kept), into buffers of our
// own: the file is not mapped, since the kernel would make resident much
// more of it than the glyphs read. The file is the one fontconfig names for
// the font's family and style, trusted only when its small tables (head,
// hhea, maxp, OS/2, name) are byte-equal to the font's own; otherwise, and
// for fonts that have no file (loaded from memory), the tables are copied
// out of the font as before. Either way the subset has the same bytes.
//
// TrueType outlines are subset here, table by table: a PDF reader draws a
// CID font with head, hhea, maxp, hmtx, loca and glyf and the hinting
// tables cvt, fpgm and prep, and needs none of the rest. Their glyphs may
// be renumbered (glyph i of the subset is the i-th glyph kept, the ids of
// composite glyphs' components rewritten), so that the font does not carry
// an empty offset and metrics entry for every glyph of a Chinese face
// below the highest drawn: the document then maps its character codes to
// the subset's glyphs. HarfBuzz's subsetter takes the fonts this does not
// (CFF outlines, tables that disagree or point outside themselves), glyph
// ids kept; it takes tables whole, so for it a file is mapped while it
// works.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>
#include <vector>

class QRawFont;

// The subset of Raw holding glyph 0 and the glyphs Glyphs names (in any
// order; ids past the font's last glyph are left out), glyph ids kept. Cff is set when the outlines are CFF (else TrueType).
// Empty when the font's tables cannot be read or subset. With Order, our
// own TrueType subsets are renumbered and Order holds the font's id of each
// of their glyphs, in order (0 first); it is left empty when ids are kept
// (HarfBuzz's subsets, CFF outlines) or there is no subset. Thread-safe.
QByteArray PdfSubsetFont(const QRawFont &Raw, std::span<const quint32> Glyphs, bool &Cff,
                         std::vector<quint32> *Order = nullptr);

// The same subset made from tables copied out of Raw, never from a file:
// the path PdfSubsetFont takes when no file can be trusted.
QByteArray PdfSubsetFontCopied(const QRawFont &Raw, std::span<const quint32> Glyphs, bool &Cff,
                               std::vector<quint32> *Order = nullptr);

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

// The tables of a TrueType font that its subset is made from; empty views
// for those it has not.
struct PdfTrueTypeTables
{
    QByteArrayView Head, Hhea, Maxp, Hmtx, Loca, Glyf, Cvt, Fpgm, Prep;
};

// The TrueType subset holding glyph 0, the glyphs Glyphs names and the
// glyphs these are composed of. Without Order, glyph ids are kept:
// glyph outlines and metrics of other glyphs are left empty, and the font
// ends at the last glyph kept. With Order, the glyphs kept are renumbered
// in the order of their ids, and Order holds those ids (glyph i of the
// subset is glyph (*Order)[i] of the font); empty with the subset. Empty
// when the tables are not plain TrueType outlines, do not agree with each
// other, or point outside themselves. Safe on any bytes.
QByteArray PdfSubsetTrueType(const PdfTrueTypeTables &Tables, std::span<const quint32> Glyphs,
                             std::vector<quint32> *Order = nullptr);

// The same subset of face File.Index of the font file File.Path, its
// tables read from the file a glyph at a time. Empty as PdfSubsetTrueType,
// and when the file cannot be read, holds no such face, or the face's
// table directory points outside the file.
QByteArray PdfSubsetTrueTypeFile(const PdfFontFile &File, std::span<const quint32> Glyphs,
                                 std::vector<quint32> *Order = nullptr);

// The file HarfBuzz's subsetter is loaded from ("libharfbuzz-subset.so.0");
// without it the fonts only it subsets get no subset (as when it fails).
// Tests name one that does not exist, or another library; the next use
// loads it anew.
void PdfSetSubsetLibraryFile(const QString &File);
// Why the subsetter is not there; empty when it is loaded or not yet tried.
QString PdfSubsetLibraryError();

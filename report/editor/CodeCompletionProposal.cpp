/*
 * Splits strings with inline commands such as \color{...} and \style{...} into chunks of text and
 * commands, then measures or draws them. ParseFormatChunks is the one parser, and its strip mask
 * decides which commands reach the list. PaintChunks walks the list both for drawing and for
 * measuring, so the two follow the same layout rules. The functions for output, width and plain
 * text differ in the mask they pass and in what they do with the chunks, while FormatParamList
 * builds such a string.
 */
#include "report/editor/CodeCompletionProposal.h"

#include "platform/core/ScopeGuard.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Colors.h"
#include "report/editor/CodeEditMiscProcs.h"

namespace {
// Reads a decimal number, or a hexadecimal one after '$'. On failure v is left untouched.
bool ToInteger(const QString &s, int &v)
{
    if (s.startsWith('$')) {
        bool ok = false;
        const qlonglong x = s.mid(1).toLongLong(&ok, 16);
        // Hexadecimal values may use all 32 bits and wrap to negative: "$FFFFFFFF" is 4294967295,
        // passes the test and becomes -1.
        if (!ok || x < INT32_MIN || x > UINT32_MAX)
            return false;
        v = static_cast<int>(static_cast<uint32_t>(x));
        return true;
    }
    int32_t x;
    if (!TryStrToInt(s, x))
        return false;
    v = x;
    return true;
}
} // namespace

// Returns false when a complete command has an unknown name or a bad parameter; that command is
// left out and parsing goes on. The old content of Chunks is dropped first.
bool ParseFormatChunks(const QString &FormattedString, TFormatChunkList &Chunks, TFormatCommands StripCommands)
{
    Chunks.Clear();
    bool ok = true;
    QString current;
    const qsizetype n = FormattedString.size();
    qsizetype i = 0;
    // Turns the text gathered so far into a chunk. It must run before a command is added, or text
    // and commands would change order; empty text makes no chunk.
    auto closeText = [&] {
        if (!current.isEmpty()) {
            auto c = std::make_unique<TFormatChunk>();
            c->Str = current;
            Chunks.Add(std::move(c));
            current.clear();
        }
    };
    while (i < n) {
        const QChar c = FormattedString[i];
        if (c != QChar('\\')) {
            current += c;
            ++i;
            continue;
        }
        // A doubled backslash is one literal backslash and stays part of the current text.
        if (i + 1 < n && FormattedString[i + 1] == QChar('\\')) {
            current += QChar('\\');
            i += 2;
            continue;
        }
        closeText();
        const qsizetype brace = FormattedString.indexOf(QChar('{'), i + 1);
        if (brace < 0)
            return ok; // the rest is consumed, nothing produced
        const qsizetype close = FormattedString.indexOf(QChar('}'), brace + 1);
        if (close < 0)
            return ok;
        // In "\style{+B}Hi" the brace is at 6 and the closing one at 9, so the name is "STYLE",
        // the parameter "+B", and parsing goes on at 10 with "Hi". Upper-casing makes names
        // independent of case.
        const QString name = codeedit::CodeWideUpperCase(FormattedString.mid(i + 1, brace - i - 1));
        const QString param = FormattedString.mid(brace + 1, close - brace - 1);
        i = close + 1;
        auto chunk = std::make_unique<TFormatChunk>();
        bool valid = true;
        if (name == QLatin1String("COLOR")) {
            chunk->Command = fcColor;
            try {
                chunk->Data = StringToColor(param);
            } catch (const Exception &) {
                valid = false;
            }
        } else if (name == QLatin1String("COLUMN")) {
            chunk->Command = fcColumn;
            valid = param.isEmpty();
        } else if (name == QLatin1String("HSPACE") || name == QLatin1String("IMAGE")) {
            chunk->Command = name == QLatin1String("HSPACE") ? fcHSpace : fcImage;
            int v = 0;
            valid = ToInteger(param, v);
            chunk->Data = v;
        } else if (name == QLatin1String("STYLE")) {
            chunk->Command = fcStyle;
            // The parameter must be exactly two characters, a sign and a letter; any other length
            // leaves both null and fails the test below. '+' is stored as 1, '-' as -1 and '~' as
            // 0.
            const QChar sign = param.size() == 2 ? param[0] : QChar();
            const QChar letter = param.size() == 2 ? codeedit::CodeWideUpperChar(param[1]) : QChar();
            valid = (sign == '+' || sign == '-' || sign == '~') &&
                    (letter == 'B' || letter == 'I' || letter == 'U' || letter == 'S');
            if (valid && !(StripCommands & FormatCommandBit(fcStyle)))
                chunk->Style = std::make_unique<TFormatStyleData>(
                    TFormatStyleData{letter, sign == '+' ? 1 : sign == '-' ? -1 : 0});
        } else
            valid = false;
        // A command is checked even when the mask strips it, so a bad parameter still makes the
        // result false.
        if (!valid)
            ok = false;
        else if (!(StripCommands & FormatCommandBit(chunk->Command)))
            Chunks.Add(std::move(chunk));
    }
    closeText();
    return ok;
}

QString StripFormatCommands(const QString &FormattedString)
{
    TFormatChunkList chunks;
    // With every command stripped only text chunks remain, so joining their strings gives the
    // plain text.
    ParseFormatChunks(FormattedString, chunks, AllFormatCommands);
    QString r;
    for (int i = 0; i < chunks.Count(); ++i)
        r += chunks.Chunks(i).Str;
    return r;
}

// Returns the x position where output ended, not a width; the two agree only when Rect.Left is 0.
// Once x passes Rect.Right the rest is skipped, but the chunk that crossed the edge has already
// been drawn. SkipDrawing still applies styles, because they change text widths.
int PaintChunks(TCanvas *Canvas, const TRect &Rect, const TFormatChunkList &Chunks, const TProposalColumns *Columns,
                ICodeImageList *Images, bool SkipDrawing)
{
    TFont saved;
    saved.Assign(Canvas->Font());
    // Runs on the early returns too, so style and colour commands do not leak into the caller's
    // font.
    TScopeExit restore([Canvas, &saved] {
        Canvas->Font()->Assign(&saved);
        Canvas->Brush()->SetStyle(bsSolid);
    });
    Canvas->Brush()->SetStyle(bsClear);
    const bool haveColumns = Columns && !Columns->empty();
    size_t column = 0;
    if (haveColumns)
        Canvas->Font()->SetStyle((*Columns)[0].FontStyle);
    // Kept in 64 bits, because adding a width or an HSPACE value near INT32_MAX would overflow an
    // int; clampX brings the value back into range.
    int64_t x = Rect.Left, columnStart = Rect.Left;
    auto clampX = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    for (int i = 0; i < Chunks.Count(); ++i) {
        const TFormatChunk &c = Chunks.Chunks(i);
        switch (c.Command) {
        case fcNoCommand:
            if (!SkipDrawing)
                Canvas->TextOut(clampX(x), Rect.Top, c.Str);
            x += Canvas->TextWidth(c.Str);
            if (x > Rect.Right)
                return clampX(x);
            break;
        case fcColor:
            if (!SkipDrawing)
                Canvas->Font()->SetColor(static_cast<TColor>(c.Data));
            break;
        case fcStyle:
            if (c.Style) {
                const char16_t l = c.Style->Style.unicode();
                const TFontStyle st = l == 'B' ? fsBold : l == 'I' ? fsItalic : l == 'U' ? fsUnderline : fsStrikeOut;
                TFontStyles s = Canvas->Font()->Style();
                // Action 0 toggles: a style that is off is switched on, and one that is on is
                // switched off.
                if (c.Style->Action == 1 || (c.Style->Action == 0 && !s.Contains(st)))
                    s.Include(st);
                else
                    s.Exclude(st);
                Canvas->Font()->SetStyle(s);
            }
            break;
        case fcColumn:
            if (haveColumns && column < Columns->size()) {
                // Columns start at fixed places whatever the text before them took, so x may also
                // move back. With widest words of 50 and 30, space included, the starts are
                // Rect.Left + 50 and then + 80. Column commands beyond the last column do nothing.
                columnStart += Canvas->TextWidth((*Columns)[column].BiggestWord + QChar(' '));
                x = columnStart;
                ++column;
                if (column < Columns->size())
                    Canvas->Font()->SetStyle((*Columns)[column].FontStyle);
            }
            break;
        case fcHSpace:
            x += c.Data;
            if (x > Rect.Right)
                return clampX(x);
            break;
        case fcImage:
            // Without an image list there is nothing to draw or to skip.
            if (Images) {
                if (!SkipDrawing)
                    Images->Draw(Canvas, clampX(x), Rect.Top, static_cast<int>(c.Data));
                x += Images->Width();
                if (x > Rect.Right)
                    return clampX(x);
            }
            break;
        }
    }
    return clampX(x);
}

void FormattedTextOut(TCanvas *Canvas, const TRect &Rect, const QString &Text, bool Selected,
                      const TProposalColumns *Columns, ICodeImageList *Images)
{
    TFormatChunkList chunks;
    // For a selected line the colour commands are dropped, so the text keeps the colour the caller
    // set on the canvas.
    ParseFormatChunks(Text, chunks, Selected ? FormatCommandBit(fcColor) : 0);
    PaintChunks(Canvas, Rect, chunks, Columns, Images, false);
}

int FormattedTextWidth(TCanvas *Canvas, const QString &Text, const TProposalColumns *Columns, ICodeImageList *Images)
{
    TFormatChunkList chunks;
    // Colours do not affect the width and are dropped; styles stay, since bold text can be wider.
    ParseFormatChunks(Text, chunks, FormatCommandBit(fcColor));
    // Starting at 0 makes the returned position the width, and the huge right edge keeps the walk
    // from stopping early at any ordinary length.
    return PaintChunks(Canvas, TRect{0, 0, INT32_MAX, INT32_MAX}, chunks, Columns, Images, true);
}

// Joins the items with spaces and marks the current one. For items a and b with index 1 the result
// is "a \style{~B}b\style{~B}"; the second toggle undoes the first, so text after it looks as
// before. An index outside the list marks nothing.
QString FormatParamList(const QString &S, int CurrentIndex)
{
    TStringList items;
    items.SetCommaText(S);
    QString r;
    for (int i = 0; i < items.Count(); ++i) {
        if (i > 0)
            r += QChar(' ');
        if (i == CurrentIndex)
            r += QStringLiteral("\\style{~B}") + items.Strings(i) + QStringLiteral("\\style{~B}");
        else
            r += items.Strings(i);
    }
    return r;
}

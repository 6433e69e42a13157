#pragma once
// Markup of completion items ("pretty text"): inline colour, style, column,
// space and image commands, parsed into chunks that are painted or measured
// on any canvas; and the parameter-hint formatting.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"

enum TFormatCommand : uint8_t { fcNoCommand, fcColor, fcStyle, fcColumn, fcHSpace, fcImage };
using TFormatCommands = uint8_t; // one bit per TFormatCommand
constexpr TFormatCommands FormatCommandBit(TFormatCommand c) { return TFormatCommands(1u << c); }
constexpr TFormatCommands AllFormatCommands =
    FormatCommandBit(fcColor) | FormatCommandBit(fcStyle) | FormatCommandBit(fcColumn) | FormatCommandBit(fcHSpace) |
    FormatCommandBit(fcImage);

struct TFormatStyleData
{
    QChar Style;   // 'B', 'I', 'U' or 'S'
    int Action;    // 1 add, -1 remove, 0 toggle
};

struct TFormatChunk
{
    QString Str;
    TFormatCommand Command = fcNoCommand;
    intptr_t Data = 0;                      // colour, pixels or image index
    std::unique_ptr<TFormatStyleData> Style; // fcStyle only
};

class TFormatChunkList
{
public:
    int Count() const { return static_cast<int>(FChunks.size()); }
    const TFormatChunk &Chunks(int Index) const { return *FChunks.at(Index); }
    void Add(std::unique_ptr<TFormatChunk> Chunk) { FChunks.push_back(std::move(Chunk)); }
    void Clear() { FChunks.clear(); }

private:
    std::vector<std::unique_ptr<TFormatChunk>> FChunks;
};

struct TProposalColumn
{
    QString BiggestWord = QStringLiteral("CONSTRUCTOR");
    int InternalWidth = -1;
    TFontStyles FontStyle;
};
using TProposalColumns = std::vector<TProposalColumn>;

// The images of completion items; without one, image commands draw nothing.
class ICodeImageList
{
public:
    virtual ~ICodeImageList() = default;
    virtual int Width() const = 0;
    virtual void Draw(TCanvas *Canvas, int X, int Y, int Index) = 0;
};

// Fills Chunks; commands in StripCommands are checked but left out. False
// when a command was malformed (it is dropped, the rest stays).
bool ParseFormatChunks(const QString &FormattedString, TFormatChunkList &Chunks, TFormatCommands StripCommands);
QString StripFormatCommands(const QString &FormattedString);
int PaintChunks(TCanvas *Canvas, const TRect &Rect, const TFormatChunkList &Chunks, const TProposalColumns *Columns,
                ICodeImageList *Images, bool SkipDrawing);
void FormattedTextOut(TCanvas *Canvas, const TRect &Rect, const QString &Text, bool Selected,
                      const TProposalColumns *Columns, ICodeImageList *Images);
int FormattedTextWidth(TCanvas *Canvas, const QString &Text, const TProposalColumns *Columns, ICodeImageList *Images);
QString FormatParamList(const QString &S, int CurrentIndex);

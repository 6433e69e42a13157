/*
 * Lays a lone character out as a one-line text and gathers the glyphs, offsets and font the
 * toolkit chose for it. Glyphs refer to fonts by index, so entries of the caller's list must keep
 * their places between calls.
 */
#include "platform/gui/CharGlyphs.h"

#include <QGlyphRun>
#include <QTextLayout>

TCharGlyphs DQShapeChar(const QFont &Font, const QString &Text, QList<QRawFont> &Fonts)
{
    TCharGlyphs g;
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Run positions count down from the top of the line, so subtracting the ascent makes them
    // relative to the baseline: y 12 with ascent 12 gives 0.
    const QPointF pen(0, line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> points = run.positions();
        if (indexes.isEmpty())
            continue;
        int font = static_cast<int>(Fonts.indexOf(run.rawFont()));
        if (font < 0) {
            font = static_cast<int>(Fonts.size());
            Fonts.append(run.rawFont());
        }
        // One character in one font; a second run cannot occur for a lone
        // character, and would be left out rather than misplaced.
        if (g.Font >= 0 && g.Font != font)
            break;
        g.Font = font;
        for (qsizetype k = 0; k < indexes.size(); ++k) {
            g.Glyphs.append(indexes[k]);
            g.Offsets.append(points.value(k) - pen);
        }
    }
    return g;
}

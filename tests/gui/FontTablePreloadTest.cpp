// The font table read on another thread while text is measured: measuring
// waits for it and gives the widths measured once it is read; the preload
// ends with its object, however early.
#include <gtest/gtest.h>

#include <QString>

#include "platform/gui/TextMetrics.h"

TEST(FontTablePreload, MeasuringMeanwhileGivesTheSameWidths)
{
    TFontSpec song;
    song.Name = QStringLiteral("宋体");
    song.Height = -15;
    TFontSpec arial;
    arial.Name = QStringLiteral("Arial");
    arial.Height = -11;
    arial.Style = 1;
    const QString text = QStringLiteral("收件人 Order 42 北京");

    QList<int> during[2];
    {
        TFontTablePreload preload;
        TQtTextMetrics metrics;
        during[0] = metrics.CharAdvances(song, text);
        during[1] = metrics.CharAdvances(arial, text);
    }
    TQtTextMetrics after;
    EXPECT_EQ(during[0], after.CharAdvances(song, text));
    EXPECT_EQ(during[1], after.CharAdvances(arial, text));
    EXPECT_GT(after.TextWidth(song, text), 0);

    // Made and ended at once, or one after another.
    { TFontTablePreload first; }
    TFontTablePreload second;
}

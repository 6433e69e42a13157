/*
 * Checks that the fonts.conf resource is on disk and that font names requested by templates
 * resolve to the expected substitute families.
 */
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

#include "platform/core/Resources.h"

TEST(Resources, FontTableResolvesTemplateFontsToInstalledFamilies)
{
    EXPECT_TRUE(QFileInfo::exists(DQResourcePath("fonts/fonts.conf")));
    struct Case { const char *requested; const char *family; };
    const Case cases[] = {
        {"宋体", "WenQuanYi Zen Hei"},
        {"华文中宋", "WenQuanYi Zen Hei"},
        {"Arial", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const Case &c : cases) {
        // QFontInfo reports the font actually matched, while QFont::family() would only repeat the
        // requested name.
        QFont f(QString::fromUtf8(c.requested));
        EXPECT_EQ(QFontInfo(f).family(), QString::fromUtf8(c.family)) << c.requested;
    }
}

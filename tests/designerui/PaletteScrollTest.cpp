// The object palette's spin buttons in the designer window: a palette too
// short for its tool buttons hides the lower ones and scrolls them by one
// per click, up to the last button and back to the first; a tall one
// shows them all with both spin buttons off.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QToolButton>

#include "report/designer/ObjectPalette.h"
#include "report/designerui/ObjectPaletteBar.h"
#include "report/designerui/PageView.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

// The tool buttons shown, by tag, top to bottom.
QList<int> ShownTools(TDQToolbarComponent *Palette)
{
    QList<QToolButton *> shown;
    for (QToolButton *b : Palette->Buttons())
        if (b->isVisibleTo(Palette))
            shown << b;
    std::sort(shown.begin(), shown.end(), [](QToolButton *a, QToolButton *b) { return a->y() < b->y(); });
    QList<int> tags;
    for (QToolButton *b : shown)
        tags << b->property("tag").toInt();
    return tags;
}

} // namespace

class PaletteScroll : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        MakeReport(400, 300);
        OpenDesigner(900, 700, 2);
        Palette = Form->PageView()->Palette();
        ASSERT_NE(Palette, nullptr);
        Form->show();
        QCoreApplication::processEvents();
    }
    void Height(int H)
    {
        Form->resize(900, H);
        QCoreApplication::processEvents();
    }

    TDQToolbarComponent *Palette = nullptr;
};

TEST_F(PaletteScroll, ShortPaletteScrollsItsToolsByOne)
{
    // No selection, band, text, calculated text, picture, shape, sub-report.
    const QList<int> all{dqtlNone, dqtlBand, dqtlMemo, dqtlCalcMemo, dqtlPicture, dqtlShapeGroup, dqtlSubReport};
    ASSERT_EQ(Palette->Buttons().size(), all.size());
    Height(900);
    EXPECT_EQ(ShownTools(Palette), all);
    EXPECT_FALSE(Palette->UpButton()->isEnabled());
    EXPECT_FALSE(Palette->DownButton()->isEnabled());
    // The spin buttons: up under the no-selection button, down at the bottom.
    EXPECT_EQ(Palette->UpButton()->geometry(), QRect(3, 31, 28, 16));
    EXPECT_EQ(Palette->DownButton()->geometry().bottom(), Palette->height() - 3);

    // Room for three tools between the spin buttons.
    Height(900 - (Palette->height() - (47 + 3 * 28 + 1 + 18)));
    ASSERT_EQ(Palette->DownButton()->y(), 47 + 3 * 28 + 1);
    EXPECT_EQ(ShownTools(Palette), (QList<int>{dqtlNone, dqtlBand, dqtlMemo, dqtlCalcMemo}));
    EXPECT_FALSE(Palette->UpButton()->isEnabled());
    EXPECT_TRUE(Palette->DownButton()->isEnabled());
    for (QToolButton *b : Palette->Buttons()) {
        if (b->isVisibleTo(Palette)) {
            EXPECT_LT(b->geometry().bottom(), Palette->DownButton()->y()) << b->objectName().toStdString();
        }
    }

    Palette->DownButton()->click();
    EXPECT_EQ(ShownTools(Palette), (QList<int>{dqtlNone, dqtlMemo, dqtlCalcMemo, dqtlPicture}));
    EXPECT_TRUE(Palette->UpButton()->isEnabled());
    Palette->DownButton()->click();
    Palette->DownButton()->click();
    // The last tool shows: down is off and a further click changes nothing.
    EXPECT_EQ(ShownTools(Palette), (QList<int>{dqtlNone, dqtlPicture, dqtlShapeGroup, dqtlSubReport}));
    EXPECT_FALSE(Palette->DownButton()->isEnabled());
    Palette->DownButton()->click();
    EXPECT_EQ(ShownTools(Palette), (QList<int>{dqtlNone, dqtlPicture, dqtlShapeGroup, dqtlSubReport}));
    // A scrolled-in button is the tool it shows.
    Palette->Buttons().last()->click();
    EXPECT_EQ(Palette->Buttons().last()->property("tag").toInt(), dqtlSubReport);
    EXPECT_TRUE(Palette->Buttons().last()->isChecked());

    // Up stops at the first tool.
    for (int i = 0; i < 5; ++i)
        Palette->UpButton()->click();
    EXPECT_EQ(ShownTools(Palette), (QList<int>{dqtlNone, dqtlBand, dqtlMemo, dqtlCalcMemo}));
    EXPECT_FALSE(Palette->UpButton()->isEnabled());

    // Growing the window shows the rest again.
    Height(900);
    EXPECT_EQ(ShownTools(Palette), all);
    EXPECT_FALSE(Palette->DownButton()->isEnabled());
}

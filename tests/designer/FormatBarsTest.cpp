// What the text and frame tool bars list and show: the size and width
// lists, size entries as the formatting command takes them, the font
// table's names, and the bars' state for a selected text object, several
// objects, a band and a dialog page.
#include <gtest/gtest.h>

#include "report/designer/FormatBars.h"
#include "report/designer/PageEditor.h"
#include "report/engine/Bands.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/Units.h"
#include "tests/designer/DesignerFixture.h"

// Checks the tool bars in two layers. Free functions first: the lists the combo boxes offer, the
// conversion between a size or width and its text, and the names read from a font table. Then
// DQTextBarState and DQFrameBarState, which work out from the editor's current selection what each
// bar shows and whether it can be used; they are called again after every change of selection,
// since a returned state is a copy that does not follow it.
TEST(FormatBars, ListsAndSizeEntries)
{
    // The Chinese list is the plain list of 19 with 13 named sizes put before it, 32 in total.
    // Index 13 is therefore the first number, the same "5" that opens the other list.
    const QStringList chinese = DQFontSizeList(QStringLiteral("宋体"));
    ASSERT_EQ(chinese.size(), 32);
    EXPECT_EQ(chinese.first(), QStringLiteral("初号"));
    EXPECT_EQ(chinese.value(13), QStringLiteral("5"));
    EXPECT_EQ(chinese.last(), QStringLiteral("72"));
    const QStringList other = DQFontSizeList(QStringLiteral("Arial"));
    ASSERT_EQ(other.size(), 19);
    EXPECT_EQ(other.first(), QStringLiteral("5"));
    EXPECT_EQ(DQFrameWidthList().size(), 13);
    EXPECT_EQ(DQFrameWidthList().first(), QStringLiteral("0.1"));

    struct TCase
    {
        const char *Text;
        bool Ok;
        int Size;
    };
    // Named sizes come back negative and typed points positive, so the sign tells a height from a
    // point size. That is why "-3" is refused: a typed number must not pass for a name.
    const TCase cases[] = {
        {"初号", true, -56}, {"六号", true, -10}, {"12", true, 12}, {" 72 ", true, 72},
        {"0", false, 0},     {"-3", false, 0},    {"abc", false, 0}, {"", false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        int size = 0;
        EXPECT_EQ(DQFontSizeOfText(QString::fromUtf8(c.Text), size), c.Ok);
        // The size is compared only when the text was accepted; what a refused text leaves in it
        // is not fixed here.
        if (c.Ok) {
            EXPECT_EQ(size, c.Size);
        }
    }
    TFont font;
    // A negative height of 16 pixels has the name 小四. It is shown only for a font whose list has
    // names; for Arial the same font shows its point size.
    font.SetHeight(-16);
    EXPECT_EQ(DQFontSizeText(font, QStringLiteral("宋体")), QStringLiteral("小四"));
    EXPECT_EQ(DQFontSizeText(font, QStringLiteral("Arial")), QString::number(font.Size()));
    EXPECT_EQ(DQFrameWidthText(DQToMMThousandths(1, dqutScreenPixels)), QStringLiteral("1"));
    // Widths are stored in thousandths of a millimetre and shown in pixels with one decimal: 0.5
    // mm x 96 / 25.4 = 1.89, shown as 1.9.
    EXPECT_EQ(DQFrameWidthText(500), QStringLiteral("1.9"));
}

TEST(FormatBars, FontTableNamesAndTheFontList)
{
    // The XML declaration follows the opening of the raw string at once, because XML allows
    // nothing before it.
    const QByteArray conf = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="pattern">
    <test qual="any" name="family"><string>宋体</string></test>
    <edit name="family" mode="assign"><string>WenQuanYi Zen Hei</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Arial</string></test>
    <test name="lang"><string>zh-cn</string></test>
    <edit name="family"><string>Liberation Sans</string></edit>
  </match>
  <match><test name="family"><string>arial</string></test></match>
</fontconfig>)";
    // Only tests on the family count, so zh-cn is not listed, and the later "arial" is dropped as
    // a repeat that differs only in case. It has no edit either, so it adds no pair to the
    // families below.
    EXPECT_EQ(DQFontTableNames(conf), (QStringList{QStringLiteral("宋体"), QStringLiteral("Arial")}));
    EXPECT_TRUE(DQFontTableNames("not a font table").isEmpty());
    EXPECT_EQ(DQFontTableFamilies(conf),
              (QList<QPair<QString, QString>>{{QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")},
                                              {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}}));
    // Text that breaks off inside a name gives no names at all, not the part read so far.
    EXPECT_EQ(DQFontTableNames("<fontconfig><test name=\"family\"><string>Cut"), QStringList());
    // The lists are merged and sorted. Where they differ only in case, the first list's spelling
    // stays, so "Arial" wins over "arial", and the empty name is left out.
    EXPECT_EQ(DQFontNameList({QStringLiteral("Arial"), QStringLiteral("宋体")},
                             {QStringLiteral("arial"), QStringLiteral("DejaVu Sans"), QString()}),
              (QStringList{QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("宋体")}));
}

class DesignerFormatBars : public TDesignerTestBench
{
protected:
    void Open()
    {
        Session->Start();
        Session->SelectTab(2);
        Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        ASSERT_NE(Editor, nullptr);
    }
    void Select(const QList<TDQView *> &Views)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views)
            Session->Selection().Select(v);
        // value(0) gives nullptr for an empty list where an index would be out of range, so
        // Select({}) also clears the first object.
        Session->Selection().SetFirst(Views.value(0));
    }
    TDQReportPageEditor *Editor = nullptr;
};

TEST_F(DesignerFormatBars, BarsFollowTheSelection)
{
    Open();
    auto *memo = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Memo1"), 10, 10, 40, 6);
    auto *other = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Memo2"), 10, 30, 40, 6);
    memo->Font()->SetName(QStringLiteral("Arial"));
    memo->Font()->SetSize(12);
    memo->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    memo->SetHAlign(dqhRight);
    memo->SetVAlign(dqvBottom);
    // Only two of the four sides are switched on, so a bar state that treated the frame as a whole
    // would fail below.
    memo->FTopFrame->SetVisible(true);
    memo->FRightFrame->SetVisible(true);
    memo->FTopFrame->SetColor(0xFF);
    memo->FTopFrame->FmmWidth = DQToMMThousandths(1, dqutScreenPixels);
    memo->SetFillColor(0xFF00);
    std::unique_ptr<TDQCustomView> made = DQCreateBand(dqbtMasterData);
    auto *band = dynamic_cast<TDQView *>(made.release());
    band->SetParentPage(Page1);

    Select({memo});
    TDQTextBarState t = DQTextBarState(*Editor);
    EXPECT_TRUE(t.Enabled);
    ASSERT_TRUE(t.HasValues);
    EXPECT_EQ(t.FontName, QStringLiteral("Arial"));
    // 12 points is the named size "小四" while the list has names.
    EXPECT_EQ(t.SizeText, DQFontSizeList().size() == 32 ? QStringLiteral("小四") : QStringLiteral("12"));
    EXPECT_TRUE(t.Bold);
    EXPECT_FALSE(t.Italic);
    EXPECT_TRUE(t.Underline);
    EXPECT_EQ(t.HAlign, int(dqhRight));
    EXPECT_EQ(t.VAlign, int(dqvBottom));
    TDQFrameBarState f = DQFrameBarState(*Editor);
    EXPECT_TRUE(f.Enabled);
    ASSERT_TRUE(f.Apply);
    EXPECT_TRUE(f.Top);
    EXPECT_TRUE(f.Right);
    EXPECT_FALSE(f.Left);
    EXPECT_FALSE(f.Bottom);
    EXPECT_EQ(f.FrameColor, TColor(0xFF));
    EXPECT_EQ(f.FillColor, TColor(0xFF00));
    EXPECT_EQ(f.WidthText, QStringLiteral("1"));

    // Several objects: the frame bar shows everything up and width 1.
    Select({memo, other});
    // The first object's green fill and its top and right frames must not show through: with
    // several objects the bar falls back to fixed values. Apply stays true, which tells the bar to
    // take them over; for the band below it is false.
    f = DQFrameBarState(*Editor);
    EXPECT_TRUE(f.Enabled);
    EXPECT_TRUE(f.Apply);
    EXPECT_FALSE(f.Top || f.Right);
    EXPECT_EQ(f.FillColor, TColor(0));
    EXPECT_EQ(f.WidthText, QStringLiteral("1"));
    EXPECT_TRUE(DQTextBarState(*Editor).Enabled);

    // The highlight button edits the top selected object when it is text.
    EXPECT_EQ(DQHighlightTarget(*Editor), other);

    // A band alone: both bars off, the frame bar keeps what it shows.
    Select({band});
    EXPECT_EQ(DQHighlightTarget(*Editor), nullptr);
    EXPECT_FALSE(DQTextBarState(*Editor).Enabled);
    f = DQFrameBarState(*Editor);
    EXPECT_FALSE(f.Enabled);
    EXPECT_FALSE(f.Apply);

    // Nothing selected, or a dialog page: off.
    Select({});
    EXPECT_FALSE(DQTextBarState(*Editor).Enabled);
    EXPECT_FALSE(DQFrameBarState(*Editor).Enabled);
    Session->SelectTab(4);
    auto *dialogEditor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(dialogEditor, nullptr);
    // Two text objects are put into the selection although the dialog page is open. The count is
    // asserted first, so that the bars being off is due to the page and not to an empty selection.
    Session->Selection().Select(memo);
    Session->Selection().Select(other);
    ASSERT_EQ(Session->Selection().Count(), 2);
    EXPECT_FALSE(DQTextBarState(*dialogEditor).Enabled);
    EXPECT_FALSE(DQFrameBarState(*dialogEditor).Enabled);
}

// The find-and-replace model over a page's texts and the frame editor's
// load and apply.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/model/Units.h"
#include "report/objedit/FindReplace.h"

namespace {

// Owned keeps the memos alive while Objects holds plain pointers to them in the same order, which
// is the form the search functions take. The pointers are valid only as long as the page exists.
struct TFindPage
{
    std::vector<std::unique_ptr<TDQView>> Owned;
    QList<TDQView *> Objects;

    TDQMemoView *AddMemo(const QString &name, const QString &text)
    {
        auto v = std::make_unique<TDQMemoView>();
        v->SetName(name);
        v->Memo()->SetText(text);
        // The plain pointer is taken before the move, because v is null afterwards.
        TDQMemoView *raw = v.get();
        Objects << raw;
        Owned.push_back(std::move(v));
        return raw;
    }
};

} // namespace

TEST(TextSearch, CaseModesOnChineseText)
{
    struct Case
    {
        bool MatchCase;
        QString Text, Sought, Replacement;
        bool Found;
        QString Replaced;
        int Count;
    };
    // Each row runs through both Contains and Replace. In the second row "Abc" and "aBC" both
    // match "abc" when case is ignored, so two replacements turn "Abc运单aBC" into "单运单单". Text
    // outside the matches keeps its own case.
    const Case cases[] = {
        {false, "运单号abc收件人", "ABC", "X", true, "运单号X收件人", 1},
        {false, "Abc运单aBC", "abc", "单", true, "单运单单", 2},
        {true, "运单号abc收件人", "ABC", "X", false, "运单号abc收件人", 0},
        {true, "ABC运单abc", "abc", "号", true, "ABC运单号", 1},
        {true, "寄件人寄件人", "寄件", "收件", true, "收件人收件人", 2},
        {false, "寄件人", "收件", "x", false, "寄件人", 0},
        // An empty sought text is never found and replaces nothing.
        {false, "寄件人", "", "x", false, "寄件人", 0},
    };
    for (const Case &c : cases) {
        TDQTextSearch s;
        s.MatchCase = c.MatchCase;
        // Starting at -1 shows that Replace writes the count even when it is 0.
        int n = -1;
        EXPECT_EQ(s.Contains(c.Text, c.Sought), c.Found) << c.Text.toStdString() << " / " << c.Sought.toStdString();
        EXPECT_EQ(s.Replace(c.Text, c.Sought, c.Replacement, &n), c.Replaced) << c.Text.toStdString();
        EXPECT_EQ(n, c.Count) << c.Text.toStdString();
    }
}

TEST(TextSearch, HistoryKeepsEachTextOnceNewestFirst)
{
    QStringList h;
    // Blank and empty texts are not recorded. 运单 goes in first and 收件 is put in front of it; the
    // second 运单 is already known and keeps its place instead of moving to the front.
    for (const QString &t : {QStringLiteral("运单"), QStringLiteral("  "), QStringLiteral("收件"),
                             QStringLiteral("运单"), QString()})
        DQAddSearchHistory(h, t);
    EXPECT_EQ(h, (QStringList{"收件", "运单"}));
}

TEST(TextSearch, SearchHonoursTheMemoBoxAndFindsByNameIgnoringCase)
{
    TFindPage page;
    page.AddMemo("Memo1", "寄件人 ABC");
    page.AddMemo("Memo2", "line one\nabc 收件");
    page.AddMemo("Memo3", "无关");
    // The default settings look in memos and ignore case, so "abc" also finds "ABC" in Memo1.
    TDQTextSearch s;
    const QList<TDQFoundRow> rows = DQSearchObjects(page.Objects, s, "abc");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Name, "Memo1");
    EXPECT_EQ(rows[1].Name, "Memo2");
    // The match and 收件 stand on the second line of the memo, so the row's text is not cut to the
    // first line.
    EXPECT_TRUE(rows[1].Text.contains("收件"));

    s.InMemo = false;
    EXPECT_TRUE(DQSearchObjects(page.Objects, s, "abc").isEmpty()) << "nothing found outside texts";

    // The lookup by name ignores case and gives the object itself, or null when no object has that
    // name, so a caller holding an old result row must check for null.
    EXPECT_EQ(DQFindObjectNamed(page.Objects, "mEMO2"), page.Objects[1]);
    EXPECT_EQ(DQFindObjectNamed(page.Objects, "Memo9"), nullptr) << "a renamed or deleted object";
}

TEST(TextSearch, ReplaceAllSkipsRestrictedObjectsAndCounts)
{
    TFindPage page;
    TDQMemoView *a = page.AddMemo("Memo1", "单号abc abc");
    TDQMemoView *locked = page.AddMemo("Memo2", "abc");
    TDQMemoView *memoLocked = page.AddMemo("Memo3", "ABC");
    TDQMemoView *other = page.AddMemo("Memo4", "寄件");
    TDQMemoView *b = page.AddMemo("Memo5", "ABC");
    // One restriction covers the whole object, the other only its memo text. Either is enough to
    // keep an object out of the replacement.
    locked->SetRestrictions(TDQRestrictions{dqrtDontModify});
    memoLocked->SetRestrictions(TDQRestrictions{dqrtDontEditMemo});

    TDQTextSearch s;
    // The targets are the objects that both match and may be changed. Memo4 drops out for lack of
    // a match, Memo2 and Memo3 for their restrictions.
    EXPECT_EQ(DQReplaceTargets(page.Objects, s, "abc"), (QList<TDQView *>{a, b}));
    const TDQReplaceOutcome o = DQReplaceInObjects(page.Objects, s, "abc", "运");
    // Replaced counts occurrences, two in Memo1 and one in Memo5, while Skipped counts objects.
    // The four rows cover every matching memo, including the two skipped ones.
    EXPECT_EQ(o.Replaced, 3);
    EXPECT_EQ(o.Skipped, 2);
    EXPECT_EQ(o.Changed, (QList<TDQView *>{a, b}));
    ASSERT_EQ(o.Rows.size(), 4);
    EXPECT_EQ(o.Rows[0].Text, "单号abc abc") << "rows keep the text before the change";
    // Trimming keeps a line break at the end of the memo text from mattering to the comparison.
    EXPECT_EQ(a->Memo()->Text().trimmed(), "单号运 运");
    EXPECT_EQ(b->Memo()->Text().trimmed(), "运");
    EXPECT_EQ(locked->Memo()->Text().trimmed(), "abc");
    EXPECT_EQ(memoLocked->Memo()->Text().trimmed(), "ABC");
    EXPECT_EQ(other->Memo()->Text().trimmed(), "寄件");
    EXPECT_EQ(DQReplaceResultText(o), "已替换 3 处,2 个对象不允许修改,已跳过");
}

TEST(TextSearch, QuestionsNameTheirScope)
{
    EXPECT_EQ(DQReplaceAllQuestion("甲", "乙"), "将报表中所有的\n\r\"甲\"\n\r替换成\n\r\"乙\"?");
    // The sought text is user input, so a %s in it must not be taken as a placeholder; otherwise
    // the replacement could land in the wrong spot.
    EXPECT_EQ(DQReplaceSelectedQuestion("%s", "乙"), "将所选对象中的\n\r\"%s\"\n\r替换成\n\r\"乙\"?")
        << "a sought text holding %s is shown as it is";
}

TEST(FrameEdit, TopMostFrameGoesToEverySelectedObjectButBands)
{
    TFindPage page;
    TDQMemoView *first = page.AddMemo("Memo1", "");
    TDQMemoView *second = page.AddMemo("Memo2", "");
    TDQMemoView *third = page.AddMemo("Memo3", "");
    // The band lives on the stack and is not part of the page; it only joins the list given to
    // DQFrameApply.
    TDQBandMasterData band;
    first->FLeftFrame->FVisible = true;
    first->FLeftFrame->FStyle = psDot;
    // The view stores the width in thousandths of a millimetre. Two screen pixels are converted
    // here, and DQFrameLoad must convert them back to exactly 2.
    first->FLeftFrame->FmmWidth = DQToMMThousandths(2, dqutScreenPixels);
    first->FBottomFrame->FVisible = true;
    first->FBottomFrame->FDoubleFrame = true;
    first->FLeftRightFrame = 4;
    second->FTopFrame->FVisible = true;
    second->FTopFrame->FColor = clRed;
    third->FLeftRightFrame = 2;

    TDQFrameEdit e = DQFrameLoad(first);
    // Side 0 is the left frame and side 3 the bottom one. Diagonal carries the view's
    // FLeftRightFrame value.
    EXPECT_TRUE(e.Sides[0].Visible);
    EXPECT_EQ(e.Sides[0].Style, int(psDot));
    EXPECT_DOUBLE_EQ(e.Sides[0].Width, 2);
    EXPECT_TRUE(e.Sides[3].DoubleFrame);
    EXPECT_EQ(e.Diagonal, 4);

    // The edit replaces the sides as a whole: the first memo has no top frame, so the visible one
    // on the second memo is switched off. The diagonal of the third goes from 2 to 4 in the same
    // way.
    DQFrameApply(e, {first, second, third, &band});
    for (TDQView *v : {static_cast<TDQView *>(second), static_cast<TDQView *>(third)}) {
        EXPECT_TRUE(v->FLeftFrame->FVisible);
        EXPECT_EQ(v->FLeftFrame->FStyle, psDot);
        EXPECT_EQ(v->FLeftFrame->FmmWidth, first->FLeftFrame->FmmWidth);
        EXPECT_FALSE(v->FTopFrame->FVisible);
        EXPECT_TRUE(v->FBottomFrame->FDoubleFrame);
        EXPECT_EQ(v->FLeftRightFrame, 4);
    }
    EXPECT_EQ(second->FTopFrame->FColor, clRed) << "colours stay";
    EXPECT_FALSE(band.FLeftFrame->FVisible) << "bands are left alone";

    // Zero is a value to apply, not a sign to leave the diagonal alone, so the 4 from the previous
    // call is cleared.
    e.Diagonal = 0;
    DQFrameApply(e, {third});
    EXPECT_EQ(third->FLeftRightFrame, 0) << "no diagonal pressed";
}

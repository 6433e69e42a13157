// Find in the preview: the whole-word rule, the search over pages in
// drawing order with F3 continuing after the last match, restarting on the
// page the user moved to, and the search dialog's options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "report/ui/Preview.h"
#include "report/ui/PreviewSearch.h"
#include "tests/report_ui/PreparedPages.h"

TEST(PreviewFind, WholeWordRule)
{
    const struct
    {
        const char *text, *sub;
        bool found;
    } cases[] = {
        {"AB-CD", "AB", true},   // a hyphen ends the word
        {"ABC", "AB", false},    // and the rest "C" holds no further match
        {"XAB CD", "AB", true},  // what comes before is not looked at
        {"CD AB", "AB", true},   // at the end of the text
        {"ABCAB", "AB", true},   // the second occurrence ends the text
        {"AB\rX", "AB", true},   // carriage return
        {"AB中", "AB", false},   // an ideograph never ends a word
        {"ABé", "AB", true},     // 233: a lead byte of the Chinese code page
        {"AB_", "AB", false},
        {"", "AB", false},
        {"AB", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQFindWholeWord(QString::fromUtf8(c.text), QString::fromUtf8(c.sub)), c.found) << c.text;
}

namespace {

struct Searching
{
    Searching()
        : report(PreparedTexts({{QStringLiteral("AB x"), QStringLiteral("zz")},
                                {QStringLiteral("ab ab"), QStringLiteral("ABC")},
                                {QStringLiteral("nothing")},
                                {QStringLiteral("xaby")}}))
    {
        preview.resize(500, 400);
        preview.show();
        preview.Connect(report.get());
        QApplication::processEvents();
    }
    ~Searching() { preview.Disconnect(); }
    // Searches through the dialog as the user would answer it.
    bool Find(const QString &Text, bool Case, bool Whole, bool FromFirst = true)
    {
        preview.OnRunFindDialog = [&](TDQPreviewSearchForm &f) {
            f.edtSearchTxt->setText(Text);
            f.chkCaseSensitive->setChecked(Case);
            f.chkWholewords->setChecked(Whole);
            (FromFirst ? f.rdbFromFirst : f.rdbFromCursor)->setChecked(true);
            return true;
        };
        preview.Find();
        return preview.FStrFound;
    }
    // F3 as the window passes it; (page, record) of each match, 0 0 when none.
    QString F3()
    {
        preview.DoKeyDown(Qt::Key_F3, Qt::NoModifier);
        return Where();
    }
    QString Where() const
    {
        return preview.FStrFound ? QStringLiteral("%1 %2").arg(preview.CurPage()).arg(preview.FLastFoundObject)
                                 : QStringLiteral("none");
    }
    std::unique_ptr<TDQReport> report;
    TDQVirtualPreview preview;
};

} // namespace

TEST(PreviewFind, F3ContinuesAfterTheLastMatchPageByPage)
{
    Searching s;
    // Not case sensitive: "ab" is searched upper-cased, so "xaby" matches.
    ASSERT_TRUE(s.Find(QStringLiteral("ab"), false, false));
    EXPECT_EQ(s.preview.FFindStr, QStringLiteral("AB"));
    EXPECT_EQ(s.Where(), QStringLiteral("1 1"));
    EXPECT_EQ(s.preview.FMarkPage, 0);
    // Two matches in one record count once; the next F3 goes on to the
    // next record, then the next page with a match.
    EXPECT_EQ(s.F3(), QStringLiteral("2 1"));
    EXPECT_EQ(s.F3(), QStringLiteral("2 2"));
    EXPECT_EQ(s.F3(), QStringLiteral("4 1"));
    // Past the last match: nothing found, the view stays.
    EXPECT_EQ(s.F3(), QStringLiteral("none"));
    EXPECT_EQ(s.preview.CurPage(), 4);
    EXPECT_EQ(s.preview.FLastFoundPage, 4);
    // The next F3 starts again at the current page.
    EXPECT_EQ(s.F3(), QStringLiteral("4 1"));
    // Moving away restarts the search at the start of that page.
    s.preview.SetPage(3);
    EXPECT_EQ(s.F3(), QStringLiteral("4 1"));
    // Pages searched without a match keep no decoded objects.
    EXPECT_EQ(s.report->EndPages()->Pages(2)->CachePage(), nullptr);
}

TEST(PreviewFind, DialogOptions)
{
    Searching s;
    const struct
    {
        const char *text;
        bool match_case, whole;
        QStringList hits;
    } cases[] = {
        {"AB", false, true, {"1 1", "2 1", "none"}},   // "ABC" and "XABY" are not whole words
        {"ab", true, false, {"2 1", "4 1", "none"}},   // the lower-case records only
        {"", false, false, {"none"}},                  // an empty text matches nothing
        {"zz", false, false, {"1 2", "none"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList hits{s.Find(QString::fromUtf8(c.text), c.match_case, c.whole) ? s.Where() : QStringLiteral("none")};
        while (hits.last() != QStringLiteral("none"))
            hits << s.F3();
        EXPECT_EQ(hits, c.hits);
    }
    // From the current page: the search starts there.
    s.preview.SetPage(2);
    ASSERT_TRUE(s.Find(QStringLiteral("ab"), false, false, false));
    EXPECT_EQ(s.Where(), QStringLiteral("2 1"));
    // An empty text and F3: nothing happens.
    s.preview.FFindStr.clear();
    s.preview.SetPage(1);
    EXPECT_TRUE(s.preview.DoKeyDown(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(s.preview.CurPage(), 1);
}

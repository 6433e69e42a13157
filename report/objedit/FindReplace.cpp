/*
 * Finds and replaces text in report objects, and carries frame settings between objects and a
 * plain edit record. Search, target list and replace all pick objects through
 * TDQTextSearch::Matches, so they agree as long as the texts are unchanged. The target list must
 * be taken before the replace, which alters the very texts it is chosen by. The frame functions
 * reach the four lines through SideOf, which fixes the order of the sides for both loading and
 * applying.
 */
#include "report/objedit/FindReplace.h"

#include "platform/core/StringTable.h"
#include "platform/gui/Graphics.h"
#include "report/model/Styles.h"
#include "report/model/Units.h"
#include "report/model/View.h"

namespace {

Qt::CaseSensitivity CaseOf(const TDQTextSearch &Search)
{
    return Search.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QString WholeText(const TDQView *View)
{
    // A missing view or memo counts as empty text, in which no sought text is found.
    return View && View->Memo() ? View->Memo()->Text() : QString();
}

// The text a result row shows: the lines without the last line's break.
QString RowText(const TDQView *View)
{
    QString t = WholeText(View);
    // CR LF is tested first, as the LF test alone would leave a stray CR. Only one break goes:
    // "A\r\n\r\n" becomes "A\r\n".
    if (t.endsWith(QStringLiteral("\r\n")))
        t.chop(2);
    else if (t.endsWith(u'\n'))
        t.chop(1);
    return t;
}

// The question's five arguments: line break, sought, line break, line
// break, replacement.
QString FillQuestion(QString Pattern, const QString &Sought, const QString &Replacement)
{
    const QString br = QStringLiteral("\n\r");
    const QString args[5] = {br, Sought, br, br, Replacement};
    QString out;
    int arg = 0;
    for (int i = 0; i < Pattern.size(); ++i) {
        // Only the pattern is scanned, never the inserted text, so a "%s" the user searches for is
        // shown as typed. Once the five arguments are used up, a further "%s" is copied unchanged.
        if (Pattern[i] == u'%' && i + 1 < Pattern.size() && Pattern[i + 1] == u's' && arg < 5) {
            out += args[arg++];
            ++i;
        } else {
            out += Pattern[i];
        }
    }
    return out;
}

// The numbers follow TDQFrameEdit::Sides, and any number other than 0 to 2 means the bottom. View
// must not be null; the line returned stays owned by the view and may be null.
TDQFrameLine *SideOf(const TDQView *View, int Side)
{
    switch (Side) {
    case 0: return View->FLeftFrame.get();
    case 1: return View->FTopFrame.get();
    case 2: return View->FRightFrame.get();
    default: return View->FBottomFrame.get();
    }
}

} // namespace

bool TDQTextSearch::Contains(const QString &Text, const QString &Sought) const
{
    if (Sought.isEmpty())
        return false;
    if (MatchCase)
        return Text.contains(Sought, Qt::CaseSensitive);
    return Text.toUpper().contains(Sought.toUpper(), Qt::CaseSensitive);
}

QString TDQTextSearch::Replace(const QString &Text, const QString &Sought, const QString &Replacement,
                               int *Count) const
{
    // An empty sought text would put the replacement between every two
    // characters.
    if (Sought.isEmpty()) {
        if (Count)
            *Count = 0;
        return Text;
    }
    if (Count)
        *Count = int(Text.count(Sought, CaseOf(*this)));
    QString out = Text;
    out.replace(Sought, Replacement, CaseOf(*this));
    return out;
}

bool TDQTextSearch::Matches(const TDQView *View, const QString &Sought) const
{
    return InMemo && View && Contains(WholeText(View), Sought);
}

void DQAddSearchHistory(QStringList &History, const QString &Text)
{
    // The list is compared with letter case, so "Total" and "total" are two entries. A text
    // already listed keeps its place rather than moving to the top.
    if (Text.trimmed().isEmpty() || History.contains(Text))
        return;
    History.prepend(Text);
}

bool DQTextReplaceable(const TDQView *View)
{
    return View && !View->Restrictions().Contains(dqrtDontModify) &&
           !View->Restrictions().Contains(dqrtDontEditMemo);
}

TDQView *DQFindObjectNamed(const QList<TDQView *> &Objects, const QString &Name)
{
    // When several objects share the name, the first in list order is returned.
    for (TDQView *v : Objects)
        if (v && v->GetName().compare(Name, Qt::CaseInsensitive) == 0)
            return v;
    return nullptr;
}

QList<TDQFoundRow> DQSearchObjects(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                   const QString &Sought)
{
    QList<TDQFoundRow> rows;
    for (TDQView *v : Objects)
        if (Search.Matches(v, Sought))
            rows.append({v->GetName(), RowText(v)});
    return rows;
}

QList<TDQView *> DQReplaceTargets(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                  const QString &Sought)
{
    QList<TDQView *> out;
    // This can hold more objects than the replace later reports in Changed, since a replacement
    // equal to what it replaces leaves the text as it was.
    for (TDQView *v : Objects)
        if (Search.Matches(v, Sought) && DQTextReplaceable(v))
            out << v;
    return out;
}

TDQReplaceOutcome DQReplaceInObjects(const QList<TDQView *> &Objects, const TDQTextSearch &Search,
                                     const QString &Sought, const QString &Replacement)
{
    TDQReplaceOutcome out;
    for (TDQView *v : Objects) {
        if (!Search.Matches(v, Sought))
            continue;
        const QString before = WholeText(v);
        // The row is recorded before SetText, so it shows the old text, and before the restriction
        // test, so a skipped object is listed as well.
        out.Rows.append({v->GetName(), RowText(v)});
        if (!DQTextReplaceable(v)) {
            ++out.Skipped;
            continue;
        }
        int n = 0;
        const QString after = Search.Replace(before, Sought, Replacement, &n);
        // Replacing "A" by "A" in "A B A" adds 2 to Replaced, but the memo is not written and the
        // object does not enter Changed.
        if (after != before) {
            v->Memo()->SetText(after);
            out.Changed << v;
        }
        out.Replaced += n;
    }
    return out;
}

QString DQReplaceSelectedQuestion(const QString &Sought, const QString &Replacement)
{
    return FillQuestion(DQLoadStr(45838), Sought, Replacement);
}

QString DQReplaceAllQuestion(const QString &Sought, const QString &Replacement)
{
    return FillQuestion(DQLoadStr(45837), Sought, Replacement);
}

QString DQReplaceResultText(const TDQReplaceOutcome &Outcome)
{
    QString text = QStringLiteral("已替换 %1 处").arg(Outcome.Replaced);
    if (Outcome.Skipped > 0)
        text += QStringLiteral(",%1 个对象不允许修改,已跳过").arg(Outcome.Skipped);
    return text;
}

TDQFrameEdit DQFrameLoad(const TDQView *View)
{
    TDQFrameEdit e;
    // Without a view the defaults are returned: four hidden sides of width 1 and no diagonal. A
    // side without a line keeps the same defaults below.
    if (!View)
        return e;
    for (int s = 0; s < 4; ++s) {
        const TDQFrameLine *line = SideOf(View, s);
        if (!line)
            continue;
        e.Sides[s].Visible = line->FVisible;
        e.Sides[s].Style = int(line->FStyle);
        // The line does not store its width in pixels. DQFrameApply converts back with the same
        // dqutScreenPixels, so the two calls must change together.
        e.Sides[s].Width = DQFromMMThousandths(line->FmmWidth, dqutScreenPixels);
        e.Sides[s].DoubleFrame = line->FDoubleFrame;
    }
    e.Diagonal = View->FLeftRightFrame >= 1 && View->FLeftRightFrame <= 6 ? View->FLeftRightFrame : 0;
    return e;
}

void DQFrameApply(const TDQFrameEdit &Edit, const QList<TDQView *> &Targets)
{
    for (TDQView *v : Targets) {
        // Only dqrtDontModify blocks a frame change; an object that merely forbids editing its
        // text still takes the new frame.
        if (!v || v->FIsBand || v->Restrictions().Contains(dqrtDontModify))
            continue;
        for (int s = 0; s < 4; ++s) {
            TDQFrameLine *line = SideOf(v, s);
            if (!line)
                continue;
            const TDQFrameSideEdit &side = Edit.Sides[s];
            line->FVisible = side.Visible;
            // Clamped before the cast so that the pen style stays within the seven the editor
            // knows: -1 becomes 0 and 9 becomes 6.
            line->FStyle = TPenStyle(qBound(0, side.Style, 6));
            line->FmmWidth = DQToMMThousandths(side.Width, dqutScreenPixels);
            line->FDoubleFrame = side.DoubleFrame;
        }
        // The range test comes before the narrowing to 16 bits, so a large number becomes 0
        // instead of wrapping into some other kind.
        v->FLeftRightFrame = int16_t(Edit.Diagonal >= 1 && Edit.Diagonal <= 6 ? Edit.Diagonal : 0);
    }
}

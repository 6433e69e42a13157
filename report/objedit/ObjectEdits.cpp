/*
 * Copies settings between report objects and plain edit structs, and collects object names for
 * choice lists. Each editor has a load function that fills a struct and an apply function that
 * writes it back. For band sources and aggregates the struct holds both the rows and the chosen
 * index, and apply looks the name up in those same rows, so they must come back unchanged. The
 * apply functions do not call DQObjectModifiable, so that test belongs before them. The name lists
 * follow the order of PageObjects.
 */
#include "report/objedit/ObjectEdits.h"

#include <cmath>

#include "platform/core/StringTable.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/Styles.h"
#include "report/objedit/ExprCompose.h"

// No object at all counts as modifiable.
bool DQObjectModifiable(const TDQView *View)
{
    return !View || !View->Restrictions().Contains(dqrtDontModify);
}

// --- band data source -------------------------------------------------------

TDQBandSourceEdit DQBandSourceLoad(const TDQCustomBandView *Band, const QStringList &DataSets)
{
    TDQBandSourceEdit e;
    // Row 0 is no data set, row 1 the virtual one, and real names start at row 2;
    // DQBandSourceApply relies on these numbers.
    e.Rows << DQLoadStr(47076) << DQLoadStr(47333) << DataSets;
    if (Band->FIsVirtualDataSet) {
        e.Row = 1;
        bool ok = false;
        // A virtual data set keeps its record count as text in the name: "5" loads as 5, while
        // text that is no number, or one below 1, loads as 1.
        const int n = Band->DataSetName().toInt(&ok);
        e.RecordCount = ok && n > 0 ? n : 1;
    } else if (!Band->DataSetName().isEmpty()) {
        // A name the dictionary does not list (a data set of the program
        // not yet there, say) is its own row, so that OK keeps it.
        if (!DataSets.contains(Band->DataSetName()))
            e.Rows << Band->DataSetName();
        // The search starts at 2 so that a data set named like one of the two fixed captions is
        // not taken for it. The name is in the list by now, so a row is found.
        e.Row = static_cast<int>(e.Rows.indexOf(Band->DataSetName(), 2));
    }
    return e;
}

QString DQBandSourceApply(TDQCustomBandView *Band, const TDQBandSourceEdit &Edit)
{
    if (Edit.Row == 1) {
        // Refused before anything is written, so the band keeps its old source.
        if (Edit.RecordCount < 1)
            throw EDQObjEditor(QString::fromUtf8("记录数必须不小于1，而不是%1").arg(Edit.RecordCount));
        Band->SetDataSetName(QString::number(Edit.RecordCount));
    } else if (Edit.Row >= 2 && Edit.Row < Edit.Rows.size()) {
        Band->SetDataSetName(Edit.Rows[Edit.Row]);
    } else {
        // Row 0 and any index outside the rows both clear the name.
        Band->SetDataSetName(QString());
    }
    // Read from the band after the name is set, so the answer reflects the band's state and not
    // the row chosen.
    return Band->FIsVirtualDataSet ? QString() : Band->DataSetName();
}

// --- group header -------------------------------------------------------------

TDQGroupEdit DQGroupLoad(const TDQCustomBandView *Band)
{
    TDQGroupEdit e;
    e.Condition = Band->GroupCondition();
    e.KeepFooter = Band->GetKeepFooter();
    e.KeepTogether = Band->GetKeepTogether();
    e.NewPageAfter = Band->GetNewPageAfter();
    // Only whether an outline text exists is loaded, not the text itself.
    e.Outline = !Band->OutlineText().isEmpty();
    return e;
}

void DQGroupApply(TDQCustomBandView *Band, const TDQGroupEdit &Edit)
{
    Band->SetGroupCondition(Edit.Condition);
    Band->SetKeepFooter(Edit.KeepFooter);
    Band->SetKeepTogether(Edit.KeepTogether);
    Band->SetNewPageAfter(Edit.NewPageAfter);
    // The outline text is the group condition just written, or empty when the option is off.
    Band->SetOutlineText(Edit.Outline ? Edit.Condition : QString());
}

// --- aggregate ------------------------------------------------------------------

namespace {

const TDQCustomBandView *AsBand(const TDQView *v) { return v && v->FIsBand ? dynamic_cast<const TDQCustomBandView *>(v) : nullptr; }

// Takes the band name back out of a row: "Band1 (Master Data)" gives "Band1". This needs band
// names without spaces; a text without a space is returned whole.
QString FirstWord(const QString &s)
{
    const qsizetype at = s.indexOf(u' ');
    return at < 0 ? s : s.left(at);
}

} // namespace

TDQCalcEdit DQCalcLoad(const TDQCalcMemoView *View, const QList<TDQView *> &PageObjects)
{
    TDQCalcEdit e;
    e.BandRows << DQLoadStr(47076);
    e.GroupRows << DQLoadStr(47076);
    for (TDQView *v : PageObjects) {
        const TDQCustomBandView *b = AsBand(v);
        if (!b)
            continue;
        // Cross data bands share the suffix of the plain ones. Bands of other types appear in
        // neither list.
        switch (b->BandType()) {
        case dqbtMasterData:
        case dqbtCrossMasterData: e.BandRows << b->Name() + QStringLiteral(" (Master Data)"); break;
        case dqbtDetailData:
        case dqbtCrossDetailData: e.BandRows << b->Name() + QStringLiteral(" (Detail Data)"); break;
        case dqbtGroupHeader: e.GroupRows << b->Name(); break;
        default: break;
        }
    }
    const TDQCalcOptions *o = View->CalcOptions();
    e.CalcType = static_cast<int>(o->CalcType());
    // The search skips row 0, the "none" caption, and ignores case. A band no longer on the page
    // leaves BandRow at 0.
    if (!o->AggrBandName().isEmpty())
        for (int i = 1; i < e.BandRows.size(); ++i)
            if (FirstWord(e.BandRows[i]).compare(o->AggrBandName(), Qt::CaseInsensitive) == 0) {
                e.BandRow = i;
                break;
            }
    const int g = static_cast<int>(e.GroupRows.indexOf(o->ResetGroupName()));
    // Both -1, not found, and 0, a match with the "none" caption, become row 0. Unlike the band
    // search, this one is case-sensitive.
    e.GroupRow = g > 0 ? g : 0;
    e.ResetAfterPrint = o->ResetAfterPrint();
    e.CalcNoVisible = o->CalcNoVisible();
    e.Filter = o->Filter();
    e.InitialValue = o->IntalizeValue();
    e.AggregateValue = o->AggregateValue();
    return e;
}

void DQCalcApply(const TDQCalcEdit &Edit, const QList<TDQCalcMemoView *> &Targets)
{
    // Row 0 or an index out of range gives an empty name, which is how "none" is stored for both
    // the band and the group.
    const QString band = Edit.BandRow > 0 && Edit.BandRow < Edit.BandRows.size() ? FirstWord(Edit.BandRows[Edit.BandRow]) : QString();
    const QString group = Edit.GroupRow > 0 && Edit.GroupRow < Edit.GroupRows.size() ? Edit.GroupRows[Edit.GroupRow] : QString();
    // Every target receives all the fields, so differing settings among several selected objects
    // become the same.
    for (TDQCalcMemoView *v : Targets) {
        TDQCalcOptions *o = v->CalcOptions();
        // Keeps the cast within the values 0 to 5: an index of -1 becomes 0, and 7 becomes 5.
        o->SetCalcType(static_cast<TDQDBCalcType>(std::clamp(Edit.CalcType, 0, 5)));
        o->SetAggrBandName(band);
        o->SetResetGroupName(group);
        o->SetResetAfterPrint(Edit.ResetAfterPrint);
        o->SetFilter(Edit.Filter.trimmed());
        o->SetCalcNoVisible(Edit.CalcNoVisible);
        o->SetIntalizeValue(Edit.InitialValue.trimmed());
        o->SetAggregateValue(Edit.AggregateValue.trimmed());
    }
}

// --- highlight ---------------------------------------------------------------------

TDQHighlightEdit DQHighlightLoad(const TDQCustomMemoView *View)
{
    const TDQHighlight *h = View->Highlight();
    TDQHighlightEdit e;
    e.Condition = h->Condition();
    e.FontColor = h->Font()->Color();
    const TFontStyles s = h->Font()->Style();
    e.Bold = s.Contains(fsBold);
    e.Italic = s.Contains(fsItalic);
    e.Underline = s.Contains(fsUnderline);
    // There is no separate flag in the object: clNone as the background colour means transparent,
    // and DQHighlightApply writes it back that way.
    e.Transparent = h->Color() == clNone;
    e.Background = h->Color();
    return e;
}

void DQHighlightApply(const TDQHighlightEdit &Edit, const QList<TDQCustomMemoView *> &Targets)
{
    for (TDQCustomMemoView *v : Targets) {
        TDQHighlight *h = v->Highlight();
        h->SetCondition(Edit.Condition);
        h->Font()->SetColor(Edit.FontColor);
        h->SetColor(Edit.Transparent ? clNone : Edit.Background);
        // Starts from the font's present style, so that styles the editor does not show, such as
        // strikeout, are kept for each target.
        TFontStyles s = h->Font()->Style();
        Edit.Bold ? s.Include(fsBold) : s.Exclude(fsBold);
        Edit.Italic ? s.Include(fsItalic) : s.Exclude(fsItalic);
        Edit.Underline ? s.Include(fsUnderline) : s.Exclude(fsUnderline);
        h->Font()->SetStyle(s);
    }
}

// --- picture preview -----------------------------------------------------------------

QRect DQPicturePreviewRect(int W, int H, int BoxW, int BoxH)
{
    // Also keeps the divisions by W and H below from meeting a zero.
    if (W < 1 || H < 1)
        return {};
    // A picture that fits is never enlarged: 100 x 50 in a box of 200 x 100 is drawn at (50, 25)
    // in its own size.
    if (W <= BoxW && H <= BoxH)
        return QRect((BoxW - W) / 2, (BoxH - H) / 2, W, H);
    if (W > H)
        return QRect(0, 0, BoxW, static_cast<int>(std::lround(double(H) * BoxW / W)));
    return QRect(0, 0, static_cast<int>(std::lround(double(W) * BoxH / H)), BoxH);
}

// --- name lists ------------------------------------------------------------------------

QStringList DQBandNamesFor(TDQBandListKind Kind, const TDQView *Edited, const QList<TDQView *> &PageObjects)
{
    // No edited object, or one that is not a band, gives the plain kinds.
    const bool cross = AsBand(Edited) && Edited->FIsCrossBand;
    QList<TDQBandType> kinds;
    switch (Kind) {
    case dqblChild: kinds = {cross ? dqbtCrossChild : dqbtChild}; break;
    case dqblDataBands:
        kinds = cross ? QList<TDQBandType>{dqbtCrossMasterData, dqbtCrossDetailData}
                      : QList<TDQBandType>{dqbtMasterData, dqbtDetailData};
        break;
    case dqblGroupHeaders: kinds = {cross ? dqbtCrossGroupHeader : dqbtGroupHeader}; break;
    }
    QStringList names;
    for (TDQView *v : PageObjects)
        if (const TDQCustomBandView *b = AsBand(v); b && v != Edited && kinds.contains(b->BandType()))
            names << b->Name();
    return names;
}

QStringList DQMemoViewNames(const TDQView *Edited, const QList<TDQView *> &PageObjects)
{
    QStringList names;
    // The cast also accepts classes derived from TDQCustomMemoView, so calculated texts or other
    // descendants are listed as well.
    for (TDQView *v : PageObjects)
        if (v != Edited && dynamic_cast<TDQCustomMemoView *>(v))
            names << v->Name();
    return names;
}

QStringList DQShiftWithNames(const TDQView *Edited, const QList<TDQView *> &PageObjects)
{
    QStringList names;
    if (!Edited)
        return names;
    // The cast only serves to call GetspLeft; nothing is changed through the pointer. Index 1 is
    // used as the top edge and 5 as the bottom edge.
    auto *e = const_cast<TDQView *>(Edited);
    const int top = e->GetspLeft(1), bottom = e->GetspLeft(5);
    TDQView *outer = nullptr;
    // The first match in list order wins, not the tightest one, so the order of PageObjects
    // decides which object sets the bounds. Equal edges count as holding.
    for (TDQView *v : PageObjects)
        if (v->GetspLeft(1) <= top && v->GetspLeft(5) >= bottom) {
            outer = v;
            break;
        }
    if (!outer)
        return names;
    const int otop = outer->GetspLeft(1), obottom = outer->GetspLeft(5);
    for (TDQView *v : PageObjects) {
        auto *s = dynamic_cast<TDQStretcheableView *>(v);
        if (v == Edited || !s || !s->GetStretched())
            continue;
        // The object must lie wholly inside, edges included: with bounds 100 to 200, one at 150 to
        // 200 is listed and one at 190 to 210 is not.
        if (v->GetspLeft(1) >= otop && v->GetspLeft(5) <= obottom)
            names << v->Name();
    }
    return names;
}

QStringList DQChildSubReportNames(const QList<TDQView *> &PageObjects)
{
    QStringList names;
    // Sub-reports of any type other than dqstChild are passed over.
    for (TDQView *v : PageObjects)
        if (auto *s = dynamic_cast<TDQSubReportView *>(v); s && s->SubReportType() == dqstChild)
            names << v->Name();
    return names;
}

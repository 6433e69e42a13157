// Band aggregates: how an AVG, COUNT, MAX, MIN or SUM call written in a
// band's text is tied to a data band, accumulated row by row, restarted and
// read back; group values of group headers; band values by name.
//
// A running value has a "no value yet" state: MIN and MAX start from the
// first included row (so MAX over negative values is right), and MIN, MAX
// and AVG of no included rows read null. A null field value still counts
// as 0 and as a row.
#include "report/engine/Bands.h"

#include <cmath>

#include "platform/core/NameCompare.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/Pages.h"
#include "report/interp/ScriptValues.h"
#include "report/model/KindCast.h"
#include "report/model/Parser.h"

namespace {

constexpr QChar KeySep = QChar(1);

struct AggrKey
{
    int32_t Column = -1;
    QString Band;
    int Kind = 0;
    QString Expression;
    QString Options;
    QString Filter;
    QString AggrBand;
};

bool SplitKey(const QString &aKey, AggrKey &aOut)
{
    QStringList parts = aKey.split(KeySep);
    // A column key leads its band name with the column position (0 for
    // the template its cells registered).
    if (parts.size() == 8) {
        bool ok = false;
        const int32_t column = parts[0].toInt(&ok);
        if (!ok || column < 0 || parts[0].isEmpty() || !parts[0].front().isDigit())
            return false;
        aOut.Column = column;
        parts.removeFirst();
    }
    // Six fields, each followed by the separator: seven parts, the last empty.
    if (parts.size() != 7 || parts[1].size() != 1)
        return false;
    aOut.Band = parts[0];
    aOut.Kind = parts[1][0].unicode();
    aOut.Expression = parts[2];
    aOut.Options = parts[3];
    aOut.Filter = parts[4];
    aOut.AggrBand = parts[5];
    return true;
}

int OptionBits(const QString &aOptions)
{
    bool ok = false;
    const int v = aOptions.trimmed().toInt(&ok);
    return ok ? v : 0;
}

Variant StartValue(int aKind)
{
    // MIN and MAX have no value until a row is included.
    return aKind == dqakMin || aKind == dqakMax ? Variant::Null() : Variant(0);
}

// Cross bands whose cells in a row band total per column.
bool IsColumnBand(const TObject *aBand)
{
    auto *b = dynamic_cast<const TDQBand *>(aBand);
    return b && (b->FBandType == dqbtCrossMasterData || b->FBandType == dqbtCrossDetailData ||
                 b->FBandType == dqbtCrossFooter || b->FBandType == dqbtCrossGroupFooter);
}

// The band a holder's totals run over when a call names none: a footer's
// data band, the data band of a group footer's group, else the band the
// holder registered with.
QString DefaultAggrBandName(const TDQBand *aHolder)
{
    const TDQBandRun &run = aHolder->Run();
    const TDQBandType t = aHolder->FBandType;
    if ((t == dqbtFooter || t == dqbtCrossFooter) && run.FDataBand)
        return run.FDataBand->Name();
    if ((t == dqbtGroupFooter || t == dqbtCrossGroupFooter) && run.FHeaderBand && run.FHeaderBand->Run().FDataBand)
        return run.FHeaderBand->Run().FDataBand->Name();
    return QString();
}

TDQBand *PageBand(const TDQView *aView, const QString &aName)
{
    if (IDQViewPage *page = aView->FParentPage)
        for (int i = 0; i < page->ViewCount(); ++i)
            if (auto *b = dynamic_cast<TDQBand *>(page->ViewAt(i)); b && DQCmp(b->Name(), aName.trimmed()))
                return b;
    return nullptr;
}

TDQReport *ReportOf(const TDQView *aView) { return DQ_KIND_CAST(TDQReport, aView->FParentReport); }

// Argument texts arrive as written; a band name may be quoted.
QString ArgText(const QList<Variant> &aParams, int aIndex)
{
    if (aIndex >= aParams.size() || aParams[aIndex].IsNull())
        return QString();
    QString s = VarToStr(aParams[aIndex]);
    const QString t = s.trimmed();
    if (t.size() >= 2 && (t.front() == u'\'' || t.front() == u'"') && t.back() == t.front())
        s = t.mid(1, t.size() - 2);
    return s;
}

// A truth value of a filter; texts that are no number count as true.
bool FilterPasses(const Variant &aValue)
{
    if (aValue.IsNull())
        return true;
    try {
        return aValue.AsBoolean();
    } catch (const Exception &) {
        return true;
    }
}

} // namespace

QString DQAggregateKey(const QString &aBandName, int aKind, const QString &aExpression, const QString &aOptions,
                       const QString &aFilterOPZ, const QString &aAggrBandName)
{
    // Asked for each total a footer shows: the parts are read in place and
    // the key is made in one allocation.
    const QChar kind(aKind);
    const QStringView parts[] = {aBandName, QStringView(&kind, 1), aExpression, aOptions, aFilterOPZ, aAggrBandName};
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size() + 1;
    QString key;
    key.reserve(size);
    for (QStringView part : parts) {
        key += part;
        key += KeySep;
    }
    return key;
}

TDQBand::TAggrSlot *TDQBand::FindAggrSlot(const QString &aKey)
{
    for (TAggrSlot &slot : FAggrSlots)
        if (DQSameAsciiText(slot.Key, aKey))
            return &slot;
    return nullptr;
}

void TDQBand::AddAggregateValue(const QString &aName, const Variant &aValue)
{
    if (Trim(aName).isEmpty())
        return;
    TAggrSlot *slot = FindAggrSlot(aName);
    if (!slot) {
        slot = &FAggrSlots.emplace_back();
        slot->Key = aName;
        AggrKey key;
        slot->Valid = SplitKey(aName, key);
        if (slot->Valid) {
            slot->Column = key.Column;
            slot->Band = key.Band;
            slot->Kind = key.Kind;
            slot->Expression = key.Expression;
            // Slots over one expression share its text, so that each row
            // tells them alike without comparing the characters.
            for (const TAggrSlot &other : FAggrSlots)
                if (&other != slot && other.Valid && other.Expression == key.Expression) {
                    slot->Expression = other.Expression;
                    break;
                }
            slot->Options = OptionBits(key.Options);
            slot->Filter = key.Filter;
        }
    }
    slot->Value = aValue;
    slot->Included = 0;
}

int TDQBand::AddAggrBand(TDQBand *aBand)
{
    if (aBand && !FAryAggrBand.contains(aBand))
        FAryAggrBand.append(aBand);
    return static_cast<int>(FAryAggrBand.size());
}

namespace {

// What a running value reads as.
Variant TotalRead(int aKind, const Variant &aValue, int32_t aIncluded)
{
    switch (aKind) {
    case dqakAvg:
        // The divisor is the rows that took part, so a filter or hidden
        // rows do not dilute the mean; no such row gives no mean.
        if (aIncluded > 0)
            return Variant((aValue.IsNull() ? 0.0 : aValue.AsDouble()) / aIncluded);
        return Variant::Null();
    case dqakMin:
    case dqakMax:
        return aIncluded > 0 ? aValue : Variant::Null();
    default:
        return aValue.IsNull() ? Variant(0) : aValue;
    }
}

} // namespace

void TDQBand::GetAggregateValue(const QString &aName, Variant &aValue)
{
    aValue = Variant::Null();
    const TAggrSlot *slot = FindAggrSlot(aName);
    if (!slot || !slot->Valid)
        return;
    aValue = TotalRead(slot->Kind, slot->Value, slot->Included);
}

void TDQBand::GetColumnRangeValue(const QString &aTail, int32_t aFrom, int32_t aTo, Variant &aValue)
{
    aValue = Variant::Null();
    int kind = 0;
    Variant total;
    int32_t included = 0;
    bool found = false;
    for (const TAggrSlot &slot : FAggrSlots) {
        if (!slot.Valid || slot.Column < aFrom || slot.Column > aTo || slot.Column <= 0)
            continue;
        const qsizetype at = slot.Key.indexOf(KeySep);
        if (at < 0 || !DQSameAsciiText(slot.Key.mid(at), aTail))
            continue;
        found = true;
        kind = slot.Kind;
        if (slot.Included == 0)
            continue;
        const Variant v = slot.Value.IsNull() ? Variant(0) : slot.Value;
        if (included == 0)
            total = v;
        else if (kind == dqakMax)
            total = v > total ? v : total;
        else if (kind == dqakMin)
            total = v < total ? v : total;
        else
            total = total + v;
        included += slot.Included;
    }
    if (found)
        aValue = TotalRead(kind, total, included);
}

void TDQBand::DoAggregate(TObject *aSender)
{
    TDQReport *report = ReportOf(this);
    if (!report)
        return;
    report->Build().FDQAggrBand = this;
    // A row band with cross-tab cells takes each column of its row
    // (a cross data band as the sender) into that column's totals only;
    // its ordinary totals take the row once, when the row itself prints.
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    auto *cross = dynamic_cast<TDQBand *>(aSender);
    const bool columnPass = !FIsCrossBand && cross && cross != this &&
                            (cross->FBandType == dqbtCrossMasterData || cross->FBandType == dqbtCrossDetailData);
    int32_t column = -1;
    if (columnPass) {
        column = gen ? gen->FColumnPos : 0;
        // A master and a detail column printed at one position count once.
        if (column <= 0 || column == FCrossAggrPos)
            return;
        FCrossAggrPos = column;
        const QString prefix = QString::number(column);
        const size_t count = FAggrSlots.size();
        for (size_t i = 0; i < count; ++i) {
            if (!FAggrSlots[i].Valid || FAggrSlots[i].Column != 0)
                continue;
            const QString key = prefix + FAggrSlots[i].Key.mid(1);
            if (!FindAggrSlot(key))
                AddAggregateValue(key, StartValue(FAggrSlots[i].Kind));
        }
    }
    if (!report->Build().FFlag_TableEmpty) {
        TDQParser *parser = report->Parser();
        // Slots over the same expression take its value once per row.
        // (Evaluating may run script code that adds slots: the slots are
        // indexed afresh after each evaluation, and the texts an
        // evaluation reads are copies. Only the slot's value and count
        // change once it is made.)
        QString prevExpression;
        // The value of the last expression evaluated (null read as 0), and
        // the 0 a count or a null value adds.
        Variant prevValue;
        const Variant zero(0);
        bool havePrev = false;
        for (size_t i = 0; i < FAggrSlots.size(); ++i) {
            if (!FAggrSlots[i].Valid || FAggrSlots[i].Column != column)
                continue;
            const int kind = FAggrSlots[i].Kind;
            const int options = FAggrSlots[i].Options;
            const Variant *value = &zero;
            if (kind != dqakCount) {
                const QString &slotExpression = FAggrSlots[i].Expression;
                if (!(havePrev && slotExpression.size() == prevExpression.size() &&
                      (slotExpression.constData() == prevExpression.constData() || slotExpression == prevExpression))) {
                    QString expression = FAggrSlots[i].Expression;
                    if (!FAggrSlots[i].OPZReady) {
                        FAggrSlots[i].ExpressionOPZ = parser->Str2OPZ(expression);
                        FAggrSlots[i].OPZReady = true;
                    }
                    const QString opz = FAggrSlots[i].ExpressionOPZ;
                    // The binding is read before the evaluation runs any
                    // code (which may add slots and move this one).
                    prevValue = report->CalcBoundConverted(expression, opz, FAggrSlots[i].Binding);
                    if (prevValue.IsNull())
                        prevValue = Variant(0);
                    prevExpression = std::move(expression);
                    havePrev = true;
                }
                value = &prevValue;
            }
            bool include = FVisible || (options & 1) == 0;
            if (include && i < FAggrSlots.size() && !FAggrSlots[i].Filter.isEmpty()) {
                const QString filter = FAggrSlots[i].Filter;
                include = FilterPasses(parser->CalcOPZ(filter));
            }
            if (!include || i >= FAggrSlots.size())
                continue;
            TAggrSlot &slot = FAggrSlots[i];
            if (gen && gen->FKeepPage_Count > 0 && IsPageTotal(slot))
                gen->KeepPageTotalRow(this, slot.Key, *value);
            AddToSlot(slot, *value);
        }
        if (!columnPass)
            ++Run().FAggrCount;
    }
    // Calculated texts count the row band's rows, once each.
    if (page && !columnPass)
        DQAggregateCalcMemos(page);
}

bool TDQBand::IsPageTotal(TAggrSlot &aSlot)
{
    if (aSlot.PageTotal < 0) {
        const TDQBand *holder = PageBand(this, aSlot.Band);
        aSlot.PageTotal =
            holder && (holder->FBandType == dqbtColumnFooter || holder->FBandType == dqbtPageFooter) ? 1 : 0;
    }
    return aSlot.PageTotal > 0;
}

void TDQBand::AddToSlot(TAggrSlot &aSlot, const Variant &aValue)
{
    const bool first = aSlot.Included == 0;
    Variant &current = aSlot.Value;
    switch (aSlot.Kind) {
    case dqakSum:
    case dqakAvg:
        if (current.Type() == varDouble && aValue.Type() == varDouble) {
            // What the addition of two doubles gives, without its
            // temporary: a finite sum goes in place (an overflow raises
            // through the general addition below).
            const double a = current.AsDouble(), b = aValue.AsDouble(), sum = a + b;
            if (std::isfinite(sum) || !std::isfinite(a) || !std::isfinite(b)) {
                current = Variant(sum);
                break;
            }
        }
        current = current.IsNull() ? Variant(0) + aValue : current + aValue;
        break;
    case dqakCount:
        current = (current.IsNull() ? Variant(0) : current) + Variant(1);
        break;
    case dqakMax:
        if (first || current.IsNull() || aValue > current)
            current = aValue;
        break;
    case dqakMin:
        if (first || current.IsNull() || aValue < current)
            current = aValue;
        break;
    default:
        break;
    }
    ++aSlot.Included;
}

void TDQBand::InitValues()
{
    if (FBandType == dqbtGroupHeader || FBandType == dqbtCrossGroupHeader) {
        TDQReport *report = ReportOf(this);
        if (!report)
            return;
        // The condition is kept in reverse-Polish form while the build runs.
        for (TDQBand *b = this; b; b = b->Run().FNextGroup)
            b->Run().FLastGroupValue = b->FGroupCondition.isEmpty() ? Variant::Null()
                                                              : report->Parser()->CalcOPZ(b->FGroupCondition);
        if (TDQReportPage *page = ReportPage())
            DQResetCalcMemos(page, this);
        return;
    }
    if (!FAggrBand)
        return;
    const QString name = Name();
    // The band's own name as the keys hold it is the usual case.
    const auto isThisBand = [&name](const QString &aBand) {
        return aBand.size() == name.size() && (aBand == name || aBand.compare(name, Qt::CaseInsensitive) == 0);
    };
    for (TDQBand *band : FAryAggrBand) {
        for (TAggrSlot &slot : band->FAggrSlots) {
            // A column's total belongs to one row of the grid: it always
            // restarts.
            if (!slot.Valid || !isThisBand(slot.Band) || ((slot.Options & 2) != 0 && slot.Column < 0))
                continue;
            slot.Value = StartValue(slot.Kind);
            slot.Included = 0;
        }
        band->Run().FAggrCount = 0;
    }
}

void DQCheckChildBandCycle(const TDQBand *aBand)
{
    QList<const TDQBand *> chain{aBand};
    for (auto *b = dynamic_cast<const TDQBand *>(aBand->Run().FChildBand); b;
         b = dynamic_cast<const TDQBand *>(b->Run().FChildBand)) {
        const bool again = chain.contains(b);
        chain << b;
        if (!again)
            continue;
        QStringList names;
        for (const TDQBand *c : chain)
            names << u'"' + c->Name() + u'"';
        throw EDQBandCycle(QStringLiteral("Child bands form a cycle (%1): a band cannot be its own child band")
                               .arg(names.join(QStringLiteral(" -> "))));
    }
}

void TDQBand::SetChildBand(const QString &aName)
{
    Run().FChildBand = nullptr;
    const QString name = aName.trimmed();
    if (name.isEmpty() || !FParentPage)
        return;
    for (int i = 0; i < FParentPage->ViewCount(); ++i) {
        TDQView *v = FParentPage->ViewAt(i);
        if (v && v != this && DQCmp(v->Name(), name)) {
            if (auto *child = dynamic_cast<TDQBandChild *>(v))
                Run().FChildBand = child;
            return;
        }
    }
}

bool TDQBand::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue, const QList<Variant> &aArgs)
{
    const QString n = aPropName.toUpper();
    if (n == u"ROWNO")
        aValue = Variant(Run().FNowLine);
    else if (n == u"ROWCOUNT")
        aValue = Variant(Run().FPositions[0]);
    else if (n == u"CURRENTCOLUMN")
        aValue = Variant(Run().FCurrentColumn);
    else if (n == u"COLUMNS")
        aValue = Variant(FColumns);
    else if (n == u"DATASET") {
        // Before the build walks it, the data set the band's name finds: a
        // script binds its events from the start.
        TDQDataset *ds = FBandDataSet;
        auto *report = dynamic_cast<TDQReport *>(FParentReport);
        if (!ds && report && !FIsVirtualDataSet && !FDataSetName.isEmpty() && report->Dictionary()) {
            QString real;
            ds = report->Dictionary()->FindDataSet(report->Dictionary()->RealDataSetName(FDataSetName), report->Owner(),
                                                   real);
        }
        aValue = O2V(ds);
    }
    else if (n == u"CURPAGENO") {
        TDQReport *report = ReportOf(this);
        const int32_t pageNo = report ? report->MasterReport()->Build().FPageNo : 0;
        aValue = Variant(pageNo - Run().FStartPageNo + 1);
    } else
        return TDQCustomBandView::GetPropValue(aObject, aPropName, aValue, aArgs);
    return true;
}

// ---------------------------------------------------------------------------

void TDQReport::CalcAggregate(int aKind, TDQParser *aParser, QList<Variant> &aParams, Variant &aValue)
{
    aValue = Variant::Null();
    // COUNT has no expression: its band name stands in the expression's
    // place and the other arguments move one to the left.
    const int bandIndex = aKind == dqakCount ? 0 : 1;
    const QString expression = ArgText(aParams, 0);
    const QString options = ArgText(aParams, bandIndex + 1);
    const QString filterText = ArgText(aParams, bandIndex + 2);
    const QString filter = filterText.trimmed().isEmpty() ? QString() : aParser->Str2OPZ(filterText);
    QString bandName = ArgText(aParams, bandIndex);
    auto *current = dynamic_cast<TDQBand *>(FBuild.FCurrentBand);

    if (FBuild.InitAggregate) {
        if (bandName.trimmed().isEmpty())
            bandName = FBuild.FDQNeedAggrBandName;
        if (!current || !FBuild.FDQAggrBand || !DQCmp(bandName.trimmed(), FBuild.FDQAggrBand->Name()))
            return;
        // A cell of a cross-tab column (or of a cross footer's strip) in a
        // row band registers a template: the row band keeps one total of
        // it for each column.
        QString holder = current->Name();
        if (const TDQView *cell = FBuild.FCurrentView; !current->FIsCrossBand && cell && cell->ParentBand &&
                                                     cell->ParentBand != current && IsColumnBand(cell->ParentBand))
            holder = QString(u'0') + KeySep + holder;
        const QString key = DQAggregateKey(holder, aKind, expression, options, filter, bandName);
        FBuild.FDQAggrBand->AddAggregateValue(key, StartValue(aKind));
        current->FAggrBand = FBuild.FDQAggrBand;
        current->AddAggrBand(FBuild.FDQAggrBand);
        return;
    }

    if (current && current->FCrossRowBand && current->FCrossRowBand != current) {
        current->ReadCrossCell(current->FCrossRowBand, aKind, expression, options, filter, bandName, aValue);
        return;
    }
    if (!current || !current->FAggrBand)
        return;
    if (bandName.trimmed().isEmpty()) {
        if (current->FBandType == dqbtFooter && current->Run().FDataBand)
            bandName = current->Run().FDataBand->Name();
        else if (current->FBandType == dqbtGroupFooter && current->Run().FHeaderBand && current->Run().FHeaderBand->Run().FDataBand)
            bandName = current->Run().FHeaderBand->Run().FDataBand->Name();
        else
            bandName = current->FAggrBand->Name();
    }
    const QString key = DQAggregateKey(current->Name(), aKind, expression, options, filter, bandName);
    TDQBand *source = current->FAggrBand;
    if (!DQCmp(bandName.trimmed(), source->Name())) {
        source = nullptr;
        if (IDQViewPage *page = current->FParentPage)
            for (int i = 0; i < page->ViewCount() && !source; ++i)
                if (auto *b = dynamic_cast<TDQBand *>(page->ViewAt(i)); b && DQCmp(b->Name(), bandName.trimmed()))
                    source = b;
        if (!source)
            return;
    }
    source->GetAggregateValue(key, aValue);
}

void TDQBand::ReadCrossCell(TDQBand *aRow, int aKind, const QString &aExpression, const QString &aOptions,
                            const QString &aFilter, QString aBandName, Variant &aValue)
{
    aValue = Variant::Null();
    // A strip of totals (cross footer, cross group footer) totals over its
    // columns unless a call names a row band.
    const bool strip = FBandType == dqbtCrossFooter || FBandType == dqbtCrossGroupFooter;
    if (aBandName.trimmed().isEmpty()) {
        aBandName = DefaultAggrBandName(strip ? this : aRow);
        if (aBandName.isEmpty() && !strip && aRow->FAggrBand)
            aBandName = aRow->FAggrBand->Name();
    }
    TDQBand *source = PageBand(this, aBandName);
    if (!source)
        return;
    if (source->FIsCrossBand) {
        source->GetAggregateValue(DQAggregateKey(Name(), aKind, aExpression, aOptions, aFilter, aBandName), aValue);
        return;
    }
    const QString rowKey = DQAggregateKey(aRow->Name(), aKind, aExpression, aOptions, aFilter, aBandName);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (FBandType == dqbtCrossMasterData || FBandType == dqbtCrossDetailData) {
        if (gen)
            source->GetAggregateValue(QString::number(gen->FColumnPos) + KeySep + rowKey, aValue);
    } else if (strip) {
        const TDQBand *range = FBandType == dqbtCrossFooter ? Run().FDataBand : Run().FHeaderBand;
        if (range && range->FCrossFirstPos > 0)
            source->GetColumnRangeValue(KeySep + rowKey, range->FCrossFirstPos, range->FCrossLastPos, aValue);
    } else {
        source->GetAggregateValue(rowKey, aValue);
    }
}

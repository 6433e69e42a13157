#include "report/engine/BandDesign.h"

#include <initializer_list>

#include "platform/core/StringTable.h"
#include "report/engine/Bands.h"
#include "report/engine/DesignerInterface.h"
#include "report/model/Persistent.h"

namespace {

bool In(TDQBandType t, std::initializer_list<TDQBandType> Types)
{
    for (TDQBandType x : Types)
        if (x == t)
            return true;
    return false;
}

} // namespace

QList<TDQBandMenuItem> DQBandMenuItems(TDQCustomBandView *Band)
{
    QList<TDQBandMenuItem> items;
    if (!Band)
        return items;
    auto add = [&](int Id, const char *Property) {
        TDQBandMenuItem item;
        item.CaptionId = Id;
        item.Caption = DQLoadStr(Id);
        item.Property = QString::fromLatin1(Property);
        Variant v;
        item.Checked = DQGetPropValue_1(Band, item.Property, v) && v.AsBoolean();
        items << item;
    };
    const TDQBandType t = Band->BandType();
    if (In(t, {dqbtFooter, dqbtMasterData, dqbtDetailData, dqbtGroupHeader}))
        add(47194, "NewPageAfter");
    if (In(t, {dqbtMasterData, dqbtDetailData}))
        add(47195, "PrintIfSubsetEmpty");
    if (!In(t, {dqbtPageFooter, dqbtOverlay, dqbtColumnHeader, dqbtColumnFooter, dqbtCrossFooter, dqbtCrossMasterData,
                dqbtCrossDetailData, dqbtCrossGroupHeader, dqbtCrossGroupFooter, dqbtCrossChild})) {
        add(47190, "Stretched");
        add(47196, "AllowSplit");
    }
    if (In(t, {dqbtPageHeader, dqbtPageFooter}))
        add(47231, "PrintOnFirstPage");
    if (t == dqbtPageFooter)
        add(47232, "PrintOnLastPage");
    if (In(t, {dqbtHeader, dqbtGroupHeader, dqbtCrossHeader}))
        add(47233, "ReprintOnNewPage");
    if (In(t, {dqbtMasterData, dqbtDetailData})) {
        add(47443, "AutoAppendBlank");
        add(45883, "KeepTogether");
        add(45884, "KeepFooter");
    }
    if (t == dqbtGroupHeader) {
        add(45883, "KeepTogether");
        add(45884, "KeepFooter");
    }
    if (In(t, {dqbtReportTitle, dqbtReportSummary, dqbtHeader, dqbtFooter, dqbtMasterData, dqbtDetailData,
               dqbtGroupHeader, dqbtGroupFooter, dqbtChild}))
        add(45885, "KeepChild");
    return items;
}

void DQBandMenuClick(TDQCustomBandView *Band, TDQBandMenuItem &Item)
{
    if (!Band)
        return;
    Item.Checked = !Item.Checked;
    if (!DQDesigner)
        return;
    DQDesigner->BeforeChange();
    struct After
    {
        ~After() { DQDesigner->AfterChange(); }
    } after;
    for (TDQView *v : DQDesigner->PageObjects())
        if (v && v->Selected)
            DQSetPropValue(v, Item.Property, Variant(Item.Checked));
}

// The check items bands offer in the designer's object menu and what a
// click on one writes.
#include <gtest/gtest.h>

#include "report/engine/BandDesign.h"
#include "report/engine/Bands.h"
#include "report/engine/DesignerInterface.h"
#include "report/model/ObjectFactory.h"
#include "report/model/Persistent.h"

namespace {

std::unique_ptr<TDQCustomBandView> Band(TDQBandType Type)
{
    std::unique_ptr<TDQCustomView> v = DQCreateBand(Type);
    return std::unique_ptr<TDQCustomBandView>(static_cast<TDQCustomBandView *>(v.release()));
}

bool Flag(TDQView *View, const char *Name)
{
    Variant v;
    return DQGetPropValue_1(View, QString::fromLatin1(Name), v) && v.AsBoolean();
}

QStringList Properties(TDQBandType Type)
{
    auto band = Band(Type);
    QStringList names;
    for (const TDQBandMenuItem &i : DQBandMenuItems(band.get()))
        names << i.Property;
    return names;
}

TEST(BandDesign, ItemsFollowTheBandKind)
{
    struct Case
    {
        TDQBandType Type;
        QStringList Items;
    } cases[] = {
        {dqbtMasterData,
         {"NewPageAfter", "PrintIfSubsetEmpty", "Stretched", "AllowSplit", "AutoAppendBlank", "KeepTogether",
          "KeepFooter", "KeepChild"}},
        {dqbtGroupHeader,
         {"NewPageAfter", "Stretched", "AllowSplit", "ReprintOnNewPage", "KeepTogether", "KeepFooter", "KeepChild"}},
        {dqbtPageFooter, {"PrintOnFirstPage", "PrintOnLastPage"}},
        {dqbtPageHeader, {"Stretched", "AllowSplit", "PrintOnFirstPage"}},
        {dqbtFooter, {"NewPageAfter", "Stretched", "AllowSplit", "KeepChild"}},
        {dqbtCrossHeader, {"Stretched", "AllowSplit", "ReprintOnNewPage"}},
        {dqbtOverlay, {}},
        {dqbtCrossMasterData, {}},
        {dqbtChild, {"Stretched", "AllowSplit", "KeepChild"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Type));
        EXPECT_EQ(Properties(c.Type), c.Items);
    }
    auto footer = Band(dqbtPageFooter);
    const QList<TDQBandMenuItem> items = DQBandMenuItems(footer.get());
    EXPECT_EQ(items[0].Caption, QStringLiteral("在第一页"));
    EXPECT_TRUE(items[0].Checked);
    EXPECT_EQ(items[1].Caption, QStringLiteral("在最后一页"));
}

class Designer : public TDQReportDesigner
{
public:
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    void SetFactor(int) override {}
    void BeforeChange() override { Log << QStringLiteral("before"); }
    void AfterChange() override { Log << QStringLiteral("after"); }
    QList<TDQView *> &PageObjects() override { return Objects; }
    int ShowModal() override { return 1; }
    QList<TDQView *> Objects;
    QStringList Log;
};

TEST(BandDesign, ClickWritesEverySelectedObjectOfTheDesigner)
{
    auto footer = Band(dqbtFooter);
    auto data = Band(dqbtMasterData);
    auto other = Band(dqbtGroupFooter);
    footer->Selected = data->Selected = true;
    QList<TDQBandMenuItem> items = DQBandMenuItems(footer.get());
    ASSERT_EQ(items[0].Caption, QStringLiteral("强迫换页"));
    ASSERT_FALSE(items[0].Checked);

    // Without a designer only the check mark changes.
    DQBandMenuClick(footer.get(), items[0]);
    EXPECT_TRUE(items[0].Checked);
    EXPECT_FALSE(Flag(footer.get(), "NewPageAfter"));
    items[0].Checked = false;

    Designer d;
    d.Objects = {footer.get(), data.get(), other.get()};
    DQDesigner = &d;
    DQBandMenuClick(footer.get(), items[0]);
    DQDesigner = nullptr;
    EXPECT_TRUE(items[0].Checked);
    EXPECT_TRUE(Flag(footer.get(), "NewPageAfter"));
    EXPECT_TRUE(Flag(data.get(), "NewPageAfter"));
    EXPECT_FALSE(Flag(other.get(), "NewPageAfter"));
    EXPECT_EQ(d.Log, (QStringList{"before", "after"}));
    EXPECT_TRUE(DQBandMenuItems(footer.get())[0].Checked);
}

} // namespace

// Bands: the band part of the object stream for every version, the kinds
// and their identity, flags in their two words, and the setters' rules.
#include <gtest/gtest.h>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "tests/engine/BandBytes.h"
#include "tests/support/ByteWriter.h"
#include "tests/engine/EngineFixture.h"

using bandbytes::BandPart;
using bandbytes::ViewPart;

using Bands = EngineTest;

// Feeds handmade bytes for stream versions 0 to 6 to a master data band (code 60) and a group
// header (58). Each field that came with a later version must show its default when an older
// stream is read: the column offset needs version 1, the child band 2, the second flag word and
// data band 3, the outline text 5, the drill-down tag 6.
TEST_F(Bands, BandStreamOfEveryVersion)
{
    for (int v = 0; v <= 6; ++v) {
        for (int code : {60, 58}) {
            SCOPED_TRACE(testing::Message() << "version " << v << " code " << code);
            auto made = DQCreateObject(uint8_t(code), QString());
            auto *band = dynamic_cast<TDQCustomBandView *>(made.get());
            ASSERT_NE(band, nullptr);
            const QByteArray bytes = ViewPart(*band) + BandPart(v);
            TMemoryStream s;
            LoadBytes(s, bytes);
            band->LoadFromStream(&s);
            // Ending exactly at the end shows that the loader reads neither too much nor too
            // little for this version. A field read under the wrong version would shift all that
            // follow it.
            EXPECT_EQ(s.Position(), s.Size());
            // The data set name goes through its setter, everything else is
            // stored as read: conditions keep their written form.
            EXPECT_EQ(band->DataSetName(), QStringLiteral("Orders"));
            // From here to the column count, the values are the same for every version, so they
            // stand outside the version conditions below.
            EXPECT_EQ(band->Font()->Name(), QStringLiteral("Tahoma"));
            EXPECT_EQ(band->LinesPerPage(), 7);
            EXPECT_EQ(band->NewPageCondition(), QStringLiteral(" [A] > 2 "));
            EXPECT_EQ(band->MasterBand(), QStringLiteral(" Master1 "));
            EXPECT_EQ(band->FRangeBegin, dqrbCurrent);
            EXPECT_EQ(band->FRangeEnd, dqreCount);
            EXPECT_EQ(band->RangeEndCount(), 12);
            EXPECT_EQ(band->Columns(), 3);
            // Older data bands lose their group condition; group headers keep it.
            EXPECT_EQ(band->GroupCondition(), code == 60 && v < 4 ? QString() : QStringLiteral(" [Kind] "));
            EXPECT_EQ(band->FmmColumnOffset, v >= 1 ? 500 : 0);
            EXPECT_EQ(band->ChildBandName(), v >= 2 ? QStringLiteral(" Child1 ") : QString());
            EXPECT_EQ(band->FFlags1, v >= 3 ? 0x0C05u : 0u);
            EXPECT_EQ(band->DataBandName(), v >= 3 ? QStringLiteral(" Data1 ") : QString());
            EXPECT_EQ(band->OutlineText(), v >= 5 ? QStringLiteral(" [Outline] ") : QString());
            EXPECT_EQ(band->DrillDownTag(), v >= 6 ? QStringLiteral("7") : QString());
            // Only the newest layout is compared on writing, because saving is expected to produce
            // version 6.
            if (v == 6) {
                // Written back byte for byte, reserved fields as empty / false.
                TMemoryStream out;
                band->SaveToStream(&out);
                QByteArray expected = bytes;
                // Past the view part and the first two bytes of the band part, 20 + 6 + 1 = 27
                // bytes differ on purpose: the name is written as its setter stored it, followed
                // by an empty string and a false. All other bytes must match the input.
                expected.replace(ViewPart(*band).size() + 2, 20 + 6 + 1,
                                 ByteWriter().Str(QStringLiteral("Orders")).Str(QString()).Bool(false).B);
                EXPECT_EQ(out.Bytes().toHex().toStdString(), expected.toHex().toStdString());
            }
        }
    }
}

// A range code outside the known values must stop the load with an error that names the value and
// its place in the stream, instead of being stored in the band.
TEST_F(Bands, DamagedRangesAreRefused)
{
    TDQBandMasterData band;
    QByteArray bytes = ViewPart(band) + BandPart(6);
    // Offset of the range begin byte: the start of the band part plus the widths of the fields
    // before it, 105 bytes in all. It has to follow any change in the layout that BandPart(6)
    // writes.
    const int rangeAt = bytes.size() - BandPart(6).size() + 2 + 20 + 6 + 1 + 28 + 4 + 22 + 22;
    // Guards the offset: if the sum no longer points at the range byte, the test stops here and
    // does not damage some other field.
    ASSERT_EQ(bytes[rangeAt], 1);
    bytes[rangeAt] = 3;
    TMemoryStream s;
    LoadBytes(s, bytes);
    try {
        band.LoadFromStream(&s);
        // Reached only if the load accepts the bad value; without this line a silent load would
        // pass the test.
        ADD_FAILURE() << "no error";
    } catch (const EReadError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid band range begin 3 at position %1").arg(rangeAt)))
            << e.Message().toStdString();
    }
}

// Ties the stream code, the band type, the base name and the cross flag of each kind together.
// Codes are stored in saved reports, so a code that moves to another kind would make old streams
// load as the wrong band.
TEST_F(Bands, KindsCarryTheirIdentity)
{
    struct Kind
    {
        int Code;
        TDQBandType Type;
        const char *Base;
        bool Cross;
    } kinds[] = {
        {50, dqbtReportTitle, "ReportTitle", false},   {51, dqbtReportSummary, "ReportSummary", false},
        {52, dqbtPageHeader, "PageHeader", false},     {53, dqbtPageFooter, "PageFooter", false},
        {54, dqbtColumnHeader, "ColumnHeader", false}, {55, dqbtColumnFooter, "ColumnFooter", false},
        {56, dqbtHeader, "Header", false},             {57, dqbtFooter, "Footer", false},
        {58, dqbtGroupHeader, "GroupHeader", false},   {59, dqbtGroupFooter, "GroupFooter", false},
        {60, dqbtMasterData, "MasterData", false},     {61, dqbtDetailData, "DetailData", false},
        {62, dqbtChild, "Child", false},               {63, dqbtCrossHeader, "CrossHeader", true},
        {64, dqbtCrossMasterData, "CrossMasterData", true}, {65, dqbtCrossFooter, "CrossFooter", true},
        {66, dqbtOverlay, "Overlay", false},           {67, dqbtCrossDetailData, "CrossDetailData", true},
        {68, dqbtCrossGroupHeader, "CrossGroupHeader", true},
        {69, dqbtCrossGroupFooter, "CrossGroupFooter", true}, {70, dqbtCrossChild, "CrossChild", true},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.Code);
        auto made = DQCreateObject(uint8_t(k.Code), QString());
        auto *band = dynamic_cast<TDQBand *>(made.get());
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->Typ, k.Code);
        EXPECT_EQ(band->BandType(), k.Type);
        EXPECT_EQ(band->BaseName, QString::fromLatin1(k.Base));
        EXPECT_EQ(band->FIsCrossBand, k.Cross);
        EXPECT_TRUE(band->FIsBand);
        EXPECT_TRUE(band->Visible());
        EXPECT_FALSE(band->CanPlaceOnGridView());
        EXPECT_TRUE(band->GetPrintColumnFirst());
        // The one default in this list that depends on the kind: page headers and footers start
        // with it on, the others with it off.
        EXPECT_EQ(band->GetPrintOnFirstPage(), k.Type == dqbtPageHeader || k.Type == dqbtPageFooter);
        // The second factory works from the band type instead of the stream code, and both must
        // arrive at the same class.
        auto byType = DQCreateBand(k.Type);
        EXPECT_EQ(byType->ClassType(), band->ClassType());
    }
    // Detail data derives from master data, the cross kinds from theirs.
    TDQBandCrossDetailData cd;
    EXPECT_NE(dynamic_cast<TDQBandMasterData *>(&cd), nullptr);
}

// Flags are spread over FFlags and FFlags1, and a setter may change only its own bit in its own
// word. Both words are saved first and then compared whole, so a stray bit in either one shows up.
TEST_F(Bands, FlagsLiveInTheirOwnWords)
{
    TDQBandPageHeader h;
    const uint32_t view = h.FFlags, band = h.FFlags1;
    h.SetCalcPriority(true);
    // Bit 4 of the band word, with the view word unchanged.
    EXPECT_EQ(h.FFlags1, band | (1u << 4));
    EXPECT_EQ(h.FFlags, view);
    h.SetAlignToBottom(true);
    // Compared with the value saved at the start, so this check has to come before AllowSplit
    // touches the same word.
    EXPECT_EQ(h.FFlags, view | (1u << 19));
    h.SetAllowSplit(true);
    EXPECT_TRUE(h.FFlags & (1u << 2));
    h.SetAllowSplit(false);
    // AllowSplit and PageBreaked are two names for one flag: clearing it through one is seen
    // through the other.
    EXPECT_FALSE(h.GetPageBreaked());
    // The published properties reach the same bits.
    Variant v;
    EXPECT_TRUE(h.GetPropValue(&h, QStringLiteral("PrintOnFirstPage"), v));
    EXPECT_TRUE(v.AsBoolean());
}

// What a kind publishes is narrower than what its class can do: a page header accepts
// SetCalcPriority in the test above, yet CalcPriority is not among its published properties.
TEST_F(Bands, EachKindPublishesItsOwnProperties)
{
    struct Case
    {
        int Code;
        const char *Name;
        bool Published;
    } cases[] = {
        {52, "PrintOnFirstPage", true}, {52, "CalcPriority", false},  {60, "CalcPriority", true},
        {60, "MasterBandName", false},  {61, "MasterBandName", true}, {61, "OnBeforePrintRecord", true},
        {63, "DataSetName", true},      {63, "DataBandName", true},   {56, "DataSetName", false},
        {66, "Stretched", false},       {66, "Font", true},           {59, "GroupHeaderBandName", true},
        {58, "GroupHeaderBandName", false}, {70, "KeepChild", true},  {53, "Stretched", false},
    };
    for (const Case &c : cases) {
        auto made = DQCreateObject(uint8_t(c.Code), QString());
        // A null result means that the kind does not publish the name.
        EXPECT_EQ(GetPropInfo(made.get(), QString::fromLatin1(c.Name)) != nullptr, c.Published)
            << c.Code << " " << c.Name;
    }
}

// One band goes through all the cases, so their order matters: "-5" and "12x" are refused and
// leave the "25" of the first case in place, along with its virtual flag. "0" is no count and is
// stored as an ordinary name.
TEST_F(Bands, DataSetNamesAndNamesAreTrimmed)
{
    struct Case
    {
        const char *Value;
        const char *Stored;
        bool Virtual;
    } cases[] = {
        // A leading "-" or digit 1 to 9 means a record count; only a whole
        // positive number is stored.
        {" 25 ", "25", true}, {"-5", "25", true}, {"12x", "25", true}, {"0", "0", false}, {"Orders", "Orders", false},
    };
    TDQBandMasterData b;
    for (const Case &c : cases) {
        b.SetDataSetName(QString::fromLatin1(c.Value));
        EXPECT_EQ(b.DataSetName(), QString::fromLatin1(c.Stored)) << c.Value;
        EXPECT_EQ(b.FIsVirtualDataSet, c.Virtual) << c.Value;
    }
    b.SetMasterBand(QStringLiteral(" M "));
    // The group header name shares its storage with the master band name, so the later call
    // replaces " M ". Neither setter trims, unlike those for the data band and the group
    // condition.
    b.SetGroupHeaderBandName(QStringLiteral(" G "));
    EXPECT_EQ(b.MasterBand(), QStringLiteral(" G "));
    b.SetDataBandName(QStringLiteral(" D "));
    EXPECT_EQ(b.DataBandName(), QStringLiteral("D"));
    b.SetGroupCondition(QStringLiteral(" [a] + 1 "));
    EXPECT_EQ(b.GroupCondition(), QStringLiteral("[a] + 1"));
}

// The same setters act differently by document mode. In design they keep the text as written and
// look up no child band; while previewing they translate conditions and resolve the child's name
// to the object.
TEST_F(Bands, ConditionsBecomeReversePolishOnlyWhileBuilding)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    auto *child = new TDQBandChild;
    // Has to be cleared before the band joins the page, since joining is what gives it a generated
    // name.
    child->NeedCreateName = false;
    child->SetParentPage(page);
    child->SetName(QStringLiteral("Child1"));
    auto *data = new TDQBandMasterData;
    data->NeedCreateName = false;
    data->SetParentPage(page);
    data->SetGroupCondition(QStringLiteral("1 + 2"));
    data->SetNewPageCondition(QString());
    data->SetChildBandName(QStringLiteral("Child1"));
    EXPECT_EQ(data->GroupCondition(), QStringLiteral("1 + 2"));
    EXPECT_EQ(data->Run().FChildBand, nullptr);
    r.FDocMode = dqdmPreviewing;
    data->SetGroupCondition(QStringLiteral("1 + 2"));
    EXPECT_EQ(data->GroupCondition(), r.Parser()->Str2OPZ(QStringLiteral("1 + 2")));
    // Shows that the translation really changed the text; the check above would also hold if
    // Str2OPZ returned its input.
    EXPECT_NE(data->GroupCondition(), QStringLiteral("1 + 2"));
    // An empty condition has to stay empty and not become a translated expression.
    data->SetNewPageCondition(QString());
    EXPECT_EQ(data->NewPageCondition(), QString());
    // The lookup ignores outer spaces and letter case, so this finds "Child1" on the page.
    data->SetChildBandName(QStringLiteral(" child1 "));
    EXPECT_EQ(data->Run().FChildBand, child);
    // Only a child band can be the child.
    data->SetChildBandName(data->Name());
    EXPECT_EQ(data->Run().FChildBand, nullptr);
}

// The band's position counter at index 1 is written as the drill-down tag, so 7 comes back as the
// text "7" when the prepared band is read.
TEST_F(Bands, PlaceOnEndPageWritesTheDrillDownKey)
{
    TDQBandGroupHeader g;
    g.Run().FPositions[1] = 7;
    TMemoryStream s;
    g.PlaceOnEndPage(&s);
    s.SetPosition(0);
    // The class code comes first and is taken off here, because LoadFromStream expects to start
    // right after it.
    EXPECT_EQ(DQReadByte(&s), 58);
    TDQBandGroupHeader back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.DrillDownTag(), QStringLiteral("7"));
    EXPECT_EQ(s.Position(), s.Size());
}

#include "report/model/MemoView.h"

// Names are the base name plus a number that runs across all kinds on the report: the memo after
// two master data bands is Memo3, not Memo1.
TEST_F(Bands, NewObjectsOnAPageGetTheNextFreeName)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    QStringList names;
    for (int code : {60, 60, 0, 58}) {
        auto made = DQCreateObject(uint8_t(code), QString());
        // The pointer is released because the page holds the object from here on; otherwise it
        // would be deleted at the end of this pass.
        auto *v = static_cast<TDQView *>(made.release());
        v->SetParentPage(page);
        names << v->Name();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("MasterData1"), QStringLiteral("MasterData2"),
                                  QStringLiteral("Memo3"), QStringLiteral("GroupHeader4")}));
    // The running number restarts with a cleared report, skipping taken names.
    r.Clear();
    TDQReportPage *again = r.Pages()->AddReportPage();
    auto *kept = new TDQBandChild;
    kept->NeedCreateName = false;
    kept->SetParentPage(again);
    kept->SetName(QStringLiteral("Child1"));
    auto *fresh = new TDQBandChild;
    fresh->SetParentPage(again);
    // Numbering starts at 1 again, but Child1 is taken by the band named by hand, so the next
    // number is used.
    EXPECT_EQ(fresh->Name(), QStringLiteral("Child2"));
}

// A page keeps its own paper size when the report moves to another printer, and the change raises
// no message.
TEST_F(Bands, ChangingThePrinterReappliesEveryPagesPaper)
{
    TDQReport r;
    TDQReportPage *page = r.Pages()->AddReportPage();
    // Wider than tall although portrait, so a switch that swapped or reset the sides would show in
    // the checks below.
    page->ChangePaper(256, 1500, 1200, 65535, dqpoPortrait);
    EXPECT_TRUE(r.ChangePrinter(r.PrinterIndex(), 2));
    EXPECT_EQ(r.PrinterName(), QStringLiteral("Laser"));
    EXPECT_EQ(r.PrinterIndex(), 2);
    EXPECT_EQ(page->PageWidth(), 1500);
    EXPECT_EQ(page->PageHeight(), 1200);
    EXPECT_TRUE(Ui.Messages.isEmpty());
}

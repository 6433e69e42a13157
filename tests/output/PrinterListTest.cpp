/*
 * Builds the printer list on a fake print backend and checks the result: two built-in entries come
 * first, the backend's printers follow, and entry 0 shares the information object of the default
 * printer. A later change to the backend shows up once the list has been freed, refreshed or
 * renewed. Other tests bypass the list, fill a printer's name, code and size lists by hand and run
 * the validation directly. Validated papers have a fixed layout: the driver's papers, five added
 * papers, then one custom paper.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/core/StringTable.h"
#include "report/model/ResourceManager.h"
#include "report/output/PaperInfo.h"
#include "tests/support/FakePrinters.h"

namespace {

// Copies the list so that a whole list can be compared at once and a mismatch prints both sides.
QStringList Lines(TStrings *list)
{
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out << list->Strings(i);
    return out;
}

// Validation gives the last paper this name, whatever the driver called it.
const QString CustomName = QStringLiteral("自定义大小");
// Names the bin with code 65535 that validation puts in front of the driver's bins.
const QString DefaultBinName = QStringLiteral("缺省");

// A printer system that cannot be reached at all.
class DeadBackend : public FakePrintBackend
{
public:
    QStringList Printers() override { throw EPrintError(QStringLiteral("scheduler not running")); }
    QString DefaultPrinter() override { throw EPrintError(QStringLiteral("scheduler not running")); }
};

// Checks the tail that validation puts behind the driver's papers. AddinPaperSizeIndex() equals
// the number of driver papers left, so with three of them the added codes 800 to 804 sit at 3 to 7
// and 256 at 8, nine entries in all. A failing ASSERT leaves this helper, not the test that called
// it.
void ExpectAddedPapersThenCustom(TDQPrinterInfo *info)
{
    const int first = info->AddinPaperSizeIndex();
    ASSERT_EQ(info->PaperSizesCount(), first + 6);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(info->GetPaperSize(first + r), 800 + r);
        EXPECT_EQ(info->PaperNames()->Strings(first + r), DQLoadStr(47490 + r));
    }
    EXPECT_EQ(info->GetPaperSize(first + 5), 256);
    EXPECT_EQ(info->PaperNames()->Strings(first + 5), CustomName);
}

} // namespace

using PrinterList = FakePrintersTest;

TEST_F(PrinterList, NoPrinterGivesTheTwoBuiltInEntries)
{
    Install(std::make_shared<FakePrintBackend>());
    TDQPrinterList *list = DQPrinters();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Printers()->Strings(0), QStringLiteral("默认打印机"));
    EXPECT_EQ(list->Printers()->Strings(1), QStringLiteral("虚拟打印机"));
    EXPECT_EQ(list->DefaultPrinterIndex(), 1);
    // Both entries answer with the same object, because entry 0 stands for the default printer and
    // the default is entry 1 here.
    EXPECT_EQ(list->GetPrinterInfo(0), list->GetPrinterInfo(1));
    // The built-in entries do not count as printers: the list is empty in this sense although
    // Count() is 2.
    EXPECT_TRUE(list->IsEmpty());
}

TEST_F(PrinterList, UnreachablePrinterSystemGivesTheTwoBuiltInEntries)
{
    // Both backend queries throw EPrintError, which must not escape from DQPrinters(); the result
    // is the same as with no printers.
    Install(std::make_shared<DeadBackend>());
    EXPECT_EQ(DQPrinters()->Count(), 2);
    EXPECT_EQ(DQPrinters()->DefaultPrinterIndex(), 1);
}

TEST_F(PrinterList, RealPrintersFollowTheBuiltInEntries)
{
    TDQPrinterList *list = DQPrinters();
    EXPECT_EQ(Lines(list->Printers()),
              (QStringList{"默认打印机", "虚拟打印机", "Laser", "Plotter", "Labels"}));
    // Two built-in entries shift the backend's printers, so the first of them has index 2.
    EXPECT_EQ(list->GetPrinterInfo(LaserIndex)->Device(), QStringLiteral("Laser"));
    EXPECT_TRUE(list->GetPrinterInfo(LaserIndex)->Port().isEmpty());
    // The default is the second of three printers.
    EXPECT_EQ(list->DefaultPrinterIndex(), PlotterIndex);
    // Entry 0 now follows the plotter, not the virtual printer.
    EXPECT_EQ(list->GetPrinterInfo(0), list->GetPrinterInfo(PlotterIndex));
    // Five entries make 0 to 4 the valid range; an index on either side of it throws instead of
    // returning null.
    EXPECT_THROW(list->GetPrinterInfo(5), EStringListError);
    EXPECT_THROW(list->GetPrinterInfo(-1), EStringListError);
}

TEST_F(PrinterList, UnknownDefaultLeavesTheVirtualPrinter)
{
    // No listed printer has this name, so the default stays on the virtual printer at 1 and does
    // not move to the first real one.
    Backend->SetDefault("Gone");
    EXPECT_EQ(DQPrinters()->DefaultPrinterIndex(), 1);
}

TEST_F(PrinterList, VirtualPrinterListsTheStandardTable)
{
    TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(1);
    // 66 papers of the standard table, 5 added ones and the custom paper make 72.
    ASSERT_EQ(info->PaperSizesCount(), 72);
    EXPECT_EQ(info->AddinPaperSizeIndex(), 66);
    const auto &table = DQDefaultPaperInfo();
    for (int i = 0; i < 66; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info->GetPaperSize(i), table[i].Typ);
        EXPECT_EQ(info->PaperNames()->Strings(i), table[i].Name);
        EXPECT_EQ(info->GetPaperWidth(i), table[i].X);
        EXPECT_EQ(info->GetPaperHeight(i), table[i].Y);
    }
    ExpectAddedPapersThenCustom(info);
    // The custom paper is the last entry, 72 - 1 = 71, and has no size of its own.
    EXPECT_EQ(info->GetPaperWidth(71), 0);
    EXPECT_EQ(info->GetPaperHeight(71), 0);
    EXPECT_EQ(Lines(info->BinNames()), QStringList{DefaultBinName});
    EXPECT_EQ(Lines(info->Bins()), QStringList{"65535"});
}

TEST_F(PrinterList, DriverListsAreCompletedAndQueriedOnce)
{
    TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(LaserIndex);
    // The driver's custom paper (code 256) moves behind the added papers.
    EXPECT_EQ(Lines(info->PaperSizes()), (QStringList{"9", "1", "11", "800", "801", "802", "803", "804", "256"}));
    EXPECT_EQ(Lines(info->PaperNames()).mid(0, 3), (QStringList{"A4", "Letter", "A5"}));
    EXPECT_EQ(info->AddinPaperSizeIndex(), 3);
    ExpectAddedPapersThenCustom(info);
    // The default bin is put in front of the driver's three bins, and its code 65535 stands at the
    // same index in the list of codes.
    EXPECT_EQ(Lines(info->BinNames()), (QStringList{DefaultBinName, "Automatic", "Tray 1", "Manual"}));
    EXPECT_EQ(Lines(info->Bins()), (QStringList{"65535", "7", "281", "4"}));

    // The count is taken after the printer has been described once, so any further query would
    // come from the two repeated calls below.
    const int queries = Backend->CapabilityQueries();
    DQPrinters()->GetPrinterInfo(LaserIndex);
    DQPrinters()->GetPrinterInfo(LaserIndex);
    EXPECT_EQ(Backend->CapabilityQueries(), queries);
}

TEST_F(PrinterList, Accessors)
{
    TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(LaserIndex);
    // An unlisted paper code is treated as the custom paper, which is the last entry.
    EXPECT_EQ(info->GetPaperSizeIndex(12345), info->PaperSizesCount() - 1);
    EXPECT_EQ(info->GetPaperSizeIndex(11), 2);
    // An unlisted bin code falls back to index 0, the default bin.
    EXPECT_EQ(info->GetBinIndex(99), 0);
    EXPECT_EQ(info->GetBinIndex(281), 2);
    EXPECT_EQ(info->GetBin(2), 281);
    // A bin index out of range answers 0, while the paper accessors below throw for the same
    // mistake.
    EXPECT_EQ(info->GetBin(info->Bins()->Count()), 0);
    EXPECT_EQ(info->GetBin(-1), 0);
    EXPECT_THROW(info->GetPaperSize(info->PaperSizesCount()), EStringListError);
    EXPECT_THROW(info->GetPaperWidth(-1), EStringListError);
}

TEST_F(PrinterList, ValidationOfOddDriverReports)
{
    struct Case
    {
        const char *What;
        QStringList Names, Codes, Widths, Heights;
        // Expected driver part (before the added papers).
        QStringList WantNames, WantCodes, WantWidths, WantHeights;
    };
    // Sizes are in tenths of a millimetre. In the second case there are too few names, so "x" is
    // dropped too: code 9 takes its name from the standard table, 1234 is named "50 x 70 mm" after
    // its 500 x 700, and 4321 has neither a table entry nor a size and goes. In the third, code 8
    // keeps its reported width 2970 and takes only the height 4200 from the table.
    const Case cases[] = {
        {"more names than codes",
         {"A4", "Letter", "Spare"}, {"9", "1"}, {"2100", "2159"}, {"2970", "2794"},
         {"A4", "Letter"}, {"9", "1"}, {"2100", "2159"}, {"2970", "2794"}},
        {"fewer names than codes: named from codes or sizes; an unknown code without size goes",
         {"x"}, {"9", "1234", "4321"}, {"2100", "500"}, {"2970", "700"},
         {"A4 210 x 297 mm", "50 x 70 mm"}, {"9", "1234"}, {"2100", "500"}, {"2970", "700"}},
        {"missing sizes come from the standard table",
         {"A3", "B5"}, {"8", "13"}, {"2970"}, {},
         {"A3", "B5"}, {"8", "13"}, {"2970", "1820"}, {"4200", "2570"}},
        {"a paper of no size disappears",
         {"A4", "Broken", "A5"}, {"9", "1500", "11"}, {"2100", "0", "1480"}, {"2970", "1000", "2100"},
         {"A4", "A5"}, {"9", "11"}, {"2100", "1480"}, {"2970", "2100"}},
        {"no papers at all",
         {}, {}, {}, {},
         {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Made without the list, so the four lists hold exactly what the case puts in.
        TDQPrinterInfo info(QString(), QStringLiteral("Odd"), QString());
        info.PaperNames()->SetText(c.Names.join('\n'));
        info.PaperSizes()->SetText(c.Codes.join('\n'));
        info.PaperWidths()->SetText(c.Widths.join('\n'));
        info.PaperHeights()->SetText(c.Heights.join('\n'));
        info.ValidatePaperSizes();
        const int n = static_cast<int>(c.WantCodes.size());
        ASSERT_EQ(info.AddinPaperSizeIndex(), n);
        EXPECT_EQ(Lines(info.PaperNames()).mid(0, n), c.WantNames);
        EXPECT_EQ(Lines(info.PaperSizes()).mid(0, n), c.WantCodes);
        EXPECT_EQ(Lines(info.PaperWidths()).mid(0, n), c.WantWidths);
        EXPECT_EQ(Lines(info.PaperHeights()).mid(0, n), c.WantHeights);
        ExpectAddedPapersThenCustom(&info);
        // An index is used across all four lists, so sizes must be filled up for the added and
        // custom papers too.
        EXPECT_EQ(info.PaperWidths()->Count(), info.PaperSizesCount());
        EXPECT_EQ(info.PaperHeights()->Count(), info.PaperSizesCount());
    }
}

TEST_F(PrinterList, CustomPaperFoundByCodeOrName)
{
    struct Case
    {
        const char *What;
        QStringList Names, Codes;
        QString WantLastCode;
    };
    // In the first case code 256 wins over a paper named "Custom" with code 300. In the second,
    // 260 is taken although 261 also has a fitting name.
    const Case cases[] = {
        {"code 256 keeps its code", {"User size", "A4", "Custom"}, {"256", "9", "300"}, "256"},
        {"USER in any case", {"A4", "my user paper", "Custom"}, {"9", "260", "261"}, "260"},
        {"CUSTOM in any case", {"A4", "Custom Size"}, {"9", "270"}, "270"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TDQPrinterInfo info(QString(), QStringLiteral("Odd"), QString());
        info.PaperNames()->SetText(c.Names.join('\n'));
        info.PaperSizes()->SetText(c.Codes.join('\n'));
        // The expected custom paper gets size 0 and the others 1000. A paper of no size is
        // normally dropped, so this one must be recognised as the custom paper first.
        QStringList zeros;
        for (int i = 0; i < c.Codes.size(); ++i)
            zeros << (c.Codes[i] == c.WantLastCode ? "0" : "1000");
        info.PaperWidths()->SetText(zeros.join('\n'));
        info.PaperHeights()->SetText(zeros.join('\n'));
        info.ValidatePaperSizes();
        const int last = info.PaperSizesCount() - 1;
        EXPECT_EQ(info.PaperSizes()->Strings(last), c.WantLastCode);
        EXPECT_EQ(info.PaperNames()->Strings(last), CustomName);
        // The five added papers stand directly before the custom one.
        EXPECT_EQ(info.AddinPaperSizeIndex(), last - 5);
        EXPECT_EQ(info.PaperSizes()->IndexOf(c.WantLastCode), last);  // not left behind
    }
}

TEST_F(PrinterList, BinValidation)
{
    struct Case
    {
        const char *What;
        QStringList Names, Codes, WantNames, WantCodes;
    };
    // Names and codes are cut to the shorter of the two lists. A driver bin already named like the
    // default keeps its place and its code 7, and no second default is put in front.
    const Case cases[] = {
        {"more names", {"Upper", "Lower", "Extra"}, {"1", "2"}, {"缺省", "Upper", "Lower"}, {"65535", "1", "2"}},
        {"more codes", {"Upper"}, {"1", "2", "3"}, {"缺省", "Upper"}, {"65535", "1"}},
        {"none", {}, {}, {"缺省"}, {"65535"}},
        {"the driver's own default bin stays", {"Upper", "缺省"}, {"1", "7"}, {"Upper", "缺省"}, {"1", "7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TDQPrinterInfo info(QString(), QStringLiteral("Odd"), QString());
        info.BinNames()->SetText(c.Names.join('\n'));
        info.Bins()->SetText(c.Codes.join('\n'));
        info.ValidatePaperBins();
        EXPECT_EQ(Lines(info.BinNames()), c.WantNames);
        EXPECT_EQ(Lines(info.Bins()), c.WantCodes);
    }
}

TEST_F(PrinterList, DriverReportIsCappedAt256Entries)
{
    PrinterCapabilities caps;
    for (int i = 0; i < 300; ++i)
        caps.Papers.append(fakeprinters::Paper(1001 + i, "P", 1000 + i, 1000));
    Backend->AddPrinter("Big", caps);
    // Drops a list that may exist already, so the next one includes the new printer at 2 + 3 = 5.
    DQFreePrinters();
    TDQPrinterInfo *info = DQPrinters()->GetPrinterInfo(5);
    // 256 driver papers, then the appended custom one.
    EXPECT_EQ(info->AddinPaperSizeIndex(), 256);
    // The last paper kept is the 256th, with code 1256; the 44 after it are cut off.
    EXPECT_EQ(info->GetPaperSize(255), 1001 + 255);
}

TEST_F(PrinterList, RefreshAndFreeKeepObjectsInUse)
{
    TDQPrinterList *list = DQPrinters();
    std::shared_ptr<TDQPrinterInfo> held = list->GetPrinterInfoShared(LaserIndex);
    std::weak_ptr<TDQPrinterInfo> watch = held;

    // Frees the information objects but keeps the names, so the count stays 5.
    list->FreePrinterList();
    EXPECT_EQ(list->Count(), 5);
    EXPECT_EQ(list->Printers()->Objects(LaserIndex), nullptr);
    // A freed slot describes its entry anew when asked.
    TDQPrinterInfo *again = list->GetPrinterInfo(LaserIndex);
    ASSERT_NE(again, nullptr);
    // The old object is still held, so its address cannot have been reused and a different pointer
    // means a new object.
    EXPECT_NE(again, held.get());
    EXPECT_EQ(again->Device(), QStringLiteral("Laser"));

    Backend->RemovePrinter("Labels");
    list->Refresh();
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->DefaultPrinterIndex(), PlotterIndex);  // not searched again
    // The list's own references go here; the information must stay readable through the shared
    // pointer taken above.
    DQFreePrinters();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(held->GetPaperSize(0), 9);
}

TEST_F(PrinterList, LanguageLoadGivesANewList)
{
    TDQPrinterList *list = DQPrinters();
    EXPECT_EQ(list->Count(), 5);
    // Added after the list was read, so it can appear only in a new one.
    Backend->AddPrinter("Added", fakeprinters::Laser());

    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("module.tsv"));
    {
        // The inner block closes the file, which writes out its contents before the module is
        // loaded.
        QFile f(module);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("47007\tDefault printer\t\n47016\tA4 paper\t\n");
    }
    DQResourceManager()->LoadResourceModule(module);
    // Fetched again because loading replaced the list; the sixth entry proves that the backend was
    // read anew.
    list = DQPrinters();
    EXPECT_EQ(list->Count(), 6);
    EXPECT_EQ(list->Printers()->Strings(0), QStringLiteral("Default printer"));
    EXPECT_EQ(PaperSizeToName(9), QStringLiteral("A4 paper"));

    DQResourceManager()->UnloadResourceModule();
    // After unloading, the test makes this call itself before it expects the built-in texts again.
    DQPrinterOnAfterInit();
    EXPECT_EQ(DQPrinters()->Printers()->Strings(0), QStringLiteral("默认打印机"));
    EXPECT_EQ(PaperSizeToName(9), QStringLiteral("A4 210 x 297 mm"));
}

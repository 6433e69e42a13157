#pragma once
// The report the engine benchmarks build: a list of N orders (10,000 by
// default: about 200 pages) with two group levels (5 regions, 200
// customers), five text objects a row, group and summary totals and
// "page x of y" in two passes. It comes in two variants with the same
// bands and layout:
// - Latin texts in the default font, the data from a user data set that
//   computes each field from the record number;
// - Chinese texts in WenQuanYi Zen Hei, the rows read from an SQLite file
//   (table orders: id, region, customer, item, amount; the same values,
//   region and customer names in Chinese) through the database data set,
//   as a report over a real database reads them.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <QStringList>

#include "platform/core/Strings.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBQuery.h"
#include "report/data/DBDataset.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/Dataset.h"
#include "report/model/MemoView.h"

// The texts around the data and the font of every text object; an empty
// font name keeps the object's default font.
struct TDQBenchSalesTexts
{
    QString Title, CustomerTotal, RegionTotal, Total, PageFooter, FontName;

    static TDQBenchSalesTexts Latin()
    {
        return {QStringLiteral("Sales list"), QStringLiteral("Customer total"), QStringLiteral("Region total"),
                QStringLiteral("Total"), QStringLiteral("Page [_DQ_Page] of [_DQ_TotalPages]"), QString()};
    }
    static TDQBenchSalesTexts Chinese()
    {
        return {QStringLiteral("销售清单"), QStringLiteral("客户合计"), QStringLiteral("地区合计"),
                QStringLiteral("总计"), QStringLiteral("第 [_DQ_Page] 页，共 [_DQ_TotalPages] 页"),
                QStringLiteral("WenQuanYi Zen Hei")};
    }
};

class TDQBenchSalesReport
{
public:
    // The Latin variant over aRecords computed records.
    explicit TDQBenchSalesReport(int aRecords = 10000, TDQCompressionLevel aLevel = dqzcFastest,
                                 bool aCompressThread = false)
        : FSource{std::max(1, aRecords)}
    {
        FData.emplace();
        FData->SetAliasName(QStringLiteral("Data"));
        FData->SetRangeEnd(dqreCount);
        FData->SetRangeEndCount(FSource.Records);
        FData->FOnGetFieldValue = TMethod{reinterpret_cast<void (*)()>(&Source::Value), &FSource};
        FData->FOnGetFieldsList = TMethod{reinterpret_cast<void (*)()>(&Source::Fields), &FSource};
        Build(aLevel, aCompressThread, TDQBenchSalesTexts::Latin());
    }

    // The Chinese variant over the orders of the SQLite file aDatabase.
    // Nothing is read yet: OpenDatabase connects and the build runs the
    // query, both where the caller times them.
    TDQBenchSalesReport(const QString &aDatabase, TDQCompressionLevel aLevel, bool aCompressThread)
        : FSource{1}
    {
        FConnection.emplace();
        FConnection->SetParam(QStringLiteral("Database"), aDatabase);
        FQuery.emplace(&*FConnection);
        FQuery->SetSQL(QStringLiteral("SELECT id, region, customer, item, amount FROM orders ORDER BY id"));
        FDBData.emplace(nullptr, &*FQuery);
        FDBData->SetAliasName(QStringLiteral("Data"));
        Build(aLevel, aCompressThread, TDQBenchSalesTexts::Chinese());
    }

    TDQBenchSalesReport(const TDQBenchSalesReport &) = delete;
    TDQBenchSalesReport &operator=(const TDQBenchSalesReport &) = delete;

    // Connects to the database of the Chinese variant (nothing to do for
    // the Latin one). Raises the data-access layer's exception when the
    // file cannot be opened.
    void OpenDatabase()
    {
        if (FConnection)
            FConnection->Open();
    }

    // The grand total as the summary band printed it on the last page
    // (empty before a build).
    QString GrandTotalText()
    {
        TDQEndPages *pages = Report.EndPages();
        if (!pages || pages->Count() == 0)
            return QString();
        TDQEndPage *page = pages->Pages(pages->Count() - 1);
        page->StreamToObjects(&Report, false);
        QString text;
        for (TDQView *view : page->CachePage()->Objects())
            if (view->GetName() == u"S_1" && view->Memo()->Count() > 0)
                text = view->Memo()->Strings(0);
        page->RemoveCachePage();
        return text;
    }

private:
    // The data callback formats a record's values once, as the ReportLab
    // twin does (it yields one tuple per record), and answers each field
    // from them: the engine asks several fields of a record, some more
    // than once (group conditions, totals, text objects, both passes).
    struct Source : TObject
    {
        explicit Source(int aRecords) : Records(aRecords) {}
        int Records;
        int Current = -1;
        Variant Id, Region, Customer, Item, Amount;

        void Load(int i)
        {
            const int n = Records;
            Current = i;
            Id = Variant(i + 1);
            Region = Variant(Numbered(u"Region ", i / std::max(1, n / 5) + 1));
            Customer = Variant(Numbered(u"Customer ", i / std::max(1, n / 200) + 1));
            Item = Variant(Numbered(u"Item ", i % 37));
            // In 64 bits: past 271,000 records the product leaves an int.
            Amount = Variant(double((int64_t(i) * 7919) % 1000) / 10.0);
        }
        // aPrefix and a count, in one allocation (the twin's '%d').
        static QString Numbered(std::u16string_view aPrefix, int aNumber)
        {
            char16_t text[32];
            size_t n = aPrefix.copy(text, 20);
            char16_t digits[12];
            int d = 0;
            for (unsigned v = unsigned(aNumber); d == 0 || v != 0; v /= 10)
                digits[d++] = char16_t(u'0' + v % 10);
            while (d > 0)
                text[n++] = digits[--d];
            return QString(reinterpret_cast<const QChar *>(text), qsizetype(n));
        }
        // The field by its name in any case; the engine asks with the
        // names the field list gives, so the length picks the candidate.
        const Variant &Field(const QString &Name) const
        {
            // The sizes are equal here: the characters are compared in
            // place, the case folded only when they differ.
            const auto same = [&Name](std::u16string_view aField) {
                return std::memcmp(Name.constData(), aField.data(), aField.size() * sizeof(char16_t)) == 0;
            };
            const auto is = [&Name, &same](std::u16string_view aField) {
                return same(aField) || Name.compare(QStringView(aField), Qt::CaseInsensitive) == 0;
            };
            switch (Name.size()) {
            case 2:
                if (is(u"Id"))
                    return Id;
                break;
            case 4:
                if (is(u"Item"))
                    return Item;
                break;
            case 6:
                if (same(u"Amount"))
                    return Amount;
                if (is(u"Region"))
                    return Region;
                break;
            case 8:
                if (is(u"Customer"))
                    return Customer;
                break;
            default:
                break;
            }
            return Amount;
        }
        static void Value(TObject *Self, TObject *Sender, const QString &Name, Variant &V)
        {
            auto *source = static_cast<Source *>(Self);
            const int i = static_cast<TDQDataset *>(Sender)->RecordNo();
            if (i != source->Current)
                source->Load(i);
            V = source->Field(Name);
        }
        static void Fields(TObject *, TObject *, TStrings *List)
        {
            for (const char *f : {"Id", "Region", "Customer", "Item", "Amount"})
                List->Add(QString::fromLatin1(f));
        }
    };

    void Build(TDQCompressionLevel aLevel, bool aCompressThread, const TDQBenchSalesTexts &aTexts)
    {
        Report.FShowErrorMsg = false;
        Report.FShowProgress = false;
        Report.FDoublePass = true;
        Report.FCompressLevel = aLevel;
        Report.FCompressThread = aCompressThread;
        auto *page = new TDQReportPage(&Report, 9, 2100, 2970, 65535, dqpoPortrait);
        Report.Pages()->Append(page);
        for (int i = 0; i < 4; ++i)
            page->SetMargin(i, 10000);
        const QString amount = QStringLiteral("[Data.\"Amount\"]");
        const QString &font = aTexts.FontName;
        Band<TDQBandPageHeader>(page, "PH", 0, 8, {aTexts.Title}, font);
        Band<TDQBandGroupHeader>(page, "G1", 10, 7, {"[Data.\"Region\"]"}, font)->FGroupCondition =
            "[Data.\"Region\"]";
        Band<TDQBandGroupHeader>(page, "G2", 20, 6, {"[Data.\"Customer\"]"}, font)->FGroupCondition =
            "[Data.\"Customer\"]";
        Band<TDQBandMasterData>(page, "M", 30, 5,
                                {"[Data.\"Id\"]", "[Data.\"Region\"]", "[Data.\"Customer\"]", "[Data.\"Item\"]", amount},
                                font)
            ->SetDataSetName("Data");
        Band<TDQBandGroupFooter>(page, "GF2", 40, 6, {aTexts.CustomerTotal, "[SUM(" + amount + ")]"}, font);
        Band<TDQBandGroupFooter>(page, "GF1", 50, 7, {aTexts.RegionTotal, "[SUM(" + amount + ")]"}, font);
        Band<TDQBandReportSummary>(page, "S", 60, 8, {aTexts.Total, "[SUM(" + amount + ")]"}, font);
        Band<TDQBandPageFooter>(page, "PF", 70, 8, {aTexts.PageFooter}, font);
    }

    template <class T>
    static T *Band(TDQReportPage *Page, const QString &Name, int TopMM, int HeightMM, const QStringList &Texts,
                   const QString &FontName)
    {
        TDQReport *r = Page->ParentReport();
        auto *b = new T;
        b->NeedCreateName = false;
        b->SetParentPage(Page);
        b->SetParentReport(r);
        b->SetName(Name);
        b->FmmTop = TopMM * 1000;
        b->FmmHeight = HeightMM * 1000;
        b->FmmWidth = 190000;
        for (int i = 0; i < Texts.size(); ++i) {
            auto *m = new TDQMemoView;
            m->NeedCreateName = false;
            m->SetParentPage(Page);
            m->SetParentReport(r);
            m->SetName(QStringLiteral("%1_%2").arg(Name).arg(i));
            m->Memo()->SetText(Texts[i]);
            m->FmmLeft = i * 38000;
            m->FmmTop = b->FmmTop;
            m->FmmWidth = 37000;
            m->FmmHeight = HeightMM * 1000;
            m->Font()->SetSize(8);
            if (!FontName.isEmpty())
                m->Font()->SetName(FontName);
        }
        return b;
    }

    // Declared before the report: the report goes first. One of the two
    // data sets is made, so the alias "Data" names one.
    Source FSource;
    std::optional<TDQUserDataset> FData;
    std::optional<TDBConnection> FConnection;
    std::optional<TDBQuery> FQuery;
    std::optional<TDQDBDataset> FDBData;

public:
    TDQReport Report;
};

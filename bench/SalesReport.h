#pragma once
// The report the engine benchmarks build: a list of N orders (10,000 by
// default: about 200 pages) with two group levels (5 regions, 200
// customers), five text objects a row, group and summary totals and
// "page x of y" in two passes. The data come from a user data set that
// computes each field from the record number.
#include <QString>
#include <algorithm>
#include <string_view>
#include <QStringList>

#include "platform/core/Strings.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/Dataset.h"
#include "report/model/MemoView.h"

class TDQBenchSalesReport
{
public:
    explicit TDQBenchSalesReport(int aRecords = 10000, TDQCompressionLevel aLevel = dqzcFastest,
                                 bool aCompressThread = false)
        : FSource{std::max(1, aRecords)}
    {
        FData.SetAliasName(QStringLiteral("Data"));
        FData.SetRangeEnd(dqreCount);
        FData.SetRangeEndCount(FSource.Records);
        FData.FOnGetFieldValue = TMethod{reinterpret_cast<void (*)()>(&Source::Value), &FSource};
        FData.FOnGetFieldsList = TMethod{reinterpret_cast<void (*)()>(&Source::Fields), &FSource};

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
        Band<TDQBandPageHeader>(page, "PH", 0, 8, {"Sales list"});
        Band<TDQBandGroupHeader>(page, "G1", 10, 7, {"[Data.\"Region\"]"})->FGroupCondition = "[Data.\"Region\"]";
        Band<TDQBandGroupHeader>(page, "G2", 20, 6, {"[Data.\"Customer\"]"})->FGroupCondition =
            "[Data.\"Customer\"]";
        Band<TDQBandMasterData>(page, "M", 30, 5,
                                {"[Data.\"Id\"]", "[Data.\"Region\"]", "[Data.\"Customer\"]", "[Data.\"Item\"]", amount})
            ->SetDataSetName("Data");
        Band<TDQBandGroupFooter>(page, "GF2", 40, 6, {"Customer total", "[SUM(" + amount + ")]"});
        Band<TDQBandGroupFooter>(page, "GF1", 50, 7, {"Region total", "[SUM(" + amount + ")]"});
        Band<TDQBandReportSummary>(page, "S", 60, 8, {"Total", "[SUM(" + amount + ")]"});
        Band<TDQBandPageFooter>(page, "PF", 70, 8, {"Page [_DQ_Page] of [_DQ_TotalPages]"});
    }

    TDQBenchSalesReport(const TDQBenchSalesReport &) = delete;
    TDQBenchSalesReport &operator=(const TDQBenchSalesReport &) = delete;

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
            Amount = Variant(double((i * 7919) % 1000) / 10.0);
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
            const auto is = [&Name](QStringView aField) {
                return Name == aField || Name.compare(aField, Qt::CaseInsensitive) == 0;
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
                if (Name == u"Amount")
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

    template <class T>
    static T *Band(TDQReportPage *Page, const QString &Name, int TopMM, int HeightMM, const QStringList &Texts)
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
        }
        return b;
    }

    // Declared before the report: the report goes first.
    Source FSource;
    TDQUserDataset FData;

public:
    TDQReport Report;
};

#pragma once
// The report the engine benchmarks build: a list of N orders (10,000 by
// default: about 200 pages) with two group levels (5 regions, 200
// customers), five text objects a row, group and summary totals and
// "page x of y" in two passes. The data come from a user data set that
// computes each field from the record number.
#include <QString>
#include <algorithm>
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
    struct Source : TObject
    {
        explicit Source(int aRecords) : Records(aRecords) {}
        int Records;
        static void Value(TObject *Self, TObject *Sender, const QString &Name, Variant &V)
        {
            const int n = static_cast<Source *>(Self)->Records;
            const int i = static_cast<TDQDataset *>(Sender)->RecordNo();
            if (Name.compare(u"Region", Qt::CaseInsensitive) == 0)
                V = Variant(QStringLiteral("Region %1").arg(i / std::max(1, n / 5) + 1));
            else if (Name.compare(u"Customer", Qt::CaseInsensitive) == 0)
                V = Variant(QStringLiteral("Customer %1").arg(i / std::max(1, n / 200) + 1));
            else if (Name.compare(u"Id", Qt::CaseInsensitive) == 0)
                V = Variant(i + 1);
            else if (Name.compare(u"Item", Qt::CaseInsensitive) == 0)
                V = Variant(QStringLiteral("Item %1").arg(i % 37));
            else
                V = Variant(double((i * 7919) % 1000) / 10.0);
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

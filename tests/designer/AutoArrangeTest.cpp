// Auto-arrange of the objects inside bands: a band's objects in a row from
// its first one, a second band under the first band's columns, objects
// partly outside a band left alone, one undo step that restores all, and
// nothing unless a band leads the selection.
#include <gtest/gtest.h>

#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

namespace {

// Left, top, width and height in whole millimetres.
QRect ArrangedMM(const TDQView *V)
{
    return QRect(V->FmmLeft / 1000, V->FmmTop / 1000, V->FmmWidth / 1000, V->FmmHeight / 1000);
}

} // namespace

class DesignerAutoArrange : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        Session->Start();
        Session->SelectTab(2);
        Head = AddBand<TDQBandHeader>(Page1, QStringLiteral("Head"), 10, 10);
        Data = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Data"), 30, 10);
        // Head's columns, out of order: 10 wide at 40, 20 wide at 5, 15 wide at 60.
        H2 = Add<TDQMemoView>(Page1, QStringLiteral("H2"), 40, 11, 10, 5);
        H1 = Add<TDQMemoView>(Page1, QStringLiteral("H1"), 5, 12, 20, 6);
        H3 = Add<TDQMemoView>(Page1, QStringLiteral("H3"), 60, 13, 15, 4);
        // Data's cells, also out of order, and one reaching below the band.
        D2 = Add<TDQMemoView>(Page1, QStringLiteral("D2"), 50, 31, 8, 5);
        D1 = Add<TDQMemoView>(Page1, QStringLiteral("D1"), 30, 32, 8, 6);
        D3 = Add<TDQMemoView>(Page1, QStringLiteral("D3"), 70, 33, 8, 4);
        Across = Add<TDQMemoView>(Page1, QStringLiteral("Across"), 2, 35, 8, 10);
        dynamic_cast<TDQReportPageEditor *>(Session->PageEditor())->SendBandsToDown();
        Session->SetObjectsID();
    }
    void Select(std::initializer_list<TDQView *> Views)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views) {
            Session->Selection().Select(v);
        }
    }
    void Arrange() { dynamic_cast<TDQReportPageEditor *>(Session->PageEditor())->OnpadAutoArrangeClick(); }
    QByteArray Bytes() { return DQSaveObjectRecords(Page1->PageObjects()); }

    TDQView *Head = nullptr, *Data = nullptr;
    TDQMemoView *H1 = nullptr, *H2 = nullptr, *H3 = nullptr, *D1 = nullptr, *D2 = nullptr, *D3 = nullptr,
                *Across = nullptr;
};

TEST_F(DesignerAutoArrange, OneBandLinesUpItsObjectsFromTheFirst)
{
    const QByteArray before = Bytes();
    Select({Head});
    Arrange();
    EXPECT_EQ(ArrangedMM(H1), QRect(5, 12, 20, 6));
    EXPECT_EQ(ArrangedMM(H2), QRect(25, 12, 10, 6));
    EXPECT_EQ(ArrangedMM(H3), QRect(35, 12, 15, 6));
    EXPECT_EQ(ArrangedMM(D1), QRect(30, 32, 8, 6)) << "another band's objects stay";
    EXPECT_TRUE(Session->GetModified());
    ASSERT_EQ(Session->History().UndoCount(), 1);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Bytes(), before) << "undo puts the moved objects back too";
}

TEST_F(DesignerAutoArrange, SecondBandTakesTheFirstBandsColumns)
{
    const QByteArray before = Bytes();
    Select({Head, Data});
    Arrange();
    EXPECT_EQ(ArrangedMM(D1), QRect(5, 32, 20, 6));
    EXPECT_EQ(ArrangedMM(D2), QRect(25, 32, 10, 6));
    EXPECT_EQ(ArrangedMM(D3), QRect(35, 32, 15, 6));
    EXPECT_EQ(ArrangedMM(Across), QRect(2, 35, 8, 10)) << "only partly inside: left out";
    const QByteArray after = Bytes();
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Bytes(), before);
    ASSERT_TRUE(Session->History().Redo());
    EXPECT_EQ(Bytes(), after);
}

TEST_F(DesignerAutoArrange, NothingUnlessABandLeads)
{
    const QByteArray before = Bytes();
    struct TCase
    {
        const char *Name;
        std::function<void()> Choose;
    };
    const TCase cases[] = {
        {"nothing selected", [this] { Session->UnSelectAll(); }},
        {"a memo on top of a band", [this] { Select({Head, H1}); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Choose();
        Arrange();
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(Session->History().UndoCount(), 0);
    }
}

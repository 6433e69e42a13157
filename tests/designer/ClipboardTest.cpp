// The private clipboard block (a golden sample; truncated and oversized
// blocks refused whole), paste filters, names, placement and its undo
// step, deletion that spares what refuses it, select all, and the keys.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <Qt>

#include "report/designer/FieldDropDown.h"
#include "report/designer/ObjectClipboard.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/PictureView.h"
#include "tests/designer/DesignerFixture.h"
#include "tests/support/TestFiles.h"

using namespace templateparts;

namespace {

class TClipboardFake : public IDQDesignerClipboard
{
public:
    bool HasObjects() override { return Has; }
    QByteArray Objects() override { return Block; }
    void SetObjects(const QByteArray &Data) override
    {
        Block = Data;
        Has = true;
    }
    QString Text() override { return {}; }
    void SetText(const QString &) override {}
    QByteArray Block;
    bool Has = false;
};

} // namespace

class DesignerClipboard : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        Session->SetClipboard(&Clip);
        Session->Start();
        Session->SelectTab(2);
    }
    TDQMemoView *Put(TDQCustomPage *Page, const QString &Name, int L, int T)
    {
        auto *m = new TDQMemoView;
        m->NeedCreateName = false;
        m->SetParentPage(Page);
        m->SetName(Name);
        m->SetspBounds(L, T, 60, 20);
        m->Memo()->SetText(Name + QStringLiteral(" text"));
        Session->SetObjectID(m);
        return m;
    }
    TDQReportPageEditor *Editor() { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    QStringList Names(TDQCustomPage *Page)
    {
        QStringList n;
        for (TDQView *v : Page->PageObjects())
            n << v->GetName();
        return n;
    }
    void Select(std::initializer_list<TDQView *> Views)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views) {
            Session->Selection().Select(v);
        }
    }
    TClipboardFake Clip;
};

TEST_F(DesignerClipboard, BlockIsTheGoldenLayoutAndDamagedBlocksAreRefusedWhole)
{
    TDQMemoView *memo = Put(Page1, QStringLiteral("Memo1"), 10, 20);
    memo->ObjectID = 3;
    const QByteArray block = DQEncodeClipboardObjects({memo});
    DQExpectFixture(DQFixturePath(QStringLiteral("designer/clipboard-memo.bin")), block);
    // count 1, type 0, "TDQMemoView" as a library string.
    EXPECT_EQ(block.left(4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(block.at(4), char(0));
    EXPECT_EQ(block.mid(5, 4), QByteArray::fromHex("0d00ffff"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(block.constData() + 9), 11),
              QStringLiteral("TDQMemoView"));

    std::vector<std::unique_ptr<TDQView>> objects;
    QString error;
    ASSERT_TRUE(DQDecodeClipboardObjects(block, objects, error)) << error.toStdString();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetName(), QStringLiteral("Memo1"));
    EXPECT_EQ(objects[0]->Memo()->Text().trimmed(), QStringLiteral("Memo1 text"));

    for (int cut = 0; cut < block.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DQDecodeClipboardObjects(block.left(cut), objects, error));
        EXPECT_TRUE(objects.empty());
    }
    // Two records announced, one there: nothing at all.
    QByteArray twice = block;
    twice[0] = 2;
    EXPECT_FALSE(DQDecodeClipboardObjects(twice, objects, error));
    EXPECT_TRUE(objects.empty());
    // A count far beyond the bytes is refused before anything is made.
    EXPECT_FALSE(DQDecodeClipboardObjects(QByteArray::fromHex("ffffff7f00"), objects, error));
    EXPECT_FALSE(DQDecodeClipboardObjects(QByteArray::fromHex("ffffffff"), objects, error));
    // A larger block than the data still reads by count.
    EXPECT_TRUE(DQDecodeClipboardObjects(block + QByteArray(16, '\0'), objects, error));
}

TEST_F(DesignerClipboard, CopyPasteRenamesPlacesAndUndoes)
{
    TDQDesignerGridOption grid = Session->Grid();
    grid.GridAlign = false;
    Session->SetGrid(grid);
    TDQMemoView *a = Put(Page1, QStringLiteral("A"), 10, 20);
    TDQMemoView *b = Put(Page1, QStringLiteral("B"), 100, 50);
    Select({a, b});
    Editor()->CopyToClipboard();
    ASSERT_TRUE(Clip.Has);
    const int idA = a->ObjectID;
    // Once the originals are gone their names are free again and kept;
    // the group's top-left goes to the mouse.
    Editor()->DeleteObjects(true);
    Session->SelectTab(3);
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(200, 300)));
    EXPECT_EQ(Names(Page2), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(Page2->PageObjects().size(), 2);
    TDQView *a2 = Page2->PageObjects()[0], *b2 = Page2->PageObjects()[1];
    EXPECT_EQ(QPoint(a2->DesignLeft(), a2->DesignTop()), QPoint(200, 300));
    EXPECT_EQ(QPoint(b2->DesignLeft(), b2->DesignTop()), QPoint(290, 330));
    EXPECT_EQ(Session->Selection().Count(), 2);
    EXPECT_TRUE(Session->Selection().Contains(a2) && Session->Selection().Contains(b2));
    EXPECT_NE(a2->ObjectID, idA);
    EXPECT_TRUE(Session->GetModified());
    // Pasted again the names are taken: new ones.
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(-1, -1)));
    ASSERT_EQ(Page2->PageObjects().size(), 4);
    EXPECT_NE(Page2->PageObjects()[2]->GetName(), QStringLiteral("A"));
    EXPECT_NE(Page2->PageObjects()[3]->GetName(), QStringLiteral("B"));
    // Outside the workspace the group goes to the printable area's corner.
    EXPECT_EQ(QPoint(Page2->PageObjects()[2]->DesignLeft(), Page2->PageObjects()[2]->DesignTop()), QPoint(0, 0));
    // One insertion step per paste: undo removes the second paste's copies.
    EXPECT_EQ(Session->History().UndoCount(), 3);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Names(Page2), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_TRUE(Session->History().Redo());
    EXPECT_EQ(Page2->PageObjects().size(), 4);
}

TEST_F(DesignerClipboard, PasteOnTheGridTruncatesToItsLines)
{
    TDQDesignerGridOption grid = Session->Grid();
    grid.UnitType = dqutScreenPixels;
    grid.GridSizePT = 8;
    grid.GridAlign = true;
    Session->SetGrid(grid);
    Session->SelectTab(3);
    Session->SelectTab(2);
    TDQMemoView *a = Put(Page1, QStringLiteral("A"), 10, 20);
    TDQMemoView *b = Put(Page1, QStringLiteral("B"), 100, 50);
    Select({a, b});
    Editor()->CopyToClipboard();
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(203, 301)));
    ASSERT_EQ(Page1->PageObjects().size(), 4);
    TDQView *a2 = Page1->PageObjects()[2], *b2 = Page1->PageObjects()[3];
    // 203, 301 and 293, 331 go down to the grid lines before them.
    EXPECT_EQ(QPoint(a2->DesignLeft(), a2->DesignTop()), QPoint(200, 296));
    EXPECT_EQ(QPoint(b2->DesignLeft(), b2->DesignTop()), QPoint(288, 328));
}

TEST_F(DesignerClipboard, PasteDropsWhatThePageCannotHold)
{
    auto *title = AddBand<TDQBandReportTitle>(Page1, QStringLiteral("Title"), 0, 10);
    auto *data = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Data"), 20, 10);
    auto *sub = AddSubReport(Page1, 2, dqstFixed, 0, 40, 50, 10);
    TDQMemoView *memo = Put(Page1, QStringLiteral("M"), 10, 200);
    for (TDQView *v : Page1->PageObjects())
        Session->SetObjectID(v);
    Select({title, data, sub, memo});
    Editor()->CopyToClipboard();
    // On its own page: the second title band and the sub-report go, the
    // master-data band and the memo come.
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(5, 5)));
    int titles = 0, datas = 0, subs = 0, memos = 0;
    for (TDQView *v : Page1->PageObjects()) {
        titles += dynamic_cast<TDQBandReportTitle *>(v) != nullptr;
        datas += dynamic_cast<TDQBandMasterData *>(v) != nullptr;
        subs += dynamic_cast<TDQSubReportView *>(v) != nullptr;
        memos += dynamic_cast<TDQMemoView *>(v) != nullptr;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(datas, 2);
    EXPECT_EQ(subs, 1);
    EXPECT_EQ(memos, 2);
    // A memo is no dialog object: nothing lands on a dialog page.
    Select({memo});
    Editor()->CopyToClipboard();
    Session->SelectTab(4);
    ASSERT_EQ(Session->CurrentPage(), Dialog);
    const int before = Dialog->PageObjects().size();
    Editor()->PasteFromClipboard(QPoint(5, 5));
    EXPECT_EQ(Dialog->PageObjects().size(), before);
}

TEST_F(DesignerClipboard, DeleteSparesWhatRefusesAndUndoNeverDuplicates)
{
    TDQMemoView *a = Put(Page1, QStringLiteral("A"), 10, 20);
    TDQMemoView *b = Put(Page1, QStringLiteral("B"), 100, 20);
    TDQMemoView *c = Put(Page1, QStringLiteral("C"), 200, 20);
    TDQRestrictions keep;
    keep.Include(dqrtDontDelete);
    b->SetRestrictions(keep);
    const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
    Select({a, b, c});
    Session->WorkspaceInput(DesignerKey(Qt::Key_Delete));
    EXPECT_EQ(Names(Page1), QStringList{QStringLiteral("B")});
    ASSERT_EQ(Session->History().UndoCount(), 1);
    EXPECT_EQ(Session->History().UndoStep(0).ObjectIDs.size(), 2);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Names(Page1), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);

    // Shift+Delete deletes as Delete does; the clipboard is not touched.
    ASSERT_FALSE(Clip.Has);
    Select({Page1->FindObject(QStringLiteral("C"))});
    Session->WorkspaceInput(DesignerKey(Qt::Key_Delete, false, true));
    EXPECT_FALSE(Clip.Has);
    EXPECT_EQ(Names(Page1), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Ctrl+Z brings it back.
    Session->WorkspaceInput(DesignerKey(Qt::Key_Z, true));
    EXPECT_EQ(Names(Page1), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(DesignerClipboard, SelectAllTakesTheBandsObjectsOrEverything)
{
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Data"), 0, 10);
    band->SetspBounds(0, 100, 600, 60);
    TDQMemoView *in = Put(Page1, QStringLiteral("In"), 10, 110);
    TDQMemoView *out = Put(Page1, QStringLiteral("Out"), 10, 300);
    Select({band});
    Session->WorkspaceInput(DesignerKey(Qt::Key_A, true));
    EXPECT_TRUE(Session->Selection().Contains(band) && Session->Selection().Contains(in));
    EXPECT_FALSE(Session->Selection().Contains(out));
    EXPECT_EQ(Session->Selection().Count(), 2);
    Session->UnSelectAll();
    Session->WorkspaceInput(DesignerKey(Qt::Key_A, true));
    EXPECT_EQ(Session->Selection().Count(), 3);
}

// A paste that places an object across a band's bottom makes the band
// hold it (a build would print it apart otherwise); one undo takes the
// paste back, the next the band's growth.
TEST_F(DesignerClipboard, APasteAcrossABandsBottomMakesTheBandGrow)
{
    TDQMemoView *a = Put(Page1, QStringLiteral("A"), 10, 400);
    Select({a});
    Editor()->CopyToClipboard();
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Rows"), 20, 6);
    Session->SetObjectID(band);
    const int height = band->FmmHeight;
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(200, band->DesignBottom() - 8)));
    TDQView *pasted = Page1->PageObjects().last();
    ASSERT_NE(pasted, a);
    EXPECT_TRUE(DQLiesInBand(pasted, band));
    EXPECT_GT(band->FmmHeight, height);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_FALSE(Page1->PageObjects().contains(pasted));
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(band->FmmHeight, height);
}

// Pasted and dropped objects land inside the page: a paste far below every
// band stays at the mouse inside the page; one with the mouse outside the
// workspace goes to the printable area's corner, onto the band 0 high
// there, which grows to hold it; a field dropped on that band at the
// page's top lands in it, one dropped far below every band inside the
// page. (Before: the paste landed 10 mm above and left of the printable
// area, the dropped field at -1 mm with the band not grown.)
TEST_F(DesignerClipboard, PastedAndDroppedObjectsLandInsideThePage)
{
    TDQMemoView *a = Put(Page1, QStringLiteral("A"), 10, 400);
    Select({a});
    Editor()->CopyToClipboard();
    Editor()->DeleteObjects(true);
    auto *title = AddBand<TDQBandReportTitle>(Page1, QStringLiteral("Title"), 0, 0);
    auto *rows = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Rows"), 20, 6);
    Session->SetObjectID(title);
    Session->SetObjectID(rows);
    const QSize ws = Editor()->Geometry().Workspace.size();
    const auto inside = [&](TDQView *V) {
        return V->FmmLeft >= 0 && V->FmmTop >= 0 && V->DesignBottom() <= ws.height() && V->DesignRight() <= ws.width();
    };
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(ws.width() - 2, ws.height() - 2)));
    TDQView *below = Page1->PageObjects().last();
    EXPECT_TRUE(inside(below));
    ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(-1, -1)));
    TDQView *outside = Page1->PageObjects().last();
    EXPECT_EQ(QPoint(outside->DesignLeft(), outside->DesignTop()), QPoint(0, 0));
    EXPECT_TRUE(DQLiesInBand(outside, title));
    EXPECT_GT(title->FmmHeight, 0);

    title->FmmHeight = 0;
    TDQView *top = DQDropField(*Editor(), 100, 0, QStringLiteral("Orders.\"Qty\""));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(inside(top));
    EXPECT_TRUE(DQLiesInBand(top, title)) << top->FmmTop;
    TDQView *far = DQDropField(*Editor(), 100, ws.height() - 2, QStringLiteral("Orders.\"Qty\""));
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(inside(far)) << far->FmmTop;
}

// Objects of each kind pasted, moved or grown across a band's bottom: the
// band grows to hold each, and the saved template, built, prints each (the
// sub-report its page's text). Before, a build dropped what the band did
// not hold wholly. (A sub-report itself is never pasted.)
TEST_F(DesignerClipboard, EachKindBroughtAcrossABandsBottomPrintsWithTheBand)
{
    auto *band = AddBand<TDQBandReportTitle>(Page1, QStringLiteral("Title"), 5, 10);
    Band<TDQBandReportTitle>(Page2, QStringLiteral("InnerTitle"), 0, QStringLiteral("Inner"));
    TDQView *memo = Put(Page1, QStringLiteral("Note"), 10, 400);
    TDQView *logo = Add<TDQPictureView>(Page1, QStringLiteral("Logo"), 40, 120, 10, 10);
    // Standing on their band's bottom line (moved before the pastes make
    // the band taller).
    TDQView *sub = AddSubReport(Page1, 2, dqstChild, 80, 5, 15, 10);
    auto *header = AddBand<TDQBandPageHeader>(Page1, QStringLiteral("Header"), 60, 10);
    TDQView *frame = Add<TDQPictureView>(Page1, QStringLiteral("Frame"), 100, 60, 10, 10);
    for (TDQView *v : Page1->PageObjects())
        Session->SetObjectID(v);
    enum class How { Paste, CtrlDown, ShiftDown };
    const struct
    {
        TDQView *Object;
        TDQView *Band;
        How Way;
        int X;  // where a paste goes
    } cases[] = {{sub, band, How::CtrlDown, 0},
                 {frame, header, How::ShiftDown, 0},
                 {memo, band, How::Paste, 10},
                 {logo, band, How::Paste, 150}};
    QStringList printed;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Object->GetName().toStdString());
        const int height = c.Band->FmmHeight;
        const QList<TDQView *> before = Page1->PageObjects();
        Select({c.Object});
        TDQView *brought = c.Object;
        if (c.Way == How::Paste) {
            Editor()->CopyToClipboard();
            ASSERT_TRUE(Editor()->PasteFromClipboard(QPoint(c.X, c.Band->DesignBottom() - 4)));
            brought = nullptr;
            for (TDQView *v : Page1->PageObjects())
                if (!before.contains(v))
                    brought = v;
            ASSERT_NE(brought, nullptr);
            // Only the pasted one stays.
            Page1->Delete(Page1->PageObjects().indexOf(c.Object));
        } else {
            ASSERT_TRUE(DQLiesInBand(c.Object, c.Band));
            Session->WorkspaceInput(DesignerKey(Qt::Key_Down, c.Way == How::CtrlDown, c.Way == How::ShiftDown));
        }
        EXPECT_TRUE(DQLiesInBand(brought, c.Band));
        EXPECT_GT(c.Band->FmmHeight, height);
        printed << brought->GetName();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("brought.dqf"));
    Report->SaveToFile(file);
    TDQReport built;
    built.FShowErrorMsg = false;
    ASSERT_TRUE(built.LoadFromFile(file));
    ASSERT_TRUE(built.PrepareReport()) << built.ErrorMsg.toStdString();
    const QString places = DumpPlaces(built), texts = DumpTexts(built);
    EXPECT_TRUE(texts.contains(QStringLiteral("Inner"))) << texts.toStdString();
    EXPECT_TRUE(places.contains(printed[1] + u'@')) << places.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Note text"))) << texts.toStdString();
    EXPECT_TRUE(places.contains(printed[3] + u'@')) << places.toStdString();
}

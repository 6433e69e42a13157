// A template opened in the designer and saved with no edit keeps what it
// stores: bands drawn across the page, objects as wide as their band or
// aligned to its right keep their stored lengths when these already show
// right; a page made wider still widens its bands.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "report/engine/Bands.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/TestFiles.h"

using namespace templateparts;

namespace {

// Every object of every page by name, with its stored bounds, one a line.
std::string StoredBounds(const QString &File)
{
    TDQReport r;
    r.FShowErrorMsg = false;
    if (!r.LoadFromFile(File))
        return "not loaded";
    QMap<QString, QString> all;
    for (int p = 0; p < r.Pages()->Count(); ++p)
        for (TDQView *v : r.Pages()->Pages(p)->PageObjects())
            all.insert(v->Name(), QStringLiteral("%1 %2 %3 %4")
                                      .arg(v->FmmLeft)
                                      .arg(v->FmmTop)
                                      .arg(v->FmmWidth)
                                      .arg(v->FmmHeight));
    QString text;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        text += it.key() + u' ' + it.value() + u'\n';
    return text.toStdString();
}

class OpenSave : public TDesignerWindowBench
{
protected:
    // As the report opens its designer: the designer is the one open.
    void Open(int Tab = -1)
    {
        OpenDesigner(1000, 760, Tab);
        DQDesigner = Session.get();
    }
    void TearDown() override
    {
        DQDesigner = nullptr;
        TDesignerWindowBench::TearDown();
    }
    // Opens the template at File in the designer window, shows (and so
    // paints) every page of it, and saves it with the designer's own save.
    void OpenPaintAndSave(const QString &File)
    {
        TearDown();
        Host.emplace(DQWindowHostWithDesigner());
        Report = std::make_unique<TDQReport>();
        Report->FShowErrorMsg = false;
        ASSERT_TRUE(Report->LoadFromFile(File)) << File.toStdString();
        Open();
        for (int tab = 1; tab < Form->Tabs()->count(); ++tab) {
            Session->SelectTab(tab);
            QCoreApplication::processEvents();
            Form->grab();
        }
        ASSERT_TRUE(Session->FileSave());
        TearDown();
    }
    QTemporaryDir Dir;
};

} // namespace

// A band 180 mm wide on a page whose printable width shows as 680 pixels
// (179.917 mm) was saved 179917 after a mere open and save; a text object
// as wide as its band and one aligned to its right moved the same way.
// Saved once, the file is the designer's own (its data page first, every
// page named), and a second open and save writes the same bytes.
TEST_F(OpenSave, AnUntouchedTemplateKeepsItsStoredLengths)
{
    // A template of the designer's own making with objects the band fits.
    MakeReport();
    auto *rows = AddBand<TDQBandMasterData>(Page, QStringLiteral("Rows"), 10, 8);
    auto *whole = AddMemo(Page, rows, QStringLiteral("Whole"), QStringLiteral("a row"));
    whole->FmmLeft = 0;
    whole->FmmWidth = 80000;
    whole->SetParentWidth(true);
    auto *right = AddMemo(Page, rows, QStringLiteral("Right"), QStringLiteral("at the right"));
    right->FmmLeft = 50000;
    right->FmmWidth = 30000;
    right->SetBandAlign(dqbaRight);
    const QString made = Dir.filePath(QStringLiteral("made.dqf"));
    Report->SaveToFile(made);
    TearDown();

    // Bands of 180 mm and 80 mm that show a pixel short, a dialog page, the
    // waybill template, and the template above.
    const QString sources[] = {
        DQFixturePath(QStringLiteral("dqf/bands.dqf")),
        DQFixturePath(QStringLiteral("dqf/newpage-event.dqf")),
        DQFixturePath(QStringLiteral("dqf/script-form.dqf")),
        DQFixturePath(QStringLiteral("../../resources/waybill/Frwobelidan.dqf")),
        made,
    };
    int n = 0;
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        const QString copy = Dir.filePath(QStringLiteral("copy%1.dqf").arg(++n));
        ASSERT_TRUE(QFile::copy(source, copy));
        const std::string before = StoredBounds(copy);
        ASSERT_NO_FATAL_FAILURE(OpenPaintAndSave(copy));
        const QByteArray once = DQReadFile(copy);
        EXPECT_EQ(StoredBounds(copy), before);
        ASSERT_NO_FATAL_FAILURE(OpenPaintAndSave(copy));
        EXPECT_EQ(DQReadFile(copy).toHex(), once.toHex());
    }
}

// A page made wider (its paper changed) gives its bands the new printable
// width the next time they are drawn, and the save keeps it.
TEST_F(OpenSave, ABandOfAWiderPageTakesTheNewWidth)
{
    MakeReport();
    auto *rows = AddBand<TDQBandMasterData>(Page, QStringLiteral("Rows"), 10, 8);
    const QString file = Dir.filePath(QStringLiteral("wide.dqf"));
    Report->SaveToFile(file);
    TearDown();
    Host.emplace(DQWindowHostWithDesigner());
    Report = std::make_unique<TDQReport>();
    Report->FShowErrorMsg = false;
    ASSERT_TRUE(Report->LoadFromFile(file));
    Open(2);
    auto *page = dynamic_cast<TDQReportPage *>(Report->Pages()->Pages(1));
    ASSERT_NE(page, nullptr);
    rows = dynamic_cast<TDQBandMasterData *>(Report->FindObject(QStringLiteral("Rows")));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->FmmWidth, 80000);
    // 150 mm paper with 10 mm margins: 130 mm printable.
    page->ChangePaper(256, 1500, 1000, 65535, dqpoPortrait);
    Session->SetCurPage(1);
    QCoreApplication::processEvents();
    Form->grab();
    const int inner = page->ScreenPageWidth() - page->GetspMarginLeft(0) - page->GetspMarginLeft(2);
    EXPECT_EQ(rows->GetspLeft(2), inner);
    EXPECT_GT(rows->FmmWidth, 129000);
    ASSERT_TRUE(Session->FileSave());
    TearDown();
    TDQReport saved;
    saved.FShowErrorMsg = false;
    ASSERT_TRUE(saved.LoadFromFile(file));
    auto *band = dynamic_cast<TDQView *>(saved.FindObject(QStringLiteral("Rows")));
    ASSERT_NE(band, nullptr);
    EXPECT_GT(band->FmmWidth, 129000);
}

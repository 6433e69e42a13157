// The print window: pick lists, template choice, addresses, copy and print.
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "app/PasswordDialog.h"
#include "app/WaybillRender.h"
#include "app/WebPanel.h"
#include "app/TemplateWindow.h"
#include "app/AddressBook.h"
#include "app/DataModule.h"
#include "report/bindings/DbClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/engine/EngineUi.h"
#include "report/model/MemoView.h"
#include "report/engine/ExportFilter.h"
#include "report/model/Units.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "platform/widgets/DockToolbar.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/core/Settings.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/FakeUi.h"
#include "tests/support/FakeWindowHost.h"
#include "tools/dqtool/WaybillCommands.h"

namespace {

using PrintWindow = AppFormsFixture;

// The pairs fit 3.78 pixels per millimetre with an exact half going to the even neighbour: 25 mm
// is 94.5 and gives 94, 75 mm is 283.5 and gives 284. Plain rounding up of halves would fail the
// first, and 96 dots per inch over 25.4 the second.
TEST_F(PrintWindow, PanelPixelsOfPaperLengths)
{
    const struct { double mm; int px; } cases[] = {
        {210, 794}, {120, 454}, {100, 378}, {25, 94}, {75, 284}, {210.5, 796}, {1, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WaybillPanelPixels(c.mm), c.px) << c.mm;
}

TEST_F(PrintWindow, ShowingFillsCaptionsPickListsAndTree)
{
    // The lambda adds to the database before any window opens it. Node 1 is placed under node 0,
    // the root that MakeDatabase's tree already has, as the child checked below shows.
    MakeDatabase([](TAppDatabase &db) {
        db.SaveCustomer(std::nullopt, QStringLiteral("寄件公司"), true);
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
    });
    StartAndLogin();
    // A field that holds no address shows its own caption as text; later tests use this to tell an
    // untouched field from a filled one.
    EXPECT_EQ(FMain->FieldEdit(1)->text(), QStringLiteral("发件人地址"));
    EXPECT_EQ(FMain->FieldEdit(14)->text(), QStringLiteral("收件人地区"));
    // The field numbers have gaps. A number without a field yields null, so a loop over the fields
    // should go through AppFieldNumbers, not count upwards.
    EXPECT_EQ(FMain->FieldEdit(7), nullptr);
    // One recipient comes with the test database and the sender was added above: each customer
    // must appear in the list of its own side and not in the other.
    ASSERT_EQ(FMain->recipientList->count(), 1);
    EXPECT_EQ(FMain->recipientList->item(0)->text(), QStringLiteral("溪栎软件"));
    ASSERT_EQ(FMain->senderBox->count(), 1);
    EXPECT_EQ(FMain->senderBox->itemText(0), QStringLiteral("寄件公司"));
    ASSERT_EQ(FMain->templateTree->topLevelItemCount(), 1);
    EXPECT_EQ(FMain->templateTree->topLevelItem(0)->text(0), QStringLiteral("快递"));
    EXPECT_EQ(FMain->templateTree->topLevelItem(0)->child(0)->text(0), QStringLiteral("顺丰"));
    // 210 by 120 is the paper the window shows while no template is chosen.
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("210"));
    EXPECT_EQ(FMain->paperHeightEdit->text(), QStringLiteral("120"));
}

TEST_F(PrintWindow, ChoosingATemplateFillsTheWindow)
{
    MakeDatabase([](TAppDatabase &db) {
        // Two nodes, but only the first gets a template, so the second can show what choosing an
        // empty node does.
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("空的"));
        db.SaveTemplate(1, SampleTemplate(100, 25));
    });
    StartAndLogin();
    // Setting the current item is enough: the window reacts to the tree's change of selection,
    // with no click needed.
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    EXPECT_TRUE(FMain->HasPicture());
    // The sample puts field n at x = 10 + 20n and y = 5 + 30n, field 2 for example at (50, 65). No
    // two fields share a place, so swapped positions are noticed.
    for (const int n : AppFieldNumbers) {
        EXPECT_EQ(FMain->FieldEdit(n)->x(), 10 + 20 * n) << n;
        EXPECT_EQ(FMain->FieldEdit(n)->y(), 5 + 30 * n) << n;
    }
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(FMain->paperHeightEdit->text(), QStringLiteral("25"));
    // 100 by 25 mm at 3.78 pixels per millimetre, see PanelPixelsOfPaperLengths. Panel and picture
    // must agree, or the fields would not sit on the scan's boxes.
    EXPECT_EQ(FMain->templatePanel->size(), QSize(378, 94));
    EXPECT_EQ(FMain->pictureLabel->size(), QSize(378, 94));
    ASSERT_FALSE(FMain->pictureLabel->pixmap().isNull());
    // The scanned waybill shows: red with its blue band at the top.
    const QImage shown = FMain->pictureLabel->grab().toImage();
    // Three quarters down the middle, at row 70 of 94, lies well below the blue band. The wide
    // colour limits leave room for scaling and picture compression.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() * 3 / 4);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.blue(), 100);

    // A node without a template changes nothing.
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 2));
    // Everything is still as node 1 left it: the paper is 100 and field 1 stays at 10 + 20 = 30.
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(FMain->FieldEdit(1)->x(), 30);
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
}

TEST_F(PrintWindow, ADecimalPaperShowsAsStored)
{
    // A width with a fraction must reach the edit unrounded and must also count in the panel:
    // 210.5 mm is 795.7 pixels, shown as 796, where 210 mm would give 794.
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(210.5, 120));
    });
    StartAndLogin();
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("210.5"));
    EXPECT_EQ(FMain->templatePanel->width(), 796);
}

TEST_F(PrintWindow, ChoosingACustomerShowsAllItsAddresses)
{
    MakeDatabase([](TAppDatabase &db) {
        // Two customers of one name, one with a quote in it.
        for (int i = 0; i < 2; ++i) {
            // Saved under two different names and then renamed in the table itself, so that two
            // customers share a name. The name is passed as a bound value, which keeps its quote
            // out of the SQL text.
            const int64_t id = db.SaveCustomer(std::nullopt, QStringLiteral("tmp%1").arg(i), false);
            db.Connection().ExecSQL(QStringLiteral("update kehu set name = ? where id = ?"),
                                    {QStringLiteral("O'Neil"), id});
            TAddress a;
            a.Person = QStringLiteral("人%1").arg(i);
            // The codes become 05710 and 05711. Their leading zero would vanish if they were
            // handled as numbers anywhere on the way to the grid.
            a.PostCode = QStringLiteral("0571%1").arg(i);
            db.AppendAddress(id, a);
        }
    });
    StartAndLogin();
    // The customer that comes with the test database plus the two made here; it stands first, so
    // item 1 is one of the pair.
    ASSERT_EQ(FMain->recipientList->count(), 3);
    QListWidgetItem *item = FMain->recipientList->item(1);
    ASSERT_EQ(item->text(), QStringLiteral("O'Neil"));
    FMain->recipientList->setCurrentItem(item);
    FMain->ShowRecipientAddresses();
    // One address belongs to each of the two customers. Getting both rows from one clicked item
    // shows that the name selects the addresses, not a single customer's id.
    ASSERT_EQ(FMain->addressGrid->rowCount(), 2);
    EXPECT_EQ(FMain->addressGrid->horizontalHeaderItem(2)->text(), QStringLiteral("收件人"));
    EXPECT_EQ(FMain->addressGrid->horizontalHeaderItem(9)->text(), QStringLiteral("备注"));
    // Columns 0 and 1 are hidden. That is why the tests that pick an address set the current cell
    // in column 2, the first visible one.
    EXPECT_TRUE(FMain->addressGrid->isColumnHidden(0));
    EXPECT_TRUE(FMain->addressGrid->isColumnHidden(1));
    EXPECT_EQ(FMain->addressGrid->columnWidth(8), 250);
    EXPECT_EQ(FMain->addressGrid->item(0, 5)->text(), QStringLiteral("05710")); // leading zero kept
}

// Records the shows of the print action.
class TCountingPreview : public IWaybillPreview
{
public:
    // Counts the call and leaves the report alone: nothing is built or printed, which keeps tests
    // of the print action short.
    void ShowWaybill(TDQReport &) override { ++Shows; }
    void Notice(const QString &message) override { Notices << message; }
    int Shows = 0;
    QStringList Notices;
};

// Another size typed in the print window: the picture is drawn at it and
// the fields move with it, and print where they show.
TEST_F(PrintWindow, AnotherSizeMovesTheFieldsWithThePicture)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(210, 120));
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    // 10 + 20 * 2 and 5 + 30 * 2: the starting place from which the move below is reckoned.
    ASSERT_EQ(FMain->FieldEdit(2)->pos(), QPoint(50, 65));
    FMain->paperWidthEdit->setText(QStringLiteral("420"));
    FMain->paperHeightEdit->setText(QStringLiteral("240"));
    // setText does not emit editingFinished, so the end of typing is signalled by hand, once and
    // after both sizes are in.
    emit FMain->paperHeightEdit->editingFinished();
    EXPECT_EQ(FMain->templatePanel->size(), QSize(1588, 907));
    // Each coordinate is scaled by new over old panel size and rounded: 50 * 1588 / 794 = 100, and
    // 65 * 907 / 454 = 129.9, so 130.
    const QPoint moved(int(std::lround(50 * 1588 / 794.0)), int(std::lround(65 * 907 / 454.0)));
    EXPECT_EQ(FMain->FieldEdit(2)->pos(), moved);
    // The address grid moves below the form, the maker's page beside it.
    EXPECT_EQ(FMain->addressGrid->y(), 41 + 907 + 12);
    EXPECT_EQ(FMain->webPanel->pos(), QPoint(303 + 804 + 8, 41 + 907 + 12));

    TCountingPreview preview;
    // The window keeps a pointer to this local object, so it is taken back right after printing.
    FMain->SetPreview(&preview);
    // Both address fields need real text: with the sender's still missing, the print action stops
    // at a message and shows nothing, as CopyAndPrintFillsOneSideThenRunsThePrintAction
    // demonstrates.
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->printAction->trigger();
    FMain->SetPreview(nullptr);
    ASSERT_EQ(preview.Shows, 1);
    TDQView *memo2 = AppForms().dataModule->report->FindObject(QStringLiteral("memo2"));
    ASSERT_NE(memo2, nullptr);
    // The report stores thousandths of a millimetre. Converting the moved pixel position the same
    // way ties the printed memo to the field on the screen, not to the template's stored place.
    EXPECT_EQ(memo2->FmmLeft, DQToMMThousandths(moved.x(), dqutScreenPixels));
    EXPECT_EQ(memo2->FmmTop, DQToMMThousandths(moved.y(), dqutScreenPixels));
}

// A 230 mm form shows whole in the print window: the window widens to it,
// the maker's page covers no part of it, nor does the address grid; the
// recipients are a plain pick list, without check marks that do nothing.
TEST_F(PrintWindow, AWideFormShowsWholeAndUncovered)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        // 230 mm gives 869 pixels and 150 mm gives 567, checked below; that is wider than the 794
        // of the usual 210 mm form, so the window has to grow.
        db.SaveTemplate(1, SampleTemplate(230, 150));
    });
    StartAndLogin();
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    // Lets pending layout and resize events run before positions are read.
    QApplication::processEvents();
    ASSERT_EQ(FMain->templatePanel->size(), QSize(869, 567));
    // The panel is nested in the window, so its position is mapped to window coordinates; onWindow
    // does the same for the others, and only then can the rectangles be compared.
    const QRect form(FMain->templatePanel->mapTo(FMain, QPoint(0, 0)), FMain->templatePanel->size());
    EXPECT_TRUE(FMain->rect().contains(form)) << FMain->width() << "x" << FMain->height();
    const auto onWindow = [this](QWidget *w) { return QRect(w->mapTo(FMain, QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(onWindow(FMain->webPanel).intersects(form));
    EXPECT_FALSE(onWindow(FMain->addressGrid).intersects(form));
    EXPECT_FALSE(onWindow(FMain->leftTabs).intersects(form));
    ASSERT_GE(FMain->recipientList->count(), 1);
    QListWidgetItem *recipient = FMain->recipientList->item(0);
    // A list widget draws a check box as soon as an item has data in this role, even when the user
    // cannot tick it, so both the data and the flag are looked at.
    EXPECT_FALSE(recipient->data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(recipient->flags() & Qt::ItemIsUserCheckable);
}

// The print window's lists follow what changed elsewhere: a contact
// deleted in the address book leaves the address grid, and after a restore
// the next login shows nothing of the session before (its sender's
// addresses, its font, its texts).
TEST_F(PrintWindow, ListsForgetWhatIsGone)
{
    MakeDatabase([](TAppDatabase &db) {
        const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("寄件公司"), true);
        // Two addresses under one sender, so that deleting one can be told from deleting the whole
        // contact: the grid goes from 2 rows to 1 and then to 0.
        for (const char *street : {"南京路1号", "南京路2号"})
            db.AppendAddress(sender, TAddress{QStringLiteral("张三"), QString(), QString(), QString(), QString(),
                                              QString(), QString::fromUtf8(street), QString()});
    });
    StartAndLogin();
    TFakeUi ui;
    // Answers the questions put before deleting with yes, so the test does not wait for a user.
    ui.BoxAnswer = mrYes;
    // setCurrentIndex does not emit activated, the signal of a user's pick, so it is emitted by
    // hand. The index is looked up by name each time because the list is reloaded in between.
    const auto showSender = [this] {
        FMain->senderBox->setCurrentIndex(FMain->senderBox->findText(QStringLiteral("寄件公司")));
        emit FMain->senderBox->activated(FMain->senderBox->currentIndex());
    };
    showSender();
    ASSERT_EQ(FMain->addressGrid->rowCount(), 2);

    // An address, then the contact deleted in the address book.
    TAddressBook *book = AppForms().addressBook;
    // The address book must stand on the sender side before its first row is picked, or the row
    // would belong to a recipient.
    book->senderCheck->setChecked(true);
    book->show();
    book->customerGrid->setCurrentCell(0, 3);
    book->ShowClickedCustomer();
    book->addressGrid->setCurrentCell(0, 2);
    book->deleteAddressAction->trigger();
    // The print window is never asked to reload here: the deletion in the other window has to
    // reach its grid by itself.
    EXPECT_EQ(FMain->addressGrid->rowCount(), 1);
    book->deleteCustomerAction->trigger();
    EXPECT_EQ(FMain->senderBox->findText(QStringLiteral("寄件公司")), -1);
    EXPECT_EQ(FMain->addressGrid->rowCount(), 0);
    EXPECT_TRUE(book->nameEdit->text().isEmpty());
    book->hide();

    // Another session after a restore.
    const int64_t again = FLogin->Database().SaveCustomer(std::nullopt, QStringLiteral("寄件公司"), true);
    // Written straight to the database, behind the window's back, so ReloadCustomers has to be
    // called before the new sender can be found in the list.
    FLogin->Database().AppendAddress(again, TAddress{QStringLiteral("张三"), QString(), QString(), QString(),
                                                     QString(), QString(), QStringLiteral("南京路1号"), QString()});
    FMain->ReloadCustomers();
    showSender();
    ASSERT_EQ(FMain->addressGrid->rowCount(), 1);
    QFont big(QStringLiteral("宋体"));
    big.setPixelSize(20);
    // Changes font and text in the old session, so that the checks after the next login have
    // something to find if the reset is left out.
    for (const int n : AppFieldNumbers)
        FMain->FieldEdit(n)->setFont(big);
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    // The backup is taken while the sender and its address exist, so the restored data still holds
    // them. The empty grid below therefore comes from the new session, not from lost rows.
    ASSERT_TRUE(FLogin->Database().Backup().Ok);
    // The session is ended before the restore replaces the data its windows were showing.
    DQEndAppSession();
    FLogin->Database().Restore();
    FLogin->passwordEdit->setText(QString::fromLatin1(AppInitialPassword));
    FLogin->Login();
    WaitForTree();
    ASSERT_TRUE(FMain->isVisible());
    EXPECT_EQ(FMain->addressGrid->rowCount(), 0);
    // Captions instead of the old address, and the 11 pixel default font instead of the 20 pixel
    // one set above.
    EXPECT_EQ(FMain->FieldEdit(1)->text(), QStringLiteral("发件人地址"));
    EXPECT_EQ(FMain->FieldEdit(1)->font().pixelSize(), 11);
    EXPECT_EQ(FMain->FieldEdit(14)->font().family(), QStringLiteral("Tahoma"));
    EXPECT_FALSE(FMain->HasPicture());
}

TEST_F(PrintWindow, CopyAndPrintFillsOneSideThenRunsThePrintAction)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
        const int64_t recipient = db.SaveCustomer(std::nullopt, QStringLiteral("收件公司"), false);
        // The values fill TAddress in the order of its members: the person first, the street
        // seventh and the note eighth. The street's square brackets are there on purpose, since
        // reports use them to mark expressions and an address must pass unchanged.
        TAddress a{QStringLiteral("李四"), QStringLiteral("李氏"), QStringLiteral("杭州"), QStringLiteral("0571"),
                   QStringLiteral("13800000000"), QStringLiteral("tel"), QStringLiteral("西湖路[1]号"),
                   QStringLiteral("note")};
        db.AppendAddress(recipient, a);
        const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("寄件公司"), true);
        TAddress b{QStringLiteral("张三"), QStringLiteral("张氏"), QStringLiteral("上海"), QStringLiteral("0200"),
                   QStringLiteral("13900000000"), QStringLiteral("tel"), QStringLiteral("南京路1号"), QString()};
        db.AppendAddress(sender, b);
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TCountingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));

    // The added recipient is the last one; the test database brings its own in front of it.
    FMain->recipientList->setCurrentRow(FMain->recipientList->count() - 1);
    FMain->ShowRecipientAddresses();
    ASSERT_EQ(FMain->addressGrid->rowCount(), 1);
    FMain->addressGrid->setCurrentCell(0, 2);
    // Copies the current row into the recipient's fields and then goes on to print. The sender is
    // still missing, so this first call fills one side and ends in the message.
    FMain->CopyAddressAndPrint();
    // Fields 5, 4 and 10 take the recipient's name, street and code; field 2, the sender's name,
    // must keep its caption.
    EXPECT_EQ(FMain->FieldEdit(5)->text(), QStringLiteral("李四"));
    EXPECT_EQ(FMain->FieldEdit(4)->text(), QStringLiteral("西湖路[1]号"));
    EXPECT_EQ(FMain->FieldEdit(10)->text(), QStringLiteral("0571"));
    EXPECT_EQ(FMain->FieldEdit(2)->text(), QStringLiteral("发件人姓名"));
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("请选择发件人")});
    EXPECT_EQ(preview.Shows, 0);

    FBoxes.Texts.clear();
    FMain->senderBox->setCurrentIndex(0);
    FMain->ShowSenderAddresses();
    // One grid serves both sides. Its heading changes with the list that filled it, and the copied
    // row goes to the fields of the side shown.
    EXPECT_EQ(FMain->addressGrid->horizontalHeaderItem(2)->text(), QStringLiteral("发件人"));
    FMain->addressGrid->setCurrentCell(0, 2);
    FMain->CopyAddressAndPrint();
    EXPECT_EQ(FMain->FieldEdit(1)->text(), QStringLiteral("南京路1号"));
    EXPECT_EQ(FMain->FieldEdit(9)->text(), QStringLiteral("0200"));
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    // The second copy completes the waybill, so the print action runs through: one show in total,
    // and none from the first attempt.
    EXPECT_EQ(preview.Shows, 1);
}

// Prints the filled waybill as the clerk does from the preview, and keeps
// what the print action said first.
class TPrintingPreview : public IWaybillPreview
{
public:
    void ShowWaybill(TDQReport &report) override
    {
        // The page is built first because PrintPreparedReport prints what has been prepared, with
        // no dialog. The result is kept so that a test can tell a failed print from one never
        // started.
        BuildWaybillPreparedPage(report);
        Printed = report.PrintPreparedReport(QString(), 1, dqppAll, false);
    }
    void Notice(const QString &message) override { Notices << message; }
    bool Printed = false;
    QStringList Notices;
};

TEST_F(PrintWindow, TheChosenPrinterIsReadStoredAndPrintedOn)
{
    const QString dotMatrix = QString::fromUtf8(TFakePrinterSystem::DotMatrix);
    const struct
    {
        const char *name;
        QString stored;                                       // "针打" before the start; empty: none
        // Takes the window as an argument because every row starts the program anew; a box pointer
        // stored in the table would outlive its window.
        std::function<QComboBox *(TPrintWindow &)> chooseIn;  // the box the clerk picks in; empty: none
        QString printedOn;
        // Just the start of the notice is compared, so what follows these words may change without
        // touching the table.
        QString notice; // start of the notice; empty: none
        // What happens to the printers while the program runs.
        std::function<void(FakePrintBackend &)> meanwhile = {};
    } cases[] = {
        {"stored choice", dotMatrix, {}, dotMatrix, QString()},
        {"chosen in the print window", QString(), [](TPrintWindow &w) { return w.printerBox; }, dotMatrix, QString()},
        {"chosen in the template window", QStringLiteral("Laser"),
         [](TPrintWindow &) { return AppForms().templateWindow->printerBox; }, dotMatrix, QString()},
        {"stored printer gone", QStringLiteral("旧针打"), {}, QStringLiteral("Laser"),
         QStringLiteral("找不到打印机“旧针打”（它已被删除或没有连接）。快递单将在默认打印机上打印；")},
        {"nothing chosen", QString(), {}, QStringLiteral("Laser"), QString()},
        {"chosen printer removed while the program runs", dotMatrix, {}, QStringLiteral("Laser"),
         QStringLiteral("找不到打印机“针式 LQ”（它已被删除或没有连接）。快递单将在默认打印机上打印；"),
         [&dotMatrix](FakePrintBackend &b) { b.RemovePrinter(dotMatrix); }},
        {"no default printer", QString(), {}, QStringLiteral("Laser"),
         QStringLiteral("没有设置默认打印机，快递单将在打印机“Laser”上打印；"),
         [](FakePrintBackend &b) { b.SetDefault(QString()); }},
        {"no default printer and the chosen one gone", QStringLiteral("旧针打"), {}, QStringLiteral("Laser"),
         QStringLiteral("找不到打印机“旧针打”（它已被删除或没有连接）。没有设置默认打印机，快递单将在打印机“Laser”上打印；"),
         [](FakePrintBackend &b) { b.SetDefault(QString()); }},
    };
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    const QString ini = PrinterChoiceFile(FDir.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The choice lives in a file that outlasts the forms, so the row before would otherwise
        // decide this one. The file has to be ready before StartAndLogin, which reads it.
        QFile::remove(ini);
        if (!c.stored.isEmpty())
            SavePrinterChoice(ini, c.stored);
        StartAndLogin();
        AppForms().templateWindow->show();
        WaitForTree();
        // Read in both windows.
        EXPECT_EQ(FMain->printerBox->currentText(), c.stored);
        // The stored name is shown in both windows even if no such printer exists; the missing
        // printer is dealt with when printing.
        EXPECT_EQ(AppForms().templateWindow->printerBox->currentText(), c.stored);
        // An empty function means that the clerk picks nothing in this row, and calling it would
        // throw.
        if (c.chooseIn) {
            QComboBox *box = c.chooseIn(*FMain);
            // setCurrentIndex alone does not emit activated; the signal sent next is what a pick
            // by mouse or key would give, and it has to store the choice and update the other
            // window.
            box->setCurrentIndex(box->findText(dotMatrix));
            emit box->activated(box->currentIndex());
            // Stored, and shown in both windows.
            EXPECT_EQ(StoredPrinterChoice(ini), dotMatrix);
            EXPECT_EQ(FMain->printerBox->currentText(), dotMatrix);
            EXPECT_EQ(AppForms().templateWindow->printerBox->currentText(), dotMatrix);
        }
        // Happens after both windows have listed the printers and before printing, so the print
        // action cannot rely on the list it read at the start.
        if (c.meanwhile)
            c.meanwhile(*FPrinters.Backend);
        TPrintingPreview preview;
        FMain->SetPreview(&preview);
        FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
        FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
        FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
        // The printed jobs pile up over all rows, so a row is judged by the growth of the list and
        // by its last entry.
        const size_t jobs = FPrinters.Backend->Jobs().size();
        FMain->printAction->trigger();
        FMain->SetPreview(nullptr);
        EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
        EXPECT_TRUE(preview.Printed);
        ASSERT_EQ(FPrinters.Backend->Jobs().size(), jobs + 1);
        EXPECT_EQ(FPrinters.Backend->Jobs().back()->Printer, c.printedOn);
        // Without trouble there must be no notice at all; with trouble exactly one, even when the
        // chosen and the default printer are both missing.
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(preview.Notices.isEmpty()) << preview.Notices.join(u'|').toStdString();
        } else {
            ASSERT_EQ(preview.Notices.size(), 1);
            EXPECT_TRUE(preview.Notices[0].startsWith(c.notice)) << preview.Notices[0].toStdString();
        }
        DQFreeAppForms();
        // A row may have removed the printer or the default, and the fake printers outlive the
        // forms, so both are put back for the next row.
        if (!FPrinters.Backend->Printers().contains(dotMatrix))
            FPrinters.Backend->AddPrinter(dotMatrix, fakeprinters::Laser());
        FPrinters.Backend->SetDefault(QStringLiteral("Laser"));
    }
}

TEST_F(PrintWindow, TheMissingDefaultPrinterIsToldOncePerSession)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    // Taken away before the start, so the whole session runs without a default printer.
    FPrinters.Backend->SetDefault(QString());
    StartAndLogin();
    TPrintingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    const size_t jobs = FPrinters.Backend->Jobs().size();
    // Three waybills in one session: all three must print, but the notice may come with the first
    // alone, which makes 3 jobs and 1 notice.
    for (int i = 0; i < 3; ++i)
        FMain->printAction->trigger();
    FMain->SetPreview(nullptr);
    ASSERT_EQ(FPrinters.Backend->Jobs().size(), jobs + 3);
    EXPECT_EQ(FPrinters.Backend->Jobs().back()->Printer, QStringLiteral("Laser"));
    ASSERT_EQ(preview.Notices.size(), 1) << preview.Notices.join(u'|').toStdString();
    EXPECT_TRUE(preview.Notices[0].startsWith(QStringLiteral("没有设置默认打印机")));
    // Puts the default back, as the table test above does after each of its rows.
    FPrinters.Backend->SetDefault(QStringLiteral("Laser"));
}

// The printer box as the window shows, before its list is opened: the
// machine's printers listed, the stored choice (none yet) as its text, and
// the arrow key goes to the first printer, which is then the choice.
TEST_F(PrintWindow, ThePrinterBoxListsThePrintersAndTheArrowKeyStartsAtTheFirst)
{
    const QString dotMatrix = QString::fromUtf8(TFakePrinterSystem::DotMatrix);
    const QString ini = PrinterChoiceFile(FDir.path());
    const struct
    {
        const char *name;
        // Shows its window and returns the box. It runs after the row's login, because the forms
        // are new in every round.
        std::function<QComboBox *()> show;
    } windows[] = {
        {"print window", [this] { return FMain->printerBox; }},
        {"template window",
         [] {
             AppForms().templateWindow->show();
             WaitForTree();
             return AppForms().templateWindow->printerBox;
         }},
    };
    MakeDatabase();
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        // No stored choice, so the box starts with empty text although its list already holds two
        // printers.
        QFile::remove(ini);
        StartAndLogin();
        QComboBox *box = w.show();
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), QStringLiteral("Laser"));
        EXPECT_EQ(box->itemText(1), dotMatrix);
        EXPECT_EQ(box->currentText(), QString());
        // From no selection the key goes to entry 0, Laser, and the next press to entry 1. The
        // stored choice is read in between to show that a key press saves it just as a pick from
        // the list does.
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText(), QStringLiteral("Laser"));
        EXPECT_EQ(StoredPrinterChoice(ini), QStringLiteral("Laser"));
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentText(), dotMatrix);
        DQFreeAppForms();
    }
}

// Printers that go while the preview is open: the print dialog reads the
// list again as it opens, offers no printer that is gone, and with no
// default printer left chooses the first real one; the waybill prints
// there. With no printer at all the print action says so in Chinese, and
// printing says what to do.
TEST_F(PrintWindow, PrintersGoneWhileThePreviewIsOpenAreNotOffered)
{
    const QString dotMatrix = QString::fromUtf8(TFakePrinterSystem::DotMatrix);
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    // Stored before the start, so the waybill is first meant for the printer that is going to
    // vanish.
    SavePrinterChoice(PrinterChoiceFile(FDir.path()), dotMatrix);
    // Sends the stored settings to a file in the test folder, so the outcome does not depend on
    // earlier runs; the name is reset at the end of the test.
    SetRegistryFileName(Path(QStringLiteral("registry.ini")));
    StartAndLogin();
    TDQReport *report = AppForms().dataModule->report.get();
    // With a modal preview the click below would not return until the window closed; modeless, the
    // test can work with the open window.
    report->FModalPreview = false;
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->printButton->click();
    // The page is built from the report's timer after the window has opened, so events are run
    // until it no longer waits. WaitForMoreEvents sleeps between them instead of spinning.
    while (report->TimerPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
    // The report knows its preview through a link object; the form is the window around the link's
    // control. Both casts give null for another kind of preview, so each is asserted before use.
    auto *link = dynamic_cast<TDQPreviewLink *>(report->CurPreview());
    ASSERT_NE(link, nullptr);
    auto *form = dynamic_cast<TDQPreviewForm *>(link->Control()->window());
    ASSERT_NE(form, nullptr);

    // Removed only now, with the preview already open: the print dialog has to read the printers
    // afresh and not take over what was there at the start.
    FPrinters.Backend->RemovePrinter(dotMatrix);
    FPrinters.Backend->SetDefault(QString());
    QStringList offered;
    QString chosen;
    // The print dialog blocks inside trigger(), so its reader is queued beforehand. It notes the
    // offered printers and the selected one, then clicks OK, which lets the printing go on.
    QTimer::singleShot(0, [&offered, &chosen] {
        auto *dialog = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (int i = 0; i < dialog->cmbPrinters->count(); ++i)
            offered << dialog->cmbPrinters->itemText(i);
        chosen = dialog->cmbPrinters->currentText();
        dialog->btnOK->click();
    });
    const size_t jobs = FPrinters.Backend->Jobs().size();
    form->Action(QStringLiteral("btnPrint"))->trigger();
    EXPECT_FALSE(offered.contains(dotMatrix)) << offered.join(u'|').toStdString();
    // Also proves that the reader met the dialog: had it not, chosen would be empty and the check
    // on the offered list would mean nothing.
    EXPECT_EQ(chosen, QStringLiteral("Laser"));
    ASSERT_EQ(FPrinters.Backend->Jobs().size(), jobs + 1);
    EXPECT_EQ(FPrinters.Backend->Jobs().back()->Printer, QStringLiteral("Laser"));
    form->close();
    // close() leaves the deletion to a posted event that ordinary event processing at this level
    // need not deliver. Sending it here removes the old form before the report opens another
    // preview.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No printer at all.
    FPrinters.Backend->RemovePrinter(QStringLiteral("Laser"));
    // The missing printer does not stop the preview: the waybill is shown once and the notice
    // comes along with it.
    TCountingPreview counting;
    FMain->SetPreview(&counting);
    FMain->printButton->click();
    FMain->SetPreview(nullptr);
    EXPECT_EQ(counting.Shows, 1);
    ASSERT_EQ(counting.Notices.size(), 1);
    EXPECT_TRUE(counting.Notices[0].contains(QStringLiteral("这台电脑上没有可用的打印机"))) << counting.Notices[0].toStdString();
    // The preview's print button still prints then, to a PDF file.
    FMain->printButton->click();
    while (report->TimerPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Fetched again, because the first link and form are gone with the closed preview.
    link = dynamic_cast<TDQPreviewLink *>(report->CurPreview());
    ASSERT_NE(link, nullptr);
    form = dynamic_cast<TDQPreviewForm *>(link->Control()->window());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Action(QStringLiteral("btnPrint"))->isEnabled());
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The registry file name is global, so it is reset for the tests that follow.
    SetRegistryFileName(QString());
}

// The print dialog as the clerk answers it: notes how "不打印背景图" started
// and may untick it.
class TDialogUi : public IDQEngineUi
{
public:
    // Messages are kept, not shown; the test expects none, and a real box would halt it.
    void MessageBox(const QString &text, const QString &, TDQMessageIcon) override { Messages << text; }
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return nullptr; }
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &options, bool) override
    {
        // The option says whether to print the picture, the box says whether to leave it out, so
        // the value is turned round: LeftOut true means the box started ticked.
        LeftOut << !options.PrintBackGroundPicture;
        if (Untick)
            options.PrintBackGroundPicture = true;
        // Stands for OK. The changed options go back to the engine through the reference.
        return true;
    }
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override { return nullptr; }
    bool FilterDialog(const QList<TDQFilterField> &, QString &) override { return false; }

    bool Untick = false;
    QList<bool> LeftOut; // the box as each dialog started
    QStringList Messages;

private:
    // Makes this object the engine's dialog provider. The lambda holds this, so the object must
    // stay where it is. As the last member, FHost is destroyed first, while the lists the
    // callbacks write to still exist.
    TFakeWindowHost FHost{DQWindowHostWith([this](TDQWindowHost &H) { H.EngineUi = this; })};
};

// The preview as the clerk uses it: page setup perhaps, then the print
// button with its dialog.
class TDialogPreview : public IWaybillPreview
{
public:
    void ShowWaybill(TDQReport &report) override
    {
        // Same order as for the clerk: the page is prepared, page setup may change the report, and
        // only then the dialog reads the setting to start its box.
        BuildWaybillPreparedPage(report);
        // Page setup's "不打印背景图" is the report's own setting.
        if (PageSetupLeavesOut)
            report.FPrintbackgroundPicture = *PageSetupLeavesOut;
        TDQPrintRequest request;
        // The dialog fills request, and what it holds is printed; a cancelled dialog prints
        // nothing.
        if (report.PrintDialog(request, 1))
            report.PrintPreparedReport(request.PageText, request.Copies, request.Parity, request.Collate);
    }
    void Notice(const QString &) override {}
    // Without a value the report's setting stays as the waybill before left it, which is how a
    // page setup choice lasts for the session.
    std::optional<bool> PageSetupLeavesOut;
};

// Red pixels of the last printed page: the sample scan is red.
int ScanPixels(const FakePrintBackend &backend)
{
    // The newest job's last page. There must be a job with a page, so callers first check that one
    // was added.
    QPicture picture = backend.Jobs().back()->Pages.back().Picture;
    const QRect bounds = picture.boundingRect();
    // The page is drawn at an eighth of its size to keep the pixel loop short: a right edge of 799
    // gives 800 / 8 + 1 = 101 columns, the extra one taking up the division's remainder.
    QImage image((bounds.right() + 1) / 8 + 1, (bounds.bottom() + 1) / 8 + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.scale(1.0 / 8, 1.0 / 8);
        picture.play(&painter);
    }
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The condition adds 1 or 0. Demanding low green and blue as well as high red keeps
            // white paper and black text out of the count.
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    return red;
}

// The waybill template says not to print the background: the scanned form
// stays off the pre-printed one unless the clerk says otherwise, in the
// print dialog for one print or in page setup for the session.
TEST_F(PrintWindow, TheScanIsLeftOffPrintsAsTheTemplateSaysUnlessTheClerkSaysOtherwise)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    // One dialog object serves all steps, so its answers and notes are reset in each round of the
    // loop.
    TDialogUi ui;
    const struct
    {
        const char *name;
        bool untickInDialog;
        std::optional<bool> pageSetup;
        bool dialogStartsTicked;
        bool scanPrinted;
    } steps[] = {
        {"first waybill", false, std::nullopt, true, false},
        {"unticked in the print dialog", true, std::nullopt, true, true},
        {"the next waybill starts ticked again", false, std::nullopt, true, false},
        {"unticked in page setup", false, false, false, true},
        {"the next waybill keeps page setup's choice", false, std::nullopt, false, true},
        {"ticked again in page setup", false, true, true, false},
    };
    // The steps build on each other and must keep their order. Unticking in the dialog counts for
    // one print, so step 3 starts ticked again; false from page setup in step 4 still holds in
    // step 5, until step 6 sets true.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        TDialogPreview preview;
        preview.PageSetupLeavesOut = step.pageSetup;
        ui.Untick = step.untickInDialog;
        ui.LeftOut.clear();
        FMain->SetPreview(&preview);
        const size_t jobs = FPrinters.Backend->Jobs().size();
        FMain->printAction->trigger();
        FMain->SetPreview(nullptr);
        EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
        EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join(u'|').toStdString();
        // Comparing the whole list also checks that exactly one dialog appeared for this waybill.
        ASSERT_EQ(ui.LeftOut, QList<bool>{step.dialogStartsTicked});
        ASSERT_EQ(FPrinters.Backend->Jobs().size(), jobs + 1);
        // The limit of 1000 separates a printed scan from a few stray red pixels; the count is
        // printed on failure.
        EXPECT_EQ(ScanPixels(*FPrinters.Backend) > 1000, step.scanPrinted) << ScanPixels(*FPrinters.Backend);
    }
}

// Everything of the prepared waybill page that decides how it looks: the
// dump of its objects, and the memos' fonts.
QStringList PreparedPageLines(TDQReport &report)
{
    QStringList lines = DQDumpEndPages(&report);
    // Just page 0 is looked at: a waybill fills one page.
    TDQEndPage *page = report.EndPages()->Pages(0);
    // A prepared page is kept as a stream. Its objects have to be brought back first, or there
    // would be no memos whose fonts could be read.
    page->StreamToObjects(&report, false);
    for (TDQView *view : page->CachePage()->Objects())
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(view))
            lines << QStringLiteral("%1 font %2 %3 %4")
                         .arg(view->GetName(), memo->Font()->Name())
                         .arg(memo->Font()->Height())
                         .arg(memo->Font()->Bold());
    // The views belong to the cached page and end with it, so this comes after the loop; the lines
    // hold copies of their texts.
    page->RemoveCachePage();
    return lines;
}

// Keeps the prepared page and its picture as the preview shows them.
class TKeepingPreview : public IWaybillPreview
{
public:
    void ShowWaybill(TDQReport &report) override
    {
        // Image and lines are kept as values, so they can still be compared after the report has
        // moved on.
        Page = RenderWaybillPage(report);
        Lines = PreparedPageLines(report);
    }
    void Notice(const QString &) override {}
    QImage Page;
    QStringList Lines;
};

// The clerk's waybill from the window and the one `dqtool waybill` makes of
// the same template and customers are the same page.
TEST_F(PrintWindow, TheToolAndTheWindowMakeTheSamePage)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
        const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("寄件人"), true);
        db.AppendAddress(sender, TAddress{QStringLiteral("张三"), QStringLiteral("深圳市溪栎信息技术有限公司"),
                                          QStringLiteral("深圳"), QStringLiteral("518057"),
                                          QStringLiteral("0755-86001234 13800138000"), QString(),
                                          QStringLiteral("广东省深圳市南山区粤海街道科技园南区高新南七道数字技术园B1栋5楼501室"),
                                          QString()});
        const int64_t recipient = db.SaveCustomer(std::nullopt, QStringLiteral("收件人"), false);
        // Leaves the company empty and puts brackets into the street, so the comparison also
        // covers an empty value and text that looks like an expression.
        db.AppendAddress(recipient, TAddress{QStringLiteral("李四"), QString(), QStringLiteral("杭州"),
                                             QStringLiteral("0571"), QStringLiteral("13900000000"), QString(),
                                             QStringLiteral("西湖路[2]号"), QString()});
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TKeepingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    // The recipient, then the sender, each copied from the address grid.
    FMain->recipientList->setCurrentRow(FMain->recipientList->count() - 1);
    FMain->ShowRecipientAddresses();
    FMain->addressGrid->setCurrentCell(0, 2);
    // This first copy ends in the message about the missing sender and shows nothing; the second
    // one, after the sender's address, fills the preview.
    FMain->CopyAddressAndPrint();
    FMain->senderBox->setCurrentIndex(0);
    FMain->ShowSenderAddresses();
    FMain->addressGrid->setCurrentCell(0, 2);
    FMain->CopyAddressAndPrint();
    FMain->SetPreview(nullptr);
    ASSERT_FALSE(preview.Page.isNull()) << FBoxes.Texts.join(u'|').toStdString();

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // Names the same database, template number and customers as the window used, so any difference
    // on the page comes from the way it was made.
    const QStringList common = {QStringLiteral("--db"), Path(QStringLiteral("Tavrix.db")), QStringLiteral("--password"),
                                QStringLiteral("580217"), QStringLiteral("--template"), QStringLiteral("1"),
                                QStringLiteral("--sender"), QStringLiteral("寄件人"), QStringLiteral("--recipient"),
                                QStringLiteral("收件人")};
    // The tool runs twice: --out writes the prepared report, which can be compared object by
    // object, and --png the picture for the pixels. Its error text is attached to a failing
    // result.
    ASSERT_EQ(DQToolWaybill(common + QStringList{QStringLiteral("--out"), Path(QStringLiteral("tool.dqp"))}, outStream,
                            errStream),
              0)
        << err.toStdString();
    ASSERT_EQ(DQToolWaybill(common + QStringList{QStringLiteral("--png"), Path(QStringLiteral("tool"))}, outStream,
                            errStream),
              0)
        << err.toStdString();
    TDQReport tool;
    ASSERT_TRUE(tool.LoadPreparedReport(Path(QStringLiteral("tool.dqp"))));
    EXPECT_EQ(PreparedPageLines(tool), preview.Lines);
    // --png names a folder, and the page number becomes part of the file name inside it.
    const QImage toolPage(Path(QStringLiteral("tool/waybill-1.png")));
    ASSERT_EQ(toolPage.size(), preview.Page.size());
    // QImage's comparison also takes the pixel format into account, and a loaded PNG may differ in
    // it, so both are converted to one format first.
    EXPECT_TRUE(toolPage.convertToFormat(QImage::Format_RGB32) == preview.Page.convertToFormat(QImage::Format_RGB32));
}

// The first preview a clerk opens (no place stored yet) shows the page and
// every button of its tool bar, none of them behind an overflow arrow.
TEST_F(PrintWindow, TheFirstPreviewShowsThePageAndTheWholeToolBar)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(230, 127));
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    // A new file in the test folder holds no window place, which is what makes this the first
    // preview.
    SetRegistryFileName(Path(QStringLiteral("registry.ini")));
    StartAndLogin();
    TDQReport *report = AppForms().dataModule->report.get();
    report->FModalPreview = false;
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路1号"));
    FMain->printButton->click();
    while (report->TimerPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto *link = dynamic_cast<TDQPreviewLink *>(report->CurPreview());
    ASSERT_NE(link, nullptr);
    auto *form = dynamic_cast<TDQPreviewForm *>(link->Control()->window());
    ASSERT_NE(form, nullptr);
    // Maximizing takes effect through window events, so they are run before the size is read.
    QApplication::processEvents();
    const QRect area = form->screen()->availableGeometry();
    // Maximized: all the screen gives. The test screen (800 pixels) is
    // narrower than the tool bar; on a clerk's screen the whole bar shows.
    EXPECT_TRUE(form->isMaximized());
    // The margins of 8 and 40 pixels allow for the window frame and title bar, which the form's
    // own size leaves out.
    EXPECT_GE(form->width(), area.width() - 8);
    EXPECT_GE(form->height(), area.height() - 40);
    TDQDockableToolbar *bar = form->Toolbar();
    ASSERT_NE(bar, nullptr);
    const int barWidth = bar->width();
    EXPECT_LE(barWidth, 800);
    // Made smaller by the clerk, it keeps its place, and every button
    // shows inside the window.
    form->showNormal();
    // 800 pixels is the width the bar has just been checked against, so every named button must
    // end inside the window.
    form->resize(800, 600);
    QApplication::processEvents();
    for (const char *name : {"btnPrint", "btnSave", "btnPageSetup", "BtnExit"}) {
        QWidget *button = form->Button(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        // The button's right edge is mapped to the form; visible alone would also be true of a
        // button reaching past the window's edge.
        EXPECT_LE(button->mapTo(form, QPoint(button->width(), 0)).x(), form->width()) << name;
    }
    // The page of 230 mm shows whole at the zoom the preview opens with.
    EXPECT_GE(form->Viewer()->width(), WaybillPanelPixels(230) / 2);
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetRegistryFileName(QString());
}

TEST_F(PrintWindow, PrintActionOpensTheReportPreviewOnTheFilledPage)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(150, 100));
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TDQReport *report = AppForms().dataModule->report.get();
    // Modeless, so the action returns with the window open.
    report->FModalPreview = false;
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    // The brackets must come out as typed: if the report took [1] for an expression, the text in
    // the dump below would differ.
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路[1]号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路1号"));
    FMain->printAction->trigger();
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    // The window opened first; the build runs inside it from the report's
    // timer.
    while (report->TimerPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    auto *link = dynamic_cast<TDQPreviewLink *>(report->CurPreview());
    ASSERT_NE(link, nullptr);
    auto *form = dynamic_cast<TDQPreviewForm *>(link->Control()->window());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Viewer()->TotalPages(), 1);
    // The program registers no export filter: the save button offers no
    // export arrow over an empty menu.
    ASSERT_TRUE(DQExportFilterNames().isEmpty());
    QAction *save = form->Action(QStringLiteral("btnSave"));
    ASSERT_NE(save, nullptr);
    // A null menu means that the button has no arrow; the tool button is asked as well, since it
    // could keep a drop-down part of its own.
    EXPECT_EQ(save->menu<QMenu *>(), nullptr);
    ASSERT_NE(form->Button(QStringLiteral("btnSave")), nullptr);
    EXPECT_FALSE(form->Button(QStringLiteral("btnSave"))->DropdownCombo());
    const QStringList dump = DQDumpEndPages(report);
    // One line for the page, one more before the memos, then 13 memos. Memo n therefore stands at
    // index 1 + n: memo 4 at 5, memo 2 at 3.
    ASSERT_EQ(dump.size(), 1 + 1 + 13);
    // The page size is in tenths of a millimetre, so 150 by 100 mm reads 1500 by 1000.
    EXPECT_EQ(dump[0], QStringLiteral("Page=1 Paper=256 Width=1500 Height=1000 Orientation=0"));
    EXPECT_TRUE(dump[2].endsWith(QStringLiteral(" Text=南京路[1]号"))) << dump[2].toStdString();
    EXPECT_TRUE(dump[2 + 3].endsWith(QStringLiteral(" Text=西湖路1号"))) << dump[5].toStdString();
    const QString memo2 = dump[2 + 1];
    // The sample's place for field 2, (50, 65) in pixels, converted to the report's unit.
    EXPECT_TRUE(memo2.startsWith(QStringLiteral("Object=0 Class=TDQMemoView Name=memo2 Left=%1 Top=%2 ")
                                     .arg(DQToMMThousandths(10 + 20 * 2, dqutScreenPixels))
                                     .arg(DQToMMThousandths(5 + 30 * 2, dqutScreenPixels))))
        << memo2.toStdString();
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The link must be gone with the form, or the report would go on using a deleted preview.
    EXPECT_EQ(report->CurPreview(), nullptr);
}

TEST_F(PrintWindow, MenuEntriesOpenTheirWindows)
{
    MakeDatabase();
    StartAndLogin();
    QStringList opened;
    const auto old = AppDesktop().OpenDocument;
    // Replaced so that no entry can start a real program from the test.
    AppDesktop().OpenDocument = [&opened](const QString &file) {
        opened << file;
        return true;
    };
    TAddressBook *book = AppForms().addressBook;

    FMain->senderAddressesAction->trigger();
    EXPECT_TRUE(book->isVisible());
    EXPECT_TRUE(book->senderCheck->isChecked());
    // The same window serves both sides; the second entry has to switch the already open address
    // book over from senders to recipients.
    FMain->recipientAddressesAction->trigger();
    EXPECT_FALSE(book->senderCheck->isChecked());
    FMain->passwordAction->trigger();
    EXPECT_TRUE(AppForms().passwordDialog->isVisible());
    FMain->designAction->trigger();
    EXPECT_TRUE(AppForms().templateWindow->isVisible());
    AppDesktop().OpenDocument = old;
}

TEST_F(PrintWindow, HelpEntriesSayWhatIsMissing)
{
    MakeDatabase();
    StartAndLogin();
    QStringList opened;
    const auto old = AppDesktop().OpenDocument;
    // The replacement reads this flag by reference, so each row can decide whether the desktop
    // manages to open the file.
    bool desktopOpens = true;
    AppDesktop().OpenDocument = [&opened, &desktopOpens](const QString &file) {
        opened << file;
        return desktopOpens;
    };
    const QString manual = Path(QStringLiteral("说明文档.txt"));
    // The messages show the path with the platform's separators, while the desktop is handed the
    // path with Qt's forward slashes, so both forms are needed.
    const QString native = QDir::toNativeSeparators(manual);
    const struct
    {
        const char *name;
        bool manualPresent;
        bool opens;  // the desktop has a program for the file
        // The forms live through all rows here, so unlike in the printer table the actions can be
        // stored directly.
        QAction *action;
        QStringList opened;
        QString says; // start of the one message; empty: none
    } cases[] = {
        {"manual missing", false, true, FMain->helpAction, {}, QStringLiteral("使用说明文件“%1”不在程序的工作文件夹中").arg(native)},
        {"manual present", true, true, FMain->helpAction, {manual}, QString()},
        {"no program for it", true, false, FMain->helpAction, {manual}, QStringLiteral("无法打开使用说明文件“%1”").arg(native)},
        {"about", false, true, FMain->aboutAction, {}, QStringLiteral("溪栎快递单打印软件")},
        {"about, template window", false, true, AppForms().templateWindow->aboutAction, {}, QStringLiteral("溪栎快递单打印软件")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row begins without the manual and gets it only if asked, so the order of the rows
        // does not matter.
        QFile::remove(manual);
        if (c.manualPresent)
            DQWriteFile(manual, "说明");
        desktopOpens = c.opens;
        opened.clear();
        FBoxes.Texts.clear();
        c.action->trigger();
        // With the manual missing the desktop must not be asked at all; with no program for it, it
        // is asked and the failure is then told.
        EXPECT_EQ(opened, c.opened);
        if (c.says.isEmpty()) {
            EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
        } else {
            ASSERT_EQ(FBoxes.Texts.size(), 1);
            EXPECT_TRUE(FBoxes.Texts[0].startsWith(c.says)) << FBoxes.Texts[0].toStdString();
        }
    }
    AppDesktop().OpenDocument = old;
    // Entries that would open the maker's pages, which have no address
    // here, are not offered.
    const QStringList unaddressed = {QStringLiteral("官网"), QStringLiteral("问题反馈"), QStringLiteral("官方主页")};
    // Counting the matches keeps the check honest: if the entries were renamed, the loop would
    // find nothing to complain about.
    int found = 0;
    for (QMainWindow *window : {static_cast<QMainWindow *>(FMain), static_cast<QMainWindow *>(AppForms().templateWindow)})
        for (QAction *a : window->menuBar()->findChildren<QAction *>())
            if (unaddressed.contains(a->text())) {
                ++found;
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            }
    EXPECT_EQ(found, 3);
}

TEST_F(PrintWindow, ChangedFontGoesToAllTwelveFields)
{
    MakeDatabase();
    StartAndLogin();
    const auto old = AppDesktop().ChooseFont;
    // Stands in for the font dialog: sets all the values the test looks for and returns true, as
    // after OK. The old chooser is put back as soon as ChangeFont is done.
    AppDesktop().ChooseFont = [](QWidget *, QFont &font) {
        font = QFont(QStringLiteral("宋体"));
        font.setPixelSize(16);
        font.setBold(true);
        return true;
    };
    FMain->ChangeFont();
    AppDesktop().ChooseFont = old;
    for (const int n : AppFieldNumbers) {
        // Asked in pixels, the unit in which it was set; a point size would depend on the screen's
        // resolution.
        EXPECT_EQ(FMain->FieldEdit(n)->font().pixelSize(), 16);
        EXPECT_TRUE(FMain->FieldEdit(n)->font().bold());
    }
}

// The report belongs to the data module: a template's script reaches the
// module's queries by their names, here the address book's customers.
TEST_F(PrintWindow, ATemplateScriptReadsTheDataModulesQueriesByName)
{
    // The units the program's start-up registers.
    struct TReportUnit
    {
        // Registration sits in a local object so that the unit is taken out again even when an
        // assertion leaves the test early.
        TReportUnit() { DQInitReportUnit(); }
        ~TReportUnit() { DQDoneReportUnit(); }
    } unit;
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
        const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("寄件人"), true);
        db.AppendAddress(sender, TAddress{QStringLiteral("张三"), QString(), QString(), QString(), QString(), QString(),
                                          QStringLiteral("深圳"), QString()});
        const int64_t recipient = db.SaveCustomer(std::nullopt, QStringLiteral("收件人"), false);
        db.AppendAddress(recipient, TAddress{QStringLiteral("李四"), QString(), QString(), QString(), QString(),
                                             QString(), QStringLiteral("杭州"), QString()});
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    {
        // The banner line lists the recipients the address book shows;
        // a query nobody opened says so.
        TDQReport edit;
        // Changes the installed template file itself, before the program starts, so the window
        // prints through the script as it would with a user's own template.
        ASSERT_TRUE(edit.LoadFromFile(WaybillTemplateFile(FDir.path())));
        // The script appends each recipient's name and a semicolon, then the record count if
        // FDQuery3 is not open. With two recipients that gives "name;name;2", so the ending proves
        // both the count and that the unopened query could be asked.
        edit.Script()->SetText(QStringLiteral(
            "var s: string;\n"
            "begin\n"
            "  s := '';\n"
            "  FDQuery2.First;\n"
            "  while not FDQuery2.Eof do begin\n"
            "    s := s + FDQuery2.FieldByName('Name').AsString + ';';\n"
            "    FDQuery2.Next;\n"
            "  end;\n"
            "  if not FDQuery3.Active then s := s + IntToStr(FDQuery2.RecordCount);\n"
            "  memo13.Memo.Text := s;\n"
            "end."));
        edit.SaveToFile(WaybillTemplateFile(FDir.path()));
    }
    StartAndLogin();
    AppForms().addressBook->show(); // opens the customers of the recipient side
    TKeepingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("深圳"));
    FMain->FieldEdit(4)->setText(QStringLiteral("杭州"));
    // Called directly instead of through the action. Fields 1 and 4 are filled above, so nothing
    // is missing and the preview is reached.
    FMain->PrintWaybill();
    FMain->SetPreview(nullptr);
    ASSERT_FALSE(preview.Page.isNull()) << FBoxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(preview.Lines.join(u'\n').contains(QStringLiteral("溪栎软件;收件人;2")))
        << preview.Lines.join(u'\n').toStdString();
    // The data sets are the data module's own queries, not copies.
    TDataModule *data = AppForms().dataModule;
    // Asserted because the next line goes through the pointer. The script's name FDQuery2 stands
    // for customerQuery in the data module, and comparing addresses shows it is that object.
    ASSERT_NE(data->ScriptDataSet(QStringLiteral("FDQuery2")), nullptr);
    EXPECT_EQ(data->ScriptDataSet(QStringLiteral("FDQuery2"))->Query(), &data->customerQuery);
    // The report's owner is the module's component list, through which the script's names are to
    // be found.
    EXPECT_EQ(data->report->Owner(), data->components.get());
}

} // namespace

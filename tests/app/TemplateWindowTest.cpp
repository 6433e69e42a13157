// The template window: the courier tree with its table, pictures, fields
// dragged into place and saved, the printer choice and the design button.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>

#include "app/LoginWindow.h"
#include "app/TemplateWindow.h"
#include "app/TemplatePanel.h"
#include "app/DataModule.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Units.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FakePrinters.h"
#include "tests/support/FakeUi.h"
#include "tests/support/DesignerHost.h"
#include "tests/support/TestFiles.h"
#include "tests/support/FakeDesigner.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include <QTabBar>
#include <QTimer>
#include <QWindow>

namespace {

class TemplateWindow : public AppFormsFixture
{
public: // the case tables act through a reference
    // Logs in and shows the template window over a database made by `fill`.
    void Open(const std::function<void(TAppDatabase &)> &fill = {})
    {
        MakeDatabase(fill);
        StartAndLogin();
        FWin = AppForms().templateWindow;
        FWin->show();
        WaitForTree();
    }

    TAppDatabase &Db() { return FLogin->Database(); }

    QTreeWidgetItem *Node(int id) { return TTreeUtils::FindTreeNode(FWin->templateTree, id); }
    void Select(int id) { FWin->templateTree->setCurrentItem(Node(id)); }

    // Writes a file into the working folder and answers the file dialog
    // with it.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString file = Path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    // Presses the mouse on the edit, moves it by (dx, dy), releases.
    static void Drag(QLineEdit *edit, int dx, int dy)
    {
        const QPointF start(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, start, edit->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        const QPointF to(start.x() + dx, start.y() + dy);
        QMouseEvent move(QEvent::MouseMove, to, edit->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        // After the move the mouse sits at the press point again.
        QMouseEvent release(QEvent::MouseButtonRelease, start, edit->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
    }

    // Captions of the table, parent by parent, as "caption(id<-pid)".
    QStringList Rows()
    {
        QStringList rows;
        TDBQuery q(&Db().Connection());
        q.SetSQL(QStringLiteral("select ID, PID, Caption from wobelname order by ID"));
        q.Open();
        for (; !q.Eof(); q.Next())
            rows << QStringLiteral("%1(%2<-%3)")
                        .arg(q.FieldByName(QStringLiteral("Caption")).AsString())
                        .arg(q.FieldByName(QStringLiteral("ID")).AsInteger())
                        .arg(q.FieldByName(QStringLiteral("PID")).AsInteger());
        return rows;
    }

    int TemplateRows()
    {
        TDBQuery q(&Db().Connection());
        q.SetSQL(QStringLiteral("select count(*) as n from wobelcan"));
        q.Open();
        return int(q.FieldByName(QStringLiteral("n")).AsInteger());
    }

    TTemplateWindow *FWin = nullptr;
};

TEST_F(TemplateWindow, ShowingFillsCaptionsListsTreeAndLabels)
{
    Open([](TAppDatabase &db) {
        db.SaveCustomer(std::nullopt, QStringLiteral("寄件公司"), true);
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 1, QStringLiteral("陆运"));
    });
    EXPECT_EQ(FWin->windowTitle(), QStringLiteral("快递单设计"));
    EXPECT_EQ(FWin->FieldEdit(1)->text(), QStringLiteral("发件人地址"));
    EXPECT_EQ(FWin->FieldEdit(14)->geometry(), QRect(644, 104, 93, 21));
    EXPECT_EQ(FWin->recipientBox->count(), 1); // the seed recipient
    EXPECT_EQ(FWin->senderBox->itemText(0), QStringLiteral("寄件公司"));
    EXPECT_EQ(FWin->nodeCaptionLabel->text(), QStringLiteral("请选择"));
    Select(2);
    EXPECT_EQ(FWin->nodeCaptionLabel->text(), QStringLiteral("陆运"));
    EXPECT_EQ(FWin->nodeIdLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(FWin->parentCaptionLabel->text(), QStringLiteral("顺丰"));
    EXPECT_EQ(FWin->parentIdLabel->text(), QStringLiteral("1"));
    Select(0);
    EXPECT_EQ(FWin->parentCaptionLabel->text(), QStringLiteral("快递"));
    EXPECT_EQ(FWin->parentIdLabel->text(), QStringLiteral("0"));
}

TEST_F(TemplateWindow, NewCourierWithPictureAndDraggedFieldsIsSaved)
{
    Open();
    TFakeUi ui;
    const QByteArray jpeg = SampleJpeg(120, 60);
    ui.FileAnswer = true;
    // A relative answer is kept as an absolute path.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(FDir.path());
    WriteFile(QStringLiteral("scan.JPG"), jpeg);
    ui.FileName = QStringLiteral("scan.JPG");
    FWin->captionEdit->setText(QStringLiteral("顺丰 \"特快\""));
    FWin->addCourierAction->trigger();
    QDir::setCurrent(cwd);
    EXPECT_EQ(FWin->pictureFile, Path(QStringLiteral("scan.JPG")));
    EXPECT_TRUE(FWin->pictureChosen);
    ASSERT_EQ(Rows(), QStringList{QStringLiteral("顺丰 \"特快\"(1<-0)")});
    ASSERT_NE(Node(1), nullptr);

    // The new courier is selected at once, its scan still on the panel.
    EXPECT_EQ(FWin->templateTree->currentItem(), Node(1));
    EXPECT_EQ(FWin->nodeCaptionLabel->text(), QStringLiteral("顺丰 \"特快\""));
    EXPECT_TRUE(FWin->pictureChosen);
    const QPoint at1 = FWin->FieldEdit(1)->pos();
    const QPoint at5 = FWin->FieldEdit(5)->pos();
    Drag(FWin->FieldEdit(1), 10, 5);
    Drag(FWin->FieldEdit(5), -20, 30);
    EXPECT_FALSE(FWin->dragging);
    EXPECT_EQ(FWin->FieldEdit(1)->pos(), at1 + QPoint(10, 5));
    FWin->saveButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("保存模板成功")});

    const std::optional<TTemplateRow> row = Db().LoadTemplate(1);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->NodeId, 1);
    EXPECT_EQ(row->Fields[1].Left, at1.x() + 10);
    EXPECT_EQ(row->Fields[1].Top, at1.y() + 5);
    EXPECT_EQ(row->Fields[5].Left, at5.x() - 20);
    EXPECT_EQ(row->Fields[5].Top, at5.y() + 30);
    EXPECT_EQ(row->Fields[2].Left, 89);
    EXPECT_EQ(row->Width, 210);
    EXPECT_EQ(row->Height, 120);
    EXPECT_EQ(row->Picture.value_or(QByteArray()), jpeg);
    EXPECT_EQ(TemplateRows(), 1);
    EXPECT_EQ(FWin->templatePanel->size(), QSize(794, 454));

    // Leaving through the menu shows the new courier in the print window.
    ASSERT_EQ(TTreeUtils::FindTreeNode(FMain->templateTree, 1), nullptr);
    FWin->exitAction->trigger();
    WaitForTree();
    EXPECT_FALSE(FWin->isVisible());
    EXPECT_NE(TTreeUtils::FindTreeNode(FMain->templateTree, 1), nullptr);
}

// A courier added while another is selected, then saved at once: the save
// goes to the new courier, and the one selected before keeps its scan, its
// paper and its fields. Added as a sibling and as the first node under the
// root alike.
TEST_F(TemplateWindow, AddingACourierThenSavingAtOnceNeverOverwritesAnotherCourier)
{
    const TTemplateRow old = SampleTemplate(230, 127);
    Open([&old](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 1, QStringLiteral("陆运"));
        db.SaveTemplate(1, old);
        db.SaveTemplate(2, old);
    });
    TFakeUi ui;
    ui.FileAnswer = true;
    const QByteArray scan = SampleJpeg(100, 50);
    ui.FileName = WriteFile(QStringLiteral("ems.jpg"), scan);
    struct TCase { int Selected; const char *Caption; int NewId; int Parent; };
    const TCase cases[] = {{1, "EMS", 3, 0}, {2, "圆通", 4, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Caption);
        ui.BoxTexts.clear();
        Select(c.Selected);
        ASSERT_EQ(FWin->paperWidthEdit->text(), QStringLiteral("230"));
        FWin->captionEdit->setText(QString::fromUtf8(c.Caption));
        FWin->addCourierButton->click();
        ASSERT_NE(Node(c.NewId), nullptr);
        EXPECT_EQ(FWin->templateTree->currentItem(), Node(c.NewId));
        EXPECT_EQ(FWin->nodeIdLabel->text(), QString::number(c.NewId));
        EXPECT_EQ(FWin->parentIdLabel->text(), QString::number(c.Parent));
        FWin->saveButton->click();
        EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("保存模板成功")});
        // The print window, open beside, lists the new courier at once.
        WaitForTree();
        EXPECT_NE(TTreeUtils::FindTreeNode(FMain->templateTree, c.NewId), nullptr);
        for (const int id : {1, 2}) {
            const std::optional<TTemplateRow> kept = Db().LoadTemplate(id);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->Picture.value_or(QByteArray()), *old.Picture) << id;
            EXPECT_EQ(kept->Width, 230) << id;
            EXPECT_EQ(kept->Height, 127) << id;
            EXPECT_EQ(kept->Fields[4].Left, old.Fields[4].Left) << id;
        }
        const std::optional<TTemplateRow> added = Db().LoadTemplate(c.NewId);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->Picture.value_or(QByteArray()), scan);
    }
    EXPECT_EQ(TemplateRows(), 4);
}

// The imports of the template window's menu say how many rows came in,
// as information under the program's caption; imported categories show in
// the courier tree at once, once each however often they are imported.
TEST_F(TemplateWindow, ImportsCountTheirRowsAndCategoriesShowInTheTree)
{
    Open([](TAppDatabase &db) { db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰")); });
    TFakeUi ui;
    ui.FileAnswer = true;
    ui.FileName = DQFixturePath(QStringLiteral("sheets")) + QStringLiteral("/categories.xls");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ui.BoxTexts.clear();
        ui.BoxCalls.clear();
        FWin->importCategoriesAction->trigger();
        WaitForTree();
        ASSERT_EQ(ui.BoxTexts.size(), 1);
        EXPECT_EQ(ui.BoxTexts[0], QStringLiteral("数据导入成功!\n共导入 3 行。"));
        EXPECT_EQ(ui.BoxCalls[0], QStringLiteral("%1|%2|%3").arg(AppMessageCaption()).arg(int(mtInformation)).arg(mbOK));
        QTreeWidgetItem *root = FWin->templateTree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->childCount(), 1 + 3);
    }
    // The print window's tree shows them too.
    WaitForTree();
    EXPECT_EQ(FMain->templateTree->topLevelItem(0)->childCount(), 1 + 3);

    // The transfer-table import counts its rows.
    const QString csv = WriteFile(QStringLiteral("rows.csv"), "FID,biaoti,name,passw,beizhu,\r\n1,a,b,c,d,\r\n2,e,f,g,h,\r\n");
    FWin->csvRadio->setChecked(true);
    ui.FileName = csv;
    ui.BoxTexts.clear();
    FWin->importButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("导入CSV成功\n共导入 2 行。")});
}

// The window shown again keeps the node its labels name selected, so that
// "添加子分类" adds under it; a node gone meanwhile leaves none selected and
// none named.
TEST_F(TemplateWindow, ShownAgainTheNamedNodeIsTheSelectedOne)
{
    Open([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("圆通"));
    });
    Select(2);
    FWin->exitAction->trigger();
    FWin->show();
    WaitForTree();
    ASSERT_EQ(FWin->templateTree->currentItem(), Node(2));
    EXPECT_EQ(FWin->nodeIdLabel->text(), QStringLiteral("2"));
    FWin->captionEdit->setText(QStringLiteral("陆运"));
    FWin->addChildButton->click();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("顺丰(1<-0)"), QStringLiteral("圆通(2<-0)"),
                                   QStringLiteral("陆运(3<-2)")}));

    FWin->exitAction->trigger();
    Db().DeleteSubtree(TTreeTable(), 2);
    FWin->show();
    WaitForTree();
    EXPECT_EQ(FWin->templateTree->currentItem(), nullptr);
    EXPECT_EQ(FWin->nodeIdLabel->text(), QStringLiteral("请选择"));
    EXPECT_EQ(FWin->nodeCaptionLabel->text(), QStringLiteral("请选择"));
}

TEST_F(TemplateWindow, AWideWaybillShowsWholeWithItsLabelsBelow)
{
    Open([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(250, 150));
    });
    Select(1);
    QApplication::processEvents();
    ASSERT_EQ(FWin->templatePanel->size(), QSize(945, 567));
    const auto onWindow = [this](QWidget *w) { return QRect(w->mapTo(FWin, QPoint(0, 0)), w->size()); };
    const QRect form = onWindow(FWin->templatePanel);
    // The right edge of the scan and its fields inside the window.
    EXPECT_TRUE(FWin->rect().contains(form)) << FWin->width() << "x" << FWin->height();
    EXPECT_TRUE(FWin->rect().contains(onWindow(FWin->pictureLabel)));
    EXPECT_FALSE(onWindow(FWin->nodeCaptionLabel).intersects(form));
    EXPECT_FALSE(onWindow(FWin->templateTree).intersects(form));
    EXPECT_TRUE(FWin->rect().contains(onWindow(FWin->nodeCaptionLabel)));
}

TEST_F(TemplateWindow, AChosenPictureShowsAtPaperSizeSoFieldsStayWhereTheyPrint)
{
    Open();
    TFakeUi ui;
    ui.FileAnswer = true;
    ui.FileName = WriteFile(QStringLiteral("scan.jpg"), SampleJpeg(120, 60));
    // A size that is no paper length leaves the panel as it is.
    const QSize initial = FWin->templatePanel->size();
    FWin->paperWidthEdit->setText(QStringLiteral("宽"));
    FWin->changePictureButton->click();
    EXPECT_EQ(FWin->templatePanel->size(), initial);
    EXPECT_TRUE(ui.BoxTexts.isEmpty());

    FWin->paperWidthEdit->setText(QStringLiteral("100"));
    FWin->paperHeightEdit->setText(QStringLiteral("50"));
    FWin->captionEdit->setText(QStringLiteral("顺丰"));
    FWin->addCourierAction->trigger();
    EXPECT_EQ(FWin->templatePanel->size(), QSize(378, 189));
    EXPECT_EQ(FWin->pictureLabel->size(), QSize(378, 189));
    // The picture (2:1, like the paper) fills the panel to its left edge,
    // as "Picture1" fills the printed page.
    const QImage shown = FWin->pictureLabel->grab().toImage();
    EXPECT_GT(shown.pixelColor(2, shown.height() * 3 / 4).red(), 150);

    // Fields placed now stay put, over the same spot of the picture, when
    // the saved template is loaded again.
    Select(1);
    Drag(FWin->FieldEdit(2), 7, 3);
    const QPoint placed = FWin->FieldEdit(2)->pos();
    FWin->saveButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("保存模板成功")});
    EXPECT_EQ(FWin->templatePanel->size(), QSize(378, 189));
    EXPECT_EQ(FWin->FieldEdit(2)->pos(), placed);
    EXPECT_EQ(Db().LoadTemplate(1)->Fields[2].Left, placed.x());
}

// A scanned waybill of a given size in pixels, its file stating a
// resolution (dots per inch) or none.
QByteArray ScanJpeg(int width, int height, int dpi)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(220, 30, 30));
    if (dpi > 0) {
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// A field dragged onto a box of the scanned form stays on that box, kept
// as a place on the paper, whatever the order of size change, drag and
// save: the picture is drawn over the whole paper and the fields move
// with it.
TEST_F(TemplateWindow, FieldsStayOnThePictureWhateverTheOrderOfSizeDragAndSave)
{
    Open([](TAppDatabase &db) {
        for (int id = 1; id <= 6; ++id)
            db.InsertNode(TTreeTable(), id, 0, QStringLiteral("快递%1").arg(id));
    });
    TFakeUi ui;
    ui.FileAnswer = true;
    // 230 x 127 mm, its file saying nothing of its resolution.
    ui.FileName = WriteFile(QStringLiteral("scan.jpg"), ScanJpeg(460, 254, 0));
    // The form's box for the sender's address, as a share of the form.
    const QPointF box(0.40, 0.30);
    const auto onBox = [&box](const QSize &panel) {
        return QPoint(int(std::lround(box.x() * panel.width())), int(std::lround(box.y() * panel.height())));
    };
    const auto typeSize = [this](const char *width, const char *height, bool confirmed) {
        FWin->paperWidthEdit->setText(QString::fromLatin1(width));
        FWin->paperHeightEdit->setText(QString::fromLatin1(height));
        if (confirmed) {
            emit FWin->paperWidthEdit->editingFinished();
            emit FWin->paperHeightEdit->editingFinished();
        }
    };
    const auto dragOntoBox = [this, &onBox] {
        QLineEdit *edit = FWin->FieldEdit(1);
        const QPoint to = onBox(FWin->templatePanel->size());
        Drag(edit, to.x() - edit->x(), to.y() - edit->y());
        ASSERT_EQ(edit->pos(), to);
    };
    const auto save = [this, &ui] {
        ui.BoxTexts.clear();
        FWin->saveButton->click();
        ASSERT_EQ(ui.BoxTexts, QStringList{QStringLiteral("保存模板成功")});
    };
    const struct
    {
        const char *name;
        std::function<void()> steps;
    } cases[] = {
        {"size, drag, save", [&] { typeSize("230", "127", true); dragOntoBox(); save(); }},
        {"drag, size, save", [&] { dragOntoBox(); typeSize("230", "127", true); save(); }},
        {"drag, size typed but not left, save", [&] { dragOntoBox(); typeSize("230", "127", false); save(); }},
        {"drag, save, size, save", [&] { dragOntoBox(); save(); typeSize("230", "127", true); save(); }},
        {"size, drag, other sizes, back, save",
         [&] {
             typeSize("230", "127", true);
             dragOntoBox();
             typeSize("100", "55.5", true);
             typeSize("297", "210", true);
             typeSize("230", "127", true);
             save();
         }},
        {"drag at a size, save at another", [&] { dragOntoBox(); typeSize("230", "127", false); save(); }},
    };
    int node = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Select(++node);
        // A new courier: the default paper, a fresh scan, the field away
        // from the box.
        typeSize("210", "120", true);
        FWin->changePictureButton->click();
        FWin->FieldEdit(1)->move(20, 20);
        c.steps();
        // Stored as a place on the 230 x 127 mm paper: the box.
        const std::optional<TTemplateRow> row = Db().LoadTemplate(node);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->Width, 230);
        EXPECT_EQ(row->Height, 127);
        const QPoint expected = onBox(QSize(WaybillPanelPixels(230), WaybillPanelPixels(127)));
        EXPECT_LE(std::abs(row->Fields[1].Left - expected.x()), 1) << row->Fields[1].Left << " " << expected.x();
        EXPECT_LE(std::abs(row->Fields[1].Top - expected.y()), 1) << row->Fields[1].Top << " " << expected.y();
        // Loaded again, the field is on the box of the picture as shown.
        Select(node);
        EXPECT_EQ(FWin->templatePanel->size(), QSize(869, 480));
        const QPoint shown = onBox(FWin->templatePanel->size());
        EXPECT_LE((FWin->FieldEdit(1)->pos() - shown).manhattanLength(), 2);
    }
}

// A scan whose file says its resolution shows at its true size: the paper
// takes that size and the picture fills it.
TEST_F(TemplateWindow, AScanThatStatesItsResolutionShowsAtItsTrueSize)
{
    Open([](TAppDatabase &db) { db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰")); });
    TFakeUi ui;
    ui.FileAnswer = true;
    const struct
    {
        const char *name;
        int width, height, dpi;
        QString paperWidth, paperHeight; // what the size edits show after
    } cases[] = {
        {"230 x 127 mm at 200 dpi", 1811, 1000, 200, QStringLiteral("230"), QStringLiteral("127")},
        {"at 150 dpi", 1358, 750, 150, QStringLiteral("230"), QStringLiteral("127")},
        {"no resolution stated", 600, 300, 0, QStringLiteral("210"), QStringLiteral("120")},
        {"a picture program's 72 dpi", 600, 300, 72, QStringLiteral("210"), QStringLiteral("120")},
        // A camera's 72 dpi on a large photo is no waybill size.
        {"a photo at 72 dpi", 4000, 3000, 72, QStringLiteral("210"), QStringLiteral("120")},
    };
    Select(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FWin->paperWidthEdit->setText(QStringLiteral("210"));
        FWin->paperHeightEdit->setText(QStringLiteral("120"));
        ui.FileName = WriteFile(QStringLiteral("scan.jpg"), ScanJpeg(c.width, c.height, c.dpi));
        FWin->changePictureButton->click();
        EXPECT_EQ(FWin->paperWidthEdit->text(), c.paperWidth);
        EXPECT_EQ(FWin->paperHeightEdit->text(), c.paperHeight);
        const QSize panel(WaybillPanelPixels(c.paperWidth.toDouble()), WaybillPanelPixels(c.paperHeight.toDouble()));
        EXPECT_EQ(FWin->templatePanel->size(), panel);
        // Drawn over the whole paper, as it prints: red to the corners.
        const QImage shown = FWin->pictureLabel->grab().toImage();
        ASSERT_EQ(shown.size(), panel);
        for (const QPoint corner : {QPoint(1, 1), QPoint(panel.width() - 2, panel.height() - 2)})
            EXPECT_GT(shown.pixelColor(corner).red(), 150) << corner.x() << "," << corner.y();
    }
}

TEST_F(TemplateWindow, PrinterListsNameTheMachinesPrinters)
{
    Open();
    // No "默认打印机" or "虚拟打印机": the choice names a real printer.
    for (QComboBox *box : {FWin->printerBox, FMain->printerBox}) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, QStringList({QStringLiteral("Laser"), QStringLiteral("针式 LQ")}));
    }
}

TEST_F(TemplateWindow, AddingACourierRefusesWhatIsMissingOrNoPicture)
{
    Open();
    const QString png = [this] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = Path(QStringLiteral("scan.jpg"));
        image.save(file, "PNG");
        return file;
    }();
    const QString text = WriteFile(QStringLiteral("notes.jpg"), "not a picture at all");
    const QString truncated = WriteFile(QStringLiteral("cut.jpg"), SampleJpeg().left(40));
    const struct
    {
        const char *caption;
        bool answer;
        QString file;
        const char *message; // start of the one message shown; empty: none
    } cases[] = {
        {"", true, text, "输入快递名称"},
        {"顺丰", false, QString(), ""},
        {"顺丰", true, png, "图片文件"},
        {"顺丰", true, text, "图片文件"},
        {"顺丰", true, truncated, "图片文件"},
        {"顺丰", true, Path(QStringLiteral("missing.jpg")), "图片文件"},
    };
    for (const auto &c : cases) {
        TFakeUi ui;
        ui.FileAnswer = c.answer;
        ui.FileName = c.file;
        FWin->captionEdit->setText(QString::fromUtf8(c.caption));
        FWin->addCourierAction->trigger();
        SCOPED_TRACE(c.file.toStdString());
        if (*c.message) {
            ASSERT_EQ(ui.BoxTexts.size(), 1);
            EXPECT_TRUE(ui.BoxTexts[0].startsWith(QString::fromUtf8(c.message))) << ui.BoxTexts[0].toStdString();
        } else {
            EXPECT_TRUE(ui.BoxTexts.isEmpty());
        }
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_FALSE(FWin->HasPicture());
        EXPECT_TRUE(FWin->pictureFile.isEmpty());
    }
}

TEST_F(TemplateWindow, AnotherPictureReplacesTheStoredOneAndNoneKeepsIt)
{
    Open([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(100, 25));
    });
    Select(1);
    EXPECT_TRUE(FWin->HasPicture());
    EXPECT_EQ(FWin->paperWidthEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(FWin->FieldEdit(3)->pos(), QPoint(70, 95));
    EXPECT_EQ(FWin->templatePanel->size(), QSize(378, 94));

    TFakeUi ui;
    const QByteArray other = SampleJpeg(200, 100);
    ui.FileAnswer = true;
    ui.FileName = WriteFile(QStringLiteral("other.jpg"), other);
    FWin->changePictureButton->click();
    EXPECT_TRUE(FWin->pictureChosen);
    FWin->paperWidthEdit->setText(QStringLiteral("210.5"));
    FWin->saveButton->click();
    EXPECT_EQ(Db().LoadTemplate(1)->Picture.value_or(QByteArray()), other);
    EXPECT_EQ(Db().LoadTemplate(1)->Width, 210.5);
    // The wider paper stretches the picture; the field moved with it.
    const int moved = int(std::lround(70 * 796 / 378.0));
    EXPECT_EQ(Db().LoadTemplate(1)->Fields[3].Left, moved);

    // The chosen file changes on disk; a save without a new choice keeps
    // the stored picture.
    WriteFile(QStringLiteral("other.jpg"), SampleJpeg(30, 30));
    Drag(FWin->FieldEdit(3), 4, 4);
    FWin->saveButton->click();
    EXPECT_EQ(Db().LoadTemplate(1)->Picture.value_or(QByteArray()), other);
    EXPECT_EQ(Db().LoadTemplate(1)->Fields[3].Left, moved + 4);
    EXPECT_EQ(TemplateRows(), 1);
}

TEST_F(TemplateWindow, SaveRefusesABadPaperSizeOrAVanishedPicture)
{
    Open([](TAppDatabase &db) { db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰")); });
    TFakeUi ui;
    ui.FileAnswer = true;
    ui.FileName = WriteFile(QStringLiteral("scan.jpg"), SampleJpeg());
    Select(1);
    FWin->changePictureButton->click();

    FWin->paperHeightEdit->setText(QStringLiteral("12o"));
    FWin->saveButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("快递单高“12o”不是有效的毫米数，请输入大于0、不超过10000的毫米数（可以带小数，如210.5）")});
    EXPECT_EQ(TemplateRows(), 0);

    ui.BoxTexts.clear();
    FWin->paperHeightEdit->setText(QStringLiteral("120"));
    QFile::remove(ui.FileName);
    FWin->saveButton->click();
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("无法读出"))) << ui.BoxTexts[0].toStdString();
    EXPECT_EQ(TemplateRows(), 0);

    // Nothing selected (the unsaved picture dropped): nothing happens.
    ui.BoxAnswer = mrNo;
    FWin->templateTree->setCurrentItem(nullptr);
    ui.BoxTexts.clear();
    FWin->saveButton->click();
    EXPECT_TRUE(ui.BoxTexts.isEmpty());
}

TEST_F(TemplateWindow, TreeOperations)
{
    // 1 顺丰 { 2 陆运 { 3 省内 } }, 4 圆通; templates on 2 and 3.
    const auto fill = [](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 1, QStringLiteral("陆运"));
        db.InsertNode(TTreeTable(), 3, 2, QStringLiteral("省内"));
        db.InsertNode(TTreeTable(), 4, 0, QStringLiteral("圆通"));
        db.SaveTemplate(2, SampleTemplate());
        db.SaveTemplate(3, SampleTemplate());
    };
    const QStringList start = {QStringLiteral("顺丰(1<-0)"), QStringLiteral("陆运(2<-1)"),
                               QStringLiteral("省内(3<-2)"), QStringLiteral("圆通(4<-0)")};
    const struct
    {
        const char *name;
        int selected;
        TModalResult answer;
        std::function<void(TemplateWindow &, TFakeUi &)> act;
        QStringList rows;
        int templates;
        QStringList boxes;
    } cases[] = {
        {"add courier beside the selected node", 2, mrYes,
         [](TemplateWindow &t, TFakeUi &ui) {
             ui.FileAnswer = true;
             ui.FileName = t.WriteFile(QStringLiteral("scan.jpg"), SampleJpeg());
             t.FWin->captionEdit->setText(QStringLiteral("韵达"));
             t.FWin->addCourierAction->trigger();
         },
         start + QStringList{QStringLiteral("韵达(5<-1)")}, 2, {}},
        {"add child", 2, mrYes,
         [](TemplateWindow &t, TFakeUi &) {
             t.FWin->captionEdit->setText(QStringLiteral("O'Neil \"快\"; drop table wobelname"));
             t.FWin->addChildAction->trigger();
         },
         start + QStringList{QStringLiteral("O'Neil \"快\"; drop table wobelname(5<-2)")}, 2, {}},
        {"add child without caption", 0, mrYes,
         [](TemplateWindow &t, TFakeUi &) {
             t.FWin->captionEdit->clear();
             t.FWin->addChildAction->trigger();
         },
         start + QStringList{QStringLiteral("(5<-0)")}, 2, {}},
        {"rename in place", 4, mrYes,
         [](TemplateWindow &t, TFakeUi &) {
             t.FWin->renameAction->trigger();
             t.Node(4)->setText(0, QStringLiteral("圆通速递"));
         },
         {start[0], start[1], start[2], QStringLiteral("圆通速递(4<-0)")}, 2, {}},
        {"delete with its subtree and templates", 2, mrYes,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->deleteAction->trigger(); },
         {start[0], start[3]}, 0, {QStringLiteral("你确认要删除\"陆运\"吗?")}},
        {"delete answered no", 2, mrNo,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->deleteAction->trigger(); },
         start, 2, {QStringLiteral("你确认要删除\"陆运\"吗?")}},
        {"delete the root", 0, mrYes,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->deleteAction->trigger(); },
         start, 2, {QStringLiteral("你确认要删除\"快递\"吗?"), QStringLiteral("禁止删除根分类！")}},
        {"move by drop", 2, mrYes,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->MoveNodeOnto(t.Node(4)); },
         {start[0], QStringLiteral("陆运(2<-4)"), start[2], start[3]}, 2, {QStringLiteral("您确认要移动分类吗？")}},
        {"move into its own child", 1, mrYes,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->MoveNodeOnto(t.Node(3)); },
         start, 2, {QStringLiteral("您确认要移动分类吗？")}},
        {"move answered no", 2, mrNo,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->MoveNodeOnto(t.Node(4)); },
         start, 2, {QStringLiteral("您确认要移动分类吗？")}},
        {"drop on no node", 2, mrYes,
         [](TemplateWindow &t, TFakeUi &) { t.FWin->MoveNodeOnto(nullptr); },
         start, 2, {}},
    };
    // Every case starts from the same database.
    MakeDatabase(fill);
    const QString file = Path(QStringLiteral("Tavrix.db"));
    QFile::copy(file, Path(QStringLiteral("start.db")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("start.db")), file));
        StartAndLogin();
        FWin = AppForms().templateWindow;
        FWin->show();
        WaitForTree();
        Select(c.selected);
        TFakeUi ui;
        ui.BoxAnswer = c.answer;
        c.act(*this, ui);
        WaitForTree();
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(TemplateRows(), c.templates);
        EXPECT_EQ(ui.BoxTexts, c.boxes);
        // The tree shows the table.
        for (const QString &row : c.rows) {
            const int id = row.section(QLatin1Char('('), -1).section(QLatin1Char('<'), 0, 0).toInt();
            ASSERT_NE(Node(id), nullptr) << row.toStdString();
            EXPECT_EQ(Node(id)->text(0), row.section(QLatin1Char('('), 0, -2));
        }
        DQFreeAppForms();
    }
}

TEST_F(TemplateWindow, PrinterChoiceIsKeptInTheIniFileLiterally)
{
    Open();
    FWin->printerBox->setEditText(QStringLiteral("  激光 打印机 "));
    FWin->StorePrinterChoice();
    QFile ini(Path(QStringLiteral("myini.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[打印]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("针打=激光 打印机"))) << text.toStdString();
    // Both windows show it at their next showing.
    FWin->hide();
    FWin->show();
    EXPECT_EQ(FWin->printerBox->currentText(), QStringLiteral("激光 打印机"));
    FMain->hide();
    FMain->show();
    EXPECT_EQ(FMain->printerBox->currentText(), QStringLiteral("激光 打印机"));
    WaitForTree();
}

// Stands in for the report designer: keeps what it was given.
class TFakeDesigner : public TFakeDesignerBase
{
public:
    static inline QString Memo1;
    static inline int PaperWidth = 0;
    static inline int Shown = 0;
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    void SetFactor(int) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    QList<TDQView *> &PageObjects() override { return FObjects; }
    int ShowModal() override
    {
        ++Shown;
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(FReport->FindObject(QStringLiteral("memo1"))))
            Memo1 = memo->Memo()->Text().trimmed();
        if (auto *page = dynamic_cast<TDQReportPage *>(FReport->Pages()->Pages(1)))
            PaperWidth = page->PageWidth();
        return 1;
    }

private:
    QList<TDQView *> FObjects;
};

TEST_F(TemplateWindow, DesignButtonFillsTheTemplateForTheDesigner)
{
    Open([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(150, 100));
    });
    TFakeUi ui;
    FWin->designButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("请选择快递模板")});

    // Without a template file the message names it.
    Select(1);
    ui.BoxTexts.clear();
    FWin->designButton->click();
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("Frwobelidan.dqf"))) << ui.BoxTexts[0].toStdString();

    // No designer linked: nothing to show, the report filled all the same.
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    ui.BoxTexts.clear();
    ASSERT_FALSE(DQDesignerClass);
    FWin->designButton->click();
    EXPECT_TRUE(ui.BoxTexts.isEmpty());
    TDQReport *report = AppForms().dataModule->report.get();
    auto *picture = dynamic_cast<TDQPictureView *>(report->FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->FmmWidth, DQToMMThousandths(150 * 3.78, dqutScreenPixels));
    auto *memo2 = dynamic_cast<TDQCustomMemoView *>(report->FindObject(QStringLiteral("memo2")));
    EXPECT_EQ(memo2->FmmLeft, DQToMMThousandths(10 + 20 * 2, dqutScreenPixels));

    {
        TFakeWindowHost designer(DQWindowHostWith(
            [](TDQWindowHost &H) { H.DesignerClass = [] { return std::make_unique<TFakeDesigner>(); }; }));
        ui.BoxTexts.clear();
        FWin->designButton->click();
    }
    EXPECT_TRUE(ui.BoxTexts.isEmpty());
    EXPECT_EQ(TFakeDesigner::Shown, 1);
    EXPECT_EQ(TFakeDesigner::Memo1, QStringLiteral("发件人地址"));
    EXPECT_EQ(TFakeDesigner::PaperWidth, 1500);
}

} // namespace

namespace {

TEST_F(TemplateWindow, DesignButtonOpensTheDesignerOnTheWaybillTemplate)
{
    Open([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(150, 100));
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    Select(1);
    TFakeUi ui;
    TFakeWindowHost designer(DQWindowHostWithDesigner());
    // What the designer shows, read while it runs; then it is closed.
    QStringList tabs;
    QString title;
    bool memo = false;
    // Opened from the template window, the designer stays above it.
    FWin->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), FWin);
    const QWindow *transientFor = nullptr;
    bool dialogKind = false;
    QTimer::singleShot(0, [&] {
        auto *session = dynamic_cast<TDQDesignSession *>(DQDesigner);
        ASSERT_NE(session, nullptr);
        auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < form->Tabs()->count(); ++i)
            tabs << form->Tabs()->tabText(i);
        title = form->windowTitle();
        memo = session->CurrentPage() && session->CurrentPage()->FindObject(QStringLiteral("memo1"));
        transientFor = form->windowHandle() ? form->windowHandle()->transientParent() : nullptr;
        // A window manager keeps only dialog windows above their parent.
        dialogKind = form->windowType() == Qt::Dialog;
        form->CloseWindow(1);
    });
    FWin->designButton->click();
    EXPECT_EQ(tabs.value(0), QStringLiteral("脚本"));
    EXPECT_EQ(tabs.value(1), QStringLiteral("数据源"));
    EXPECT_EQ(tabs.size(), 3);
    EXPECT_TRUE(title.startsWith(QStringLiteral("设计器 - "))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("Frwobelidan.dqf"))) << title.toStdString();
    EXPECT_TRUE(memo);
    EXPECT_EQ(transientFor, FWin->windowHandle());
    EXPECT_TRUE(dialogKind);
    EXPECT_TRUE(ui.BoxTexts.isEmpty());
    EXPECT_EQ(DQDesigner, nullptr);
}

} // namespace

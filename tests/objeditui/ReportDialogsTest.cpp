// The report information, field chooser and save-as-template dialogs,
// opened modally and answered by a step once they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/objeditui/ReportDialogs.h"
#include "tests/support/FakeUi.h"

namespace {

// Opens the report dialogs modally and works them from inside their own event loop.
// RepDlgWhenShown queues a step that finds the active dialog by type, so it has to be called
// before the Execute or exec call that blocks. The step fills in fields and closes the dialog, and
// the test then compares what came back with what went in, for OK and, where it matters, for
// Cancel. TRepDlgDataSet gives the field chooser named data sets with known fields. The layout
// tests also check that texts and buttons fit.
template <class F> void RepDlgWhenShown(std::function<void(F *)> Step)
{
    // Step is copied into the lambda because the caller's temporary is gone when the timer fires.
    // Anything Step itself holds by reference must live until the dialog has closed.
    QTimer::singleShot(0, [Step] {
        auto *form = dynamic_cast<F *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Step(form);
    });
}

class TRepDlgDataSet : public TDQUserDataset
{
public:
    TRepDlgDataSet(TComponent *Owner, const QString &Name, const QStringList &Fields) : TDQUserDataset(Owner)
    {
        SetName(Name);
        // Name and alias get the same text, so the tests can look up a data set by one known
        // string.
        SetAliasName(Name);
        for (const QString &f : Fields)
            FieldList()->Add(f);
    }
};

} // namespace

TEST(ReportDialogs, ReportInformationEditsAllFiveFieldsAndCancelKeepsThem)
{
    const TDQReportInfo before{QStringLiteral("运单"), QStringLiteral("Li"), QStringLiteral("Dovetail"),
                               QStringLiteral("(c)"), QStringLiteral("line 1\r\nline 2")};
    // Cancel runs first and OK second, each on a new copy of before, so neither round sees the
    // other's edits.
    for (bool ok : {false, true}) {
        TDQReportInfo info = before;
        RepDlgWhenShown<TDQReportProperty>([ok](TDQReportProperty *f) {
            EXPECT_EQ(f->TitleEdit()->text(), QStringLiteral("运单"));
            // The stored comment separates its lines with "\r\n", but the text edit returns plain
            // "\n".
            EXPECT_EQ(f->CommentEdit()->toPlainText(), QStringLiteral("line 1\nline 2"));
            f->AuthorEdit()->setText(QStringLiteral("Wang"));
            f->CopyRightEdit()->setText(QString());
            f->CommentEdit()->setPlainText(QStringLiteral("one\ntwo\nthree"));
            f->findChild<QPushButton *>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"))->click();
        });
        EXPECT_EQ(TDQReportProperty().Execute(info), ok);
        if (!ok) {
            EXPECT_EQ(info.Author, before.Author);
            EXPECT_EQ(info.Comment, before.Comment);
            continue;
        }
        EXPECT_EQ(info.Title, before.Title);
        EXPECT_EQ(info.Author, QStringLiteral("Wang"));
        EXPECT_EQ(info.Company, before.Company);
        // Clearing a field is an edit too: OK stores the empty text instead of keeping the old
        // one.
        EXPECT_TRUE(info.CopyRight.isEmpty());
        // On the way back "\n" becomes "\r\n" again, so "one\ntwo\nthree" is stored with two full
        // line breaks.
        EXPECT_EQ(info.Comment, QStringLiteral("one\r\ntwo\r\nthree"));
    }
}

TEST(ReportDialogs, FieldChooserReopensOnTheLastDataSetAndQuotesTheField)
{
    TDQReport report;
    new TRepDlgDataSet(&report, QStringLiteral("Customers"), {QStringLiteral("Name"), QStringLiteral("City")});
    new TRepDlgDataSet(&report, QStringLiteral("Orders"), {QStringLiteral("No")});
    // Field City of Customers gives "City" in quotes without the table name, while Name with it
    // gives Customers."Name". A system variable is picked by its caption, here 页#, and returns the
    // unquoted _DQ_Page with FDBFieldOnly false.
    const struct
    {
        const char *Name;
        QString Left, Right;
        bool UseTableName;
        QString Field;
        bool FieldOnly;
    } cases[] = {
        {"field with table name", "Customers", "Name", true, "Customers.\"Name\"", true},
        {"field alone", "Customers", "City", false, "\"City\"", true},
        {"first system variable", "系统变量", "页#", true, "_DQ_Page", false},
    };
    // Carried from one case to the next. The first form opens on Orders, the second and third on
    // Customers, which the case before left here.
    QString last = QStringLiteral("Orders");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQFieldsForm form(report.Dictionary(), last);
        ASSERT_NE(form.DataSetList()->currentItem(), nullptr);
        EXPECT_EQ(form.DataSetList()->currentItem()->text(), last);
        // The second case switches this box off, yet it is on again in the third, so the setting
        // does not carry over to a new form.
        EXPECT_TRUE(form.UseTableNameCheck()->isChecked());
        RepDlgWhenShown<TDQFieldsForm>([&c](TDQFieldsForm *f) {
            // The data set goes first because the field list shows the fields of the current one.
            // Looking up the field earlier would search another set's fields.
            f->DataSetList()->setCurrentItem(f->DataSetList()->findItems(c.Left, Qt::MatchExactly).value(0));
            QListWidgetItem *item = f->FieldList()->findItems(c.Right, Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr);
            f->FieldList()->setCurrentItem(item);
            f->UseTableNameCheck()->setChecked(c.UseTableName);
            // The signal is emitted directly and no button is pressed, so Execute returning true
            // shows that the double click alone accepts the dialog.
            emit f->FieldList()->itemDoubleClicked(item);  // a double click is OK
        });
        ASSERT_TRUE(form.Execute());
        EXPECT_EQ(form.SelectedField, c.Field);
        EXPECT_EQ(form.FDBFieldOnly, c.FieldOnly);
        // A system variable leaves the last data set as it was.
        EXPECT_EQ(form.LastDataSet, c.FieldOnly ? c.Left : last);
        last = form.LastDataSet;
    }
    // OK without a field chosen gives nothing.
    TDQFieldsForm form(report.Dictionary(), QString());
    RepDlgWhenShown<TDQFieldsForm>([](TDQFieldsForm *f) { f->OkButton()->click(); });
    EXPECT_FALSE(form.Execute());
    EXPECT_TRUE(form.SelectedField.isEmpty());
}

TEST(ReportDialogs, SaveAsTemplateTakesTheDescriptionAndABrowsedPicture)
{
    TFakeUi ui;
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("icon.bmp"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 200));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    const QString junk = dir.filePath(QStringLiteral("junk.bmp"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    // The old content must neither appear in the dialog nor survive OK: the edit starts empty and
    // the result holds just the two typed lines.
    QStringList description{QStringLiteral("stale")};
    QImage picture;
    // Capturing by reference works here because Execute runs the step before it returns, while ui
    // and the paths still exist.
    RepDlgWhenShown<TDQTemplNewForm>([&](TDQTemplNewForm *f) {
        EXPECT_TRUE(f->DescriptionEdit()->toPlainText().isEmpty());
        EXPECT_TRUE(f->Picture().isNull());
        f->DescriptionEdit()->setPlainText(QStringLiteral("运单模板\nsecond"));
        ui.FileAnswer = true;
        ui.FileName = bmp;
        f->BrowseButton()->click();
        EXPECT_EQ(f->Picture().size(), QSize(20, 10));
        EXPECT_FALSE(f->PictureLabel()->pixmap().isNull());
        // A file that is no picture is refused with a message; the picture stays.
        ui.FileName = junk;
        f->BrowseButton()->click();
        // One box after two browses means that the valid bitmap raised no message and the junk
        // file raised one.
        EXPECT_EQ(ui.BoxTexts.size(), 1);
        EXPECT_EQ(f->Picture().size(), QSize(20, 10));
        f->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(TDQTemplNewForm().Execute(description, picture));
    EXPECT_EQ(description, (QStringList{QStringLiteral("运单模板"), QStringLiteral("second")}));
    // Checks that the caller's image was filled from the browsed file, by its colour and not just
    // its size.
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 200));

    RepDlgWhenShown<TDQTemplNewForm>([](TDQTemplNewForm *f) {
        f->DescriptionEdit()->setPlainText(QStringLiteral("ignored"));
        f->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    description = {QStringLiteral("kept")};
    EXPECT_FALSE(TDQTemplNewForm().Execute(description, picture));
    EXPECT_EQ(description, QStringList{QStringLiteral("kept")});
}

// Every entry of the field chooser shows whole at the dialog font, the
// longest system variable among them, and both buttons lie inside.
TEST(ReportDialogs, FieldChooserTextsFit)
{
    TDQReport report;
    TDQFieldsForm form(report.Dictionary(), QString());
    form.show();
    // Lets the layout settle after show(), since the viewport width and button positions are
    // measured below.
    QCoreApplication::processEvents();
    // The system variables are the last entry in the data set list, after any real data sets.
    const int system = form.DataSetList()->count() - 1;
    form.DataSetList()->setCurrentRow(system);
    // At least ten entries are needed because item(9) is read below. An assertion stops the test
    // here instead of letting it use a null item.
    ASSERT_GT(form.FieldList()->count(), 9);
    const QFontMetrics fm(form.FieldList()->font());
    for (int i = 0; i < form.FieldList()->count(); ++i) {
        const QString text = form.FieldList()->item(i)->text();
        // The 24 pixels are room kept beside the text, so an entry that only just fits its width
        // counts as too wide.
        EXPECT_LE(fm.horizontalAdvance(text) + 24, form.FieldList()->viewport()->width()) << text.toStdString();
    }
    EXPECT_EQ(form.FieldList()->item(9)->text(), QString::fromUtf8("总页数(需要选择'两遍报表')"));
    for (QPushButton *b : form.findChildren<QPushButton *>())
        EXPECT_TRUE(form.rect().contains(b->geometry())) << b->text().toStdString();
}

// The library's about box: captioned from the Help menu's entry, its name,
// file version and credits, closed by OK.
TEST(ReportDialogs, AboutBoxShowsTheLibrary)
{
    TDQFormAbout box;
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("关于"));
    EXPECT_TRUE(box.VersionLabel()->text().contains(QString::number(DQReportFileVersion)));
    // Queued before exec(), which blocks until OK closes the box. The labels are measured after
    // that, once the box has been shown and laid out.
    RepDlgWhenShown<TDQFormAbout>([](TDQFormAbout *f) { f->OkButton()->click(); });
    EXPECT_EQ(box.exec(), int(mrOk));
    for (QLabel *l : {box.TitleLabel(), box.VersionLabel(), box.CreditsLabel()})
        EXPECT_TRUE(box.rect().contains(l->geometry())) << l->text().toStdString();
}

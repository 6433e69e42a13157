#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/StringTable.h"
#include "platform/widgets/DQForm.h"
#include "tests/support/FakeUi.h"

TEST(UiServices, FakesAnswerAndTheQtServicesComeBack)
{
    const TDQUiServices before = DQUi();
    {
        TFakeUi fake;
        fake.BoxAnswer = mrYes;
        EXPECT_EQ(DQMessageBox("确定删除？", "", mtConfirmation, mbYes | mbNo), mrYes);
        EXPECT_EQ(fake.BoxTexts, QStringList{"确定删除？"});
        DQProcessMessages();
        DQBeep();
        EXPECT_EQ(fake.Pumps, 1);
        EXPECT_EQ(fake.Beeps, 1);
        DQUi().Clipboard->SetData("application/x-test", "ab");
        EXPECT_TRUE(DQUi().Clipboard->HasFormat("application/x-test"));
        QString name = "a.dqf";
        EXPECT_FALSE(DQUi().FileDialogs->OpenFile(nullptr, "", "", name));
        EXPECT_EQ(name, "a.dqf"); // a cancelled dialog leaves the name alone
    }
    EXPECT_EQ(DQUi().MessageBoxes, before.MessageBoxes);
    EXPECT_EQ(DQUi().EventPump, before.EventPump);
    // A null service puts the Qt one back, never leaves a hole.
    IDQEventPump *qtPump = DQUi().EventPump;
    DQSetEventPump(nullptr);
    EXPECT_EQ(DQUi().EventPump, qtPump);
}

TEST(DQForm, DialogFontComesFromTheStringTable)
{
    TDQForm form;
    EXPECT_EQ(form.font().family(), DQLoadStr(47444));
    EXPECT_EQ(form.font().pointSize(), DQLoadStr(47445).toInt());
    EXPECT_EQ(DQDialogFontCharset(), 134);
}

TEST(DQForm, RecaptionsControlsByIdentifier)
{
    TDQForm form;
    auto *ok = new QPushButton("OK", &form);
    auto *label = new QLabel("x", &form);
    auto *group = new QGroupBox("g", &form);
    auto *check = new QCheckBox("c", &form);
    form.Localize({{ok, "Caption", DQStrOK},
                   {&form, "Caption", DQStrCancel},
                   {label, "Caption", 47229},
                   {group, "Caption", 47230},
                   {check, "Hint", 45878},
                   {check, "Caption", 1}}); // no such text: keeps its caption
    EXPECT_EQ(ok->text(), "确认");
    EXPECT_EQ(form.windowTitle(), "取消");
    EXPECT_EQ(label->text(), "透明");
    EXPECT_EQ(group->title(), "其它...");
    EXPECT_EQ(check->toolTip(), "自动");
    EXPECT_EQ(check->text(), "c");
    // Unknown properties and objects without a caption are left alone.
    EXPECT_FALSE(DQSetStrProp(ok, "NoSuchProperty", DQStrOK));
    EXPECT_FALSE(DQSetStrProp(nullptr, "Caption", DQStrOK));
}

namespace {

// Runs `act` on the modal window once its own event loop has started.
void WhenModalOpens(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act] {
        if (QWidget *w = QApplication::activeModalWidget())
            act(w);
    });
}

// A box's button by the name of its answer ("Yes", "NoToAll", "Help"...).
QAbstractButton *Button(QMessageBox *Box, const char *Name)
{
    QAbstractButton *b = Box->findChild<QAbstractButton *>(QLatin1String(Name));
    EXPECT_NE(b, nullptr) << Name;
    return b;
}

} // namespace

// The buttons stand left to right in the platform's order whatever order
// the style lays out its roles in; Escape gives Cancel, else No, else the
// only button; Enter gives OK, else Yes, else Retry.
TEST(UiServices, QtMessageBoxButtonsStandInThePlatformsOrder)
{
    const struct
    {
        int Buttons;
        const char *Order;
        TModalResult Escape, Enter;
    } cases[] = {
        {mbYes | mbNo, "Yes No", mrNo, mrYes},
        {mbYes | mbNo | mbCancel, "Yes No Cancel", mrCancel, mrYes},
        {mbOK | mbCancel | mbHelp, "OK Cancel Help", mrCancel, mrOk},
        // No button answers Escape: the box stays until one is pressed.
        {mbAbort | mbRetry | mbIgnore, "Abort Retry Ignore", mrAbort, mrRetry},
        {mbYesToAll | mbNoToAll | mbAll | mbNo | mbYes, "Yes No All NoToAll YesToAll", mrNo, mrYes},
        {mbOK, "OK", mrOk, mrOk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Order);
        for (const bool escape : {true, false}) {
            QStringList order;
            WhenModalOpens([&order, escape](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                ASSERT_NE(box, nullptr);
                QList<QAbstractButton *> buttons = box->buttons();
                std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
                    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
                });
                for (QAbstractButton *b : buttons)
                    order << b->objectName();
                QKeyEvent key(QEvent::KeyPress, escape ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &key);
                // A box that takes no key goes with its first button.
                if (box->isVisible())
                    buttons.constFirst()->click();
            });
            const TModalResult result = DQMessageBox(QStringLiteral("m"), QStringLiteral("c"), mtConfirmation, c.Buttons);
            EXPECT_EQ(order.join(u' ').toStdString(), c.Order);
            EXPECT_EQ(result, escape ? c.Escape : c.Enter) << (escape ? "Escape" : "Enter");
        }
    }
}

TEST(UiServices, QtMessageBoxOffersAllBesideYesAndNo)
{
    // The box's own "全部" button answers mrAll; the standard ones keep theirs.
    WhenModalOpens([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        EXPECT_EQ(box->buttons().size(), 3);
        EXPECT_TRUE(texts.contains("全部")) << texts.join('|').toStdString();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "全部")
                b->click();
    });
    EXPECT_EQ(DQMessageBox("替换全部？", "", mtConfirmation, mbYes | mbNo | mbAll), mrAll);
    WhenModalOpens([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        Button(box, "No")->click();
    });
    EXPECT_EQ(DQMessageBox("替换？", "", mtConfirmation, mbYes | mbNo | mbAll), mrNo);
}

// Yes to all, No to all and Help show; Help leaves the box open; a box
// placed at a point opens there.
TEST(UiServices, QtMessageBoxShowsEveryButtonAndItsPlace)
{
    bool stayedOpen = false;
    QPoint where;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        where = box->pos();
        for (const char *b : {"YesToAll", "NoToAll", "Help"})
            EXPECT_NE(box->findChild<QAbstractButton *>(QLatin1String(b)), nullptr) << b;
        Button(box, "Help")->click();
        QTimer::singleShot(0, [&stayedOpen, box] {
            stayedOpen = QApplication::activeModalWidget() == box && box->isVisible();
            Button(box, "YesToAll")->click();
        });
    });
    EXPECT_EQ(DQUi().MessageBoxes->MessageBoxAt(nullptr, "全部替换？", "c", mtConfirmation,
                                                mbYesToAll | mbNoToAll | mbHelp, QPoint(40, 30)),
              mrYesToAll);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(where, QPoint(40, 30));
    WhenModalOpens([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        Button(box, "NoToAll")->click();
    });
    EXPECT_EQ(DQMessageBox("替换？", "", mtConfirmation, mbNoToAll | mbYes), mrNoToAll);
}

// The file dialog for several files gives every file chosen.
TEST(UiServices, QtFileDialogReturnsEveryChosenFile)
{
    QTemporaryDir dir;
    for (const char *name : {"a.dqf", "b.dqf", "c.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WhenModalOpens([&dir](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("\"a.dqf\" \"b.dqf\""));
        static_cast<QDialog *>(dialog)->accept();
    });
    QStringList names{dir.filePath(QStringLiteral("a.dqf"))};
    ASSERT_TRUE(DQUi().FileDialogs->OpenFiles(nullptr, "t", "报表 (*.dqf)", names));
    EXPECT_EQ(names, (QStringList{dir.filePath(QStringLiteral("a.dqf")), dir.filePath(QStringLiteral("b.dqf"))}));
}

TEST(UiServices, QtFontDialogChangesNameSizeAndStyleOnly)
{
    TFont font;
    font.SetColor(clRed);
    font.SetCharset(GB2312_CHARSET);
    bool bold = false;
    WhenModalOpens([&bold](QWidget *w) {
        auto *dialog = qobject_cast<QFontDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->currentFont();
        f.setPointSize(14);
        f.setBold(true);
        f.setUnderline(true);
        dialog->setCurrentFont(f);
        // Whether bold takes depends on the faces installed: take what the
        // dialog made of it.
        bold = dialog->currentFont().bold();
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(DQUi().FontDialog->ChooseFont(nullptr, font));
    // The family was left as it was: the font keeps its name.
    EXPECT_EQ(font.Name(), QStringLiteral("宋体"));
    EXPECT_EQ(font.Size(), 14);
    EXPECT_EQ(font.Style().Contains(fsBold), bold);
    EXPECT_TRUE(font.Style().Contains(fsUnderline));
    EXPECT_FALSE(font.Style().Contains(fsItalic));
    EXPECT_EQ(font.Color(), clRed);
    EXPECT_EQ(font.Charset(), GB2312_CHARSET);

    // Cancelled: nothing changes.
    WhenModalOpens([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(DQUi().FontDialog->ChooseFont(nullptr, font));
    EXPECT_EQ(font.Name(), QStringLiteral("宋体"));
    EXPECT_EQ(font.Size(), 14);
}

// A font this machine lacks shows in the dialog as the family drawn in its
// place; confirmed with only its size changed it keeps its own name, and
// takes another only when the user picks another family.
TEST(UiServices, QtFontDialogKeepsAMissingFamilysName)
{
    const QString missing = QStringLiteral("Dovetail Missing Face");
    TFont font;
    font.SetName(missing);
    font.SetSize(10);
    QString shown;
    WhenModalOpens([&shown](QWidget *w) {
        auto *dialog = qobject_cast<QFontDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->currentFont();
        shown = f.family();
        f.setPointSize(12);
        dialog->setCurrentFont(f);
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(DQUi().FontDialog->ChooseFont(nullptr, font));
    ASSERT_NE(shown, missing);
    EXPECT_EQ(font.Name(), missing);
    EXPECT_EQ(font.Size(), 12);

    // Another family picked: that family's name.
    QString picked;
    WhenModalOpens([&picked, &shown](QWidget *w) {
        auto *dialog = qobject_cast<QFontDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        for (const QString &family : QFontDatabase::families())
            if (family.compare(shown, Qt::CaseInsensitive) != 0) {
                QFont f = dialog->currentFont();
                f.setFamily(family);
                dialog->setCurrentFont(f);
                if (dialog->currentFont().family().compare(shown, Qt::CaseInsensitive) != 0)
                    break;
            }
        picked = dialog->currentFont().family();
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(DQUi().FontDialog->ChooseFont(nullptr, font));
    // The setup installs several families, so the dialog always has another.
    ASSERT_NE(picked.compare(shown, Qt::CaseInsensitive), 0) << "no other font family to pick";
    EXPECT_EQ(font.Name(), picked);
}

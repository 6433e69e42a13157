// The designer window's text, frame, alignment and size bars over a
// session: what they show for the selection, one undo step per control
// used, the frame-line buttons toggling; the band-type chooser window; and
// band questions answered by played events.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "platform/core/StringTable.h"
#include "platform/widgets/DockToolbar.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/BandChooserDialog.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/FormatToolbars.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/PageMenus.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/engine/StdFunctions.h"
#include "report/model/MemoView.h"
#include "report/model/Units.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"
#include "tools/dqtool/DesignerCommands.h"

// Drives the designer window's format bars, band chooser, page menus and right-click popup as a
// user would, then compares what they show with what the report objects hold. The fixture puts two
// differing memos on a page, opens the window and keeps a pointer to its bars. Tests select
// objects by name, click or play event lines, and read back both the control and the object. Menu
// state is generally read after a Refresh. The lock tests also create designer components, which
// the menus find without being handed them. Two tests need no fixture and build the chooser dialog
// directly.
class DesignerFormatWindow : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        // The order matters: the page must exist before memos are put on it, and the window must
        // be open before its bars can be fetched.
        MakeReport(600, 500);
        Memo1 = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo1"), 10, 10, 30, 6);
        Memo2 = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo2"), 25, 30, 20, 6);
        // Memo1 gets a look of its own, so that a bar showing its italic or its top line cannot be
        // showing Memo2 or nothing.
        Memo1->Font()->SetName(QStringLiteral("Arial"));
        Memo1->Font()->SetStyle(TFontStyles{fsItalic});
        Memo1->FTopFrame->SetVisible(true);
        // Frame widths are stored in thousandths of a millimetre: 2 screen pixels at 96 to the
        // inch come to about 529.
        Memo1->FTopFrame->FmmWidth = DQToMMThousandths(2, dqutScreenPixels);
        OpenDesigner(1000, 760, 2);
        Bars = Form->FormatToolbars();
    }
    // Selects exactly the named objects, then has the session update its controls, so a test can
    // read the bars right after. An empty list leaves nothing selected.
    void SelectNames(const QStringList &Names)
    {
        Session->SelectByNames(Names);
        Session->EnableControls();
    }
    QWidget *TextButton(const char *Name) const { return Bars->TextBar()->ButtonWidget(QLatin1String(Name)); }
    QWidget *FrameButton(const char *Name) const { return Bars->FrameBar()->ButtonWidget(QLatin1String(Name)); }
    // Reads the button's pressed state from the bar and not from the memo, so tests can check that
    // the two agree.
    bool TextDown(const char *Name) const { return Bars->TextBar()->IsDown(QLatin1String(Name)); }
    bool FrameDown(const char *Name) const { return Bars->FrameBar()->IsDown(QLatin1String(Name)); }

    TDQMemoView *Memo1 = nullptr, *Memo2 = nullptr;
    TDQFormatToolbars *Bars = nullptr;
};

TEST_F(DesignerFormatWindow, BarsShowTheSelectedMemo)
{
    ASSERT_NE(Bars, nullptr);
    EXPECT_FALSE(Bars->TextBar()->FontBox()->isEnabled());
    SelectNames({QStringLiteral("Memo1")});
    EXPECT_TRUE(Bars->TextBar()->FontBox()->isEnabled());
    EXPECT_EQ(Bars->TextBar()->FontBox()->currentText(), QStringLiteral("Arial"));
    EXPECT_TRUE(TextDown("btnFontItalic"));
    EXPECT_FALSE(TextDown("btnFontBold"));
    EXPECT_TRUE(TextDown("btnHLeft"));
    EXPECT_TRUE(FrameDown("btnFrameTop"));
    EXPECT_FALSE(FrameDown("btnFrameLeft"));
    // The stored millimetre width is turned back into pixels for display: about 529 thousandths
    // must read as 2 again.
    EXPECT_EQ(Bars->FrameBar()->WidthBox()->currentText(), QStringLiteral("2"));
    // Lining up left edges takes a second object, so one memo leaves that button off, while
    // btnAlignHWCenter already works with one.
    EXPECT_FALSE(Bars->AlignBar()->ButtonWidget(QStringLiteral("btnAlignLeft"))->isEnabled());
    EXPECT_TRUE(Bars->AlignBar()->ButtonWidget(QStringLiteral("btnAlignHWCenter"))->isEnabled());

    // Two objects: the frame bar shows all up and width 1.
    SelectNames({QStringLiteral("Memo1"), QStringLiteral("Memo2")});
    // Memo1 still has its visible top line of 2 pixels here, so with two objects the bar is no
    // longer a readout of Memo1.
    EXPECT_FALSE(FrameDown("btnFrameTop"));
    EXPECT_EQ(Bars->FrameBar()->WidthBox()->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(Bars->AlignBar()->ButtonWidget(QStringLiteral("btnAlignLeft"))->isEnabled());
    EXPECT_TRUE(Bars->SizeBar()->ButtonWidget(QStringLiteral("btnSetWidthToMin"))->isEnabled());
}

TEST_F(DesignerFormatWindow, ControlsApplyToTheSelectionAsOneStepEach)
{
    SelectNames({QStringLiteral("Memo2")});
    // Every later count is measured from this one, so steps made before the first click do not
    // matter.
    const int undo = Session->History().UndoCount();
    QTest::mouseClick(TextButton("btnFontBold"), Qt::LeftButton);
    EXPECT_TRUE(Memo2->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(Memo1->Font()->Style().Contains(fsBold));
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);

    QComboBox *width = Bars->FrameBar()->WidthBox();
    // Setting the text and pressing Return must together make one undo step, not one each.
    width->setEditText(QStringLiteral("3"));
    QTest::keyClick(width->lineEdit(), Qt::Key_Return);
    // The width reaches the left line although that line is still hidden; the button clicks
    // further down are what show it. 3 pixels are about 794 thousandths.
    EXPECT_EQ(Memo2->FLeftFrame->FmmWidth, DQToMMThousandths(3, dqutScreenPixels));
    EXPECT_EQ(Session->History().UndoCount(), undo + 2);

    // A typed font name in other letter case takes the listed name.
    QComboBox *font = Bars->TextBar()->FontBox();
    const int arial = font->findText(QStringLiteral("Arial"));
    // findText gives -1 when the list has no such entry; the letter-case check would then have
    // nothing to match, so the test stops here.
    ASSERT_GE(arial, 0);
    font->setEditText(QStringLiteral("arial"));
    QTest::keyClick(font->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Memo2->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(Session->History().UndoCount(), undo + 3);

    // A frame-line button clicked twice is up again, and so is the line.
    QWidget *left = FrameButton("btnFrameLeft");
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_TRUE(FrameDown("btnFrameLeft"));
    EXPECT_TRUE(Memo2->FLeftFrame->Visible());
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_FALSE(FrameDown("btnFrameLeft"));
    EXPECT_FALSE(Memo2->FLeftFrame->Visible());

    // The alignment bar: left edges to the first selected.
    SelectNames({QStringLiteral("Memo1"), QStringLiteral("Memo2")});
    // Makes Memo1 the object the others line up with: Memo2 goes from left edge 25 to Memo1's 10.
    Session->Selection().SetFirst(Memo1);
    QTest::mouseClick(Bars->AlignBar()->ButtonWidget(QStringLiteral("btnAlignLeft")), Qt::LeftButton);
    EXPECT_EQ(Memo2->FmmLeft, Memo1->FmmLeft);
}

TEST(BandChooserWindow, OffersWhatThePageMayTake)
{
    // The callback returns true for the page header alone, and that kind comes out disabled.
    const TDQBandChoice header = DQBandChoicesOf(false, [](int t) { return t == dqbtPageHeader; });
    TDQBandTypesForm form(header);
    ASSERT_NE(form.KindButton(dqbtPageHeader), nullptr);
    EXPECT_FALSE(form.KindButton(dqbtPageHeader)->isEnabled());
    EXPECT_TRUE(form.KindButton(dqbtReportTitle)->isChecked());
    EXPECT_EQ(form.SelectedTyp(), int(dqbtReportTitle));
    // The cross-tab kinds stand in their own group.
    EXPECT_NE(form.KindButton(dqbtCrossHeader)->parentWidget(), form.KindButton(dqbtHeader)->parentWidget());

    // With true as the first argument the report title is disabled although the callback rules
    // nothing out, so the preselected kind moves on to dqbtHeader.
    const TDQBandChoice sub = DQBandChoicesOf(true, [](int) { return false; });
    TDQBandTypesForm subForm(sub);
    EXPECT_FALSE(subForm.KindButton(dqbtReportTitle)->isEnabled());
    EXPECT_EQ(subForm.SelectedTyp(), int(dqbtHeader));
    QTest::mouseClick(subForm.KindButton(dqbtMasterData), Qt::LeftButton);
    EXPECT_EQ(subForm.SelectedTyp(), int(dqbtMasterData));
    // A single click only chooses a kind; a double click chooses it and also accepts the dialog,
    // which result() shows without exec() having run.
    QTest::mouseDClick(subForm.KindButton(dqbtGroupHeader), Qt::LeftButton);
    EXPECT_EQ(subForm.result(), int(QDialog::Accepted));
    EXPECT_EQ(subForm.SelectedTyp(), int(dqbtGroupHeader));
}

// The band-type chooser the tool grabs is the one the program shows: its
// band names loaded, so the radio buttons carry labels and the dialog is
// as wide as they need.
TEST(ReportDialogTool, BandTypeChooserIsGrabbedAsTheProgramShowsIt)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    // The folder is removed when dir goes out of scope, so dir must outlive the loading of the
    // picture.
    QTemporaryDir dir;
    const QString grab = dir.filePath(QStringLiteral("b.png"));
    const ToolRun run =
        RunTool({"editor", "band-type", DQFixturePath(QStringLiteral("dqf/waybill.dqf")), "--grab", grab});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QImage image(grab);
    // QImage is null for a missing or unreadable file, which an exit code of 0 alone would not
    // reveal.
    ASSERT_FALSE(image.isNull());

    // Comes before the form is built, so the band names are loaded for its labels.
    DQLocalizeGlobals();
    TDQBandTypesForm form(DQBandChoicesOf(false, [](int) { return false; }));
    // Showing the form and running the pending events settles the layout; the widths measured
    // below mean little before that.
    form.show();
    QCoreApplication::processEvents();
    // Every label and both buttons whole, inside the window.
    for (QRadioButton *b : form.findChildren<QRadioButton *>()) {
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
        // sizeHint is the width the label asks for; a narrower button would cut its text.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    const QList<QPushButton *> buttons = form.findChildren<QPushButton *>();
    EXPECT_EQ(buttons.size(), 2);
    for (QPushButton *b : buttons) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // mapTo gives the button's corner in the form's coordinates, whereas its own position is
        // relative to its direct parent.
        EXPECT_TRUE(form.rect().contains(QRect(b->mapTo(&form, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    }
    EXPECT_GE(image.width(), form.width());
    EXPECT_GE(image.height(), form.height());
}

TEST_F(DesignerFormatWindow, PlayedEventsAnswerTheBandQuestion)
{
    QString error;
    // The answer is played first because the click raises the question and looks for an answer
    // already waiting.
    for (const char *line : {"answer band GroupHeader", "tool Band", "click 20 200"})
        ASSERT_TRUE(DQPlayDesignerEvent(Form, QString::fromLatin1(line), error)) << line << ": " << qPrintable(error);
    TDQCustomBandView *band = nullptr;
    for (TDQView *v : Page->PageObjects())
        if (auto *b = dynamic_cast<TDQCustomBandView *>(v))
            band = b;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BandType(), dqbtGroupHeader);
    // Without an answer left the question is cancelled.
    const qsizetype count = Page->PageObjects().size();
    // The first click used up the only answer. Both events still succeed; only the object count
    // shows that no band was added.
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("tool Band"), error));
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("click 20 300"), error));
    EXPECT_EQ(Page->PageObjects().size(), count);
    // An unknown band kind or palette group makes the event fail instead of being passed over.
    EXPECT_FALSE(DQPlayDesignerEvent(Form, QStringLiteral("answer band Nothing"), error));
    EXPECT_FALSE(DQPlayDesignerEvent(Form, QStringLiteral("popup NoGroup"), error));
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("popup Shape"), error)) << qPrintable(error);
}

TEST_F(DesignerFormatWindow, EditAndToolsMenusFollowThePage)
{
    TDQPageMenus *menus = Form->PageMenus();
    ASSERT_NE(menus, nullptr);
    // The menus are made of the kit's menu items, the Edit menu's
    // separators too.
    QAction *del = menus->Item(QStringLiteral("padDelete"));
    // A failed cast and a missing item both give null, so this also guards the use of del below.
    ASSERT_NE(dynamic_cast<TDQMenuItem *>(del), nullptr);
    EXPECT_NE(dynamic_cast<TDQMenuItem *>(menus->Item(QStringLiteral("itmInspector"))), nullptr);
    // Finds the Edit menu through the objects the action was added to. value(0) gives null for an
    // empty list, which the next check catches.
    auto *edit = qobject_cast<QMenu *>(del->associatedObjects().value(0));
    ASSERT_NE(edit, nullptr);
    int separators = 0;
    for (QAction *a : edit->actions())
        separators += a->isSeparator() && dynamic_cast<TDQSeparatorMenuItem *>(a) ? 1 : 0;
    EXPECT_GT(separators, 0);
    // The separators show their line and nothing beside it.
    edit->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QImage shown = edit->grab().toImage();
    edit->hide();
    for (QAction *a : edit->actions()) {
        if (!a->isSeparator())
            continue;
        // The row is in menu coordinates and serves directly as pixel positions, which holds while
        // the grab has one pixel per unit.
        const QRect row = edit->actionGeometry(a);
        // Counts dark pixels in the row's first 20 columns: black text (grey 0) counts, a pale
        // line of grey 160 does not.
        int ink = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.left() + 20; ++x)
                ink += qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
        EXPECT_EQ(ink, 0) << "beside the separator at " << row.top();
    }
    SelectNames({});
    EXPECT_FALSE(menus->Item(QStringLiteral("padBringtoFront"))->isEnabled());
    EXPECT_FALSE(menus->Item(QStringLiteral("padDelete"))->isEnabled());
    EXPECT_TRUE(menus->Item(QStringLiteral("padEditReplace"))->isEnabled()) << "find needs no selection";
    SelectNames({QStringLiteral("Memo1")});
    EXPECT_TRUE(menus->Item(QStringLiteral("padBringtoFront"))->isEnabled());
    EXPECT_TRUE(menus->Item(QStringLiteral("padEdit"))->isEnabled());
    // trigger() does nothing on a disabled action, so this relies on the selection made above.
    menus->Item(QStringLiteral("padDelete"))->trigger();
    // Only the pointer's value is compared; Memo1 must not be dereferenced after the delete.
    EXPECT_FALSE(Page->PageObjects().contains(Memo1));

    // The text bar's and the extra-tools bar's (工具箱) switches hide and
    // show them.
    const std::pair<const char *, QWidget *> switches[] = {{"itmTextBar", Bars->TextBar()->parentWidget()},
                                                           {"itmToolbox", Form->AddinBar()}};
    for (const auto &[name, bar] : switches) {
        SCOPED_TRACE(name);
        QAction *item = menus->Item(QString::fromLatin1(name));
        menus->Refresh();
        // A disabled item would ignore both triggers, so the rest of the round would prove
        // nothing.
        ASSERT_TRUE(item->isEnabled());
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        // isHidden() reports the bar's own hidden state, whatever its parents' visibility.
        EXPECT_TRUE(bar->isHidden());
        item->trigger();
        EXPECT_FALSE(bar->isHidden());
    }
    // The insert-fields window's switch: there, its window shown the first
    // time and unchecked once it is hidden.
    EXPECT_TRUE(menus->Item(QStringLiteral("itmInsertFields"))->isEnabled());
    EXPECT_TRUE(menus->Item(QStringLiteral("itmInsertFields"))->isChecked());
    Form->InsFieldsWindow()->hide();
    menus->Refresh();
    EXPECT_FALSE(menus->Item(QStringLiteral("itmInsertFields"))->isChecked());
}

TEST_F(DesignerFormatWindow, LockingObjectsKeepsWhatTheComponentForbids)
{
    TDQPageMenus *menus = Form->PageMenus();
    TDQDesigner comp;
    // The argument says whether objects may be moved: false locks them, true unlocks them.
    menus->LockObjects(false);
    EXPECT_TRUE(comp.DesignerRestrictions().Contains(dqdrDontMoveObj));
    EXPECT_TRUE(menus->Item(QStringLiteral("itmEditLockControls"))->isChecked());
    menus->LockObjects(true);
    EXPECT_FALSE(comp.DesignerRestrictions().Contains(dqdrDontMoveObj));

    // A component that forbids moving by itself: the item changes nothing.
    comp.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontMoveObj});
    // These menus are made after the restriction is set, so they meet it as the component's own
    // and not as a lock of theirs.
    TDQPageMenus imposed(Form, Session.get(), Bars);
    imposed.LockObjects(true);
    EXPECT_EQ(comp.DesignerRestrictions(), TDQDesignerRestrictions{dqdrDontMoveObj});
    EXPECT_TRUE(imposed.Item(QStringLiteral("itmEditLockControls"))->isChecked());
}

TEST_F(DesignerFormatWindow, LockingReadsAComponentMadeAfterTheWindow)
{
    // The window's menus are built before the application's designer
    // component exists; the item must still lock and unlock, and leave a
    // component that forbids moving or sizing by itself as it is.
    struct TCase
    {
        const char *Name;
        TDQDesignerRestrictions Own;
        TDQDesignerRestrictions Locked;
    };
    // In the first row locking adds both moving and sizing to what was forbidden. In the others
    // one of the two is already forbidden, and the missing one must not be added.
    const TCase cases[] = {
        {"nothing forbidden: the item locks", {dqdrDontCreateObj},
         {dqdrDontCreateObj, dqdrDontMoveObj, dqdrDontSizeObj}},
        {"moving forbidden: unchanged", {dqdrDontMoveObj}, {dqdrDontMoveObj}},
        {"sizing forbidden: unchanged", {dqdrDontSizeObj, dqdrDontDeletePage}, {dqdrDontSizeObj, dqdrDontDeletePage}},
    };
    TDQPageMenus *menus = Form->PageMenus();
    QAction *lock = menus->Item(QStringLiteral("itmEditLockControls"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new component, while the menus stay the same throughout.
        auto comp = std::make_unique<TDQDesigner>();
        comp->SetDesignerRestrictions(c.Own);
        // Lets the menus read the component's own restrictions before the trigger can add to them.
        menus->Refresh();
        lock->trigger();
        EXPECT_EQ(comp->DesignerRestrictions(), c.Locked);
        menus->Refresh();
        EXPECT_TRUE(lock->isChecked());
        lock->trigger();
        menus->Refresh();
        // Unlocking gives back what the component had, never less.
        EXPECT_EQ(comp->DesignerRestrictions(), c.Own);
    }
}

TEST_F(DesignerFormatWindow, LockingReadsAComponentMadeWhereAGoneOneWas)
{
    // What a component forbids itself is read once per component: one that
    // goes, and a new one made after it (often at the same address), are
    // told apart.
    TDQPageMenus *menus = Form->PageMenus();
    QAction *lock = menus->Item(QStringLiteral("itmEditLockControls"));
    auto comp = std::make_unique<TDQDesigner>();
    comp->SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontMoveObj});
    menus->Refresh();
    lock->trigger();
    EXPECT_EQ(comp->DesignerRestrictions(), TDQDesignerRestrictions{dqdrDontMoveObj});
    // Destroys the old component before the new one is made. Assigning directly would build the
    // new one while the old still lived, so the address could not be reused.
    comp.reset();
    comp = std::make_unique<TDQDesigner>();
    menus->Refresh();
    // The first component's ban on moving must not carry over to the second, which forbids
    // nothing.
    EXPECT_FALSE(lock->isChecked());
    lock->trigger();
    EXPECT_EQ(comp->DesignerRestrictions(), (TDQDesignerRestrictions{dqdrDontMoveObj, dqdrDontSizeObj}));
    menus->Refresh();
    lock->trigger();
    // Had the old ban been taken for the new component's own, dqdrDontMoveObj would remain here.
    EXPECT_EQ(comp->DesignerRestrictions(), TDQDesignerRestrictions{});
}

TEST_F(DesignerFormatWindow, RightClickOpensThePagePopup)
{
    QString error;
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("rightclick 5 5"), error)) << qPrintable(error);
    QMenu *popup = Form->PageMenus()->PopupMenu();
    ASSERT_NE(popup, nullptr);
    // Captions are cut at the tab, since a menu text may carry its shortcut after one:
    // "Copy\tCtrl+C" gives "Copy".
    QStringList captions;
    for (QAction *a : popup->actions())
        if (!a->isSeparator())
            captions << a->text().section(u'\t', 0, 0);
    // Stops a short or empty list before first() and last() are called on it.
    ASSERT_GE(captions.size(), 8);
    EXPECT_EQ(captions.first(), DQLoadStr(45148));
    EXPECT_EQ(captions.last(), DQLoadStr(45211));
    // The popup is still open after the played event, so it is closed before the fixture is torn
    // down.
    popup->hide();
}

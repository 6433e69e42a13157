// The whole road a clerk takes with the waybill template: the template
// window's design button opens the real designer on it, a field and the
// banner line are dragged with the mouse on the workspace, properties are
// typed into the object inspector's rows, the designer's save button writes
// the working folder's template and the window is closed; the print action
// then prints the waybill from that file. The fields take their places from
// the courier template, the banner where it was dragged; what was typed in
// the inspector reaches the printed page.
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <optional>

#include "app/DataModule.h"
#include "app/TemplateWindow.h"
#include "app/WaybillRender.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/MemoView.h"
#include "report/model/Units.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DesignerHost.h"
#include "tests/support/FakeUi.h"

namespace {

// A memo's place and size as stored, in thousandths of a millimetre.
QRect StoredBounds(const TDQView *view)
{
    return QRect(view->FmmLeft, view->FmmTop, view->FmmWidth, view->FmmHeight);
}

int32_t ScreenToStored(int pixels)
{
    return DQToMMThousandths(pixels, dqutScreenPixels);
}

// What the clerk's printer received and what the printed page held.
class TRoadPrintingPreview : public IWaybillPreview
{
public:
    void ShowWaybill(TDQReport &report) override
    {
        BuildWaybillPreparedPage(report);
        Dump = DQDumpEndPages(&report);
        TDQEndPage *page = report.EndPages()->Count() > 0 ? report.EndPages()->Pages(0) : nullptr;
        if (page) {
            page->StreamToObjects(&report, false);
            for (TDQView *view : page->CachePage()->Objects())
                if (auto *memo = dynamic_cast<TDQCustomMemoView *>(view)) {
                    FontSizes[memo->GetName()] = memo->Font()->Size();
                    Looks[memo->GetName()] = Look(memo);
                }
            page->RemoveCachePage();
        }
        Printed = report.PrintPreparedReport(QString(), 1, dqppAll, false);
    }
    void Notice(const QString &message) override { Notices << message; }

    // The prepared page's line of an object, empty when it is not there.
    QString Line(const QString &name) const
    {
        for (const QString &line : Dump)
            if (line.contains(QStringLiteral(" Name=%1 ").arg(name)))
                return line;
        return QString();
    }
    // A text object's alignment and top frame as "HAlign/TopFrame".
    static QString Look(TDQCustomMemoView *memo)
    {
        return QStringLiteral("%1/%2").arg(int(memo->HAlign())).arg(memo->FTopFrame->Visible());
    }
    QStringList Dump;
    std::map<QString, int> FontSizes;
    std::map<QString, QString> Looks;
    bool Printed = false;
    QStringList Notices;
};

class WaybillDesignRoad : public AppFormsFixture
{
protected:
    void SetUp() override
    {
        MakeDatabase([](TAppDatabase &db) {
            db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
            db.SaveTemplate(1, SampleTemplate(210, 120));
        });
        ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
        StartAndLogin();
        FWin = AppForms().templateWindow;
        FWin->show();
        WaitForTree();
        FWin->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FWin->templateTree, 1));
        ASSERT_TRUE(FWin->HasPicture());
        FDesigner.emplace(DQWindowHostWithDesigner());
    }
    void TearDown() override
    {
        FDesigner.reset();
        AppFormsFixture::TearDown();
    }

    // Runs `steps` inside the designer the design button opens, then closes
    // it by its window's close button as a user does.
    void DesignWith(const std::function<void(TDQDesignSession &, TDQDesignerForm &)> &steps)
    {
        bool ran = false;
        // Goes with this call when the button opened no designer.
        QTimer opened;
        opened.setSingleShot(true);
        QObject::connect(&opened, &QTimer::timeout, [&] {
            auto *session = dynamic_cast<TDQDesignSession *>(DQDesigner);
            auto *form = session ? dynamic_cast<TDQDesignerForm *>(session->Window()) : nullptr;
            if (!form)
                return;
            ran = true;
            steps(*session, *form);
            form->close();
            // A close refused (an unsaved-changes question answered Cancel)
            // must not leave the test waiting for a user.
            if (DQDesigner)
                form->CloseWindow(2);
        });
        opened.start(0);
        FWin->designButton->click();
        EXPECT_TRUE(ran) << "the design button opened no designer window";
        EXPECT_EQ(DQDesigner, nullptr);
    }

    static TDQWorkSpace *Workspace(TDQDesignerForm &form) { return form.PageView()->WorkSpace(); }

    static void Mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    }

    // A press on the workspace at `from`, the pointer moved to `to` in
    // small steps with the button held, the release there.
    static void DragOnWorkspace(TDQDesignerForm &form, QPoint from, QPoint to)
    {
        TDQWorkSpace *ws = Workspace(form);
        Mouse(ws, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        Mouse(ws, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        constexpr int steps = 10;
        for (int i = 1; i <= steps; ++i)
            Mouse(ws, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
        Mouse(ws, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }

    static void ClickOnWorkspace(TDQDesignerForm &form, QPoint at) { DragOnWorkspace(form, at, at); }

    // The centre of an object on the workspace.
    static QPoint CentreOf(const TDQView *view)
    {
        return QPoint(view->DesignLeft() + view->DesignWidth() / 2,
                      view->DesignTop() + view->DesignHeight() / 2);
    }

    static TDQInspForm *Inspector(TDQDesignerForm &form)
    {
        for (QObject *o : form.children())
            if (auto *insp = dynamic_cast<TDQInspForm *>(o))
                return insp;
        return nullptr;
    }

    // Clicks the value cell of the inspector's row at `path` (expanding on
    // the way); the inspector window then has the keyboard.
    static void ClickRow(TDQInspForm &insp, const QString &path)
    {
        TDQPropsPageItem *row = insp.Inspector()->FindRow(path);
        ASSERT_NE(row, nullptr) << path.toStdString();
        TDQPropGrid *grid = insp.Grid();
        grid->SetTopRow(row->Row());
        const int y = (row->Row() - grid->TopRow()) * grid->RowHeight() + grid->RowHeight() / 2;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->Splitter() + 20, y));
        ASSERT_TRUE(grid->Editor()->isVisible()) << path.toStdString();
        QApplication::setActiveWindow(insp.window());
        grid->Editor()->setFocus();
    }

    // Types `text` over the value of the row at `path`, ending with Enter
    // unless `enter` is false.
    static void TypeIntoRow(TDQInspForm &insp, const QString &path, const QString &text, bool enter = true)
    {
        ClickRow(insp, path);
        QLineEdit *editor = insp.Grid()->Editor();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
    }

    static void ClickSave(TDQDesignerForm &form)
    {
        QAction *save = form.Action(dqcmSave);
        ASSERT_NE(save, nullptr);
        for (QToolButton *button : form.StandardToolbar()->findChildren<QToolButton *>())
            if (button->defaultAction() == save) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no save button on the tool bar";
    }

    // The working folder's waybill template file, read or put back whole.
    QByteArray TemplateBytes() const
    {
        QFile f(WaybillTemplateFile(FDir.path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void PutTemplateBytes(const QByteArray &bytes) const
    {
        QFile f(WaybillTemplateFile(FDir.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    TTemplateWindow *FWin = nullptr;
    std::optional<TFakeWindowHost> FDesigner;
};

TEST_F(WaybillDesignRoad, DraggedAndEditedInTheDesignerSavedAndPrinted)
{
    TFakeUi ui;
    const QString templateFile = WaybillTemplateFile(FDir.path());
    QRect banner, field;         // memo13 and memo1 after the drags, stored units
    QString inspectedAfterDrag;  // what the inspector showed after each drag
    QString inspectedAfterClick;
    bool modifiedBeforeSave = false, modifiedAfterSave = true;
    DesignWith([&](TDQDesignSession &session, TDQDesignerForm &form) {
        // The designer opens on the printable page.
        auto *page = dynamic_cast<TDQReportPage *>(session.Report()->Pages()->Pages(1));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(session.CurrentPage(), page);
        TDQView *memo13 = page->FindObject(QStringLiteral("memo13"));
        TDQView *memo1 = page->FindObject(QStringLiteral("memo1"));
        ASSERT_TRUE(memo13 && memo1);
        // The design button placed memo1 where the courier template has it.
        ASSERT_EQ(memo1->FmmLeft, ScreenToStored(10 + 20 * 1));

        const QRect bannerBefore = StoredBounds(memo13);
        const QPoint grab = CentreOf(memo13);
        DragOnWorkspace(form, grab, grab + QPoint(150, -200));
        banner = StoredBounds(memo13);
        TDQInspForm *insp = Inspector(form);
        ASSERT_NE(insp, nullptr);
        inspectedAfterDrag = insp->SelectedObjectName();

        // The fields are locked where the template window placed them: a
        // drag selects memo1 and moves nothing.
        const QRect fieldBefore = StoredBounds(memo1);
        const QPoint grab1 = CentreOf(memo1);
        DragOnWorkspace(form, grab1, grab1 + QPoint(100, 120));
        field = StoredBounds(memo1);
        inspectedAfterDrag += u'|' + insp->SelectedObjectName();
        EXPECT_EQ(field, fieldBefore);
        EXPECT_TRUE(memo1->Restrictions().Contains(dqrtDontMove));
        EXPECT_NE(banner.topLeft(), bannerBefore.topLeft());

        // A drag on blank paper over the scan draws a rubber band: the scan
        // stays over the whole paper.
        TDQView *scan = page->FindObject(QStringLiteral("Picture1"));
        ASSERT_NE(scan, nullptr);
        const QRect scanBefore = StoredBounds(scan);
        DragOnWorkspace(form, QPoint(489, 274), QPoint(549, 314));
        EXPECT_EQ(StoredBounds(scan), scanBefore);
        EXPECT_FALSE(session.Selection().Contains(scan));
        ClickOnWorkspace(form, grab1);
        // Sizes show and are typed in the designer's unit, centimetres.
        EXPECT_EQ(insp->Inspector()->FindRow(QStringLiteral("Width"))->GetDisplayValue(), QStringLiteral("5.11"));
        TypeIntoRow(*insp, QStringLiteral("Width"), QStringLiteral("7.5"));
        field = StoredBounds(memo1);
        TypeIntoRow(*insp, QStringLiteral("HAlign"), QStringLiteral("dqhRight"));
        TypeIntoRow(*insp, QStringLiteral("TopFrame.Visible"), QStringLiteral("True"));
        EXPECT_EQ(TRoadPrintingPreview::Look(static_cast<TDQCustomMemoView *>(memo1)), QStringLiteral("%1/1").arg(int(dqhRight)));

        // A click on the banner line where it now lies selects it; its font
        // size typed into the inspector.
        ClickOnWorkspace(form, CentreOf(memo13));
        inspectedAfterClick = insp->SelectedObjectName();
        TypeIntoRow(*insp, QStringLiteral("Font.Size"), QStringLiteral("14"));
        EXPECT_EQ(static_cast<TDQCustomMemoView *>(memo13)->Font()->Size(), 14);
        EXPECT_EQ(StoredBounds(memo13), banner) << "typing a font size moves nothing";

        modifiedBeforeSave = session.GetModified();
        ClickSave(form);
        modifiedAfterSave = session.GetModified();
    });
    EXPECT_EQ(inspectedAfterDrag, QStringLiteral("memo13|memo1"));
    EXPECT_EQ(inspectedAfterClick, QStringLiteral("memo13"));
    EXPECT_TRUE(modifiedBeforeSave);
    EXPECT_FALSE(modifiedAfterSave);
    EXPECT_TRUE(ui.BoxTexts.isEmpty()) << ui.BoxTexts.join(u'|').toStdString();

    // The working folder's template holds what was done in the designer.
    {
        TDQReport saved;
        ASSERT_TRUE(saved.LoadFromFile(templateFile));
        TDQView *memo13 = saved.FindObject(QStringLiteral("memo13"));
        TDQView *memo1 = saved.FindObject(QStringLiteral("memo1"));
        ASSERT_TRUE(memo13 && memo1);
        EXPECT_EQ(StoredBounds(memo13), banner);
        EXPECT_EQ(StoredBounds(memo1), field);
        EXPECT_EQ(memo1->FmmWidth, 75000);
        EXPECT_EQ(TRoadPrintingPreview::Look(static_cast<TDQCustomMemoView *>(memo1)), QStringLiteral("%1/1").arg(int(dqhRight)));
        EXPECT_EQ(static_cast<TDQCustomMemoView *>(memo13)->Font()->Size(), 14);
    }

    // The print action prints from that file: memo1 where the courier
    // template places it, at the width, alignment and frame typed; the
    // banner where it was dragged, in the font size typed.
    TRoadPrintingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->printAction->trigger();
    FMain->SetPreview(nullptr);
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(preview.Notices.isEmpty()) << preview.Notices.join(u'|').toStdString();
    ASSERT_FALSE(preview.Dump.isEmpty());
    const QString printedField = preview.Line(QStringLiteral("memo1"));
    EXPECT_TRUE(printedField.contains(QStringLiteral(" Left=%1 Top=%2 Width=%3 ")
                                          .arg(ScreenToStored(10 + 20 * 1))
                                          .arg(ScreenToStored(5 + 30 * 1))
                                          .arg(field.width())))
        << printedField.toStdString();
    EXPECT_TRUE(printedField.endsWith(QStringLiteral(" Text=南京路1号"))) << printedField.toStdString();
    const QString printedBanner = preview.Line(QStringLiteral("memo13"));
    EXPECT_TRUE(printedBanner.contains(QStringLiteral(" Left=%1 Top=%2 Width=%3 Height=%4 ")
                                           .arg(banner.x())
                                           .arg(banner.y())
                                           .arg(banner.width())
                                           .arg(banner.height())))
        << printedBanner.toStdString();
    EXPECT_EQ(preview.FontSizes[QStringLiteral("memo13")], 14);
    EXPECT_EQ(preview.Looks[QStringLiteral("memo1")], QStringLiteral("%1/1").arg(int(dqhRight)));
    EXPECT_TRUE(preview.Printed);
    ASSERT_EQ(FPrinters.Backend->Jobs().size(), 1u);
    EXPECT_EQ(FPrinters.Backend->Jobs()[0]->Pages.size(), 1u);
}

// Closing the designer after changes asks whether to save them: Yes writes
// the working folder's template, No leaves the file as it was; a designer
// closed without changes asks nothing. Every kind of change counts: a drag
// on the workspace and a value typed into the inspector alike.
TEST_F(WaybillDesignRoad, ClosingAsksToSaveEveryKindOfChange)
{
    const QString templateFile = WaybillTemplateFile(FDir.path());
    const QByteArray original = TemplateBytes();
    ASSERT_FALSE(original.isEmpty());
    const auto dragBanner = [](TDQDesignSession &session, TDQDesignerForm &form) {
        TDQView *memo13 = session.CurrentPage()->FindObject(QStringLiteral("memo13"));
        ASSERT_NE(memo13, nullptr);
        const QPoint grab = CentreOf(memo13);
        DragOnWorkspace(form, grab, grab + QPoint(0, -120));
    };
    const auto typeFontSize = [](TDQDesignSession &session, TDQDesignerForm &form) {
        TDQView *memo13 = session.CurrentPage()->FindObject(QStringLiteral("memo13"));
        ASSERT_NE(memo13, nullptr);
        ClickOnWorkspace(form, CentreOf(memo13));
        TDQInspForm *insp = Inspector(form);
        ASSERT_NE(insp, nullptr);
        ASSERT_EQ(insp->SelectedObjectName(), QStringLiteral("memo13"));
        TypeIntoRow(*insp, QStringLiteral("Font.Size"), QStringLiteral("16"));
    };
    const auto justSelect = [](TDQDesignSession &session, TDQDesignerForm &form) {
        ClickOnWorkspace(form, CentreOf(session.CurrentPage()->FindObject(QStringLiteral("memo13"))));
    };
    const struct
    {
        const char *name;
        std::function<void(TDQDesignSession &, TDQDesignerForm &)> act;
        TModalResult answer;
        bool asked;
        int savedFontSize; // memo13's size in the file afterwards; 0: the file is unchanged
        bool moved;        // memo13 lies higher in the file afterwards
    } cases[] = {
        {"a drag, saved", dragBanner, mrYes, true, 9, true},
        {"a drag, not saved", dragBanner, mrNo, true, 0, false},
        {"a font size typed, saved", typeFontSize, mrYes, true, 16, false},
        {"a font size typed, not saved", typeFontSize, mrNo, true, 0, false},
        {"only a click", justSelect, mrYes, false, 0, false},
    };
    TDQReport before;
    ASSERT_TRUE(before.LoadFromFile(templateFile));
    const int32_t topBefore = before.FindObject(QStringLiteral("memo13"))->FmmTop;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PutTemplateBytes(original);
        TFakeUi ui;
        ui.BoxAnswer = c.answer;
        DesignWith([&](TDQDesignSession &session, TDQDesignerForm &form) {
            ASSERT_NE(session.CurrentPage(), nullptr);
            c.act(session, form);
        });
        EXPECT_EQ(ui.BoxTexts.size(), c.asked ? 1 : 0) << ui.BoxTexts.join(u'|').toStdString();
        if (c.savedFontSize == 0) {
            EXPECT_EQ(TemplateBytes(), original);
            continue;
        }
        TDQReport saved;
        ASSERT_TRUE(saved.LoadFromFile(templateFile));
        auto *memo13 = dynamic_cast<TDQCustomMemoView *>(saved.FindObject(QStringLiteral("memo13")));
        ASSERT_NE(memo13, nullptr);
        EXPECT_EQ(memo13->Font()->Size(), c.savedFontSize);
        EXPECT_EQ(memo13->FmmTop < topBefore, c.moved);
    }
}

// A value typed into an inspector row and not yet entered is part of the
// design: saving by the keys or the tool-bar button, or closing the window,
// takes it first, so what the clerk sees in the inspector is what the file
// holds. A value taken back with Esc, or a row merely clicked, changes
// nothing, also after the object was dragged meanwhile; a value the row
// refuses is said and keeps the designer open once.
TEST_F(WaybillDesignRoad, AValueTypedButNotEnteredIsSavedToo)
{
    const auto ctrlS = [](TDQDesignerForm &, TDQInspForm &insp) {
        QTest::keyClick(insp.Grid()->Editor(), Qt::Key_S, Qt::ControlModifier);
    };
    const auto saveButton = [](TDQDesignerForm &form, TDQInspForm &) { ClickSave(form); };
    const auto justClose = [](TDQDesignerForm &, TDQInspForm &) {};
    const auto closeRefused = [](TDQDesignerForm &form, TDQInspForm &) {
        form.close();
        EXPECT_TRUE(form.isVisible()) << "the refused value keeps the designer open";
    };
    const struct
    {
        const char *name;
        bool dragBefore;  // memo13 dragged up before the row is clicked
        const char *typed; // typed into memo13's font size, no Enter; null: the Left row only clicked
        bool escape;       // Esc pressed in the cell afterwards
        bool dragAfter;    // memo13 dragged up after the row was clicked
        std::function<void(TDQDesignerForm &, TDQInspForm &)> finish;
        int boxes;         // the unsaved-changes question (answered Yes) or the refusal
        int fontSize;      // memo13's in the file afterwards
        bool moved;        // memo13 lies higher in the file
    } cases[] = {
        {"dragged, typed, Ctrl+S in the inspector", true, "11", false, false, ctrlS, 0, 11, true},
        {"dragged, typed, the save button", true, "12", false, false, saveButton, 0, 12, true},
        {"typed, the window closed", false, "13", false, false, justClose, 1, 13, false},
        {"typed, taken back with Esc, closed", false, "14", true, false, justClose, 0, 9, false},
        {"a row clicked, the object dragged, Ctrl+S", false, nullptr, false, true, ctrlS, 0, 9, true},
        // The refused write changed nothing: the refusal is the only box,
        // and the second close does not ask about unsaved changes.
        {"a size that is no number, closed, then closed again", false, "1x", false, false, closeRefused, 1, 9, false},
    };
    const QString templateFile = WaybillTemplateFile(FDir.path());
    const QByteArray original = TemplateBytes();
    TDQReport before;
    ASSERT_TRUE(before.LoadFromFile(templateFile));
    const int32_t topBefore = before.FindObject(QStringLiteral("memo13"))->FmmTop;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PutTemplateBytes(original);
        TFakeUi ui;
        ui.BoxAnswer = mrYes;
        DesignWith([&](TDQDesignSession &session, TDQDesignerForm &form) {
            TDQView *memo13 = session.CurrentPage()->FindObject(QStringLiteral("memo13"));
            ASSERT_NE(memo13, nullptr);
            if (c.dragBefore)
                DragOnWorkspace(form, CentreOf(memo13), CentreOf(memo13) + QPoint(0, -120));
            else
                ClickOnWorkspace(form, CentreOf(memo13));
            TDQInspForm *insp = Inspector(form);
            ASSERT_NE(insp, nullptr);
            if (c.typed)
                TypeIntoRow(*insp, QStringLiteral("Font.Size"), QString::fromLatin1(c.typed), false);
            else
                ClickRow(*insp, QStringLiteral("Left"));
            if (c.escape)
                QTest::keyClick(insp->Grid()->Editor(), Qt::Key_Escape);
            if (c.dragAfter)
                DragOnWorkspace(form, CentreOf(memo13), CentreOf(memo13) + QPoint(0, -120));
            c.finish(form, *insp);
        });
        EXPECT_EQ(ui.BoxTexts.size(), c.boxes) << ui.BoxTexts.join(u'|').toStdString();
        TDQReport saved;
        ASSERT_TRUE(saved.LoadFromFile(templateFile));
        auto *memo13 = dynamic_cast<TDQCustomMemoView *>(saved.FindObject(QStringLiteral("memo13")));
        ASSERT_NE(memo13, nullptr);
        EXPECT_EQ(memo13->Font()->Size(), c.fontSize);
        EXPECT_EQ(memo13->FmmTop < topBefore, c.moved) << memo13->FmmTop << " " << topBefore;
    }
}

// A field deleted in the designer and saved: the design button opens the
// template again, and the waybill prints without that field.
TEST_F(WaybillDesignRoad, AFieldDeletedInTheDesignerIsLeftOutOfTheWaybill)
{
    TFakeUi ui;
    DesignWith([&](TDQDesignSession &session, TDQDesignerForm &form) {
        TDQView *memo7 = session.CurrentPage()->FindObject(QStringLiteral("memo7"));
        ASSERT_NE(memo7, nullptr);
        ClickOnWorkspace(form, CentreOf(memo7));
        QTest::keyClick(Workspace(form), Qt::Key_Delete);
        EXPECT_EQ(session.CurrentPage()->FindObject(QStringLiteral("memo7")), nullptr);
        ClickSave(form);
    });
    EXPECT_TRUE(ui.BoxTexts.isEmpty()) << ui.BoxTexts.join(u'|').toStdString();

    bool reopened = false;
    DesignWith([&](TDQDesignSession &session, TDQDesignerForm &) {
        reopened = true;
        EXPECT_EQ(session.CurrentPage()->FindObject(QStringLiteral("memo7")), nullptr);
        EXPECT_NE(session.CurrentPage()->FindObject(QStringLiteral("memo8")), nullptr);
    });
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(ui.BoxTexts.isEmpty()) << ui.BoxTexts.join(u'|').toStdString();

    TRoadPrintingPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(FMain->templateTree, 1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->FieldEdit(9)->setText(QStringLiteral("200001"));
    FMain->printAction->trigger();
    FMain->SetPreview(nullptr);
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(u'|').toStdString();
    EXPECT_TRUE(preview.Printed);
    EXPECT_TRUE(preview.Line(QStringLiteral("memo7")).isEmpty());
    EXPECT_TRUE(preview.Line(QStringLiteral("memo1")).endsWith(QStringLiteral(" Text=南京路1号")));
    EXPECT_FALSE(preview.Line(QStringLiteral("memo13")).isEmpty());
}

} // namespace

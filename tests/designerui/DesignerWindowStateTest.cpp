// What the designer window shows of its state: the tool windows' stacking
// while a modal dialog is open or another application is active, the
// rulers' guide markers and the position box after a selection, the page's
// pop-up per class of object, the standard bar's New button, and the
// inspector refusing what would break an object, in Chinese, in a box
// captioned as the designer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "platform/core/StringTable.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/engine/CalcMemoView.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ToolDocking.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/designer/InspectorLink.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/LineShape.h"
#include "report/ui/Ruler.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

using namespace templateparts;

class DesignerWindowState : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        MakeReport(600, 500);
        Memo = Add<TDQMemoView>(Page, QStringLiteral("Note"), 10, 10, 30, 6);
        Memo->Memo()->SetText(QStringLiteral("甲"));
        Shape = Add<TDQShapeView>(Page, QStringLiteral("Box"), 50, 10, 20, 10);
        Line = Add<TDQLineView>(Page, QStringLiteral("Rule"), 10, 40, 40, 0);
        Sub = AddSubReport(Page, 7, dqstChild, 50, 40, 20, 10);
        Add<TDQCalcMemoView>(Page, QStringLiteral("Total"), 10, 60, 30, 6);
        OpenDesigner(1000, 760, 2);
    }
    TDQInspForm *Inspector() const
    {
        for (QWidget *w : Form->findChildren<QWidget *>())
            if (auto *insp = dynamic_cast<TDQInspForm *>(w))
                return insp;
        return nullptr;
    }
    TDQReportPageEditor *Editor() const { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    // The pop-up's entries as it opens on the named objects.
    QStringList PopupOn(const QStringList &Names)
    {
        Session->SelectByNames(Names);
        Form->PageMenus()->Popup(QPoint(10, 10));
        QStringList out;
        for (QAction *a : Form->PageMenus()->PopupMenu()->actions())
            if (!a->isSeparator())
                out << a->text().section(u'\t', 0, 0) + (a->isChecked() ? QStringLiteral("[x]") : QString());
        Form->PageMenus()->PopupMenu()->hide();
        return out;
    }
    static bool OnTop(QWidget *W) { return W->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    // The dark pixels of the position box between two x positions.
    int InkBetween(int X1, int X2)
    {
        QLabel *box = Form->PositionBoxLabel();
        box->resize(300, box->height());
        const QImage image = box->grab().toImage();
        int ink = 0;
        for (int x = X1; x < std::min(X2, image.width()); ++x)
            for (int y = 0; y < image.height(); ++y)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    }

    TDQMemoView *Memo = nullptr;
    TDQShapeView *Shape = nullptr;
    TDQLineView *Line = nullptr;
    TDQSubReportView *Sub = nullptr;
};

} // namespace

TEST_F(DesignerWindowState, ToolWindowsLeaveTheTopWhileADialogIsOpenOrTheProgramInactive)
{
    TDQInspForm *insp = Inspector();
    ASSERT_NE(insp, nullptr);
    if (TDQDockHost::HostSite(insp))
        Form->Docks()->Float(insp, QPoint(50, 50));
    Form->InsFieldsWindow()->show();
    insp->show();
    QCoreApplication::processEvents();
    QWidget *tools[] = {insp, Form->InsFieldsWindow()};
    for (QWidget *w : tools) {
        ASSERT_TRUE(w->isWindow());
        EXPECT_TRUE(OnTop(w));
    }

    // A modal dialog over the designer: neither covers it.
    {
        QDialog dialog(Form);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCoreApplication::processEvents();
        for (QWidget *w : tools)
            EXPECT_FALSE(OnTop(w)) << w->objectName().toStdString();
        // The insert-fields window stays shown under it (the inspector
        // steps aside meanwhile).
        EXPECT_TRUE(Form->InsFieldsWindow()->isVisible());
        // Coming back to the program while the dialog is open changes
        // nothing.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        for (QWidget *w : tools)
            EXPECT_FALSE(OnTop(w));
        dialog.close();
        QCoreApplication::processEvents();
    }
    for (QWidget *w : tools) {
        EXPECT_TRUE(OnTop(w));
        EXPECT_TRUE(w->isVisible());
    }

    // Another application active: they go down and come back on top.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    for (QWidget *w : tools)
        EXPECT_FALSE(OnTop(w));
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    for (QWidget *w : tools) {
        EXPECT_TRUE(OnTop(w));
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(DesignerWindowState, RulerGuidesAndThePositionBoxFollowTheSelection)
{
    TDQDesignerRuler *h = Form->PageView()->HRuler(), *v = Form->PageView()->VRuler();
    Session->SelectByNames({QStringLiteral("Note")});
    QCoreApplication::processEvents();
    const int noteX = h->Guide(), noteY = v->Guide();
    Session->SelectByNames({QStringLiteral("Box")});
    QCoreApplication::processEvents();
    // The markers move by what the objects' left and top differ by.
    EXPECT_EQ(h->Guide() - noteX, Shape->DesignLeft() - Memo->DesignLeft());
    EXPECT_EQ(v->Guide() - noteY, Shape->DesignTop() - Memo->DesignTop());
    EXPECT_EQ(InkBetween(170, 300), 0);

    // Several objects chosen with the mouse: the smallest left and top, and
    // the group's scale (points from the page's corner, margins included).
    QString error;
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("click 240 86"), error)) << error.toStdString();
    ASSERT_TRUE(DQPlayDesignerEvent(Form, QStringLiteral("click 90 86 shift"), error)) << error.toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(Session->Selection().Count(), 2);
    EXPECT_EQ(h->Guide(), noteX);
    EXPECT_EQ(v->Guide(), noteY);
    EXPECT_EQ(Editor()->PositionBox().Scale, QStringLiteral("% 100,100"));
    EXPECT_GT(InkBetween(170, 300), 0);

    // Nothing selected with no tool: the size picture goes.
    const int withSize = InkBetween(90, 106);
    Session->SelectByNames({});
    Session->ResetSelection();
    QCoreApplication::processEvents();
    EXPECT_GT(withSize, 0);
    EXPECT_EQ(InkBetween(90, 106), 0);
}

TEST_F(DesignerWindowState, ThePopupHoldsEachClassesOwnEntries)
{
    const QString printable = QStringLiteral("可打印"), shown = QStringLiteral("显示");
    for (const char *name : {"Box", "Rule"}) {
        const QStringList entries = PopupOn({QString::fromLatin1(name)});
        EXPECT_FALSE(entries.contains(shown) || entries.contains(shown + QStringLiteral("[x]"))) << name;
        EXPECT_FALSE(entries.contains(printable) || entries.contains(printable + QStringLiteral("[x]"))) << name;
    }
    Sub->SetPrintable(true);
    QStringList entries = PopupOn({QStringLiteral("Sub7")});
    EXPECT_TRUE(entries.contains(shown + QStringLiteral("[x]"))) << entries.join(u' ').toStdString();
    EXPECT_TRUE(entries.contains(printable + QStringLiteral("[x]"))) << entries.join(u' ').toStdString();
    // Its Printable entry clears the flag, as one undoable change.
    Session->SelectByNames({QStringLiteral("Sub7")});
    Form->PageMenus()->Popup(QPoint(10, 10));
    const int undo = Session->History().UndoCount();
    for (QAction *a : Form->PageMenus()->PopupMenu()->actions())
        if (a->text() == printable)
            a->trigger();
    Form->PageMenus()->PopupMenu()->hide();
    EXPECT_FALSE(Sub->GetPrintable());
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);

    // A calculated text's own entries follow all of the text object's.
    entries = PopupOn({QStringLiteral("Total")});
    const auto at = [&entries](const QString &Caption) {
        return std::max(entries.indexOf(Caption), entries.indexOf(Caption + QStringLiteral("[x]")));
    };
    const qsizetype zeros = at(QStringLiteral("隐藏零值")), printed = at(printable),
                    reset = at(QStringLiteral("打印后初始化"));
    EXPECT_GT(zeros, 0) << entries.join(u' ').toStdString();
    EXPECT_GT(printed, zeros);
    EXPECT_GT(reset, printed) << entries.join(u' ').toStdString();

    // "打印后初始化" shows and inverts the calculation option, on every
    // selected calculated text, as one undoable change.
    const QString resetEntry = QStringLiteral("打印后初始化");
    auto *total = dynamic_cast<TDQCalcMemoView *>(Report->FindObject(QStringLiteral("Total")));
    auto *total2 = Add<TDQCalcMemoView>(Page, QStringLiteral("Total2"), 10, 70, 30, 6);
    ASSERT_TRUE(total && total2);
    EXPECT_TRUE(PopupOn({QStringLiteral("Total"), QStringLiteral("Total2")}).contains(resetEntry + QStringLiteral("[x]")));
    const int before = Session->History().UndoCount();
    for (QAction *a : Form->PageMenus()->PopupMenu()->actions())
        if (a->text() == resetEntry)
            a->trigger();
    EXPECT_FALSE(total->CalcOptions()->ResetAfterPrint());
    EXPECT_FALSE(total2->CalcOptions()->ResetAfterPrint());
    EXPECT_EQ(Session->History().UndoCount(), before + 1);
    EXPECT_TRUE(PopupOn({QStringLiteral("Total")}).contains(resetEntry));
    for (QAction *a : Form->PageMenus()->PopupMenu()->actions())
        if (a->text() == resetEntry)
            a->trigger();
    EXPECT_TRUE(total->CalcOptions()->ResetAfterPrint());
    EXPECT_FALSE(total2->CalcOptions()->ResetAfterPrint()) << "only the selected one";

    // "属性..." is checked exactly while the inspector shows.
    const QString properties = DQLoadStr(45211);
    Session->ShowInspector(true);
    EXPECT_TRUE(PopupOn({QStringLiteral("Note")}).contains(properties + QStringLiteral("[x]")));
    Session->ShowInspector(false);
    entries = PopupOn({QStringLiteral("Note")});
    EXPECT_TRUE(entries.contains(properties)) << entries.join(u' ').toStdString();
}

TEST_F(DesignerWindowState, TheNewButtonGivesABlankReportAndTheMenuAsks)
{
    int asked = 0;
    Session->Dialogs.NewReport = [&asked](TDQReport *, TDQNewReportChoice &) {
        ++asked;
        return false;
    };
    Form->Action(dqcmNew)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Report->FindObject(QStringLiteral("Note")), nullptr);

    Session->SetModified(false);
    ASSERT_TRUE(Form->NewButton()->isEnabled());
    Form->NewButton()->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Report->FindObject(QStringLiteral("Note")), nullptr);
    EXPECT_EQ(Form->Tabs()->count(), 3);
}

TEST_F(DesignerWindowState, TheInspectorRefusesWhatWouldBreakAnObject)
{
    TDQInspForm *insp = Inspector();
    ASSERT_NE(insp, nullptr);
    Session->ShowInspector(true);
    struct TCase
    {
        const char *Object, *Row, *Typed, *Message;
    };
    const TCase cases[] = {
        {"Note", "Name", "my memo", "\"my memo\"不是有效的名称: 名称以字母或下划线开头, 只含字母、数字和下划线!"},
        {"Note", "Name", "", "名称不能为空!"},
        {"Note", "Name", "Box", "已有名为Box的对象!"},
        {"Note", "Height", "-2", "Height不能为负数!"},
        {"Note", "Height", "abc", "\"abc\"不是Height的有效值!"},
        {"Note", "Top", "99999999", "Top的值\"99999999\"超出范围: 位置和大小最大为100米!"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " " + c.Typed);
        Ui.BoxTexts.clear();
        Ui.BoxCalls.clear();
        Session->SelectByNames({QString::fromLatin1(c.Object)});
        QCoreApplication::processEvents();
        const int32_t height = Memo->FmmHeight, top = Memo->FmmTop;
        TDQPropertyInspectorItem *row = insp->Inspector()->FindRow(QString::fromLatin1(c.Row));
        ASSERT_NE(row, nullptr);
        insp->Inspector()->SetCurrentRow(row->Row());
        QLineEdit *ed = insp->Grid()->Editor();
        ed->setFocus();
        ed->selectAll();
        if (*c.Typed)
            QTest::keyClicks(ed, QString::fromUtf8(c.Typed));
        else
            QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClick(ed, Qt::Key_Return);
        EXPECT_EQ(Ui.BoxTexts, QStringList{QString::fromUtf8(c.Message)});
        EXPECT_TRUE(Ui.BoxCalls.value(0).startsWith(DQLoadStr(45080) + u'|')) << Ui.BoxCalls.value(0).toStdString();
        EXPECT_EQ(Memo->GetName(), QStringLiteral("Note"));
        EXPECT_EQ(Memo->FmmHeight, height);
        EXPECT_EQ(Memo->FmmTop, top);
    }
    // A line may run up: its negative height is taken.
    Session->SelectByNames({QStringLiteral("Rule")});
    QCoreApplication::processEvents();
    Ui.BoxTexts.clear();
    insp->Inspector()->SetRowText(QStringLiteral("Height"), QStringLiteral("-2"));
    EXPECT_TRUE(Ui.BoxTexts.isEmpty());
    EXPECT_LT(Line->FmmHeight, 0);
}

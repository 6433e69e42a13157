// The page's editing keys wherever the focus is in the designer window:
// after a click on the grey workspace, with no focus at all (a dialog just
// closed), but not while the script editor has it; Ctrl+Enter opening the
// memo text editor; dialogs that played events open being answered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>

#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designer/EventScript.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ScriptPage.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/editorui/CodeEditWidget.h"
#include "report/engine/ReportUnit.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

class DesignerWindowKeys : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        DQInitReportUnit();
        MakeReport(600, 500);
        Memo = templateparts::Add<TDQMemoView>(Page, QStringLiteral("KeysMemo"), 10, 10, 30, 6);
        Memo->Memo()->SetText(QStringLiteral("甲"));
        OpenDesigner(1000, 760, 2);
    }

    // Sends a key press to a widget as the keyboard does: a key nothing
    // takes goes on to the parents.
    static bool Press(QWidget *Target, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Mods);
        QApplication::sendEvent(Target, &press);
        QCoreApplication::processEvents();
        return press.isAccepted();
    }

    // Undo brings an object back as a new one: it is found by name.
    bool OnPage() const
    {
        for (TDQView *v : Page->PageObjects())
            if (v && v->GetName() == QStringLiteral("KeysMemo"))
                return true;
        return false;
    }

    void Play(const QString &Line)
    {
        QString error;
        ASSERT_TRUE(DQPlayDesignerEvent(Form, Line, error)) << qPrintable(Line) << ": " << qPrintable(error);
    }

    TDQMemoView *Memo = nullptr;
};

QWidget *GreyWorkspace(TDQDesignerForm *Form)
{
    // The scroll box around the page: what a click beside the paper focuses.
    for (QWidget *w = Form->PageView()->WorkSpace()->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    return nullptr;
}

} // namespace

TEST_F(DesignerWindowKeys, EditingKeysReachThePageWhereverTheFocusIs)
{
    QWidget *grey = GreyWorkspace(Form);
    ASSERT_NE(grey, nullptr);
    QWidget *workspace = Form->PageView()->WorkSpace();
    struct Step
    {
        const char *What;
        QWidget *Target;  // null: no widget has the focus, the window gets the key
        int Key;
        Qt::KeyboardModifiers Mods;
        bool OnPageAfter;
    };
    const Step steps[] = {
        {"Delete on the grey workspace", grey, Qt::Key_Delete, Qt::NoModifier, false},
        {"Ctrl+Z with no focus", nullptr, Qt::Key_Z, Qt::ControlModifier, true},
        {"Ctrl+Y on the grey workspace", grey, Qt::Key_Y, Qt::ControlModifier, false},
        {"Ctrl+Z on the page", workspace, Qt::Key_Z, Qt::ControlModifier, true},
        {"Ctrl+Shift+Z with no focus", nullptr, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Z on the tab bar", Form->Tabs(), Qt::Key_Z, Qt::ControlModifier, true},
    };
    Session->SelectByNames({QStringLiteral("KeysMemo")});
    for (const Step &s : steps) {
        SCOPED_TRACE(s.What);
        if (s.Target)
            s.Target->setFocus();
        else if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        Press(s.Target ? s.Target : Form, s.Key, s.Mods);
        EXPECT_EQ(OnPage(), s.OnPageAfter);
        Session->SelectByNames({QStringLiteral("KeysMemo")});
    }

}

TEST_F(DesignerWindowKeys, TheScriptEditorKeepsItsKeys)
{
    Session->SelectByNames({QStringLiteral("KeysMemo")});
    Session->SelectTab(0);
    QCoreApplication::processEvents();
    QWidget *editor = Form->ScriptPage()->Editor();
    editor->setFocus();
    Press(editor, Qt::Key_Delete);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    Press(Form, Qt::Key_Delete);
    EXPECT_TRUE(OnPage()) << "no key on the script tab deletes an object of the page";
}

TEST_F(DesignerWindowKeys, CtrlEnterOpensTheMemoEditorAndAnswersCloseIt)
{
    Play(QStringLiteral("click 100 80"));
    ASSERT_TRUE(Session->Selection().Contains(Memo));
    // Not answered: the editor is drawn for the grab and cancelled.
    Play(QStringLiteral("key Return ctrl"));
    const TDQShownDialog &shown = DQLastUnansweredDialog();
    ASSERT_TRUE(shown.Shown);
    EXPECT_FALSE(shown.Picture.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(shown.Title.isEmpty());
    EXPECT_EQ(Memo->Memo()->Text().trimmed(), QStringLiteral("甲"));

    // Answered: closed with that button, nothing left over for the grab.
    Play(QStringLiteral("answer ok"));
    Play(QStringLiteral("key Return ctrl"));
    EXPECT_FALSE(DQLastUnansweredDialog().Shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The answers the play language takes.
    TDQEventLine bad;
    QString error;
    EXPECT_FALSE(DQParseEventLine(QStringLiteral("answer maybe"), bad, error));
    EXPECT_TRUE(DQParseEventLine(QStringLiteral("answer Yes"), bad, error)) << qPrintable(error);
    EXPECT_EQ(bad.Kind, TDQEventLine::AnswerDialog);
    EXPECT_EQ(bad.Text, QStringLiteral("yes"));
}

// A right click on a text object: the pop-up holds the text object's own
// entries with their marks, and one of them toggles the property of the
// selection as one undoable change; the inspector entry works.
TEST_F(DesignerWindowKeys, ThePopupHoldsTheTextObjectsOwnEntries)
{
    Memo->SetWordWrap(true);
    Memo->SetTextOnly(false);
    Play(QStringLiteral("rightclick 100 80"));
    QMenu *popup = Form->PageMenus()->PopupMenu();
    ASSERT_NE(popup, nullptr);
    const auto entry = [popup](const QString &Caption) -> QAction * {
        for (QAction *a : popup->actions())
            if (a->text().section(u'\t', 0, 0) == Caption)
                return a;
        return nullptr;
    };
    for (const char *caption : {"字体...", "显示格式...", "自动折行", "自动大小", "只能是文本", "隐藏零值", "显示",
                                "可打印", "伸展", "伸展到最大高度"})
        EXPECT_NE(entry(QString::fromUtf8(caption)), nullptr) << caption;
    QAction *wrap = entry(QStringLiteral("自动折行")), *textOnly = entry(QStringLiteral("只能是文本"));
    ASSERT_TRUE(wrap && textOnly);
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_FALSE(textOnly->isChecked());
    const int undo = Session->History().UndoCount();
    textOnly->trigger();
    EXPECT_TRUE(Memo->GetTextOnly());
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    EXPECT_TRUE(Session->GetModified());

    QAction *properties = entry(DQLoadStr(45211));
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->isEnabled());
    popup->hide();
}

// The pop-up's fixed entries do their work on the selection: copy and
// paste add a copy, delete removes the object, the inspector entry shows
// and hides the inspector.
TEST_F(DesignerWindowKeys, ThePopupsFixedEntriesDoTheirWork)
{
    const auto choose = [this](int Caption) {
        Play(QStringLiteral("rightclick 100 80"));
        QMenu *popup = Form->PageMenus()->PopupMenu();
        QAction *chosen = nullptr;
        for (QAction *a : popup ? popup->actions() : QList<QAction *>())
            if (a->text().section(u'\t', 0, 0) == DQLoadStr(Caption))
                chosen = a;
        EXPECT_TRUE(chosen && chosen->isEnabled()) << Caption;
        if (popup)
            popup->hide();
        if (chosen && chosen->isEnabled())
            chosen->trigger();
    };
    choose(45151); // delete
    EXPECT_FALSE(OnPage());
    Press(Form, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(OnPage());
    const int objects = int(Page->PageObjects().size());
    choose(45149); // copy
    choose(45150); // paste
    EXPECT_EQ(int(Page->PageObjects().size()), objects + 1);
    ASSERT_NE(Session->Inspector(), nullptr);
    const bool shown = Session->Inspector()->IsShown();
    choose(45211); // the inspector
    EXPECT_NE(Session->Inspector()->IsShown(), shown);
}

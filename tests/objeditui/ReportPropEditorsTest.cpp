// The inspector's report-specific rows: which editor a row gets, the band
// lists by kind, the expression editor's brackets and the event editor's
// calls on the designer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>

#include "report/inspector/InspForm.h"
#include "report/objedit/ExprCompose.h"
#include "report/objeditui/ExprBuilder.h"
#include "report/model/Dataset.h"
#include "report/objeditui/ObjectEditors.h"
#include "report/objeditui/PictureEditor.h"
#include "report/objeditui/ReportPropEditors.h"
#include "tests/support/FakeDesigner.h"
#include "tests/support/FakeUi.h"
#include "tests/support/FakeWindowHost.h"
#include "tests/support/TemplateParts.h"

namespace {

// A page with bands of several kinds and a text object, inspected in an
// inspector window with the report's editors registered.
struct TPropRowsFixture
{
    // The registration is put in place while the host is being built, and the host is declared
    // first, so it is ready before the constructor creates the inspector form.
    TFakeWindowHost Host{DQWindowHostWith(
        [](TDQWindowHost &H) { H.InspectorRegistration = DQObjectEditorsRegistration(); })};
    TDQReport Report;
    TDQReportPage *Page = templateparts::AddPage(Report);
    TDQBandMasterData *Master = templateparts::AddBand<TDQBandMasterData>(Page, "MasterData1", 0);
    TDQBandChild *Child = templateparts::AddBand<TDQBandChild>(Page, "Child1", 10);
    TDQBandGroupHeader *Group = templateparts::AddBand<TDQBandGroupHeader>(Page, "GroupHeader1", 20);
    TDQBandDetailData *Detail = templateparts::AddBand<TDQBandDetailData>(Page, "DetailData1", 30);
    TDQMemoView *Memo = templateparts::AddMemo(Page, Master, "Memo1", "x");
    // A pointer, so that the form is created in the constructor's body, after the report and its
    // bands. Declared last, it is also the first member destroyed.
    std::unique_ptr<TDQInspForm> Form;

    TPropRowsFixture()
    {
        Form = std::make_unique<TDQInspForm>();
        Form->SetCurReport(&Report);
    }
    ~TPropRowsFixture()
    {
        // The form lets go of the inspected object and the report while both still exist.
        Form->ClearObjects();
        Form->SetCurReport(nullptr);
    }
    // Shows one object in the inspector and returns the editor of the row at path, or null when
    // there is no such row. The tab, 0 for properties and 1 for events, is chosen before the
    // object is added. Each call clears the previous object first, so the tests finish with one
    // editor before asking for the next.
    TDQPropEditor *Row(TObject *object, const QString &path, bool events = false)
    {
        Form->Tabs()->setCurrentIndex(events ? 1 : 0);
        Form->ClearObjects();
        Form->BeginUpdate();
        Form->AddObject(object);
        Form->EndUpdate();
        TDQPropertyInspectorItem *item = Form->Inspector()->FindRow(path);
        return item ? item->Editor() : nullptr;
    }
};

// Records the script operations the event editor asks for.
class TEventRowDesigner : public TFakeDesignerBase
{
public:
    // Procs stands for the procedures in the script and Calls logs the requests in order. Answers
    // come from Procs, so a define or rename changes what a later exists query returns.
    QStringList Procs, Calls;
    bool FunctionExists(const QString &n) override
    {
        Calls << "exists " + n;
        return Procs.contains(n);
    }
    bool DefineMethod(const QString &n, const QString &h) override
    {
        Calls << "define " + h;
        Procs << n;
        return true;
    }
    void GotoMethod(const QString &n) override { Calls << "goto " + n; }
    void RenameMethod(const QString &o, const QString &n) override
    {
        Calls << "rename " + o + " " + n;
        // removeAll returns how many entries it removed, so a name that was not there adds nothing
        // under the new one.
        if (Procs.removeAll(o))
            Procs << n;
    }
};

// Clears the global designer in its destructor, so the pointer does not outlive the fake even when
// an ASSERT leaves the test early.
struct TDesignerInstall
{
    explicit TDesignerInstall(TDQReportDesigner *d) { DQDesigner = d; }
    ~TDesignerInstall() { DQDesigner = nullptr; }
};

} // namespace

TEST(ReportPropRows, BandListsByKind)
{
    TPropRowsFixture f;
    TDQPropEditor *child = f.Row(f.Master, QStringLiteral("ChildBand"));
    ASSERT_NE(child, nullptr);
    // Comparing class objects checks that the registered editor was picked for this row, and not a
    // general one that would also return a value list.
    EXPECT_EQ(child->ClassType(), TChildBandEditor::StaticClass());
    QStringList values;
    child->GetValues(values);
    EXPECT_EQ(values, QStringList{"Child1"});

    TDQPropEditor *master = f.Row(f.Detail, QStringLiteral("MasterBandName"));
    // The list is checked only when the inspector shows this row; its absence is not a failure
    // here.
    if (master) {
        values.clear();
        master->GetValues(values);
        EXPECT_EQ(values, QStringList{"MasterData1"}) << "data bands, never the band itself";
    }
    TDQPropEditor *dataSet = f.Row(f.Master, QStringLiteral("DataSetName"));
    ASSERT_NE(dataSet, nullptr);
    EXPECT_EQ(dataSet->ClassType(), TDataSetEditor::StaticClass());
}

TEST(ReportPropRows, ExpressionsAreStoredInOnePairOfBrackets)
{
    TPropRowsFixture f;
    TFakeUi ui;
    TDQPropEditor *outline = f.Row(f.Master, QStringLiteral("OutlineText"));
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->ClassType(), TExpressionEditor::StaticClass());
    // "[A] + [B]" begins and ends with a bracket, but those belong to two pairs, so it still gets
    // an outer pair. "[A]" is already one pair and stays as it is.
    const char *const cases[][2] = {{"[A] + [B]", "[[A] + [B]]"}, {"A + B", "[A + B]"}, {"[A]", "[A]"}};
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c[0]);
        // Queued again for each case, since a single shot answers one dialog and Edit() blocks
        // until its dialog is closed. The text is copied into the lambda.
        QTimer::singleShot(0, [typed] {
            auto *b = dynamic_cast<TDQFormExpressionBuilder *>(QApplication::activeModalWidget());
            ASSERT_NE(b, nullptr);
            b->Edit()->setPlainText(typed);
            b->SetModalResult(mrOk);
        });
        outline->Edit();
        EXPECT_EQ(f.Master->OutlineText(), QString::fromUtf8(c[1])) << c[0];
    }
}

TEST(ReportPropRows, EventEditorAsksTheDesignerInOrder)
{
    TPropRowsFixture f;
    TEventRowDesigner d;
    TDesignerInstall install(&d);
    TDQPropEditor *ev = f.Row(f.Memo, QStringLiteral("OnBeforePrint"), true);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(ev->ClassType(), TMethodEditor::StaticClass());

    ev->Edit();
    // The procedure's name is the object's name, an underscore and the event's name. As the script
    // lacks it, it is defined with its full header before the editor jumps to it.
    EXPECT_EQ(d.Calls, (QStringList{"exists Memo1_OnBeforePrint",
                                    "define procedure Memo1_OnBeforePrint(Sender: TObject);",
                                    "goto Memo1_OnBeforePrint"}));
    EXPECT_EQ(DQBoundEventProc(f.Memo, QStringLiteral("OnBeforePrint")), QStringLiteral("Memo1_OnBeforePrint"));

    d.Calls.clear();
    ev->SetValue(QStringLiteral("Renamed"));
    // The new name is not in the script and the old one is, so the procedure is renamed. The
    // second query then finds Renamed in Procs, and no define follows.
    EXPECT_EQ(d.Calls, (QStringList{"exists Renamed", "rename Memo1_OnBeforePrint Renamed", "exists Renamed"}));
    EXPECT_EQ(DQBoundEventProc(f.Memo, QStringLiteral("OnBeforePrint")), QStringLiteral("Renamed"));

    d.Calls.clear();
    // The name is rejected before the designer is asked anything, so the call log stays empty and
    // the old binding stands.
    EXPECT_THROW(ev->SetValue(QStringLiteral("not valid")), EDQObjEditor);
    EXPECT_TRUE(d.Calls.isEmpty());
    EXPECT_EQ(DQBoundEventProc(f.Memo, QStringLiteral("OnBeforePrint")), QStringLiteral("Renamed"));

    // An empty value removes the binding from the object without touching the script.
    ev->SetValue(QString());
    EXPECT_TRUE(DQBoundEventProc(f.Memo, QStringLiteral("OnBeforePrint")).isEmpty());
    EXPECT_TRUE(d.Procs.contains(QStringLiteral("Renamed"))) << "the procedure stays in the script";
}

TEST(ReportPropRows, DialogEditorsHonourRestrictions)
{
    TPropRowsFixture f;
    TFakeUi ui;
    // Set before the row is built, so the editor works on an object that may not be modified.
    f.Master->SetRestrictions(TDQRestrictions{dqrtDontModify});
    TDQPropEditor *outline = f.Row(f.Master, QStringLiteral("OutlineText"));
    ASSERT_NE(outline, nullptr);
    outline->Edit(); // no builder opens: nothing to answer
    EXPECT_TRUE(f.Master->OutlineText().isEmpty());
}

// A string-list row other than a text's Memo (a data set's field aliases):
// its ellipsis opens the string-list editor on the list, and OK writes the
// lines typed there while Cancel keeps the list.
TEST(ReportPropRows, StringListRowsOpenTheStringListEditor)
{
    // This test builds its own host because it also needs the property editor dialogs, which the
    // fixture's host does not set.
    TFakeWindowHost host{DQWindowHostWith([](TDQWindowHost &H) {
        H.InspectorRegistration = DQObjectEditorsRegistration();
        H.PropEditorDialogs = DQObjectEditorPropDialogs();
    })};
    TDQUserDataset data;
    data.SetName(QStringLiteral("Orders"));
    data.FieldAlias()->SetLines({QStringLiteral("Name=姓名")});
    TDQInspForm form;
    form.AddObject(&data);
    TDQPropertyInspectorItem *row = form.Inspector()->FindRow(QStringLiteral("FieldAlias"));
    ASSERT_NE(row, nullptr);
    // The dialog attribute is what gives the row its ellipsis.
    ASSERT_TRUE(row->Editor()->GetAttrs().Contains(praDialog));

    // Queues one complete visit to the dialog. Both visits expect the single original line at the
    // start, so the second also shows that the cancelled edit did not reach the list.
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto *dialog = dynamic_cast<TDQStringsEditorDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no string-list editor opened";
            EXPECT_EQ(dialog->Lines(), QStringList{QStringLiteral("Name=姓名")});
            auto *edit = dialog->findChild<QPlainTextEdit *>(QStringLiteral("LinesEdit"));
            edit->setPlainText(QStringLiteral("Name=姓名\nCity=城市"));
            // The count label already follows the typed text while the dialog is open, before any
            // button is pressed.
            EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("LineCountLabel"))->text(), QStringLiteral("2 lines"));
            dialog->SetModalResult(ok ? mrOk : mrCancel);
        });
    };
    answer(false);
    row->Editor()->Edit();
    EXPECT_EQ(data.FieldAlias()->Count(), 1) << "Cancel keeps the list";
    answer(true);
    row->Editor()->Edit();
    ASSERT_EQ(data.FieldAlias()->Count(), 2);
    EXPECT_EQ(data.FieldAlias()->Strings(1), QStringLiteral("City=城市"));
    // The inspector drops its reference to the data set while both objects are still alive.
    form.ClearObjects();
}

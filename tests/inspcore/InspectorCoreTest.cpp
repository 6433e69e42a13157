// Common properties of several objects, the editor lookup, the row tree and
// writes through the rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Subjects.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspcore/PropNames.h"
#include "report/inspcore/StdPropEditors.h"
#include "report/engine/DQReport.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/ResourceManager.h"
#include "tests/support/FakeReport.h"

namespace {

// Behaves as the stock string editor; only its separate class matters, because the lookup tests
// tell editors apart by comparing StaticClass().
class TEditorA : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TEditorA, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
};

// A second distinct class, needed where two registrations compete for one property and the test
// must see which one won.
class TEditorB : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TEditorB, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
};

// Lists the captions from top to bottom, so comparing the result checks the order of the rows as
// well as their presence. Children of expanded rows count as rows and are listed too.
QStringList Captions(const TDQPropsPageCore &c)
{
    QStringList r;
    for (int i = 0; i < c.RowCount(); ++i)
        r << c.ItemByRow(i)->Caption();
    return r;
}

// Returns the first row whose own caption matches exactly, case included, or nullptr. Nested rows
// carry only their own name, so a dotted path needs FindRow instead. The cast is unchecked and
// relies on the inspector's rows being TDQPropertyInspectorItem objects.
TDQPropertyInspectorItem *Row(TDQInspectorCore &insp, const QString &caption)
{
    for (int i = 0; i < insp.RowCount(); ++i)
        if (insp.ItemByRow(i)->Caption() == caption)
            return static_cast<TDQPropertyInspectorItem *>(insp.ItemByRow(i));
    return nullptr;
}

// A missing row gives an empty name, so the caller's comparison fails with a readable message
// instead of following a null pointer.
QString EditorName(TDQInspectorCore &insp, const QString &caption)
{
    TDQPropertyInspectorItem *r = Row(insp, caption);
    return r ? QString::fromLatin1(r->Editor()->ClassType()->Name) : QString();
}

} // namespace

TEST(CommonPropsTest, SharedNamesAndTypesOnlyInFirstObjectsOrder)
{
    TSubject s;
    TOther o;
    TDQInspectorCore insp;
    insp.AssignObjects({&s, &o});
    // Color differs in type; Name is single-object only.
    EXPECT_EQ(Captions(insp), QStringList({"Float", "Int", "Str", "Tag"}));
    // Swapping the objects changes which one supplies the first list of properties; neither the
    // common set nor its order may change with it.
    insp.AssignObjects({&o, &s});
    EXPECT_EQ(Captions(insp), QStringList({"Float", "Int", "Str", "Tag"}));
    // Classes repeated among the objects: the same rows, each over all.
    TSubject s3;
    TOther o3;
    insp.AssignObjects({&s, &o, &s3, &o3});
    EXPECT_EQ(Captions(insp), QStringList({"Float", "Int", "Str", "Tag"}));

    // With one object nothing is intersected, so what is absent here is left out by the property
    // rules alone.
    insp.AssignObjects({&s});
    const QStringList single = Captions(insp);
    EXPECT_TRUE(single.contains("Name"));
    EXPECT_TRUE(single.contains("TabOrder"));
    EXPECT_TRUE(single.contains("Font"));        // read-only class property
    EXPECT_FALSE(single.contains("ReadOnlyInt")); // read-only, not a class
    // OnChange is an event, and events are not among the kinds shown by default; they need
    // SetPropKinds with pkEvents.
    EXPECT_FALSE(single.contains("OnChange"));
    QStringList sorted = single;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(single, sorted);

    TSubject s2;
    // Objects of one class agree on every name and type, so Name and TabOrder can be absent only
    // because they are withheld from a selection of several objects. Date shows that ordinary
    // properties stay.
    insp.AssignObjects({&s, &s2});
    EXPECT_FALSE(Captions(insp).contains("Name"));
    EXPECT_FALSE(Captions(insp).contains("TabOrder"));
    EXPECT_TRUE(Captions(insp).contains("Date"));
}

TEST(CommonPropsTest, RowsShowEmptyWhereValuesDiffer)
{
    TSubject a, b;
    a.Int = 1;
    b.Int = 2;
    a.Str = b.Str = QStringLiteral("same");
    // The dates are made equal on purpose: the row has to stay blank all the same, unlike Str,
    // which shows its common value.
    a.Date = b.Date = 45000;
    TDQInspectorCore insp;
    insp.AssignObjects({&a, &b});
    EXPECT_EQ(Row(insp, "Int")->GetDisplayValue(), "");
    EXPECT_EQ(Row(insp, "Str")->GetDisplayValue(), "same");
    EXPECT_EQ(Row(insp, "Date")->GetDisplayValue(), ""); // dates never compare
    // Assigning the field directly bypasses the inspector, so the row shows the new common value
    // only after UpdateItems has read the objects again.
    b.Int = 1;
    insp.UpdateItems();
    EXPECT_EQ(Row(insp, "Int")->GetDisplayValue(), "1");

    // A write goes to every object.
    insp.SetRowText("Int", "42");
    EXPECT_EQ(a.Int, 42);
    EXPECT_EQ(b.Int, 42);
}

TEST(CommonPropsTest, ReportObjectsShareRowsButNotTheName)
{
    TDQMemoView m1, m2;
    m1.SetName(QStringLiteral("Memo1"));
    m2.SetName(QStringLiteral("Memo2"));
    TDQInspectorCore insp;
    insp.AssignObjects({&m1});
    EXPECT_EQ(EditorName(insp, "Name"), "TDQComponentNamePropEditor");
    EXPECT_EQ(EditorName(insp, "HAlign"), "TDQEnumPropEditor");
    EXPECT_EQ(EditorName(insp, "Cursor"), "TDQCursorPropEditor");
    EXPECT_EQ(EditorName(insp, "FillColor"), "TDQColorPropEditor");
    EXPECT_EQ(EditorName(insp, "Font"), "TDQFontPropEditor");
    EXPECT_EQ(EditorName(insp, "Memo"), "TDQStringsPropEditor");
    EXPECT_EQ(EditorName(insp, "BrushStyle"), "TDQBrushStylePropEditor");
    EXPECT_EQ(EditorName(insp, "LeftFrame"), "TDQClassPropEditor");
    EXPECT_EQ(EditorName(insp, "TabOrder"), "TDQTabOrderPropEditor");
    EXPECT_EQ(Row(insp, "Name")->GetDisplayValue(), "Memo1");

    insp.AssignObjects({&m1, &m2});
    EXPECT_EQ(Row(insp, "Name"), nullptr);
    EXPECT_EQ(Row(insp, "TabOrder"), nullptr);
    ASSERT_NE(Row(insp, "Font"), nullptr);
    ASSERT_NE(Row(insp, "HAlign"), nullptr);
    // The value is typed in lower case and still has to be stored as dqhCenter, in both memos.
    insp.SetRowText("HAlign", "dqhcenter");
    EXPECT_EQ(GetEnumProp(&m1, "HAlign"), "dqhCenter");
    EXPECT_EQ(GetEnumProp(&m2, "HAlign"), "dqhCenter");
    // The path goes through a class property and a set down to one flag. Both memos must receive
    // it, so the nested rows have to carry the whole selection and not just the first object.
    insp.SetRowText("Font.Style.fsBold", "True");
    EXPECT_TRUE(m1.Font()->Style().Contains(fsBold));
    EXPECT_TRUE(m2.Font()->Style().Contains(fsBold));
}

TEST(CommonPropsTest, TheReportPublishesItsSettingsAndEvents)
{
    TDQReport report;
    report.SetName(QStringLiteral("Report1"));
    TDQInspectorCore insp;
    insp.AssignObjects({&report});
    const QStringList rows = Captions(insp);
    // Only presence is checked, so publishing further properties does not upset this loop; the
    // loop names the missing one on failure.
    for (const char *name : {"CompressLevel", "DefaultCopies", "InitialZoom", "ModalPreview", "Name",
                             "PreviewButtons", "PreviewOptions", "ReportType", "SaveReportOptions",
                             "ShowPrintDialog", "ShowProgress", "ThreadPrepareReport"})
        EXPECT_TRUE(rows.contains(name)) << name;
    EXPECT_EQ(EditorName(insp, "Name"), "TDQComponentNamePropEditor");
    EXPECT_EQ(EditorName(insp, "InitialZoom"), "TDQEnumPropEditor");
    EXPECT_EQ(EditorName(insp, "Dataset"), "TDQComponentPropEditor");
    EXPECT_EQ(Row(insp, "PreviewButtons")->GetDisplayValue(),
              "[dqpbZoom,dqpbLoad,dqpbSave,dqpbPrint,dqpbFind,dqpbPageSetup,dqpbExit,dqpbExport,dqpbNavigator]");
    insp.SetRowText("PreviewButtons.dqpbDesign", "True");
    // 1663 is 1024 + 512 + 127, nine bits set, in step with the nine names displayed above.
    // Writing the dqpbDesign row must add its bit and leave those nine as they were.
    EXPECT_EQ(report.FPreviewButtons, 1663 | (1 << dqpbDesign));
    insp.SetRowText("CompressLevel", "dqzcmax");
    EXPECT_EQ(report.FCompressLevel, dqzcMax);
    insp.SetRowText("PreviewOptions.RulerVisible", "True");
    EXPECT_TRUE(report.PreviewOptions()->RulerVisible());

    // The events, each with the parameters of its handlers.
    insp.SetPropKinds({pkEvents});
    const QStringList events = Captions(insp);
    // The equal count catches a row that has no entry in the event table, while the loop below
    // catches an entry whose property is missing, has another type or is not a method.
    ASSERT_EQ(events.size(), static_cast<qsizetype>(DQReportEventTypes().size()));
    for (const TDQReportEventType &e : DQReportEventTypes()) {
        const TPropInfo *p = GetPropInfo(&report, e.PropName);
        ASSERT_NE(p, nullptr) << e.PropName;
        EXPECT_EQ(p->PropType, e.Type) << e.PropName;
        EXPECT_EQ(p->Kind(), tkMethod) << e.PropName;
    }
    EXPECT_EQ(GetMethodDefinition(GetPropInfo(&report, "OnGetValue")->PropType),
              "procedure (const ParName: String; var ParValue: Variant);");
    EXPECT_EQ(GetMethodDefinition(GetPropInfo(&report, "OnBeginPage")->PropType),
              "procedure (Sender: TObject; PageNo: Integer);");

    // A data set the report refers to is forgotten when it goes.
    insp.Clear();
    auto *dataset = new TDQUserDataset;
    SetObjectProp(&report, "Dataset", dataset);
    EXPECT_EQ(report.ReportDataset(), dataset);
    // The deletion has to reach the report by itself; otherwise ReportDataset() would go on
    // returning a pointer to a destroyed object.
    delete dataset;
    EXPECT_EQ(report.ReportDataset(), nullptr);
}

TEST(CommonPropsTest, DifferentEditorClassesOrNestingDropARow)
{
    TSubject s;
    TOther o;
    TDQInspectorCore insp;
    // Applies to TOther only, so TSubject keeps the stock string editor. Str still agrees in name
    // and type, but the two editor classes differ and the row is dropped.
    insp.RegisterPropEditor(TypeInfoString(), TOther::StaticClass(), "Str", TEditorA::StaticClass());
    insp.AssignObjects({&s, &o});
    EXPECT_EQ(Captions(insp), QStringList({"Float", "Int", "Tag"}));

    // Calls the collector directly, without an inspector. The final true asks for nested
    // properties, where Name is withheld even though a single object is given.
    TDQPropEditorList nested;
    DQGetObjectsProps(
        nullptr, {&s}, tkAny, [](TObject *, const TPropInfo *p) { return DQStdPropEditorClass(p); }, nested, true);
    for (auto &e : nested)
        EXPECT_NE(e->GetPropName(), "Name");
    // Without this check an empty list would pass, since the loop above would have nothing to look
    // at.
    EXPECT_FALSE(nested.empty());
}

TEST(EditorLookupTest, RegistrationsNewestFirstThenTypeThenKind)
{
    TSubject s;
    TOther o;
    TDQInspectorCore insp;
    const TPropInfo *str = GetPropInfo(&s, "Str");
    const TPropInfo *font = GetPropInfo(&s, "Font");
    EXPECT_EQ(insp.GetEditorClass(&s, str), TDQStringPropEditor::StaticClass());

    // The null class and empty property name leave both open, so this registration also serves
    // TOther below.
    insp.RegisterPropEditor(TypeInfoString(), nullptr, QString(), TEditorA::StaticClass());
    insp.RegisterPropEditor(TypeInfoString(), TSubject::StaticClass(), QString(), TEditorB::StaticClass());
    // Both registrations fit TSubject's Str and the later one wins. TOther is not covered by the
    // TSubject registration, so its lookup goes on to the older TEditorA.
    EXPECT_EQ(insp.GetEditorClass(&s, str), TEditorB::StaticClass());
    EXPECT_EQ(insp.GetEditorClass(&o, GetPropInfo(&o, "Str")), TEditorA::StaticClass());
    // The same four values again leave one registration.
    insp.RegisterPropEditor(TypeInfoString(), nullptr, QStringLiteral(""), TEditorA::StaticClass());
    EXPECT_EQ(insp.Registry().Descriptors().size(), 2u);
    // Removal is by the same four values as registration. The lookup then falls back to the
    // remaining TEditorA, not straight to the stock editor.
    insp.UnregisterPropEditor(TypeInfoString(), TSubject::StaticClass(), QString(), TEditorB::StaticClass());
    EXPECT_EQ(insp.GetEditorClass(&s, str), TEditorA::StaticClass());

    // A class registration covers descendants of its class; names ignore case.
    insp.RegisterPropEditor(ClassTypeInfo(TGraphicsObject::StaticClass()), nullptr, "FONT", TEditorB::StaticClass());
    EXPECT_EQ(insp.GetEditorClass(&s, font), TEditorB::StaticClass());

    // The filter hook runs before registrations.
    insp.OnFilterProp = [](TDQInspectorCore *, TObject *, const TPropInfo *p, bool &include) {
        include = p->Name != "Str";
    };
    // TEditorA is still registered for strings, yet the hook's refusal comes first; a null class
    // means the property gets no editor.
    EXPECT_EQ(insp.GetEditorClass(&s, str), nullptr);
}

TEST(EditorLookupTest, KindsReadOnlyAndTheEventsHook)
{
    TSubject s;
    TDQInspectorCore insp;
    const TPropInfo *ev = GetPropInfo(&s, "OnChange");
    const TPropInfo *ro = GetPropInfo(&s, "ReadOnlyInt");
    EXPECT_EQ(insp.GetEditorClass(&s, ev), nullptr);
    EXPECT_EQ(insp.GetEditorClass(&s, ro), nullptr);
    // Naming pkReadOnly beside pkProperties admits ReadOnlyInt, which then gets the ordinary
    // integer editor for its kind.
    insp.SetPropKinds({pkProperties, pkReadOnly});
    EXPECT_EQ(insp.GetEditorClass(&s, ro), TDQIntegerPropEditor::StaticClass());

    int hookCalls = 0;
    insp.OnGetEditorClass = [&](TDQInspectorCore *, TObject *, const TPropInfo *p, TDQPropEditorClass &cls) {
        // Counted before the kind is examined, so a zero count proves that the hook was not called
        // at all, rather than called and left without effect.
        ++hookCalls;
        if (p->Kind() == tkMethod)
            cls = TEditorA::StaticClass();
    };
    insp.AssignObjects({&s});
    EXPECT_EQ(hookCalls, 0); // consulted on the events tab only
    // The hook is removed before the switch to events, so the row and its "(Unknown)" text come
    // from the default event editor and not from TEditorA.
    insp.OnGetEditorClass = nullptr;
    insp.SetPropKinds({pkEvents});
    EXPECT_EQ(Captions(insp), QStringList({"OnChange"}));
    EXPECT_EQ(Row(insp, "OnChange")->GetDisplayValue(), "(Unknown)");
    insp.OnGetEditorClass = [&](TDQInspectorCore *, TObject *, const TPropInfo *p, TDQPropEditorClass &cls) {
        ++hookCalls;
        if (p->Kind() == tkMethod)
            cls = TEditorA::StaticClass();
    };
    // The hook was set after the rows had been built; this direct lookup consults it without
    // rebuilding them.
    EXPECT_EQ(insp.GetEditorClass(&s, ev), TEditorA::StaticClass());
    EXPECT_GT(hookCalls, 0);
}

TEST(RowTreeTest, ExpandCollapseAndCurrentRow)
{
    TSubject s;
    TDQInspectorCore insp;
    insp.AssignObjects({&s});
    // The number of rows with everything collapsed, used as the baseline for the expanding and
    // collapsing below.
    const int top = insp.RowCount();
    TDQPropertyInspectorItem *font = Row(insp, "Font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Expandable(), mieYes);
    // Children are made on expanding: the row already says it can expand while it still has none.
    EXPECT_EQ(font->Count(), 0);

    font->Expand();
    EXPECT_TRUE(font->Expanded());
    EXPECT_GT(font->Count(), 3);
    // Expanding opens one level only. The total grows by exactly the direct children, so none of
    // them, Style included, is open yet.
    EXPECT_EQ(insp.RowCount(), top + font->Count());
    TDQPropsPageItem *style = insp.FindRow("Font.Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Parent(), font);
    EXPECT_EQ(style->Level(), 1);
    EXPECT_EQ(style->Ident(), 10);
    EXPECT_EQ(insp.ItemByRow(font->Row() + 1)->Parent(), font); // children follow their row

    // Style has not been expanded so far, so FindRow itself has to open the rows along the path to
    // reach a flag two levels below Font.
    TDQPropsPageItem *bold = insp.FindRow("Font.Style.fsBold");
    ASSERT_NE(bold, nullptr);
    insp.SetCurrentRow(bold->Row());
    EXPECT_EQ(insp.ActiveItem(), bold);
    EXPECT_EQ(insp.EditText(), "False");

    // Collapsing an ancestor of the current row makes it current.
    font->Collapse();
    // The count returns to the baseline although Style was open as well: the whole subtree goes.
    // Do not use the style and bold pointers past this point.
    EXPECT_EQ(insp.RowCount(), top);
    EXPECT_EQ(insp.ActiveItem(), font);
    EXPECT_EQ(font->Count(), 0);
    insp.ToggleRow(font->Row());
    EXPECT_TRUE(font->Expanded());
    // Rows are numbered from 0, so RowCount() is one past the last row; asking for it must give
    // null.
    EXPECT_EQ(insp.ItemByRow(insp.RowCount()), nullptr);
}

TEST(RowTreeTest, ReadOnlyInspectorOffersNoButtonsOrEdits)
{
    TSubject s;
    TDQInspectorCore insp;
    insp.AssignObjects({&s});
    // These two rows have a button while editing is allowed, so the esSimple expected below is a
    // real change and not their usual state.
    EXPECT_EQ(Row(insp, "Fruit")->EditStyle(), esPickList);
    EXPECT_EQ(Row(insp, "Lines")->EditStyle(), esEllipsis);
    // Takes effect on the rows already there; the objects are not assigned again.
    insp.SetReadOnly(true);
    for (int i = 0; i < insp.RowCount(); ++i) {
        EXPECT_EQ(insp.ItemByRow(i)->EditStyle(), esSimple);
        EXPECT_TRUE(insp.ItemByRow(i)->ReadOnly());
    }
    // A double click writes without going through the cell's text, so it has to respect the
    // read-only state separately from the edit style.
    Row(insp, "Fruit")->EditDblClick();
    EXPECT_EQ(s.Fruit, 0);
}

TEST(RowTreeTest, DoubleClickStepsThroughTheValueList)
{
    TSubject s;
    // Starting one before the last value lets two clicks cover both a plain step, tfBanana to
    // tfCherry, and the wrap to tfApple.
    s.Fruit = tfBanana;
    TDQInspectorCore insp;
    insp.AssignObjects({&s});
    Row(insp, "Fruit")->EditDblClick();
    EXPECT_EQ(s.Fruit, tfCherry);
    Row(insp, "Fruit")->EditDblClick(); // wraps to the first
    EXPECT_EQ(s.Fruit, tfApple);
}

TEST(RowWriteTest, RefusedTextRestoresTheCellAndEscapeWritesNothing)
{
    TSubject s;
    TDQInspectorCore insp;
    // One counter for each outcome: before counts attempts, after counts completed writes, and
    // refused counts attempts turned down once the before hook had let them through.
    int before = 0, after = 0, refused = 0;
    QString refusedRow;
    insp.OnBeforeModify = [&](TDQPropsPageItem *, const QString &) { ++before; };
    insp.OnAfterModify = [&](TDQInspectorCore *, const QString &, const QString &) { ++after; };
    insp.OnModifyRefused = [&](TDQPropsPageItem *, const QString &caption) {
        ++refused;
        refusedRow = caption;
    };
    insp.AssignObjects({&s});
    try {
        // 300 is outside the 0 to 255 range the editor accepts. FAIL is reached only if no
        // exception is thrown.
        insp.SetRowText("Font.Charset", "300");
        FAIL() << "no error";
    } catch (const EDQPropEditor &e) {
        EXPECT_EQ(e.Message(), "Value must be between 0 and 255");
    }
    // Neither side may keep the refused text: the font retains its charset and the cell goes back
    // to showing that charset's name.
    EXPECT_EQ(s.FontObj.Charset(), GB2312_CHARSET);
    EXPECT_EQ(insp.EditText(), "GB2312_CHARSET");
    EXPECT_EQ(after, 0);
    // The owner hears that the value it prepared for was refused.
    EXPECT_EQ(refused, 1);
    // The hook receives the row's own caption, not the path "Font.Charset" used for the write.
    EXPECT_EQ(refusedRow, "Charset");
    EXPECT_THROW(insp.SetRowText("Int", "five"), Exception); // a failed conversion
    EXPECT_EQ(refused, 2);

    insp.SetRowText("Int", "5"); // one modification notice per write
    // The three attempts are "300", "five" and "5". The before hook runs for each, since it comes
    // ahead of the conversion, but only the last one reaches the after hook.
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(refused, 2);

    // Text typed but not committed. Once RestoreEditText has put "5" back, UpdateData finds
    // nothing to change, so it neither writes nor sends a notice and after stays at 1.
    insp.SetEditText("77");
    insp.RestoreEditText();
    EXPECT_EQ(insp.EditText(), "5");
    insp.UpdateData(insp.CurrentRow());
    EXPECT_EQ(s.Int, 5);
    EXPECT_EQ(after, 1);

    // A hook that refuses stops the write before anything is written.
    insp.OnBeforeModify = [](TDQPropsPageItem *, const QString &) { throw EAbort(QString()); };
    // The exception from the hook passes through SetRowText to the caller, and the cell is still
    // reset to the stored value.
    EXPECT_THROW(insp.SetRowText("Int", "6"), EAbort);
    EXPECT_EQ(s.Int, 5);
    EXPECT_EQ(insp.EditText(), "5");
    EXPECT_EQ(refused, 2) << "the owner refused it itself";
}

TEST(RowWriteTest, ObjectsChangedDuringAWriteRebuildAfterIt)
{
    // Two different classes, so the captions after the write show which object the rows were built
    // for.
    TSubject a;
    TOther b;
    TDQInspectorCore insp;
    insp.AssignObjects({&a});
    // The owner re-selects from inside the write, as a designer does after a
    // change: the row being written must outlive the write.
    insp.OnAfterModify = [&](TDQInspectorCore *i, const QString &, const QString &) { i->AssignObjects({&b}); };
    insp.SetRowText("Int", "9");
    EXPECT_EQ(a.Int, 9);
    // The new selection must be in force by the time SetRowText returns: the rebuild may be put
    // off during the write but not beyond it.
    EXPECT_EQ(insp.ObjectCount(), 1);
    EXPECT_EQ(insp.Object(0), &b);
    // Alone in the inspector, TOther shows Color and Name again, which a mixed selection with
    // TSubject leaves out.
    EXPECT_EQ(Captions(insp), QStringList({"Color", "Float", "Int", "Name", "Str", "Tag"}));
    insp.OnAfterModify = nullptr;
    // Writing once more shows that the rebuilt rows are bound to b and that the inspector has left
    // its writing state.
    insp.SetRowText("Int", "3");
    EXPECT_EQ(b.Int, 3);
}

TEST(RowWriteTest, RefusedRenameSaysSo)
{
    TFakeReport report;
    report.FDesigningFlag = true;
    TDQMemoView m1, m2;
    m1.SetName(QStringLiteral("Memo1"));
    m2.SetName(QStringLiteral("Memo2"));
    // Both memos belong to one report and are listed in its FObjects, which gives the rename a
    // taken name to collide with.
    m1.SetParentReport(&report);
    m2.SetParentReport(&report);
    report.FObjects << &m1 << &m2;
    TDQInspectorCore insp;
    int after = 0, refused = 0;
    insp.OnAfterModify = [&](TDQInspectorCore *, const QString &, const QString &) { ++after; };
    insp.OnModifyRefused = [&](TDQPropsPageItem *, const QString &) { ++refused; };
    insp.AssignObjects({&m1});
    try {
        insp.SetRowText("Name", "Memo2");
        FAIL() << "no error";
    } catch (const EDQPropEditor &e) {
        // Only the clashing name is looked for, so the rest of the message may be reworded.
        EXPECT_TRUE(e.Message().contains("Memo2"));
    }
    EXPECT_EQ(m1.Name(), "Memo1");
    EXPECT_EQ(insp.EditText(), "Memo1");
    // Refused, not modified: no modification notice reaches the owner.
    EXPECT_EQ(after, 0);
    EXPECT_EQ(refused, 1);
    // A free name passes by the same route, so the refusal above came from the clash and not from
    // renaming as such.
    insp.SetRowText("Name", "Memo3");
    EXPECT_EQ(m1.Name(), "Memo3");
    EXPECT_EQ(after, 1);
    EXPECT_EQ(refused, 1);
}

TEST(PropNamesTest, ParsesTheTableTexts)
{
    struct TCase
    {
        const char *Text;
        bool Ok;
        const char *Name, *Localized, *Hint, *Class;
    };
    // The text is split at the first "=", so "A==B" leaves "=B" as the localized name. The
    // remainder is split at its first two semicolons and everything after them is the class:
    // "A=B;C;D;E" gives B, C and "D;E". Text with no "=", or with nothing after it, is rejected.
    const TCase cases[] = {
        {"AutoWidth=自动宽度;如果内容过多，可以自动变宽", true, "AutoWidth", "自动宽度", "如果内容过多，可以自动变宽", ""},
        {"Left=左边", true, "Left", "左边", "", ""},
        {"A=B;C;D;E", true, "A", "B", "C", "D;E"},
        {"A=B;", true, "A", "B", "", ""},
        {"A==B", true, "A", "=B", "", ""},
        {"NoEquals", false, "", "", "", ""},
        {"Name=", false, "", "", "", ""},
        {"", false, "", "", "", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TDQPropInfo info;
        ASSERT_EQ(DQParsePropInfo(QString::fromUtf8(c.Text), info), c.Ok);
        // For rejected text only the return value counts; the contents of info are not examined.
        if (!c.Ok)
            continue;
        EXPECT_EQ(info.PropTrueName, QString::fromUtf8(c.Name));
        EXPECT_EQ(info.PropName, QString::fromUtf8(c.Localized));
        EXPECT_EQ(info.PropCommon, QString::fromUtf8(c.Hint));
        EXPECT_EQ(info.ObjectClass, QString::fromUtf8(c.Class));
    }
}

TEST(PropNamesTest, RowCaptionsTakeLocalizedNamesAndHints)
{
    // The list is shared by the whole process and is expected to hold the built-in names here, so
    // a test that loads other names must put these back.
    EXPECT_GT(DQPropInfoList().Count(), 200);
    TDQPropsPageCore grid;
    TDQPropsPageItem *row = grid.Add();
    row->SetCaption(QStringLiteral("autowidth"));
    EXPECT_EQ(row->VirtualCaption(), QString::fromUtf8("自动宽度"));
    EXPECT_EQ(row->PropCommon(), QString::fromUtf8("如果内容过多，可以自动变宽"));
    // A name not in the list serves as its own caption and hint, so neither is left blank.
    row->SetCaption(QStringLiteral("NoSuchProperty"));
    EXPECT_EQ(row->VirtualCaption(), "NoSuchProperty");
    EXPECT_EQ(row->PropCommon(), "NoSuchProperty");
    row->SetCaption(QStringLiteral("CharWrap")); // no hint: the localized name
    EXPECT_EQ(row->VirtualCaption(), QString::fromUtf8("按字符折行"));
    EXPECT_EQ(row->PropCommon(), row->VirtualCaption());
}

TEST(PropNamesTest, NamesFoundIgnoringCaseNearestClassFirstAlsoWhenAddedAfterALookup)
{
    TDQPropInfoList list;
    // This lookup on the empty list comes first on purpose: whatever a lookup remembers has to
    // take in entries added later.
    EXPECT_EQ(list.Find(QStringLiteral("Width")), nullptr);
    list.Add({QString(), QStringLiteral("Width"), QStringLiteral("general"), QString()});
    ASSERT_NE(list.Find(QStringLiteral("WIDTH")), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("WIDTH"))->PropName, "general");
    list.Add({QStringLiteral("TDQMemoView"), QStringLiteral("width"), QStringLiteral("memo"), QString()});
    list.Add({QStringLiteral("TDQView"), QStringLiteral("Width"), QStringLiteral("view"), QString()});
    // Repeats the first entry's class and name with another text. The cases below still expect
    // "general", so the earlier duplicate wins.
    list.Add({QString(), QStringLiteral("Width"), QStringLiteral("second general"), QString()});
    const struct
    {
        // Classes are tried in the order given, not the order of adding: with TDQView ahead of
        // TDQMemoView the answer is "view", although "memo" was added earlier. A class without an
        // entry is passed over, and the entry with no class is the last resort.
        QStringList Classes;
        const char *Name;
    } cases[] = {
        {{QStringLiteral("TDQMemoView"), QStringLiteral("TDQView")}, "memo"},
        {{QStringLiteral("tdqlineview"), QStringLiteral("tdqview")}, "view"},
        {{QStringLiteral("TDQView"), QStringLiteral("TDQMemoView")}, "view"},
        {{QStringLiteral("TOther")}, "general"},
        {{}, "general"},
    };
    for (const auto &c : cases) {
        const TDQPropInfo *info = list.Find(QStringLiteral("wIdTh"), c.Classes);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->PropName, c.Name);
    }
    EXPECT_EQ(list.Find(QStringLiteral("Height"), {QStringLiteral("TDQView")}), nullptr);
    // Clearing must also discard anything kept from earlier lookups, or the old entry would still
    // be found.
    list.Clear();
    EXPECT_EQ(list.Find(QStringLiteral("Width")), nullptr);
}

TEST(PropNamesTest, ALanguageModuleBringsItsOwnNames)
{
    DQPropInfoList(); // hooked from its first use
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("en.tsv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("50001\tName=Object name;What the object is called\t\n50002\tbroken\t\n50003\tWidth=Width\t\n");
    // Closing flushes the buffered bytes, so the loader reads the complete file.
    f.close();
    TDQResourceManager *rm = DQResourceManager();
    rm->LoadResourceModule(file);
    // The built-in list holds over 200 names; a count of 2 shows that the module's names replace
    // it instead of being added.
    EXPECT_EQ(DQPropInfoList().Count(), 2); // the text without "=" is skipped
    QString name, hint;
    DQLocalizeCaption(QStringLiteral("NAME"), name, hint);
    EXPECT_EQ(name, "Object name");
    EXPECT_EQ(hint, "What the object is called");
    rm->UnloadResourceModule();
    // Reads the list again after unloading, so the built-in names are back for whatever runs next
    // in this process; the lookup below confirms it.
    DQPropInfoList().GetResource();
    DQLocalizeCaption(QStringLiteral("Name"), name, hint);
    EXPECT_EQ(name, QString::fromUtf8("名称"));
}

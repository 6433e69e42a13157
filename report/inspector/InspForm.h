#pragma once
// The object inspector window "对象查看器": the objects of the current page
// in a drop-down list at the top, the property grid with a properties and
// an events tab in the middle, and a panel at the bottom with the current
// row's localized name and hint (for an event, its procedure header). The
// designer fills it through the public operations below and hears back
// through the hooks.
#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "report/engine/WindowHost.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspcore/StdPropEditors.h"

class QFrame;
class QLabel;
class QTabBar;
class TDQPropGrid;
class TDQReport;

// Binds an event to a script procedure by name: shows the bound name and
// writes a typed name (an empty one removes the binding) into the current
// report's event bindings. The events tab uses it for every event row
// until the designer registers its own event editor.
class TDQEventNamePropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQEventNamePropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override { return {praMultiSelect}; }
    QString GetValue() override;
    void SetValue(const QString &value) override;
    // Every object has the same procedure bound, ignoring case.
    bool AllEqual() override;
};

// The procedure bound to an event of an object ("" when none), and the
// binding itself; the report's table is kept in step when a report is
// given (null: the object's own list only).
QString DQBoundEventProc(TObject *object, const QString &eventName);
void DQBindEventProc(TDQReport *report, TObject *object, const QString &eventName, const QString &procName);

// The colour and font dialogs of the property editors, through the UI
// services (tests install fakes there).
IDQPropEditorDialogs *DQInspectorDialogs();

// The object list: its list drops down only after the window refilled it.
class TDQObjectCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnBeforeDropDown;
    void showPopup() override;
};

class TDQInspForm : public QWidget
{
public:
    explicit TDQInspForm(QWidget *parent = nullptr);
    ~TDQInspForm() override;

    // The report whose event bindings the events tab reads and writes;
    // one for the whole process, as there is one designer at a time.
    void SetCurReport(TDQReport *report);
    static TDQReport *CurReport();

    // Font, caption and tab texts from the string table.
    void Localize();
    // Brackets around changes of the objects: the rows are rebuilt once,
    // then the hint panel follows.
    void BeginUpdate();
    void EndUpdate();
    void AddObject(TObject *object);
    void AddObjects(const std::vector<TObject *> &objects);
    void ClearObjects();
    // The objects changed behind the inspector's back: every row re-reads
    // its value.
    void ItemsChanged();
    void SetReadOnly(bool value);
    bool ReadOnly() const;

    // Selects the object's line in the list (the list refilled first);
    // nothing when it is selected already.
    void SetCurrentObject(const QString &className, const QString &objectName);
    const QString &CurObjectClassName() const { return FCurObjectClassName; }
    // The list's lines: an object name, a blank and its class name.
    QStringList Objects() const;
    // The name part of the selected line; empty when none is selected.
    QString SelectedObjectName() const;
    // Refills the list through OnGetObjects, keeping the selected name.
    void RefreshObjects();

    // Width of the names column: set only strictly between 10 and the
    // grid's width - 10.
    int SplitterPos() const;
    void SetSplitterPos(int value);
    // Height of the grid; setting it moves the line above the hint panel.
    int SplitterPos1() const;
    void SetSplitterPos1(int value);
    // A rolled-up window gets its height back.
    void RestorePos();
    // A double click on the title bar: rolls the window up to its title,
    // or down again.
    void TitleDoubleClick();
    bool RolledUp() const { return FRolledUp; }

    // The current row's name and hint (or event header) into the panel.
    void UpdateHintPanel();

    TDQInspectorCore *Inspector() const { return FCore.get(); }
    TDQPropGrid *Grid() const { return FInsp; }
    TDQObjectCombo *ObjectCombo() const { return FCmbObjects; }
    QTabBar *Tabs() const { return FTab; }
    QLabel *LabelTitle() const { return FLabelTitle; }
    QLabel *LabelCommon() const { return FLabelCommon; }

    // Fills the object list (lines "name class").
    std::function<void(QStringList &)> OnGetObjects;
    // The user chose an object (its name) in the list.
    std::function<void(const QString &)> OnSelectionChanged;
    // Around every write through the grid; OnBeforeModify, given the first
    // inspected object and the name of the row's property, refuses the
    // write by raising an error (EAbort silently).
    std::function<void(TObject *FirstObject, const QString &PropName)> OnBeforeModify;
    std::function<void()> OnAfterModify;
    // After OnBeforeModify, when the row's editor refused the value and
    // wrote nothing.
    std::function<void()> OnModifyRefused;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DoLayout();
    void TabChanged(int index);
    void SelectLine(const QString &name);
    // The value cell's own keys: Ctrl+X clears it, Ctrl+V pastes, Ctrl+C
    // copies the selection, Ctrl+A selects all.
    bool EditorShortcut(int key);
    int TabBarHeight() const;
    int MaxBottomHeight() const;

    std::unique_ptr<TDQInspectorCore> FCore;
    QWidget *FPanelTop;
    TDQObjectCombo *FCmbObjects;
    // The lines the object list was last filled with.
    QStringList FObjectLines;
    QWidget *FTabArea;
    QTabBar *FTab;
    TDQPropGrid *FInsp;
    QWidget *FSplitter1;
    QWidget *FPanelBottom;
    QFrame *FPanel2;
    QLabel *FLabelTitle;
    QLabel *FLabelCommon;
    QString FCurObjectClassName;
    int FSaveHeight = 0;
    int FBottomHeight = 54;
    bool FRolledUp = false;
    bool FDraggingSplitter = false;
};

/*
 * Implements the designer interface with fixed answers, so code that expects a designer can run
 * with no editor form behind it. Setters and notifications have no effect, except that the
 * restrictions passed in are kept and read back. Page objects and selection come from two public
 * lists a test fills. The lists are independent: a view can count as selected without being among
 * the page objects.
 */
#pragma once
// A designer that does nothing: the base the tests' stand-in designers
// derive from, overriding only what they watch.
#include <QList>
#include <QString>

#include "report/engine/DesignerInterface.h"

class TFakeDesignerBase : public TDQReportDesigner
{
public:
    // Stays false even after SetModified(true), since that setter stores nothing.
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    void SetFactor(int) override {}
    TDQDesignerRestrictions GetDesignerRestrictions() override { return FakeRestrictions; }
    void SetDesignerRestrictions(TDQDesignerRestrictions Value) override { FakeRestrictions = Value; }
    void BeforeChange() override {}
    void AfterChange() override {}
    QString InsertDBField(TDQView *) override { return {}; }
    QString InsertExpression(TDQView *) override { return {}; }
    void DQMemoViewEditor(TDQView *) override {}
    void DQFontEditor(TObject *) override {}
    void DQDisplayFormatEditor(TObject *) override {}
    void DQPictureViewEditor(TDQView *) override {}
    void DQCalcMemoEditor(TObject *) override {}
    QObject *EditorForm() override { return nullptr; }
    // Hands out the list itself, so a caller that adds or removes views changes FakeObjects.
    QList<TDQView *> &PageObjects() override { return FakeObjects; }
    bool IsSelected(const TDQView *View) const override { return FakeSelected.contains(View); }
    int GetEditorScriptPos() override { return 0; }
    void SetEditorScriptPos(int) override {}
    TStrings *GetEditorScript() override { return nullptr; }
    void SetEditorScript(TStrings *) override {}
    QString GetEditorScriptText() override { return {}; }
    void SetEditorScriptText(const QString &) override {}
    bool FunctionExists(const QString &) override { return false; }
    bool DefineMethod(const QString &, const QString &) override { return false; }
    void GotoMethod(const QString &) override {}
    void RenameMethod(const QString &, const QString &) override {}
    void GetMethodsList(const TTypeInfo *, TStrings *) override {}
    int ShowModal() override { return 1; }

    QList<TDQView *> FakeObjects;
    // Matched by pointer, not by name; this class deletes no view in either list.
    QList<const TDQView *> FakeSelected;
    TDQDesignerRestrictions FakeRestrictions;
};

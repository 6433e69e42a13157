#pragma once
// The inspector's report-specific property editors: pick lists of band,
// object and style names, editors that open the object editor dialogs, the
// expression editor, and the event editor that binds events to script
// procedures.
#include "report/inspcore/InspectorCore.h"
#include "report/inspcore/StdPropEditors.h"

#define DQ_REPORT_PROP_EDITOR(Cls, Parent)                                                                     \
    class Cls : public Parent                                                                                  \
    {                                                                                                          \
        DQ_PROP_EDITOR(Cls, Parent)                                                                            \
    public:                                                                                                    \
        using Parent::Parent;                                                                                  \
        TDQPropAttrs GetAttrs() override;                                                                      \
        void GetValues(QStringList &values) override;                                                          \
        void Edit() override;                                                                                  \
    };

DQ_REPORT_PROP_EDITOR(TStringsPropEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(TChildBandEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TGroupHeaderBandEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TGroupFooterBandEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TShiftWithEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TMasterMemoViewEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TReportView_SubReportEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TStyleNameEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TDataSetEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TReportDataSetEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TGroupConditionEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TExpressionEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TDataFieldEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TDisplayFormatEditor, TDQStringPropEditor)
DQ_REPORT_PROP_EDITOR(TCalcOptionsEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(THighlightEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(TPictureView_PictureEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(TPageBackPictureEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(TPicturePropEditor, TDQClassPropEditor)
DQ_REPORT_PROP_EDITOR(TBitmapPropEditor, TDQClassPropEditor)
#undef DQ_REPORT_PROP_EDITOR

// Binds an event to a script procedure through the open designer.
class TMethodEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TMethodEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    bool AllEqual() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    void Edit() override;
};

// An object's width or height: a negative size is refused, except for a
// line, which may run up or to the left of where it starts.
class TViewSizeEditor : public TDQFloatPropEditor
{
    DQ_PROP_EDITOR(TViewSizeEditor, TDQFloatPropEditor)
public:
    using TDQFloatPropEditor::TDQFloatPropEditor;
    void SetValue(const QString &value) override;
};

// The registration table, in order.
void DQRegisterReportPropEditors(TDQInspectorCore &Inspector);

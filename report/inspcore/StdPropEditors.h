#pragma once
// The general-purpose property editors: one per property kind and one per
// well-known property type.
#include "report/inspcore/PropEditor.h"

class TFont;
class TStrings;

// Dialogs the editors open; the widget layer installs one (tests a fake).
// Without one, Edit of a dialog editor does nothing.
class IDQPropEditorDialogs
{
public:
    virtual ~IDQPropEditorDialogs() = default;
    // Each returns false when cancelled and leaves its argument alone then.
    virtual bool PickColor(int32_t &color) = 0;
    virtual bool PickFont(TFont &font) = 0;
    virtual bool EditStrings(TStrings &lines) = 0;
};
// The installed dialogs (the window host's), or null. Programs and tests
// install them with a whole host (report/engine/WindowHost.h); an inspector
// window adds its own to the host when it has none.
IDQPropEditorDialogs *DQPropEditorDialogs();

// Tables behind the value lists.
extern const char *const DQVarTypeNames[21];  // by variant type code 0..20
extern const char *const DQModalResults[15];  // by modal result 0..14
const std::vector<int> &DQStdShortCuts();     // the 108 listed shortcuts
// Shortcut text: "Shift+", "Ctrl+", "Alt+" then the key ("Ctrl+A", "F5",
// "Shift+Alt+Backspace"); empty for 0 or an unnamed key.
QString DQShortCutToText(int shortCut);
// 0 when the text names no shortcut (modifiers in any order and case).
int DQTextToShortCut(const QString &text);
bool DQCharsetToIdent(int charset, QString &ident);
bool DQIdentToCharset(const QString &ident, int &charset);
QStringList DQCharsetIdents();
bool DQCursorToIdent(int cursor, QString &ident);
bool DQIdentToCursor(const QString &ident, int &cursor);
QStringList DQCursorIdents();
// The size of a cursor's picture in the cursor pick list: the standard
// cursor cell, whatever the desktop's pointer size, so rows measure alike
// everywhere.
constexpr int DQCursorSampleSize = 32;
// Draws the picture of a cursor (crArrow, crIBeam...) drawn in code, black
// outline on white as the desktop's cursors look, with its cell's top-left
// at (x, y); crNone and numbers without a cursor draw nothing. The canvas's
// pen and brush are left as they were.
void DQDrawCursorSample(TCanvas &canvas, int cursor, int x, int y);

class TDQOrdinalPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQOrdinalPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    bool AllEqual() override;
};

class TDQIntegerPropEditor : public TDQOrdinalPropEditor
{
    DQ_PROP_EDITOR(TDQIntegerPropEditor, TDQOrdinalPropEditor)
public:
    using TDQOrdinalPropEditor::TDQOrdinalPropEditor;
    QString GetValue() override;
    void SetValue(const QString &value) override;

protected:
    // Writes value after checking it against the property type's range.
    void SetChecked(int64_t value);
};

class TDQCharPropEditor : public TDQOrdinalPropEditor
{
    DQ_PROP_EDITOR(TDQCharPropEditor, TDQOrdinalPropEditor)
public:
    using TDQOrdinalPropEditor::TDQOrdinalPropEditor;
    QString GetValue() override;
    void SetValue(const QString &value) override;
};

class TDQEnumPropEditor : public TDQOrdinalPropEditor
{
    DQ_PROP_EDITOR(TDQEnumPropEditor, TDQOrdinalPropEditor)
public:
    using TDQOrdinalPropEditor::TDQOrdinalPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
};

class TDQSetPropEditor : public TDQOrdinalPropEditor
{
    DQ_PROP_EDITOR(TDQSetPropEditor, TDQOrdinalPropEditor)
public:
    using TDQOrdinalPropEditor::TDQOrdinalPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass) override;
};

class TDQSetElemPropEditor : public TDQNestedPropEditor
{
    DQ_PROP_EDITOR(TDQSetElemPropEditor, TDQNestedPropEditor)
public:
    TDQSetElemPropEditor(void *designer, int propCount) : TDQNestedPropEditor(designer, propCount) {}
    TDQSetElemPropEditor(TDQPropEditor &parent, int element) : TDQNestedPropEditor(parent), FElement(element) {}
    TDQPropAttrs GetAttrs() override;
    QString GetPropName() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    bool AllEqual() override;

private:
    int FElement = 0;
};

class TDQShortCutPropEditor : public TDQOrdinalPropEditor
{
    DQ_PROP_EDITOR(TDQShortCutPropEditor, TDQOrdinalPropEditor)
public:
    using TDQOrdinalPropEditor::TDQOrdinalPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
};

class TDQColorPropEditor : public TDQIntegerPropEditor
{
    DQ_PROP_EDITOR(TDQColorPropEditor, TDQIntegerPropEditor)
public:
    using TDQIntegerPropEditor::TDQIntegerPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    void Edit() override;
    void ValuesMeasureHeight(const QString &value, TCanvas &canvas, int &height) override;
    void ValuesMeasureWidth(const QString &value, TCanvas &canvas, int &width) override;
    // A swatch as wide as the row is high, then the name.
    void ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected) override;
};

class TDQCursorPropEditor : public TDQIntegerPropEditor
{
    DQ_PROP_EDITOR(TDQCursorPropEditor, TDQIntegerPropEditor)
public:
    using TDQIntegerPropEditor::TDQIntegerPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    void ValuesMeasureHeight(const QString &value, TCanvas &canvas, int &height) override;
    void ValuesMeasureWidth(const QString &value, TCanvas &canvas, int &width) override;
    // The cursor's picture, then the name.
    void ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected) override;
};

class TDQFontCharsetPropEditor : public TDQIntegerPropEditor
{
    DQ_PROP_EDITOR(TDQFontCharsetPropEditor, TDQIntegerPropEditor)
public:
    using TDQIntegerPropEditor::TDQIntegerPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
};

class TDQModalResultPropEditor : public TDQIntegerPropEditor
{
    DQ_PROP_EDITOR(TDQModalResultPropEditor, TDQIntegerPropEditor)
public:
    using TDQIntegerPropEditor::TDQIntegerPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
};

class TDQTabOrderPropEditor : public TDQIntegerPropEditor
{
    DQ_PROP_EDITOR(TDQTabOrderPropEditor, TDQIntegerPropEditor)
public:
    using TDQIntegerPropEditor::TDQIntegerPropEditor;
    TDQPropAttrs GetAttrs() override { return {}; }
};

class TDQPenStylePropEditor : public TDQEnumPropEditor
{
    DQ_PROP_EDITOR(TDQPenStylePropEditor, TDQEnumPropEditor)
public:
    using TDQEnumPropEditor::TDQEnumPropEditor;
    TDQPropAttrs GetAttrs() override;
    void ValuesMeasureHeight(const QString &value, TCanvas &canvas, int &height) override;
    void ValuesMeasureWidth(const QString &value, TCanvas &canvas, int &width) override;
    // A sample line twice as wide as the row is high, then the name.
    void ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected) override;
};

class TDQBrushStylePropEditor : public TDQEnumPropEditor
{
    DQ_PROP_EDITOR(TDQBrushStylePropEditor, TDQEnumPropEditor)
public:
    using TDQEnumPropEditor::TDQEnumPropEditor;
    TDQPropAttrs GetAttrs() override;
    void ValuesMeasureHeight(const QString &value, TCanvas &canvas, int &height) override;
    void ValuesMeasureWidth(const QString &value, TCanvas &canvas, int &width) override;
    // A square filled with the style, then the name.
    void ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected) override;
};

class TDQFloatPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQFloatPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    QString GetValue() override;
    void SetValue(const QString &value) override;
    bool AllEqual() override;
};

class TDQInt64PropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQInt64PropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    QString GetValue() override;
    void SetValue(const QString &value) override;
    bool AllEqual() override;
};

class TDQVariantPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQVariantPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void SetValue(const QString &value) override;
    void GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass) override;
};

class TDQVariantTypePropEditor : public TDQNestedPropEditor
{
    DQ_PROP_EDITOR(TDQVariantTypePropEditor, TDQNestedPropEditor)
public:
    using TDQNestedPropEditor::TDQNestedPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetPropName() override { return QStringLiteral("Type"); }
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    bool AllEqual() override;
};

// Date, time and date-and-time as the locale writes them; 0 is empty.
class TDQDatePropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQDatePropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override { return {praMultiSelect}; }
    QString GetValue() override;
    void SetValue(const QString &value) override;
};

class TDQTimePropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQTimePropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override { return {praMultiSelect}; }
    QString GetValue() override;
    void SetValue(const QString &value) override;
};

class TDQDateTimePropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQDateTimePropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override { return {praMultiSelect}; }
    QString GetValue() override;
    void SetValue(const QString &value) override;
};

class TDQStringPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQStringPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    QString GetValue() override;
    void SetValue(const QString &value) override;
    bool AllEqual() override;
};

// Single object only; a name the object refuses (another object has it)
// raises instead of passing silently.
class TDQComponentNamePropEditor : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TDQComponentNamePropEditor, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
    TDQPropAttrs GetAttrs() override { return {praNotNestable}; }
    void SetValue(const QString &value) override;
};

class TDQCaptionPropEditor : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TDQCaptionPropEditor, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
    TDQPropAttrs GetAttrs() override { return {praMultiSelect, praAutoUpdate}; }
};

class TDQFontNamePropEditor : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TDQFontNamePropEditor, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
    TDQPropAttrs GetAttrs() override { return {praValueList, praMultiSelect, praSortList}; }
    void GetValues(QStringList &values) override;
};

class TDQImeNamePropEditor : public TDQStringPropEditor
{
    DQ_PROP_EDITOR(TDQImeNamePropEditor, TDQStringPropEditor)
public:
    using TDQStringPropEditor::TDQStringPropEditor;
    TDQPropAttrs GetAttrs() override { return {praValueList, praMultiSelect, praSortList}; }
};

class TDQClassPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQClassPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override { return {praSubProperties, praMultiSelect, praReadOnly}; }
    QString GetValue() override;
    void GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass) override;
};

class TDQFontPropEditor : public TDQClassPropEditor
{
    DQ_PROP_EDITOR(TDQFontPropEditor, TDQClassPropEditor)
public:
    using TDQClassPropEditor::TDQClassPropEditor;
    TDQPropAttrs GetAttrs() override { return {praSubProperties, praDialog, praMultiSelect, praReadOnly}; }
    void Edit() override;
};

class TDQStringsPropEditor : public TDQClassPropEditor
{
    DQ_PROP_EDITOR(TDQStringsPropEditor, TDQClassPropEditor)
public:
    using TDQClassPropEditor::TDQClassPropEditor;
    TDQPropAttrs GetAttrs() override { return {praDialog, praMultiSelect, praReadOnly}; }
    void Edit() override;
};

class TDQComponentPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQComponentPropEditor, TDQPropEditor)
public:
    using TDQPropEditor::TDQPropEditor;
    TDQPropAttrs GetAttrs() override;
    QString GetValue() override;
    void GetValues(QStringList &values) override;
    void SetValue(const QString &value) override;
    void GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass) override;
    bool AllEqual() override;
};

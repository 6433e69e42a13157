/*
 * Finds the editor class for a property in two separate ways. The registry keeps a list in order
 * of registration and searches it from the end, so a later entry wins over an earlier one that
 * also fits; it answers null when nothing fits. DQStdPropEditorClass uses no registrations: it
 * goes by the property's type alone and falls back to the generic editor.
 */
#include "report/inspcore/EditorRegistry.h"

#include "platform/core/Strings.h"
#include "platform/gui/Graphics.h"
#include "report/inspcore/StdPropEditors.h"

namespace {

// The editor is part of the identity, so registering another editor for the same type, class and
// name adds an entry instead of replacing the old one. Names are compared without regard to case,
// as in the look-up.
bool SameDescr(const TDQPropertyInspectorEditorDescr &d, const TTypeInfo *type, TClass objectClass,
               const QString &propName, TDQPropEditorClass editor)
{
    return d.TypeInfo == type && d.ObjectClass == objectClass &&
           d.PropName.compare(propName, Qt::CaseInsensitive) == 0 && d.EditorClass == editor;
}

} // namespace

void TDQPropEditorRegistry::Register(const TTypeInfo *type, TClass objectClass, const QString &propName,
                                     TDQPropEditorClass editor)
{
    for (auto &d : FEditors)
        if (SameDescr(d, type, objectClass, propName, editor)) {
            // The entry keeps its place, so registering it again does not make it the newest.
            // After A, B and A again the list is still A, B, and B wins where both fit.
            d = {type, objectClass, propName, editor};
            return;
        }
    FEditors.push_back({type, objectClass, propName, editor});
}

bool TDQPropEditorRegistry::Unregister(const TTypeInfo *type, TClass objectClass, const QString &propName,
                                       TDQPropEditorClass editor)
{
    for (auto it = FEditors.begin(); it != FEditors.end(); ++it)
        if (SameDescr(*it, type, objectClass, propName, editor)) {
            // Register keeps out duplicates, so one removal is enough, and returning at once
            // avoids using the iterator that erase has invalidated. Older entries this one hid can
            // be found again.
            FEditors.erase(it);
            return true;
        }
    return false;
}

// The property must not be null. The object may be, but then entries bound to a class are skipped.
TDQPropEditorClass TDQPropEditorRegistry::FindRegistered(const TObject *object, const TPropInfo *prop) const
{
    const TTypeInfo *type = prop->PropType;
    for (auto it = FEditors.rbegin(); it != FEditors.rend(); ++it) {
        const auto &d = *it;
        // A class type also matches an entry made for one of its ancestors; other kinds need the
        // very same type information. The newest match wins even when an older entry names a
        // closer class.
        const bool typeMatch =
            d.TypeInfo == type || (d.TypeInfo && type && d.TypeInfo->Kind == tkClass && type->Kind == tkClass &&
                                   type->ClassType && type->ClassType->InheritsFrom(d.TypeInfo->ClassType));
        if (!typeMatch)
            continue;
        if (d.ObjectClass && !(object && object->InheritsFrom(d.ObjectClass)))
            continue;
        if (!d.PropName.isEmpty() && d.PropName.compare(prop->Name, Qt::CaseInsensitive) != 0)
            continue;
        // An entry without an editor does not end the search, so older entries behind it still
        // count.
        if (d.EditorClass)
            return d.EditorClass;
    }
    return nullptr;
}

TDQPropEditorClass DQStdPropEditorClass(const TPropInfo *prop)
{
    const TTypeInfo *t = prop ? prop->PropType : nullptr;
    if (!t)
        return TDQPropEditor::StaticClass();
    // The font-name type is found by name once: the catalogue keeps it.
    static const TTypeInfo *const fontName = StringTypeInfo(QStringLiteral("TFontName"));
    const std::pair<const TTypeInfo *, TDQPropEditorClass> byType[] = {
        {TypeInfoComponentName(), TDQComponentNamePropEditor::StaticClass()},
        {TypeInfoDate(), TDQDatePropEditor::StaticClass()},
        {TypeInfoTime(), TDQTimePropEditor::StaticClass()},
        {TypeInfoDateTime(), TDQDateTimePropEditor::StaticClass()},
        {TypeInfoCaption(), TDQCaptionPropEditor::StaticClass()},
        {TypeInfoColor(), TDQColorPropEditor::StaticClass()},
        {TypeInfoCursor(), TDQCursorPropEditor::StaticClass()},
        {TypeInfoFontCharset(), TDQFontCharsetPropEditor::StaticClass()},
        {fontName, TDQFontNamePropEditor::StaticClass()},
        {TypeInfoImeName(), TDQImeNamePropEditor::StaticClass()},
    };
    // The type is not null here, so an entry whose type look-up gave null cannot match.
    for (const auto &[type, editor] : byType)
        if (t == type)
            return editor;
    // Tested by inheritance so that descendants of TFont count too, and before the switch, where
    // tkClass would give them a more general editor. The TStrings test below works the same way.
    if (t->Kind == tkClass && t->ClassType && t->ClassType->InheritsFrom(TFont::StaticClass()))
        return TDQFontPropEditor::StaticClass();
    const std::pair<const TTypeInfo *, TDQPropEditorClass> byType2[] = {
        {TypeInfoModalResult(), TDQModalResultPropEditor::StaticClass()},
        {TypeInfoPenStyle(), TDQPenStylePropEditor::StaticClass()},
        {TypeInfoBrushStyle(), TDQBrushStylePropEditor::StaticClass()},
        {TypeInfoTabOrder(), TDQTabOrderPropEditor::StaticClass()},
        {TypeInfoShortCut(), TDQShortCutPropEditor::StaticClass()},
    };
    for (const auto &[type, editor] : byType2)
        if (t == type)
            return editor;
    if (t->Kind == tkClass && t->ClassType && t->ClassType->InheritsFrom(TStrings::StaticClass()))
        return TDQStringsPropEditor::StaticClass();

    switch (t->Kind) {
    case tkInteger:
        return TDQIntegerPropEditor::StaticClass();
    case tkChar:
    case tkWChar:
        return TDQCharPropEditor::StaticClass();
    case tkEnumeration:
        return TDQEnumPropEditor::StaticClass();
    case tkFloat:
        return TDQFloatPropEditor::StaticClass();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return TDQStringPropEditor::StaticClass();
    case tkSet:
        return TDQSetPropEditor::StaticClass();
    case tkClass:
        // Components get their own editor; other classes, and a class type without class
        // information, get the general class editor.
        return t->ClassType && t->ClassType->InheritsFrom(TComponent::StaticClass())
                   ? TDQComponentPropEditor::StaticClass()
                   : TDQClassPropEditor::StaticClass();
    case tkVariant:
        return TDQVariantPropEditor::StaticClass();
    case tkInt64:
        return TDQInt64PropEditor::StaticClass();
    default:
        return TDQPropEditor::StaticClass();
    }
}

#pragma once
// Which property editor a property gets: registrations (newest first), then
// the well-known types by identity, then the property's kind.
#include <QString>

#include <vector>

#include "report/inspcore/PropEditor.h"

struct TDQPropertyInspectorEditorDescr
{
    const TTypeInfo *TypeInfo = nullptr;
    TClass ObjectClass = nullptr; // null: any object
    QString PropName;             // empty: any property
    TDQPropEditorClass EditorClass = nullptr;
};

class TDQPropEditorRegistry
{
public:
    // Appends, or rewrites the identical registration in place.
    void Register(const TTypeInfo *type, TClass objectClass, const QString &propName, TDQPropEditorClass editor);
    // Removes the matching registration; false when there was none.
    bool Unregister(const TTypeInfo *type, TClass objectClass, const QString &propName, TDQPropEditorClass editor);
    const std::vector<TDQPropertyInspectorEditorDescr> &Descriptors() const { return FEditors; }

    // The newest registration matching (object, property); null if none.
    TDQPropEditorClass FindRegistered(const TObject *object, const TPropInfo *prop) const;

private:
    std::vector<TDQPropertyInspectorEditorDescr> FEditors;
};

// The standard editor for a property's type: well-known types by identity,
// then by kind (the generic editor for kinds without one).
TDQPropEditorClass DQStdPropEditorClass(const TPropInfo *prop);

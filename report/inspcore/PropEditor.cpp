/*
 * Provides the base property editor and the function that creates editors for a set of objects.
 * DQGetObjectsProps pairs up the properties the objects share, asks a callback for the editor
 * class and fills each editor's entry list through SetPropEntry. Afterwards a read takes one
 * entry, the first by default, while a write goes through the whole list and ends in Modified,
 * which runs the owner's hook. Questions about components are likewise passed to hooks, with a
 * fallback when none is set.
 */
#include "report/inspcore/PropEditor.h"

#include <algorithm>

#include "platform/core/Component.h"

// The static record gives the class a single address to be compared by; its null parent ends the
// walk in InheritsFrom.
TDQPropEditorClass TDQPropEditor::StaticClass()
{
    static const TDQPropEditorClassInfo info{
        "TDQPropEditor", nullptr,
        [](void *d, int n) -> std::unique_ptr<TDQPropEditor> { return std::make_unique<TDQPropEditor>(d, n); }};
    return &info;
}

// A negative count becomes 0. The entries start with null pointers, and the writers do not test
// for them, so each must be set before a value is written.
TDQPropEditor::TDQPropEditor(void *designer, int propCount)
    : FDesigner(designer),
      FPropList(std::make_shared<std::vector<TDQPropEditorPropListItem>>(static_cast<size_t>(std::max(propCount, 0)))),
      FPropCount(std::max(propCount, 0))
{
}

// Shares the list itself, not a copy, so entries set later in the parent show up here. The hooks
// are not taken over; the owner must set them on the nested editor too.
TDQPropEditor::TDQPropEditor(TDQPropEditor &parent)
    : FDesigner(parent.FDesigner), FPropList(parent.FPropList), FPropCount(parent.FPropCount)
{
}

TDQPropEditor::~TDQPropEditor() = default;

QString TDQPropEditor::GetValue() { return QStringLiteral("(Unknown)"); }

void TDQPropEditor::SetValue(const QString &) {}

// An override that leaves out praMultiSelect loses its row as soon as more than one object is
// inspected.
TDQPropAttrs TDQPropEditor::GetAttrs() { return {praMultiSelect}; }

void TDQPropEditor::GetValues(QStringList &) {}

void TDQPropEditor::GetSubProps(TDQPropEditorList &, const TDQGetEditorClassProc &) {}

QString TDQPropEditor::GetPropName()
{
    const TPropInfo *p = GetPropInfo(0);
    return p ? p->Name : QString();
}

// The base compares no values: with two objects it answers false and the row shows an empty text,
// unless a derived editor overrides this.
bool TDQPropEditor::AllEqual() { return FPropCount == 1; }

void TDQPropEditor::Edit() {}

void TDQPropEditor::ValuesMeasureHeight(const QString &, TCanvas &, int &) {}

void TDQPropEditor::ValuesMeasureWidth(const QString &, TCanvas &, int &) {}

void TDQPropEditor::ValuesDrawValue(const QString &, TCanvas &, const TRect &, bool) {}

// GetValue is called only when the entries agree, so it may read the first one alone.
QString TDQPropEditor::DoGetValue() { return AllEqual() ? GetValue() : QString(); }

void TDQPropEditor::SetPropEntry(int index, TObject *instance, const TPropInfo *prop)
{
    // Setting a bad index throws, whereas the getters below return null for it.
    if (index < 0 || index >= FPropCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    (*FPropList)[static_cast<size_t>(index)] = {instance, prop};
}

TObject *TDQPropEditor::GetInstance(int index) const
{
    return index >= 0 && index < FPropCount ? (*FPropList)[static_cast<size_t>(index)].Instance : nullptr;
}

const TPropInfo *TDQPropEditor::GetPropInfo(int index) const
{
    return index >= 0 && index < FPropCount ? (*FPropList)[static_cast<size_t>(index)].PropInfo : nullptr;
}

const TTypeInfo *TDQPropEditor::GetPropTypeInfo() const
{
    // The first entry can speak for all, since DQGetObjectsProps matches only properties with the
    // same type descriptor.
    const TPropInfo *p = GetPropInfo(0);
    return p ? p->PropType : nullptr;
}

// The index must be below PropCount(); otherwise null pointers go to the property access. This
// holds for the other readers too.
int64_t TDQPropEditor::GetOrdValue(int index) const { return GetOrdProp(GetInstance(index), GetPropInfo(index)); }

int64_t TDQPropEditor::GetInt64Value(int index) const { return GetOrdProp(GetInstance(index), GetPropInfo(index)); }

double TDQPropEditor::GetFloatValue(int index) const { return GetFloatProp(GetInstance(index), GetPropInfo(index)); }

QString TDQPropEditor::GetStrValue(int index) const { return GetStrProp(GetInstance(index), GetPropInfo(index)); }

Variant TDQPropEditor::GetVarValue(int index) const { return GetVariantProp(GetInstance(index), GetPropInfo(index)); }

TObject *TDQPropEditor::GetObjValue(int index) const { return GetObjectProp(GetInstance(index), GetPropInfo(index)); }

void TDQPropEditor::SetOrdValue(int64_t value)
{
    for (const auto &e : *FPropList)
        SetOrdProp(e.Instance, e.PropInfo, value);
    // Called after the loop, so the owner re-reads its rows when every object has the new value.
    Modified();
}

void TDQPropEditor::SetInt64Value(int64_t value) { SetOrdValue(value); }

void TDQPropEditor::SetFloatValue(double value)
{
    for (const auto &e : *FPropList)
        SetFloatProp(e.Instance, e.PropInfo, value);
    Modified();
}

void TDQPropEditor::SetStrValue(const QString &value)
{
    for (const auto &e : *FPropList)
        SetStrProp(e.Instance, e.PropInfo, value);
    Modified();
}

void TDQPropEditor::SetVarValue(const Variant &value)
{
    for (const auto &e : *FPropList)
        SetVariantProp(e.Instance, e.PropInfo, value);
    Modified();
}

void TDQPropEditor::SetObjValue(TObject *value)
{
    for (const auto &e : *FPropList)
        SetObjectProp(e.Instance, e.PropInfo, value);
    Modified();
}

// An editor that changes an object without the setters above must call this itself, or the owner
// neither counts the write nor refreshes.
void TDQPropEditor::Modified()
{
    if (OnModified)
        OnModified();
}

TComponent *TDQPropEditor::GetComponent(const QString &name)
{
    TComponent *result = nullptr;
    if (OnGetComponent)
        OnGetComponent(this, name, result);
    return result;
}

QString TDQPropEditor::GetComponentName(TComponent *component)
{
    // The component's own name is the default, which a handler may replace. The handler is also
    // asked for a null component, starting from an empty name.
    QString name = component ? component->Name() : QString();
    if (OnGetComponentName)
        OnGetComponentName(this, component, name);
    return name;
}

void TDQPropEditor::GetComponentNames(TClass cls, QStringList &names)
{
    if (OnGetComponentNames)
        OnGetComponentNames(this, cls, names);
}

// ---------------------------------------------------------------------------

void DQGetObjectsProps(void *designer, const std::vector<TObject *> &objects, TTypeKinds kinds,
                       const TDQGetEditorClassProc &getEditorClass, TDQPropEditorList &result, bool nested)
{
    const int n = static_cast<int>(objects.size());
    if (n == 0 || !getEditorClass)
        return;
    // The property list and the matching are the same for every object of
    // a class: made once per class.
    std::vector<TClass> classes;
    std::vector<std::vector<const TPropInfo *>> lists;
    std::vector<size_t> classOf(objects.size());
    for (size_t k = 0; k < objects.size(); ++k) {
        TClass cls = objects[k] ? objects[k]->ClassType() : nullptr;
        const auto it = std::find(classes.begin(), classes.end(), cls);
        // For a new class this is the index push_back will give it, and it must be taken before
        // push_back invalidates the iterator. Objects of classes A, B, A give 0, 1, 0 and two
        // property lists.
        classOf[k] = size_t(it - classes.begin());
        if (it == classes.end()) {
            classes.push_back(cls);
            lists.push_back(GetPropList(objects[k], kinds, true));
        }
    }

    // For each property of the first object's list, the property of the
    // same name and type in each class's list (the first such), or null.
    const std::vector<const TPropInfo *> &first = lists[classOf[0]];
    std::vector<std::vector<const TPropInfo *>> matches(lists.size());
    for (size_t c = 0; c < lists.size(); ++c) {
        // Null stays where the class has no matching property, which later rules the property out
        // for all objects.
        matches[c].assign(first.size(), nullptr);
        for (size_t j = 0; j < first.size(); ++j) {
            const TPropInfo *p0 = first[j];
            for (const TPropInfo *p : lists[c])
                if (p == p0 || (p->PropType == p0->PropType && p->Name.compare(p0->Name, Qt::CaseInsensitive) == 0)) {
                    matches[c][j] = p;
                    break;
                }
        }
    }

    // Candidate i holds one property per object; entry 0 is the first
    // object's and decides name and type. A property some object lacks is
    // no candidate.
    std::vector<std::vector<const TPropInfo *>> candidates;
    for (size_t j = 0; j < first.size(); ++j) {
        std::vector<const TPropInfo *> c(objects.size(), nullptr);
        bool all = true;
        for (size_t k = 0; k < objects.size() && all; ++k) {
            // The first object takes its property directly: if its list held two of the same name
            // and type, the match for the second would be the earlier one.
            c[k] = k == 0 ? first[j] : matches[classOf[k]][j];
            all = c[k] != nullptr;
        }
        if (all)
            candidates.push_back(std::move(c));
    }

    for (const auto &c : candidates) {
        TDQPropEditorClass cls = getEditorClass(objects[0], c[0]);
        if (!cls)
            continue;
        bool same = true;
        // Compares class records by address. The first object is asked a second time here, so the
        // callback must answer the same for the same property.
        for (int k = 0; k < n && same; ++k)
            same = getEditorClass(objects[static_cast<size_t>(k)], c[static_cast<size_t>(k)]) == cls;
        if (!same)
            continue;
        std::unique_ptr<TDQPropEditor> editor = cls->Create(designer, n);
        // Entries are filled before GetAttrs, because an editor may derive its attributes from the
        // property.
        for (int k = 0; k < n; ++k)
            editor->SetPropEntry(k, objects[static_cast<size_t>(k)], c[static_cast<size_t>(k)]);
        const TDQPropAttrs attrs = editor->GetAttrs();
        // With two objects an editor lacking praMultiSelect is dropped, with one it stays;
        // praNotNestable counts only in a nested call.
        if ((n != 1 && !attrs.Contains(praMultiSelect)) || (nested && attrs.Contains(praNotNestable)))
            continue;
        result.push_back(std::move(editor));
    }
}

#include "report/inspcore/PropEditor.h"

#include "platform/core/Component.h"

TDQPropEditorClass TDQPropEditor::StaticClass()
{
    static const TDQPropEditorClassInfo info{
        "TDQPropEditor", nullptr,
        [](void *d, int n) -> std::unique_ptr<TDQPropEditor> { return std::make_unique<TDQPropEditor>(d, n); }};
    return &info;
}

TDQPropEditor::TDQPropEditor(void *designer, int propCount)
    : FDesigner(designer),
      FPropList(std::make_shared<std::vector<TDQPropEditorPropListItem>>(static_cast<size_t>(std::max(propCount, 0)))),
      FPropCount(std::max(propCount, 0))
{
}

TDQPropEditor::TDQPropEditor(TDQPropEditor &parent)
    : FDesigner(parent.FDesigner), FPropList(parent.FPropList), FPropCount(parent.FPropCount)
{
}

TDQPropEditor::~TDQPropEditor() = default;

QString TDQPropEditor::GetValue() { return QStringLiteral("(Unknown)"); }

void TDQPropEditor::SetValue(const QString &) {}

TDQPropAttrs TDQPropEditor::GetAttrs() { return {praMultiSelect}; }

void TDQPropEditor::GetValues(QStringList &) {}

void TDQPropEditor::GetSubProps(TDQPropEditorList &, const TDQGetEditorClassProc &) {}

QString TDQPropEditor::GetPropName()
{
    const TPropInfo *p = GetPropInfo(0);
    return p ? p->Name : QString();
}

bool TDQPropEditor::AllEqual() { return FPropCount == 1; }

void TDQPropEditor::Edit() {}

void TDQPropEditor::ValuesMeasureHeight(const QString &, TCanvas &, int &) {}

void TDQPropEditor::ValuesMeasureWidth(const QString &, TCanvas &, int &) {}

void TDQPropEditor::ValuesDrawValue(const QString &, TCanvas &, const TRect &, bool) {}

QString TDQPropEditor::DoGetValue() { return AllEqual() ? GetValue() : QString(); }

void TDQPropEditor::SetPropEntry(int index, TObject *instance, const TPropInfo *prop)
{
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
    const TPropInfo *p = GetPropInfo(0);
    return p ? p->PropType : nullptr;
}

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
    std::vector<std::vector<const TPropInfo *>> lists;
    lists.reserve(objects.size());
    for (TObject *obj : objects)
        lists.push_back(GetPropList(obj, kinds, true));

    // Candidate i holds one property per object; entry 0 is the first
    // object's and decides name and type.
    std::vector<std::vector<const TPropInfo *>> candidates;
    for (const TPropInfo *p : lists[0]) {
        std::vector<const TPropInfo *> c(objects.size(), nullptr);
        c[0] = p;
        candidates.push_back(std::move(c));
    }
    for (int i = 1; i < n; ++i) {
        for (int c = static_cast<int>(candidates.size()) - 1; c >= 0; --c) {
            const TPropInfo *first = candidates[static_cast<size_t>(c)][0];
            const TPropInfo *match = nullptr;
            for (const TPropInfo *p : lists[static_cast<size_t>(i)])
                if (p->PropType == first->PropType && p->Name.compare(first->Name, Qt::CaseInsensitive) == 0) {
                    match = p;
                    break;
                }
            if (match)
                candidates[static_cast<size_t>(c)][static_cast<size_t>(i)] = match;
            else
                candidates.erase(candidates.begin() + c);
        }
    }

    for (const auto &c : candidates) {
        TDQPropEditorClass cls = getEditorClass(objects[0], c[0]);
        if (!cls)
            continue;
        bool same = true;
        for (int k = 0; k < n && same; ++k)
            same = getEditorClass(objects[static_cast<size_t>(k)], c[static_cast<size_t>(k)]) == cls;
        if (!same)
            continue;
        std::unique_ptr<TDQPropEditor> editor = cls->Create(designer, n);
        for (int k = 0; k < n; ++k)
            editor->SetPropEntry(k, objects[static_cast<size_t>(k)], c[static_cast<size_t>(k)]);
        const TDQPropAttrs attrs = editor->GetAttrs();
        if ((n != 1 && !attrs.Contains(praMultiSelect)) || (nested && attrs.Contains(praNotNestable)))
            continue;
        result.push_back(std::move(editor));
    }
}

/*
 * Shows a list of objects as rows of property editors and carries edits back to them. A change to
 * the list goes through ObjectsChanged, which asks for a rebuild at once or leaves a mark for
 * UpdateEnded; RebuildRows then collects editors by way of GetEditorClass and gives each to a row.
 * Text set on a row reaches its editor through SetDisplayValue, and the editor's Modified call
 * comes back as EditorModified, which counts the write in FWrites and re-reads the rows. The row
 * compares that count to tell whether a failed edit had been reported as written. Sub-rows are
 * made when a row expands and cleared when it collapses.
 */
#include "report/inspcore/InspectorCore.h"

#include "platform/core/Component.h"

namespace {

// Begin/EndUpdate around a scope, also when it throws.
struct TUpdateScope
{
    // Scopes nest: RebuildRows holds one while UpdateParams opens another for each row.
    explicit TUpdateScope(TDQPropsPageCore &c) : Core(c) { Core.BeginUpdate(); }
    ~TUpdateScope() { Core.EndUpdate(); }
    TDQPropsPageCore &Core;
};

} // namespace

// ---------------------------------------------------------------------------

TDQInspectorCore *TDQPropertyInspectorItem::Inspector() const { return static_cast<TDQInspectorCore *>(FOwner); }

// Takes ownership of the editor. It must be stored and hooked before UpdateParams, which reads
// everything from FEditor; with a null editor the row keeps its former caption and value.
void TDQPropertyInspectorItem::SetEditor(std::unique_ptr<TDQPropEditor> editor)
{
    FEditor = std::move(editor);
    if (FEditor)
        Inspector()->HookEditor(*FEditor);
    UpdateParams();
}

namespace {

// The class of the object a row belongs to and its ancestors, nearest
// first: the localized name of a font's "Style" is not that of a line's.
QStringList CaptionClasses(TDQPropEditor *editor)
{
    QStringList out;
    // Entry 0 stands for all inspected objects; without an object the list stays empty. For a
    // class C derived from B derived from A the result is C, B, A.
    TObject *object = editor->PropCount() > 0 ? editor->GetInstance(0) : nullptr;
    for (TClass cls = object ? object->ClassType() : nullptr; cls; cls = cls->ClassParent())
        out << cls->ClassName();
    return out;
}

} // namespace

void TDQPropertyInspectorItem::PickListMeasureHeight(const QString &value, TCanvas &canvas, int &height)
{
    // Without an editor the height stays as the caller set it.
    if (FEditor)
        FEditor->ValuesMeasureHeight(value, canvas, height);
}

void TDQPropertyInspectorItem::PickListMeasureWidth(const QString &value, TCanvas &canvas, int &width)
{
    if (FEditor)
        FEditor->ValuesMeasureWidth(value, canvas, width);
}

void TDQPropertyInspectorItem::PickListDrawValue(const QString &value, TCanvas &canvas, const TRect &rect,
                                                 bool selected)
{
    if (FEditor)
        FEditor->ValuesDrawValue(value, canvas, rect, selected);
}

void TDQPropertyInspectorItem::UpdateParams()
{
    if (!FEditor)
        return;
    TUpdateScope scope(*FOwner);
    const TDQPropAttrs attrs = FEditor->GetAttrs();
    const bool ro = Inspector()->ReadOnly();
    SetCaption(FEditor->GetPropName(), CaptionClasses(FEditor.get()));
    // A value list wins over a dialog: an editor with both gets the pick list, and its dialog is
    // still reached by EditDblClick. Read-only rows get neither.
    if (attrs.Contains(praValueList) && !ro)
        SetEditStyle(esPickList);
    else if (attrs.Contains(praDialog) && !ro)
        SetEditStyle(esEllipsis);
    else
        SetEditStyle(esSimple);
    // Read-only mode does not stop expansion, so sub-properties can still be looked at.
    SetExpandable(attrs.Contains(praSubProperties) && Inspector()->MayExpand(FEditor.get()) ? mieYes : mieNo);
    SetReadOnly(attrs.Contains(praReadOnly) || ro);
    SetAutoUpdate(attrs.Contains(praAutoUpdate));
    SetOwnerDrawPickList(attrs.Contains(praOwnerDrawValues));
    const QString value = FEditor->DoGetValue();
    if (value != FDisplayValue) {
        FDisplayValue = value;
        Change();
    }
}

void TDQPropertyInspectorItem::SetDisplayValue(const QString &value)
{
    // Several objects with different values show an empty text, so committing that empty text
    // unchanged stops here and does not overwrite them.
    if (!FEditor || value == FDisplayValue)
        return;
    TDQInspectorCore *insp = Inspector();
    if (insp->OnBeforeModify)
        insp->OnBeforeModify(this, FCaption);
    // Copied because the editor's Modified call re-reads all rows during the write and may already
    // have replaced FDisplayValue.
    const QString old = FDisplayValue;
    // A refused value (a failed conversion, a value out of range) is
    // reported to the owner when nothing was written, so that what it
    // prepared for the write (an undo step, the modified flag) can be
    // taken back.
    const int writes = insp->FWrites;
    try {
        FEditor->SetValue(value);
    } catch (...) {
        if (insp->FWrites == writes && insp->OnModifyRefused)
            insp->OnModifyRefused(this, FCaption);
        // The platform's conversion and range errors speak English; the
        // inspector tells the user in the program's language.
        try {
            // Rethrown only to sort the error by type; any other exception leaves with its own
            // type and message.
            throw;
        } catch (const EConvertError &) {
            // The two-argument arg() fills both places in one pass, so a "%2" typed by the user is
            // shown as typed and not replaced by the caption.
            throw EConvertError(QStringLiteral("\"%1\"不是%2的有效值!").arg(value, FCaption));
        } catch (const ERangeError &e) {
            // The wording is chosen by the text of the message, so rewording that error where it
            // is raised would lead to the general sentence.
            throw ERangeError(e.Message().contains(QStringLiteral("100 m"))
                                  ? QStringLiteral("%1的值\"%2\"超出范围: 位置和大小最大为100米!").arg(FCaption, value)
                                  : QStringLiteral("%1的值\"%2\"超出范围!").arg(FCaption, value));
        }
    }
    // Read back instead of keeping the typed text, since the editor may store or format it
    // differently.
    FDisplayValue = FEditor->DoGetValue();
    if (FDisplayValue != old) {
        TUpdateScope scope(*FOwner);
        Change();
        // The new value may bring other sub-properties. Collapsing clears the old sub-rows and
        // expanding asks the editor for them again.
        if (FExpanded && FEditor->GetAttrs().Contains(praVolatileSubProperties)) {
            Collapse();
            Expand();
        }
    }
}

void TDQPropertyInspectorItem::GetEditPickList(QStringList &list)
{
    if (!FEditor)
        return;
    QStringList values;
    FEditor->GetValues(values);
    // The default sort is case-sensitive: "B" comes before "a".
    if (FEditor->GetAttrs().Contains(praSortList))
        values.sort();
    list = values;
}

void TDQPropertyInspectorItem::EditButtonClick()
{
    // Checked here as well because a double click can lead here whatever edit style UpdateParams
    // chose.
    if (!FEditor || Inspector()->ReadOnly())
        return;
    Inspector()->RunWrite([&] { FEditor->Edit(); });
}

void TDQPropertyInspectorItem::EditDblClick()
{
    if (!FEditor || Inspector()->ReadOnly())
        return;
    const TDQPropAttrs attrs = FEditor->GetAttrs();
    // Comes first so that a method property opens its editor even when it also offers a value
    // list.
    if (attrs.Contains(praMethodProp)) {
        EditButtonClick();
    } else if (attrs.Contains(praValueList) && !attrs.Contains(praDialog)) {
        QStringList list;
        GetEditPickList(list);
        if (list.isEmpty())
            return;
        // Steps to the next value and wraps around: with A, B, C, B gives C and C gives A. A text
        // not in the list, such as the empty one for differing objects, gives A.
        const qsizetype i = list.indexOf(FDisplayValue);
        const QString next = (i < 0 || i + 1 >= list.size()) ? list.first() : list.at(i + 1);
        // Goes through SetDisplayValue so the modify hooks run as for typed text; a list holding
        // just the current value writes nothing.
        Inspector()->RunWrite([&] { SetDisplayValue(next); });
    } else if (attrs.Contains(praDialog)) {
        EditButtonClick();
    }
}

// ---------------------------------------------------------------------------

TDQInspectorCore::TDQInspectorCore() = default;

TDQInspectorCore::~TDQInspectorCore()
{
    // Rows (and their editors) go before the hooks they call.
    FItems.clear();
}

// RebuildRows and ItemExpanded cast new rows to this type without a check, so an override must
// return it or a class derived from it.
std::unique_ptr<TDQPropsPageItem> TDQInspectorCore::CreateItem(TDQPropsPageItem *parent)
{
    return std::make_unique<TDQPropertyInspectorItem>(this, parent);
}

void TDQInspectorCore::Add(TObject *object)
{
    // Duplicates are not looked for: an object added twice counts as two entries.
    FObjects.push_back(object);
    ObjectsChanged();
}

void TDQInspectorCore::AddObjects(const std::vector<TObject *> &objects)
{
    FObjects.insert(FObjects.end(), objects.begin(), objects.end());
    ObjectsChanged();
}

void TDQInspectorCore::Delete(int index)
{
    // The index must lie between 0 and ObjectCount() - 1; erase does not check it.
    FObjects.erase(FObjects.begin() + index);
    ObjectsChanged();
}

void TDQInspectorCore::Remove(TObject *object)
{
    // Removes the first occurrence; an object not in the list causes no rebuild.
    const int i = IndexOf(object);
    if (i >= 0)
        Delete(i);
}

void TDQInspectorCore::Clear()
{
    FObjects.clear();
    ObjectsChanged();
}

void TDQInspectorCore::AssignObjects(const std::vector<TObject *> &objects)
{
    FObjects = objects;
    ObjectsChanged();
}

void TDQInspectorCore::SetObject(int index, TObject *object)
{
    // at() throws for a bad index, also for a negative one, which the cast turns into a very large
    // number.
    FObjects.at(static_cast<size_t>(index)) = object;
    ObjectsChanged();
}

int TDQInspectorCore::IndexOf(TObject *object) const
{
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i] == object)
            return static_cast<int>(i);
    return -1;
}

void TDQInspectorCore::RegisterPropEditor(const TTypeInfo *type, TClass objectClass, const QString &propName,
                                          TDQPropEditorClass editor)
{
    FRegistry.Register(type, objectClass, propName, editor);
    // Editor classes are chosen when rows are built. This asks for the rebuild directly because
    // the comparison in UpdateEnded knows nothing of the registry; the same holds for the property
    // kinds, the reference expansion and the designer.
    RequestRebuild();
}

void TDQInspectorCore::UnregisterPropEditor(const TTypeInfo *type, TClass objectClass, const QString &propName,
                                            TDQPropEditorClass editor)
{
    FRegistry.Unregister(type, objectClass, propName, editor);
    RequestRebuild();
}

void TDQInspectorCore::SetPropKinds(TDQPropertyInspectorPropKinds kinds)
{
    if (kinds != FPropKinds) {
        FPropKinds = kinds;
        RequestRebuild();
    }
}

void TDQInspectorCore::SetExpandComponentRefs(bool value)
{
    if (value != FExpandComponentRefs) {
        FExpandComponentRefs = value;
        RequestRebuild();
    }
}

void TDQInspectorCore::SetReadOnly(bool value)
{
    if (value != FReadOnly) {
        FReadOnly = value;
        // Read-only state is part of what UpdateEnded compares, so switching it on and off again
        // within one update keeps the rows.
        ObjectsChanged();
    }
}

void TDQInspectorCore::SetDesigner(void *designer)
{
    if (designer != FDesigner) {
        FDesigner = designer;
        RequestRebuild();
    }
}

void TDQInspectorCore::ObjectsChanged()
{
    if (Updating())
        FObjectsPending = true;
    else
        RequestRebuild();
}

void TDQInspectorCore::UpdateEnded()
{
    if (!FObjectsPending)
        return;
    // Cleared first, because UpdateItems opens an update of its own whose end must not find the
    // mark still set.
    FObjectsPending = false;
    // The build count covers the first time, when two empty lists would look equal. Order matters
    // too: a, b changed to b, a is a rebuild, since the first object decides names and order.
    bool same = FRowBuilds > 0 && FObjects == FRowObjects && FReadOnly == FRowReadOnly;
    // Classes are compared besides pointers because a new object can take the address of a freed
    // one. A null entry forces a rebuild.
    for (size_t i = 0; same && i < FObjects.size(); ++i)
        same = FObjects[i] && FObjects[i]->ClassType() == FRowClasses[i];
    if (same)
        UpdateItems();
    else
        RequestRebuild();
}

void TDQInspectorCore::RebuildRows()
{
    TUpdateScope scope(*this);
    FObjectsPending = false;
    ++FRowBuilds;
    FRowObjects = FObjects;
    FRowReadOnly = FReadOnly;
    FRowClasses.clear();
    for (TObject *o : FObjects)
        FRowClasses.push_back(o ? o->ClassType() : nullptr);
    // Runs before the test for an empty list, so removing the last object also removes its rows.
    ClearItems();
    if (FObjects.empty())
        return;
    TDQPropEditorList editors;
    DQGetObjectsProps(
        FDesigner, FObjects, tkAny, [this](TObject *o, const TPropInfo *p) { return GetEditorClass(o, p); },
        editors, false);
    // The base class must be named: Add(TObject *) in this class hides the Add that creates a row.
    for (auto &e : editors)
        static_cast<TDQPropertyInspectorItem *>(TDQPropsPageCore::Add())->SetEditor(std::move(e));
}

void TDQInspectorCore::UpdateTree(TDQPropsPageItem *item)
{
    if (auto *row = dynamic_cast<TDQPropertyInspectorItem *>(item))
        row->UpdateParams();
    for (int i = 0; i < item->Count(); ++i)
        UpdateTree(item->Item(i));
}

void TDQInspectorCore::UpdateItems()
{
    TUpdateScope scope(*this);
    for (int i = 0; i < Count(); ++i)
        UpdateTree(Item(i));
}

void TDQInspectorCore::HookEditor(TDQPropEditor &editor)
{
    // The hooks look up the core's handlers when called, so a handler assigned after the rows were
    // built still works. They capture this, so the editors must not outlive the core.
    editor.OnModified = [this] { EditorModified(); };
    editor.OnGetComponent = [this](TDQPropEditor *e, const QString &name, TComponent *&c) {
        if (OnGetComponent)
            OnGetComponent(e, name, c);
    };
    editor.OnGetComponentNames = [this](TDQPropEditor *e, TClass cls, QStringList &names) {
        if (OnGetComponentNames)
            OnGetComponentNames(e, cls, names);
    };
    editor.OnGetComponentName = [this](TDQPropEditor *e, TComponent *c, QString &name) {
        if (OnGetComponentName)
            OnGetComponentName(e, c, name);
    };
}

void TDQInspectorCore::EditorModified()
{
    // Counted before anything else, so an exception from the refresh or from OnAfterModify is not
    // taken for a refused value.
    ++FWrites;
    UpdateItems();
    if (OnAfterModify) {
        // Reports the active row, after the refresh, which need not be the row whose editor wrote;
        // without one both texts are empty.
        TDQPropsPageItem *active = ActiveItem();
        OnAfterModify(this, active ? active->Caption() : QString(), active ? active->GetDisplayValue() : QString());
    }
}

bool TDQInspectorCore::MayExpand(TDQPropEditor *editor) const
{
    return FExpandComponentRefs || !editor->GetAttrs().Contains(praComponentRef);
}

void TDQInspectorCore::ItemExpanded(TDQPropsPageItem *item)
{
    auto *row = dynamic_cast<TDQPropertyInspectorItem *>(item);
    if (!row || !row->Editor() || !MayExpand(row->Editor()))
        return;
    TDQPropEditorList editors;
    // Uses the same class lookup as the top level, so kinds and filters apply at every depth.
    row->Editor()->GetSubProps(editors, [this](TObject *o, const TPropInfo *p) { return GetEditorClass(o, p); });
    TUpdateScope scope(*this);
    for (auto &e : editors)
        static_cast<TDQPropertyInspectorItem *>(row->Add())->SetEditor(std::move(e));
}

void TDQInspectorCore::ItemCollapsed(TDQPropsPageItem *item)
{
    TUpdateScope scope(*this);
    item->Clear();
}

TDQPropEditorClass TDQInspectorCore::GetEditorClass(TObject *object, const TPropInfo *prop)
{
    // A class given by this handler skips the kind, access and filter tests below, for properties
    // as well as events.
    if (FPropKinds.Contains(pkEvents) && OnGetEditorClass) {
        TDQPropEditorClass cls = nullptr;
        OnGetEditorClass(this, object, prop, cls);
        if (cls)
            return cls;
    }
    const TTypeKind kind = prop->Kind();
    const bool kindOk = (FPropKinds.Contains(pkProperties) && kind != tkUnknown && kind != tkMethod) ||
                        (FPropKinds.Contains(pkEvents) && kind == tkMethod);
    if (!kindOk)
        return nullptr;
    // A class property without a setter is still shown, because the object it holds can be changed
    // through its sub-properties.
    if (!prop->IsReadable() || (!prop->IsWritable() && !FPropKinds.Contains(pkReadOnly) && kind != tkClass))
        return nullptr;
    if (OnFilterProp) {
        bool include = true;
        OnFilterProp(this, object, prop, include);
        if (!include)
            return nullptr;
    }
    if (TDQPropEditorClass cls = FRegistry.FindRegistered(object, prop))
        return cls;
    return DQStdPropEditorClass(prop);
}

TDQRowCaptionKind TDQInspectorCore::CaptionKind(const TDQPropsPageItem *item) const
{
    // Looks at the row and its direct parent only: a grandchild of a reference row is normal
    // again.
    auto refOf = [](const TDQPropsPageItem *i) {
        auto *row = dynamic_cast<const TDQPropertyInspectorItem *>(i);
        return row && row->Editor() && row->Editor()->GetAttrs().Contains(praComponentRef);
    };
    if (!item)
        return rckNormal;
    if (refOf(item))
        return rckComponentRef;
    if (item->Parent() && refOf(item->Parent()))
        return rckComponentRefChild;
    return rckNormal;
}

TDQPropertyInspectorItem *TDQInspectorCore::FindRow(const QString &path)
{
    // "Font.Style" first finds Font among the top rows, then expands it and finds Style among its
    // sub-rows. The first match wins, and rows opened on the way stay open even when the result is
    // null.
    const QStringList parts = path.split(u'.');
    TDQPropsPageItem *parent = nullptr;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (parent) {
            parent->Expand();
            if (!parent->Expanded())
                return nullptr;
        }
        const int n = parent ? parent->Count() : Count();
        TDQPropsPageItem *found = nullptr;
        for (int i = 0; i < n && !found; ++i) {
            TDQPropsPageItem *it = parent ? parent->Item(i) : Item(i);
            if (it->Caption().compare(parts.at(k), Qt::CaseInsensitive) == 0)
                found = it;
        }
        if (!found)
            return nullptr;
        parent = found;
    }
    return dynamic_cast<TDQPropertyInspectorItem *>(parent);
}

void TDQInspectorCore::SetRowText(const QString &path, const QString &text)
{
    TDQPropertyInspectorItem *row = FindRow(path);
    if (!row)
        throw EDQPropEditor(QStringLiteral("No property %1").arg(path));
    // Selected first, because the text and the commit below apply to the current row.
    SetCurrentRow(row->Row());
    SetEditText(text);
    UpdateData(CurrentRow());
}

#pragma once
// The property inspector without widgets: the inspected objects, one row
// per common published property with its editor, the editor lookup, writes
// back to every object and the change hooks.
#include <QString>

#include <functional>
#include <vector>

#include "report/inspcore/EditorRegistry.h"
#include "report/inspcore/PropEditor.h"
#include "report/inspcore/PropRows.h"

class TDQInspectorCore;

enum TDQPropertyInspectorPropKind { pkProperties, pkEvents, pkReadOnly };
using TDQPropertyInspectorPropKinds = TSet<TDQPropertyInspectorPropKind>;

// Which caption colour a row takes.
enum TDQRowCaptionKind { rckNormal, rckComponentRef, rckComponentRefChild };

class TDQPropertyInspectorItem : public TDQPropsPageItem
{
public:
    using TDQPropsPageItem::TDQPropsPageItem;
    TDQPropEditor *Editor() const { return FEditor.get(); }
    void SetEditor(std::unique_ptr<TDQPropEditor> editor);
    // Reads caption, style, flags and value from the editor.
    void UpdateParams();

    void SetDisplayValue(const QString &value) override;
    void GetEditPickList(QStringList &list) override;
    void PickListMeasureHeight(const QString &value, TCanvas &canvas, int &height) override;
    void PickListMeasureWidth(const QString &value, TCanvas &canvas, int &width) override;
    void PickListDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected) override;
    void EditButtonClick() override;
    void EditDblClick() override;

private:
    TDQInspectorCore *Inspector() const;
    std::unique_ptr<TDQPropEditor> FEditor;
};

class TDQInspectorCore : public TDQPropsPageCore
{
public:
    TDQInspectorCore();
    ~TDQInspectorCore() override;

    // Objects (referenced, not owned). Changes made while a value is being
    // written take effect at once; the rows follow when the write returns.
    // Between BeginUpdate and EndUpdate the rows follow at the end: built
    // again only when the objects, their classes or the read-only state
    // differ from what they were built for, else their values re-read.
    void Add(TObject *object);
    void AddObjects(const std::vector<TObject *> &objects);
    void Delete(int index);
    void Remove(TObject *object);
    void Clear();
    void AssignObjects(const std::vector<TObject *> &objects);
    TObject *Object(int index) const { return FObjects.at(static_cast<size_t>(index)); }
    void SetObject(int index, TObject *object);
    int ObjectCount() const { return static_cast<int>(FObjects.size()); }
    int IndexOf(TObject *object) const;
    const std::vector<TObject *> &Objects() const { return FObjects; }

    void RegisterPropEditor(const TTypeInfo *type, TClass objectClass, const QString &propName,
                            TDQPropEditorClass editor);
    void UnregisterPropEditor(const TTypeInfo *type, TClass objectClass, const QString &propName,
                              TDQPropEditorClass editor);
    const TDQPropEditorRegistry &Registry() const { return FRegistry; }

    TDQPropertyInspectorPropKinds PropKinds() const { return FPropKinds; }
    void SetPropKinds(TDQPropertyInspectorPropKinds kinds);
    bool ExpandComponentRefs() const { return FExpandComponentRefs; }
    void SetExpandComponentRefs(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    void *Designer() const { return FDesigner; }
    void SetDesigner(void *designer);

    // Refreshes every row from its editor.
    void UpdateItems();
    // How many times the rows were built for their objects.
    int RowBuilds() const { return FRowBuilds; }
    void Modified() { UpdateItems(); }

    virtual TDQPropEditorClass GetEditorClass(TObject *object, const TPropInfo *prop);
    TDQRowCaptionKind CaptionKind(const TDQPropsPageItem *item) const;

    // The row at a dotted path of captions ("Font.Style.fsBold"), expanding
    // rows on the way; null when there is none.
    TDQPropertyInspectorItem *FindRow(const QString &path);
    // Types `text` into the row at `path` and commits it as the grid does.
    void SetRowText(const QString &path, const QString &text);

    std::function<void(TDQInspectorCore *, TObject *, const TPropInfo *, TDQPropEditorClass &)> OnGetEditorClass;
    std::function<void(TDQInspectorCore *, TObject *, const TPropInfo *, bool &)> OnFilterProp;
    std::function<void(TDQPropsPageItem *, const QString &)> OnBeforeModify;
    std::function<void(TDQInspectorCore *, const QString &, const QString &)> OnAfterModify;
    // After OnBeforeModify, when the editor refused the value and wrote
    // nothing (the error then reaches the caller).
    std::function<void(TDQPropsPageItem *, const QString &)> OnModifyRefused;
    std::function<void(TDQPropEditor *, const QString &, TComponent *&)> OnGetComponent;
    std::function<void(TDQPropEditor *, TClass, QStringList &)> OnGetComponentNames;
    std::function<void(TDQPropEditor *, TComponent *, QString &)> OnGetComponentName;

protected:
    std::unique_ptr<TDQPropsPageItem> CreateItem(TDQPropsPageItem *parent) override;
    void ItemExpanded(TDQPropsPageItem *item) override;
    void ItemCollapsed(TDQPropsPageItem *item) override;
    void RebuildRows() override;
    void UpdateEnded() override;

private:
    // The objects or the read-only state changed: the rows follow now, or
    // at the end of the update.
    void ObjectsChanged();
    friend class TDQPropertyInspectorItem;
    void HookEditor(TDQPropEditor &editor);
    void EditorModified();
    bool MayExpand(TDQPropEditor *editor) const;
    void UpdateTree(TDQPropsPageItem *item);

    std::vector<TObject *> FObjects;
    TDQPropEditorRegistry FRegistry;
    TDQPropertyInspectorPropKinds FPropKinds{pkProperties};
    bool FExpandComponentRefs = true;
    bool FReadOnly = false;
    void *FDesigner = nullptr;
    int FWrites = 0;  // editor writes so far, to tell a refused value from a failed write
    // What the rows were last built for.
    std::vector<TObject *> FRowObjects;
    std::vector<TClass> FRowClasses;
    bool FRowReadOnly = false;
    bool FObjectsPending = false;
    int FRowBuilds = 0;
};

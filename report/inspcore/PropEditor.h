#pragma once
// Property editors: one per inspector row, holding the (object, property)
// pairs of every inspected object and converting between the stored value
// and the text the grid shows. Widget-free; the grid lives in
// report/inspector.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

class TCanvas;
struct TRect;
class TDQPropEditor;

// Errors the editors raise for text they refuse.
DQ_DECLARE_EXCEPTION(EDQPropEditor, Exception)

enum TDQPropAttr {
    praValueList,
    praSubProperties,
    praDialog,
    praMultiSelect,
    praSortList,
    praReadOnly,
    praVolatileSubProperties,
    praNotNestable,
    praAutoUpdate,
    praOwnerDrawValues,
    praComponentRef,
    praMethodProp,
};
using TDQPropAttrs = TSet<TDQPropAttr>;

// Editor "class": compared by address, created through Create.
struct TDQPropEditorClassInfo
{
    const char *Name;
    const TDQPropEditorClassInfo *Parent;
    std::unique_ptr<TDQPropEditor> (*Create)(void *designer, int propCount);

    bool InheritsFrom(const TDQPropEditorClassInfo *cls) const
    {
        for (auto *c = this; c; c = c->Parent)
            if (c == cls)
                return true;
        return false;
    }
};
using TDQPropEditorClass = const TDQPropEditorClassInfo *;

// Editor class for (object, property); null when the property gets no row.
using TDQGetEditorClassProc = std::function<TDQPropEditorClass(TObject *, const TPropInfo *)>;
using TDQPropEditorList = std::vector<std::unique_ptr<TDQPropEditor>>;

struct TDQPropEditorPropListItem
{
    TObject *Instance = nullptr;
    const TPropInfo *PropInfo = nullptr;
};

// Declares an editor's class record; Cls must be constructible from
// (designer, propCount).
#define DQ_PROP_EDITOR(Cls, Parent)                                                 \
public:                                                                             \
    static TDQPropEditorClass StaticClass()                                         \
    {                                                                               \
        static const TDQPropEditorClassInfo info{                                   \
            #Cls, Parent::StaticClass(),                                            \
            [](void *d, int n) -> std::unique_ptr<TDQPropEditor> {                  \
                return std::make_unique<Cls>(d, n);                                 \
            }};                                                                     \
        return &info;                                                               \
    }                                                                               \
    TDQPropEditorClass ClassType() const override { return StaticClass(); }         \
                                                                                    \
private:

class TDQPropEditor
{
public:
    TDQPropEditor(void *designer, int propCount);
    virtual ~TDQPropEditor();
    TDQPropEditor(const TDQPropEditor &) = delete;
    TDQPropEditor &operator=(const TDQPropEditor &) = delete;

    static TDQPropEditorClass StaticClass();
    virtual TDQPropEditorClass ClassType() const { return StaticClass(); }

    virtual QString GetValue();
    virtual void SetValue(const QString &value);
    virtual TDQPropAttrs GetAttrs();
    virtual void GetValues(QStringList &values);
    virtual void GetSubProps(TDQPropEditorList &result, const TDQGetEditorClassProc &getEditorClass);
    virtual QString GetPropName();
    virtual bool AllEqual();
    virtual void Edit();
    // Owner-drawn pick-list entries; nothing in the base.
    virtual void ValuesMeasureHeight(const QString &value, TCanvas &canvas, int &height);
    virtual void ValuesMeasureWidth(const QString &value, TCanvas &canvas, int &width);
    virtual void ValuesDrawValue(const QString &value, TCanvas &canvas, const TRect &rect, bool selected);

    // The text a row shows: empty when the inspected objects differ.
    QString DoGetValue();

    void SetPropEntry(int index, TObject *instance, const TPropInfo *prop);
    int PropCount() const { return FPropCount; }
    TObject *GetInstance(int index) const;
    const TPropInfo *GetPropInfo(int index) const;
    const TTypeInfo *GetPropTypeInfo() const;
    void *Designer() const { return FDesigner; }

    int64_t GetOrdValue(int index = 0) const;
    int64_t GetInt64Value(int index = 0) const;
    double GetFloatValue(int index = 0) const;
    QString GetStrValue(int index = 0) const;
    Variant GetVarValue(int index = 0) const;
    TObject *GetObjValue(int index = 0) const;
    // Write into every entry, first to last, then Modified once.
    void SetOrdValue(int64_t value);
    void SetInt64Value(int64_t value);
    void SetFloatValue(double value);
    void SetStrValue(const QString &value);
    void SetVarValue(const Variant &value);
    void SetObjValue(TObject *value);

    void Modified();
    TComponent *GetComponent(const QString &name);
    QString GetComponentName(TComponent *component);
    void GetComponentNames(TClass cls, QStringList &names);

    std::function<void()> OnModified;
    std::function<void(TDQPropEditor *, const QString &, TComponent *&)> OnGetComponent;
    std::function<void(TDQPropEditor *, TClass, QStringList &)> OnGetComponentNames;
    std::function<void(TDQPropEditor *, TComponent *, QString &)> OnGetComponentName;

protected:
    // Nested editors share their parent's entries.
    explicit TDQPropEditor(TDQPropEditor &parent);

    void *FDesigner = nullptr;
    std::shared_ptr<std::vector<TDQPropEditorPropListItem>> FPropList;
    int FPropCount = 0;
};

// Edits a part of its parent's value (a set element, a variant's type).
class TDQNestedPropEditor : public TDQPropEditor
{
    DQ_PROP_EDITOR(TDQNestedPropEditor, TDQPropEditor)
public:
    TDQNestedPropEditor(void *designer, int propCount) : TDQPropEditor(designer, propCount) {}
    explicit TDQNestedPropEditor(TDQPropEditor &parent) : TDQPropEditor(parent) {}
    QString GetPropName() override { return QStringLiteral("SubProp"); }
};

// Appends one editor per property common to all objects: same name
// (ignoring case), same type descriptor, the same editor class for every
// object, and, for several objects, praMultiSelect. Nested enumerations
// leave out praNotNestable editors. Rows come in the first object's
// alphabetical order.
void DQGetObjectsProps(void *designer, const std::vector<TObject *> &objects, TTypeKinds kinds,
                       const TDQGetEditorClassProc &getEditorClass, TDQPropEditorList &result, bool nested);

#pragma once
// The row tree of the property grid, without widgets: rows that expand and
// collapse, the visible rows in order, the current row, and the commit of
// an edited value. The grid widget draws what this holds.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCanvas;
class TDQPropsPageCore;
struct TRect;

enum TDQPropsPageItemExpandable { mieAuto, mieYes, mieNo };
enum TDQPropsPageEditStyle { esSimple, esEllipsis, esPickList };

class TDQPropsPageItem
{
public:
    TDQPropsPageItem(TDQPropsPageCore *owner, TDQPropsPageItem *parent);
    virtual ~TDQPropsPageItem();
    TDQPropsPageItem(const TDQPropsPageItem &) = delete;
    TDQPropsPageItem &operator=(const TDQPropsPageItem &) = delete;

    TDQPropsPageCore *Owner() const { return FOwner; }
    TDQPropsPageItem *Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TDQPropsPageItem *Item(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    // Children: created by the grid's CreateItem.
    TDQPropsPageItem *Add();
    void Delete(int index);
    void Clear();

    void Expand();
    void Collapse();
    bool CanExpand() const;
    bool Expanded() const { return FExpanded; }
    int Level() const;
    int Ident() const { return Level() * 10; }
    bool IsOnExpandButton(int x) const { return x >= Ident() && x <= Ident() + 13; }
    int Row() const { return FRow; }

    const QString &Caption() const { return FCaption; }
    // Also looks up the localized name and hint. Classes names the class of
    // the object the row belongs to and its ancestors, nearest first: an
    // entry of the table kept for one of them wins over a general one
    // ("Style" of a font is not the style of a line).
    void SetCaption(const QString &value, const QStringList &classes = {});
    const QString &VirtualCaption() const { return FVirtualCaption; }
    const QString &PropCommon() const { return FPropCommon; }
    TDQPropsPageItemExpandable Expandable() const { return FExpandable; }
    void SetExpandable(TDQPropsPageItemExpandable value);
    TDQPropsPageEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TDQPropsPageEditStyle value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool value);
    bool OwnerDrawPickList() const { return FOwnerDrawPickList; }
    void SetOwnerDrawPickList(bool value);

    virtual QString GetDisplayValue() const { return FDisplayValue; }
    virtual void SetDisplayValue(const QString &value);
    virtual void GetEditPickList(QStringList &) {}
    // Owner-drawn pick lists (OwnerDrawPickList): an entry's height and
    // width, and its drawing in a rectangle of the list.
    virtual void PickListMeasureHeight(const QString &, TCanvas &, int &) {}
    virtual void PickListMeasureWidth(const QString &, TCanvas &, int &) {}
    virtual void PickListDrawValue(const QString &, TCanvas &, const TRect &, bool) {}
    virtual void EditButtonClick() {}
    virtual void EditDblClick() {}

protected:
    void Change();

    TDQPropsPageCore *FOwner;
    TDQPropsPageItem *FParent;
    std::vector<std::unique_ptr<TDQPropsPageItem>> FItems;
    TDQPropsPageItemExpandable FExpandable = mieAuto;
    QString FCaption, FVirtualCaption, FPropCommon, FDisplayValue;
    bool FExpanded = false;
    TDQPropsPageEditStyle FEditStyle = esSimple;
    int FRow = -1;
    bool FReadOnly = false, FAutoUpdate = false, FOwnerDrawPickList = false;

    friend class TDQPropsPageCore;
};

class TDQPropsPageCore
{
public:
    TDQPropsPageCore();
    virtual ~TDQPropsPageCore();
    TDQPropsPageCore(const TDQPropsPageCore &) = delete;
    TDQPropsPageCore &operator=(const TDQPropsPageCore &) = delete;

    // Top-level rows.
    int Count() const { return static_cast<int>(FItems.size()); }
    TDQPropsPageItem *Item(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
    TDQPropsPageItem *Add();
    void Delete(int index);
    void ClearItems();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Rebuilds the visible rows (later, while updates are suspended).
    void ItemsChange();

    int RowCount() const { return static_cast<int>(FRows.size()); }
    TDQPropsPageItem *ItemByRow(int row) const;
    int CurrentRow() const { return FCurrentRow; }
    // Commits the previous row's edit, then selects.
    void SetCurrentRow(int row);
    TDQPropsPageItem *ActiveItem() const { return ItemByRow(FCurrentRow); }

    // The in-place editor's text and its protocol with the grid.
    const QString &EditText() const { return FEditText; }
    void SetEditText(const QString &text);
    // Writes EditText to the row's item and reloads EditText from it; an
    // error still reloads and then propagates.
    void UpdateData(int row);
    // Escape: the item's value back into the editor, nothing written.
    void RestoreEditText();
    // Toggles the row (expand button, double-click on the name).
    void ToggleRow(int row);

    // Called after every rebuild of the visible rows and change of the
    // current row (the widget repaints).
    std::function<void()> OnRowsChanged;

protected:
    virtual std::unique_ptr<TDQPropsPageItem> CreateItem(TDQPropsPageItem *parent);
    virtual void ItemExpanded(TDQPropsPageItem *) {}
    virtual void ItemCollapsed(TDQPropsPageItem *) {}
    // Runs fn as one write: rebuilds requested meanwhile wait until the
    // outermost write has returned, so no row or editor in use is freed.
    void RunWrite(const std::function<void()> &fn);
    // Rebuild of the rows from their source; deferred while writing.
    void RequestRebuild();
    virtual void RebuildRows() {}
    // When the outermost EndUpdate is reached, before the visible rows follow.
    virtual void UpdateEnded() {}
    bool Updating() const { return FUpdateCount > 0; }
    bool Writing() const { return FWriteDepth > 0; }
    bool Destroying() const { return FDestroying; }

    std::vector<std::unique_ptr<TDQPropsPageItem>> FItems;

private:
    void ForgetRow(TDQPropsPageItem *item);
    std::vector<TDQPropsPageItem *> FRows;
    int FCurrentRow = -1;
    TDQPropsPageItem *FCurrentFallback = nullptr;
    int FUpdateCount = 0;
    bool FChanged = false;
    bool FDestroying = false;
    bool FUpdatingEditorContent = false;
    QString FEditText;
    int FWriteDepth = 0;
    bool FRebuildPending = false;

    friend class TDQPropsPageItem;
};

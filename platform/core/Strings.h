#pragma once
// String lists: the abstract TStrings (text, comma text, name=value pairs,
// files, update counting) and the array-backed TStringList.
#include <QChar>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

class TStream;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent
{
    DQ_CLASS(TStrings, TPersistent)
public:
    TStrings() = default;
    ~TStrings() override = default;

    virtual int Add(const QString &S);
    virtual int AddObject(const QString &S, TObject *AObject);
    void Append(const QString &S) { Add(S); }
    virtual void AddStrings(TStrings *Strings);
    // The list holds Lines and nothing else: as Clear followed by Add of
    // each line, with the same change events.
    virtual void SetLines(const QStringList &Lines);
    // Inside one update: Clear, then Add(Line) unless NoLine (the list is
    // then left empty).
    virtual void ReplaceWithLine(QString Line, bool NoLine = false);
    // Lines and objects of another string list; other sources as
    // TPersistent. The objects are shared, not copied.
    void Assign(TPersistent *Source) override;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Insert(int Index, const QString &S) = 0;
    virtual void InsertObject(int Index, const QString &S, TObject *AObject);
    virtual void Move(int CurIndex, int NewIndex);
    // Same lines, compared exactly.
    bool Equals(TStrings *Strings) const;

    // Case-insensitive unless the list says otherwise (CompareStrings).
    virtual int IndexOf(const QString &S) const;
    int IndexOfName(const QString &Name) const;
    int IndexOfObject(TObject *AObject) const;

    // Nested updates; descendants hear of the outermost begin and end
    // through SetUpdateState. An EndUpdate without BeginUpdate is ignored.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    int Count() const { return GetCount(); }
    // Index errors raise EStringListError "List index out of bounds (%d)".
    QString Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const QString &S) { Put(Index, S); }
    TObject *Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject *AObject) { PutObject(Index, AObject); }
    int Capacity() const { return GetCapacity(); }
    void SetCapacity(int NewCapacity) { SetCapacityImpl(NewCapacity); }

    // Every line followed by CR LF. Setting splits at CR, LF and CR LF; a
    // final break adds no empty line.
    QString Text() const { return GetTextStr(); }
    void SetText(const QString &Value) { SetTextStr(Value); }

    // Items separated by Delimiter; an item holding a blank, a control
    // character, the delimiter or the quote is quoted (quotes doubled).
    // A single empty item reads as two quotes. Parsing also splits at
    // blanks outside quotes and drops blanks around items.
    QString DelimitedText() const;
    void SetDelimitedText(const QString &Value);
    // DelimitedText with ',' and '"'.
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar Value) { FDelimiter = Value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar Value) { FQuoteChar = Value; }
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar Value) { FNameValueSeparator = Value; }

    // Name part of line Index ("" when the line has no separator).
    QString Names(int Index) const;
    // Value of the first line whose name matches; "" when none.
    QString Values(const QString &Name) const;
    // An empty value deletes the line.
    void SetValues(const QString &Name, const QString &Value);
    QString ValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const QString &Value);

    // Text files: UTF-8 (a BOM is skipped), UTF-16LE after its BOM, GBK when
    // the bytes are not UTF-8. Saving writes UTF-8 without BOM, replacing
    // the file atomically.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;
    // From the stream's position to its end / at the stream's position.
    virtual void LoadFromStream(TStream *Stream);
    virtual void SaveToStream(TStream *Stream) const;

protected:
    virtual QString Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject *GetObject(int Index) const;
    virtual void Put(int Index, const QString &S);
    virtual void PutObject(int Index, TObject *AObject);
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacityImpl(int NewCapacity);
    virtual QString GetTextStr() const;
    virtual void SetTextStr(const QString &Value);
    virtual void SetUpdateState(bool Updating);
    // Order and equality of two lines for searching (AnsiCompareText).
    virtual int CompareStrings(const QString &S1, const QString &S2) const;
    [[noreturn]] void Error(const QString &Msg, int Data) const;

private:
    int FUpdateCount = 0;
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    QChar FNameValueSeparator = u'=';
};

// A growable array with the capacities of std::vector (none at first, then
// exactly what is reserved, or twice the items when it is full) whose
// storage for a single item is kept inside the array itself: a string list
// of one line, what most text objects hold, costs no allocation, and text
// objects are made and freed by the hundred with every prepared page read
// back. Items are moved when the storage changes.
template <class T>
class TOneInlineArray
{
public:
    TOneInlineArray() = default;
    TOneInlineArray(const TOneInlineArray &) = delete;
    TOneInlineArray &operator=(const TOneInlineArray &) = delete;
    ~TOneInlineArray() { release(); }

    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    bool empty() const { return FSize == 0; }
    T &operator[](size_t i) { return FData[i]; }
    const T &operator[](size_t i) const { return FData[i]; }
    T *begin() { return FData; }
    T *end() { return FData + FSize; }
    const T *begin() const { return FData; }
    const T *end() const { return FData + FSize; }

    void reserve(size_t n)
    {
        if (n > FCapacity)
            Relocate(n);
    }
    void push_back(const T &Item) { emplace_back(Item); }
    void push_back(T &&Item) { emplace_back(std::move(Item)); }
    template <class... Args>
    T &emplace_back(Args &&...A)
    {
        if (FSize == FCapacity) {
            // Made first: the arguments may be items of this array.
            T item(std::forward<Args>(A)...);
            Relocate(FSize + std::max<size_t>(FSize, 1));
            return Construct(std::move(item));
        }
        return Construct(std::forward<Args>(A)...);
    }
    void insert(size_t At, T &&Item)
    {
        if (At >= FSize) {
            emplace_back(std::move(Item));
            return;
        }
        emplace_back(std::move(FData[FSize - 1]));
        std::move_backward(FData + At, FData + FSize - 2, FData + FSize - 1);
        FData[At] = std::move(Item);
    }
    void erase(size_t At)
    {
        std::move(FData + At + 1, FData + FSize, FData + At);
        FData[--FSize].~T();
    }
    // No items; the storage stays.
    void clear()
    {
        for (size_t i = 0; i < FSize; ++i)
            FData[i].~T();
        FSize = 0;
    }
    // No items and no storage (capacity 0).
    void release()
    {
        clear();
        if (FData != InlineSlot())
            ::operator delete(FData);
        FData = nullptr;
        FCapacity = 0;
    }

private:
    T *InlineSlot() { return reinterpret_cast<T *>(FInline); }
    template <class... Args>
    T &Construct(Args &&...A)
    {
        T *item = new (FData + FSize) T(std::forward<Args>(A)...);
        ++FSize;
        return *item;
    }
    // New storage of Capacity items (more than the array has now); the
    // inline slot serves the first single item.
    void Relocate(size_t Capacity)
    {
        T *data = FCapacity == 0 && Capacity == 1 ? InlineSlot()
                                                  : static_cast<T *>(::operator new(Capacity * sizeof(T)));
        for (size_t i = 0; i < FSize; ++i) {
            new (data + i) T(std::move(FData[i]));
            FData[i].~T();
        }
        if (FData && FData != InlineSlot())
            ::operator delete(FData);
        FData = data;
        FCapacity = Capacity;
    }

    T *FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    alignas(T) unsigned char FInline[sizeof(T)];
};

// Three-way comparison of the lines at two indices, for CustomSort.
using TStringListSortCompare = int (*)(TStringList *List, int Index1, int Index2);

class TStringList : public TStrings
{
    DQ_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    ~TStringList() override;

    int Add(const QString &S) override;
    int AddObject(const QString &S, TObject *AObject) override;
    void AddStrings(TStrings *Strings) override;
    void SetLines(const QStringList &Lines) override;
    void ReplaceWithLine(QString Line, bool NoLine = false) override;
    // Keeps the storage of a small list for the lines added next.
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    // On a sorted list raises EStringListError "Operation not allowed on
    // sorted list" (also Move and writing Strings[i]).
    void Insert(int Index, const QString &S) override;
    void InsertObject(int Index, const QString &S, TObject *AObject) override;
    void Move(int CurIndex, int NewIndex) override;
    int IndexOf(const QString &S) const override;

    // Binary search on a sorted list: true when found; Index is the match
    // (the first of equal lines) or where S would go. An unsorted list is
    // searched line by line (Index = Count when not found).
    virtual bool Find(const QString &S, int &Index) const;
    virtual void Sort();
    // Stable; does nothing on a sorted list.
    virtual void CustomSort(TStringListSortCompare Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    // An owning list deletes the objects of lines it deletes or clears.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    // Strings(Index) = S for a line of an unsorted list, the line taking
    // over S's text instead of sharing it (S is left empty). A subclass
    // gets it through Put as usual.
    void SetStringMoved(int Index, QString &&S);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    QString Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject *GetObject(int Index) const override;
    void Put(int Index, const QString &S) override;
    void PutObject(int Index, TObject *AObject) override;
    int GetCapacity() const override { return static_cast<int>(FList.capacity()); }
    void SetCapacityImpl(int NewCapacity) override;
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const QString &S1, const QString &S2) const override;

    virtual void Changed();
    virtual void Changing();
    virtual void InsertItem(int Index, const QString &S, TObject *AObject);

private:
    struct TStringItem
    {
        QString FString;
        // Guarded: an object freed elsewhere reads as nil.
        TObjectRef<TObject> FObject;
    };
    void CheckIndex(int Index) const;
    void CheckUnsorted() const;
    // True for a plain unsorted list whose line-by-line adds make no calls
    // outside it: the bulk fills may then append directly.
    bool AppendsDirectly() const;
    // Less sees indices of the list as it was before sorting.
    void SortBy(const std::function<bool(int, int)> &Less);

    TOneInlineArray<TStringItem> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

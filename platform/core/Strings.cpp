/*
 * Implements lists of text lines, each with an optional object: a general base that builds its
 * operations from a few primitives such as Get, Insert, Delete and PutObject, and a concrete list
 * that stores the lines and does much of this directly. Whole texts, delimited texts, files and
 * streams are converted to and from the lines. Edits are announced before and after by events;
 * BeginUpdate and EndUpdate nest and fold a batch into one pair. A sorted list finds lines by
 * binary search, places new ones itself and refuses to insert, change or move a line at a given
 * index.
 */
#include "platform/core/Strings.h"

#include <typeinfo>

#include <QFile>

#include <algorithm>
#include <sys/stat.h>

#include "platform/core/Codecs.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"

namespace {

// Error puts the offending index or capacity in place of %1.
const QString SListIndexError = QStringLiteral("List index out of bounds (%1)");
const QString SListCapacityError = QStringLiteral("List capacity out of bounds (%1)");
const QString SDuplicateString = QStringLiteral("String list does not allow duplicates");
const QString SSortedListError = QStringLiteral("Operation not allowed on sorted list");

// Clear keeps the storage of a list up to this many lines (a list cleared
// and filled again per record then allocates nothing); a larger one gives
// its storage back.
constexpr size_t KeptCapacity = 256;

// Largest text file read in one piece; beyond it the file is refused
// rather than allocating without bound.
constexpr qint64 MaxTextFileSize = qint64(1) << 30;

// Blanks and control characters separate items of delimited text. NUL is
// one of them, so that it can never stall the parser.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Stable merge sort of a permutation; the comparison sees the list as it
// was before sorting. Every loop is bounded by the index ranges, so an
// inconsistent comparison gives some order, never a fault.
template <class Less>
void MergeSort(std::vector<int> &items, Less less)
{
    std::vector<int> buffer(items.size());
    // Works bottom-up: runs of 1, 2, 4 and so on are merged in pairs until one run covers
    // everything. Five items take three passes, with widths 1, 2 and 4.
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t i = lo, j = mid, k = lo;
            // The right item goes first only when it is strictly less, so equal items keep their
            // order; this is what makes the sort stable.
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // After each pass the merged runs are back in items, so the result is there whatever the
        // number of passes.
        items.swap(buffer);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TStrings

DQ_BEGIN_CLASS(TStrings)
    b.Int("Count", &Self::Count, nullptr);
    b.Str("Text", &Self::Text, &Self::SetText);
    b.Str("CommaText", &Self::CommaText, &Self::SetCommaText);
DQ_END_CLASS

void TStrings::Error(const QString &Msg, int Data) const
{
    // Data is filled in only where the message has a place for it; Qt warns about arg on a text
    // without one. Error always throws, so callers need no return after it.
    throw EStringListError(Msg.contains(QLatin1String("%1")) ? Msg.arg(Data) : Msg);
}

int TStrings::Add(const QString &S)
{
    // The count before the insert is the index the new line gets.
    const int result = GetCount();
    Insert(result, S);
    return result;
}

int TStrings::AddObject(const QString &S, TObject *AObject)
{
    const int result = Add(S);
    PutObject(result, AObject);
    return result;
}

void TStrings::AddStrings(TStrings *Strings)
{
    if (!Strings)
        return;
    // Copy first: the source may be this list.
    const int n = Strings->Count();
    std::vector<std::pair<QString, TObject *>> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        items.emplace_back(Strings->Get(i), Strings->GetObject(i));
    BeginUpdate();
    try {
        for (const auto &item : items)
            AddObject(item.first, item.second);
    } catch (...) {
        // Without this call an exception would leave the update count raised, and the list would
        // stop announcing changes.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SetLines(const QStringList &Lines)
{
    Clear();
    for (const QString &line : Lines)
        Add(line);
}

// Line is taken by value, so it survives Clear even when the caller passes a line of this very
// list.
void TStrings::ReplaceWithLine(QString Line, bool NoLine)
{
    BeginUpdate();
    try {
        Clear();
        if (!NoLine)
            Add(Line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent *Source)
{
    // Assigning a list to itself must return early, since Clear would empty the source before it
    // is copied. A source that is no string list is left to TPersistent.
    if (auto *source = dynamic_cast<TStrings *>(Source)) {
        if (source == this)
            return;
        BeginUpdate();
        try {
            Clear();
            AddStrings(source);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::Exchange(int Index1, int Index2)
{
    BeginUpdate();
    try {
        // Both parts of the first line are saved before Put overwrites them.
        TObject *tempObject = GetObject(Index1);
        const QString tempString = Get(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, tempString);
        PutObject(Index2, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(int Index, const QString &S, TObject *AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // Checked before anything is removed, so a bad target index cannot lose the line. A bad
    // CurIndex is left to Get.
    if (NewIndex < 0 || NewIndex >= GetCount())
        Error(SListIndexError, NewIndex);
    BeginUpdate();
    try {
        const QString tempString = Get(CurIndex);
        TObject *tempObject = GetObject(CurIndex);
        Delete(CurIndex);
        // NewIndex is the place in the finished list, not in the one before the removal: moving 0
        // to 2 in A, B, C leaves B, C after Delete, and inserting at 2 gives B, C, A.
        InsertObject(NewIndex, tempString, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Compares the texts exactly, with case, whatever comparison the list uses for searching. Objects
// are not compared.
bool TStrings::Equals(TStrings *Strings) const
{
    if (!Strings)
        return false;
    const int n = GetCount();
    if (n != Strings->GetCount())
        return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != Strings->Get(i))
            return false;
    return true;
}

// Returns the first match by CompareStrings, so whether case counts depends on the list.
int TStrings::IndexOf(const QString &S) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const QString &Name) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        const QString s = Get(i);
        // The first separator ends the name: with '=' the line "a=b=c" has the name "a" and the
        // value "b=c". Lines without a separator are passed over.
        const qsizetype p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), Name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject *AObject) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

void TStrings::BeginUpdate()
{
    // The state changes before the count rises, because Changing stays silent while the count is
    // above 0. Nested calls only count.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // A surplus call is ignored, so the count never drops below 0.
    if (FUpdateCount == 0)
        return;
    // Lowered first, so that Changed sees 0 and fires at the outermost EndUpdate.
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool)
{
}

// The base stores no objects: reading gives null and PutObject drops its argument. A list that
// keeps objects supplies both.
TObject *TStrings::GetObject(int) const
{
    return nullptr;
}

// Replaces by deleting and inserting, so the object is fetched first and put back with the new
// text.
void TStrings::Put(int Index, const QString &S)
{
    TObject *tempObject = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, tempObject);
}

void TStrings::PutObject(int, TObject *)
{
}

void TStrings::SetCapacityImpl(int)
{
}

int TStrings::CompareStrings(const QString &S1, const QString &S2) const
{
    return AnsiCompareText(S1, S2);
}

// Every line ends in a line break, the last one too. So an empty list gives an empty text and a
// single empty line gives "\r\n", and SetTextStr can tell them apart.
QString TStrings::GetTextStr() const
{
    const int n = GetCount();
    QString result;
    for (int i = 0; i < n; ++i) {
        result += Get(i);
        result += QLatin1String("\r\n");
    }
    return result;
}

void TStrings::SetTextStr(const QString &Value)
{
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        qsizetype p = 0;
        // CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", "" and "b". A break at the
        // very end adds no empty line, which matches what GetTextStr writes.
        while (p < n) {
            const qsizetype start = p;
            while (p < n && Value.at(p) != u'\r' && Value.at(p) != u'\n')
                ++p;
            Add(Value.mid(start, p - start));
            if (p < n && Value.at(p) == u'\r')
                ++p;
            if (p < n && Value.at(p) == u'\n')
                ++p;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::DelimitedText() const
{
    const int n = GetCount();
    // A single empty line is written as a pair of quotes; as plain empty text it would read back
    // as no lines at all.
    if (n == 1 && Get(0).isEmpty())
        return QString(2, FQuoteChar);
    QString result;
    for (int i = 0; i < n; ++i) {
        QString s = Get(i);
        // These are the characters at which SetDelimitedText would split or unquote an item, so a
        // line holding one has to be quoted to read back whole.
        const bool quote = std::any_of(s.cbegin(), s.cend(), [this](QChar c) {
            return IsBlank(c) || c == FQuoteChar || c == FDelimiter;
        });
        if (quote)
            s = AnsiQuotedStr(s, FQuoteChar);
        if (i > 0)
            result += FDelimiter;
        result += s;
    }
    return result;
}

void TStrings::SetDelimitedText(const QString &Value)
{
    BeginUpdate();
    try {
        Clear();
        const qsizetype n = Value.size();
        qsizetype p = 0;
        auto skipBlanks = [&] {
            while (p < n && IsBlank(Value.at(p)))
                ++p;
        };
        skipBlanks();
        while (p < n) {
            QString s;
            // With ',' and '"' the text "a ""b""",c gives the items a "b" and c. A quote counts as
            // opening only at the start of an item; inside an unquoted one it is kept as text.
            if (Value.at(p) == FQuoteChar) {
                // Quoted item: a doubled quote stands for one; an unclosed
                // quote takes the rest of the text.
                ++p;
                while (p < n) {
                    if (Value.at(p) == FQuoteChar) {
                        if (p + 1 < n && Value.at(p + 1) == FQuoteChar) {
                            s += FQuoteChar;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += Value.at(p++);
                }
            } else {
                // Blanks end an item just as the delimiter does, so a b,c gives three items. Two
                // delimiters in a row give an empty item between them.
                const qsizetype start = p;
                while (p < n && !IsBlank(Value.at(p)) && Value.at(p) != FDelimiter)
                    ++p;
                s = Value.mid(start, p - start);
            }
            Add(s);
            skipBlanks();
            if (p < n && Value.at(p) == FDelimiter) {
                // A delimiter as the last character stands before one more, empty item: "a," gives
                // "a" and "". The loop would end without adding it.
                if (p + 1 == n)
                    Add(QString());
                ++p;
                skipBlanks();
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

QString TStrings::CommaText() const
{
    // DelimitedText reads the separators from the object, so comma and double quote are set for
    // the call and then put back. Although const, this writes to the list for a moment.
    auto *self = const_cast<TStrings *>(this);
    const QChar oldDelimiter = FDelimiter, oldQuote = FQuoteChar;
    self->FDelimiter = u',';
    self->FQuoteChar = u'"';
    QString result = DelimitedText();
    self->FDelimiter = oldDelimiter;
    self->FQuoteChar = oldQuote;
    return result;
}

void TStrings::SetCommaText(const QString &Value)
{
    const QChar oldDelimiter = FDelimiter, oldQuote = FQuoteChar;
    FDelimiter = u',';
    FQuoteChar = u'"';
    // The list's own separators come back on both ways out, also when adding a line throws.
    try {
        SetDelimitedText(Value);
    } catch (...) {
        FDelimiter = oldDelimiter;
        FQuoteChar = oldQuote;
        throw;
    }
    FDelimiter = oldDelimiter;
    FQuoteChar = oldQuote;
}

QString TStrings::Names(int Index) const
{
    const QString s = Get(Index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStrings::Values(const QString &Name) const
{
    const int i = IndexOfName(Name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValues(const QString &Name, const QString &Value)
{
    const int i = IndexOfName(Name);
    // An empty value removes the line, so a name with an empty value cannot be stored this way.
    if (Value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = Name + FNameValueSeparator + Value;
    auto *sorted = dynamic_cast<TStringList *>(this);
    if (sorted && sorted->Sorted()) {
        // A sorted list cannot take a line at a chosen place: replace the
        // line by adding it where it sorts.
        BeginUpdate();
        try {
            TObject *obj = nullptr;
            if (i >= 0) {
                // Fetched before the line goes, so that it can move to the new line.
                obj = GetObject(i);
                PutObject(i, nullptr); // keep an owned object alive
                Delete(i);
            }
            AddObject(line, obj);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    if (i >= 0)
        Put(i, line);
    else
        Add(line);
}

// Gives an empty text for a negative index and for a line without a separator; an index past the
// end is left to Get.
QString TStrings::ValueFromIndex(int Index) const
{
    if (Index < 0)
        return QString();
    const QString s = Get(Index);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStrings::SetValueFromIndex(int Index, const QString &Value)
{
    if (Value.isEmpty()) {
        if (Index >= 0)
            Delete(Index);
        return;
    }
    // Without a line to change, a new one with an empty name is added, such as "=x" for the value
    // "x".
    if (Index < 0) {
        Add(FNameValueSeparator + Value);
        return;
    }
    Put(Index, Names(Index) + FNameValueSeparator + Value);
}

void TStrings::LoadFromFile(const QString &FileName)
{
    // A device or a pipe may never end (/dev/zero) or never open (a FIFO):
    // only plain files are read.
    QFile file;
    OpenPlainFileForReading(file, FileName, MaxTextFileSize, QStringLiteral("text"));
    // Limited even after the size check: a file may grow while it is read.
    QByteArray bytes;
    if (!ReadDeviceLimited(file, MaxTextFileSize, bytes) || file.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    // ReadDeviceLimited reads up to one byte past the limit, so a longer result means there was
    // more; the file is refused, not cut.
    if (bytes.size() > MaxTextFileSize)
        throw EReadError(QStringLiteral("File \"%1\" is too large to read as text").arg(FileName));
    SetTextStr(DecodeText(bytes));
}

void TStrings::SaveToFile(const QString &FileName) const
{
    // The text is complete in memory before the file is touched. It is written as UTF-8 with CR LF
    // line ends and no byte order mark.
    SaveFileAtomically(FileName, GetTextStr().toUtf8());
}

void TStrings::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        return;
    // Only what lies after the position is read. At or beyond the end nothing is read, yet
    // SetTextStr still runs and removes the old lines. A null stream leaves the list alone.
    const int64_t remaining = Stream->Size() - Stream->Position();
    if (remaining > MaxTextFileSize)
        throw EReadError(QStringLiteral("Stream is too large to read as text"));
    QByteArray bytes;
    if (remaining > 0) {
        bytes.resize(static_cast<qsizetype>(remaining));
        Stream->ReadBuffer(bytes.data(), remaining);
    }
    SetTextStr(DecodeText(bytes));
}

void TStrings::SaveToStream(TStream *Stream) const
{
    if (!Stream)
        return;
    const QByteArray bytes = GetTextStr().toUtf8();
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------------------
// TStringList

DQ_BEGIN_CLASS(TStringList)
    DQ_PROP_BOOL("Sorted", Sorted, SetSorted, false);
    DQ_PROP_BOOL("CaseSensitive", CaseSensitive, SetCaseSensitive, false);
    b.Ord("Duplicates",
          EnumTypeInfo(QStringLiteral("TDuplicates"),
                       {QStringLiteral("dupIgnore"), QStringLiteral("dupAccept"), QStringLiteral("dupError")}),
          &Self::Duplicates, &Self::SetDuplicates, dupIgnore);
    b.Event("OnChange", TypeInfoNotifyEvent(), &Self::OnChange);
    b.Event("OnChanging", TypeInfoNotifyEvent(), &Self::OnChanging);
DQ_END_CLASS

TStringList::~TStringList()
{
    // No change events from a list that is going away.
    OnChange = nullptr;
    OnChanging = nullptr;
    // Each pointer is taken out of its line before the object is deleted, so no line refers to an
    // object whose destructor is running.
    if (FOwnsObjects)
        for (TStringItem &item : FList)
            delete std::exchange(item.FObject, nullptr);
}

void TStringList::CheckIndex(int Index) const
{
    // The entries themselves bound the index (GetCount gives their number,
    // without a call through the class table here).
    if (Index < 0 || static_cast<size_t>(Index) >= FList.size())
        Error(SListIndexError, Index);
}

// Guards the operations that would put a text at a chosen index, since these could break the order
// Find relies on.
void TStringList::CheckUnsorted() const
{
    if (FSorted)
        Error(SSortedListError, 0);
}

int TStringList::Add(const QString &S)
{
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const QString &S, TObject *AObject)
{
    // Set on both ways to InsertItem: the end of an unsorted list, or the place Find gives in a
    // sorted one.
    int result;
    if (!FSorted) {
        result = GetCount();
    } else if (Find(S, result)) {
        switch (FDuplicates) {
        case dupIgnore:
            // The existing line is kept and its index returned; AObject is not stored and stays
            // with the caller.
            return result;
        case dupError:
            // Throws, so control does not run on into dupAccept.
            Error(SDuplicateString, 0);
        case dupAccept:
            break;
        }
    }
    InsertItem(result, S, AObject);
    return result;
}

void TStringList::Clear()
{
    // Clearing an empty list fires no events.
    if (FList.empty())
        return;
    Changing();
    // The list is empty before owned objects are freed: a destructor that
    // reads or adds to the list sees it cleared. Freeing lines and
    // references runs no code of the list's users.
    std::vector<TObjectRef<TObject>> owned;
    // Takes the objects over before the lines go, so they can be deleted once the list is empty.
    if (FOwnsObjects) {
        owned.reserve(FList.size());
        for (TStringItem &item : FList)
            owned.push_back(std::move(item.FObject));
    }
    if (FList.capacity() <= KeptCapacity)
        FList.clear();
    else
        FList.release();
    for (TObjectRef<TObject> &object : owned)
        delete std::exchange(object, nullptr);
    Changed();
}

bool TStringList::AppendsDirectly() const
{
    // A subclass may watch inserts or changes; a handler may change the
    // list while it is filled.
    return !FSorted && !OnChange && !OnChanging && &typeid(*this) == &typeid(TStringList);
}

void TStringList::AddStrings(TStrings *Strings)
{
    // The direct way adds many lines without a call and an event check for each. A null source
    // takes the base way, which ignores it.
    if (!Strings || !AppendsDirectly()) {
        TStrings::AddStrings(Strings);
        return;
    }
    const int n = Strings->Count();
    if (Strings == this) {
        FList.reserve(2 * FList.size());
        // n was taken before the first append, so only the original lines are doubled and the loop
        // ends.
        for (int i = 0; i < n; ++i)
            FList.push_back(FList[static_cast<size_t>(i)]);
        return;
    }
    FList.reserve(FList.size() + static_cast<size_t>(n));
    // A source of exactly this class is read straight from its storage. A subclass may produce its
    // lines or objects differently, so it goes through the accessors.
    if (&typeid(*Strings) == &typeid(TStringList)) {
        for (const TStringItem &item : static_cast<TStringList *>(Strings)->FList)
            FList.push_back(item);
        return;
    }
    for (int i = 0; i < n; ++i)
        FList.push_back(TStringItem{Strings->Strings(i), Strings->Objects(i)});
}

void TStringList::SetLines(const QStringList &Lines)
{
    if (!AppendsDirectly()) {
        TStrings::SetLines(Lines);
        return;
    }
    Clear();
    FList.reserve(static_cast<size_t>(Lines.size()));
    for (const QString &line : Lines)
        FList.push_back(TStringItem{line, nullptr});
}

void TStringList::ReplaceWithLine(QString Line, bool NoLine)
{
    if (!AppendsDirectly()) {
        TStrings::ReplaceWithLine(std::move(Line), NoLine);
        return;
    }
    Clear();
    if (!NoLine)
        FList.push_back(TStringItem{std::move(Line), nullptr});
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    // The object is deleted only after its line is gone, so its destructor sees the list without
    // it.
    TObject *obj = FList[static_cast<size_t>(Index)].FObject;
    FList.erase(static_cast<size_t>(Index));
    if (FOwnsObjects)
        delete obj;
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    // Both indexes are checked before Changing, so a bad one raises no event and changes nothing.
    // Sorted lists are not refused here.
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Insert(int Index, const QString &S)
{
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const QString &S, TObject *AObject)
{
    CheckUnsorted();
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > GetCount())
        Error(SListIndexError, Index);
    InsertItem(Index, S, AObject);
}

// Checks neither index nor order: callers must pass 0 to the count and, for a sorted list, the
// place Find gave.
void TStringList::InsertItem(int Index, const QString &S, TObject *AObject)
{
    Changing();
    if (static_cast<size_t>(Index) == FList.size())
        FList.push_back(TStringItem{S, AObject});
    else
        FList.insert(static_cast<size_t>(Index), TStringItem{S, AObject});
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex)
{
    // Moved directly (not through Delete), so an owned object survives and
    // a sorted list refuses before anything changed.
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    CheckUnsorted();
    Changing();
    TStringItem item = std::move(FList[static_cast<size_t>(CurIndex)]);
    FList.erase(static_cast<size_t>(CurIndex));
    FList.insert(static_cast<size_t>(NewIndex), std::move(item));
    Changed();
}

int TStringList::IndexOf(const QString &S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int result;
    return Find(S, result) ? result : -1;
}

// Returns whether S is there and sets Index either way: to the match, or to where S belongs. In an
// unsorted list that place is the end; in sorted a, c a search for b gives 1.
bool TStringList::Find(const QString &S, int &Index) const
{
    if (!FSorted) {
        const int i = TStrings::IndexOf(S);
        Index = i >= 0 ? i : GetCount();
        return i >= 0;
    }
    bool result = false;
    int lo = 0, hi = GetCount() - 1;
    while (lo <= hi) {
        const int i = lo + (hi - lo) / 2;
        const int c = CompareStrings(FList[static_cast<size_t>(i)].FString, S);
        if (c < 0) {
            lo = i + 1;
        } else {
            hi = i - 1;
            if (c == 0) {
                result = true;
                // Setting lo to i ends the loop at this match. With dupAccept the search goes on
                // to the left for the first equal line: in b, b, b, c a search for b gives 0,
                // otherwise 1. A new duplicate thus goes in front of its equals.
                if (FDuplicates != dupAccept)
                    lo = i;
            }
        }
    }
    Index = lo;
    return result;
}

void TStringList::Sort()
{
    if (FSorted || FList.size() < 2)
        return;
    SortBy([this](int a, int b) {
        return CompareStrings(FList[static_cast<size_t>(a)].FString, FList[static_cast<size_t>(b)].FString) < 0;
    });
}

void TStringList::CustomSort(TStringListSortCompare Compare)
{
    // A list kept sorted ignores a custom order, which would break the one Find needs.
    if (FSorted || FList.size() < 2 || !Compare)
        return;
    // Compare gets indexes into the list as it was before sorting, since no line moves until the
    // order is known.
    SortBy([&](int a, int b) { return Compare(this, a, b) < 0; });
}

void TStringList::SortBy(const std::function<bool(int, int)> &Less)
{
    Changing();
    std::vector<int> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Sorts only indexes: for c, a, b the order becomes 1, 2, 0. FList must stay unchanged here
    // because Less reads it, and if Less throws, the lines are still in their old places.
    MergeSort(order, Less);
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    // The lines move through a second vector, as moving them within FList would overwrite some not
    // yet taken.
    for (int i : order)
        sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
    for (size_t i = 0; i < sorted.size(); ++i)
        FList[i] = std::move(sorted[i]);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Must run before the flag is set, because Sort does nothing on a sorted list. Equal lines
    // already present are kept whatever Duplicates says, and switching off leaves the order as it
    // is.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    // The order depends on the comparison.
    if (FSorted) {
        // Cleared for a moment, as SetSorted returns early when the value is unchanged and Sort
        // skips a sorted list.
        FSorted = false;
        SetSorted(true);
    }
}

QString TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FString;
}

TObject *TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::Put(int Index, const QString &S)
{
    CheckUnsorted();
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = S;
    Changed();
}

void TStringList::SetStringMoved(int Index, QString &&S)
{
    // A subclass may watch or replace Put, so it gets the call and the text is copied. Only this
    // exact class moves the text in.
    if (&typeid(*this) != &typeid(TStringList)) {
        Put(Index, S);
        S = QString();
        return;
    }
    CheckUnsorted();
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = std::move(S);
    // A moved-from string has no defined contents, so S is emptied; the caller finds it empty
    // after either way.
    S = QString();
    Changed();
}

// Allowed on a sorted list, since objects do not affect the order. The old object is not deleted
// even when the list owns its objects; SetValues relies on this to carry an object to a new line.
void TStringList::PutObject(int Index, TObject *AObject)
{
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FObject = AObject;
    Changed();
}

// The upper limit is 67,108,864 lines. A capacity below the current count is an error and does not
// drop lines.
void TStringList::SetCapacityImpl(int NewCapacity)
{
    // A capacity far beyond any real list is refused rather than reserved.
    if (NewCapacity < GetCount() || NewCapacity > (1 << 26))
        Error(SListCapacityError, NewCapacity);
    FList.reserve(static_cast<size_t>(NewCapacity));
}

// Called for the outermost BeginUpdate and EndUpdate, at a count of 0, so a whole batch gives one
// Changing and one Changed.
void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

// Searching, sorting and duplicate checks all go through here, so they agree on which lines are
// equal. A change of this rule needs a new sort, as SetCaseSensitive does.
int TStringList::CompareStrings(const QString &S1, const QString &S2) const
{
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Changed()
{
    // Silent within an update; the outermost EndUpdate reports for the whole batch.
    if (UpdateCount() == 0)
        OnChange(this);
}

void TStringList::Changing()
{
    // Runs before the edit, so a handler still sees the old lines, and an exception from it leaves
    // them untouched.
    if (UpdateCount() == 0)
        OnChanging(this);
}


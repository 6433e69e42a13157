/*
 * Holds the text of a code editor as line records, together with the list of edits kept for undo.
 * Each record pairs a line with its object, its range value and a cached display width, which is
 * worked out on first request and dropped when the text, tab width or font changes. Changes to the
 * lines run inside an update bracket and then report through the list's own events, while the
 * index of the longest line is kept as a shared cache where -1 means unknown. The undo list
 * numbers its items so that edits made in one block share a number, and it compares the newest
 * number with a saved one to tell whether the text is back at its marked state.
 */
#include "report/editor/CodeEditTextBuffer.h"

DQ_IMPLEMENT_CLASS(TCodeEditStringList)

// RAII bracket over the inherited update counter.
namespace {
struct UpdateBracket
{
    TStrings *s;
    explicit UpdateBracket(TStrings *l) : s(l) { s->BeginUpdate(); }
    // Runs on early returns and exceptions too, so each BeginUpdate gets its EndUpdate.
    ~UpdateBracket() { s->EndUpdate(); }
};
} // namespace

TCodeEditStringList::TCodeEditStringList(TWideGlyphWidthFunc WidthFunc) : FWidthFunc(std::move(WidthFunc))
{
    FFileFormat = sffDos;
    FLineBreak = QStringLiteral("\r\n");
    FTabWidth = 8;
    FConvertTabsProc = codeedit::GetBestConvertTabsProcEx(FTabWidth);
}

TCodeEditStringList::~TCodeEditStringList()
{
    // No events while dying.
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TCodeEditStringList::ListIndexError(int Index) const
{
    throw ECodeEditStringList(QStringLiteral("Invalid stringlist index %1").arg(Index));
}

// Updating true raises OnChanging before an edit, false raises OnChange after it.
void TCodeEditStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange)
        OnChange(this);
}

// Adds 16 slots up to a capacity of 64 and a quarter above that: 64 becomes 80, 80 becomes 100.
// The sum is done in 64 bits so that it can be capped at INT32_MAX instead of overflowing.
void TCodeEditStringList::Grow()
{
    int64_t delta = FCapacity > 64 ? FCapacity / 4 : 16;
    int64_t c = std::min<int64_t>(int64_t(FCapacity) + delta, INT32_MAX);
    FCapacity = static_cast<int>(c);
    FList.reserve(FCapacity);
}

void TCodeEditStringList::SetCapacityImpl(int NewCapacity)
{
    if (NewCapacity < FCount)
        throw EListError(QStringLiteral("Stringlist capacity cannot be smaller than count"));
    FCapacity = NewCapacity;
    if (static_cast<size_t>(NewCapacity) > FList.capacity())
        FList.reserve(NewCapacity);
}

// Shared by Add and Insert, which pass a valid Index and raise OnInserted themselves. Index may
// equal FCount, which appends.
void TCodeEditStringList::InsertItem(int Index, const QString &S)
{
    UpdateBracket b(this);
    if (FCount == FCapacity)
        Grow();
    TCodeEditStringRec rec;
    rec.fString = S;
    FList.insert(FList.begin() + Index, std::move(rec));
    FIndexOfLongestLine = -1;
    ++FCount;
}

int TCodeEditStringList::Add(const QString &S)
{
    UpdateBracket b(this);
    int result = FCount;
    InsertItem(result, S);
    if (OnInserted)
        OnInserted(this, result, 1);
    return result;
}

// Appends text and objects as one batch, so listeners get a single OnInserted with the first new
// index and the count. A null or empty source raises no event at all.
void TCodeEditStringList::AddStrings(TStrings *Strings)
{
    if (!Strings || Strings->Count() == 0)
        return;
    FIndexOfLongestLine = -1;
    UpdateBracket b(this);
    const int n = Strings->Count();
    const int first = FCount;
    int64_t total = int64_t(FCount) + n;
    // Rounds the new capacity up to a multiple of 16: a total of 20 gives 32, and a total of 32
    // stays 32.
    if (total > FCapacity)
        SetCapacityImpl(static_cast<int>(std::min<int64_t>((total + 15) & ~int64_t(15), INT32_MAX)));
    for (int i = 0; i < n; ++i) {
        TCodeEditStringRec rec;
        rec.fString = Strings->Strings(i);
        rec.fObject = Strings->Objects(i);
        FList.push_back(std::move(rec));
        ++FCount;
    }
    if (OnInserted)
        OnInserted(this, first, n);
}

// Releases the storage as well as the lines, so the next Add starts growing from zero again. An
// already empty list raises no events.
void TCodeEditStringList::Clear()
{
    if (FCount != 0) {
        UpdateBracket b(this);
        FList.clear();
        FList.shrink_to_fit();
        FCount = 0;
        FCapacity = 0;
        if (OnCleared)
            OnCleared(this);
    }
    FIndexOfLongestLine = -1;
}

void TCodeEditStringList::Delete(int Index)
{
    if (Index < 0 || Index >= FCount)
        ListIndexError(Index);
    UpdateBracket b(this);
    FList.erase(FList.begin() + Index);
    --FCount;
    FIndexOfLongestLine = -1;
    if (OnDeleted)
        OnDeleted(this, Index, 1);
}

// A count below 1 returns before Index is looked at, so only a real deletion can throw for a bad
// index.
void TCodeEditStringList::DeleteLines(int Index, int NumLines)
{
    if (NumLines < 1)
        return;
    if (Index < 0 || Index >= FCount)
        ListIndexError(Index);
    // Trims the count to the lines that exist: with 10 lines, Index 8 and NumLines 5, two are
    // deleted. Subtracting here avoids the overflow that Index + NumLines could cause.
    if (NumLines > FCount - Index)
        NumLines = FCount - Index;
    {
        // This scope closes before OnDeleted, so the bracket has already ended when the listener
        // runs, unlike in Delete.
        UpdateBracket b(this);
        FList.erase(FList.begin() + Index, FList.begin() + Index + NumLines);
        FCount -= NumLines;
        FIndexOfLongestLine = -1;
    }
    if (OnDeleted)
        OnDeleted(this, Index, NumLines);
}

void TCodeEditStringList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= FCount)
        ListIndexError(Index1);
    if (Index2 < 0 || Index2 >= FCount)
        ListIndexError(Index2);
    UpdateBracket b(this);
    std::swap(FList[Index1], FList[Index2]);
    // Whole records are swapped, cached widths included, so the longest line only moves. Following
    // it here saves a new scan.
    if (FIndexOfLongestLine == Index1)
        FIndexOfLongestLine = Index2;
    else if (FIndexOfLongestLine == Index2)
        FIndexOfLongestLine = Index1;
}

void TCodeEditStringList::Insert(int Index, const QString &S)
{
    if (Index < 0 || Index > FCount)
        ListIndexError(Index);
    UpdateBracket b(this);
    InsertItem(Index, S);
    if (OnInserted)
        OnInserted(this, Index, 1);
}

// Opens a gap of blank records at Index, where Index equal to FCount appends. The index is checked
// first, so a bad one throws even when NumLines is zero.
void TCodeEditStringList::InsertLines(int Index, int NumLines)
{
    if (Index < 0 || Index > FCount)
        ListIndexError(Index);
    if (NumLines <= 0)
        return;
    // Widened to 64 bits so the sum cannot overflow before it is compared.
    if (int64_t(FCount) + NumLines > INT32_MAX)
        throw EListError(QStringLiteral("Stringlist capacity cannot hold %1 more lines").arg(NumLines));
    UpdateBracket b(this);
    FCapacity = FCount + NumLines;
    FList.reserve(FCapacity);
    FList.insert(FList.begin() + Index, static_cast<size_t>(NumLines), TCodeEditStringRec{});
    FCount += NumLines;
    FIndexOfLongestLine = -1;
    if (OnInserted)
        OnInserted(this, Index, NumLines);
}

// Makes room with InsertLines, then fills the blanks through Put. Listeners therefore see one
// OnInserted for the block, followed by an OnPutted for each line.
void TCodeEditStringList::InsertStrings(int Index, TStrings *Strings)
{
    if (!Strings)
        return;
    const int n = Strings->Count();
    if (n == 0)
        return;
    UpdateBracket b(this);
    InsertLines(Index, n);
    for (int i = 0; i < n; ++i)
        Put(Index + i, Strings->Strings(i));
}

void TCodeEditStringList::InsertText(int Index, const QString &Text)
{
    if (Text.isEmpty())
        return;
    TStringList l;
    l.SetText(Text);
    InsertStrings(Index, &l);
}

// Reading outside the list yields an empty string, while Put throws for the same index unless it
// equals FCount.
QString TCodeEditStringList::Get(int Index) const
{
    if (Index < 0 || Index >= FCount)
        return QString();
    return FList[Index].fString;
}

TObject *TCodeEditStringList::GetObject(int Index) const
{
    if (Index < 0 || Index >= FCount)
        return nullptr;
    return FList[Index].fObject;
}

void TCodeEditStringList::Put(int Index, const QString &S)
{
    // Writing one past the end appends, so listeners get OnInserted here and not OnPutted.
    if (Index == FCount) {
        Add(S);
        return;
    }
    if (Index < 0 || Index > FCount)
        ListIndexError(Index);
    UpdateBracket b(this);
    FIndexOfLongestLine = -1;
    auto &r = FList[Index];
    // The old width belongs to the old text. Marking it unknown makes the next width request
    // measure again; the object and range of the line stay as they were.
    r.fFlags = sfExpandedLengthUnknown;
    r.fExpandedLength = -1;
    r.fString = S;
    if (OnPutted)
        OnPutted(this, Index, 1);
}

void TCodeEditStringList::PutObject(int Index, TObject *AObject)
{
    if (Index < 0 || Index >= FCount)
        ListIndexError(Index);
    // The width depends on the text alone, so neither the cached length nor the longest line index
    // needs a reset.
    UpdateBracket b(this);
    FList[Index].fObject = AObject;
}

TCodeRange TCodeEditStringList::Ranges(int Index) const
{
    if (Index < 0 || Index >= FCount)
        return 0;
    return FList[Index].fRange;
}

void TCodeEditStringList::SetRanges(int Index, TCodeRange Range)
{
    if (Index < 0 || Index >= FCount)
        ListIndexError(Index);
    UpdateBracket b(this);
    FList[Index].fRange = Range;
}

// Measures a line and fills in its cached width and tab flag, returning the text with tabs
// expanded. The stored string keeps its tabs. Index is not checked here, so callers must pass a
// valid one.
QString TCodeEditStringList::ExpandString(int Index)
{
    auto &r = FList[Index];
    if (r.fString.isEmpty()) {
        r.fExpandedLength = 0;
        r.fFlags = sfHasNoTabs;
        return QString();
    }
    bool hasTabs = false;
    QString tabbed = FConvertTabsProc(r.fString, FTabWidth, hasTabs);
    // Without a width function, the width is the number of UTF-16 units in the expanded text.
    r.fExpandedLength = FWidthFunc ? FWidthFunc(tabbed) : static_cast<int>(tabbed.size());
    r.fFlags = hasTabs ? sfHasTabs : sfHasNoTabs;
    return tabbed;
}

QString TCodeEditStringList::ExpandedStrings(int Index)
{
    if (Index < 0 || Index >= FCount)
        return QString();
    auto &r = FList[Index];
    // A line known to have no tabs is its own expansion. Lines with tabs are expanded anew on each
    // call, since only their width is cached.
    if (r.fFlags & sfHasNoTabs)
        return r.fString;
    return ExpandString(Index);
}

// Always the full display width (tabs and wide glyphs), whether or not the
// line has been expanded before.
int TCodeEditStringList::ExpandedStringLengths(int Index)
{
    if (Index < 0 || Index >= FCount)
        return 0;
    auto &r = FList[Index];
    if (r.fFlags & sfExpandedLengthUnknown)
        ExpandString(Index);
    return r.fExpandedLength;
}

// Scans only when the cached index is unknown, measuring lines not yet measured. For widths 3, 9
// and 9 it stores index 1, because a tie keeps the earlier line. If every line is empty the index
// stays -1 and the result is 0.
int TCodeEditStringList::LengthOfLongestLine()
{
    if (FIndexOfLongestLine < 0) {
        int best = 0;
        for (int i = 0; i < FCount; ++i) {
            if (FList[i].fFlags & sfExpandedLengthUnknown)
                ExpandString(i);
            if (FList[i].fExpandedLength > best) {
                best = FList[i].fExpandedLength;
                FIndexOfLongestLine = i;
            }
        }
    }
    if (FIndexOfLongestLine >= 0 && FIndexOfLongestLine < FCount)
        return FList[FIndexOfLongestLine].fExpandedLength;
    return 0;
}

// Picks the break that GetTextStr writes after each line. The stored lines hold no breaks, so none
// of them has to change.
void TCodeEditStringList::SetFileFormat(TCodeEditFileFormat Value)
{
    FFileFormat = Value;
    switch (Value) {
    case sffDos: FLineBreak = QStringLiteral("\r\n"); break;
    case sffUnix: FLineBreak = QStringLiteral("\n"); break;
    case sffMac: FLineBreak = QStringLiteral("\r"); break;
    case sffUnicode: FLineBreak = QString(QChar(0x2028)); break;
    }
}

void TCodeEditStringList::SetTabWidth(int Value)
{
    if (Value == FTabWidth)
        return;
    FTabWidth = Value;
    FConvertTabsProc = codeedit::GetBestConvertTabsProcEx(Value);
    FIndexOfLongestLine = -1;
    for (auto &r : FList) {
        r.fExpandedLength = -1;
        // Both flags matter: clearing sfHasNoTabs sends ExpandedStrings back through ExpandString,
        // and sfExpandedLengthUnknown does the same for the width queries.
        r.fFlags = static_cast<uint8_t>((r.fFlags & ~sfHasNoTabs) | sfExpandedLengthUnknown);
    }
}

// Widths come from the width function, so a new font makes every cached one stale. Nothing is
// measured here; each line is measured when next asked for.
void TCodeEditStringList::FontChanged()
{
    FIndexOfLongestLine = -1;
    for (auto &r : FList) {
        r.fExpandedLength = -1;
        r.fFlags = static_cast<uint8_t>((r.fFlags & ~sfHasNoTabs) | sfExpandedLengthUnknown);
    }
}

void TCodeEditStringList::SetWidthFunc(TWideGlyphWidthFunc WidthFunc)
{
    FWidthFunc = std::move(WidthFunc);
    FontChanged();
}

QString TCodeEditStringList::GetTextStr() const
{
    QString r;
    for (int i = 0; i < FCount; ++i) {
        r += FList[i].fString;
        r += FLineBreak;
    }
    return r;
}

// Replaces the whole content, splitting at CR, LF, CR LF or U+2028, and derives the file format
// from the breaks it met. Lines are gathered in a temporary list so that AddStrings reports them
// as one insertion.
void TCodeEditStringList::SetTextStr(const QString &Value)
{
    bool sawCR = false, sawLF = false, sawLS = false;
    {
        UpdateBracket b(this);
        Clear();
        const qsizetype n = Value.size();
        qsizetype p = 0;
        TStringList lines;
        while (p < n) {
            qsizetype start = p;
            while (p < n) {
                char16_t c = Value.at(p).unicode();
                if (c == 13 || c == 10 || c == 0x2028)
                    break;
                ++p;
            }
            lines.Add(Value.mid(start, p - start));
            if (p < n && Value.at(p).unicode() == 0x2028) {
                sawLS = true;
                ++p;
            }
            // Testing CR and then LF in the same pass takes "\r\n" as one break; otherwise it
            // would leave an extra blank line.
            if (p < n && Value.at(p).unicode() == 13) {
                sawCR = true;
                ++p;
            }
            if (p < n && Value.at(p).unicode() == 10) {
                sawLF = true;
                ++p;
            }
        }
        // The loop stops right after a final break, so the empty line behind it is added here:
        // "a\n" gives "a" and "", while "a" gives one line.
        if (n > 0) {
            char16_t last = Value.at(n - 1).unicode();
            if (last == 13 || last == 10 || last == 0x2028)
                lines.Add(QString());
        }
        AddStrings(&lines);
    }
    // U+2028 outranks the others. CR and LF both seen, or no break at all, gives sffDos.
    if (sawLS)
        FFileFormat = sffUnicode;
    else if (sawCR && !sawLF)
        FFileFormat = sffMac;
    else if (sawLF && !sawCR)
        FFileFormat = sffUnix;
    else
        FFileFormat = sffDos;
}

// ---------------------------------------------------------------------------

void TCodeEditUndoList::AddChange(TCodeChangeReason AReason, const TBufferCoord &AStart,
                                  const TBufferCoord &AEnd, const QString &ChangeText,
                                  TCodeSelectionMode SelMode)
{
    // While the list is locked, changes are dropped, not queued.
    if (FLockCount > 0)
        return;
    auto item = std::make_unique<TCodeEditUndoItem>();
    item->fChangeReason = AReason;
    item->fChangeSelMode = SelMode;
    item->fChangeStartPos = AStart;
    item->fChangeEndPos = AEnd;
    item->fChangeStr = ChangeText;
    // Zero means no block is open. Inside a block the next number is left alone, so with 5 as the
    // next number, every change in the block gets 5.
    if (BlockChangeNumber != 0)
        item->fChangeNumber = BlockChangeNumber;
    else {
        item->fChangeNumber = FNextChangeNumber;
        FNextChangeNumber = Following(FNextChangeNumber);
    }
    PushItem(std::move(item));
}

// Consecutive breaks collapse into one, as a second would separate nothing.
void TCodeEditUndoList::AddGroupBreak()
{
    if (LastChangeReason() != crGroupBreak)
        AddChange(crGroupBreak, TBufferCoord{}, TBufferCoord{}, QString(), smNormal);
}

// Blocks may nest. The next number does not advance while a block is open, so an inner call reads
// the same number again.
void TCodeEditUndoList::BeginBlock()
{
    ++BlockCount;
    BlockChangeNumber = FNextChangeNumber;
}

void TCodeEditUndoList::EndBlock()
{
    if (BlockCount == 0)
        return;
    --BlockCount;
    // Only the outermost call closes the block and moves to a new number, which keeps later edits
    // out of the group.
    if (BlockCount == 0) {
        int blockNumber = BlockChangeNumber;
        BlockChangeNumber = 0;
        FNextChangeNumber = Following(FNextChangeNumber);
        // Raises the event only if the newest item came from this block. The list can be empty
        // here, for an empty block or a limit of zero.
        if (PeekItem() && PeekItem()->fChangeNumber == blockNumber && OnAddedUndo)
            OnAddedUndo(this);
    }
}

// Takes ownership of the item and trims the list to its limit. Group breaks are stored without
// raising OnAddedUndo, as they are markers and not edits.
void TCodeEditUndoList::PushItem(std::unique_ptr<TCodeEditUndoItem> Item)
{
    if (!Item)
        return;
    const bool isBreak = Item->fChangeReason == crGroupBreak;
    FItems.push_back(std::move(Item));
    EnsureMaxEntries();
    if (!isBreak && OnAddedUndo)
        OnAddedUndo(this);
}

// Hands ownership of the newest item to the caller, or returns null when the list is empty.
std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::PopItem()
{
    if (FItems.empty())
        return nullptr;
    auto r = std::move(FItems.back());
    FItems.pop_back();
    return r;
}

void TCodeEditUndoList::Clear()
{
    FItems.clear();
    FullUndoImpossible = false;
}

// The list keeps ownership, so the pointer is valid only until that item is removed.
TCodeEditUndoItem *TCodeEditUndoList::Items(int Index) const
{
    if (Index < 0 || Index >= ItemCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index].get();
}

void TCodeEditUndoList::DeleteItem(int Index)
{
    // Called for its bounds check, which throws before erase could get a bad position.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

void TCodeEditUndoList::SetMaxUndoActions(int Value)
{
    if (Value < 0)
        Value = 0;
    if (Value != FMaxUndoActions) {
        FMaxUndoActions = Value;
        EnsureMaxEntries();
    }
}

void TCodeEditUndoList::EnsureMaxEntries()
{
    if (ItemCount() > FMaxUndoActions) {
        FullUndoImpossible = true;
        // The oldest items sit at the front and go first: with 103 items and a limit of 100, the
        // first three are dropped. Undo can then no longer reach the start, hence the flag.
        FItems.erase(FItems.begin(), FItems.begin() + (ItemCount() - FMaxUndoActions));
    }
}

// True when the newest item carries the number saved by SetInitialState. If 7 was saved, adding
// change 8 makes this false and popping it makes it true again. An empty list counts as number 0.
bool TCodeEditUndoList::InitialState() const
{
    if (FItems.empty())
        return FInitialChangeNumber == 0;
    return FItems.back()->fChangeNumber == FInitialChangeNumber;
}

void TCodeEditUndoList::SetInitialState(bool Value)
{
    if (Value)
        FInitialChangeNumber = FItems.empty() ? 0 : FItems.back()->fChangeNumber;
    else if (InitialState())
        FInitialChangeNumber = NoInitialState;
}

void TCodeEditUndoList::Assign(const TCodeEditUndoList &Source)
{
    if (&Source == this)
        return;
    Clear();
    // Clones each item so both lists own their own copies. Filling FItems directly avoids the
    // trimming and events of PushItem.
    for (const auto &i : Source.FItems)
        FItems.push_back(std::make_unique<TCodeEditUndoItem>(*i));
    BlockChangeNumber = Source.BlockChangeNumber;
    BlockCount = Source.BlockCount;
    FullUndoImpossible = Source.FullUndoImpossible;
    FLockCount = Source.FLockCount;
    FMaxUndoActions = Source.FMaxUndoActions;
    FNextChangeNumber = Source.FNextChangeNumber;
    InsideRedo = Source.InsideRedo;
}

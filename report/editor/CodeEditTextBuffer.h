#pragma once
// The code editor's line store and its undo list.
//
// TCodeEditStringList keeps one record per line: the text, an attached
// object, the highlighter's range at the end of the line, and the line's
// display width (tabs and wide glyphs expanded), computed lazily and cached.
// Every structural change is reported through its own events so that the
// editor can move carets, marks and rescans with the lines.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Strings.h"
#include "report/editor/CodeEditKeyConst.h"
#include "report/editor/CodeEditMiscProcs.h"

DQ_DECLARE_EXCEPTION(ECodeEditStringList, Exception)

enum TCodeEditFileFormat : uint8_t { sffDos, sffUnix, sffMac, sffUnicode };

// Highlighter state at the end of a line; -1 (all bits set) = never scanned.
using TCodeRange = intptr_t;
constexpr TCodeRange CodeRangeUnscanned = -1;

// Display width in cells of a tab-expanded line. The owner supplies it so
// that wide glyphs count as many cells as they draw; by default every
// character is one cell.
using TWideGlyphWidthFunc = std::function<int(const QString &)>;

using TStringListChangeEvent = std::function<void(TObject *Sender, int Index, int Count)>;
using TCodeNotifyEvent = std::function<void(TObject *Sender)>;

class TCodeEditStringList : public TStrings
{
    DQ_CLASS(TCodeEditStringList, TStrings)
public:
    enum TFlag : uint8_t { sfHasTabs = 1, sfHasNoTabs = 2, sfExpandedLengthUnknown = 4 };

    explicit TCodeEditStringList(TWideGlyphWidthFunc WidthFunc = {});
    ~TCodeEditStringList() override;

    int Add(const QString &S) override;
    void AddStrings(TStrings *Strings) override;
    void Clear() override;
    void Delete(int Index) override;
    void DeleteLines(int Index, int NumLines);
    void Exchange(int Index1, int Index2) override;
    void Insert(int Index, const QString &S) override;
    void InsertLines(int Index, int NumLines);
    void InsertStrings(int Index, TStrings *Strings);
    void InsertText(int Index, const QString &Text);

    QString ExpandedStrings(int Index);
    int ExpandedStringLengths(int Index);
    TCodeRange Ranges(int Index) const;
    void SetRanges(int Index, TCodeRange Range);
    int LengthOfLongestLine();
    TCodeEditFileFormat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TCodeEditFileFormat Value);
    QString LineBreak() const { return FLineBreak; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // Fonts measure glyphs anew: every cached width is dropped.
    void FontChanged();
    void SetWidthFunc(TWideGlyphWidthFunc WidthFunc);
    uint8_t Flags(int Index) const { return (Index >= 0 && Index < Count()) ? FList[Index].fFlags : 0; }

    TCodeNotifyEvent OnChange, OnChanging, OnCleared;
    TStringListChangeEvent OnDeleted, OnInserted, OnPutted;

protected:
    QString Get(int Index) const override;
    int GetCount() const override { return FCount; }
    TObject *GetObject(int Index) const override;
    void Put(int Index, const QString &S) override;
    void PutObject(int Index, TObject *AObject) override;
    int GetCapacity() const override { return FCapacity; }
    void SetCapacityImpl(int NewCapacity) override;
    // Every line followed by the current line break, the last one too: an
    // empty last line reaches whoever stores the text (a string list drops
    // one final break when it reads it back).
    QString GetTextStr() const override;
    void SetTextStr(const QString &Value) override;
    void SetUpdateState(bool Updating) override;

private:
    struct TCodeEditStringRec
    {
        QString fString;
        TObject *fObject = nullptr;
        TCodeRange fRange = CodeRangeUnscanned;
        int fExpandedLength = -1;
        uint8_t fFlags = sfExpandedLengthUnknown;
    };
    [[noreturn]] void ListIndexError(int Index) const;
    void Grow();
    void InsertItem(int Index, const QString &S);
    QString ExpandString(int Index);

    std::vector<TCodeEditStringRec> FList; // size() == FCount; FCapacity is the reserved room
    int FCount = 0;
    int FCapacity = 0;
    TCodeEditFileFormat FFileFormat = sffDos;
    QString FLineBreak = QStringLiteral("\r\n");
    int FTabWidth = 8;
    codeedit::TConvertTabsProcEx FConvertTabsProc = nullptr;
    int FIndexOfLongestLine = -1;
    TWideGlyphWidthFunc FWidthFunc;
};

enum TCodeChangeReason : uint8_t {
    crInsert, crPaste, crDragDropInsert, crDeleteAfterCursor, crDelete, crLineBreak, crIndent,
    crUnindent, crSilentDelete, crSilentDeleteAfterCursor, crAutoCompleteBegin, crAutoCompleteEnd,
    crPasteBegin, crPasteEnd, crSpecial1Begin, crSpecial1End, crSpecial2Begin, crSpecial2End,
    crCaret, crSelection, crNothing, crGroupBreak, crDeleteAll, crWhiteSpaceAdd
};

class TCodeEditUndoItem
{
public:
    TCodeChangeReason ChangeReason() const { return fChangeReason; }
    TCodeSelectionMode ChangeSelMode() const { return fChangeSelMode; }
    TBufferCoord ChangeStartPos() const { return fChangeStartPos; }
    TBufferCoord ChangeEndPos() const { return fChangeEndPos; }
    QString ChangeStr() const { return fChangeStr; }
    int ChangeNumber() const { return fChangeNumber; }
    void Assign(const TCodeEditUndoItem &Source) { *this = Source; }

    TCodeChangeReason fChangeReason = crNothing;
    TCodeSelectionMode fChangeSelMode = smNormal;
    TBufferCoord fChangeStartPos;
    TBufferCoord fChangeEndPos;
    QString fChangeStr;
    int fChangeNumber = 0;
};

class TCodeEditUndoList
{
public:
    TCodeEditUndoList() = default;
    ~TCodeEditUndoList() { Clear(); }

    void AddChange(TCodeChangeReason AReason, const TBufferCoord &AStart, const TBufferCoord &AEnd,
                   const QString &ChangeText, TCodeSelectionMode SelMode);
    void AddGroupBreak();
    void BeginBlock();
    void EndBlock();
    void PushItem(std::unique_ptr<TCodeEditUndoItem> Item);
    std::unique_ptr<TCodeEditUndoItem> PopItem();
    TCodeEditUndoItem *PeekItem() const { return FItems.empty() ? nullptr : FItems.back().get(); }
    TCodeChangeReason LastChangeReason() const { return FItems.empty() ? crNothing : FItems.back()->fChangeReason; }
    void Clear();
    void Lock() { ++FLockCount; }
    void Unlock()
    {
        if (FLockCount > 0)
            --FLockCount;
    }
    bool Locked() const { return FLockCount > 0; }
    bool CanUndo() const { return !FItems.empty(); }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    TCodeEditUndoItem *Items(int Index) const;
    void DeleteItem(int Index);
    int MaxUndoActions() const { return FMaxUndoActions; }
    void SetMaxUndoActions(int Value);
    bool InitialState() const;
    void SetInitialState(bool Value);
    void Assign(const TCodeEditUndoList &Source);

    int BlockChangeNumber = 0;
    int BlockCount = 0;
    bool FullUndoImpossible = false;
    bool InsideRedo = false;
    std::function<void(TCodeEditUndoList *Sender)> OnAddedUndo;
    int NextChangeNumber() const { return FNextChangeNumber; }

private:
    // The counter wraps through the negative numbers and skips 0, which
    // marks "no block" and "empty list".
    static int Following(int n) { int r = n == INT32_MAX ? INT32_MIN : n + 1; return r == 0 ? 1 : r; }
    void EnsureMaxEntries();

    std::vector<std::unique_ptr<TCodeEditUndoItem>> FItems;
    int FLockCount = 0;
    int FMaxUndoActions = 1024;
    int FNextChangeNumber = 1;
    // Change number of the newest item when the text was last declared not
    // modified; 0 = the empty list; NoInitialState = no state matches (kept
    // apart from -1, which the wrapping counter can hand out).
    static constexpr int64_t NoInitialState = INT64_MIN;
    int64_t FInitialChangeNumber = 0;
};

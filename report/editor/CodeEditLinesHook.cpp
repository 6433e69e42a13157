// Showing and editing another editor's buffer and undo lists: the owner's
// handlers on the borrowed buffer keep running, each followed by this
// editor's own, until the buffer is given back.
#include "report/editor/CodeEdit.h"

#include <algorithm>

// Borrows the text and undo lists that Editor is using at the moment, which may themselves be
// borrowed from a third editor. A null Editor, or this editor itself, leaves any current borrowing
// as it is.
void TCustomCodeEdit::SetLinesPointer(TCustomCodeEdit *Editor)
{
    if (!Editor || Editor == this)
        return;
    HookTextBuffer(Editor->fLines, Editor->fUndoList, Editor->fRedoList);
    // Set only after HookTextBuffer, because that call runs RemoveLinesPointer, which would clear
    // the link again.
    fChainedEditor = Editor;
    // Told when the lender goes, so that the buffer is given back first.
    Editor->fBorrowers.push_back(this);
}

void TCustomCodeEdit::RemoveLinesPointer()
{
    // The link is empty when the buffer was hooked directly through HookTextBuffer; then there is
    // no lender's list to leave, and only the handlers are put back.
    if (fChainedEditor) {
        std::erase(fChainedEditor->fBorrowers, this);
        fChainedEditor = nullptr;
    }
    UnHookTextBuffer();
}

// All three lists are needed; if one is null, nothing changes and an earlier hook stays in place.
void TCustomCodeEdit::HookTextBuffer(TCodeEditStringList *Buffer, TCodeEditUndoList *Undo, TCodeEditUndoList *Redo)
{
    if (!Buffer || !Undo || !Redo)
        return;
    // The earlier hook must go before the handlers are read below. Hooking the same buffer twice
    // would otherwise save this editor's own lambdas as the chained handlers, and
    // ChainListCleared, for one, would then call itself without end.
    RemoveLinesPointer();
    // Asking for the editor's own buffer therefore just ends the borrowing.
    if (Buffer == fOrigLines.get())
        return;
    fChainListCleared = Buffer->OnCleared;
    fChainListDeleted = Buffer->OnDeleted;
    fChainListInserted = Buffer->OnInserted;
    fChainListPutted = Buffer->OnPutted;
    fChainLinesChanging = Buffer->OnChanging;
    fChainLinesChanged = Buffer->OnChange;
    fChainUndoAdded = Undo->OnAddedUndo;
    fChainRedoAdded = Redo->OnAddedUndo;
    // The lambdas hold a bare this pointer, so the buffer must be given back before this editor is
    // destroyed.
    Buffer->OnCleared = [this](TObject *Sender) { ChainListCleared(Sender); };
    Buffer->OnDeleted = [this](TObject *Sender, int Index, int Count) { ChainListDeleted(Sender, Index, Count); };
    Buffer->OnInserted = [this](TObject *Sender, int Index, int Count) { ChainListInserted(Sender, Index, Count); };
    Buffer->OnPutted = [this](TObject *Sender, int Index, int Count) { ChainListPutted(Sender, Index, Count); };
    Buffer->OnChanging = [this](TObject *Sender) { ChainLinesChanging(Sender); };
    Buffer->OnChange = [this](TObject *Sender) { ChainLinesChanged(Sender); };
    Undo->OnAddedUndo = [this](TCodeEditUndoList *Sender) { ChainUndoRedoAdded(Sender); };
    Redo->OnAddedUndo = [this](TCodeEditUndoList *Sender) { ChainUndoRedoAdded(Sender); };
    fLines = Buffer;
    fUndoList = Undo;
    fRedoList = Redo;
    LinesHookChanged();
}

void TCustomCodeEdit::UnHookTextBuffer()
{
    // A buffer other than the editor's own is the sign that a hook is in place, so a second call
    // does nothing.
    if (fLines == fOrigLines.get())
        return;
    TCodeEditStringList *buffer = fLines;
    buffer->OnCleared = std::move(fChainListCleared);
    buffer->OnDeleted = std::move(fChainListDeleted);
    buffer->OnInserted = std::move(fChainListInserted);
    buffer->OnPutted = std::move(fChainListPutted);
    buffer->OnChanging = std::move(fChainLinesChanging);
    buffer->OnChange = std::move(fChainLinesChanged);
    fUndoList->OnAddedUndo = std::move(fChainUndoAdded);
    fRedoList->OnAddedUndo = std::move(fChainRedoAdded);
    // A moved-from std::function has an unspecified state; clearing it makes the tests in the
    // Chain methods dependable.
    fChainListCleared = nullptr;
    fChainListDeleted = fChainListInserted = fChainListPutted = nullptr;
    fChainLinesChanging = fChainLinesChanged = nullptr;
    fChainUndoAdded = fChainRedoAdded = nullptr;
    fLines = fOrigLines.get();
    fUndoList = fOrigUndoList.get();
    fRedoList = fOrigRedoList.get();
    LinesHookChanged();
}

// Run after each switch of buffer, in both directions. The scroll width only grows here: with a
// maximum of 1024, a longest line of 1500 raises it to 1500, while one of 300 leaves it alone.
void TCustomCodeEdit::LinesHookChanged()
{
    Invalidate();
    if (HasOption(eoAutoSizeMaxScrollWidth)) {
        const int longest = fLines->LengthOfLongestLine();
        if (longest > fMaxScrollWidth)
            SetMaxScrollWidth(longest);
    }
    UpdateScrollBars();
}

void TCustomCodeEdit::ChainListCleared(TObject *Sender)
{
    // The buffer may have had no handler when it was hooked, and calling an empty std::function
    // throws.
    if (fChainListCleared)
        fChainListCleared(Sender);
    ListCleared();
}

void TCustomCodeEdit::ChainListDeleted(TObject *Sender, int Index, int Count)
{
    if (fChainListDeleted)
        fChainListDeleted(Sender, Index, Count);
    ListDeleted(Index, Count);
}

void TCustomCodeEdit::ChainListInserted(TObject *Sender, int Index, int Count)
{
    if (fChainListInserted)
        fChainListInserted(Sender, Index, Count);
    ListInserted(Index, Count);
}

void TCustomCodeEdit::ChainListPutted(TObject *Sender, int Index, int Count)
{
    if (fChainListPutted)
        fChainListPutted(Sender, Index, Count);
    ListPutted(Index, Count);
}

void TCustomCodeEdit::ChainLinesChanging(TObject *Sender)
{
    if (fChainLinesChanging)
        fChainLinesChanging(Sender);
    LinesChanging();
}

void TCustomCodeEdit::ChainLinesChanged(TObject *Sender)
{
    if (fChainLinesChanged)
        fChainLinesChanged(Sender);
    LinesChanged();
}

void TCustomCodeEdit::ChainUndoRedoAdded(TCodeEditUndoList *Sender)
{
    // Both lists report here, so the sender decides which saved handler runs: the undo list's own,
    // or the redo list's for any other sender.
    const auto &chained = Sender == fUndoList ? fChainUndoAdded : fChainRedoAdded;
    if (chained)
        chained(Sender);
    UndoRedoAdded(Sender);
}

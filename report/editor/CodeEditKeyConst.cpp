/*
 * Translates editor commands to names and back, keeps the list of key bindings and runs the hooked
 * keyboard and mouse handlers. A binding joins one or two keys, each with its shift state, to a
 * command; ShortCut and ShortCutToKey convert a key and its shift state to and from one packed
 * number. The list owns its bindings, is filled by ResetDefaults, Assign, single additions or a
 * stream, and is searched from the front, so the first match wins. The handler chains work apart
 * from that list: each calls its newest handler first and ignores a nested call of its own kind.
 */
#include "report/editor/CodeEditKeyConst.h"

#include "platform/core/ScopeGuard.h"
#include "platform/core/Stream.h"

// Both lookups below scan this table in order. The marker commands are entered by number, 301 to
// 310 and 351 to 360. The array size has to follow the rows: one row too many does not compile,
// and one too few leaves a zero-filled entry that the searches would visit.
const TCodeEditorCommandName EditorCommandStrs[101] = {
    {ecNone, "ecNone"}, {ecLeft, "ecLeft"}, {ecRight, "ecRight"}, {ecUp, "ecUp"},
    {ecDown, "ecDown"}, {ecWordLeft, "ecWordLeft"}, {ecWordRight, "ecWordRight"},
    {ecLineStart, "ecLineStart"}, {ecLineEnd, "ecLineEnd"}, {ecPageUp, "ecPageUp"},
    {ecPageDown, "ecPageDown"}, {ecPageLeft, "ecPageLeft"}, {ecPageRight, "ecPageRight"},
    {ecPageTop, "ecPageTop"}, {ecPageBottom, "ecPageBottom"}, {ecEditorTop, "ecEditorTop"},
    {ecEditorBottom, "ecEditorBottom"}, {ecGotoXY, "ecGotoXY"}, {ecSelLeft, "ecSelLeft"},
    {ecSelRight, "ecSelRight"}, {ecSelUp, "ecSelUp"}, {ecSelDown, "ecSelDown"},
    {ecSelWordLeft, "ecSelWordLeft"}, {ecSelWordRight, "ecSelWordRight"},
    {ecSelLineStart, "ecSelLineStart"}, {ecSelLineEnd, "ecSelLineEnd"},
    {ecSelPageUp, "ecSelPageUp"}, {ecSelPageDown, "ecSelPageDown"},
    {ecSelPageLeft, "ecSelPageLeft"}, {ecSelPageRight, "ecSelPageRight"},
    {ecSelPageTop, "ecSelPageTop"}, {ecSelPageBottom, "ecSelPageBottom"},
    {ecSelEditorTop, "ecSelEditorTop"}, {ecSelEditorBottom, "ecSelEditorBottom"},
    {ecSelGotoXY, "ecSelGotoXY"}, {ecSelWord, "ecSelWord"}, {ecSelectAll, "ecSelectAll"},
    {ecDeleteLastChar, "ecDeleteLastChar"}, {ecDeleteChar, "ecDeleteChar"},
    {ecDeleteWord, "ecDeleteWord"}, {ecDeleteLastWord, "ecDeleteLastWord"},
    {ecDeleteBOL, "ecDeleteBOL"}, {ecDeleteEOL, "ecDeleteEOL"}, {ecDeleteLine, "ecDeleteLine"},
    {ecClearAll, "ecClearAll"}, {ecLineBreak, "ecLineBreak"}, {ecInsertLine, "ecInsertLine"},
    {ecChar, "ecChar"}, {ecImeStr, "ecImeStr"}, {ecUndo, "ecUndo"}, {ecRedo, "ecRedo"},
    {ecCut, "ecCut"}, {ecCopy, "ecCopy"}, {ecPaste, "ecPaste"}, {ecScrollUp, "ecScrollUp"},
    {ecScrollDown, "ecScrollDown"}, {ecScrollLeft, "ecScrollLeft"},
    {ecScrollRight, "ecScrollRight"}, {ecInsertMode, "ecInsertMode"},
    {ecOverwriteMode, "ecOverwriteMode"}, {ecToggleMode, "ecToggleMode"},
    {ecBlockIndent, "ecBlockIndent"}, {ecBlockUnindent, "ecBlockUnindent"}, {ecTab, "ecTab"},
    {ecShiftTab, "ecShiftTab"}, {ecMatchBracket, "ecMatchBracket"},
    {ecCommentBlock, "ecCommentBlock"}, {ecNormalSelect, "ecNormalSelect"},
    {ecColumnSelect, "ecColumnSelect"}, {ecLineSelect, "ecLineSelect"},
    {ecAutoCompletion, "ecAutoCompletion"}, {ecUserFirst, "ecUserFirst"},
    {ecContextHelp, "ecContextHelp"}, {301, "ecGotoMarker0"}, {302, "ecGotoMarker1"},
    {303, "ecGotoMarker2"}, {304, "ecGotoMarker3"}, {305, "ecGotoMarker4"},
    {306, "ecGotoMarker5"}, {307, "ecGotoMarker6"}, {308, "ecGotoMarker7"},
    {309, "ecGotoMarker8"}, {310, "ecGotoMarker9"}, {351, "ecSetMarker0"},
    {352, "ecSetMarker1"}, {353, "ecSetMarker2"}, {354, "ecSetMarker3"},
    {355, "ecSetMarker4"}, {356, "ecSetMarker5"}, {357, "ecSetMarker6"},
    {358, "ecSetMarker7"}, {359, "ecSetMarker8"}, {360, "ecSetMarker9"},
    {ecUpperCase, "ecUpperCase"}, {ecLowerCase, "ecLowerCase"},
    {ecToggleCase, "ecToggleCase"}, {ecTitleCase, "ecTitleCase"},
    {ecUpperCaseBlock, "ecUpperCaseBlock"}, {ecLowerCaseBlock, "ecLowerCaseBlock"},
    {ecToggleCaseBlock, "ecToggleCaseBlock"}, {ecString, "ecString"},
};

bool IdentToEditorCommand(const QString &Ident, int &Cmd)
{
    // Case does not matter here, so "ECCOPY" finds ecCopy. Cmd is left untouched when nothing
    // matches.
    for (const auto &e : EditorCommandStrs)
        if (Ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
            Cmd = e.Value;
            return true;
        }
    return false;
}

bool EditorCommandToIdent(int Cmd, QString &Ident)
{
    // A command without a row, such as a number past ecUserFirst that is not listed, returns false
    // and leaves Ident as it was.
    for (const auto &e : EditorCommandStrs)
        if (e.Value == Cmd) {
            Ident = QLatin1String(e.Name);
            return true;
        }
    return false;
}

TShortCut ShortCut(uint16_t Key, TShiftState Shift)
{
    // Zero doubles as "no shortcut", which the setters below accept without a duplicate check.
    if (Key >= 256)
        return 0;
    // The key fills the low byte and the shift states sit in bits above it, so adding cannot
    // carry. Ctrl+Shift with key 90 (0x5A) gives 0x5A + 0x2000 + 0x4000 = 0x605A.
    TShortCut r = Key;
    if (Shift & ssShift)
        r += 0x2000;
    if (Shift & ssCtrl)
        r += 0x4000;
    if (Shift & ssAlt)
        r += 0x8000;
    return r;
}

void ShortCutToKey(TShortCut Code, uint16_t &Key, TShiftState &Shift)
{
    // Strips the three shift bits: 0x605A gives key 0x5A with ssShift and ssCtrl. A code of 0
    // gives key 0 and no shift state.
    Key = Code & 0x1FFF;
    Shift = 0;
    if (Code & 0x2000)
        Shift |= ssShift;
    if (Code & 0x4000)
        Shift |= ssCtrl;
    if (Code & 0x8000)
        Shift |= ssAlt;
}

// The position is searched for on each call, not stored, so it stays right after other bindings
// are deleted. Without an owner it is -1.
int TCodeEditKeyStroke::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

void TCodeEditKeyStroke::SetShortCut(TShortCut Value)
{
    if (Value != 0 && FOwner) {
        // What must be unique is the pair of shortcuts, so two bindings may share their first part
        // and differ in the second. Finding this binding itself is no conflict, which lets the
        // same value be set again. The exception comes before any field changes.
        int dup = FOwner->FindShortcut2(Value, GetShortCut2());
        if (dup != -1 && dup != Index())
            throw ECodeKeyError(QStringLiteral("Shortcut already exists"));
    }
    uint16_t k;
    TShiftState s;
    ShortCutToKey(Value, k, s);
    if (k != FKey || s != FShift) {
        FKey = k;
        FShift = s;
    }
}

void TCodeEditKeyStroke::SetShortCut2(TShortCut Value)
{
    if (Value != 0 && FOwner) {
        // The new second part is checked with the current first one. When both parts are to
        // change, the pair that exists between the two calls must therefore be free as well.
        int dup = FOwner->FindShortcut2(GetShortCut(), Value);
        if (dup != -1 && dup != Index())
            throw ECodeKeyError(QStringLiteral("Shortcut already exists"));
    }
    uint16_t k;
    TShiftState s;
    ShortCutToKey(Value, k, s);
    if (k != FKey2 || s != FShift2) {
        FKey2 = k;
        FShift2 = s;
    }
}

void TCodeEditKeyStroke::Assign(const TCodeEditKeyStroke &Source)
{
    // Copies keys and command but not FOwner, and does not look for duplicates, so a whole list
    // can be copied binding by binding.
    FCommand = Source.FCommand;
    FKey = Source.FKey;
    FKey2 = Source.FKey2;
    FShift = Source.FShift;
    FShift2 = Source.FShift2;
}

static uint16_t ReadWord(TStream *Stream)
{
    uint8_t b[2];
    Stream->ReadBuffer(b, 2);
    // Low byte first whatever the machine's byte order: bytes 0x5A, 0x60 read as 0x605A.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

static void WriteWord(TStream *Stream, uint16_t v)
{
    uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    Stream->WriteBuffer(b, 2);
}

void TCodeEditKeyStroke::LoadFromStream(TStream *Stream)
{
    // Five words, ten bytes, in the same order as SaveToStream writes them. The list's
    // LoadFromStream counts on that size, so a new field means changing all three.
    FKey = ReadWord(Stream);
    FShift = ReadWord(Stream);
    FKey2 = ReadWord(Stream);
    FShift2 = ReadWord(Stream);
    FCommand = ReadWord(Stream);
}

void TCodeEditKeyStroke::SaveToStream(TStream *Stream) const
{
    WriteWord(Stream, FKey);
    WriteWord(Stream, FShift);
    WriteWord(Stream, FKey2);
    WriteWord(Stream, FShift2);
    // The command is stored in 16 bits, so its number has to stay below 65536.
    WriteWord(Stream, FCommand);
}

TCodeEditKeyStroke *TCodeEditKeyStrokes::Add()
{
    FItems.push_back(std::make_unique<TCodeEditKeyStroke>(this));
    // Each binding is allocated on its own, so this pointer survives growth of the list and stays
    // valid until the binding is removed.
    return FItems.back().get();
}

void TCodeEditKeyStrokes::AddKey(TCodeEditorCommand Cmd, uint16_t Key, TShiftState Shift)
{
    TCodeEditKeyStroke *k = Add();
    k->SetKey(Key);
    k->SetShift(Shift);
    k->SetCommand(Cmd);
}

void TCodeEditKeyStrokes::Assign(const TCodeEditKeyStrokes &Source)
{
    // Without this test, Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    for (const auto &k : Source.FItems)
        Add()->Assign(*k);
}

TCodeEditKeyStroke *TCodeEditKeyStrokes::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index].get();
}

void TCodeEditKeyStrokes::Delete(int Index)
{
    // Called only for its range check, which throws before erase could be given an invalid
    // position.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

int TCodeEditKeyStrokes::IndexOf(const TCodeEditKeyStroke *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == Item)
            return i;
    return -1;
}

int TCodeEditKeyStrokes::FindCommand(TCodeEditorCommand Cmd) const
{
    // Several bindings may carry one command, and the first is returned. After ResetDefaults
    // ecCopy gives index 31, Ctrl with key 45, although Ctrl with key 67 copies too.
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->Command() == Cmd)
            return i;
    return -1;
}

int TCodeEditKeyStrokes::FindKeycode(uint16_t Code, TShiftState SS) const
{
    for (int i = 0; i < Count(); ++i) {
        const auto &k = *FItems[i];
        // Key2 must be 0, so the first key of a two-key binding is not taken for a complete one;
        // FindKeycode2 matches those.
        if (k.Key() == Code && k.Shift() == SS && k.Key2() == 0)
            return i;
    }
    return -1;
}

int TCodeEditKeyStrokes::FindKeycode2(uint16_t Code1, TShiftState SS1, uint16_t Code2, TShiftState SS2) const
{
    for (int i = 0; i < Count(); ++i) {
        const auto &k = *FItems[i];
        if (k.Key() == Code1 && k.Shift() == SS1 && k.Key2() == Code2 && k.Shift2() == SS2)
            return i;
    }
    return -1;
}

int TCodeEditKeyStrokes::FindShortcut(TShortCut SC) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->GetShortCut() == SC)
            return i;
    return -1;
}

int TCodeEditKeyStrokes::FindShortcut2(TShortCut SC, TShortCut SC2) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->GetShortCut() == SC && FItems[i]->GetShortCut2() == SC2)
            return i;
    return -1;
}

void TCodeEditKeyStrokes::ResetDefaults()
{
    struct D
    {
        uint16_t Key;
        TShiftState Shift;
        TCodeEditorCommand Cmd;
    };
    const TShiftState C = ssCtrl, S = ssShift, A = ssAlt, CS = ssCtrl | ssShift, N = 0;
    // Letters are given by their character codes, so 65 is A and 90 is Z. Each key and shift pair
    // should occur once here and in the calls below, because FindKeycode would never reach the
    // second.
    static const D defaults[] = {
        {38, N, ecUp}, {38, S, ecSelUp}, {38, C, ecScrollUp},
        {40, N, ecDown}, {40, S, ecSelDown}, {40, C, ecScrollDown},
        {37, N, ecLeft}, {37, S, ecSelLeft}, {37, C, ecWordLeft}, {37, CS, ecSelWordLeft},
        {39, N, ecRight}, {39, S, ecSelRight}, {39, C, ecWordRight}, {39, CS, ecSelWordRight},
        {34, N, ecPageDown}, {34, S, ecSelPageDown}, {34, C, ecPageBottom}, {34, CS, ecSelPageBottom},
        {33, N, ecPageUp}, {33, S, ecSelPageUp}, {33, C, ecPageTop}, {33, CS, ecSelPageTop},
        {36, N, ecLineStart}, {36, S, ecSelLineStart}, {36, C, ecEditorTop}, {36, CS, ecSelEditorTop},
        {35, N, ecLineEnd}, {35, S, ecSelLineEnd}, {35, C, ecEditorBottom}, {35, CS, ecSelEditorBottom},
        {45, N, ecToggleMode}, {45, C, ecCopy}, {46, S, ecCut}, {45, S, ecPaste},
        {46, N, ecDeleteChar}, {8, N, ecDeleteLastChar}, {8, S, ecDeleteLastChar},
        {8, C, ecDeleteLastWord}, {8, A, ecUndo}, {8, static_cast<TShiftState>(A | S), ecRedo},
        {13, N, ecLineBreak}, {13, S, ecLineBreak}, {9, N, ecTab}, {9, S, ecShiftTab},
        {112, N, ecContextHelp}, {65, C, ecSelectAll}, {67, C, ecCopy}, {86, C, ecPaste},
        {88, C, ecCut}, {73, CS, ecBlockIndent}, {85, CS, ecBlockUnindent}, {77, C, ecLineBreak},
        {78, C, ecInsertLine}, {84, C, ecDeleteWord}, {89, C, ecDeleteLine}, {89, CS, ecDeleteEOL},
        {90, C, ecUndo}, {90, CS, ecRedo},
    };
    Clear();
    for (const D &d : defaults)
        AddKey(d.Cmd, d.Key, d.Shift);
    // 48 + i is the code of digit i, so Ctrl+3 uses key 51 and ecGotoMarker0 + 3, and the next
    // loop sets that marker with Ctrl+Shift+3. This relies on the ten commands of each group
    // having consecutive numbers.
    for (int i = 0; i <= 9; ++i)
        AddKey(static_cast<TCodeEditorCommand>(ecGotoMarker0 + i), static_cast<uint16_t>(48 + i), C);
    for (int i = 0; i <= 9; ++i)
        AddKey(static_cast<TCodeEditorCommand>(ecSetMarker0 + i), static_cast<uint16_t>(48 + i), CS);
    AddKey(ecNormalSelect, 78, CS);
    AddKey(ecColumnSelect, 67, CS);
    AddKey(ecLineSelect, 76, CS);
    AddKey(ecMatchBracket, 66, CS);
}

void TCodeEditKeyStrokes::SaveToStream(TStream *Stream) const
{
    int32_t n = Count();
    // The count goes first, low byte first, then ten bytes per binding. The 82 default bindings
    // take 4 + 820 = 824 bytes.
    uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    Stream->WriteBuffer(b, 4);
    for (const auto &k : FItems)
        k->SaveToStream(Stream);
}

void TCodeEditKeyStrokes::LoadFromStream(TStream *Stream)
{
    // The old bindings go before anything is read, so a failed load does not bring them back.
    Clear();
    uint8_t b[4];
    Stream->ReadBuffer(b, 4);
    int32_t n = static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                     (uint32_t(b[3]) << 24));
    if (n <= 0)
        return;
    // Every binding takes ten bytes: a count the stream cannot hold is damage.
    int64_t left = Stream->Size() - Stream->Position();
    // Multiplied in 64 bits, since a large count times ten would overflow 32. With 20 bytes left a
    // count of 2 passes, while 3 needs 30 and raises before any binding is added.
    if (int64_t(n) * 10 > left)
        throw EReadError(QStringLiteral("Key bindings: count %1 exceeds the %2 bytes left in the stream")
                             .arg(n)
                             .arg(left));
    for (int32_t i = 0; i < n; ++i)
        Add()->LoadFromStream(Stream);
}

namespace {
// Runs one chain newest first, unless it is already running.
template <class List, class F>
void RunChain(bool &running, const List &list, F &&call, bool stopWhen0 = false, uint16_t *key = nullptr)
{
    // Each event kind has its own flag: a handler that triggers the same event again gets no
    // nested run, but another kind of event still works.
    if (running)
        return;
    // Puts the flag back on every way out, an exception from a handler included; otherwise the
    // chain would stay blocked.
    TRestoreValue reset(running, true);
    // Works on a copy, so handlers may connect or disconnect during the run. The Live test then
    // skips those that have gone since.
    const auto handlers = list.Handlers();
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (!(*it)->Live)
            continue;
        call((*it)->Call);
        // A key handler sets the key to 0 to consume it, and older handlers are then not called.
        // The test follows the call, so the newest live handler runs even if the key arrives as 0.
        if (stopWhen0 && key && *key == 0)
            break;
    }
}
} // namespace

void TCodeEditKbdHandler::ExecuteKeyDown(void *Sender, uint16_t &Key, TShiftState Shift)
{
    // Key is passed by reference along the chain, so an older handler sees what a newer one made
    // of it, and so does the caller.
    RunChain(FInKeyDown, KeyDown, [&](const TKeyEvent &f) { f(Sender, Key, Shift); }, true, &Key);
}

void TCodeEditKbdHandler::ExecuteKeyUp(void *Sender, uint16_t &Key, TShiftState Shift)
{
    RunChain(FInKeyUp, KeyUp, [&](const TKeyEvent &f) { f(Sender, Key, Shift); }, true, &Key);
}

void TCodeEditKbdHandler::ExecuteKeyPress(void *Sender, QChar &Key)
{
    if (FInKeyPress)
        return;
    TRestoreValue reset(FInKeyPress, true);
    // The same rules as RunChain, written out because the key is a QChar and RunChain's stop test
    // takes a uint16_t.
    const auto handlers = KeyPress.Handlers();
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (!(*it)->Live)
            continue;
        (*it)->Call(Sender, Key);
        if (Key.unicode() == 0)
            break;
    }
}

void TCodeEditKbdHandler::ExecuteMouseDown(void *Sender, int Button, TShiftState Shift, int X, int Y)
{
    // No stop condition is passed for mouse events, so a handler cannot keep older ones from
    // running.
    RunChain(FInMouseDown, MouseDown, [&](const TMouseEvent &f) { f(Sender, Button, Shift, X, Y); });
}

void TCodeEditKbdHandler::ExecuteMouseUp(void *Sender, int Button, TShiftState Shift, int X, int Y)
{
    RunChain(FInMouseUp, MouseUp, [&](const TMouseEvent &f) { f(Sender, Button, Shift, X, Y); });
}

void TCodeEditKbdHandler::ExecuteMouseCursor(void *Sender, const TBufferCoord &Pos, int &Cursor)
{
    // All live handlers write to the same Cursor, newest first, so the oldest one that sets it
    // decides.
    RunChain(FInMouseCursor, MouseCursor, [&](const TMouseCursorEvent &f) { f(Sender, Pos, Cursor); });
}

#pragma once
// The editor's vocabulary: numbered commands and their names, key bindings
// (one or two strokes to a command) with the 82 defaults, the handler chains
// through which attached components see key and mouse events first, and the
// position and mode types every part of the editor shares.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Exception.h"
#include "report/editor/CodeHookList.h"

using TCodeEditorCommand = uint16_t;

// Commands. Movement commands that extend the selection are the plain
// movement + 100; numbers from ecUserFirst up belong to the editor's users.
enum : TCodeEditorCommand {
    ecNone = 0,
    ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5, ecWordRight = 6,
    ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10, ecPageLeft = 11,
    ecPageRight = 12, ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15,
    ecEditorBottom = 16, ecGotoXY = 17,
    ecSelection = 100,
    ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103, ecSelDown = 104, ecSelWordLeft = 105,
    ecSelWordRight = 106, ecSelLineStart = 107, ecSelLineEnd = 108, ecSelPageUp = 109,
    ecSelPageDown = 110, ecSelPageLeft = 111, ecSelPageRight = 112, ecSelPageTop = 113,
    ecSelPageBottom = 114, ecSelEditorTop = 115, ecSelEditorBottom = 116, ecSelGotoXY = 117,
    ecSelWord = 198, ecSelectAll = 199, ecCopy = 201,
    ecScrollUp = 211, ecScrollDown = 212, ecScrollLeft = 213, ecScrollRight = 214,
    ecInsertMode = 221, ecOverwriteMode = 222, ecToggleMode = 223,
    ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233,
    ecMatchBracket = 250, ecCommentBlock = 251,
    ecGotoMarker0 = 301, ecGotoMarker9 = 310, ecSetMarker0 = 351, ecSetMarker9 = 360,
    ecGotFocus = 480, ecLostFocus = 481, // not in the name table
    ecContextHelp = 490,
    ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503, ecDeleteLastWord = 504,
    ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
    ecLineBreak = 509, ecInsertLine = 510, ecChar = 511, ecImeStr = 550,
    ecUndo = 601, ecRedo = 602, ecCut = 603, ecPaste = 604,
    ecBlockIndent = 610, ecBlockUnindent = 611, ecTab = 612, ecShiftTab = 613,
    ecUpperCase = 620, ecLowerCase = 621, ecToggleCase = 622, ecTitleCase = 623,
    ecUpperCaseBlock = 625, ecLowerCaseBlock = 626, ecToggleCaseBlock = 627,
    ecString = 630, ecAutoCompletion = 650, ecUserFirst = 1001,
};

struct TCodeEditorCommandName
{
    TCodeEditorCommand Value;
    const char *Name;
};
// The 101 named commands in lookup order.
extern const TCodeEditorCommandName EditorCommandStrs[101];
// First entry whose name equals Ident ignoring letter case.
bool IdentToEditorCommand(const QString &Ident, int &Cmd);
// Name of the first entry with that number; false for unnamed numbers.
bool EditorCommandToIdent(int Cmd, QString &Ident);

enum TCodeSelectionMode : uint8_t { smNormal, smLine, smColumn };

struct TBufferCoord
{
    int Char = 0;
    int Line = 0;
    friend bool operator==(const TBufferCoord &, const TBufferCoord &) = default;
};
inline TBufferCoord BufferCoord(int c, int l) { return TBufferCoord{c, l}; }

struct TDisplayCoord
{
    int Column = 0;
    int Row = 0;
    friend bool operator==(const TDisplayCoord &, const TDisplayCoord &) = default;
};
inline TDisplayCoord DisplayCoord(int c, int r) { return TDisplayCoord{c, r}; }

// 16-bit shift state: ssShift bit 0, ssAlt bit 1, ssCtrl bit 2, mouse and
// other bits above.
using TShiftState = uint16_t;
enum : TShiftState {
    ssNone = 0, ssShift = 1 << 0, ssAlt = 1 << 1, ssCtrl = 1 << 2,
    ssLeft = 1 << 3, ssRight = 1 << 4, ssMiddle = 1 << 5, ssDouble = 1 << 6,
};

// Shortcut codes: key (below 256) + 0x2000 Shift + 0x4000 Ctrl + 0x8000 Alt.
using TShortCut = uint16_t;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut Code, uint16_t &Key, TShiftState &Shift);

DQ_DECLARE_EXCEPTION(ECodeKeyError, Exception)

class TCodeEditKeyStrokes;
class TStream;

class TCodeEditKeyStroke
{
public:
    explicit TCodeEditKeyStroke(TCodeEditKeyStrokes *Owner) : FOwner(Owner) {}

    uint16_t Key() const { return FKey; }
    void SetKey(uint16_t v) { FKey = v; }
    TShiftState Shift() const { return FShift; }
    void SetShift(TShiftState v) { FShift = v; }
    uint16_t Key2() const { return FKey2; }
    void SetKey2(uint16_t v) { FKey2 = v; }
    TShiftState Shift2() const { return FShift2; }
    void SetShift2(TShiftState v) { FShift2 = v; }
    TCodeEditorCommand Command() const { return FCommand; }
    void SetCommand(TCodeEditorCommand v) { FCommand = v; }

    TShortCut GetShortCut() const { return ::ShortCut(FKey, FShift); }
    TShortCut GetShortCut2() const { return ::ShortCut(FKey2, FShift2); }
    // Refused with "Shortcut already exists" when another binding of the
    // list has the resulting pair.
    void SetShortCut(TShortCut Value);
    void SetShortCut2(TShortCut Value);
    void Assign(const TCodeEditKeyStroke &Source);
    int Index() const;

    // Five 16-bit little-endian values: Key, Shift, Key2, Shift2, Command.
    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream) const;

private:
    TCodeEditKeyStrokes *FOwner;
    uint16_t FKey = 0;
    TShiftState FShift = 0;
    uint16_t FKey2 = 0;
    TShiftState FShift2 = 0;
    TCodeEditorCommand FCommand = ecNone;
};

class TCodeEditKeyStrokes
{
public:
    explicit TCodeEditKeyStrokes(void *Owner = nullptr) : FOwner(Owner) {}
    void *Owner() const { return FOwner; }

    TCodeEditKeyStroke *Add();
    void AddKey(TCodeEditorCommand Cmd, uint16_t Key, TShiftState Shift);
    void Assign(const TCodeEditKeyStrokes &Source);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError outside the range.
    TCodeEditKeyStroke *Items(int Index) const;
    void Delete(int Index);
    int IndexOf(const TCodeEditKeyStroke *Item) const;

    int FindCommand(TCodeEditorCommand Cmd) const;
    int FindKeycode(uint16_t Code, TShiftState SS) const;
    int FindKeycode2(uint16_t Code1, TShiftState SS1, uint16_t Code2, TShiftState SS2) const;
    int FindShortcut(TShortCut SC) const;
    int FindShortcut2(TShortCut SC, TShortCut SC2) const;
    void ResetDefaults();

    // A 32-bit count, then each binding. Loading reads at most what the
    // stream holds: a damaged count is refused before anything is allocated.
    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream) const;

private:
    void *FOwner;
    std::vector<std::unique_ptr<TCodeEditKeyStroke>> FItems;
};

using TKeyEvent = std::function<void(void *Sender, uint16_t &Key, TShiftState Shift)>;
using TKeyPressWEvent = std::function<void(void *Sender, QChar &Key)>;
using TMouseEvent = std::function<void(void *Sender, int Button, TShiftState Shift, int X, int Y)>;
using TMouseCursorEvent = std::function<void(void *Sender, const TBufferCoord &Pos, int &Cursor)>;

// Six handler chains run newest first; a chain already running is not
// entered again, and a key handler that zeroes the key stops its chain.
// A handler stays in its chain while the connection Add gave back lives.
class TCodeEditKbdHandler
{
public:
    TCodeHookList<TKeyEvent> KeyDown, KeyUp;
    TCodeHookList<TKeyPressWEvent> KeyPress;
    TCodeHookList<TMouseEvent> MouseDown, MouseUp;
    TCodeHookList<TMouseCursorEvent> MouseCursor;

    void ExecuteKeyDown(void *Sender, uint16_t &Key, TShiftState Shift);
    void ExecuteKeyUp(void *Sender, uint16_t &Key, TShiftState Shift);
    void ExecuteKeyPress(void *Sender, QChar &Key);
    void ExecuteMouseDown(void *Sender, int Button, TShiftState Shift, int X, int Y);
    void ExecuteMouseUp(void *Sender, int Button, TShiftState Shift, int X, int Y);
    void ExecuteMouseCursor(void *Sender, const TBufferCoord &Pos, int &Cursor);

private:
    bool FInKeyDown = false, FInKeyUp = false, FInKeyPress = false;
    bool FInMouseDown = false, FInMouseUp = false, FInMouseCursor = false;
};

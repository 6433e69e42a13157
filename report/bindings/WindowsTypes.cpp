// Units "Windows" and "Types": the point and rectangle records with their
// constructor functions and the rectangle's corner members; Windows adds
// the message box and the message-box and virtual-key constants.
#include "report/bindings/Units.h"


namespace DQBind {

namespace {

// Builds the script units "Windows" and "Types", which share their point and rectangle records.
// Scripts reach the plain functions here through FunctionWrapper, while the corner members get the
// record itself through RectOf, which checks the holder before giving access to its memory.
// AddPointAndRect registers the shared part, so the field offsets, record sizes and record name
// given there must agree with TPoint, TRect and the checks in RectOf. Each unit is described by a
// source, from which its accessor builds one kept table and from which RegisterUnits builds afresh
// for an adapter.
Variant PointRec(int32_t X, int32_t Y) { return Point2Var(TPoint{X, Y}); }

// The edges are stored as given, with no swapping: MakeRect(10, 5, 2, 1) keeps a Right smaller
// than its Left.
TRect MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    TRect r;
    r.Left = Left;
    r.Top = Top;
    r.Right = Right;
    r.Bottom = Bottom;
    return r;
}

TRect Interpreter_Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    return MakeRect(Left, Top, Right, Bottom);
}

// Takes a size where Interpreter_Rect takes edges: Bounds(10, 20, 30, 40) gives Right 40 and
// Bottom 60.
TRect Interpreter_Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return MakeRect(Left, Top, Left + Width, Top + Height);
}

// The rectangle a record member runs on, in place.
TRect &RectOf(TInterpreterArgs &Args)
{
    // The cast gives null for an object of another type and for a null Obj, so h is tested before
    // its fields are read.
    auto *h = dynamic_cast<TInterpreterRecHolder *>(Args.Obj);
    // Only the registered rectangle reaches these members; anything else
    // is no rectangle to write into.
    if (Args.ObjTyp != varRecord() || !h || !h->Rec || !SameName(h->FRecordType, u"TRect") ||
        !h->InterpreterRecord || h->InterpreterRecord->RecordSize != 16)
        InterpreterError(109, -1);
    // Ties the size tested above, and registered in AddPointAndRect, to the real structure; a
    // field added to TRect stops the build here.
    static_assert(sizeof(TRect) == 16);
    // A reference into the holder's own memory, not a copy: this is how the write members change
    // the script's rectangle.
    return *static_cast<TRect *>(h->Rec);
}

// Each read gives a new point: changing it leaves the rectangle alone.
void TRect_Read_TopLeft(Variant &Value, TInterpreterArgs &Args)
{
    const TRect &r = RectOf(Args);
    Value = Point2Var(TPoint{r.Left, r.Top});
}

// Moves one corner and leaves the other, so the size changes: (0, 0, 10, 10) with TopLeft set to
// (3, 4) becomes (3, 4, 10, 10).
void TRect_Write_TopLeft(const Variant &Value, TInterpreterArgs &Args)
{
    const TPoint p = Var2Point(Value);
    TRect &r = RectOf(Args);
    r.Left = p.X;
    r.Top = p.Y;
}

void TRect_Read_BottomRight(Variant &Value, TInterpreterArgs &Args)
{
    const TRect &r = RectOf(Args);
    Value = Point2Var(TPoint{r.Right, r.Bottom});
}

// The point is a position, not a size: (5, 5, 20, 20) with BottomRight set to (30, 40) becomes (5,
// 5, 30, 40).
void TRect_Write_BottomRight(const Variant &Value, TInterpreterArgs &Args)
{
    const TPoint p = Var2Point(Value);
    TRect &r = RectOf(Args);
    r.Right = p.X;
    r.Bottom = p.Y;
}

// The program's own message box; the handle names no window here.
int32_t Interpreter_MessageBox(int32_t, const QString &Text, const QString &Caption, int32_t Flags)
{
    // The part is asked for at the call, not at registration, so the Windows unit can be
    // registered without the GUI library. The first message box may load the part, or throw when
    // there is none.
    return GuiPart().MessageBox(Text, Caption, Flags);
}

// Records and their members, the same in both units.
void AddPointAndRect(TUnit &U)
{
    // The numbers are byte offsets: two 4-byte integers at 0 and 4 make up the record size of 8
    // given below.
    const std::vector<TInterpreterRecField> point = {RFD(QStringLiteral("X"), 0, varInteger),
                                                     RFD(QStringLiteral("Y"), 4, varInteger)};
    // Scripts reach these fields by offset while the C++ code uses TRect's members on the same
    // bytes, so the order here must follow the structure.
    const std::vector<TInterpreterRecField> rect = {
        RFD(QStringLiteral("Left"), 0, varInteger), RFD(QStringLiteral("Top"), 4, varInteger),
        RFD(QStringLiteral("Right"), 8, varInteger), RFD(QStringLiteral("Bottom"), 12, varInteger)};
    // One list serves all three functions; Point gives a count of 2 beside it, the other two a
    // count of 4.
    const TTypeArray ints = TypeArray({varInteger, varInteger, varInteger, varInteger});
    // RectOf compares the name "TRect" and the size 16 with its own literals, so a change to
    // either here must be made there too, or the corner members reject every rectangle.
    U.Record(QStringLiteral("TPoint"), 8, point)
        .Function(QStringLiteral("Point"), &FunctionWrapper<&PointRec>, 2, ints, varRecord())
        .Record(QStringLiteral("TRect"), 16, rect)
        .Function(QStringLiteral("Rect"), &FunctionWrapper<&Interpreter_Rect>, 4, ints, varRecord())
        .Function(QStringLiteral("Bounds"), &FunctionWrapper<&Interpreter_Bounds>, 4, ints, varRecord())
        .RecGet(QStringLiteral("TRect"), QStringLiteral("TopLeft"), &TRect_Read_TopLeft, 0, {}, varRecord())
        .RecSet(QStringLiteral("TRect"), QStringLiteral("TopLeft"), &TRect_Write_TopLeft, 0)
        .RecGet(QStringLiteral("TRect"), QStringLiteral("BottomRight"), &TRect_Read_BottomRight, 0, {}, varRecord())
        .RecSet(QStringLiteral("TRect"), QStringLiteral("BottomRight"), &TRect_Write_BottomRight, 0);
}

} // namespace

// May run more than once in a process, for the kept table and for each adapter, so it works only
// on u.
static void BuildWindowsUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Windows"));
    AddPointAndRect(u);
    // The types follow Interpreter_MessageBox's parameters in order. The handle counts among the
    // four although the function ignores it.
    u.Function(QStringLiteral("MessageBox"), &FunctionWrapper<&Interpreter_MessageBox>, 4,
               TypeArray({varInteger, 256, 256, varInteger}), varInteger);
    // The message-box values are bits to be combined, and the masks take a group out again:
    // MB_YESNO, MB_ICONQUESTION and MB_DEFBUTTON2 make 0x124, of which MB_ICONMASK leaves 0x20.
    // Some names share a value on purpose, such as MB_ICONHAND, MB_ICONERROR and MB_ICONSTOP, so a
    // value does not lead back to one name.
    AddConsts(u, {
        // Message box.
        {u"MB_OK", 0x0}, {u"MB_OKCANCEL", 0x1}, {u"MB_ABORTRETRYIGNORE", 0x2}, {u"MB_YESNOCANCEL", 0x3},
        {u"MB_YESNO", 0x4}, {u"MB_RETRYCANCEL", 0x5}, {u"MB_ICONHAND", 0x10}, {u"MB_ICONQUESTION", 0x20},
        {u"MB_ICONEXCLAMATION", 0x30}, {u"MB_ICONASTERISK", 0x40}, {u"MB_USERICON", 0x80},
        {u"MB_ICONWARNING", 0x30}, {u"MB_ICONERROR", 0x10}, {u"MB_ICONINFORMATION", 0x40}, {u"MB_ICONSTOP", 0x10},
        {u"MB_DEFBUTTON1", 0x0}, {u"MB_DEFBUTTON2", 0x100}, {u"MB_DEFBUTTON3", 0x200}, {u"MB_DEFBUTTON4", 0x300},
        {u"MB_APPLMODAL", 0x0}, {u"MB_SYSTEMMODAL", 0x1000}, {u"MB_TASKMODAL", 0x2000}, {u"MB_HELP", 0x4000},
        {u"MB_NOFOCUS", 0x8000}, {u"MB_SETFOREGROUND", 0x10000}, {u"MB_DEFAULT_DESKTOP_ONLY", 0x20000},
        {u"MB_TOPMOST", 0x40000}, {u"MB_RIGHT", 0x80000}, {u"MB_RTLREADING", 0x100000},
        {u"MB_SERVICE_NOTIFICATION", 0x200000}, {u"MB_SERVICE_NOTIFICATION_NT3X", 0x40000},
        {u"MB_TYPEMASK", 0xF}, {u"MB_ICONMASK", 0xF0}, {u"MB_DEFMASK", 0xF00}, {u"MB_MODEMASK", 0x3000},
        {u"MB_MISCMASK", 0xC000},
        // Virtual keys.
        {u"VK_LBUTTON", 0x01}, {u"VK_RBUTTON", 0x02}, {u"VK_CANCEL", 0x03}, {u"VK_MBUTTON", 0x04},
        {u"VK_BACK", 0x08}, {u"VK_TAB", 0x09}, {u"VK_CLEAR", 0x0C}, {u"VK_RETURN", 0x0D}, {u"VK_SHIFT", 0x10},
        {u"VK_CONTROL", 0x11}, {u"VK_MENU", 0x12}, {u"VK_PAUSE", 0x13}, {u"VK_CAPITAL", 0x14}, {u"VK_KANA", 0x15},
        {u"VK_HANGUL", 0x15}, {u"VK_JUNJA", 0x17}, {u"VK_FINAL", 0x18}, {u"VK_HANJA", 0x19}, {u"VK_KANJI", 0x19},
        {u"VK_CONVERT", 0x1C}, {u"VK_NONCONVERT", 0x1D}, {u"VK_ACCEPT", 0x1E}, {u"VK_MODECHANGE", 0x1F},
        {u"VK_ESCAPE", 0x1B}, {u"VK_SPACE", 0x20}, {u"VK_PRIOR", 0x21}, {u"VK_NEXT", 0x22}, {u"VK_END", 0x23},
        {u"VK_HOME", 0x24}, {u"VK_LEFT", 0x25}, {u"VK_UP", 0x26}, {u"VK_RIGHT", 0x27}, {u"VK_DOWN", 0x28},
        {u"VK_SELECT", 0x29}, {u"VK_PRINT", 0x2A}, {u"VK_EXECUTE", 0x2B}, {u"VK_SNAPSHOT", 0x2C},
        {u"VK_INSERT", 0x2D}, {u"VK_DELETE", 0x2E}, {u"VK_HELP", 0x2F}, {u"VK_LWIN", 0x5B}, {u"VK_RWIN", 0x5C},
        {u"VK_APPS", 0x5D}, {u"VK_NUMPAD0", 0x60}, {u"VK_NUMPAD1", 0x61}, {u"VK_NUMPAD2", 0x62},
        {u"VK_NUMPAD3", 0x63}, {u"VK_NUMPAD4", 0x64}, {u"VK_NUMPAD5", 0x65}, {u"VK_NUMPAD6", 0x66},
        {u"VK_NUMPAD7", 0x67}, {u"VK_NUMPAD8", 0x68}, {u"VK_NUMPAD9", 0x69}, {u"VK_MULTIPLY", 0x6A},
        {u"VK_ADD", 0x6B}, {u"VK_SEPARATOR", 0x6C}, {u"VK_SUBTRACT", 0x6D}, {u"VK_DECIMAL", 0x6E},
        {u"VK_DIVIDE", 0x6F}, {u"VK_F1", 0x70}, {u"VK_F2", 0x71}, {u"VK_F3", 0x72}, {u"VK_F4", 0x73},
        {u"VK_F5", 0x74}, {u"VK_F6", 0x75}, {u"VK_F7", 0x76}, {u"VK_F8", 0x77}, {u"VK_F9", 0x78}, {u"VK_F10", 0x79},
        {u"VK_F11", 0x7A}, {u"VK_F12", 0x7B}, {u"VK_F13", 0x7C}, {u"VK_F14", 0x7D}, {u"VK_F15", 0x7E},
        {u"VK_F16", 0x7F}, {u"VK_F17", 0x80}, {u"VK_F18", 0x81}, {u"VK_F19", 0x82}, {u"VK_F20", 0x83},
        {u"VK_F21", 0x84}, {u"VK_F22", 0x85}, {u"VK_F23", 0x86}, {u"VK_F24", 0x87}, {u"VK_NUMLOCK", 0x90},
        {u"VK_SCROLL", 0x91}, {u"VK_LSHIFT", 0xA0}, {u"VK_RSHIFT", 0xA1}, {u"VK_LCONTROL", 0xA2},
        {u"VK_RCONTROL", 0xA3}, {u"VK_LMENU", 0xA4}, {u"VK_RMENU", 0xA5}, {u"VK_PROCESSKEY", 0xE5},
        {u"VK_ATTN", 0xF6}, {u"VK_CRSEL", 0xF7}, {u"VK_EXSEL", 0xF8}, {u"VK_EREOF", 0xF9}, {u"VK_PLAY", 0xFA},
        {u"VK_ZOOM", 0xFB}, {u"VK_NONAME", 0xFC}, {u"VK_PA1", 0xFD}, {u"VK_OEM_CLEAR", 0xFE},
    });
}

// Visible to the unit list despite being const, because Units.h declares it extern.
const TUnitSource WindowsSource{u"Windows", &BuildWindowsUnit};

// The table is built on the first call, once even with several threads, and lives until the
// program ends, so Units can hand out its address.
const TUnit &WindowsUnit()
{
    static const TUnit unit(WindowsSource);
    return unit;
}

// Repeats the records and functions of the Windows unit under another unit name. RectOf tests the
// record's name and size but not its unit, so the corner members treat both alike.
static void BuildTypesUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Types"));
    AddPointAndRect(u);
}

// Its row comes after Graphics in the unit list, so registering just the first UnitsBeforeGraphics
// units leaves it out, although it needs nothing from the GUI part.
const TUnitSource TypesSource{u"Types", &BuildTypesUnit};

const TUnit &TypesUnit()
{
    static const TUnit unit(TypesSource);
    return unit;
}

} // namespace DQBind

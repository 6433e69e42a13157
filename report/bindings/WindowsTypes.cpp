// Units "Windows" and "Types": the point and rectangle records with their
// constructor functions and the rectangle's corner members; Windows adds
// the message box and the message-box and virtual-key constants.
#include "report/bindings/Units.h"

#include "report/engine/StdFunctions.h"

namespace DQBind {

namespace {

Variant PointRec(int32_t X, int32_t Y) { return Point2Var(TPoint{X, Y}); }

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

TRect Interpreter_Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return MakeRect(Left, Top, Left + Width, Top + Height);
}

// The rectangle a record member runs on, in place.
TRect &RectOf(TInterpreterArgs &Args)
{
    auto *h = dynamic_cast<TInterpreterRecHolder *>(Args.Obj);
    // Only the registered rectangle reaches these members; anything else
    // is no rectangle to write into.
    if (Args.ObjTyp != varRecord() || !h || !h->Rec || !SameName(h->FRecordType, u"TRect") ||
        !h->InterpreterRecord || h->InterpreterRecord->RecordSize != 16)
        InterpreterError(109, -1);
    static_assert(sizeof(TRect) == 16);
    return *static_cast<TRect *>(h->Rec);
}

// Each read gives a new point: changing it leaves the rectangle alone.
void TRect_Read_TopLeft(Variant &Value, TInterpreterArgs &Args)
{
    const TRect &r = RectOf(Args);
    Value = Point2Var(TPoint{r.Left, r.Top});
}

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
    IDQFunctionDialogs *dialogs = DQFunctionDialogs();
    if (!dialogs)
        throw Exception(QStringLiteral("No dialogs are available to show"));
    return dialogs->MessageBox(Text, Caption, Flags);
}

// Records and their members, the same in both units.
void AddPointAndRect(TUnit &U)
{
    const std::vector<TInterpreterRecField> point = {RFD(QStringLiteral("X"), 0, varInteger),
                                                     RFD(QStringLiteral("Y"), 4, varInteger)};
    const std::vector<TInterpreterRecField> rect = {
        RFD(QStringLiteral("Left"), 0, varInteger), RFD(QStringLiteral("Top"), 4, varInteger),
        RFD(QStringLiteral("Right"), 8, varInteger), RFD(QStringLiteral("Bottom"), 12, varInteger)};
    const TTypeArray ints = TypeArray({varInteger, varInteger, varInteger, varInteger});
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

static void BuildWindowsUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Windows"));
    AddPointAndRect(u);
    u.Function(QStringLiteral("MessageBox"), &FunctionWrapper<&Interpreter_MessageBox>, 4,
               TypeArray({varInteger, 256, 256, varInteger}), varInteger);
    AddConsts(u, {
        // Message box.
        {"MB_OK", 0x0}, {"MB_OKCANCEL", 0x1}, {"MB_ABORTRETRYIGNORE", 0x2}, {"MB_YESNOCANCEL", 0x3},
        {"MB_YESNO", 0x4}, {"MB_RETRYCANCEL", 0x5}, {"MB_ICONHAND", 0x10}, {"MB_ICONQUESTION", 0x20},
        {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONASTERISK", 0x40}, {"MB_USERICON", 0x80},
        {"MB_ICONWARNING", 0x30}, {"MB_ICONERROR", 0x10}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONSTOP", 0x10},
        {"MB_DEFBUTTON1", 0x0}, {"MB_DEFBUTTON2", 0x100}, {"MB_DEFBUTTON3", 0x200}, {"MB_DEFBUTTON4", 0x300},
        {"MB_APPLMODAL", 0x0}, {"MB_SYSTEMMODAL", 0x1000}, {"MB_TASKMODAL", 0x2000}, {"MB_HELP", 0x4000},
        {"MB_NOFOCUS", 0x8000}, {"MB_SETFOREGROUND", 0x10000}, {"MB_DEFAULT_DESKTOP_ONLY", 0x20000},
        {"MB_TOPMOST", 0x40000}, {"MB_RIGHT", 0x80000}, {"MB_RTLREADING", 0x100000},
        {"MB_SERVICE_NOTIFICATION", 0x200000}, {"MB_SERVICE_NOTIFICATION_NT3X", 0x40000},
        {"MB_TYPEMASK", 0xF}, {"MB_ICONMASK", 0xF0}, {"MB_DEFMASK", 0xF00}, {"MB_MODEMASK", 0x3000},
        {"MB_MISCMASK", 0xC000},
        // Virtual keys.
        {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
        {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},
        {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14}, {"VK_KANA", 0x15},
        {"VK_HANGUL", 0x15}, {"VK_JUNJA", 0x17}, {"VK_FINAL", 0x18}, {"VK_HANJA", 0x19}, {"VK_KANJI", 0x19},
        {"VK_CONVERT", 0x1C}, {"VK_NONCONVERT", 0x1D}, {"VK_ACCEPT", 0x1E}, {"VK_MODECHANGE", 0x1F},
        {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
        {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},
        {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C},
        {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F}, {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C},
        {"VK_APPS", 0x5D}, {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62},
        {"VK_NUMPAD3", 0x63}, {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66},
        {"VK_NUMPAD7", 0x67}, {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A},
        {"VK_ADD", 0x6B}, {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
        {"VK_DIVIDE", 0x6F}, {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73},
        {"VK_F5", 0x74}, {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79},
        {"VK_F11", 0x7A}, {"VK_F12", 0x7B}, {"VK_F13", 0x7C}, {"VK_F14", 0x7D}, {"VK_F15", 0x7E},
        {"VK_F16", 0x7F}, {"VK_F17", 0x80}, {"VK_F18", 0x81}, {"VK_F19", 0x82}, {"VK_F20", 0x83},
        {"VK_F21", 0x84}, {"VK_F22", 0x85}, {"VK_F23", 0x86}, {"VK_F24", 0x87}, {"VK_NUMLOCK", 0x90},
        {"VK_SCROLL", 0x91}, {"VK_LSHIFT", 0xA0}, {"VK_RSHIFT", 0xA1}, {"VK_LCONTROL", 0xA2},
        {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4}, {"VK_RMENU", 0xA5}, {"VK_PROCESSKEY", 0xE5},
        {"VK_ATTN", 0xF6}, {"VK_CRSEL", 0xF7}, {"VK_EXSEL", 0xF8}, {"VK_EREOF", 0xF9}, {"VK_PLAY", 0xFA},
        {"VK_ZOOM", 0xFB}, {"VK_NONAME", 0xFC}, {"VK_PA1", 0xFD}, {"VK_OEM_CLEAR", 0xFE},
    });
}

const TUnitSource WindowsSource{u"Windows", &BuildWindowsUnit};

const TUnit &WindowsUnit()
{
    static const TUnit unit(WindowsSource);
    return unit;
}

static void BuildTypesUnit(TUnit &u)
{
    u.ExtUnit(QStringLiteral("Types"));
    AddPointAndRect(u);
}

const TUnitSource TypesSource{u"Types", &BuildTypesUnit};

const TUnit &TypesUnit()
{
    static const TUnit unit(TypesSource);
    return unit;
}

} // namespace DQBind

// Unit "Forms": scroll-bar settings, scrolling controls, scroll boxes,
// forms, data modules, the screen and the application object, the form
// constants and the form event types. The objects are those of
// FormsClasses.h; this file registers them with the interpreter.
#include <set>

#include "platform/gui/Canvas.h"
#include "report/bindings/FormsClasses.h"
#include "report/bindings/Units.h"

using namespace DQForms;

// --- the unit ----------------------------------------------------------------------

// Enumerations scripts write are checked against their values.
template <>
struct DQBind::TEnumRange<DQForms::TWindowState>
{
    // Guards the script's value before TCustomForm_Write_WindowState receives it. The bounds are
    // the first and last of the three ws constants registered below.
    static constexpr int64_t Low = wsNormal;
    static constexpr int64_t High = wsMaximized;
};
template <>
struct DQBind::TEnumRange<DQForms::TFormBorderStyle>
{
    // Spans the six border styles, the same first and last names as in the bs list registered
    // below. A style added at the end needs both places changed.
    static constexpr int64_t Low = bsNone;
    static constexpr int64_t High = bsSizeToolWin;
};
namespace DQBind {

// A close action gets its own conversion in both directions, so that CloseEvent can call From
// directly on what a script left behind and scripts receive the value as a byte.
template <>
struct TConv<TCloseAction>
{
    // The test is made on the full 64-bit number before the cast. Narrowing to a byte first would
    // turn 259 into 3, which is the value registered for caMinimize, and a wrong number would pass
    // as a close action.
    static TCloseAction From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        // Both ends are allowed. With the ca constants registered below as 0 to 3, the values -1
        // and 4 are both reported through RangeError.
        if (v < caNone || v > caMinimize)
            RangeError(v, caNone, caMinimize);
        return TCloseAction(v);
    }
    static Variant To(TCloseAction V) { return Variant::FromByte(uint8_t(V)); }
};


namespace {

// The event bridges of the unit: each passes Sender and the second
// parameter, and takes a var parameter back from the script function's
// final value. A script function that raised has its error passed on
// before anything is written back.
class TInterpreterFormsEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    // The one factory behind all the Handler registrations at the end of the unit. They differ in
    // the static function paired with it, so any bridge object created here can serve any of those
    // events.
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TInterpreterFormsEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
    // Self is the bridge object, not the form: the static function and the bridge together act as
    // a method pointer. The unchecked static_cast is valid because the registrations pair these
    // functions with the Create above.
    static void CloseEvent(TObject *Self, TObject *Sender, TCloseAction &Action)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        // Action is passed as a copy inside a Variant, so the script changes the argument list and
        // not the caller's variable. That is why the value is fetched again afterwards.
        bridge->CallFunction(nullptr, {O2V(Sender), Variant::FromByte(uint8_t(Action))});
        // The conversion checks the range before the assignment happens. If a script leaves 7 in
        // the parameter, the error is raised and Action keeps the value it came in with.
        Action = TConv<TCloseAction>::From(bridge->Second());
    }
    static void CloseQueryEvent(TObject *Self, TObject *Sender, bool &CanClose)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        bridge->CallFunction(nullptr, {O2V(Sender), Variant(CanClose)});
        // Takes back the script's answer; a handler that does not touch the parameter leaves
        // CanClose as it was, because the old value was what went in.
        CanClose = bridge->Second().AsBoolean();
    }
    // Neither parameter is a var parameter, so nothing is read back after the call; both objects
    // go to the script as references.
    static void ExceptionEvent(TObject *Self, TObject *Sender, TObject *E)
    {
        static_cast<TInterpreterFormsEvent *>(Self)->CallFunction(nullptr, {O2V(Sender), O2V(E)});
    }
    // Follows the same pattern as CloseQueryEvent: the flag goes in by value and is taken back
    // from the second argument once the script function has returned.
    static void IdleEvent(TObject *Self, TObject *Sender, bool &Done)
    {
        auto *bridge = static_cast<TInterpreterFormsEvent *>(Self);
        bridge->CallFunction(nullptr, {O2V(Sender), Variant(Done)});
        Done = bridge->Second().AsBoolean();
    }
    // Hint-show handlers take a hint record that scripts cannot hold.
    static void ShowHintEvent(TObject *, QString &, bool &, void *) { NotImplemented(QStringLiteral("TShowHintEvent ")); }

private:
    // What the script function left in its second parameter.
    Variant Second() { return GetArgs()->Values[1]; }
};

// Numbers the names by position, starting at 0: the bs list gives bsNone 0, bsSingle 1 and so on
// to bsSizeToolWin 5. The order of each list must therefore match its enumeration, since a name
// inserted or moved silently shifts the values after it.
void ShortConsts(TUnit &u, std::initializer_list<const char16_t *> Names)
{
    // A signed byte, matching FromShortInt, so a list can number up to 127. The longest lists in
    // this unit have six names.
    int8_t v = 0;
    for (const char16_t *n : Names)
        u.Const(StaticName(n), Variant::FromShortInt(v++));
}

// --- wrappers that do more than forward ----------------------------------
QString NoImeName(TScreen *) { return QString(); }
// DefaultKbLayout reads as 0 and DefaultIme as an empty string on every screen. The unused
// parameter is there so that the functions fit Read, which passes the object.
int32_t NoKbLayout(TScreen *) { return 0; }
// Returned as a byte, so that scripts can compare it with the sbHorizontal and sbVertical numbers.
// Read_WindowState does the same for the ws constants.
Byte TControlScrollBar_Read_Kind(TControlScrollBar *B) { return uint8_t(B->Kind()); }
Byte TCustomForm_Read_WindowState(TCustomForm *F) { return uint8_t(F->WindowState()); }
void TCustomForm_Write_WindowState(TCustomForm *F, TWindowState V) { F->SetWindowState(V); }
void TCustomForm_Write_ActiveControl(TCustomForm *F, TWinControl *V) { F->SetActiveControl(V); }
void TCustomForm_Write_Menu(TCustomForm *F, TComponent *V) { F->SetMenu(V); }
Smallint TScreen_Read_Cursor(TScreen *S) { return S->Cursor(); }
// Smallint is a wrapper type, so the number itself is taken out through Value before it is handed
// on.
void TScreen_Write_Cursor(TScreen *S, Smallint V) { S->SetCursor(V.Value); }
// The index comes before the value because this is registered as a setter with one index argument.
// The handle arrives as a 64-bit integer, wide enough for a pointer-sized handle, and HandleBits
// converts it.
void TScreen_Write_Cursors(TScreen *S, int32_t Index, int64_t Handle) { S->SetCursors(Index, HandleBits(Handle)); }
void TApplication_Write_Handle(TApplication *A, int64_t V) { A->SetHandle(HandleBits(V)); }
void TApplication_Write_DialogHandle(TApplication *A, int64_t V) { A->SetDialogHandle(HandleBits(V)); }
int32_t TApplication_Read_HintColor(TApplication *A) { return int32_t(A->HintColor()); }
// The number is cast to a colour without a bounds test, as in the colour dialog; the getter above
// casts the other way.
void TApplication_Write_HintColor(TApplication *A, int32_t V) { A->SetHintColor(TColor(V)); }

// Needs the raw argument list because the second script argument is a var parameter that receives
// the new object. The first is the class to create.
void TApplication_CreateForm(Variant &, TInterpreterArgs &Args)
{
    TApplication *app = Self<TApplication>(Args);
    TComponent *made = app->CreateForm(TConv<TClass>::From(Args.Values[0]));
    // Written after CreateForm has returned. If creation raises, the script's variable is
    // untouched, and code running during creation does not yet find the new form in it.
    Args.Values[1] = O2V(made);
}

// Sender is taken as it comes, of any class.
void TApplication_HandleException(Variant &, TInterpreterArgs &Args)
{
    Self<TApplication>(Args)->HandleException(V2O(Args.Values[0]));
}

// The parameter is a plain TObject, so the script's argument is not required to be of an exception
// class.
void TApplication_ShowException(TApplication *A, TObject *E) { A->ShowException(E); }

// The image is a new bitmap the script owns.
TBitmap *TCustomForm_GetFormImage(TCustomForm *F) { return DQScriptCreated(F->GetFormImage()); }

// Climbs from the control through its parents and keeps the last form met, so the outermost one
// wins. For a button on form A that itself sits inside form B, A is found first and then replaced
// by B.
TCustomForm *TopForm(TControl *Control)
{
    TCustomForm *found = nullptr;
    // The walk begins at the control itself, so a form without a parent gives itself back. A null
    // control skips the loop and the result is null.
    for (TControl *c = Control; c; c = c->Parent())
        if (auto *f = dynamic_cast<TCustomForm *>(c))
            found = f;
    return found;
}

// Returns null when no form is found; ValidParentForm below makes the same search and raises an
// error in that case.
TCustomForm *Interpreter_GetParentForm(TControl *Control) { return TopForm(Control); }

TCustomForm *Interpreter_ValidParentForm(TControl *Control)
{
    // The error text names the control, and the name is read only if there is a control: a null
    // argument is reported as '' instead of being dereferenced.
    TCustomForm *f = TopForm(Control);
    if (!f)
        throw EInvalidOperation(
            QStringLiteral("Control '%1' has no parent window").arg(Control ? Control->Name() : QString()));
    return f;
}

// The window lists handed out and not yet given back. The window system
// itself keeps the program's other windows from input while a modal form
// runs, so a list only pairs the two calls: it is a token, never memory.
std::set<intptr_t> &TaskWindowLists()
{
    // One set for the whole program, created on first use, so a token obtained by one script
    // function can be given back by another.
    static std::set<intptr_t> lists;
    return lists;
}

// The window argument is converted and then dropped. The conversion remains so that an argument
// that cannot be read as an integer still raises an error.
void Interpreter_DisableTaskWindows(Variant &Value, TInterpreterArgs &Args)
{
    (void)ToInt32(Args.Values[0]);
    // Counts up for the life of the program and is incremented before use, so the tokens run 1, 2,
    // 3 and so on. Zero is not handed out, and a script can tell its token from nil.
    static intptr_t next = 0;
    TaskWindowLists().insert(++next);
    // The number travels as a pointer because that is the type scripts hold for a window list.
    // Nothing may dereference it.
    Value = P2V(reinterpret_cast<void *>(next));
}

void Interpreter_EnableTaskWindows(Variant &, TInterpreterArgs &Args)
{
    // Erasing by value makes a nil, unknown or already returned token a call without effect.
    TaskWindowLists().erase(reinterpret_cast<intptr_t>(V2P(Args.Values[0])));
}

// Compares the key with the accelerator ignoring case. For the key 'X' and the text "Save &&
// E&xit", the double ampersand is skipped, the single one leads to 'x', and the result is true.
// The loop stops one character before the end, so Str[i + 1] stays in range, a trailing '&' marks
// nothing, and an empty text gives false.
bool Interpreter_IsAccel(int32_t VK, const QString &Str)
{
    // The accelerator is the character after a single '&' ("&&" is a
    // literal ampersand).
    for (qsizetype i = 0; i + 1 < Str.size(); ++i) {
        if (Str[i] != u'&')
            continue;
        if (Str[i + 1] == u'&') {
            // Steps over the second ampersand of the pair. Without this, "&&x" would be read again
            // from its second '&' and make 'x' an accelerator.
            ++i;
            continue;
        }
        // The first single ampersand decides. In "&File &x" the key 'X' gives false, because 'F'
        // is compared and the rest of the text is not looked at. Just the low 16 bits of the key
        // count.
        return Str[i + 1].toUpper().unicode() == QChar(char16_t(VK & 0xFFFF)).toUpper().unicode();
    }
    return false;
}

// Shift-state ordinals as the Classes unit's constants give them.
enum { kShift = 0, kAlt = 1, kCtrl = 2, kLeft = 3, kRight = 4, kMiddle = 5 };

// Moves each flag to the bit that its shift-state ordinal names. The two layouts differ, so the
// number cannot be passed through: keys 0x05 sets shift (bit 0) and left (bit 3), giving 9, and
// 0x0C sets shift and ctrl, giving 5. Other bits are ignored, and Alt is not reported because no
// flag is mapped to it.
void Interpreter_KeysToShiftState(Variant &Value, TInterpreterArgs &Args)
{
    const int32_t keys = ToInt32(Args.Values[0]);
    uint32_t s = 0;
    if (keys & 0x04)
        s |= 1u << kShift;
    if (keys & 0x08)
        s |= 1u << kCtrl;
    if (keys & 0x01)
        s |= 1u << kLeft;
    if (keys & 0x02)
        s |= 1u << kRight;
    if (keys & 0x10)
        s |= 1u << kMiddle;
    // The bits leave as a set value, so scripts can test it with the shift-state constants.
    Value = S2V(int32_t(s));
}

// With bit 29 set the result is 1 << 1, that is 2, the set holding Alt alone; otherwise it is the
// empty set. Shift and Ctrl are not reported by this function even if they are held.
void Interpreter_KeyDataToShiftState(Variant &Value, TInterpreterArgs &Args)
{
    const int32_t data = ToInt32(Args.Values[0]);
    // The key data carries only the Alt state (bit 29).
    Value = S2V(int32_t((data & 0x20000000) ? 1u << kAlt : 0u));
}

// Answers by whether the screen has an active form, so it is false while the program has no form
// active.
bool Interpreter_ForegroundTask() { return TScreen::Instance()->ActiveCustomForm() != nullptr; }
// Registered as a function without arguments, so scripts write Application like a global variable
// and reach the program's shared instance. Screen works the same way.
TApplication *Interpreter_Application() { return TApplication::Instance(); }
TScreen *Interpreter_Screen() { return TScreen::Instance(); }

} // namespace

static void BuildFormsUnit(TUnit &u)
{
    // Scripts may name the unit in their uses clause.
    u.ExtUnit(QStringLiteral("Forms"));
    // These two come out as 0 and 1, and the Kind property returns the enumeration's number, so
    // the order here must be that of the scroll-bar kinds.
    ShortConsts(u, {u"sbHorizontal", u"sbVertical"});

    // TControlScrollBar
    using SB = TControlScrollBar;
    // No constructor is registered: scripts reach scroll bars through HorzScrollBar and
    // VertScrollBar of a scrolling control. Kind and ScrollPos are read-only, while Position can
    // be written.
    u.Class(SB::StaticClass());
    u.Method<SB, &SB::Assign>(QStringLiteral("Assign"));
    u.Read<SB, &TControlScrollBar_Read_Kind>(QStringLiteral("Kind"));
    u.Read<SB, &SB::ScrollPos>(QStringLiteral("ScrollPos"));
    u.Read<SB, &SB::Margin>(QStringLiteral("Margin"));
    u.Write<SB, &SB::SetMargin>(QStringLiteral("Margin"));
    u.Read<SB, &SB::Increment>(QStringLiteral("Increment"));
    u.Write<SB, &SB::SetIncrement>(QStringLiteral("Increment"));
    u.Read<SB, &SB::Range>(QStringLiteral("Range"));
    u.Write<SB, &SB::SetRange>(QStringLiteral("Range"));
    u.Read<SB, &SB::Position>(QStringLiteral("Position"));
    u.Write<SB, &SB::SetPosition>(QStringLiteral("Position"));
    u.Read<SB, &SB::Tracking>(QStringLiteral("Tracking"));
    u.Write<SB, &SB::SetTracking>(QStringLiteral("Tracking"));
    u.Read<SB, &SB::Visible>(QStringLiteral("Visible"));
    u.Write<SB, &SB::SetVisible>(QStringLiteral("Visible"));

    // TScrollingWinControl
    using SW = TScrollingWinControl;
    u.Class(SW::StaticClass());
    u.Constructor<SW, TComponent *>();
    u.Method<SW, &SW::DisableAutoRange>(QStringLiteral("DisableAutoRange"));
    u.Method<SW, &SW::EnableAutoRange>(QStringLiteral("EnableAutoRange"));
    u.Method<SW, &SW::ScrollInView>(QStringLiteral("ScrollInView"));
    u.Read<SW, &SW::HorzScrollBar>(QStringLiteral("HorzScrollBar"));
    u.Write<SW, &SW::SetHorzScrollBar>(QStringLiteral("HorzScrollBar"));
    u.Read<SW, &SW::VertScrollBar>(QStringLiteral("VertScrollBar"));
    u.Write<SW, &SW::SetVertScrollBar>(QStringLiteral("VertScrollBar"));

    ShortConsts(u, {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"});

    // TScrollBox
    u.Class(TScrollBox::StaticClass());
    u.Constructor<TScrollBox, TComponent *>();
    u.Read<TScrollBox, &TScrollBox::BorderStyle>(QStringLiteral("BorderStyle"));
    u.Write<TScrollBox, &TScrollBox::SetBorderStyle>(QStringLiteral("BorderStyle"));

    ShortConsts(u, {u"wsNormal", u"wsMinimized", u"wsMaximized"});
    // The fs prefix covers two lists in this unit, form styles here and form states further down.
    // Each starts again at 0, so fsNormal and fsCreating are the same number, and which one is
    // meant depends on where the script uses it.
    ShortConsts(u, {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"});
    ShortConsts(u, {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"});
    // The po names are likewise two lists, positions here and print scales on the next line, with
    // poDesigned and poNone both 0. Merging them into one call would renumber the second.
    ShortConsts(u, {u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly", u"poScreenCenter"});
    ShortConsts(u, {u"poNone", u"poProportional", u"poPrintToFit"});
    ShortConsts(u, {u"saIgnore", u"saRestore", u"saMinimize", u"saMaximize"});
    ShortConsts(u, {u"tbHorizontal", u"tbVertical"});
    // The close-action conversion at the top accepts caNone to caMinimize, so this order has to
    // keep those two names at the ends.
    ShortConsts(u, {u"caNone", u"caHide", u"caFree", u"caMinimize"});
    ShortConsts(u, {u"fsCreating", u"fsVisible", u"fsShowing", u"fsModal", u"fsCreatedMDIChild", u"fsActivated"});

    // TCustomForm
    using CF = TCustomForm;
    // Registered without a constructor; scripts create forms through TForm below.
    u.Class(CF::StaticClass());
    u.Method<CF, &CF::Close>(QStringLiteral("Close"));
    u.Method<CF, &CF::CloseQuery>(QStringLiteral("CloseQuery"));
    u.Method<CF, &CF::DefocusControl>(QStringLiteral("DefocusControl"));
    u.Method<CF, &CF::FocusControl>(QStringLiteral("FocusControl"));
    // Uses the wrapper instead of the member directly, so that the new bitmap is handed over to
    // the script.
    u.Method<CF, &TCustomForm_GetFormImage>(QStringLiteral("GetFormImage"));
    u.Method<CF, &CF::Hide>(QStringLiteral("Hide"));
    u.Method<CF, &CF::Print>(QStringLiteral("Print"));
    u.Method<CF, &CF::Release>(QStringLiteral("Release"));
    u.Method<CF, &CF::SendCancelMode>(QStringLiteral("SendCancelMode"));
    u.Method<CF, &CF::SetFocus>(QStringLiteral("SetFocus"));
    u.Method<CF, &CF::SetFocusedControl>(QStringLiteral("SetFocusedControl"));
    u.Method<CF, &CF::Show>(QStringLiteral("Show"));
    u.Method<CF, &CF::ShowModal>(QStringLiteral("ShowModal"));
    u.Read<CF, &CF::Active>(QStringLiteral("Active"));
    u.Read<CF, &CF::ActiveControl>(QStringLiteral("ActiveControl"));
    u.Write<CF, &TCustomForm_Write_ActiveControl>(QStringLiteral("ActiveControl"));
    u.Read<CF, &CF::ActiveOleControl>(QStringLiteral("ActiveOleControl"));
    u.Write<CF, &CF::SetActiveOleControl>(QStringLiteral("ActiveOleControl"));
    u.Read<CF, &CF::Canvas>(QStringLiteral("Canvas"));
    u.Read<CF, &CF::DropTarget>(QStringLiteral("DropTarget"));
    u.Write<CF, &CF::SetDropTarget>(QStringLiteral("DropTarget"));
    u.Read<CF, &CF::HelpFile>(QStringLiteral("HelpFile"));
    u.Write<CF, &CF::SetHelpFile>(QStringLiteral("HelpFile"));
    u.Read<CF, &CF::KeyPreview>(QStringLiteral("KeyPreview"));
    u.Write<CF, &CF::SetKeyPreview>(QStringLiteral("KeyPreview"));
    u.Read<CF, &CF::Menu>(QStringLiteral("Menu"));
    u.Write<CF, &TCustomForm_Write_Menu>(QStringLiteral("Menu"));
    u.Read<CF, &CF::ModalResult>(QStringLiteral("ModalResult"));
    u.Write<CF, &CF::SetModalResult>(QStringLiteral("ModalResult"));
    u.Read<CF, &TCustomForm_Read_WindowState>(QStringLiteral("WindowState"));
    u.Write<CF, &TCustomForm_Write_WindowState>(QStringLiteral("WindowState"));

    // TForm
    u.Class(TForm::StaticClass());
    u.Constructor<TForm, TComponent *>();
    // CreateNew is bound to the same C++ constructor as the entry above, so both names do the same
    // thing. TDataModule follows this pattern.
    u.Constructor<TForm, TComponent *>(QStringLiteral("CreateNew"));
    u.Method<TForm, &TForm::ArrangeIcons>(QStringLiteral("ArrangeIcons"));
    u.Method<TForm, &TForm::Cascade>(QStringLiteral("Cascade"));
    u.Method<TForm, &TForm::Next>(QStringLiteral("Next"));
    u.Method<TForm, &TForm::Previous>(QStringLiteral("Previous"));
    u.Method<TForm, &TForm::Tile>(QStringLiteral("Tile"));

    // TDataModule
    u.Class(TDataModule::StaticClass());
    u.Constructor<TDataModule, TComponent *>();
    u.Constructor<TDataModule, TComponent *>(QStringLiteral("CreateNew"));

    // TScreen
    using SC = TScreen;
    u.Class(SC::StaticClass());
    // This lets a script construct a screen object of its own. The one that describes the running
    // program is returned by the Screen function.
    u.Constructor<SC, TComponent *>();
    u.Read<SC, &SC::ActiveControl>(QStringLiteral("ActiveControl"));
    u.Read<SC, &SC::ActiveCustomForm>(QStringLiteral("ActiveCustomForm"));
    u.Read<SC, &SC::ActiveForm>(QStringLiteral("ActiveForm"));
    u.Read<SC, &SC::CustomFormCount>(QStringLiteral("CustomFormCount"));
    u.Method<SC, &SC::CustomForms>(QStringLiteral("CustomForms"));
    u.Read<SC, &TScreen_Read_Cursor>(QStringLiteral("Cursor"));
    u.Write<SC, &TScreen_Write_Cursor>(QStringLiteral("Cursor"));
    // Reading takes the index as a method argument, while writing needs a separate setter under
    // the same name, registered just below.
    u.Method<SC, &SC::Cursors>(QStringLiteral("Cursors"));
    // A plain setter taking the index as its one argument.
    u.Set(SC::StaticClass(), QStringLiteral("Cursors"), &SetterWrapper<SC, &TScreen_Write_Cursors>, 1);
    u.Method<SC, &SC::DataModules>(QStringLiteral("DataModules"));
    u.Read<SC, &SC::DataModuleCount>(QStringLiteral("DataModuleCount"));
    u.Read<SC, &SC::IconFont>(QStringLiteral("IconFont"));
    u.Write<SC, &SC::SetIconFont>(QStringLiteral("IconFont"));
    u.Read<SC, &SC::Fonts>(QStringLiteral("Fonts"));
    u.Read<SC, &SC::FormCount>(QStringLiteral("FormCount"));
    // Registered as an indexed property, whereas CustomForms and DataModules are registered as
    // methods that take the index.
    u.IndexedRead<SC, &SC::Forms>(QStringLiteral("Forms"));
    u.Read<SC, &SC::Imes>(QStringLiteral("Imes"));
    u.Read<SC, &NoImeName>(QStringLiteral("DefaultIme"));
    u.Read<SC, &NoKbLayout>(QStringLiteral("DefaultKbLayout"));
    u.Read<SC, &SC::Height>(QStringLiteral("Height"));
    u.Read<SC, &SC::PixelsPerInch>(QStringLiteral("PixelsPerInch"));
    u.Read<SC, &SC::Width>(QStringLiteral("Width"));

    ShortConsts(u, {u"tmShow", u"tmHide"});

    // TApplication
    using AP = TApplication;
    const TClass app = AP::StaticClass();
    u.Class(app);
    u.Constructor<AP, TComponent *>();
    u.Method<AP, &AP::BringToFront>(QStringLiteral("BringToFront"));
    u.Method<AP, &AP::ControlDestroyed>(QStringLiteral("ControlDestroyed"));
    u.Method<AP, &AP::CancelHint>(QStringLiteral("CancelHint"));
    // The class is passed explicitly because Get has no template argument to take it from. The
    // second type is marked with varVarFlag, which declares the parameter as var;
    // TApplication_CreateForm relies on this when it stores the new object there.
    u.Get(app, QStringLiteral("CreateForm"), &TApplication_CreateForm, 2, TTypeArray{VarType(0), varVarFlag});
    u.Get(app, QStringLiteral("HandleException"), &TApplication_HandleException, 1);
    u.Method<AP, &AP::HandleMessage>(QStringLiteral("HandleMessage"));
    u.Method<AP, &AP::HelpCommand>(QStringLiteral("HelpCommand"));
    u.Method<AP, &AP::HelpContext>(QStringLiteral("HelpContext"));
    u.Method<AP, &AP::HelpJump>(QStringLiteral("HelpJump"));
    u.Method<AP, &AP::HideHint>(QStringLiteral("HideHint"));
    u.Method<AP, &AP::Initialize>(QStringLiteral("Initialize"));
    u.Method<AP, &AP::MessageBox>(QStringLiteral("MessageBox"));
    u.Method<AP, &AP::Minimize>(QStringLiteral("Minimize"));
    u.Method<AP, &AP::NormalizeAllTopMosts>(QStringLiteral("NormalizeAllTopMosts"));
    u.Method<AP, &AP::NormalizeTopMosts>(QStringLiteral("NormalizeTopMosts"));
    u.Method<AP, &AP::ProcessMessages>(QStringLiteral("ProcessMessages"));
    u.Method<AP, &AP::Restore>(QStringLiteral("Restore"));
    u.Method<AP, &AP::RestoreTopMosts>(QStringLiteral("RestoreTopMosts"));
    u.Method<AP, &AP::Run>(QStringLiteral("Run"));
    u.Method<AP, &TApplication_ShowException>(QStringLiteral("ShowException"));
    u.Method<AP, &AP::Terminate>(QStringLiteral("Terminate"));
    u.Read<AP, &AP::Active>(QStringLiteral("Active"));
    u.Read<AP, &AP::CurrentHelpFile>(QStringLiteral("CurrentHelpFile"));
    u.Read<AP, &AP::DialogHandle>(QStringLiteral("DialogHandle"));
    u.Write<AP, &TApplication_Write_DialogHandle>(QStringLiteral("DialogHandle"));
    u.Read<AP, &AP::ExeName>(QStringLiteral("ExeName"));
    u.Read<AP, &AP::Handle>(QStringLiteral("Handle"));
    u.Write<AP, &TApplication_Write_Handle>(QStringLiteral("Handle"));
    u.Read<AP, &AP::HelpFile>(QStringLiteral("HelpFile"));
    u.Write<AP, &AP::SetHelpFile>(QStringLiteral("HelpFile"));
    u.Read<AP, &AP::Hint>(QStringLiteral("Hint"));
    u.Write<AP, &AP::SetHint>(QStringLiteral("Hint"));
    u.Read<AP, &TApplication_Read_HintColor>(QStringLiteral("HintColor"));
    u.Write<AP, &TApplication_Write_HintColor>(QStringLiteral("HintColor"));
    u.Read<AP, &AP::HintPause>(QStringLiteral("HintPause"));
    u.Write<AP, &AP::SetHintPause>(QStringLiteral("HintPause"));
    u.Read<AP, &AP::HintShortPause>(QStringLiteral("HintShortPause"));
    u.Write<AP, &AP::SetHintShortPause>(QStringLiteral("HintShortPause"));
    u.Read<AP, &AP::HintHidePause>(QStringLiteral("HintHidePause"));
    u.Write<AP, &AP::SetHintHidePause>(QStringLiteral("HintHidePause"));
    u.Read<AP, &AP::Icon>(QStringLiteral("Icon"));
    u.Write<AP, &AP::SetIcon>(QStringLiteral("Icon"));
    u.Read<AP, &AP::MainForm>(QStringLiteral("MainForm"));
    u.Read<AP, &AP::ShowHint>(QStringLiteral("ShowHint"));
    u.Write<AP, &AP::SetShowHint>(QStringLiteral("ShowHint"));
    u.Read<AP, &AP::ShowMainForm>(QStringLiteral("ShowMainForm"));
    u.Write<AP, &AP::SetShowMainForm>(QStringLiteral("ShowMainForm"));
    u.Read<AP, &AP::Terminated>(QStringLiteral("Terminated"));
    u.Read<AP, &AP::Title>(QStringLiteral("Title"));
    u.Write<AP, &AP::SetTitle>(QStringLiteral("Title"));
    u.Read<AP, &AP::UpdateFormatSettings>(QStringLiteral("UpdateFormatSettings"));
    u.Write<AP, &AP::SetUpdateFormatSettings>(QStringLiteral("UpdateFormatSettings"));
    u.Read<AP, &AP::UpdateMetricSettings>(QStringLiteral("UpdateMetricSettings"));
    u.Write<AP, &AP::SetUpdateMetricSettings>(QStringLiteral("UpdateMetricSettings"));

    u.Func<&Interpreter_Application>(QStringLiteral("Application"));
    u.Func<&Interpreter_Screen>(QStringLiteral("Screen"));
    u.Func<&Interpreter_GetParentForm>(QStringLiteral("GetParentForm"));
    u.Func<&Interpreter_ValidParentForm>(QStringLiteral("ValidParentForm"));
    // The functions registered through Function work on the raw argument list, so their argument
    // counts are stated by hand and must agree with the highest index each one reads.
    u.Function(QStringLiteral("DisableTaskWindows"), &Interpreter_DisableTaskWindows, 1);
    u.Function(QStringLiteral("EnableTaskWindows"), &Interpreter_EnableTaskWindows, 1);
    u.Func<&Interpreter_IsAccel>(QStringLiteral("IsAccel"));
    u.Function(QStringLiteral("KeysToShiftState"), &Interpreter_KeysToShiftState, 1);
    u.Function(QStringLiteral("KeyDataToShiftState"), &Interpreter_KeyDataToShiftState, 1);
    u.Func<&Interpreter_ForegroundTask>(QStringLiteral("ForegroundTask"));

    // Each event type name is tied to the common factory and to its own static function. The name
    // is the key, so it has to be spelled exactly as the event type, and the function must have
    // that event's parameters.
    u.Handler(QStringLiteral("TCloseEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::CloseEvent));
    u.Handler(QStringLiteral("TCloseQueryEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::CloseQueryEvent));
    u.Handler(QStringLiteral("TExceptionEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::ExceptionEvent));
    u.Handler(QStringLiteral("TIdleEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::IdleEvent));
    u.Handler(QStringLiteral("TShowHintEvent"), &TInterpreterFormsEvent::Create,
              EventCode(&TInterpreterFormsEvent::ShowHintEvent));

    // Components read from a stream may name this class.
    RegisterClasses({TScrollBox::StaticClass()});
}

const TUnitSource FormsSource{u"Forms", &BuildFormsUnit};

const TUnit &FormsUnit()
{
    // Built on the first call and returned by reference afterwards, so callers share one unit and
    // must not keep it as their own to destroy.
    static const TUnit unit(FormsSource);
    return unit;
}

} // namespace DQBind

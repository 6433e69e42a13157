// Unit "Dialogs": the common dialogs (open, save, colour, font, printer
// setup, print, find, replace), message boxes and input boxes, and the
// constants of their options, kinds, buttons and modal results. Showing
// anything goes through the installed window layer (FormsClasses.h); a run
// without one fails with an error rather than waiting on a box.
#include "platform/core/SysUtils.h"
#include "report/bindings/FormsClasses.h"
#include "report/bindings/Units.h"

using namespace DQForms;

// The enumerations scripts write are checked against their values.
template <>
struct DQBind::TEnumRange<TFileEditStyle>
{
    // Low and High name the first and last enumerators. If the enumeration gains a value at either
    // end, the matching bound has to move with it, or scripts writing that value are refused.
    static constexpr int64_t Low = fsEdit;
    static constexpr int64_t High = fsComboBox;
};
template <>
struct DQBind::TEnumRange<TFontDialogDevice>
{
    // The span covers the three device constants registered below (fdScreen, fdPrinter, fdBoth)
    // and applies when a script assigns Device on the font dialog.
    static constexpr int64_t Low = fdScreen;
    static constexpr int64_t High = fdBoth;
};
template <>
struct DQBind::TEnumRange<TPrintRange>
{
    // Applies when a script assigns PrintRange on the print dialog. The bounds are the first and
    // last of the three pr constants registered below.
    static constexpr int64_t Low = prAllPages;
    static constexpr int64_t High = prPageNums;
};
template <>
struct DQBind::TEnumRange<TMsgDlgType>
{
    // Applies to the DlgType argument of CreateMessageDialog and the MessageDlg family, so
    // mtCustom has to stay the last kind for this upper bound to hold.
    static constexpr int64_t Low = mtWarning;
    static constexpr int64_t High = mtCustom;
};

namespace DQBind {

namespace {

// The colour is any 32-bit value.
int32_t TColorDialog_Read_Color(TColorDialog *D) { return int32_t(D->GetColor()); }
// The script's signed number is cast with no bounds test, so negative values reach SetColor too.
// This is why Color has wrappers instead of a TEnumRange like the enumerations above.
void TColorDialog_Write_Color(TColorDialog *D, int32_t V) { D->SetColor(TColor(V)); }

// Builds the message form and returns it without showing it. Unlike the functions below it makes
// no DQRequireFormsUi call of its own; the script decides when to show the form.
TForm *Interpreter_CreateMessageDialog(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    // The form is new on each call and gets no owner argument, so it goes through DQScriptCreated,
    // the same route the Forms unit uses for the bitmap of GetFormImage.
    return DQScriptCreated(static_cast<TForm *>(new TMessageForm(Msg, DlgType, Buttons)));
}

// All the message functions below end here, so a change in how boxes are shown needs to be made in
// this one place. The help context is accepted to keep the script signature and is not passed on.
int32_t Interpreter_MessageDlgPos(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t,
                                  int32_t X, int32_t Y)
{
    // DQRequireFormsUi runs before anything is shown, and the text it receives names what was
    // asked for. The empty QString fills the argument after the message, and the layer's result is
    // returned unchanged.
    return DQRequireFormsUi(QStringLiteral("A message box")).MessageDlg(Msg, QString(), DlgType, Buttons, X, Y);
}

int32_t Interpreter_MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx)
{
    // MessageDlg has no position parameters, so -1, -1 stands for "no place given". ShowMessage
    // sends the same pair, so both must change together if that convention does.
    return Interpreter_MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

// The help file name is dropped here and the help context one call later, so the result is that of
// MessageDlgPos with the same text, kind, buttons and position.
int32_t Interpreter_MessageDlgPosHelp(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                      int32_t HelpCtx, int32_t X, int32_t Y, const QString &)
{
    return Interpreter_MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, X, Y);
}

// A plain message is a message box of kind mtCustom with the OK button alone. The result is
// discarded because a single button leaves no choice to report to the script.
void Interpreter_ShowMessagePos(const QString &Msg, int32_t X, int32_t Y)
{
    Interpreter_MessageDlgPos(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0, X, Y);
}

void Interpreter_ShowMessage(const QString &Msg) { Interpreter_ShowMessagePos(Msg, -1, -1); }

// Takes the raw argument list because the number of values to format varies from call to call.
// Values[0] is the format and VarRecs(1) unpacks the array in the second argument: '%d of %d' with
// [2, 5] shows "2 of 5". Formatting comes first, so an error in it is raised before any box
// appears. The result Variant is left alone, as this is a procedure.
void Interpreter_ShowMessageFmt(Variant &, TInterpreterArgs &Args)
{
    Interpreter_ShowMessage(Format(VarToStr(Args.Values[0]), Args.VarRecs(1)));
}

// Value works both ways: it holds the starting text on entry and is passed by reference to the
// layer, which can replace it. The return value tells the caller whether to use that text.
bool Interpreter_InputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    return DQRequireFormsUi(QStringLiteral("An input box")).InputQuery(Caption, Prompt, Value);
}

QString Interpreter_InputBox(const QString &Caption, const QString &Prompt, const QString &Default)
{
    // A copy is needed because InputQuery writes into its argument, while the original default
    // must survive for the refused case.
    QString text = Default;
    // On refusal the default is returned, whatever the layer left in the copy. With default "10"
    // and "25" typed, accepting gives "25" and refusing gives "10". Accepting "10" unchanged looks
    // the same as refusing, so a script that must tell them apart needs InputQuery.
    if (!Interpreter_InputQuery(Caption, Prompt, text))
        return Default;
    return text;
}

// Registers what the open, save, colour, font, printer setup and print dialogs share. D needs a
// StaticClass, a constructor taking the owning component and an Execute method whose address can
// be taken as &D::Execute; otherwise the instantiation does not compile.
template <class D>
void DialogClass(TUnit &u)
{
    u.Class(D::StaticClass());
    u.Constructor<D, TComponent *>();
    u.Method<D, &D::Execute>(QStringLiteral("Execute"));
}

} // namespace

// Runs through the classes first, then the constants, then the functions, and ends by registering
// the dialog classes for streaming. DialogsSource carries the address of this function, and
// DialogsUnit constructs its unit from that.
static void BuildDialogsUnit(TUnit &u)
{
    // Scripts may name the unit in their uses clause.
    u.ExtUnit(QStringLiteral("Dialogs"));

    // TCommonDialog
    using CD = TCommonDialog;
    // No constructor is registered for this class, unlike the concrete dialogs below; it supplies
    // the properties Handle, Ctl3D and HelpContext. Handle has a getter and no setter, so it is
    // read-only to scripts.
    u.Class(CD::StaticClass());
    u.Read<CD, &CD::Handle>(QStringLiteral("Handle"));
    u.Read<CD, &CD::Ctl3D>(QStringLiteral("Ctl3D"));
    u.Write<CD, &CD::SetCtl3D>(QStringLiteral("Ctl3D"));
    u.Read<CD, &CD::HelpContext>(QStringLiteral("HelpContext"));
    u.Write<CD, &CD::SetHelpContext>(QStringLiteral("HelpContext"));

    // TOpenDialog
    using OD = TOpenDialog;
    DialogClass<OD>(u);
    u.Read<OD, &OD::FileEditStyle>(QStringLiteral("FileEditStyle"));
    u.Write<OD, &OD::SetFileEditStyle>(QStringLiteral("FileEditStyle"));
    // There is no matching Write: a script can use the list it gets but cannot assign another one
    // to the property.
    u.Read<OD, &OD::Files>(QStringLiteral("Files"));
    u.Read<OD, &OD::HistoryList>(QStringLiteral("HistoryList"));
    u.Write<OD, &OD::SetHistoryList>(QStringLiteral("HistoryList"));
    u.Read<OD, &OD::GetDefaultExt>(QStringLiteral("DefaultExt"));
    u.Write<OD, &OD::SetDefaultExt>(QStringLiteral("DefaultExt"));
    u.Read<OD, &OD::GetFileName>(QStringLiteral("FileName"));
    u.Write<OD, &OD::SetFileName>(QStringLiteral("FileName"));
    u.Read<OD, &OD::GetFilter>(QStringLiteral("Filter"));
    u.Write<OD, &OD::SetFilter>(QStringLiteral("Filter"));
    u.Read<OD, &OD::GetFilterIndex>(QStringLiteral("FilterIndex"));
    u.Write<OD, &OD::SetFilterIndex>(QStringLiteral("FilterIndex"));
    u.Read<OD, &OD::GetInitialDir>(QStringLiteral("InitialDir"));
    u.Write<OD, &OD::SetInitialDir>(QStringLiteral("InitialDir"));
    u.Read<OD, &OD::GetOptions>(QStringLiteral("Options"));
    u.Write<OD, &OD::SetOptions>(QStringLiteral("Options"));
    u.Read<OD, &OD::GetTitle>(QStringLiteral("Title"));
    u.Write<OD, &OD::SetTitle>(QStringLiteral("Title"));

    // The class, constructor and Execute are all that is registered under the save dialog itself;
    // it lists no properties of its own here.
    DialogClass<TSaveDialog>(u);

    // TColorDialog
    using CO = TColorDialog;
    DialogClass<CO>(u);
    // Color goes through the two free wrappers so that scripts see a plain 32-bit integer, not the
    // TColor type of the C++ accessors.
    u.Read<CO, &TColorDialog_Read_Color>(QStringLiteral("Color"));
    u.Write<CO, &TColorDialog_Write_Color>(QStringLiteral("Color"));
    u.Read<CO, &CO::CustomColors>(QStringLiteral("CustomColors"));
    u.Write<CO, &CO::SetCustomColors>(QStringLiteral("CustomColors"));
    u.Read<CO, &CO::GetOptions>(QStringLiteral("Options"));
    u.Write<CO, &CO::SetOptions>(QStringLiteral("Options"));

    // TFontDialog
    using FD = TFontDialog;
    DialogClass<FD>(u);
    u.Read<FD, &FD::Font>(QStringLiteral("Font"));
    u.Write<FD, &FD::SetFont>(QStringLiteral("Font"));
    u.Read<FD, &FD::GetDevice>(QStringLiteral("Device"));
    u.Write<FD, &FD::SetDevice>(QStringLiteral("Device"));
    u.Read<FD, &FD::GetMinFontSize>(QStringLiteral("MinFontSize"));
    u.Write<FD, &FD::SetMinFontSize>(QStringLiteral("MinFontSize"));
    u.Read<FD, &FD::GetMaxFontSize>(QStringLiteral("MaxFontSize"));
    u.Write<FD, &FD::SetMaxFontSize>(QStringLiteral("MaxFontSize"));
    u.Read<FD, &FD::GetOptions>(QStringLiteral("Options"));
    u.Write<FD, &FD::SetOptions>(QStringLiteral("Options"));

    DialogClass<TPrinterSetupDialog>(u);

    // TPrintDialog
    using PD = TPrintDialog;
    DialogClass<PD>(u);
    u.Read<PD, &PD::GetCollate>(QStringLiteral("Collate"));
    u.Write<PD, &PD::SetCollate>(QStringLiteral("Collate"));
    u.Read<PD, &PD::GetCopies>(QStringLiteral("Copies"));
    u.Write<PD, &PD::SetCopies>(QStringLiteral("Copies"));
    u.Read<PD, &PD::GetFromPage>(QStringLiteral("FromPage"));
    u.Write<PD, &PD::SetFromPage>(QStringLiteral("FromPage"));
    u.Read<PD, &PD::GetMinPage>(QStringLiteral("MinPage"));
    u.Write<PD, &PD::SetMinPage>(QStringLiteral("MinPage"));
    u.Read<PD, &PD::GetMaxPage>(QStringLiteral("MaxPage"));
    u.Write<PD, &PD::SetMaxPage>(QStringLiteral("MaxPage"));
    u.Read<PD, &PD::GetOptions>(QStringLiteral("Options"));
    u.Write<PD, &PD::SetOptions>(QStringLiteral("Options"));
    u.Read<PD, &PD::GetPrintToFile>(QStringLiteral("PrintToFile"));
    u.Write<PD, &PD::SetPrintToFile>(QStringLiteral("PrintToFile"));
    // The setter's parameter is an enumeration, so a script's number is checked against the
    // TPrintRange bounds above on its way in. The page numbers around it are registered without
    // such a range.
    u.Read<PD, &PD::GetPrintRange>(QStringLiteral("PrintRange"));
    u.Write<PD, &PD::SetPrintRange>(QStringLiteral("PrintRange"));
    u.Read<PD, &PD::GetToPage>(QStringLiteral("ToPage"));
    u.Write<PD, &PD::SetToPage>(QStringLiteral("ToPage"));

    // TFindDialog
    using FI = TFindDialog;
    // Written out instead of using DialogClass because CloseDialog is registered along with the
    // shared three entries.
    u.Class(FI::StaticClass());
    u.Constructor<FI, TComponent *>();
    u.Method<FI, &FI::CloseDialog>(QStringLiteral("CloseDialog"));
    u.Method<FI, &FI::Execute>(QStringLiteral("Execute"));
    u.Read<FI, &FI::GetLeft>(QStringLiteral("Left"));
    u.Write<FI, &FI::SetLeft>(QStringLiteral("Left"));
    u.Read<FI, &FI::GetPosition>(QStringLiteral("Position"));
    u.Write<FI, &FI::SetPosition>(QStringLiteral("Position"));
    u.Read<FI, &FI::GetTop>(QStringLiteral("Top"));
    u.Write<FI, &FI::SetTop>(QStringLiteral("Top"));
    u.Read<FI, &FI::GetFindText>(QStringLiteral("FindText"));
    u.Write<FI, &FI::SetFindText>(QStringLiteral("FindText"));
    u.Read<FI, &FI::GetOptions>(QStringLiteral("Options"));
    u.Write<FI, &FI::SetOptions>(QStringLiteral("Options"));

    // TReplaceDialog
    u.Class(TReplaceDialog::StaticClass());
    // ReplaceText is the one property added here. Execute and CloseDialog are registered on the
    // find dialog and not repeated.
    u.Constructor<TReplaceDialog, TComponent *>();
    u.Read<TReplaceDialog, &TReplaceDialog::GetReplaceText>(QStringLiteral("ReplaceText"));
    u.Write<TReplaceDialog, &TReplaceDialog::SetReplaceText>(QStringLiteral("ReplaceText"));

    // Each name is paired with the enumerator itself, so the script value follows the header even
    // if the enumeration is reordered. The ShortConsts lists of the Forms unit work differently:
    // there the position in the list gives the value.
    AddConsts(u, {{u"ofReadOnly", ofReadOnly}, {u"ofOverwritePrompt", ofOverwritePrompt},
                  {u"ofHideReadOnly", ofHideReadOnly}, {u"ofNoChangeDir", ofNoChangeDir},
                  {u"ofShowHelp", ofShowHelp}, {u"ofNoValidate", ofNoValidate},
                  {u"ofAllowMultiSelect", ofAllowMultiSelect}, {u"ofExtensionDifferent", ofExtensionDifferent},
                  {u"ofPathMustExist", ofPathMustExist}, {u"ofFileMustExist", ofFileMustExist},
                  {u"ofCreatePrompt", ofCreatePrompt}, {u"ofShareAware", ofShareAware},
                  {u"ofNoReadOnlyReturn", ofNoReadOnlyReturn}, {u"ofNoTestFileCreate", ofNoTestFileCreate},
                  {u"ofNoNetworkButton", ofNoNetworkButton}, {u"ofNoLongNames", ofNoLongNames},
                  {u"ofOldStyleDialog", ofOldStyleDialog}, {u"ofNoDereferenceLinks", ofNoDereferenceLinks}});
    AddConsts(u, {{u"fsEdit", fsEdit}, {u"fsComboBox", fsComboBox}});
    AddConsts(u, {{u"cdFullOpen", cdFullOpen}, {u"cdPreventFullOpen", cdPreventFullOpen},
                  {u"cdShowHelp", cdShowHelp}, {u"cdSolidColor", cdSolidColor}, {u"cdAnyColor", cdAnyColor}});
    AddConsts(u, {{u"fdAnsiOnly", fdAnsiOnly}, {u"fdTrueTypeOnly", fdTrueTypeOnly}, {u"fdEffects", fdEffects},
                  {u"fdFixedPitchOnly", fdFixedPitchOnly}, {u"fdForceFontExist", fdForceFontExist},
                  {u"fdNoFaceSel", fdNoFaceSel}, {u"fdNoOEMFonts", fdNoOEMFonts},
                  {u"fdNoSimulations", fdNoSimulations}, {u"fdNoSizeSel", fdNoSizeSel},
                  {u"fdNoStyleSel", fdNoStyleSel}, {u"fdNoVectorFonts", fdNoVectorFonts},
                  {u"fdShowHelp", fdShowHelp}, {u"fdWysiwyg", fdWysiwyg}, {u"fdLimitSize", fdLimitSize},
                  {u"fdScalableOnly", fdScalableOnly}, {u"fdApplyButton", fdApplyButton}});
    AddConsts(u, {{u"fdScreen", fdScreen}, {u"fdPrinter", fdPrinter}, {u"fdBoth", fdBoth}});
    AddConsts(u, {{u"prAllPages", prAllPages}, {u"prSelection", prSelection}, {u"prPageNums", prPageNums}});
    // The po prefix also serves the form position and print scale constants of the Forms unit, and
    // poPrintToFile here is close to poPrintToFit there. Keep the names distinct when adding to
    // either.
    AddConsts(u, {{u"poPrintToFile", poPrintToFile}, {u"poPageNums", poPageNums}, {u"poSelection", poSelection},
                  {u"poWarning", poWarning}, {u"poHelp", poHelp}, {u"poDisablePrintToFile", poDisablePrintToFile}});
    AddConsts(u, {{u"frDown", frDown}, {u"frFindNext", frFindNext}, {u"frHideMatchCase", frHideMatchCase},
                  {u"frHideWholeWord", frHideWholeWord}, {u"frHideUpDown", frHideUpDown},
                  {u"frMatchCase", frMatchCase}, {u"frDisableMatchCase", frDisableMatchCase},
                  {u"frDisableUpDown", frDisableUpDown}, {u"frDisableWholeWord", frDisableWholeWord},
                  {u"frReplace", frReplace}, {u"frReplaceAll", frReplaceAll}, {u"frWholeWord", frWholeWord},
                  {u"frShowHelp", frShowHelp}});
    AddConsts(u, {{u"mtWarning", mtWarning}, {u"mtError", mtError}, {u"mtInformation", mtInformation},
                  {u"mtConfirmation", mtConfirmation}, {u"mtCustom", mtCustom}});
    // The mb names go into the Buttons set a script passes in, while the mr names below are modal
    // results. They are separate enumerations: mbHelp has no mr partner, and mrNone has no mb
    // partner.
    AddConsts(u, {{u"mbYes", mbYes}, {u"mbNo", mbNo}, {u"mbOK", mbOK}, {u"mbCancel", mbCancel},
                  {u"mbAbort", mbAbort}, {u"mbRetry", mbRetry}, {u"mbIgnore", mbIgnore}, {u"mbAll", mbAll},
                  {u"mbNoToAll", mbNoToAll}, {u"mbYesToAll", mbYesToAll}, {u"mbHelp", mbHelp}});
    AddConsts(u, {{u"mrNone", mrNone}, {u"mrOk", mrOk}, {u"mrCancel", mrCancel}, {u"mrAbort", mrAbort},
                  {u"mrRetry", mrRetry}, {u"mrIgnore", mrIgnore}, {u"mrYes", mrYes}, {u"mrNo", mrNo},
                  {u"mrAll", mrAll}, {u"mrNoToAll", mrNoToAll}, {u"mrYesToAll", mrYesToAll}});

    // Func receives the C++ function as a template argument, so the parameter and result types
    // come from its signature. Changing a signature above therefore changes what scripts must
    // pass.
    u.Func<&Interpreter_CreateMessageDialog>(QStringLiteral("CreateMessageDialog"));
    u.Func<&Interpreter_MessageDlg>(QStringLiteral("MessageDlg"));
    u.Func<&Interpreter_MessageDlgPos>(QStringLiteral("MessageDlgPos"));
    u.Func<&Interpreter_MessageDlgPosHelp>(QStringLiteral("MessageDlgPosHelp"));
    u.Func<&Interpreter_ShowMessage>(QStringLiteral("ShowMessage"));
    // The raw form carries no parameter types to deduce from, so the count is given by hand: 2,
    // for the format and the array of values.
    u.Function(QStringLiteral("ShowMessageFmt"), &Interpreter_ShowMessageFmt, 2);
    u.Func<&Interpreter_ShowMessagePos>(QStringLiteral("ShowMessagePos"));
    u.Func<&Interpreter_InputBox>(QStringLiteral("InputBox"));
    u.Func<&Interpreter_InputQuery>(QStringLiteral("InputQuery"));

    // Stored forms and components may name these classes.
    RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TFontDialog::StaticClass(),
                     TColorDialog::StaticClass(), TPrintDialog::StaticClass(),
                     TPrinterSetupDialog::StaticClass(), TFindDialog::StaticClass(),
                     TReplaceDialog::StaticClass()});
}

const TUnitSource DialogsSource{u"Dialogs", &BuildDialogsUnit};

const TUnit &DialogsUnit()
{
    // Constructed on the first call and shared by later ones; the language makes this
    // initialisation happen once even with several threads. If construction throws, the next call
    // tries again.
    static const TUnit unit(DialogsSource);
    return unit;
}

} // namespace DQBind

/*
 * Builds the designer's text, frame, alignment and size bars and links them to the page editor. On
 * the text and frame bars a user action calls Apply, which collects the whole bar with FillState,
 * hands it to the editor with the command and then informs the session. Reflect goes the other way
 * and shows the selection's values, with FUpdating set so that changing a control does not format
 * the objects. The alignment and size bars keep no values: their buttons act directly on the
 * selection, and Reflect only enables or disables them. TDQFormatToolbars creates the four bars
 * and docks them in the main window.
 */
#include "report/designerui/FormatToolbars.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>

#include "platform/core/Resources.h"
#include "platform/core/StringTable.h"
#include "platform/widgets/FlatControls.h"
#include "platform/widgets/PopupButtons.h"
#include "platform/widgets/SpeedButton.h"
#include "report/designer/AlignCommands.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/FormatBars.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerGlyphs.h"
#include "report/designerui/FontComboBox.h"
#include "report/engine/DQReport.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"
#include "report/model/LibrarySettings.h"
#include "report/objeditui/ObjectEditors.h"

namespace {

// Buttons are 22 high and placed at 2, combo boxes are 21 high and placed at 3, so both end at 24
// and leave 2 pixels below.
constexpr int BarHeight = 26;

void Place(TDQDockableToolbar *Bar, QWidget *Control, int Top)
{
    Control->move(0, Top);
    Bar->AddControl(Control);
}

// A combo box's text that matches an entry (letter case ignored) selects it.
void SetComboText(QComboBox *Box, const QString &Text)
{
    // Changing the index replaces the edit text, and -1 empties it, so the text is written last.
    // Qt sends activated only for a user's choice, so filling a box this way does not run its
    // command.
    const int i = Box->findText(Text, Qt::MatchFixedString);
    if (i >= 0)
        Box->setCurrentIndex(i);
    else
        Box->setCurrentIndex(-1);
    Box->setEditText(i >= 0 ? Box->itemText(i) : Text);
}

} // namespace

// --- common ------------------------------------------------------------------------

TDQFormatBarBase::TDQFormatBarBase(TDQDesignSession *Session, QWidget *Parent)
    : TDQDockableToolbar(Parent), FSession(Session)
{
}

TDQReportPageEditor *TDQFormatBarBase::Editor() const
{
    // Null without a session, and also when the session's present page editor is of another kind.
    // Callers have to test for it.
    return FSession ? dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor()) : nullptr;
}

QWidget *TDQFormatBarBase::ControlOfCommand(TDQFormatCommand Command) const
{
    // Finds a control by the tag that AddTagged stored. The first control added wins, and a
    // command without a control gives null.
    for (QWidget *w : FTagged)
        if (w->property("tag").toInt() == int(Command))
            return w;
    return nullptr;
}

void TDQFormatBarBase::AddTagged(QWidget *Control, TDQFormatCommand Command)
{
    // Being in FTagged also means that the Reflect of the text and frame bars enables and disables
    // the control.
    Control->setProperty("tag", int(Command));
    FTagged << Control;
}

TDQSpeedButton *TDQFormatBarBase::Button(const QString &Name) const
{
    // Looks only at direct children. FillState and Reflect use the result without a null test, so
    // a button renamed in a constructor must be renamed there too.
    for (QObject *child : children())
        if (auto *b = dynamic_cast<TDQSpeedButton *>(child); b && b->objectName() == Name)
            return b;
    return nullptr;
}

QWidget *TDQFormatBarBase::ButtonWidget(const QString &Name) const { return Button(Name); }

bool TDQFormatBarBase::IsDown(const QString &Name) const
{
    const TDQSpeedButton *b = Button(Name);
    // An unknown name reads as not pressed.
    return b && b->Down();
}

TDQSpeedButton *TDQFormatBarBase::AddButton(const QString &Name, const QString &Glyph, int HintId,
                                            TDQFormatCommand Command, int Group, bool AllowAllUp)
{
    auto *b = new TDQToolbarButton(this);
    b->setObjectName(Name);
    b->SetFlat(true);
    b->SetGlyph(DQFormatGlyph(Glyph));
    b->SetNumGlyphs(1);
    b->setToolTip(DQLoadStr(HintId));
    b->setFixedSize(23, 22);
    // Group 0 leaves a plain push button. Bold, italic and underline each have a group to
    // themselves with AllowAllUp true, so each toggles; the four horizontal alignments share group
    // 4 with false, so one of them stays pressed.
    if (Group > 0) {
        b->SetGroupIndex(Group);
        b->SetAllowAllUp(AllowAllUp);
    }
    // With None the button gets neither a tag nor a click handler, and the caller has to supply
    // OnClick.
    if (Command != TDQFormatCommand::None) {
        b->SetTag(int(Command));
        AddTagged(b, Command);
        b->OnClick = [this, Command](TDQSpeedButton *) { Apply(Command); };
    }
    Place(this, b, 2);
    return b;
}

// The box must already be editable, because lineEdit() is null before that.
void TDQFormatBarBase::ApplyOnReturn(QComboBox *Box, TDQFormatCommand Command)
{
    // Return on a text that names an entry selects it and the box reports
    // that as its activation; only other texts are applied here, so that
    // one Return is one step.
    connect(Box->lineEdit(), &QLineEdit::returnPressed, this, [this, Box, Command] {
        if (Box->findText(Box->currentText().trimmed(), Qt::MatchFixedString) < 0)
            Apply(Command);
    });
}

void TDQFormatBarBase::AddSeparator()
{
    auto *sep = new TDQToolbarSep(this);
    sep->setFixedSize(8, 22);
    Place(this, sep, 2);
}

void TDQFormatBarBase::Apply(TDQFormatCommand Command)
{
    TDQReportPageEditor *editor = Editor();
    // Nothing is applied while Reflect is filling the controls, when no report page editor is at
    // hand, or when the page tab is not the active one.
    if (FUpdating || !editor || !FSession->PageTabActive())
        return;
    // The state holds everything the bar shows, and Command tells the editor which part is meant.
    // Fields the bar does not fill keep their defaults.
    TDQFormatState state;
    FillState(state);
    editor->Editor_DoClick(Command, state);
    // Comes last, so that the session sees the objects as the command left them.
    FSession->EnableControls();
}

// --- text bar ------------------------------------------------------------------------

QComboBox *TDQToolbarEdit::FontBox() const { return FcmbFont; }

TDQToolbarEdit::TDQToolbarEdit(TDQDesignSession *Session, QWidget *Parent) : TDQFormatBarBase(Session, Parent)
{
    setObjectName(QStringLiteral("Report_ToolbarEdit"));
    setWindowTitle(DQLoadStr(45082));
    // TrueType fonts of the screen; the report printer's fonts come in
    // when the box is set to list them.
    FcmbFont = new TDQFontComboBox(this, {dqfoTrueTypeOnly});
    FcmbFont->setObjectName(QStringLiteral("FcmbFont"));
    // The printer is looked up each time the list is built, not once here, so a report or printer
    // changed in between is respected. If the session, the report or the printer information is
    // missing, the device name is empty and no printer fonts are added.
    FcmbFont->SetFontSources(&DQScreenFontFaces, [this] {
        TDQReport *report = FSession ? FSession->Report() : nullptr;
        TDQPrinterInfo *info = report ? report->GetPrinter()->PrinterInfo() : nullptr;
        return DQPrinterFontFaces(info ? info->Device() : QString());
    });
    FcmbFont->setFixedSize(120, 21);
    AddTagged(FcmbFont, TDQFormatCommand::FontName);
    // The box's own OnChange is not used: typing a name that matches an entry selects it, but the
    // objects change only on a choice from the list or on Return.
    connect(FcmbFont, &QComboBox::activated, this, [this] { Apply(TDQFormatCommand::FontName); });
    ApplyOnReturn(FcmbFont, TDQFormatCommand::FontName);
    Place(this, FcmbFont, 3);

    // The list only offers common choices. Another size can be typed, and ApplyOnReturn sends it.
    FcmbFontSize = new TDQComboBox97(this);
    FcmbFontSize->setObjectName(QStringLiteral("FcmbFontSize"));
    FcmbFontSize->setEditable(true);
    FcmbFontSize->setInsertPolicy(QComboBox::NoInsert);
    FcmbFontSize->setMaxVisibleItems(12);
    FcmbFontSize->addItems(DQFontSizeList());
    FcmbFontSize->setFixedSize(50, 21);
    AddTagged(FcmbFontSize, TDQFormatCommand::FontSize);
    connect(FcmbFontSize, &QComboBox::activated, this, [this] { Apply(TDQFormatCommand::FontSize); });
    ApplyOnReturn(FcmbFontSize, TDQFormatCommand::FontSize);
    Place(this, FcmbFontSize, 3);
    AddSeparator();

    AddButton(QStringLiteral("btnFontBold"), QStringLiteral("Bold"), 45115, TDQFormatCommand::Bold, 1, true);
    AddButton(QStringLiteral("btnFontItalic"), QStringLiteral("Italic"), 45116, TDQFormatCommand::Italic, 2, true);
    AddButton(QStringLiteral("btnFontUnderline"), QStringLiteral("Underline"), 45117, TDQFormatCommand::Underline, 3,
              true);
    AddSeparator();

    FBtnFontColor = new TDQColorPickerButton(this);
    FBtnFontColor->setObjectName(QStringLiteral("FBtnFontColor"));
    FBtnFontColor->SetColorType(dqptFont);
    FBtnFontColor->SetFlat(true);
    FBtnFontColor->setToolTip(DQLoadStr(45208));
    FBtnFontColor->setFixedSize(32, 22);
    AddTagged(FBtnFontColor, TDQFormatCommand::FontColor);
    // Also called when Reflect sets the colour, if the button reports that; FUpdating then makes
    // Apply return at once.
    FBtnFontColor->OnColorChange = [this](TDQColorPickerButton *) { Apply(TDQFormatCommand::FontColor); };
    Place(this, FBtnFontColor, 2);
    AddSeparator();

    // The conditional-highlight editor on the top selected text object,
    // as one undo step; the button follows the font-format test.
    TDQSpeedButton *highlight =
        AddButton(QStringLiteral("FBtnHighlight"), QStringLiteral("Highlight"), 45119, TDQFormatCommand::None, 0,
                  false);
    // Added by hand, because AddButton lists only buttons with a command. Without this Reflect
    // would never disable the button.
    FTagged << highlight;
    highlight->OnClick = [this](TDQSpeedButton *) {
        TDQReportPageEditor *editor = Editor();
        // Without an editor or a suitable text object the click does nothing.
        TDQView *v = editor ? DQHighlightTarget(*editor) : nullptr;
        if (!v)
            return;
        // The callback returns true only when the dialog was closed with OK, which tells
        // EditObject whether the object was edited. The page is redrawn in either case.
        editor->EditObject(v, [this](TDQView *View) { return DQEditHighlight(View, this) == mrOk; });
        editor->Editor_RedrawPage();
    };
    AddSeparator();

    AddButton(QStringLiteral("btnHLeft"), QStringLiteral("HLeft"), 45107, TDQFormatCommand::AlignLeft, 4, false);
    AddButton(QStringLiteral("btnHCenter"), QStringLiteral("HCenter"), 45109, TDQFormatCommand::AlignCenter, 4,
              false);
    AddButton(QStringLiteral("btnHRight"), QStringLiteral("HRight"), 45108, TDQFormatCommand::AlignRight, 4, false);
    AddButton(QStringLiteral("btnHSpaceEqual"), QStringLiteral("HJustify"), 45114, TDQFormatCommand::AlignJustify, 4,
              false);
    AddSeparator();
    // Group 6 keeps the vertical alignments apart from the horizontal ones in group 4, so one
    // button of each stays pressed.
    AddButton(QStringLiteral("btnVTop"), QStringLiteral("VTop"), 45112, TDQFormatCommand::AlignTop, 6, false);
    AddButton(QStringLiteral("btnVCenter"), QStringLiteral("VCenter"), 45111, TDQFormatCommand::AlignMiddle, 6,
              false);
    AddButton(QStringLiteral("btnVBottom"), QStringLiteral("VBottom"), 45113, TDQFormatCommand::AlignBottom, 6,
              false);
    // Before any selection the boxes show what a new text object gets.
    const TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    SetComboText(FcmbFont, last.FontName.isEmpty() ? DQDefaultFontName() : last.FontName);
    SetComboText(FcmbFontSize, QString::number(last.FontSize > 0 ? last.FontSize : 10));
    // These groups do not allow all buttons up, so each starts with one pressed.
    Button(QStringLiteral("btnHLeft"))->SetDown(true);
    Button(QStringLiteral("btnVTop"))->SetDown(true);
    // Has to follow the last control, since the width is taken from the rightmost one.
    setFixedSize(GetRightMostControlPos() + 2, BarHeight);
}

void TDQToolbarEdit::FillState(TDQFormatState &S) const
{
    // Alignment is not collected, because the alignment command itself says which one is wanted.
    S.FontName = FcmbFont->currentText().trimmed();
    S.FontChosen = !S.FontName.isEmpty();
    // The return value tells whether the text is a usable size; the size itself is written to
    // S.FontSize.
    S.SizeChosen = DQFontSizeOfText(FcmbFontSize->currentText(), S.FontSize);
    S.Bold = Button(QStringLiteral("btnFontBold"))->Down();
    S.Italic = Button(QStringLiteral("btnFontItalic"))->Down();
    S.Underline = Button(QStringLiteral("btnFontUnderline"))->Down();
    S.FontColor = FBtnFontColor->CurrentColor();
}

void TDQToolbarEdit::Reflect()
{
    TDQReportPageEditor *editor = Editor();
    // Without an editor a default state is used, and its Enabled value goes to every control.
    const TDQTextBarState st = editor ? DQTextBarState(*editor) : TDQTextBarState();
    for (QWidget *w : FTagged)
        w->setEnabled(st.Enabled);
    // With no values to show, the boxes and buttons keep what they showed last.
    if (!st.HasValues)
        return;
    // From here to the reset below, any handler these setters trigger ends in Apply without
    // effect. Otherwise merely selecting an object could format it.
    FUpdating = true;
    SetComboText(FcmbFont, st.FontName);
    SetComboText(FcmbFontSize, st.SizeText);
    Button(QStringLiteral("btnFontBold"))->SetDown(st.Bold);
    Button(QStringLiteral("btnFontItalic"))->SetDown(st.Italic);
    Button(QStringLiteral("btnFontUnderline"))->SetDown(st.Underline);
    FBtnFontColor->SetCurrentColor(st.FontColor);
    // Relies on the alignment commands following AlignLeft in the same order as the HAlign values.
    // HAlign 0 gives AlignLeft and presses btnHLeft; 1 gives the command right after it. A value
    // without a button changes nothing.
    const auto hAlign = TDQFormatCommand(int(TDQFormatCommand::AlignLeft) + st.HAlign);
    if (auto *h = dynamic_cast<TDQSpeedButton *>(ControlOfCommand(hAlign)))
        h->SetDown(true);
    // The same sum from AlignTop: VAlign 0 presses btnVTop. Inserting a command between these enum
    // values would press the wrong button.
    const auto vAlign = TDQFormatCommand(int(TDQFormatCommand::AlignTop) + st.VAlign);
    if (auto *v = dynamic_cast<TDQSpeedButton *>(ControlOfCommand(vAlign)))
        v->SetDown(true);
    FUpdating = false;
}

// --- frame bar ------------------------------------------------------------------------

TDQToolbarBorder::TDQToolbarBorder(TDQDesignSession *Session, QWidget *Parent) : TDQFormatBarBase(Session, Parent)
{
    setObjectName(QStringLiteral("ToolbarBorder"));
    setWindowTitle(DQLoadStr(45083));
    // Each frame line is alone in its group: it toggles.
    AddButton(QStringLiteral("btnFrameLeft"), QStringLiteral("FrameLeft"), 45123, TDQFormatCommand::LeftFrame, 4,
              true);
    AddButton(QStringLiteral("btnFrameRight"), QStringLiteral("FrameRight"), 45125, TDQFormatCommand::RightFrame, 3,
              true);
    AddButton(QStringLiteral("btnFrameTop"), QStringLiteral("FrameTop"), 45122, TDQFormatCommand::TopFrame, 2, true);
    AddButton(QStringLiteral("btnFrameBottom"), QStringLiteral("FrameBottom"), 45124, TDQFormatCommand::BottomFrame, 1,
              true);
    AddSeparator();
    // Group 0: these two act once per click and do not stay pressed, so Reflect has nothing to
    // show on them.
    AddButton(QStringLiteral("btnSetFrame"), QStringLiteral("FrameAll"), 45126, TDQFormatCommand::AllFrames, 0,
              false);
    AddButton(QStringLiteral("btnNoFrame"), QStringLiteral("FrameNone"), 45127, TDQFormatCommand::NoFrames, 0,
              false);
    AddSeparator();

    // Builds both colour buttons alike. The inner handler copies Command, because the parameters
    // of this call are gone when the user picks a colour.
    auto picker = [this](const QString &Name, TDQColorType Type, int Hint, TDQFormatCommand Command) {
        auto *b = new TDQColorPickerButton(this);
        b->setObjectName(Name);
        b->SetColorType(Type);
        b->SetFlat(true);
        // Set before OnColorChange is assigned, so this first colour cannot reach Apply.
        b->SetCurrentColor(0);
        b->setToolTip(DQLoadStr(Hint));
        b->setFixedSize(32, 22);
        AddTagged(b, Command);
        b->OnColorChange = [this, Command](TDQColorPickerButton *) { Apply(Command); };
        Place(this, b, 2);
        return b;
    };
    FBtnBackColor = picker(QStringLiteral("FBtnBackColor"), dqptFill, 45209, TDQFormatCommand::FillColor);
    FBtnFrameColor = picker(QStringLiteral("FBtnFrameColor"), dqptLine, 45210, TDQFormatCommand::FrameColor);
    AddSeparator();

    FBtnFrameStyle = new TDQFrameStyleButton(this);
    FBtnFrameStyle->setObjectName(QStringLiteral("btnSetFrameStyle"));
    FBtnFrameStyle->SetFlat(true);
    FBtnFrameStyle->setToolTip(DQLoadStr(45191));
    FBtnFrameStyle->setFixedSize(32, 22);
    // One tag stands for the whole button: ControlOfCommand finds it under FrameSolid only, not
    // under the other styles.
    AddTagged(FBtnFrameStyle, TDQFormatCommand::FrameSolid);
    // The drop-down's style buttons carry the values of the frame-style
    // commands (solid to double frame) as their tags.
    FBtnFrameStyle->OnStyleChange = [this](QObject *Sender) {
        // The command comes from the style button that was clicked, not from the tag above. A
        // sender of another type is ignored.
        if (auto *b = dynamic_cast<TDQSpeedButton *>(Sender))
            Apply(TDQFormatCommand(b->Tag()));
    };
    Place(this, FBtnFrameStyle, 2);

    FCmbFrameWidth = new TDQComboBox97(this);
    FCmbFrameWidth->setObjectName(QStringLiteral("FCmbFrameWidth"));
    FCmbFrameWidth->setEditable(true);
    FCmbFrameWidth->setInsertPolicy(QComboBox::NoInsert);
    FCmbFrameWidth->setMaxVisibleItems(14);
    FCmbFrameWidth->addItems(DQFrameWidthList());
    FCmbFrameWidth->setToolTip(DQLoadStr(45194));
    FCmbFrameWidth->setFixedSize(44, 21);
    AddTagged(FCmbFrameWidth, TDQFormatCommand::FrameWidth);
    connect(FCmbFrameWidth, &QComboBox::activated, this, [this] { Apply(TDQFormatCommand::FrameWidth); });
    ApplyOnReturn(FCmbFrameWidth, TDQFormatCommand::FrameWidth);
    // Shown until a selection brings its own width.
    SetComboText(FCmbFrameWidth, QStringLiteral("1"));
    Place(this, FCmbFrameWidth, 3);
    setFixedSize(GetRightMostControlPos() + 2, BarHeight);
}

void TDQToolbarBorder::FillState(TDQFormatState &S) const
{
    S.TopFrame = Button(QStringLiteral("btnFrameTop"))->Down();
    S.LeftFrame = Button(QStringLiteral("btnFrameLeft"))->Down();
    S.BottomFrame = Button(QStringLiteral("btnFrameBottom"))->Down();
    S.RightFrame = Button(QStringLiteral("btnFrameRight"))->Down();
    S.FillColor = FBtnBackColor->CurrentColor();
    S.FrameColor = FBtnFrameColor->CurrentColor();
    // Passed on as typed; unlike the font size, it is not checked or converted here.
    S.FrameWidthText = FCmbFrameWidth->currentText();
}

void TDQToolbarBorder::Reflect()
{
    TDQReportPageEditor *editor = Editor();
    const TDQFrameBarState st = editor ? DQFrameBarState(*editor) : TDQFrameBarState();
    for (QWidget *w : FTagged)
        w->setEnabled(st.Enabled);
    // The controls above are enabled or disabled in any case, but the values shown change only
    // when the state says they apply.
    if (!st.Apply)
        return;
    // Protects the setters below as in the text bar, so that showing a frame does not draw one.
    FUpdating = true;
    Button(QStringLiteral("btnFrameTop"))->SetDown(st.Top);
    Button(QStringLiteral("btnFrameLeft"))->SetDown(st.Left);
    Button(QStringLiteral("btnFrameBottom"))->SetDown(st.Bottom);
    Button(QStringLiteral("btnFrameRight"))->SetDown(st.Right);
    FBtnBackColor->SetCurrentColor(st.FillColor);
    FBtnFrameColor->SetCurrentColor(st.FrameColor);
    SetComboText(FCmbFrameWidth, st.WidthText);
    FUpdating = false;
}

// --- alignment and size bars ----------------------------------------------------------

TDQToolbarAlign::TDQToolbarAlign(TDQDesignSession *Session, QWidget *Parent, bool SizeBar)
    : TDQFormatBarBase(Session, Parent), FSizeBar(SizeBar)
{
    // Command is a plain int because the two tables hold values of different enums. FSizeBar
    // decides which one it is cast back to.
    struct TEntry
    {
        const char *Name, *Glyph;
        int Hint, Command;
        bool SeparatorBefore;
    };
    static const TEntry align[] = {
        {"btnAlignLeft", "AlignLeft", 45138, dqalnLeft, false},
        {"btnAlignHCenter", "AlignHCenter", 45139, dqalnHCenter, false},
        {"btnAlignRight", "AlignRight", 45142, dqalnRight, false},
        {"btnAlignTop", "AlignTop", 45143, dqalnTop, false},
        {"btnAlignVCenter", "AlignVCenter", 45146, dqalnVCenter, false},
        {"btnAlignBottom", "AlignBottom", 45147, dqalnBottom, false},
        {"btnAlignHSE", "SpreadH", 45140, dqalnHSpread, true},
        {"btnAlignVSE", "SpreadV", 45144, dqalnVSpread, false},
        {"btnAlignHWCenter", "CentreH", 45141, dqalnHWCenter, true},
        {"btnAlignVWCenter", "CentreV", 45145, dqalnVWCenter, false},
        {"btnAlignLeftRight", "ChainH", 45199, dqalnLeftRight, true},
        {"btnAlignTopBottom", "ChainV", 45215, dqalnTopBottom, false},
    };
    static const TEntry size[] = {
        {"btnSetWidthToMin", "WidthToMin", 45202, dqszWidthToMin, false},
        {"btnSetWidthToMax", "WidthToMax", 45203, dqszWidthToMax, false},
        {"btnSetHeightToMin", "HeightToMin", 45204, dqszHeightToMin, true},
        {"btnSetHeightToMax", "HeightToMax", 45205, dqszHeightToMax, false},
    };
    setObjectName(SizeBar ? QStringLiteral("ToolbarSize") : QStringLiteral("ToolbarAlign"));
    setWindowTitle(DQLoadStr(SizeBar ? 45085 : 45084));
    const TEntry *entries = SizeBar ? size : align;
    // These counts must equal the number of rows above. A row added without raising its count
    // never appears, and a count too high reads past the table.
    const int count = SizeBar ? 4 : 12;
    for (int i = 0; i < count; ++i) {
        const TEntry &e = entries[i];
        if (e.SeparatorBefore)
            AddSeparator();
        // Given as None, since these commands are not format commands and must not go through
        // Apply. The click handler is set below.
        TDQSpeedButton *b = AddButton(QString::fromLatin1(e.Name), QString::fromLatin1(e.Glyph), e.Hint,
                                      TDQFormatCommand::None, 0, false);
        // The property serves Reflect, which looks at the buttons later; the click handler keeps
        // its own copy.
        b->setProperty("command", e.Command);
        const int command = e.Command;
        b->OnClick = [this, command](TDQSpeedButton *) {
            TDQReportPageEditor *editor = Editor();
            // A non-null editor also proves that FSession is set, so the call to EnableControls
            // below needs no test.
            if (!editor)
                return;
            if (FSizeBar)
                DQSizeSelection(*editor, TDQSizeCommand(command));
            else
                DQAlignSelection(*editor, TDQAlignCommand(command));
            FSession->EnableControls();
        };
        FButtons << b;
    }
    setFixedSize(GetRightMostControlPos() + 2, BarHeight);
}

void TDQToolbarAlign::Reflect()
{
    // The buttons follow the selection left on the page, also while the
    // script is shown.
    const int n = Editor() ? FSession->Selection().Count() : 0;
    for (TDQSpeedButton *b : FButtons) {
        const int c = b->property("command").toInt();
        // Sizing depends on the number of selected objects alone, aligning on the command as well.
        b->setEnabled(FSizeBar ? DQSizeEnabled(n) : DQAlignEnabled(TDQAlignCommand(c), n));
    }
}

// --- the window's rows ---------------------------------------------------------------------

TDQFormatToolbars::TDQFormatToolbars(QMainWindow *Window, TDQDesignSession *Session)
{
    // Wraps a bar in a fixed QToolBar of the window. The object name gets a suffix of its own, for
    // example "ToolbarSizeDock", so that it differs from the bar inside.
    auto row = [Window](TDQDockableToolbar *Bar) {
        QToolBar *tb = Window->addToolBar(Bar->windowTitle());
        tb->setObjectName(Bar->objectName() + QStringLiteral("Dock"));
        tb->setMovable(false);
        // The tool bar takes ownership of the widget, so the bars live as long as the window's
        // tool bars and the members here are only pointers to them.
        tb->addWidget(Bar);
    };
    // Each break starts a new row: text and frame bars share the first, alignment and size bars
    // the second.
    Window->addToolBarBreak();
    FText = new TDQToolbarEdit(Session, Window);
    row(FText);
    FFrame = new TDQToolbarBorder(Session, Window);
    row(FFrame);
    Window->addToolBarBreak();
    FAlign = new TDQToolbarAlign(Session, Window, false);
    row(FAlign);
    FSize = new TDQToolbarAlign(Session, Window, true);
    row(FSize);
}

void TDQFormatToolbars::Reflect()
{
    // Each bar has its own FUpdating flag, so filling one does not block the others.
    FText->Reflect();
    FFrame->Reflect();
    FAlign->Reflect();
    FSize->Reflect();
}

// Reading and writing the designer's settings.
#include "report/designer/DesignerSettings.h"

#include <QFileInfo>
#include <cmath>

#include "report/model/LibrarySettings.h"

namespace {

const QString DesignerSection = QString::fromLatin1(DQDesignerSection);

// Grid sizes are stored as whole thousandths: 0.2546 becomes 255 and loads as 0.255. Rounding
// matters because a plain cast would lose one whenever the product falls just below a whole
// number. A size that rounds to 0 is loaded as the 0.1 default.
int32_t SettingsThousandths(double Value) { return int32_t(std::nearbyint(Value * 1000.0)); }

} // namespace

QString DQDesignerRegKey() { return DQRegRootKey + QStringLiteral("\\DQReport"); }

// Writes the values DQLoadDesignerSettings reads, so names, sections and scaling must change in
// both together. While a prepared page is edited, the insert-fields split and the recent files are
// left out, and what is stored for them stays as it was.
void DQSaveDesignerSettings(TCustomIniFile &Ini, const TDQDesignerSettings &S, bool EditingPrepared)
{
    const QString &d = DesignerSection;
    Ini.WriteString(d, QStringLiteral("Language"), S.Language);
    Ini.WriteBool(d, QStringLiteral("LocalizedPropertyName"), S.LocalizedPropertyName);
    Ini.WriteBool(d, QStringLiteral("AutoOpenLastFile"), S.AutoOpenLastFile);
    Ini.WriteBool(d, QStringLiteral("GridShow"), S.Grid.ShowGrid);
    Ini.WriteBool(d, QStringLiteral("GridAlign"), S.Grid.GridAlign);
    // The value name is spelled so in every stored settings file.
    Ini.WriteInteger(d, QStringLiteral("DeignerUnits"), int32_t(S.Grid.UnitType));
    Ini.WriteInteger(d, QStringLiteral("GridSizeCM"), SettingsThousandths(S.Grid.GridSizeCM));
    Ini.WriteInteger(d, QStringLiteral("GridSizeIN"), SettingsThousandths(S.Grid.GridSizeIN));
    Ini.WriteInteger(d, QStringLiteral("GridSizePT"), S.Grid.GridSizePT);
    Ini.WriteInteger(d, QStringLiteral("GridSizeDialogForm"), S.Grid.GridSizeDialogForm);
    Ini.WriteBool(d, QStringLiteral("EditAfterInsert"), S.EditAfterInsert);
    Ini.WriteBool(d, QStringLiteral("BandTitles"), S.BandTitles);
    Ini.WriteBool(d, QStringLiteral("ShowDropDownField"), S.ShowDropDownField);
    Ini.WriteInteger(QStringLiteral("Form\\TDQInspForm"), QStringLiteral("SplitPos"), S.InspSplitPos);
    Ini.WriteInteger(QStringLiteral("Form\\TDQInspForm"), QStringLiteral("SplitPos1"), S.InspSplitPos1);
    Ini.WriteBool(d, QStringLiteral("UseTableName"), S.UseTableName);
    Ini.WriteInteger(d, QStringLiteral("WorkSpaceColor"), int32_t(S.WorkSpaceColor));
    Ini.WriteInteger(d, QStringLiteral("InspFormColor"), int32_t(S.InspFormColor));
    if (EditingPrepared)
        return;
    Ini.WriteInteger(QStringLiteral("Form\\TDQInsFieldsForm"), QStringLiteral("SplitPos"), S.InsFieldsSplitPos);
    // Emptied first because loading runs on until a number is missing: going from five files to
    // three, the old File4 and File5 would otherwise come back.
    Ini.EraseSection(QStringLiteral("Last Open Files"));
    // Numbered from File1 in list order, so the most recent file keeps its first place when
    // loaded.
    for (int i = 0; i < S.OpenFiles.size(); ++i)
        Ini.WriteString(QStringLiteral("Last Open Files"), QStringLiteral("File%1").arg(i + 1), S.OpenFiles[i]);
}

// Language, LocalizedPropertyName and InspSplitPos1 keep the value already in S when the file has
// none, so S must be initialised by the caller. The other values fall back to the fixed defaults
// given here.
void DQLoadDesignerSettings(const TCustomIniFile &Ini, TDQDesignerSettings &S, bool EditingPrepared)
{
    const QString &d = DesignerSection;
    S.Language = Ini.ReadString(d, QStringLiteral("Language"), S.Language);
    S.LocalizedPropertyName = Ini.ReadBool(d, QStringLiteral("LocalizedPropertyName"), S.LocalizedPropertyName);
    S.AutoOpenLastFile = Ini.ReadBool(d, QStringLiteral("AutoOpenLastFile"), false);
    S.Grid.GridAlign = Ini.ReadBool(d, QStringLiteral("GridAlign"), true);
    S.Grid.ShowGrid = Ini.ReadBool(d, QStringLiteral("GridShow"), true);
    // A missing value reads as 3 and therefore ends up as 2, as does anything outside 0 to 2; the
    // cast below only sees 0, 1 or 2.
    int unit = Ini.ReadInteger(d, QStringLiteral("DeignerUnits"), 3);
    if (unit == 3 || unit < 0 || unit > 3)
        unit = 2; // thousandths of a millimetre are shown as millimetres
    S.Grid.UnitType = TDQUnitType(unit);
    // The default is in stored thousandths too: 100 gives 0.1, the same size the check below puts
    // in place of zero or a negative value.
    S.Grid.GridSizeCM = Ini.ReadInteger(d, QStringLiteral("GridSizeCM"), 100) / 1000.0;
    S.Grid.GridSizeIN = Ini.ReadInteger(d, QStringLiteral("GridSizeIN"), 100) / 1000.0;
    S.Grid.GridSizePT = Ini.ReadInteger(d, QStringLiteral("GridSizePT"), 4);
    S.Grid.GridSizeDialogForm = Ini.ReadInteger(d, QStringLiteral("GridSizeDialogForm"), 4);
    // A grid of nothing would snap every position to nothing.
    if (S.Grid.GridSizeCM <= 0)
        S.Grid.GridSizeCM = 0.1;
    if (S.Grid.GridSizeIN <= 0)
        S.Grid.GridSizeIN = 0.1;
    if (S.Grid.GridSizePT <= 0)
        S.Grid.GridSizePT = 4;
    if (S.Grid.GridSizeDialogForm <= 0)
        S.Grid.GridSizeDialogForm = 4;
    S.EditAfterInsert = Ini.ReadBool(d, QStringLiteral("EditAfterInsert"), false);
    S.BandTitles = Ini.ReadBool(d, QStringLiteral("BandTitles"), true);
    S.ShowDropDownField = Ini.ReadBool(d, QStringLiteral("ShowDropDownField"), true);
    S.UseTableName = Ini.ReadBool(d, QStringLiteral("UseTableName"), true);
    S.WorkSpaceColor = TColor(Ini.ReadInteger(d, QStringLiteral("WorkSpaceColor"), 0xFFFFFF));
    S.InspFormColor = TColor(Ini.ReadInteger(d, QStringLiteral("InspFormColor"), 0xFFFFFF));
    S.InsFieldsSplitPos = Ini.ReadInteger(QStringLiteral("Form\\TDQInsFieldsForm"), QStringLiteral("SplitPos"), 75);
    S.InspSplitPos = Ini.ReadInteger(QStringLiteral("Form\\TDQInspForm"), QStringLiteral("SplitPos"), 75);
    S.InspSplitPos1 = Ini.ReadInteger(QStringLiteral("Form\\TDQInspForm"), QStringLiteral("SplitPos1"), S.InspSplitPos1);
    if (EditingPrepared)
        return;
    // Cleared only past the early return, so while a prepared page is edited the list in S is
    // kept.
    S.OpenFiles.clear();
    // Reading stops at the first gap: with File1, File2 and File4 stored, two files are loaded.
    // The bound matches DQMaxOpenFiles in DesignerFiles.cpp.
    for (int i = 1; i <= 9; ++i) {
        const QString name = Ini.ReadString(QStringLiteral("Last Open Files"), QStringLiteral("File%1").arg(i), QString());
        if (name.isEmpty())
            break;
        S.OpenFiles << name;
    }
}

// Stores one tool window under a section made from its class name, so two windows of the same
// class would share one record.
void DQSaveToolWinPosition(TCustomIniFile &Ini, const TDQToolWindowPlacement &P)
{
    const QString section = QStringLiteral("Form\\DQNew_") + P.ClassName;
    Ini.WriteInteger(section, QStringLiteral("XPosition"), P.Left);
    Ini.WriteInteger(section, QStringLiteral("YPosition"), P.Top);
    Ini.WriteInteger(section, QStringLiteral("Width"), P.Width);
    Ini.WriteInteger(section, QStringLiteral("Height"), P.Height);
    Ini.WriteBool(section, QStringLiteral("isVisible"), P.Visible);
    Ini.WriteBool(section, QStringLiteral("Maximized"), P.Maximized);
    // Only a visible window is recorded as docked; a hidden one is stored without a dock site even
    // when P names one.
    if (P.Visible && !P.DockName.isEmpty()) {
        Ini.WriteString(section, QStringLiteral("DockName"), P.DockName);
        // A docked window may report a width of 0. The width of its site then replaces the 0
        // written above, for example 180; a negative site width means there is none to use.
        if (P.Width == 0 && P.DockSiteWidth >= 0)
            Ini.WriteInteger(section, QStringLiteral("Width"), P.DockSiteWidth);
    } else {
        // Written empty rather than skipped, so that a dock name from an earlier save does not
        // dock the window again.
        Ini.WriteString(section, QStringLiteral("DockName"), QString());
    }
}

// P comes in with the window's class name and default placement and leaves with the stored one;
// each missing number keeps the caller's value.
void DQRestoreToolWinPosition(const TCustomIniFile &Ini, TDQToolWindowPlacement &P)
{
    const QString section = QStringLiteral("Form\\DQNew_") + P.ClassName;
    // A missing value reads as true, so a window that was never saved keeps the caller's position,
    // size and Maximized flag, just like one saved maximized.
    if (!Ini.ReadBool(section, QStringLiteral("Maximized"), true)) {
        P.Maximized = false;
        P.Left = Ini.ReadInteger(section, QStringLiteral("XPosition"), P.Left);
        P.Top = Ini.ReadInteger(section, QStringLiteral("YPosition"), P.Top);
        P.Width = Ini.ReadInteger(section, QStringLiteral("Width"), P.Width);
        P.Height = Ini.ReadInteger(section, QStringLiteral("Height"), P.Height);
    }
    // Applied on both routes, so a stored width of 0 or a tiny default still gives a window of at
    // least 100 by 40.
    P.Width = std::max(P.Width, 100);
    P.Height = std::max(P.Height, 40);
    P.DockName = Ini.ReadString(section, QStringLiteral("DockName"), QString());
    P.Visible = Ini.ReadBool(section, QStringLiteral("isVisible"), true);
}

// The layout bytes go into the text file as upper-case hex with a closing hash sign: the bytes 01
// and AF are written as "01AF#".
void DQSaveDock(TCustomIniFile &Ini, const TDQDockSitePlacement &P)
{
    const QString section = QStringLiteral("Form\\") + P.Name;
    Ini.WriteString(section, QStringLiteral("DockName_D9"), QString::fromLatin1(P.Layout.toHex().toUpper()) + u'#');
    Ini.WriteInteger(section, QStringLiteral("Width"), P.Width);
    Ini.WriteInteger(section, QStringLiteral("Height"), P.Height);
    Ini.WriteInteger(section, QStringLiteral("Size"), P.Size);
}

// Fills the dialog from the settings; DQApplyDesignerOptions is the way back, so an option added
// here needs its line there. The sizes become text because the user edits them as text.
TDQDesignerOptionsForm DQDesignerOptionsFrom(const TDQDesignerSettings &S)
{
    TDQDesignerOptionsForm f;
    f.ShowGrid = S.Grid.ShowGrid;
    f.AlignToGrid = S.Grid.GridAlign;
    f.BandTitles = S.BandTitles;
    f.LocalizedPropertyNames = S.LocalizedPropertyName;
    f.ShowDropDownField = S.ShowDropDownField;
    f.AutoOpenLastFile = S.AutoOpenLastFile;
    f.WorkSpaceColor = S.WorkSpaceColor;
    f.InspFormColor = S.InspFormColor;
    // The form counts the units its own way: 0 screen pixels, 1 inches, 2 everything else, which
    // the way back turns into millimetres. The two mappings must stay each other's reverse.
    f.Unit = S.Grid.UnitType == dqutInches ? 1 : S.Grid.UnitType == dqutScreenPixels ? 0 : 2;
    f.GridCM = QString::number(S.Grid.GridSizeCM);
    f.GridIN = QString::number(S.Grid.GridSizeIN);
    f.GridPT = QString::number(S.Grid.GridSizePT);
    f.GridDialogForm = QString::number(S.Grid.GridSizeDialogForm);
    return f;
}

// Returns false with Error set when a size is unusable; on success Error is left untouched.
// Settings that have no field on the form, such as the language and the split positions, are not
// changed.
bool DQApplyDesignerOptions(const TDQDesignerOptionsForm &F, TDQDesignerSettings &S, QString &Error)
{
    // All four sizes are checked before anything is taken, so that a typing
    // error leaves every option as it was.
    bool okCM = false, okIN = false, okPT = false, okDF = false;
    const double cm = F.GridCM.trimmed().toDouble(&okCM);
    const double in = F.GridIN.trimmed().toDouble(&okIN);
    // The last two sizes must be whole numbers: "2.5" is refused here, while the first two accept
    // it.
    const int pt = F.GridPT.trimmed().toInt(&okPT);
    const int df = F.GridDialogForm.trimmed().toInt(&okDF);
    // Text refers to the strings inside F, so the message quotes the entry as typed, before
    // trimming. The order of the rows decides which of several wrong entries is reported.
    const struct
    {
        bool Ok;
        const QString &Text;
    } fields[] = {{okCM && cm > 0, F.GridCM}, {okIN && in > 0, F.GridIN}, {okPT && pt > 0, F.GridPT},
                  {okDF && df > 0, F.GridDialogForm}};
    for (const auto &f : fields)
        if (!f.Ok) {
            Error = QStringLiteral("“%1”不是有效的栅格大小").arg(f.Text);
            return false;
        }
    S.Grid.ShowGrid = F.ShowGrid;
    S.Grid.GridAlign = F.AlignToGrid;
    S.BandTitles = F.BandTitles;
    S.LocalizedPropertyName = F.LocalizedPropertyNames;
    S.ShowDropDownField = F.ShowDropDownField;
    S.AutoOpenLastFile = F.AutoOpenLastFile;
    S.WorkSpaceColor = F.WorkSpaceColor;
    S.InspFormColor = F.InspFormColor;
    S.Grid.UnitType = F.Unit == 1 ? dqutInches : F.Unit == 0 ? dqutScreenPixels : dqutMillimeters;
    S.Grid.GridSizeCM = cm;
    S.Grid.GridSizeIN = in;
    S.Grid.GridSizePT = pt;
    S.Grid.GridSizeDialogForm = df;
    return true;
}

// Gives the first listed file that still exists, so when the most recent one was deleted the next
// is tried. The result is empty when the option is off or no file is left. The list is the
// parameter, not S.OpenFiles.
QString DQAutoOpenFile(const TDQDesignerSettings &S, const QStringList &OpenFiles)
{
    if (!S.AutoOpenLastFile)
        return {};
    for (const QString &name : OpenFiles)
        if (!name.isEmpty() && QFileInfo(name).isFile())
            return name;
    return {};
}

namespace {
QString PageEditorSection() { return QStringLiteral("Form\\") + QString::fromLatin1(DQPageEditorName); }
const QString PaletteVisible = QStringLiteral("TDQToolbarComponent_Visible");
} // namespace

void DQSavePageEditorSettings(TCustomIniFile &Ini, const TDQDesignerSettings &S)
{
    Ini.WriteInteger(PageEditorSection(), QStringLiteral("Selection"), S.ShapeMode);
    Ini.WriteBool(PageEditorSection(), PaletteVisible, S.PaletteVisible);
}

// Without stored values the selection is 0 and the palette shows, whatever S held before.
void DQLoadPageEditorSettings(const TCustomIniFile &Ini, TDQDesignerSettings &S)
{
    S.ShapeMode = Ini.ReadInteger(PageEditorSection(), QStringLiteral("Selection"), 0);
    S.PaletteVisible = Ini.ReadBool(PageEditorSection(), PaletteVisible, true);
}

#pragma once
// The designer's settings as they are kept per user: the designer's options,
// the splitter positions of its tool windows, the recent files, and the
// places of the tool windows and dock sites. Reading and writing go through
// any INI-style settings object (the registry view of the current user in
// the program, a plain INI file in tests).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/IniFile.h"
#include "platform/gui/Colors.h"
#include "report/designer/WorkspaceGeometry.h"

// The designer window's section and the key below the library's root.
inline constexpr const char *DQDesignerSection = "Form\\DQDesignerForm";
QString DQDesignerRegKey(); // DQRegRootKey + "\DQReport"

struct TDQDesignerSettings
{
    QString Language;
    bool LocalizedPropertyName = true;
    bool AutoOpenLastFile = false;
    TDQDesignerGridOption Grid;
    bool EditAfterInsert = false;
    bool BandTitles = true;
    bool ShowDropDownField = true;
    bool UseTableName = true;
    TColor WorkSpaceColor = TColor(0xFFFFFF);
    TColor InspFormColor = TColor(0xFFFFFF);
    // The inspector's name-column width and grid height, the insert-fields
    // window's data-set list height.
    int InspSplitPos = 75;
    int InspSplitPos1 = 0;
    int InsFieldsSplitPos = 75;
    QStringList OpenFiles;
    // The page editor's own: the rubber band's selection mode (0 objects it
    // touches) and whether the object palette shows.
    int ShapeMode = 0;
    bool PaletteVisible = true;
};

// Writes every value; the insert-fields splitter and the recent files are
// left alone while a prepared page is edited.
void DQSaveDesignerSettings(TCustomIniFile &Ini, const TDQDesignerSettings &S, bool EditingPrepared);
// Reads every value over S's current ones, with the defaults and fix-ups
// of the stored form: units 3 read as millimetres, zero grid sizes as 0.1
// and 4. The recent files stop at the first empty value and are not read
// while a prepared page is edited.
void DQLoadDesignerSettings(const TCustomIniFile &Ini, TDQDesignerSettings &S, bool EditingPrepared);

// The page editor's section "Form\" + its component's name, with
// "Selection" (the shape mode) and the palette's class name + "_Visible".
inline constexpr const char *DQPageEditorName = "DQReportPageEditor";
void DQSavePageEditorSettings(TCustomIniFile &Ini, const TDQDesignerSettings &S);
void DQLoadPageEditorSettings(const TCustomIniFile &Ini, TDQDesignerSettings &S);

// The file the designer opens by itself when it starts without one: with
// AutoOpenLastFile set, the most recent of OpenFiles that is an existing
// file (moved or deleted ones are passed over); empty otherwise.
QString DQAutoOpenFile(const TDQDesignerSettings &S, const QStringList &OpenFiles);

// A tool window's place: section "Form\DQNew_" + its class name.
struct TDQToolWindowPlacement
{
    QString ClassName;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true, Maximized = false;
    // The dock site holding it while it is visible and docked, else empty;
    // DockSiteWidth the site's remembered width (-1: not a dock site of
    // ours), written as the width when the window's own width is 0.
    QString DockName;
    int DockSiteWidth = -1;
};
void DQSaveToolWinPosition(TCustomIniFile &Ini, const TDQToolWindowPlacement &P);
// Bounds only when "Maximized" is stored false (then not maximized), at
// least 100 x 40; the dock name and visibility as stored.
void DQRestoreToolWinPosition(const TCustomIniFile &Ini, TDQToolWindowPlacement &P);

// A dock site's section "Form\" + its name: the layout as hexadecimal text,
// its size and remembered width.
struct TDQDockSitePlacement
{
    QString Name;
    QByteArray Layout;
    int Width = 0, Height = 0, Size = 0;
};
void DQSaveDock(TCustomIniFile &Ini, const TDQDockSitePlacement &P);

// What the designer options dialog shows and gives back: the flags, the
// colours, the unit (2 millimetres, 1 inches, 0 pixels) and the four grid
// sizes as typed.
struct TDQDesignerOptionsForm
{
    bool ShowGrid = true, AlignToGrid = true, BandTitles = true, LocalizedPropertyNames = true,
         ShowDropDownField = true, AutoOpenLastFile = false;
    TColor WorkSpaceColor = TColor(0xFFFFFF), InspFormColor = TColor(0xFFFFFF);
    int Unit = 2;
    QString GridCM, GridIN, GridPT, GridDialogForm;
};
TDQDesignerOptionsForm DQDesignerOptionsFrom(const TDQDesignerSettings &S);
// Takes the dialog's answers. Every size is checked first: when one is not
// a number above 0 nothing at all is taken and Error names the field.
bool DQApplyDesignerOptions(const TDQDesignerOptionsForm &F, TDQDesignerSettings &S, QString &Error);

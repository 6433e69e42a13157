// The design session's stored settings and the designer options dialog.
#include <memory>

#include "platform/core/Settings.h"
#include "report/designer/DesignSession.h"
#include "report/engine/BandDesign.h"
#include "report/model/ResourceManager.h"
#include "report/model/Units.h"

void TDQDesignSession::LoadIni(const TCustomIniFile *Ini)
{
    std::unique_ptr<TRegIniFile> own;
    if (!Ini) {
        own = std::make_unique<TRegIniFile>(DQDesignerRegKey());
        Ini = own.get();
    }
    Settings.Grid = GridOptions;
    Settings.LocalizedPropertyName = DQLocalizedPropertyNames;
    // A splitter stored nowhere stays where the inspector has it.
    if (FInspector)
        FInspector->GetSplitters(Settings.InspSplitPos, Settings.InspSplitPos1);
    DQLoadDesignerSettings(*Ini, Settings, IsPreviewDesign);
    GridOptions = Settings.Grid;
    DQUnits = GridOptions.UnitType;
    DQLocalizedPropertyNames = Settings.LocalizedPropertyName;
    DQShowBandTitles = Settings.BandTitles;
    FUseTableName = Settings.UseTableName;
    FWorkSpaceColor = Settings.WorkSpaceColor;
    if (!IsPreviewDesign) {
        FOpenFiles = Settings.OpenFiles;
        SetOpenFileMenuItems(QString());
    }
    // The designer window and the insert-fields window where they were
    // left, then the inspector window, then its splitters.
    if (FWindow)
        FWindow->LoadWindowPlaces(*Ini, IsPreviewDesign);
    if (FInspector) {
        TDQToolWindowPlacement place;
        if (FInspector->GetPlacement(place)) {
            DQRestoreToolWinPosition(*Ini, place);
            FInspector->SetPlacement(place);
        }
        FInspector->SetSplitters(Settings.InspSplitPos, Settings.InspSplitPos1);
    }
}

void TDQDesignSession::SaveIni(TCustomIniFile *Ini)
{
    std::unique_ptr<TRegIniFile> own;
    if (!Ini) {
        own = std::make_unique<TRegIniFile>(DQDesignerRegKey());
        Ini = own.get();
    }
    Settings.Grid = GridOptions;
    Settings.LocalizedPropertyName = DQLocalizedPropertyNames;
    Settings.BandTitles = DQShowBandTitles;
    Settings.UseTableName = FUseTableName;
    Settings.WorkSpaceColor = FWorkSpaceColor;
    Settings.OpenFiles = FOpenFiles;
    TDQToolWindowPlacement place;
    const bool placed = FInspector && FInspector->GetPlacement(place);
    if (FInspector)
        FInspector->GetSplitters(Settings.InspSplitPos, Settings.InspSplitPos1);
    DQSaveDesignerSettings(*Ini, Settings, IsPreviewDesign);
    if (placed)
        DQSaveToolWinPosition(*Ini, place);
    if (FWindow)
        FWindow->SaveWindowPlaces(*Ini, IsPreviewDesign);
}

bool TDQDesignSession::DoOnMenuEditOptionsClick()
{
    if (!Dialogs.DesignerOptions)
        return false;
    Settings.Grid = GridOptions;
    Settings.BandTitles = DQShowBandTitles;
    Settings.LocalizedPropertyName = DQLocalizedPropertyNames;
    Settings.WorkSpaceColor = FWorkSpaceColor;
    TDQDesignerOptionsForm form = DQDesignerOptionsFrom(Settings);
    if (!Dialogs.DesignerOptions(form))
        return false;
    QString error;
    if (!DQApplyDesignerOptions(form, Settings, error)) {
        if (FPrompts)
            FPrompts->ShowError(error);
        return false;
    }
    const bool titlesChanged = Settings.BandTitles != DQShowBandTitles;
    GridOptions = Settings.Grid;
    DQUnits = GridOptions.UnitType;
    DQShowBandTitles = Settings.BandTitles;
    DQLocalizedPropertyNames = Settings.LocalizedPropertyName;
    FWorkSpaceColor = Settings.WorkSpaceColor;
    const int page = FCurPage;
    if (titlesChanged)
        FCurPage = -1;
    if (page >= 0)
        SetCurPage(page);
    if (FWindow)
        FWindow->RedrawPage();
    return true;
}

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
    FSettings.LocalizedPropertyName = DQLocalizedPropertyNames;
    // A splitter stored nowhere stays where the inspector has it.
    if (FInspector)
        FInspector->GetSplitters(FSettings.InspSplitPos, FSettings.InspSplitPos1);
    DQLoadDesignerSettings(*Ini, FSettings, IsPreviewDesign);
    DQLoadPageEditorSettings(*Ini, FSettings);
    DQUnits = FSettings.Grid.UnitType;
    DQLocalizedPropertyNames = FSettings.LocalizedPropertyName;
    DQShowBandTitles = FSettings.BandTitles;
    FUseTableName = FSettings.UseTableName;
    if (!IsPreviewDesign)
        SetOpenFileMenuItems(QString());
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
        FInspector->SetSplitters(FSettings.InspSplitPos, FSettings.InspSplitPos1);
    }
}

void TDQDesignSession::SaveIni(TCustomIniFile *Ini)
{
    std::unique_ptr<TRegIniFile> own;
    if (!Ini) {
        own = std::make_unique<TRegIniFile>(DQDesignerRegKey());
        Ini = own.get();
    }
    FSettings.LocalizedPropertyName = DQLocalizedPropertyNames;
    FSettings.BandTitles = DQShowBandTitles;
    FSettings.UseTableName = FUseTableName;
    TDQToolWindowPlacement place;
    const bool placed = FInspector && FInspector->GetPlacement(place);
    if (FInspector)
        FInspector->GetSplitters(FSettings.InspSplitPos, FSettings.InspSplitPos1);
    DQSaveDesignerSettings(*Ini, FSettings, IsPreviewDesign);
    if (placed)
        DQSaveToolWinPosition(*Ini, place);
    if (FWindow)
        FWindow->SaveWindowPlaces(*Ini, IsPreviewDesign);
}

bool TDQDesignSession::DoOnMenuEditOptionsClick()
{
    if (!Dialogs.DesignerOptions)
        return false;
    FSettings.BandTitles = DQShowBandTitles;
    FSettings.LocalizedPropertyName = DQLocalizedPropertyNames;
    TDQDesignerOptionsForm form = DQDesignerOptionsFrom(FSettings);
    if (!Dialogs.DesignerOptions(form))
        return false;
    QString error;
    if (!DQApplyDesignerOptions(form, FSettings, error)) {
        if (FPrompts)
            FPrompts->ShowError(error);
        return false;
    }
    const bool titlesChanged = FSettings.BandTitles != DQShowBandTitles;
    DQUnits = FSettings.Grid.UnitType;
    DQShowBandTitles = FSettings.BandTitles;
    DQLocalizedPropertyNames = FSettings.LocalizedPropertyName;
    // The page shown again with the new options; on the script tab the
    // script stays where it was (the page is laid out when next shown).
    const int page = FCurPage;
    if (page >= 0 && PageTabActive()) {
        if (titlesChanged)
            FCurPage = -1;
        SetCurPage(page);
    }
    if (FWindow)
        FWindow->RedrawPage();
    return true;
}

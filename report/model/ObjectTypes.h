#pragma once
// Type codes of the report objects: one byte in every object record of
// every stored format (template, prepared pages, clipboard) and the Typ
// field of each view. The values are part of those formats.
#include <cstdint>

enum TDQObjectTypeCode : uint8_t {
    dqtcMemo = 0,
    dqtcPicture = 1,
    dqtcSubReport = 2,
    dqtcLine = 3,
    dqtcCalcMemo = 4,
    dqtcShape = 6,
    dqtcOutline = 7,
    dqtcBandReportTitle = 50,
    dqtcBandReportSummary = 51,
    dqtcBandPageHeader = 52,
    dqtcBandPageFooter = 53,
    dqtcBandColumnHeader = 54,
    dqtcBandColumnFooter = 55,
    dqtcBandHeader = 56,
    dqtcBandFooter = 57,
    dqtcBandGroupHeader = 58,
    dqtcBandGroupFooter = 59,
    dqtcBandMasterData = 60,
    dqtcBandDetailData = 61,
    dqtcBandChild = 62,
    dqtcBandCrossHeader = 63,
    dqtcBandCrossMasterData = 64,
    dqtcBandCrossFooter = 65,
    dqtcBandOverlay = 66,
    dqtcBandCrossDetailData = 67,
    dqtcBandCrossGroupHeader = 68,
    dqtcBandCrossGroupFooter = 69,
    dqtcBandCrossChild = 70,
    // Add-in objects: the class name follows the code as a string.
    dqtcAddIn = 100,
};

constexpr uint8_t DQAddInObjectCode = dqtcAddIn;

#pragma once
// Qt's own texts in Chinese: the buttons of message boxes, the labels,
// columns and file types of the standard file dialog, the dates it lists.
// Every program with windows (the waybill printer, dqtool's designer,
// editor and inspector) calls this once at start-up.

// Installs Qt's Chinese catalogue (qtbase_zh_CN, from the translations
// package) on the application together with the few words that catalogue
// lacks (the file dialog's "Folder", "Drive", ...), and makes Chinese the
// default locale, so the file dialog lists its dates the Chinese way.
// Call after the application exists; a second call does nothing. False
// when Qt's catalogue is not installed: the supplement and the locale
// still apply, and the rest of Qt's texts stay English.
bool DQInstallChineseQtTexts();

// Takes the texts and the locale away again (for tests).
void DQRemoveChineseQtTexts();

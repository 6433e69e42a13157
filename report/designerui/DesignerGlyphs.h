#pragma once
// The pictures of the designer's tool buttons and menu items, drawn in
// code at 16 x 16 pixels so no button is blank.
#include <QIcon>
#include <QImage>

// A picture of the designer's commands; each command's row in the window
// names its own (a command without a picture of its own shows the sheet).
enum TDQGlyph : int {
    dqglNew,
    dqglOpen,
    dqglSave,
    dqglPrint,
    dqglPreview,
    dqglCut,
    dqglCopy,
    dqglPaste,
    dqglUndo,
    dqglRedo,
    dqglBringToFront,
    dqglSendToBack,
    dqglSelectAll,
    dqglAddReportPage,
    dqglAddDialogPage,
    dqglDeletePage,
    dqglPageOptions,
    dqglShowGrid,
    dqglAlignToGrid,
    dqglFitToGrid,
    dqglExit,
    dqglHelp,
    dqglSheet, // a written sheet
};

QIcon DQDesignerGlyph(TDQGlyph Glyph);

// The palette's button and pop-up pictures by name ("DQ_ComponentMemo",
// "DQ_Shape1"...), drawn in code at 24 x 24 pixels; a name not known draws
// a framed question mark rather than nothing.
QIcon DQPaletteGlyph(const QString &Name);

// The pictures of the text, frame, alignment and size tool bars by name
// ("Bold", "HLeft", "FrameTop", "AlignLeft", "WidthToMin"...), 16 x 16 on
// the bottom-left pixel's colour, which the tool buttons leave out.
QImage DQFormatGlyph(const QString &Name);

// The pictures of the prepared-page bar's buttons by their image index:
// 0 the first page, 1 the previous, 2 the next, 3 the last (16 x 16); an
// index out of that range draws nothing.
QIcon DQPreparedPageGlyph(int Index);

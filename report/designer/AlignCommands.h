#pragma once
// The alignment and size commands of the page editor: align the
// selection's edges or centres to the reference object (the first
// selected), spread it evenly, centre it in the workspace, chain it edge
// to edge, and give it the smallest or largest width or height. Each is
// one undo step; a command without what it needs changes nothing.
class TDQReportPageEditor;
class TDQView;

enum TDQAlignCommand {
    dqalnLeft,
    dqalnHCenter,
    dqalnRight,
    dqalnTop,
    dqalnVCenter,
    dqalnBottom,
    dqalnHSpread,
    dqalnVSpread,
    dqalnHWCenter,
    dqalnVWCenter,
    dqalnLeftRight,
    dqalnTopBottom,
    dqalnCount
};

enum TDQSizeCommand { dqszWidthToMin, dqszWidthToMax, dqszHeightToMin, dqszHeightToMax, dqszCount };

// Whether the command may run with this many objects selected (the tool
// bars' buttons follow it).
bool DQAlignEnabled(TDQAlignCommand Command, int Count);
bool DQSizeEnabled(int Count);

// False when nothing was changed (too few objects, no reference, a band
// where the command needs none).
bool DQAlignSelection(TDQReportPageEditor &Editor, TDQAlignCommand Command);
bool DQSizeSelection(TDQReportPageEditor &Editor, TDQSizeCommand Command);

// The selected object with the smallest left (Edge 0), smallest top (1),
// largest right (2) or largest bottom (3) in workspace pixels; ties keep
// the top-most selected object, then the earliest in the list.
TDQView *DQSelectedExtreme(TDQReportPageEditor &Editor, int Edge);

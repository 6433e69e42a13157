#pragma once
// The page's pop-up menu without widgets: its fixed entries, the
// auto-arrange entry for bands, whose own entries the selection adds, and
// the properties entry; and the page editor's command state from the
// session.
#include <QList>
#include <QString>

#include "report/designer/CommandState.h"

class TDQDesignSession;
class TDQView;

enum TDQPopupEntryKind {
    dqpeCut,
    dqpeCopy,
    dqpePaste,
    dqpeDelete,
    dqpeSeparator,
    dqpeFrame,
    dqpeEdit,
    dqpeClearContents,
    dqpeAutoArrange,
    dqpeObjectEntries,  // the place where an object adds its own entries
    dqpeProperties,
    dqpeCount
};

struct TDQPopupEntry
{
    TDQPopupEntryKind Kind = dqpeSeparator;
    int Caption = 0;   // string-table id (0 for a separator or object entries)
    QString Shortcut;  // "Ctrl+X"...
    bool Enabled = true;
    bool Checked = false;
};

// The session's share of the page editor's command inputs (the script
// editor's part is the window's to add).
TDQPageCommandInputs DQPageCommandInputs(TDQDesignSession &Session);

// The entries of the pop-up as it opens now; Owner is the object whose own
// entries stand at dqpeObjectEntries (null: none).
QList<TDQPopupEntry> DQPagePopupEntries(TDQDesignSession &Session, const TDQPageCommandStates &States,
                                        bool InspectorVisible, TDQView *&Owner);

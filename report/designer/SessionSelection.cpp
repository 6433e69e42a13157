// The design session's selection commands: clearing it, choosing objects
// by name, and the top-most selected object.
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/model/View.h"

void TDQDesignSession::UnSelectAll() { FSelection.Clear(); }

void TDQDesignSession::ResetSelection()
{
    UnSelectAll();
    EnableControls();
    if (FCurPageEditor)
        FCurPageEditor->Editor_ShowPosition();
    // Nothing is selected: the object panel names none (not a deleted one).
    if (FWindow)
        FWindow->ShowStatus(2, QString());
}

int TDQDesignSession::SelectByNames(const QStringList &Names)
{
    {
        TDQSelection::TBatch batch(FSelection);
        UnSelectAll();
        for (const QString &name : Names)
            for (TDQView *v : PageObjects())
                if (v && !FSelection.Contains(v) && v->GetName().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                    FSelection.Select(v);
                    if (!FSelection.First())
                        FSelection.SetFirst(v);
                }
    }
    InspectorShowSelection();
    EnableControls();
    if (FWindow)
        FWindow->RedrawPage();
    return FSelection.Count();
}

int TDQDesignSession::TopSelected()
{
    const QList<TDQView *> &objects = PageObjects();
    for (int i = objects.size() - 1; i >= 0; --i)
        if (objects[i] && FSelection.Contains(objects[i]))
            return i;
    return 0;
}

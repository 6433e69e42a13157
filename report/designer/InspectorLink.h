#pragma once
// What the designer asks of the object inspector window. The designer codes
// against this interface only; the user interface installs a factory that
// makes the real window, and a null link means no inspector window.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "report/designer/DesignerSettings.h"
#include "report/engine/WindowHost.h"

class TDQReport;
class TObject;

class IDQInspectorLink
{
public:
    virtual ~IDQInspectorLink() = default;
    virtual void SetCurReport(TDQReport *report) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ClearObjects() = 0;
    virtual void AddObject(TObject *object) = 0;
    virtual void SetCurrentObject(const QString &className, const QString &objectName) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void ItemsChanged() = 0;  // values changed elsewhere: re-read rows
    // Whether the window is shown; showing it brings it to the front. A
    // link without a window is never shown.
    virtual bool IsShown() const { return false; }
    virtual void SetShown(bool /*Shown*/) {}
    // Writes a value typed into a row but not yet entered, as leaving the
    // row would; false when the value was refused (the inspector said why).
    virtual bool PostEdit() { return true; }
    // The window's place (bounds, visibility, state, dock site) and its
    // two splitters (names column width, grid height), kept with the
    // designer's settings. A link without a window answers false and
    // takes nothing.
    virtual bool GetPlacement(TDQToolWindowPlacement &) { return false; }
    virtual void SetPlacement(const TDQToolWindowPlacement &) {}
    virtual bool GetSplitters(int & /*SplitPos*/, int & /*SplitPos1*/) { return false; }
    virtual void SetSplitters(int /*SplitPos*/, int /*SplitPos1*/) {}
    std::function<void(QStringList &)> OnGetObjects;          // "name classname" lines
    std::function<void(const QString &)> OnSelectionChanged;  // user picked an object by name
    // A property of the first inspected object (or of all of them) is about
    // to be written; raising refuses the write (EAbort silently).
    std::function<void(TObject *FirstObject, const QString &PropName)> OnBeforeModify;
    std::function<void()> OnAfterModify;  // a value was written
    std::function<void()> OnModifyRefused;  // after OnBeforeModify: the value was refused, nothing written
};

// The window host's inspector maker (TDQInspectorLinkFactory, in
// report/engine/WindowHost.h); programs and tests install it with a whole
// host.
const TDQInspectorLinkFactory &DQInspectorLinkFactory();

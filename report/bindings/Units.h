#pragma once
// The bound units, each one table (BindingKit.h), and the one list that
// registers them with an adapter in their fixed order.
#include <QStringList>
#include <vector>

#include "platform/core/Lists.h"
#include "report/bindings/BindingKit.h"

class TStream;
class TPersistent;

namespace DQBind {

// Root object classes, basic routines, variant and array routines.
const TUnit &SystemUnit();
// The exception classes, the general utility routines, file searches and
// the file mode and attribute constants.
const TUnit &SysUtilsUnit();
// Lists, collections, text lists, streams and components, their constants
// and the notify and help event types.
const TUnit &ClassesUnit();
// Point and rectangle records, the message box and its constants.
const TUnit &WindowsUnit();
// Fonts, pens, brushes, canvases, graphics, pictures and the colours.
const TUnit &GraphicsUnit();
// The point and rectangle records again, under "Types".
const TUnit &TypesUnit();
// Data sets, fields, definitions, data sources and links, the data-access
// constants and event types.
const TUnit &DbUnit();
// Forms, scroll boxes, the screen and the application object, the form
// constants and event types.
const TUnit &FormsUnit();
// The common dialogs, message and input boxes and their constants.
const TUnit &DialogsUnit();
// The report's own classes, constants, functions and event types.
const TUnit &DQ_ClassUnit();
// The report library's string list class.
const TUnit &DQ_CommonUnit();

// How each unit above is made (the tables are built from these).
extern const TUnitSource SystemSource, SysUtilsSource, ClassesSource, WindowsSource, GraphicsSource, TypesSource,
    DbSource, FormsSource, DialogsSource, DQ_ClassSource, DQ_CommonSource;

// Every unit built so far, in registration order.
std::vector<const TUnit *> Units();

// Registers every unit with Adapter in order, each built straight into
// it (no table is kept); returns the unit names.
QStringList RegisterAll(TInterpreterAdapter *Adapter);

// The units in registration order before the first one that needs the GUI
// library (System, SysUtils, Classes, Windows). A program may register the
// units in stretches of the order (these first, the rest later, as the
// script tool does when a script first names something of theirs): the
// adapter ends as RegisterAll leaves it.
constexpr int UnitsBeforeGraphics = 4;
// Registers the units First to Last - 1 of the order above; their names.
QStringList RegisterUnits(TInterpreterAdapter *Adapter, int First, int Last);
// The names of the units First to Last - 1, as RegisterUnits returns them,
// without registering anything.
QStringList UnitNames(int First, int Last);
// The number of units.
int UnitCount();
// Every name the units First to Last - 1 register, of any kind (units,
// classes, members, functions, constants, records and their members, event
// types, the unit names they register under), unsorted and with repeats:
// the names whose lookup may reach them. With Plain, only their classes,
// constants, functions and external functions: the names a lookup without
// owner object may find. An exception when they add a value hook, which
// would answer any name.
QStringList RegisteredNames(int First, int Last, bool Plain = false);

// What the units that need the GUI library (Graphics, Forms, Dialogs and
// the report objects) bring: their tables and how they are made, and the
// calls the other units make into the report library. A program that links
// the whole library installs it (DQRegisterScriptBindings); the script tool
// loads it from a module on first need.
struct TGuiPart
{
    struct TPartUnit
    {
        const TUnit &(*Table)();
        const TUnitSource *Source;
    };
    TPartUnit Graphics, Forms, Dialogs, DQ_Class;
    // The program's message box (an exception when it has no dialogs).
    int32_t (*MessageBox)(const QString &Text, const QString &Caption, int32_t Flags);
    void (*ReadObjFromStream)(TStream *Stream, TPersistent *Instance);
    void (*WriteObjToStream)(TStream *Stream, TPersistent *Instance);
    void (*WriteDescendentToStream)(TStream *Stream, TComponent *Instance, TComponent *Ancestor);
};
using TGuiPartLoader = const TGuiPart *(*)();
// The part: the installed one, or what the installed loader gives on the
// first call. An exception when neither is there or the loader fails.
const TGuiPart &GuiPart();
void SetGuiPart(const TGuiPart *Part);
void SetGuiPartLoader(TGuiPartLoader Loader);
// The part as this library links it (defined beside the GUI units).
const TGuiPart &LinkedGuiPart();

// The functions of the report objects' unit that tests call directly.
bool RTIntrp_ShellExecute(int64_t Handle, const QString &Operation, const QString &File, const QString &Parameters,
                          const QString &Directory, int32_t ShowCommand);
int32_t DQIntrp_DaysInMonth(int32_t Year, int32_t Month);

} // namespace DQBind

// Installs the linked GUI part and fills the report engine's start-up hook,
// so that the report unit's start-up (DQInitReportUnit) registers every
// bound unit with the process-wide adapter. The program, the tools and the
// test mains call it before the report unit starts; calling it again does
// nothing more.
void DQRegisterScriptBindings();
// The start-up of scripts in every program that builds reports (the waybill
// program, dqtool): the bindings above, then the report unit's start-up,
// which registers every bound unit with the process-wide adapter. The
// script tool registers the same units in stretches as scripts first name
// them (RegisterUnits); the adapter ends the same.
void DQStartReportScripts();

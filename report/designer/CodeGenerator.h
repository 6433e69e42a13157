#pragma once
// The script code generator: edits the report script as text so that the
// designer can find, create, rename and fill event procedures. It keeps its
// own copy of the script and compiles it with the interpreter (without
// running anything) to learn where each procedure starts and ends.
//
// Positions are 0-based character indexes into the script text with every
// line break counted as the two characters "\r\n", as the code editor
// counts them.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/core/Strings.h"

class TInterpreterProgram;
class TInterpreterFunctionDesc;
struct TTypeInfo;

class TDQCodeGenEngine
{
public:
    TDQCodeGenEngine();
    virtual ~TDQCodeGenEngine();
    TDQCodeGenEngine(const TDQCodeGenEngine &) = delete;
    TDQCodeGenEngine &operator=(const TDQCodeGenEngine &) = delete;

    // The interpreter program whose source list is the script; created on
    // first use.
    TInterpreterProgram *GetScriptInterpreter();
    TStrings *GetScript();
    void SetScript(TStrings *Lines);
    QString GetScriptText();
    void SetScriptText(const QString &Text);
    // The script changed: it must be compiled again.
    void Modified() { ScriptCompiled = false; }

    // Compiles the script unless it was compiled since its last change;
    // false when it does not compile (the routines found up to the error
    // stay known). An empty script counts as compiled.
    virtual bool CompileScript();

    // The script routine of that name (not a method of a script class), or
    // null; does not compile.
    TInterpreterFunctionDesc *GetFunDesc(const QString &Name);
    bool FunctionExists(const QString &Name) { return GetFunDesc(Name) != nullptr; }
    // The caret position for a routine's body: the start of the line after
    // its "begin"; -1 for an empty or unknown name.
    int GetFunctionPos(const QString &Name);
    // The statements between a routine's "begin" and "end", without empty
    // lines.
    void GetFunctionCode(const QString &Name, TStrings *List);
    QString GetFunctionCode(const QString &Name);
    // Adds a procedure with that heading and the code as its body, or, with
    // Append, adds the code to the end of an existing routine. The result is
    // the position just after the new "begin" when the procedure went in
    // front of the script's InitializeComponent or Main, else -1 (also when
    // nothing was done). A code list framed by "begin" and "end"/"end;" loses
    // the frame.
    int AddFunctionCode(const QString &Name, const QString &Heading, bool Append, const QStringList *Code);
    int AddFunctionCode(const QString &Name, const QString &Heading, bool Append, const QString &Code);
    // Renames a routine's heading (calls elsewhere stay as they are); false
    // for an empty or unchanged name, an unknown routine or a name in use.
    bool RenameFunction(const QString &CurrentName, const QString &NewName);
    // Sends the change notification only; deletes nothing.
    bool DeleteFunction(const QString &Name);
    // The names of the compiled script's procedures (no result) whose
    // parameter type names match the event type's one by one, ignoring case.
    QStringList MethodsFor(const TTypeInfo *EventType);

    // Fills the script before a compile; an empty result is an error.
    std::function<void(TStrings *Script)> OnGetScript;
    // The generator changed its script.
    std::function<void(TDQCodeGenEngine *Sender)> OnScriptChanged;
    bool ScriptCompiled = false;

protected:
    void DoGetScript();
    void DoScriptChanged();

private:
    std::unique_ptr<TInterpreterProgram> FScriptInterpreter;
};

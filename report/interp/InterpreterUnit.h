#pragma once
// Interpreter of script units and programs: compiles declarations into the
// own adapter, loads used units from the host, runs a unit's main function,
// a program or a block, and lets native code call script functions by name.
#include <QString>
#include <functional>

#include "platform/core/Strings.h"
#include "report/interp/InterpreterCompiled.h"
#include "report/interp/InterpreterFunction.h"

enum TUnitSection { usUnknown, usInterface, usImplementation, usInitialization, usFinalization };

using TInterpreterOnGetUnitSource = std::function<void(const QString &UnitName, QString &Source, bool &Done)>;

class TInterpreterUnit : public TInterpreterFunction
{
    DQ_CLASS(TInterpreterUnit, TInterpreterFunction)
public:
    explicit TInterpreterUnit(TComponent *AOwner = nullptr);
    ~TInterpreterUnit() override;

    void Init() override;
    void SourceChanged() override;
    void Run() override;
    void Compile();
    Variant CallFunctionEx(TObject *Instance, const QString &UnitName, const QString &FunctionName,
                           TInterpreterArgs *Args, const QList<Variant> &Params) override;
    bool FunctionExists(const QString &UnitName, const QString &FunctionName);
    void DeclareExternalFunction(const QString &Declaration);
    virtual bool GetUnitSource(const QString &UnitName, QString &Source);
    bool GetValue(const QString &Identifier, Variant &Value, TInterpreterArgs &Args) override;

    TInterpreterOnGetUnitSource OnGetUnitSource;
    // The routines compiled so far and those left to the token interpreter.
    const TInterpreterCompiledCode &CompiledCode() const { return *FCompiledCode; }
    // How many times the text has been read afresh into routines and unit
    // variables (each read drops what the last one compiled).
    int SourceReads() const { return FSourceReads; }

protected:
    friend class TInterpreterCompiledCode;
    friend struct TCompiledRunner;
    bool IsScriptFunction(const QString &Name) override;
    bool IsScriptRoutineOnly(const QString &Name) override;
    bool OwnRoutine(const QString &Identifier, Variant &Value, TInterpreterArgs &Args) override;
    // Runs a script routine with Args as its argument block; its result in Value.
    void CallRoutine(TInterpreterFunctionDesc *Desc, Variant &Value, TInterpreterArgs &Args);
    bool DirectCall(const TInterpreterToken *NameTok, int32_t NameBeg, Variant &Value) override;
    // The arguments of the call whose '(' is the current token, once each
    // has been worked out as a compiled integer expression; nullptr until
    // then, and for good (CallShapeState 2) when one never will be.
    const TInterpreterCallShape *CallShape(const TInterpreterToken *NameTok);
    void InterpretUnit();
    void InterpretUses(QString &UsesList);
    void ReadUnit(const QString &Name);
    void InterpretType();
    void InterpretClass(const QString &Name);
    void InterpretRecord(const QString &Name);
    void ReadFunctionHeader(TInterpreterFunctionDesc &Desc);
    void ReadParams(TInterpreterFunctionDesc &Desc);
    void InterpretFunction();
    void ExecFunction(TInterpreterFunctionDesc *Desc);
    // Switches the parser to another unit's text without touching the
    // compiled state.
    void SwitchSource(const QString &Text);
    TInterpreterAddVar UnitVarAdder();
    // One declaration at the current token (uses, section keyword, type,
    // const, var, routine); false when the token starts none of these.
    bool InterpretDeclaration(QString &UsesList);

    TUnitSection FUnitSection = usUnknown;
    std::unique_ptr<TInterpreterCompiledCode> FCompiledCode;
    int FSourceReads = 0;
    // Where the scan of a program's main block starts, while its
    // declarations have been read and nothing has run since; else -1.
    int32_t FMainBlockFrom = -1;
};

class TInterpreterProgram;

// The script as lines; every change replaces the program's source.
class TInterpreterProgramStrings : public TStringList
{
public:
    explicit TInterpreterProgramStrings(TInterpreterProgram *AProgram) : FInterpreterProgram(AProgram) {}

protected:
    void Changed() override;
    void SetUpdateState(bool Updating) override;

private:
    TInterpreterProgram *FInterpreterProgram;
};

class TInterpreterProgram : public TInterpreterUnit
{
    DQ_CLASS(TInterpreterProgram, TInterpreterUnit)
public:
    explicit TInterpreterProgram(TComponent *AOwner = nullptr);
    ~TInterpreterProgram() override;

    TStrings *Pas() const { return FPas.get(); }
    void SetPas(TStrings *Lines);
    void DoOnStatement() override;
    bool HasStatementHook() const override { return bool(OnStatement); }
    void Run() override;
    // Reads the declarations of the program (its routines become known, so
    // events can be bound to them) without running its main block. A Run
    // that follows before any routine runs goes straight to the main block
    // on those declarations instead of reading the text again.
    void CompileProgram();

    std::function<void(TObject *Sender)> OnStatement;

private:
    bool RunReadProgram();
    void RunMainBlock();

    std::unique_ptr<TInterpreterProgramStrings> FPas;
    bool FDeclarationsOnly = false;
};

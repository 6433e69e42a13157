#pragma once
// Work that has to happen when a scope is left, also by an exception:
// putting a value back as it was, or running a closing step.
//
//   TRestoreValue Keep(FBusy, true);   // FBusy is true here, its old value again after
//   TScopeExit Done([&] { EndUpdate(); });
#include <utility>

// Keeps a variable's value and writes it back when the scope is left.
// The second constructor also sets the variable for the scope.
template <typename T>
class TRestoreValue
{
public:
    explicit TRestoreValue(T &Var) : FVar(Var), FSaved(Var) {}
    template <typename U>
    TRestoreValue(T &Var, U &&Value) : FVar(Var), FSaved(Var)
    {
        FVar = std::forward<U>(Value);
    }
    TRestoreValue(const TRestoreValue &) = delete;
    TRestoreValue &operator=(const TRestoreValue &) = delete;
    ~TRestoreValue() { FVar = std::move(FSaved); }

    // The value the variable had when the scope was entered.
    const T &Saved() const { return FSaved; }

private:
    T &FVar;
    T FSaved;
};

// Runs a callable when the scope is left.
template <typename F>
class TScopeExit
{
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;
    ~TScopeExit() { FFn(); }

private:
    F FFn;
};

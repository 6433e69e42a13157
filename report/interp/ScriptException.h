#pragma once
// Exceptions as scripts see them: objects of exception classes that can be
// created, raised, caught by class and asked for their message.
#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

// Exception raised by a script with `raise` on an object it created.
class EScriptRaised : public Exception
{
public:
    EScriptRaised(TClass cls, const QString &message);
    const char *ClassName() const override { return FClassName.c_str(); }
    TClass FClass;
    int32_t FHelpContext = 0;

private:
    std::string FClassName;
};

// The script's object for an exception: a created one, or a caught one that
// keeps the original exception for a re-raise.
class TScriptExceptionObject : public TObject
{
public:
    TScriptExceptionObject(TClass cls, const QString &message) : FClass(cls), FMessage(message) {}
    TClass ClassType() const override { return FClass; }

    TClass FClass;
    QString FMessage;
    int32_t FHelpContext = 0;
    std::exception_ptr FCaught;
};

// A new exception object, adopted by the current script object owner when
// there is one (ScriptObjects.h).
TScriptExceptionObject *NewScriptException(TClass cls, const QString &message);
// Gives the caught exception of a handler the message its script object
// now holds, so that a re-raise carries the handler's changes.
void ApplyScriptExceptionMessage(const std::exception_ptr &Caught, const QString &Message);

// Metaclass "Exception" and its descendants by name; nullptr when unknown.
TClass ScriptExceptionClass(const QString &name);
TClass ScriptExceptionBaseClass();
// Every exception metaclass, base first.
std::vector<TClass> ScriptExceptionClasses();
// The metaclass of a caught exception.
TClass ExceptionClassOf(const std::exception &e);

// The exceptions being handled on this thread, innermost last. An except
// part keeps its exception on the stack while it runs, so native code
// called from the handler (however deep) can ask for it; a finally part
// and code outside handlers see none.
class THandledException
{
public:
    THandledException(const std::exception *E, std::exception_ptr EP);
    ~THandledException();
    THandledException(const THandledException &) = delete;
    THandledException &operator=(const THandledException &) = delete;

    // The script object an on-clause made for the exception: asking for
    // the current exception object returns it while it lives.
    void SetObject(TScriptExceptionObject *Obj);
    // The innermost exception being handled on this thread, or nullptr.
    static THandledException *Innermost();

    // The object of the innermost exception being handled, nullptr outside
    // handlers. Without an on-clause's object one is made on first request;
    // the handler owns it and drops it as it ends, after handing its
    // message on to the exception, as an on-clause does.
    static TObject *CurrentObject();
    // A token for the innermost exception being handled that stays the same
    // while it is handled (the address of the caught exception), nullptr
    // outside handlers. It designates no script-readable memory.
    static void *CurrentAddress();

private:
    const std::exception *FException;
    std::exception_ptr FCaught;
    TScriptExceptionObject *FObject = nullptr;
    std::shared_ptr<TObjectControlBlock> FObjectAlive;
    // Set when the object was made here (and is ours to free).
    std::unique_ptr<TScriptExceptionObject> FOwned;
    THandledException *FOuter;
};

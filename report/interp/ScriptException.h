#pragma once
// Exceptions as scripts see them: objects of exception classes that can be
// created, raised, caught by class and asked for their message.
#include <QString>
#include <exception>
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

/*
 * Builds one table of exception metaclasses and translates between C++ exceptions and the objects
 * a script sees for them. A handler constructs a THandledException, which links itself into a
 * stack kept per thread. CurrentObject then reads the top entry and makes a script object from the
 * caught exception only when asked. When the entry ends, the text in that object goes back into
 * the caught exception, so a later re-raise carries it. Entries must end on the thread that made
 * them, in reverse order of construction.
 */
#include "report/interp/ScriptException.h"

#include <QHash>
#include <algorithm>
#include <deque>

#include "platform/core/NameCompare.h"
#include "report/interp/InterpreterErrors.h"
#include "report/interp/ScriptObjects.h"

namespace {

struct TExceptionClassTable
{
    // Owns the metaclasses. A deque leaves existing elements in place as it grows at the end, so
    // the TClass pointers held in ByName, in Order and as parents stay valid; a vector would move
    // them.
    std::deque<TClassInfo> Classes;
    QHash<TCmpName, TClass> ByName;
    // In order of addition: a parent comes before its descendants and the root is at the front,
    // which ScriptExceptionBaseClass relies on.
    std::vector<TClass> Order;

    // The parent must have been added already. An unknown parent name looks up as nullptr, leaving
    // the new class without an ancestor instead of failing.
    void Add(const char *name, const char *parent)
    {
        TClass p = parent ? ByName.value(TCmpName(QString::fromLatin1(parent))) : TObject::StaticClass();
        TClassInfo::PropDefiner definer = nullptr;
        // Only the root, the one class added without a parent, gets a definer for Message.
        if (!parent)
            definer = [](TClassInfo &cls) {
                TPropInfo p;
                p.Name = QStringLiteral("Message");
                p.PropType = TypeInfoString();
                p.DeclaringClass = &cls;
                // The casts are unchecked: the accessors may run only on a TScriptExceptionObject.
                p.GetStr = [](TObject *o) { return static_cast<TScriptExceptionObject *>(o)->FMessage; };
                p.SetStr = [](TObject *o, const QString &v) { static_cast<TScriptExceptionObject *>(o)->FMessage = v; };
                cls.AddProp(std::move(p));
            };
        Classes.emplace_back(name, p, nullptr, definer);
        TClass c = &Classes.back();
        ByName.insert(TCmpName(QString::fromLatin1(name)), c);
        Order.push_back(c);
    }

    TExceptionClassTable()
    {
        Add("Exception", nullptr);
        // Rows are added from top to bottom, so a new row belongs below the row of its parent:
        // EZeroDivide finds EMathError because that row has already run.
        const char *table[][2] = {
            {"EAbort", "Exception"},
            {"EConvertError", "Exception"},
            {"EVariantError", "Exception"},
            {"EVariantTypeCastError", "EVariantError"},
            {"EVariantInvalidOpError", "EVariantError"},
            {"EVariantBadIndexError", "EVariantError"},
            {"EVariantOverflowError", "EVariantError"},
            {"EVariantBadVarTypeError", "EVariantError"},
            {"EVariantArrayCreateError", "EVariantError"},
            {"EVariantNotAnArrayError", "EVariantError"},
            {"EVariantInvalidArgError", "EVariantError"},
            {"EMathError", "Exception"},
            {"EZeroDivide", "EMathError"},
            {"EOverflow", "EMathError"},
            {"EIntError", "Exception"},
            {"EDivByZero", "EIntError"},
            {"EIntOverflow", "EIntError"},
            {"ERangeError", "EIntError"},
            {"EListError", "Exception"},
            {"EStringListError", "Exception"},
            {"EStreamError", "Exception"},
            {"EReadError", "EStreamError"},
            {"EWriteError", "EStreamError"},
            {"EFOpenError", "EStreamError"},
            {"EFCreateError", "EStreamError"},
            {"EInOutError", "Exception"},
            {"EComponentError", "Exception"},
            {"EPropertyError", "Exception"},
            {"EInvalidCast", "Exception"},
            {"EInvalidOperation", "Exception"},
            {"EAccessViolation", "Exception"},
            {"EInterpreterError", "Exception"},
            {"EScriptLibError", "Exception"},
            // The rest of the utility unit's exception classes.
            {"EHeapException", "Exception"},
            {"EOutOfMemory", "EHeapException"},
            {"EInvalidPointer", "EHeapException"},
            {"EExternal", "Exception"},
            {"EInvalidOp", "EMathError"},
            {"EUnderflow", "EMathError"},
            {"EPrivilege", "EExternal"},
            {"EControlC", "EExternal"},
            {"EExternalException", "EExternal"},
            {"EPropReadOnly", "Exception"},
            {"EPropWriteOnly", "Exception"},
            {"EAssertionFailed", "Exception"},
            {"EAbstractError", "Exception"},
            {"EIntfCastError", "Exception"},
            {"EInvalidContainer", "Exception"},
            {"EInvalidInsert", "Exception"},
            {"EPackageError", "Exception"},
            {"EOSError", "Exception"},
            // The data-access layer's errors.
            {"EDatabaseError", "Exception"},
        };
        for (auto &e : table)
            Add(e[0], e[1]);
    }
};

TExceptionClassTable &Table()
{
    // Built on the first call, once even when threads race for it, and not changed by the
    // functions here afterwards.
    static TExceptionClassTable table;
    return table;
}

} // namespace

// The name is copied into a string member so that the pointer ClassName() returns lasts as long as
// the exception. A null cls is named "Exception" while FClass stays null; ExceptionClassOf maps
// that to the base class.
EScriptRaised::EScriptRaised(TClass cls, const QString &message)
    : Exception(message), FClass(cls), FClassName(cls ? cls->ClassName().toStdString() : std::string("Exception"))
{
}

TClass ScriptExceptionClass(const QString &name)
{
    return Table().ByName.value(TCmpName(name), nullptr);
}

TClass ScriptExceptionBaseClass()
{
    return Table().Order.front();
}

std::vector<TClass> ScriptExceptionClasses()
{
    return Table().Order;
}

TClass ExceptionClassOf(const std::exception &e)
{
    // Tested first because it carries its exact metaclass. Other exceptions are matched by class
    // name, and one with no entry, such as std::bad_alloc, counts as the base class.
    if (auto *r = dynamic_cast<const EScriptRaised *>(&e))
        return r->FClass ? r->FClass : ScriptExceptionBaseClass();
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        if (TClass c = ScriptExceptionClass(QString::fromLatin1(ex->ClassName())))
            return c;
    return ScriptExceptionBaseClass();
}

TScriptExceptionObject *NewScriptException(TClass cls, const QString &message)
{
    return DQScriptCreated(new TScriptExceptionObject(cls, message));
}

void ApplyScriptExceptionMessage(const std::exception_ptr &Caught, const QString &Message)
{
    if (!Caught)
        return;
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr; catching by non-const
        // reference lets the message be changed in place.
        std::rethrow_exception(Caught);
    } catch (EInterpreterError &e) {
        if (e.Message() != Message) {
            e.SetMessage(Message);
            // This type holds its text a second time, so both copies are kept in step.
            e.FErrMessage = Message;
        }
    } catch (Exception &e) {
        if (e.Message() != Message)
            e.SetMessage(Message);
    } catch (...) {
        // Foreign exceptions keep their text.
    }
}

namespace {
thread_local THandledException *CurrentHandled = nullptr;
}

// FOuter takes the previous top before the body replaces it. E is a bare pointer, so the exception
// must outlive this entry; holding EP keeps the caught one alive.
THandledException::THandledException(const std::exception *E, std::exception_ptr EP)
    : FException(E), FCaught(std::move(EP)), FOuter(CurrentHandled)
{
    CurrentHandled = this;
}

THandledException::~THandledException()
{
    CurrentHandled = FOuter;
    // Only an object made by CurrentObject is written back here; one passed to SetObject is not.
    if (FOwned)
        ApplyScriptExceptionMessage(FCaught, FOwned->FMessage);
}

void THandledException::SetObject(TScriptExceptionObject *Obj)
{
    FObject = Obj;
    // The shared control block outlives the object, so CurrentObject can tell that the object is
    // gone without touching it.
    FObjectAlive = Obj ? Obj->ControlBlock() : nullptr;
}

THandledException *THandledException::Innermost()
{
    return CurrentHandled;
}

TObject *THandledException::CurrentObject()
{
    THandledException *h = CurrentHandled;
    if (!h)
        return nullptr;
    if (h->FObject && h->FObjectAlive && h->FObjectAlive->Alive.load(std::memory_order_acquire))
        return h->FObject;
    // Reached when no object was set or the one set has died. An object made earlier for this
    // entry is reused, so script changes to it are kept.
    if (!h->FOwned) {
        // An entry without an exception still yields an object: base class, empty message.
        const TClass cls = h->FException ? ExceptionClassOf(*h->FException) : ScriptExceptionBaseClass();
        auto obj = std::make_unique<TScriptExceptionObject>(
            cls, h->FException ? ExceptionMessage(*h->FException) : QString());
        obj->FCaught = h->FCaught;
        if (auto *raised = dynamic_cast<const EScriptRaised *>(h->FException))
            obj->FHelpContext = raised->FHelpContext;
        h->FOwned = std::move(obj);
    }
    h->SetObject(h->FOwned.get());
    return h->FOwned.get();
}

void *THandledException::CurrentAddress()
{
    THandledException *h = CurrentHandled;
    return h ? const_cast<std::exception *>(h->FException) : nullptr;
}

#pragma once
// Root of every error the system raises. An exception carries the message
// text that ends up in a message box or a script error; subclasses exist so
// that callers (and scripts) can tell the kinds apart.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : FMessage(message), FUtf8(message.toStdString()) {}
    ~Exception() override = default;

    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &message)
    {
        FMessage = message;
        FUtf8 = message.toStdString();
    }
    // Class name as scripts and error dialogs show it ("EConvertError").
    virtual const char *ClassName() const { return "Exception"; }
    const char *what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

#define DQ_DECLARE_EXCEPTION(Name, Base)                                       \
    class Name : public Base                                                   \
    {                                                                          \
    public:                                                                    \
        using Base::Base;                                                      \
        const char *ClassName() const override { return #Name; }               \
    };

// Silent abort: ends an operation without an error message.
DQ_DECLARE_EXCEPTION(EAbort, Exception)
// Text that is not a number, date or boolean.
DQ_DECLARE_EXCEPTION(EConvertError, Exception)
// Variant conversions and operations on incompatible kinds.
DQ_DECLARE_EXCEPTION(EVariantError, Exception)
DQ_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
// Arithmetic.
DQ_DECLARE_EXCEPTION(EMathError, Exception)
DQ_DECLARE_EXCEPTION(EZeroDivide, EMathError)
DQ_DECLARE_EXCEPTION(EOverflow, EMathError)
DQ_DECLARE_EXCEPTION(EIntError, Exception)
DQ_DECLARE_EXCEPTION(EDivByZero, EIntError)
DQ_DECLARE_EXCEPTION(EIntOverflow, EIntError)
DQ_DECLARE_EXCEPTION(ERangeError, EIntError)
// Lists and string lists.
DQ_DECLARE_EXCEPTION(EListError, Exception)
DQ_DECLARE_EXCEPTION(EStringListError, Exception)
// Streams and files.
DQ_DECLARE_EXCEPTION(EStreamError, Exception)
DQ_DECLARE_EXCEPTION(EReadError, EStreamError)
DQ_DECLARE_EXCEPTION(EWriteError, EStreamError)
DQ_DECLARE_EXCEPTION(EFOpenError, EStreamError)
DQ_DECLARE_EXCEPTION(EFCreateError, EStreamError)
DQ_DECLARE_EXCEPTION(EInOutError, Exception)
// Objects, components and reflection.
DQ_DECLARE_EXCEPTION(EComponentError, Exception)
DQ_DECLARE_EXCEPTION(EPropertyError, Exception)
DQ_DECLARE_EXCEPTION(EInvalidCast, Exception)
DQ_DECLARE_EXCEPTION(EInvalidOperation, Exception)
DQ_DECLARE_EXCEPTION(EAccessViolation, Exception)
// Settings and INI files.
DQ_DECLARE_EXCEPTION(ERegistryException, Exception)
DQ_DECLARE_EXCEPTION(EIniFileException, Exception)

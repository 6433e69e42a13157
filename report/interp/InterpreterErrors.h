#pragma once
// Errors raised by the script interpreter: one exception class carrying a
// code from a fixed table, the source position, the names inserted into the
// message and, once decorated, the unit and line.
#include <QString>
#include <cstdint>

#include "platform/core/Exception.h"

class EInterpreterError : public Exception
{
public:
    EInterpreterError(int32_t errCode, int32_t errPos, const QString &name1 = QString(),
                      const QString &name2 = QString());
    const char *ClassName() const override { return "EInterpreterError"; }

    // Copies the message of any exception; the error fields only from
    // another interpreter error (never unit, line or the decoration flag).
    void Assign(const std::exception &e);
    void Clear();

    bool FExceptionPos = false;
    int32_t FErrCode = 0;
    int32_t FErrPos = -1;
    QString FErrName1;
    QString FErrName2;
    QString FErrUnitName;
    int32_t FErrLine = 0;
    QString FErrMessage;
};

// Failures outside the error table (array limits, native library code).
DQ_DECLARE_EXCEPTION(EScriptLibError, Exception)

// Message text of an error code; empty for codes outside the table.
QString LoadStr2(int32_t code);
// Number of entries in the error table.
int InterpreterErrorCount();
// Fills "%s"/"%0:s" with name1 and "%1:s" with name2.
QString FormatErrorText(const QString &text, const QString &name1, const QString &name2);

[[noreturn]] void InterpreterError(int32_t errCode, int32_t errPos);
[[noreturn]] void InterpreterErrorN(int32_t errCode, int32_t errPos, const QString &name1);
[[noreturn]] void InterpreterErrorN2(int32_t errCode, int32_t errPos, const QString &name1,
                                     const QString &name2);

// Message of any exception as the interpreter reports it.
QString ExceptionMessage(const std::exception &e);

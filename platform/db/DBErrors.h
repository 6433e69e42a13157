#pragma once
// Errors of the data-access layer. The classes tell apart what a caller
// reacts to differently: a key that does not open the file, a file that is
// no (or a damaged) database, a file another process holds, and a failing
// disk or path. Everything else (bad SQL, constraints) is EDatabaseError.
#include "platform/core/Exception.h"

class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(const QString &message, int errorCode = 0)
        : Exception(message), FErrorCode(errorCode) {}
    const char *ClassName() const override { return "EDatabaseError"; }
    // SQLite's primary result code, 0 when the error did not come from SQLite.
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The password does not decrypt the file (also: an encrypted file opened
// without a password). Without the key, an encrypted page cannot be told
// from random bytes, so a whole-page file of noise reads as this too.
DQ_DECLARE_EXCEPTION(EDBWrongPassword, EDatabaseError)
// Empty, truncated, unencrypted where a key was given, or damaged pages.
DQ_DECLARE_EXCEPTION(EDBNotADatabase, EDatabaseError)
// Another connection or process holds a lock for longer than the busy wait.
DQ_DECLARE_EXCEPTION(EDBLocked, EDatabaseError)
// The file cannot be opened, read or written (path, permissions, disk).
DQ_DECLARE_EXCEPTION(EDBIOError, EDatabaseError)
// Opening without creating found no file.
DQ_DECLARE_EXCEPTION(EDBFileNotFound, EDBIOError)

// A file that is no dataset file SaveToXML writes, or a damaged one: where
// reading stopped (line and column as the XML reader counts them).
class EDBXmlFormat : public EDatabaseError
{
public:
    EDBXmlFormat(const QString &message, qint64 line, qint64 column)
        : EDatabaseError(message), FLine(line), FColumn(column) {}
    const char *ClassName() const override { return "EDBXmlFormat"; }
    qint64 Line() const { return FLine; }
    qint64 Column() const { return FColumn; }

private:
    qint64 FLine;
    qint64 FColumn;
};

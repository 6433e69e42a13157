#include "report/engine/PageSpill.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "platform/core/Exception.h"

TDQPageSpill::TDQPageSpill(const QString &aDirectory)
    : FDirectory(aDirectory.isEmpty() ? QDir::tempPath() : aDirectory)
{
}

TDQPageSpill::~TDQPageSpill() = default;

void TDQPageSpill::Open()
{
    auto file = std::make_unique<QTemporaryFile>(QDir(FDirectory).filePath(QStringLiteral("dovetail-pages-XXXXXX")));
    if (!file->open())
        throw EWriteError(QStringLiteral("cannot make a temporary file for prepared pages in %1: %2")
                              .arg(QDir::toNativeSeparators(FDirectory), file->errorString()));
    // An open file needs no name: unlinked now, it cannot be left behind
    // whatever ends the process. Where the system cannot do that, the
    // temporary file removes itself when closed.
    if (QFile::remove(file->fileName()))
        file->setAutoRemove(false);
    FFile = std::move(file);
}

int64_t TDQPageSpill::Write(const QByteArray &Bytes)
{
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FFile)
        Open();
    const int64_t at = FEnd;
    if (Bytes.isEmpty())
        return at;
    const bool written = FFile->seek(at) && FFile->write(Bytes) == Bytes.size() && FFile->flush();
    if (!written) {
        const QString reason = FFile->errorString();
        FFile->unsetError();
        // A part written is cut off again where the file allows it; the
        // next page is written at the old end in any case.
        FFile->resize(at);
        throw EWriteError(QStringLiteral("cannot write prepared pages to the temporary file in %1: %2")
                              .arg(QDir::toNativeSeparators(FDirectory), reason));
    }
    FEnd = at + Bytes.size();
    return at;
}

QByteArray TDQPageSpill::Read(int64_t Offset, int64_t Size) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    if (Offset < 0 || Size < 0 || Offset > FEnd || Size > FEnd - Offset)
        throw EReadError(QStringLiteral("temporary page file: %1 bytes at offset %2 lie outside its %3 bytes")
                             .arg(Size)
                             .arg(Offset)
                             .arg(FEnd));
    if (Size == 0)
        return QByteArray();
    QByteArray bytes(static_cast<qsizetype>(Size), Qt::Uninitialized);
    if (!FFile->seek(Offset) || FFile->read(bytes.data(), Size) != Size) {
        const QString reason = FFile->errorString();
        FFile->unsetError();
        throw EReadError(QStringLiteral("temporary page file: cannot read %1 bytes at offset %2: %3")
                             .arg(Size)
                             .arg(Offset)
                             .arg(reason));
    }
    return bytes;
}

void TDQPageSpill::Clear()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FEnd = 0;
    if (FFile)
        FFile->resize(0);
}

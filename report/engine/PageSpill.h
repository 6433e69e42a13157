#pragma once
// The temporary file that finished prepared pages move to. A long report
// keeps only its newest pages' bytes in memory; the others are written
// here once and read back whenever they are drawn, printed, exported or
// saved, so a build's memory stays flat however many pages it makes.
//
// The file is made on the first write, in the temporary folder given (the
// system's, QDir::tempPath(), by default), and unlinked from the folder as
// soon as it is open: it is gone with the store, and also when the process
// ends any other way. Nothing is ever overwritten: a page whose bytes
// change gets a new place, the old one is left unused until Clear.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

class QFile;

class TDQPageSpill
{
public:
    explicit TDQPageSpill(const QString &aDirectory = QString());
    ~TDQPageSpill();
    TDQPageSpill(const TDQPageSpill &) = delete;
    TDQPageSpill &operator=(const TDQPageSpill &) = delete;

    // Appends the bytes and returns their offset. A file that cannot be
    // made or a write that fails raises EWriteError naming the folder and
    // the system's reason; the file's end stays where it was, so what was
    // stored before still reads back.
    int64_t Write(const QByteArray &Bytes);
    // The Size bytes at Offset. A place outside what was written or a read
    // that comes back short raises EReadError.
    QByteArray Read(int64_t Offset, int64_t Size) const;
    // Forgets every place written; the file is emptied and kept for reuse.
    void Clear();
    // Bytes written since the last Clear.
    int64_t Size() const { return FEnd; }
    QString Directory() const { return FDirectory; }

private:
    void Open();
    QString FDirectory;
    std::unique_ptr<QFile> FFile;
    int64_t FEnd = 0;
    mutable std::mutex FMutex;
};

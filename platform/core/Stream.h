#pragma once
// Byte streams: the abstract stream every reader and writer of the report
// library works on, and its memory, file and text-backed kinds.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

class QFile;
class QIODevice;

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File open modes. The share bits are accepted and ignored: POSIX files
// take no share locks.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TStream : public TObject
{
    DQ_CLASS(TStream, TObject)
public:
    TStream() = default;
    ~TStream() override = default;

    // Move at most Count bytes; return how many moved (0 at the end or for
    // Count <= 0). Positions may lie beyond the end: reading there gives 0
    // bytes, writing there first fills the gap with zero bytes.
    virtual int64_t Read(void *Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void *Buffer, int64_t Count) = 0;
    // Returns the new position. A resulting position below 0 raises
    // EStreamError and leaves the position as it was.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    inline int64_t Position();
    void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
    virtual int64_t Size();
    // Cuts or extends (with zero bytes); a position beyond the new end
    // moves to the new end.
    virtual void SetSize(int64_t NewSize) = 0;

    // Exactly Count bytes or EReadError naming the position; on failure
    // the position is where it was before the call.
    void ReadBuffer(void *Buffer, int64_t Count);
    // Exactly Count bytes or EWriteError.
    void WriteBuffer(const void *Buffer, int64_t Count);
    // Copies Count bytes from Source's position (Count 0: the whole of
    // Source from its start). Returns the bytes copied; a short Source
    // raises EReadError.
    int64_t CopyFrom(TStream *Source, int64_t Count);

    // A memory stream (of any class derived from TMemoryStream): its bytes
    // can be read in place (DQMemoryBytes), without a call per read.
    bool IsMemoryStream() const { return FInMemory; }

protected:
    bool FInMemory = false;
};

class TMemoryStream : public TStream
{
    DQ_CLASS(TMemoryStream, TStream)
public:
    TMemoryStream() { FInMemory = true; }
    // The stream holding Bytes (shared, not copied), at position 0.
    explicit TMemoryStream(QByteArray Bytes) : FData(std::move(Bytes)) { FInMemory = true; }
    ~TMemoryStream() override = default;

    // Final: the in-place readers (InPlace, Skip) must read what Read
    // reads and move the position as Seek moves it.
    int64_t Read(void *Buffer, int64_t Count) final;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) final;
    int64_t Size() final { return FData.size(); }
    int64_t GetPosition() const { return FPosition; }
    // Bytes from the position to the end (0 when the position lies
    // beyond it).
    int64_t Left() const { return FPosition < FData.size() ? FData.size() - FPosition : 0; }
    // The Count bytes at the position, or null when fewer are left; the
    // position stays. Valid until the stream changes.
    const char *InPlace(int64_t Count) const
    {
        return Count >= 0 && FPosition <= FData.size() && Count <= FData.size() - FPosition
                   ? FData.constData() + FPosition
                   : nullptr;
    }
    // Moves the position on by Count bytes that InPlace gave.
    void Skip(int64_t Count) { FPosition += Count; }
    void SetSize(int64_t NewSize) override;

    // The bytes from 0 to Size; valid until the next change of size.
    char *Memory() { return FData.data(); }
    const char *Memory() const { return FData.constData(); }
    // The stream's bytes as a byte array (shared, not copied).
    const QByteArray &Bytes() const { return FData; }

    void Clear();
    // Replaces the contents with Stream's whole contents; position 0.
    void LoadFromStream(TStream *Stream);
    void LoadFromFile(const QString &FileName);
    // Writes the whole contents at Stream's position.
    void SaveToStream(TStream *Stream) const;
    // Replaces the file atomically (see SaveFileAtomically).
    void SaveToFile(const QString &FileName) const;

protected:
    void SetBytes(QByteArray Bytes);

private:
    QByteArray FData;
    int64_t FPosition = 0;
};

class TFileStream : public TStream
{
    DQ_CLASS(TFileStream, TStream)
public:
    // Mode: fmCreate (create or truncate, then read and write) or one of
    // fmOpenRead, fmOpenWrite, fmOpenReadWrite, with any share bits.
    // Raises EFCreateError or EFOpenError with the system's reason.
    TFileStream(const QString &FileName, uint16_t Mode);
    ~TFileStream() override;

    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;

    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    std::unique_ptr<QFile> FFile;
};

int64_t TStream::Position()
{
    return FInMemory ? static_cast<TMemoryStream *>(this)->GetPosition() : Seek(0, soFromCurrent);
}

// The memory stream Stream is, or null: the readers of small atoms take
// their bytes in place from it and make the call only for other streams.
inline TMemoryStream *DQMemoryBytes(TStream *Stream)
{
    return Stream->IsMemoryStream() ? static_cast<TMemoryStream *>(Stream) : nullptr;
}

// A memory stream holding text in the ANSI code page (GBK).
class TStringStream : public TMemoryStream
{
    DQ_CLASS(TStringStream, TMemoryStream)
public:
    explicit TStringStream(const QString &AString = QString());
    ~TStringStream() override = default;

    // Count bytes from the position, decoded (fewer at the end).
    QString ReadString(int64_t Count);
    void WriteString(const QString &AString);
    // The whole stream decoded.
    QString DataString() const;
};

// Replaces FileName with new contents atomically: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed
// over the target. On any failure (EFCreateError) the old file is left as it
// was. The writer form hands the callback a stream on the temporary file;
// an exception from the callback discards the temporary file and passes on.
void SaveFileAtomically(const QString &FileName, const QByteArray &Bytes);
void SaveFileAtomically(const QString &FileName, const std::function<void(TStream &)> &Writer);

// Reads Device from its position to its end into Bytes, in pieces and never
// more than MaxSize + 1 bytes, so that a small file costs little and a file
// that grows or a device without end (a FIFO, /dev/zero) cannot make it read
// without bound. Bytes.size() > MaxSize tells the caller the input is too
// large. False on a read error (Bytes then holds what was read).
bool ReadDeviceLimited(QIODevice &Device, qint64 MaxSize, QByteArray &Bytes);

// Opens FileName into File for reading, without waiting on it: the file is
// opened so that a FIFO or a terminal cannot block, then refused unless it
// is a plain file (EReadError "not a plain file": a FIFO, /dev/zero,
// /dev/tty) of at most MaxSize bytes (EReadError "too large", before a
// byte is read); EFOpenError when it cannot be opened. What names what
// the file was to be read as ("text", "a picture").
void OpenPlainFileForReading(QFile &File, const QString &FileName, qint64 MaxSize, const QString &What);

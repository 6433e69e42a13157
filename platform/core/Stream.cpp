/*
 * Moves bytes between memory, files and text, with one base class that builds its checked
 * operations on the virtual Read, Write and Seek. Read and Write may handle fewer bytes than
 * asked, while ReadBuffer and WriteBuffer turn a shortfall into an exception, and copying, loading
 * and saving rely on these two. File streams and the stream used for atomic saving share the same
 * device helpers, so they treat positions and errors alike. The free functions at the end replace
 * a file as a whole, open only plain files, and read a device up to a limit.
 */
#include "platform/core/Stream.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/core/Codecs.h"

DQ_IMPLEMENT_CLASS(TStream)
DQ_IMPLEMENT_CLASS(TMemoryStream)
DQ_IMPLEMENT_CLASS(TFileStream)
DQ_IMPLEMENT_CLASS(TStringStream)

namespace {

// Largest buffer CopyFrom and ReadDeviceLimited use for one step, so a long transfer does not need
// a second buffer of its full size.
constexpr int64_t kCopyChunk = 64 * 1024;

// Base + Offset for Seek; raises when the result is negative or overflows.
int64_t SeekTarget(int64_t base, int64_t offset)
{
    // Signed overflow is undefined in C++, so the sum is checked while it is made. Base 10 with
    // offset -11 gives -1 and raises; a target past the end is accepted here.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw EStreamError(QStringLiteral("Invalid stream position: offset %1 from position %2").arg(offset).arg(base));
    return target;
}

// Read, write, seek and resize on an open file device; shared by file
// streams and the atomic save stream.
int64_t DeviceRead(QFileDevice &f, void *buffer, int64_t count)
{
    // A result below count is no error: it is what a caller gets near the end of the file, and 0
    // at the end itself. Only a failing device or one not open for reading raises.
    if (count <= 0)
        return 0;
    if (!f.isReadable())
        throw EReadError(QStringLiteral("Stream read error: the file is not open for reading"));
    const qint64 n = f.read(static_cast<char *>(buffer), count);
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error at position %1: %2").arg(f.pos()).arg(f.errorString()));
    return n;
}

// The device may buffer what it is given, so a full disk can show up at a later write or only when
// the buffer is flushed.
int64_t DeviceWrite(QFileDevice &f, const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (!f.isWritable())
        throw EWriteError(QStringLiteral("Stream write error: the file is not open for writing"));
    const qint64 n = f.write(static_cast<const char *>(buffer), count);
    if (n < 0)
        throw EWriteError(QStringLiteral("Stream write error at position %1: %2").arg(f.pos()).arg(f.errorString()));
    return n;
}

int64_t DeviceSeek(QFileDevice &f, int64_t offset, TSeekOrigin origin)
{
    // The offset is added for each origin, so going back from the end takes a negative one: size
    // 100 and offset -10 give position 90.
    int64_t base = 0;
    switch (origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = f.pos(); break;
    case soFromEnd: base = f.size(); break;
    default: throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(int(origin)));
    }
    const int64_t target = SeekTarget(base, offset);
    if (!f.seek(target))
        throw EStreamError(QStringLiteral("Cannot move to position %1: %2").arg(target).arg(f.errorString()));
    return target;
}

void DeviceSetSize(QFileDevice &f, int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError(QStringLiteral("Invalid stream size %1").arg(newSize));
    const int64_t pos = f.pos();
    if (!f.resize(newSize))
        throw EStreamError(QStringLiteral("Cannot set the file size to %1: %2").arg(newSize).arg(f.errorString()));
    // The position stays where it was unless the file now ends before it: at position 70, cutting
    // the file to 40 bytes leaves 40, while growing it leaves 70.
    f.seek(std::min(pos, newSize));
}

// The stream a SaveFileAtomically writer writes into.
class TSaveFileStream : public TStream
{
public:
    explicit TSaveFileStream(QSaveFile &file) : FFile(file) {}
    // SaveFileAtomically opens its file for writing only, so asking for bytes here raises
    // EReadError.
    int64_t Read(void *Buffer, int64_t Count) override { return DeviceRead(FFile, Buffer, Count); }
    int64_t Write(const void *Buffer, int64_t Count) override
    {
        // Records the device's reason as well as passing the result on. SaveFileAtomically needs
        // it to tell a failing temporary file from an error the writer raised itself, and to
        // notice a short write whose count the writer ignored.
        try {
            const int64_t n = DeviceWrite(FFile, Buffer, Count);
            if (n < Count && FFailure.isEmpty())
                FFailure = FFile.errorString();
            return n;
        } catch (const EWriteError &) {
            FFailure = FFile.errorString();
            throw;
        }
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return DeviceSeek(FFile, Offset, Origin); }
    int64_t Size() override { return FFile.size(); }
    void SetSize(int64_t NewSize) override { DeviceSetSize(FFile, NewSize); }

    // Why writing the temporary file failed; empty while it has not.
    const QString &Failure() const { return FFailure; }

private:
    QSaveFile &FFile;
    QString FFailure;
};

} // namespace

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::Size()
{
    // Measures by seeking to the end and back, so the caller's position is kept. Streams that know
    // their size directly override this.
    const int64_t pos = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void *Buffer, int64_t Count)
{
    if (Count == 0)
        return;
    if (Count < 0)
        throw EReadError(
            QStringLiteral("Stream read error at position %1: invalid byte count %2").arg(Position()).arg(Count));
    // The position is asked only on failure: readers make many small reads.
    const int64_t got = Read(Buffer, Count);
    if (got != Count) {
        // Steps back over the bytes that did arrive, so after the exception the stream stands
        // where it stood before the call; Seek also returns that position for the message.
        // Example: at 96 of 100 bytes with 8 wanted, 4 arrive and the position returns to 96. The
        // caller's buffer has been partly overwritten by then.
        const int64_t pos = Seek(got > 0 ? -got : 0, soFromCurrent);
        throw EReadError(QStringLiteral("Stream read error at position %1: %2 bytes wanted, %3 available")
                             .arg(pos)
                             .arg(Count)
                             .arg(got));
    }
}

void TStream::WriteBuffer(const void *Buffer, int64_t Count)
{
    if (Count == 0)
        return;
    if (Count < 0)
        throw EWriteError(QStringLiteral("Stream write error at position %1: invalid byte count %2")
                              .arg(Position())
                              .arg(Count));
    // The position is asked only on failure: writers make many small writes.
    const int64_t put = Write(Buffer, Count);
    // Unlike ReadBuffer this does not step back: the bytes written stay, and the position stays
    // behind them. The message names the start of the write, so 3 bytes written up to position 103
    // are reported as position 100.
    if (put != Count)
        throw EWriteError(QStringLiteral("Stream write error at position %1: %2 bytes to write, %3 written")
                              .arg(Position() - std::max<int64_t>(put, 0))
                              .arg(Count)
                              .arg(put));
}

int64_t TStream::CopyFrom(TStream *Source, int64_t Count)
{
    if (!Source)
        throw EStreamError(QStringLiteral("No stream to copy from"));
    // A count of 0 means the whole source from its beginning, and the return value is then its
    // size. Any other count copies from the source's current position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    if (Count < 0)
        throw EReadError(QStringLiteral("Stream read error at position %1: invalid byte count %2")
                             .arg(Source->Position())
                             .arg(Count));
    QByteArray chunk(int(std::min(Count, kCopyChunk)), Qt::Uninitialized);
    int64_t left = Count;
    while (left > 0) {
        // 150000 bytes go over as 65536, 65536 and 18928. If the source ends early, ReadBuffer
        // raises, and the chunks copied before remain in this stream.
        const int64_t n = std::min(left, kCopyChunk);
        Source->ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.constData(), n);
        left -= n;
    }
    return Count;
}

// ---------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::Read(void *Buffer, int64_t Count)
{
    const int64_t size = FData.size();
    // Seek allows a position past the end, so this test must come before the subtraction below; it
    // keeps the difference positive. With 10 bytes, position 7 and Count 8, 3 bytes are read.
    if (Count <= 0 || FPosition >= size)
        return 0;
    const int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FData.constData() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

// Writes at the current position, over what is there, and grows the data as needed. Position and
// contents stay as they were if the size is refused or memory runs out, because FPosition is set
// only after the bytes are in place.
int64_t TMemoryStream::Write(const void *Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    int64_t end = 0;
    // The upper limit keeps the conversions to qsizetype below exact and leaves headroom for the
    // growth sum.
    if (__builtin_add_overflow(FPosition, Count, &end) || end > std::numeric_limits<qsizetype>::max() / 2)
        throw EWriteError(QStringLiteral("Stream write error at position %1: %2 bytes is too much")
                              .arg(FPosition)
                              .arg(Count));
    if (end <= FData.size()) {
        // Inside the bytes there are: no growth, and a source in our own
        // memory may overlap.
        std::memmove(FData.data() + FPosition, Buffer, size_t(Count));
        FPosition = end;
        return Count;
    }
    // Writing a part of our own memory: keep a copy before growing moves it.
    QByteArray own;
    const char *src = static_cast<const char *>(Buffer);
    if (src >= FData.constData() && src < FData.constData() + FData.size()) {
        own = QByteArray(src, qsizetype(Count));
        src = own.constData();
    }
    if (end > FData.size()) {
        // With a capacity of 1000, an end of 1001 reserves 1500, while an end of 4000 reserves
        // 4000. For a gap, take 10 bytes, position 15 and 5 bytes to write: the size becomes 20,
        // and bytes 10 to 14 read as zero.
        try {
            // Geometric growth keeps many small writes linear.
            if (end > FData.capacity())
                FData.reserve(std::max<qsizetype>(qsizetype(end), FData.capacity() + FData.capacity() / 2));
            // Only a gap before the position needs zero bytes; the rest is
            // written over at once.
            if (FPosition > FData.size())
                FData.resize(qsizetype(end), '\0');
            else
                FData.resize(qsizetype(end));
        } catch (const std::bad_alloc &) {
            // Turned into a stream error so that callers handle it like any other failed write.
            throw EWriteError(QStringLiteral("Out of memory: cannot grow a memory stream to %1 bytes").arg(end));
        }
    }
    // memcpy is enough here: a source inside the old data was copied to own above, so the ranges
    // cannot overlap.
    std::memcpy(FData.data() + FPosition, src, size_t(Count));
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = 0;
    switch (Origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = FPosition; break;
    case soFromEnd: base = FData.size(); break;
    default: throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(int(Origin)));
    }
    // A position past the end is valid and leaves the size alone. Reading there gives 0 bytes;
    // only a write fills the gap.
    FPosition = SeekTarget(base, Offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0 || NewSize > std::numeric_limits<qsizetype>::max() / 2)
        throw EStreamError(QStringLiteral("Invalid stream size %1").arg(NewSize));
    try {
        // Added bytes are zero. The position is pulled back below if the data now ends before it.
        FData.resize(qsizetype(NewSize), '\0');
    } catch (const std::bad_alloc &) {
        throw EStreamError(QStringLiteral("Out of memory: cannot grow a memory stream to %1 bytes").arg(NewSize));
    }
    FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear()
{
    FData = QByteArray();
    FPosition = 0;
}

// Replaces the whole contents. The array is taken by value and moved in, so a caller that moves
// its own array in hands it over without copying the bytes.
void TMemoryStream::SetBytes(QByteArray Bytes)
{
    FData = std::move(Bytes);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        throw EStreamError(QStringLiteral("No stream to load from"));
    // The whole source is loaded, wherever it stood; afterwards it stands at its end and this
    // stream at 0.
    Stream->SetPosition(0);
    const int64_t size = Stream->Size();
    if (size > std::numeric_limits<qsizetype>::max() / 2)
        throw EReadError(QStringLiteral("Stream of %1 bytes is too large to load").arg(size));
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        throw EReadError(QStringLiteral("Out of memory: cannot load a stream of %1 bytes").arg(size));
    }
    // Into a fresh buffer, so that a failed read leaves this stream as it was.
    Stream->ReadBuffer(bytes.data(), size);
    SetBytes(std::move(bytes));
}

void TMemoryStream::LoadFromFile(const QString &FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream *Stream) const
{
    if (!Stream)
        throw EStreamError(QStringLiteral("No stream to save to"));
    // Writes all the bytes at the target's current position. This stream's own position plays no
    // part and does not change.
    Stream->WriteBuffer(FData.constData(), FData.size());
}

void TMemoryStream::SaveToFile(const QString &FileName) const
{
    // Going through the atomic save means that a failure leaves an existing file with its old
    // contents.
    SaveFileAtomically(FileName, FData);
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const QString &FileName, uint16_t Mode) : FFileName(FileName), FFile(std::make_unique<QFile>())
{
    // Only the high byte and the lowest two bits of Mode are looked at; other bits have no effect.
    // For creation the access bits are not used: the file is opened for reading and writing, and
    // an existing one is emptied.
    const bool create = (Mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    QIODevice::OpenMode qtMode;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        qtMode = QIODevice::ReadWrite;
    } else {
        switch (Mode & 3) {
        case fmOpenRead: flags |= O_RDONLY; qtMode = QIODevice::ReadOnly; break;
        case fmOpenWrite: flags |= O_WRONLY; qtMode = QIODevice::WriteOnly; break;
        case fmOpenReadWrite: flags |= O_RDWR; qtMode = QIODevice::ReadWrite; break;
        default:
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, QStringLiteral("Invalid open mode")));
        }
    }
    // Both branches throw, so the code after a call to fail runs only when the step before it
    // succeeded.
    const auto fail = [&](const QString &reason) {
        if (create)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, reason));
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, reason));
    };
    // Plain POSIX open: Qt's write-only mode would truncate the file.
    const QByteArray path = QFile::encodeName(FileName);
    if (path.isEmpty())
        fail(qt_error_string(ENOENT));
    // Opened without blocking (a FIFO without its other end would wait
    // for ever), then blocking as usual.
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        fail(qt_error_string(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The system lets a directory be opened for reading, so it has to be turned away here. FFile
    // does not own the descriptor yet, which is why it is closed by hand before raising.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(qt_error_string(EISDIR));
    }
    // On success FFile owns the descriptor and closes it when the stream is destroyed. On failure
    // it is still ours to close, and the reason is taken first.
    if (!FFile->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        const QString reason = FFile->errorString();
        ::close(fd);
        fail(reason);
    }
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void *Buffer, int64_t Count)
{
    return DeviceRead(*FFile, Buffer, Count);
}

int64_t TFileStream::Write(const void *Buffer, int64_t Count)
{
    return DeviceWrite(*FFile, Buffer, Count);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    return DeviceSeek(*FFile, Offset, Origin);
}

int64_t TFileStream::Size()
{
    return FFile->size();
}

void TFileStream::SetSize(int64_t NewSize)
{
    DeviceSetSize(*FFile, NewSize);
}

// ---------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const QString &AString)
{
    // The contents are kept as GBK bytes, so sizes, positions and counts are in bytes, not
    // characters: one Latin letter followed by one Chinese character takes 3 bytes.
    SetBytes(UnicodeToGbk(AString));
}

QString TStringStream::ReadString(int64_t Count)
{
    const int64_t pos = Position();
    // Limits the count to what is left, so ReadBuffer has no reason to raise: asking for 10 with 4
    // bytes left reads 4. A negative count or a position past the end gives an empty string. A
    // count that ends inside a two-byte character cuts it in half.
    const int64_t n = std::max<int64_t>(0, std::min(Count, Size() - pos));
    if (n == 0)
        return QString();
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    ReadBuffer(bytes.data(), n);
    return GbkToUnicode(bytes);
}

void TStringStream::WriteString(const QString &AString)
{
    // Written at the current position like any other bytes, so it overwrites what follows unless
    // the stream stands at its end.
    const QByteArray bytes = UnicodeToGbk(AString);
    WriteBuffer(bytes.constData(), bytes.size());
}

QString TStringStream::DataString() const
{
    // Converts the whole contents, whatever the position, and does not move it.
    return GbkToUnicode(Bytes());
}

// ---------------------------------------------------------------------------

void SaveFileAtomically(const QString &FileName, const QByteArray &Bytes)
{
    // Empty Bytes write nothing, yet the save still completes and leaves an empty file.
    SaveFileAtomically(FileName, [&Bytes](TStream &s) { s.WriteBuffer(Bytes.constData(), Bytes.size()); });
}

void SaveFileAtomically(const QString &FileName, const std::function<void(TStream &)> &Writer)
{
    const auto fail = [&](const QString &reason) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, reason));
    };
    if (FileName.isEmpty())
        fail(qt_error_string(ENOENT));
    // QSaveFile writes a temporary file beside the target, syncs it to disk
    // on commit and renames it over the target; if it is destroyed without
    // a commit (an exception below), the temporary file is removed.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    TSaveFileStream stream(file);
    // Only stream errors are looked at here. Any other exception from the writer passes straight
    // through, and leaving the function without a commit keeps the target as it was.
    try {
        Writer(stream);
    } catch (const EStreamError &) {
        // A failure of the temporary file itself (disk full) is a failure
        // to create the target; the writer's own errors pass unchanged.
        if (!stream.Failure().isEmpty())
            fail(stream.Failure());
        throw;
    }
    // The writer may have ignored a short count or swallowed the exception. An incomplete
    // temporary file must not replace the target even then.
    if (!stream.Failure().isEmpty())
        fail(stream.Failure());
    // Data still buffered is flushed here, so a full disk may show up only at this point.
    if (!file.commit())
        fail(file.errorString());
}

void OpenPlainFileForReading(QFile &File, const QString &FileName, qint64 MaxSize, const QString &What)
{
    // An empty name is never passed to open; it is reported as "no such file" through the ENOENT
    // below.
    const QByteArray path = QFile::encodeName(FileName);
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for ever.
    const int fd = path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, qt_error_string(path.isEmpty() ? ENOENT : errno)));
    struct stat st{};
    // The kernel's pseudo-files (/proc, /sys) pass as plain files of no
    // size, yet some never end (/proc/self/pagemap): they are no plain files.
    struct statfs fs{};
    const bool pseudo = ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
    // The tests run on the open descriptor, not on the name, so they hold for the very file that
    // is read later, even if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pseudo) {
        ::close(fd);
        throw EReadError(QStringLiteral("Cannot read file \"%1\" as %2: not a plain file").arg(FileName, What));
    }
    // This is the size at opening time. A file can still grow afterwards, so a reader that depends
    // on the limit has to count as it reads, as ReadDeviceLimited does.
    if (st.st_size > MaxSize) {
        ::close(fd);
        throw EReadError(QStringLiteral("File \"%1\" is too large to read as %2 (%3 bytes, at most %4)")
                             .arg(FileName, What)
                             .arg(qint64(st.st_size))
                             .arg(MaxSize));
    }
    // A plain file reads as usual from here.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success File owns the descriptor and closes it; until then each way out has to close it
    // by hand.
    if (!File.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = File.errorString();
        ::close(fd);
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, reason));
    }
}

// False means only that the device failed; Bytes then holds what was read before. Data over the
// limit still gives true, with Bytes one byte longer than MaxSize, so callers must compare the
// size themselves.
bool ReadDeviceLimited(QIODevice &Device, qint64 MaxSize, QByteArray &Bytes)
{
    Bytes.clear();
    // A negative limit counts as 0, and the upper bound keeps MaxSize + 1 from overflowing.
    MaxSize = std::clamp<qint64>(MaxSize, 0, std::numeric_limits<qsizetype>::max() / 2);
    QByteArray chunk(qsizetype(std::min<qint64>(kCopyChunk, MaxSize + 1)), Qt::Uninitialized);
    while (Bytes.size() <= MaxSize) {
        // Asks for one byte beyond the limit at most. With MaxSize 10 and a device of 50 bytes, 11
        // are read and the loop ends; with exactly 10 bytes, the next read returns 0 and Bytes
        // holds 10.
        const qint64 want = std::min<qint64>(chunk.size(), MaxSize + 1 - Bytes.size());
        const qint64 n = Device.read(chunk.data(), want);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        Bytes.append(chunk.constData(), qsizetype(n));
    }
    return true;
}

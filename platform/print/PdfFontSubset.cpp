#include "platform/print/PdfFontSubset.h"

#include <QFile>
#include <QFont>
#include <QtEndian>
#include <QRawFont>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/core/LazyLibrary.h"

namespace {

// HarfBuzz's subsetter is opened on first use rather than linked: only
// fonts our own subsetter does not take (CFF outlines, broken TrueType
// tables) need it. The core HarfBuzz library, which Qt loads anyway, is
// linked. Each entry has the type the header declares.
#define DQ_HB_SUBSET_FUNCTIONS(X) \
    X(hb_subset_input_create_or_fail) X(hb_subset_input_glyph_set) X(hb_subset_input_set_flags) \
    X(hb_subset_or_fail) X(hb_subset_input_destroy)

struct HbSubsetLibrary
{
#define DQ_HB_SUBSET_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_HB_SUBSET_FUNCTIONS(DQ_HB_SUBSET_ENTRY)
#undef DQ_HB_SUBSET_ENTRY
};

const char *ResolveHbSubset(void *Handle, HbSubsetLibrary &Lib)
{
#define DQ_HB_SUBSET_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_HB_SUBSET_FUNCTIONS(DQ_HB_SUBSET_RESOLVE)
#undef DQ_HB_SUBSET_RESOLVE
    return nullptr;
}

// Never destroyed, as a table handed out may be in use on another thread.
TDQLazyLibrary<HbSubsetLibrary> &HbSubsetLoader()
{
    static auto *loader =
        new TDQLazyLibrary<HbSubsetLibrary>("libharfbuzz-subset.so.0", "font subsetting", &ResolveHbSubset);
    return *loader;
}

// The tables of a TrueType subset: those a PDF reader draws the glyphs
// with. A CID font whose glyph ids are its character codes needs no cmap,
// and no names or layout tables.
constexpr const char *kTrueTypeTags[] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ", "fpgm", "prep"};
// The tables of a CFF subset, in the order they are handed to HarfBuzz.
constexpr const char *kCffTags[] = {"head", "hhea", "hmtx", "maxp", "OS/2", "post", "name", "cmap", "CFF "};

// The small tables that must be byte-equal between a font and a file
// before the file's tables stand in for the font's. head carries the
// checksum of the whole font; name and OS/2 tell apart the faces of a
// collection that share their outlines.
constexpr const char *kFileCheckTags[] = {"head", "hhea", "maxp", "OS/2", "name"};

hb_tag_t PdfTag(const char *Tag)
{
    return hb_tag_from_string(Tag, 4);
}

// A face of a font file, its tables read with pread() into buffers of our
// own: only the bytes asked for are read. A font file is never mapped for
// good: the kernel makes resident up to 64 kB around every page read of a
// mapping, so that a few dozen glyphs scattered over a Chinese font's
// outlines would cost megabytes. Reads name their offsets and share no
// file position, so a face may be read from several threads.
class PdfFileFace
{
public:
    struct Record
    {
        hb_tag_t Tag;
        qint64 Offset;
        qint64 Length;
    };

    PdfFileFace() = default;
    PdfFileFace(const PdfFileFace &) = delete;
    PdfFileFace &operator=(const PdfFileFace &) = delete;
    ~PdfFileFace()
    {
        if (FFd >= 0)
            ::close(FFd);
    }

    // Reads the table directory of face Index of the file at Path: false
    // when the file cannot be read, is no font (or collection of fonts),
    // has no face Index, or a table of the face lies outside the file.
    bool Open(const std::string &Path, int Index)
    {
        FPath = Path;
        FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (FFd < 0 || ::fstat(FFd, &st) != 0 || Index < 0)
            return false;
        FSize = st.st_size;
        char head[12];
        if (!Read(0, sizeof head, head))
            return false;
        qint64 at = 0;
        if (qFromBigEndian<quint32>(head) == HB_TAG('t', 't', 'c', 'f')) {
            char offset[4];
            if (quint64(Index) >= qFromBigEndian<quint32>(head + 8) || !Read(12 + 4 * qint64(Index), 4, offset)
                || !Read(at = qFromBigEndian<quint32>(offset), sizeof head, head))
                return false;
        } else if (Index != 0) {
            return false;
        }
        const quint32 version = qFromBigEndian<quint32>(head);
        if (version != 0x00010000 && version != HB_TAG('O', 'T', 'T', 'O') && version != HB_TAG('t', 'r', 'u', 'e')
            && version != HB_TAG('t', 'y', 'p', '1'))
            return false;
        const int count = qFromBigEndian<quint16>(head + 4);
        QByteArray records(16 * count, Qt::Uninitialized);
        if (!Read(at + 12, records.size(), records.data()))
            return false;
        for (int i = 0; i < count; ++i) {
            const char *record = records.constData() + 16 * i;
            const Record r{qFromBigEndian<quint32>(record), qFromBigEndian<quint32>(record + 8),
                           qFromBigEndian<quint32>(record + 12)};
            if (r.Offset + r.Length > FSize)
                return false;
            FTables.push_back(r);
        }
        return true;
    }

    const std::string &Path() const { return FPath; }

    // Where the table Tag lies in the file; null when the face has none
    // (the first of its records when it has several).
    const Record *Find(const char *Tag) const
    {
        const hb_tag_t tag = PdfTag(Tag);
        for (const Record &r : FTables)
            if (r.Tag == tag)
                return &r;
        return nullptr;
    }

    bool Has(const char *Tag) const
    {
        const Record *r = Find(Tag);
        return r && r->Length > 0;
    }

    // The table Tag whole; empty when the face has none or it cannot be
    // read.
    QByteArray Table(const char *Tag) const
    {
        const Record *r = Find(Tag);
        if (!r)
            return {};
        QByteArray bytes(r->Length, Qt::Uninitialized);
        return Read(r->Offset, bytes.size(), bytes.data()) ? bytes : QByteArray();
    }

    // Length bytes of the file from At into Out; false when they are not
    // all there.
    bool Read(qint64 At, qint64 Length, char *Out) const
    {
        if (At < 0 || Length < 0 || At + Length > FSize)
            return false;
        while (Length > 0) {
            const ssize_t n = ::pread(FFd, Out, static_cast<size_t>(Length), static_cast<off_t>(At));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            At += n;
            Length -= n;
            Out += n;
        }
        return true;
    }

private:
    std::string FPath;
    int FFd = -1;
    qint64 FSize = 0;
    std::vector<Record> FTables;
};

bool TableEquals(const PdfFileFace &Face, const char *Tag, const QByteArray &Expected)
{
    const PdfFileFace::Record *r = Face.Find(Tag);
    if (!r || r->Length == 0)
        return Expected.isEmpty();
    return r->Length == Expected.size() && Face.Table(Tag) == Expected;
}

// A fontconfig file for the font: its family's files, the likeliest first
// (same style name, then nearest weight and same slant).
struct PdfFileCandidate
{
    std::string Path;
    int Index = 0;
    int Rank = 0;
};

std::vector<PdfFileCandidate> FileCandidates(const QRawFont &Raw)
{
    std::vector<PdfFileCandidate> candidates;
    // A family that several foundries make is named with the foundry in
    // brackets ("Family [Foundry]").
    QString familyName = Raw.familyName();
    if (familyName.endsWith(u']')) {
        const qsizetype bracket = familyName.lastIndexOf(QLatin1String(" ["));
        if (bracket > 0)
            familyName.truncate(bracket);
    }
    const QByteArray family = familyName.toUtf8();
    if (family.isEmpty())
        return candidates;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return candidates;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, FC_WEIGHT, FC_SLANT, static_cast<char *>(nullptr));
    FcFontSet *set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const QString style = Raw.styleName();
    const bool slanted = Raw.style() != QFont::StyleNormal;
    for (int i = 0; set && i < set->nfont; ++i) {
        const FcPattern *font = set->fonts[i];
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // The high bits of an index name an instance of a variable font,
        // whose tables are the face's own.
        index &= 0xFFFF;
        int rank = std::abs(FcWeightToOpenType(weight) - Raw.weight());
        if ((slant != FC_SLANT_ROMAN) != slanted)
            rank += 1000;
        FcChar8 *name = nullptr;
        if (FcPatternGetString(font, FC_STYLE, 0, &name) != FcResultMatch || !name
            || QString::fromUtf8(reinterpret_cast<const char *>(name)).compare(style, Qt::CaseInsensitive) != 0)
            rank += 2000;
        const std::string path(reinterpret_cast<const char *>(file));
        const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const PdfFileCandidate &c) {
            return c.Path == path && c.Index == index;
        });
        if (!seen)
            candidates.push_back({path, index, rank});
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PdfFileCandidate &a, const PdfFileCandidate &b) { return a.Rank < b.Rank; });
    return candidates;
}

// The file face whose small tables are Raw's own, or null; File names it.
std::unique_ptr<PdfFileFace> TrustedFace(const QRawFont &Raw, PdfFontFile *File = nullptr)
{
    std::vector<QByteArray> own;
    for (const char *tag : kFileCheckTags)
        own.push_back(Raw.fontTable(tag));
    // A font without a head table (a Type 1 font) has nothing to check a
    // file against.
    if (own.front().isEmpty())
        return nullptr;
    for (const PdfFileCandidate &candidate : FileCandidates(Raw)) {
        auto face = std::make_unique<PdfFileFace>();
        if (!face->Open(candidate.Path, candidate.Index))
            continue;
        bool same = true;
        for (size_t i = 0; same && i < std::size(kFileCheckTags); ++i)
            same = TableEquals(*face, kFileCheckTags[i], own[i]);
        if (same) {
            if (File) {
                File->Path = QString::fromStdString(candidate.Path);
                File->Index = candidate.Index;
            }
            return face;
        }
    }
    return nullptr;
}

// A font's tables by tag, each read once and kept until the source goes.
class PdfTableSource
{
public:
    virtual ~PdfTableSource() = default;

    // The table's bytes, empty when the font has none.
    QByteArrayView Table(const char *Tag)
    {
        const hb_tag_t tag = PdfTag(Tag);
        for (const auto &[known, bytes] : FRead)
            if (known == tag)
                return bytes;
        FRead.emplace_back(tag, Load(Tag));
        return FRead.back().second;
    }

protected:
    virtual QByteArrayView Load(const char *Tag) = 0;

private:
    std::vector<std::pair<hb_tag_t, QByteArrayView>> FRead;
};

// The tables of a font file's face for HarfBuzz's subsetter, which takes
// tables whole: the file is mapped while the subset is made (its pages
// made resident only where HarfBuzz reads) and let go with the source.
class PdfMappedTables final : public PdfTableSource
{
public:
    explicit PdfMappedTables(const PdfFileFace &Face)
        : FFace(Face), FFile(hb_blob_create_from_file_or_fail(Face.Path().c_str()))
    {
    }
    PdfMappedTables(const PdfMappedTables &) = delete;
    PdfMappedTables &operator=(const PdfMappedTables &) = delete;
    ~PdfMappedTables() override
    {
        for (hb_blob_t *blob : FBlobs)
            hb_blob_destroy(blob);
        hb_blob_destroy(FFile);
    }

protected:
    QByteArrayView Load(const char *Tag) override
    {
        const PdfFileFace::Record *r = FFace.Find(Tag);
        if (!FFile || !r)
            return {};
        hb_blob_t *blob = hb_blob_create_sub_blob(FFile, static_cast<unsigned>(r->Offset), static_cast<unsigned>(r->Length));
        FBlobs.push_back(blob);
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        return QByteArrayView(data, static_cast<qsizetype>(length));
    }

private:
    const PdfFileFace &FFace;
    hb_blob_t *FFile;
    std::vector<hb_blob_t *> FBlobs;
};

// The tables copied out of a font.
class PdfCopiedTables final : public PdfTableSource
{
public:
    explicit PdfCopiedTables(const QRawFont &Raw) : FRaw(Raw) {}

protected:
    QByteArrayView Load(const char *Tag) override
    {
        FCopies.push_back(FRaw.fontTable(Tag));
        return FCopies.back();
    }

private:
    const QRawFont &FRaw;
    std::deque<QByteArray> FCopies;   // a deque: the bytes never move
};

// Subsets with HarfBuzz the tables Tags of Source: glyph 0 and Glyphs,
// glyph ids kept. Empty, as for a font HarfBuzz cannot subset, when its
// subsetter cannot be loaded.
QByteArray SubsetWithHarfBuzz(PdfTableSource &Source, std::span<const char *const> Tags, std::span<const quint32> Glyphs)
{
    QByteArray out;
    const HbSubsetLibrary *const hb = HbSubsetLoader().Load();
    if (!hb)
        return out;
    hb_face_t *builder = hb_face_builder_create();
    for (const char *tag : Tags) {
        const QByteArrayView bytes = Source.Table(tag);
        if (bytes.isEmpty())
            continue;
        // The source outlives the subsetting: the bytes are lent, not copied.
        hb_blob_t *blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_builder_add_table(builder, PdfTag(tag), blob);
        hb_blob_destroy(blob);
    }
    if (hb_subset_input_t *input = hb->hb_subset_input_create_or_fail()) {
        hb_set_t *glyphs = hb->hb_subset_input_glyph_set(input);
        hb_set_add(glyphs, 0);
        for (const quint32 g : Glyphs)
            hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
        hb->hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        if (hb_face_t *subset = hb->hb_subset_or_fail(builder, input)) {
            hb_blob_t *blob = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char *data = hb_blob_get_data(blob, &length);
            out = QByteArray(data, static_cast<qsizetype>(length));
            hb_blob_destroy(blob);
            hb_face_destroy(subset);
        }
        hb->hb_subset_input_destroy(input);
    }
    hb_face_destroy(builder);
    return out;
}

// The subset of Source's font: TrueType outlines by our own subsetter,
// falling back on HarfBuzz for what it does not take; CFF outlines by
// HarfBuzz.
QByteArray SubsetTables(PdfTableSource &Source, std::span<const quint32> Glyphs, bool &Cff, std::vector<quint32> *Order)
{
    if (Order)
        Order->clear();
    const bool trueType = !Source.Table("glyf").isEmpty() && !Source.Table("loca").isEmpty();
    Cff = !trueType && !Source.Table("CFF ").isEmpty();
    if (trueType) {
        const PdfTrueTypeTables tables{Source.Table("head"), Source.Table("hhea"), Source.Table("maxp"),
                                       Source.Table("hmtx"), Source.Table("loca"), Source.Table("glyf"),
                                       Source.Table("cvt "), Source.Table("fpgm"), Source.Table("prep")};
        QByteArray out = PdfSubsetTrueType(tables, Glyphs, Order);
        if (out.isEmpty())
            out = SubsetWithHarfBuzz(Source, kTrueTypeTags, Glyphs);
        return out;
    }
    return Cff ? SubsetWithHarfBuzz(Source, kCffTags, Glyphs) : QByteArray();
}

QByteArray SubsetTrueTypeFile(const PdfFileFace &Face, std::span<const quint32> Glyphs, std::vector<quint32> *Order);

// The same subset from a font file's face: TrueType outlines read from the
// file a glyph at a time, and only when HarfBuzz must subset the font its
// tables from the file mapped for the while.
QByteArray SubsetFile(const PdfFileFace &Face, std::span<const quint32> Glyphs, bool &Cff, std::vector<quint32> *Order)
{
    if (Order)
        Order->clear();
    const bool trueType = Face.Has("glyf") && Face.Has("loca");
    Cff = !trueType && Face.Has("CFF ");
    if (trueType) {
        QByteArray out = SubsetTrueTypeFile(Face, Glyphs, Order);
        if (!out.isEmpty())
            return out;
        PdfMappedTables tables(Face);
        return SubsetWithHarfBuzz(tables, kTrueTypeTags, Glyphs);
    }
    if (!Cff)
        return {};
    PdfMappedTables tables(Face);
    return SubsetWithHarfBuzz(tables, kCffTags, Glyphs);
}

} // namespace

QByteArray PdfSubsetFontCopied(const QRawFont &Raw, std::span<const quint32> Glyphs, bool &Cff, std::vector<quint32> *Order)
{
    PdfCopiedTables tables(Raw);
    return SubsetTables(tables, Glyphs, Cff, Order);
}

QByteArray PdfSubsetFont(const QRawFont &Raw, std::span<const quint32> Glyphs, bool &Cff, std::vector<quint32> *Order)
{
    const std::unique_ptr<PdfFileFace> face = TrustedFace(Raw);
    return face ? SubsetFile(*face, Glyphs, Cff, Order) : PdfSubsetFontCopied(Raw, Glyphs, Cff, Order);
}

bool PdfFontEmbeddable(const QRawFont &Raw)
{
    if (const std::unique_ptr<PdfFileFace> face = TrustedFace(Raw))
        return face->Has("loca") || face->Has("CFF ");
    return !Raw.fontTable("loca").isEmpty() || !Raw.fontTable("CFF ").isEmpty();
}

PdfFontFile PdfFontFileOf(const QRawFont &Raw)
{
    PdfFontFile file;
    TrustedFace(Raw, &file);
    return file;
}

QByteArray PdfSubsetTrueTypeFile(const PdfFontFile &File, std::span<const quint32> Glyphs, std::vector<quint32> *Order)
{
    if (Order)
        Order->clear();
    PdfFileFace face;
    if (!face.Open(QFile::encodeName(File.Path).toStdString(), File.Index))
        return {};
    return SubsetTrueTypeFile(face, Glyphs, Order);
}

// ---------------------------------------------------------------------------
// TrueType subsets of our own

namespace {

quint16 TtU16(QByteArrayView Table, qsizetype At)
{
    return qFromBigEndian<quint16>(Table.data() + At);
}

quint32 TtU32(QByteArrayView Table, qsizetype At)
{
    return qFromBigEndian<quint32>(Table.data() + At);
}

void TtPut16(QByteArray &Out, qsizetype At, quint16 Value)
{
    qToBigEndian<quint16>(Value, Out.data() + At);
}

void TtAppend16(QByteArray &Out, quint16 Value)
{
    char bytes[2];
    qToBigEndian<quint16>(Value, bytes);
    Out.append(bytes, 2);
}

void TtAppend32(QByteArray &Out, quint32 Value)
{
    char bytes[4];
    qToBigEndian<quint32>(Value, bytes);
    Out.append(bytes, 4);
}

// The sum of a table's big-endian 32-bit words, the last one padded with
// zeros.
quint32 TtChecksum(QByteArrayView Table)
{
    quint32 sum = 0;
    const qsizetype whole = Table.size() & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += TtU32(Table, i);
    if (whole < Table.size()) {
        char last[4] = {0, 0, 0, 0};
        std::memcpy(last, Table.data() + whole, static_cast<size_t>(Table.size() - whole));
        sum += qFromBigEndian<quint32>(last);
    }
    return sum;
}

// Flags of a composite glyph's component.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

// A table the subsetter reads a part at a time: whole in memory, or lying
// in a font file, which is read only where asked.
class TtTable
{
public:
    TtTable() = default;
    explicit TtTable(QByteArrayView Bytes) : FBytes(Bytes), FSize(Bytes.size()) {}
    TtTable(const PdfFileFace &File, const PdfFileFace::Record *Record)
        : FFile(&File), FOffset(Record ? Record->Offset : 0), FSize(Record ? Record->Length : 0)
    {
    }

    qint64 Size() const { return FSize; }

    // Length bytes from At into Out; false when they leave the table or
    // cannot be read.
    bool Read(qint64 At, qint64 Length, char *Out) const
    {
        if (At < 0 || Length < 0 || At > FSize - Length)
            return false;
        if (FFile)
            return FFile->Read(FOffset + At, Length, Out);
        if (Length > 0)
            std::memcpy(Out, FBytes.data() + At, static_cast<size_t>(Length));
        return true;
    }

    // The same bytes as an array: a window on the table in memory, a
    // copy read from a file.
    bool Slice(qint64 At, qint64 Length, QByteArray &Out) const
    {
        if (At < 0 || Length < 0 || At > FSize - Length)
            return false;
        if (!FFile) {
            Out = QByteArray::fromRawData(FBytes.data() + At, static_cast<qsizetype>(Length));
            return true;
        }
        Out = QByteArray(static_cast<qsizetype>(Length), Qt::Uninitialized);
        return FFile->Read(FOffset + At, Length, Out.data());
    }

private:
    QByteArrayView FBytes;
    const PdfFileFace *FFile = nullptr;
    qint64 FOffset = 0;
    qint64 FSize = 0;
};

// The tables a TrueType subset is made from: the small ones whole, the
// metrics, offsets and outlines read glyph by glyph.
struct TtTables
{
    QByteArrayView Head, Hhea, Maxp, Cvt, Fpgm, Prep;
    TtTable Hmtx, Loca, Glyf;
};

// A plain TrueType font's glyph outlines and metrics, every offset checked
// against its table once read.
class TtGlyphs
{
public:
    // False when the tables are not plain TrueType outlines or do not agree
    // on the number of glyphs.
    bool Read(const TtTables &T)
    {
        FT = &T;
        if (T.Head.size() < 54 || T.Hhea.size() < 36 || T.Maxp.size() < 32)
            return false;
        // The magic number, version 1.0 maxp (0.5 is CFF's), and the two
        // known glyph offset formats.
        if (TtU32(T.Head, 12) != 0x5F0F3CF5 || TtU32(T.Maxp, 0) != 0x00010000)
            return false;
        const quint16 format = TtU16(T.Head, 50);
        if (format > 1)
            return false;
        FLong = format == 1;
        FCount = TtU16(T.Maxp, 4);
        FLongMetrics = TtU16(T.Hhea, 34);
        if (FCount == 0 || FLongMetrics == 0 || FLongMetrics > FCount)
            return false;
        if (T.Hmtx.Size() < 4 * qint64(FLongMetrics) + 2 * qint64(FCount - FLongMetrics))
            return false;
        return T.Loca.Size() >= (qint64(FCount) + 1) * (FLong ? 4 : 2);
    }

    int Count() const { return FCount; }

    // Glyph G's bytes in glyf; false when its offsets leave the table (or
    // a file cannot be read).
    bool Outline(int G, QByteArray &Bytes) const
    {
        const int size = FLong ? 4 : 2;
        char offsets[8];
        if (!FT->Loca.Read(size * qint64(G), 2 * size, offsets))
            return false;
        const qint64 start = FLong ? qint64(qFromBigEndian<quint32>(offsets)) : 2 * qint64(qFromBigEndian<quint16>(offsets));
        const qint64 end = FLong ? qint64(qFromBigEndian<quint32>(offsets + 4)) : 2 * qint64(qFromBigEndian<quint16>(offsets + 2));
        return start <= end && FT->Glyf.Slice(start, end - start, Bytes);
    }

    // Glyph G's advance and left side bearing; false when a file cannot be
    // read (the table's size is checked).
    bool Metrics(int G, quint16 &Advance, quint16 &SideBearing) const
    {
        char bytes[4];
        if (G < FLongMetrics) {
            if (!FT->Hmtx.Read(4 * qint64(G), 4, bytes))
                return false;
            Advance = qFromBigEndian<quint16>(bytes);
            SideBearing = qFromBigEndian<quint16>(bytes + 2);
            return true;
        }
        if (!FT->Hmtx.Read(4 * qint64(FLongMetrics - 1), 2, bytes)
            || !FT->Hmtx.Read(4 * qint64(FLongMetrics) + 2 * qint64(G - FLongMetrics), 2, bytes + 2))
            return false;
        Advance = qFromBigEndian<quint16>(bytes);
        SideBearing = qFromBigEndian<quint16>(bytes + 2);
        return true;
    }

private:
    const TtTables *FT = nullptr;
    bool FLong = false;
    int FCount = 0;
    int FLongMetrics = 0;
};

// Calls Each(At, Glyph) for each component of the composite glyph Outline,
// At the offset of the component's glyph id; false when the components run
// past the outline's end or Each returns false. A simple or empty glyph has
// none.
template <class F> bool TtEachComponent(QByteArrayView Outline, F Each)
{
    if (Outline.isEmpty())
        return true;
    if (Outline.size() < 10)
        return false;
    if (static_cast<qint16>(TtU16(Outline, 0)) >= 0)
        return true;
    for (qsizetype at = 10;;) {
        if (at + 4 > Outline.size())
            return false;
        const quint16 flags = TtU16(Outline, at);
        if (!Each(at + 2, TtU16(Outline, at + 2)))
            return false;
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        if (at > Outline.size())
            return false;
        if (!(flags & kMoreComponents))
            return true;
    }
}

// Adds to Keep (and to Pending) the components of the composite glyph
// Outline; false when they run past its end or name no glyph of the font.
bool TtAddComponents(QByteArrayView Outline, std::vector<char> &Keep, std::vector<int> &Pending)
{
    return TtEachComponent(Outline, [&](qsizetype, quint16 Glyph) {
        if (Glyph >= Keep.size())
            return false;
        if (!Keep[Glyph]) {
            Keep[Glyph] = 1;
            Pending.push_back(Glyph);
        }
        return true;
    });
}

// The TrueType subset of Tables (see PdfSubsetTrueType).
QByteArray TtSubset(const TtTables &Tables, std::span<const quint32> Glyphs, std::vector<quint32> *Order)
{
    TtGlyphs glyphs;
    if (!glyphs.Read(Tables))
        return {};
    const int count = glyphs.Count();

    // Glyph 0, the glyphs drawn, and the glyphs they are composed of (Ids
    // grows while it is walked); each outline is read once.
    std::vector<char> keep(static_cast<size_t>(count), 0);
    std::vector<int> ids{0};
    keep[0] = 1;
    for (const quint32 g : Glyphs)
        if (g < keep.size() && !keep[g]) {
            keep[g] = 1;
            ids.push_back(static_cast<int>(g));
        }
    struct Kept
    {
        int Id;
        QByteArray Outline;
        quint16 Advance = 0;
        quint16 SideBearing = 0;
    };
    std::vector<Kept> kept;
    for (size_t i = 0; i < ids.size(); ++i) {
        QByteArray outline;
        if (!glyphs.Outline(ids[i], outline) || !TtAddComponents(outline, keep, ids))
            return {};
        kept.push_back({ids[i], std::move(outline)});
    }
    std::sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.Id < b.Id; });
    for (Kept &k : kept)
        if (!glyphs.Metrics(k.Id, k.Advance, k.SideBearing))
            return {};
    // Renumbered, the glyphs kept follow each other in the order of their
    // ids; else glyph ids are kept and the font ends at the last glyph kept.
    const bool renumber = Order != nullptr;
    auto idOf = [&](size_t I) { return renumber ? static_cast<int>(I) : kept[I].Id; };
    const int total = renumber ? static_cast<int>(kept.size()) : kept.back().Id + 1;
    if (renumber) {
        auto newId = [&](quint16 Old) {
            const auto at = std::lower_bound(kept.begin(), kept.end(), int(Old),
                                             [](const Kept &k, int Id) { return k.Id < Id; });
            return static_cast<quint16>(at - kept.begin());
        };
        // A composite glyph's components go by their new ids, in its own
        // copy of the outline (the font's bytes stay as they are).
        for (Kept &k : kept) {
            char *bytes = nullptr;
            TtEachComponent(k.Outline, [&](qsizetype At, quint16 Glyph) {
                if (!bytes)
                    bytes = k.Outline.data();
                qToBigEndian<quint16>(newId(Glyph), bytes + At);
                return true;
            });
        }
    }

    // Outlines of the glyphs kept, each padded to four bytes; the others
    // are empty.
    QByteArray glyf;
    std::vector<quint32> starts(kept.size() + 1, 0);
    for (size_t i = 0; i < kept.size(); ++i) {
        const QByteArray &outline = kept[i].Outline;
        starts[i] = static_cast<quint32>(glyf.size());
        glyf.append(outline.data(), outline.size());
        glyf.append((4 - outline.size() % 4) % 4, '\0');
        if (glyf.size() > 0x7FFFFFFF)
            return {};
    }
    starts.back() = static_cast<quint32>(glyf.size());
    const bool longOffsets = glyf.size() > 0x1FFFE;
    QByteArray loca(qsizetype(total + 1) * (longOffsets ? 4 : 2), Qt::Uninitialized);
    // Glyph G starts where the first glyph kept from G on starts (the
    // end of glyf past the last).
    auto offsets = [&](auto Put) {
        int g = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            for (const int upTo = i < kept.size() ? idOf(i) : total; g <= upTo; ++g)
                Put(g, starts[i]);
    };
    if (longOffsets)
        offsets([&](int G, quint32 At) { qToBigEndian<quint32>(At, loca.data() + 4 * qsizetype(G)); });
    else
        offsets([&](int G, quint32 At) { qToBigEndian<quint16>(static_cast<quint16>(At / 2), loca.data() + 2 * qsizetype(G)); });

    // Metrics of the glyphs kept (the others zero). The last full entry's
    // advance serves every glyph after it, so the full entries stop after
    // the last glyph kept whose advance is not the last kept glyph's.
    const quint16 lastAdvance = kept.back().Advance;
    int longMetrics = 1;
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i].Advance != lastAdvance) {
            longMetrics = idOf(i) + 2;
            break;
        }
    QByteArray hmtx(4 * qsizetype(longMetrics) + 2 * qsizetype(total - longMetrics), '\0');
    for (size_t i = 0; i < kept.size(); ++i) {
        const Kept &k = kept[i];
        const int g = idOf(i);
        if (g < longMetrics) {
            qToBigEndian<quint16>(k.Advance, hmtx.data() + 4 * qsizetype(g));
            qToBigEndian<quint16>(k.SideBearing, hmtx.data() + 4 * qsizetype(g) + 2);
        } else {
            qToBigEndian<quint16>(k.SideBearing, hmtx.data() + 4 * qsizetype(longMetrics) + 2 * qsizetype(g - longMetrics));
        }
    }
    qToBigEndian<quint16>(lastAdvance, hmtx.data() + 4 * qsizetype(longMetrics - 1));

    QByteArray head(Tables.Head.data(), 54);
    TtPut16(head, 50, longOffsets ? 1 : 0);
    std::memset(head.data() + 8, 0, 4);   // checkSumAdjustment, set below
    QByteArray hhea(Tables.Hhea.data(), 36);
    TtPut16(hhea, 34, static_cast<quint16>(longMetrics));
    QByteArray maxp(Tables.Maxp.data(), Tables.Maxp.size());
    TtPut16(maxp, 4, static_cast<quint16>(total));

    // The tables a PDF reader draws TrueType outlines with, by tag. glyf
    // is there even when every glyph kept is empty; the hinting tables
    // only when the font has them.
    struct OutTable
    {
        const char *Tag;
        QByteArrayView Bytes;
        bool Listed;
    };
    const OutTable tables[] = {
        {"cvt ", Tables.Cvt, !Tables.Cvt.isEmpty()}, {"fpgm", Tables.Fpgm, !Tables.Fpgm.isEmpty()},
        {"glyf", glyf, true},  {"head", head, true}, {"hhea", hhea, true}, {"hmtx", hmtx, true},
        {"loca", loca, true},  {"maxp", maxp, true}, {"prep", Tables.Prep, !Tables.Prep.isEmpty()},
    };
    quint16 present = 0;
    qsizetype size = 12;
    for (const auto &[tag, bytes, listed] : tables)
        if (listed) {
            ++present;
            size += 16 + ((bytes.size() + 3) & ~qsizetype(3));
        }
    quint16 power = 1, log2 = 0;
    while (power * 2 <= present) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    out.reserve(size);
    TtAppend32(out, 0x00010000);
    TtAppend16(out, present);
    TtAppend16(out, static_cast<quint16>(power * 16));
    TtAppend16(out, log2);
    TtAppend16(out, static_cast<quint16>(present * 16 - power * 16));
    // The font's checksum is its directory's plus its tables': each table
    // starts on a four-byte boundary and is padded with zeros.
    quint32 sum = 0;
    qsizetype at = 12 + 16 * qsizetype(present), headAt = 0;
    for (const auto &[tag, bytes, listed] : tables) {
        if (!listed)
            continue;
        const quint32 checksum = TtChecksum(bytes);
        sum += checksum;
        out.append(tag, 4);
        TtAppend32(out, checksum);
        TtAppend32(out, static_cast<quint32>(at));
        TtAppend32(out, static_cast<quint32>(bytes.size()));
        if (std::strcmp(tag, "head") == 0)
            headAt = at;
        at += (bytes.size() + 3) & ~qsizetype(3);
    }
    sum += TtChecksum(out);
    for (const auto &[tag, bytes, listed] : tables) {
        if (!listed)
            continue;
        out.append(bytes.data(), bytes.size());
        out.append((4 - bytes.size() % 4) % 4, '\0');
    }
    qToBigEndian<quint32>(0xB1B0AFBA - sum, out.data() + headAt + 8);
    if (renumber)
        for (const Kept &k : kept)
            Order->push_back(static_cast<quint32>(k.Id));
    return out;
}

QByteArray SubsetTrueTypeFile(const PdfFileFace &Face, std::span<const quint32> Glyphs, std::vector<quint32> *Order)
{
    const QByteArray head = Face.Table("head"), hhea = Face.Table("hhea"), maxp = Face.Table("maxp"),
                     cvt = Face.Table("cvt "), fpgm = Face.Table("fpgm"), prep = Face.Table("prep");
    const TtTables tables{head,
                          hhea,
                          maxp,
                          cvt,
                          fpgm,
                          prep,
                          TtTable(Face, Face.Find("hmtx")),
                          TtTable(Face, Face.Find("loca")),
                          TtTable(Face, Face.Find("glyf"))};
    return TtSubset(tables, Glyphs, Order);
}

} // namespace

QByteArray PdfSubsetTrueType(const PdfTrueTypeTables &Tables, std::span<const quint32> Glyphs, std::vector<quint32> *Order)
{
    if (Order)
        Order->clear();
    const TtTables tables{Tables.Head,          Tables.Hhea,          Tables.Maxp,         Tables.Cvt, Tables.Fpgm,
                          Tables.Prep,          TtTable(Tables.Hmtx), TtTable(Tables.Loca), TtTable(Tables.Glyf)};
    return TtSubset(tables, Glyphs, Order);
}

void PdfSetSubsetLibraryFile(const QString &File) { HbSubsetLoader().SetFile(QFile::encodeName(File)); }

QString PdfSubsetLibraryError() { return HbSubsetLoader().Error(); }

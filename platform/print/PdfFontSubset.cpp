#include "platform/print/PdfFontSubset.h"

#include <QFont>
#include <QRawFont>

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The tables a subset is made from, in the order they are handed to the
// subsetter.
constexpr const char *kSubsetTableTags[] = {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cvt ",
                                            "fpgm", "prep", "OS/2", "post", "name", "cmap", "CFF "};

// The small tables that must be byte-equal between a font and a file
// before the file's tables stand in for the font's. head carries the
// checksum of the whole font; name and OS/2 tell apart the faces of a
// collection that share their outlines.
constexpr const char *kFileCheckTags[] = {"head", "hhea", "maxp", "OS/2", "name"};

hb_tag_t PdfTag(const char *Tag)
{
    return hb_tag_from_string(Tag, 4);
}

// Font files mapped by HarfBuzz, one face per file and face index, kept for
// the process: the mapping is shared read-only memory, and HarfBuzz faces
// may be read from several threads at once. Files that cannot be mapped
// are remembered as null faces.
class PdfMappedFaces
{
public:
    // A reference to the face (release with hb_face_destroy), or null.
    hb_face_t *Face(const std::string &Path, int Index)
    {
        std::lock_guard<std::mutex> guard(FLock);
        auto found = FFaces.find({Path, Index});
        if (found == FFaces.end()) {
            hb_face_t *face = nullptr;
            if (hb_blob_t *blob = hb_blob_create_from_file_or_fail(Path.c_str())) {
                if (Index >= 0 && static_cast<unsigned>(Index) < hb_face_count(blob))
                    face = hb_face_create(blob, static_cast<unsigned>(Index));
                hb_blob_destroy(blob);
            }
            found = FFaces.emplace(std::make_pair(Path, Index), face).first;
        }
        return found->second ? hb_face_reference(found->second) : nullptr;
    }

private:
    std::mutex FLock;
    std::map<std::pair<std::string, int>, hb_face_t *> FFaces;
};

PdfMappedFaces &MappedFaces()
{
    // Never destroyed: threads still writing at exit may read its faces.
    static PdfMappedFaces *faces = new PdfMappedFaces;
    return *faces;
}

bool TableEquals(hb_face_t *Face, const char *Tag, const QByteArray &Expected)
{
    hb_blob_t *blob = hb_face_reference_table(Face, PdfTag(Tag));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    const bool same = static_cast<qsizetype>(length) == Expected.size()
                      && (length == 0 || std::memcmp(data, Expected.constData(), length) == 0);
    hb_blob_destroy(blob);
    return same;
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

// The mapped face whose small tables are Raw's own (a reference, release
// with hb_face_destroy), or null; File names it.
hb_face_t *TrustedFace(const QRawFont &Raw, PdfFontFile *File = nullptr)
{
    std::vector<QByteArray> own;
    for (const char *tag : kFileCheckTags)
        own.push_back(Raw.fontTable(tag));
    // A font without a head table (a Type 1 font) has nothing to check a
    // file against.
    if (own.front().isEmpty())
        return nullptr;
    for (const PdfFileCandidate &candidate : FileCandidates(Raw)) {
        hb_face_t *face = MappedFaces().Face(candidate.Path, candidate.Index);
        if (!face)
            continue;
        bool same = true;
        for (size_t i = 0; same && i < std::size(kFileCheckTags); ++i)
            same = TableEquals(face, kFileCheckTags[i], own[i]);
        if (same) {
            if (File) {
                File->Path = QString::fromStdString(candidate.Path);
                File->Index = candidate.Index;
            }
            return face;
        }
        hb_face_destroy(face);
    }
    return nullptr;
}

bool HasTable(hb_face_t *Face, const char *Tag)
{
    hb_blob_t *blob = hb_face_reference_table(Face, PdfTag(Tag));
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

// Subsets the tables in Builder (which it destroys): glyph 0 and the
// glyphs with a width, glyph ids kept.
QByteArray SubsetBuilt(hb_face_t *Builder, bool Outlines, const std::vector<int> &Widths)
{
    QByteArray out;
    if (Outlines) {
        if (hb_subset_input_t *input = hb_subset_input_create_or_fail()) {
            hb_set_t *glyphs = hb_subset_input_glyph_set(input);
            hb_set_add(glyphs, 0);
            for (size_t g = 0; g < Widths.size(); ++g)
                if (Widths[g] >= 0)
                    hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
            hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
            if (hb_face_t *subset = hb_subset_or_fail(Builder, input)) {
                hb_blob_t *blob = hb_face_reference_blob(subset);
                unsigned length = 0;
                const char *data = hb_blob_get_data(blob, &length);
                out = QByteArray(data, static_cast<qsizetype>(length));
                hb_blob_destroy(blob);
                hb_face_destroy(subset);
            }
            hb_subset_input_destroy(input);
        }
    }
    hb_face_destroy(Builder);
    return out;
}

// The subset made from the tables of a mapped face: each table is a
// window on the mapping, nothing is copied.
QByteArray SubsetFromFace(hb_face_t *Face, const std::vector<int> &Widths, bool &Cff)
{
    hb_face_t *builder = hb_face_builder_create();
    bool glyf = false, loca = false, cffTable = false;
    for (const char *tag : kSubsetTableTags) {
        hb_blob_t *blob = hb_face_reference_table(Face, PdfTag(tag));
        if (hb_blob_get_length(blob) > 0) {
            hb_face_builder_add_table(builder, PdfTag(tag), blob);
            glyf = glyf || std::strcmp(tag, "glyf") == 0;
            loca = loca || std::strcmp(tag, "loca") == 0;
            cffTable = cffTable || std::strcmp(tag, "CFF ") == 0;
        }
        hb_blob_destroy(blob);
    }
    Cff = !(glyf && loca) && cffTable;
    return SubsetBuilt(builder, (glyf && loca) || Cff, Widths);
}

} // namespace

QByteArray PdfSubsetFontCopied(const QRawFont &Raw, const std::vector<int> &Widths, bool &Cff)
{
    hb_face_t *builder = hb_face_builder_create();
    bool glyf = false, loca = false, cffTable = false;
    for (const char *tag : kSubsetTableTags) {
        auto *data = new QByteArray(Raw.fontTable(tag));
        if (data->isEmpty()) {
            delete data;
            continue;
        }
        glyf = glyf || std::strcmp(tag, "glyf") == 0;
        loca = loca || std::strcmp(tag, "loca") == 0;
        cffTable = cffTable || std::strcmp(tag, "CFF ") == 0;
        hb_blob_t *blob = hb_blob_create(data->constData(), static_cast<unsigned>(data->size()),
                                         HB_MEMORY_MODE_READONLY, data,
                                         [](void *bytes) { delete static_cast<QByteArray *>(bytes); });
        hb_face_builder_add_table(builder, PdfTag(tag), blob);
        hb_blob_destroy(blob);
    }
    Cff = !(glyf && loca) && cffTable;
    return SubsetBuilt(builder, (glyf && loca) || Cff, Widths);
}

QByteArray PdfSubsetFont(const QRawFont &Raw, const std::vector<int> &Widths, bool &Cff)
{
    hb_face_t *face = TrustedFace(Raw);
    if (!face)
        return PdfSubsetFontCopied(Raw, Widths, Cff);
    QByteArray out = SubsetFromFace(face, Widths, Cff);
    hb_face_destroy(face);
    return out;
}

bool PdfFontEmbeddable(const QRawFont &Raw)
{
    hb_face_t *face = TrustedFace(Raw);
    if (!face)
        return !Raw.fontTable("loca").isEmpty() || !Raw.fontTable("CFF ").isEmpty();
    const bool embeddable = HasTable(face, "loca") || HasTable(face, "CFF ");
    hb_face_destroy(face);
    return embeddable;
}

PdfFontFile PdfFontFileOf(const QRawFont &Raw)
{
    PdfFontFile file;
    if (hb_face_t *face = TrustedFace(Raw, &file))
        hb_face_destroy(face);
    return file;
}

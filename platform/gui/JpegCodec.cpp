// JPEG decoding and encoding with libjpeg. libjpeg reports fatal errors by
// longjmp, so this file keeps no C++ object with a destructor alive across
// a libjpeg call that can fail; errors come back as text.
#include "platform/gui/JpegCodec.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/core/LazyLibrary.h"

namespace {

// libjpeg is opened on first use (JpegCodec.h). The header's
// jpeg_create_compress and jpeg_create_decompress are macros over
// jpeg_CreateCompress and jpeg_CreateDecompress, called here with the
// version and structure sizes the header gives. Each entry has the type
// the header declares.
#define DQ_JPEG_FUNCTIONS(X) \
    X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_mem_src) \
    X(jpeg_read_header) X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_finish_decompress) \
    X(jpeg_CreateCompress) X(jpeg_destroy_compress) X(jpeg_mem_dest) X(jpeg_set_defaults) \
    X(jpeg_set_quality) X(jpeg_start_compress) X(jpeg_write_scanlines) X(jpeg_finish_compress)

struct JpegLibrary
{
#define DQ_JPEG_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_JPEG_FUNCTIONS(DQ_JPEG_ENTRY)
#undef DQ_JPEG_ENTRY
};

const char *ResolveJpeg(void *Handle, JpegLibrary &Lib)
{
#define DQ_JPEG_RESOLVE(name) \
    if (!(Lib.name = reinterpret_cast<decltype(Lib.name)>(DQLibrarySymbol(Handle, #name)))) \
        return #name;
    DQ_JPEG_FUNCTIONS(DQ_JPEG_RESOLVE)
#undef DQ_JPEG_RESOLVE
    return nullptr;
}

// Never destroyed: pictures freed by other objects' destructors at exit
// may still decode.
TDQLazyLibrary<JpegLibrary> &JpegLoader()
{
    static auto *loader = new TDQLazyLibrary<JpegLibrary>("libjpeg.so.62", "JPEG", &ResolveJpeg);
    return *loader;
}

struct ErrorManager
{
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings (such as a premature end of data) are not fatal: the decoder
// fills the rest of the image.
void outputMessage(j_common_ptr) {}

// Adobe CMYK JPEGs store inverted values.
inline uchar cmykChannel(int c, int k)
{
    return static_cast<uchar>(c * k / 255);
}

} // namespace

bool DQDecodeJpeg(const QByteArray &bytes, QImage &image, QString &error)
{
    const JpegLibrary *const jpeg = JpegLoader().Load();
    if (!jpeg) {
        error = JpegLoader().Error();
        return false;
    }
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg->jpeg_std_error(&err.Base);
    err.Base.error_exit = errorExit;
    err.Base.output_message = outputMessage;
    err.Message[0] = 0;
    // Filled inside the protected part; plain pointers only. The row is
    // set after setjmp and freed after a longjmp, so it is volatile: kept
    // in a register, it would come back null and leak.
    QImage *result = new QImage();
    JSAMPLE *volatile row = nullptr;
    if (setjmp(err.Jump)) {
        jpeg->jpeg_destroy_decompress(&cinfo);
        delete result;
        delete[] row;
        error = QString::fromLatin1(err.Message);
        return false;
    }
    jpeg->jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    jpeg->jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg->jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.num_components == 1)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;
    jpeg->jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const int comps = cinfo.output_components;
    *result = QImage(width, height, comps == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (result->isNull()) {
        jpeg->jpeg_destroy_decompress(&cinfo);
        delete result;
        error = QStringLiteral("no memory for %1 x %2 pixels").arg(width).arg(height);
        return false;
    }
    JSAMPLE *const line = new JSAMPLE[size_t(width) * comps];
    row = line;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[1] = {line};
        if (jpeg->jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        uchar *out = result->scanLine(y);
        if (comps == 4) {
            for (int x = 0; x < width; ++x) {
                const JSAMPLE *p = line + 4 * x;
                out[3 * x] = cmykChannel(p[0], p[3]);
                out[3 * x + 1] = cmykChannel(p[1], p[3]);
                out[3 * x + 2] = cmykChannel(p[2], p[3]);
            }
        } else {
            std::memcpy(out, line, size_t(width) * comps);
        }
    }
    jpeg->jpeg_finish_decompress(&cinfo);
    jpeg->jpeg_destroy_decompress(&cinfo);
    delete[] line;
    image = *result;
    delete result;
    return true;
}

bool DQEncodeJpeg(const QImage &source, int quality, QByteArray &bytes, QString &error)
{
    if (source.isNull()) {
        error = QStringLiteral("empty image");
        return false;
    }
    const JpegLibrary *const jpeg = JpegLoader().Load();
    if (!jpeg) {
        error = JpegLoader().Error();
        return false;
    }
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg->jpeg_std_error(&err.Base);
    err.Base.error_exit = errorExit;
    err.Base.output_message = outputMessage;
    err.Message[0] = 0;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.Jump)) {
        jpeg->jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        error = QString::fromLatin1(err.Message);
        return false;
    }
    jpeg->jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    jpeg->jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg->jpeg_set_defaults(&cinfo);
    jpeg->jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg->jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE *>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)))};
        jpeg->jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg->jpeg_finish_compress(&cinfo);
    jpeg->jpeg_destroy_compress(&cinfo);
    bytes = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return true;
}

void DQSetJpegLibraryFile(const QString &File) { JpegLoader().SetFile(QFile::encodeName(File)); }

QString DQJpegLibraryError() { return JpegLoader().Error(); }

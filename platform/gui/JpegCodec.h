#pragma once
// JPEG decoding and encoding with libjpeg, which is opened on first use
// rather than linked: only pictures stored as JPEG need it, and loading it
// would cost every process that never meets one the loader's time at start.
#include <QString>

class QByteArray;
class QImage;

// False with Error set when Bytes is no JPEG libjpeg can decode, or the
// library cannot be loaded (Error then names it).
bool DQDecodeJpeg(const QByteArray &Bytes, QImage &Image, QString &Error);
// False with Error set when Image is empty, or the library cannot be
// loaded.
bool DQEncodeJpeg(const QImage &Image, int Quality, QByteArray &Bytes, QString &Error);

// The file libjpeg is loaded from ("libjpeg.so.62"); tests name one that
// does not exist, or another library, to see the codec without it. The
// next use loads it anew.
void DQSetJpegLibraryFile(const QString &File);
// Why libjpeg is not there; empty when it is loaded or not yet tried.
QString DQJpegLibraryError();

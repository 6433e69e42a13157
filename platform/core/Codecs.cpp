#include "platform/core/Codecs.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include "platform/core/Exception.h"

namespace {

// One conversion descriptor per direction and thread: iconv handles keep
// shift state and must not be shared between threads.
class TIconv
{
public:
    TIconv(const char *to, const char *from) : FCd(iconv_open(to, from)) {}
    ~TIconv()
    {
        if (FCd != iconv_t(-1))
            iconv_close(FCd);
    }
    TIconv(const TIconv &) = delete;
    TIconv &operator=(const TIconv &) = delete;

    iconv_t Handle(const char *what) const
    {
        if (FCd == iconv_t(-1))
            throw Exception(QStringLiteral("Text conversion %1 is not available").arg(QLatin1StringView(what)));
        iconv(FCd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return FCd;
    }

private:
    iconv_t FCd;
};

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

QString GbkToUnicode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    thread_local TIconv conv("UTF-16LE", "GB18030");
    iconv_t cd = conv.Handle("GB18030 to UTF-16");

    // No sequence yields more UTF-16 units than it has bytes (a four-byte
    // sequence gives at most a surrogate pair; a bad byte one U+FFFD).
    QString out(bytes.size() + 2, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outStart = reinterpret_cast<char *>(out.data());
    char *outPtr = outStart;
    size_t outLeft = size_t(out.size()) * 2;

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 2)
            throw Exception(QStringLiteral("GBK text conversion overflow"));
        // Bad byte (EILSEQ) or a sequence cut short at the end (EINVAL).
        // A lone 0x80 is the euro sign of the Windows code page, which
        // GB18030 lacks; it is what UnicodeToGbk writes for U+20AC.
        const bool truncated = errno == EINVAL;
        const bool euro = !truncated && static_cast<unsigned char>(*in) == 0x80;
        *reinterpret_cast<char16_t *>(outPtr) = euro ? char16_t(0x20AC) : kReplacement;
        outPtr += 2;
        outLeft -= 2;
        if (truncated)
            break;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate((outPtr - outStart) / 2);
    return out;
}

QByteArray UnicodeToGbk(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    thread_local TIconv conv("GBK", "UTF-16LE");
    iconv_t cd = conv.Handle("UTF-16 to GBK");

    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = size_t(text.size()) * 2;
    char *outStart = out.data();
    char *outPtr = outStart;
    size_t outLeft = size_t(out.size());

    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 1)
            throw Exception(QStringLiteral("GBK text conversion overflow"));
        // Unmappable character or a lone surrogate: one "?" for the whole
        // character.
        size_t skip = 2;
        const QChar c = *reinterpret_cast<const QChar *>(in);
        if (c.isHighSurrogate() && inLeft >= 4 && reinterpret_cast<const QChar *>(in)[1].isLowSurrogate())
            skip = 4;
        if (skip > inLeft)
            skip = inLeft;
        *outPtr++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(outPtr - outStart);
    return out;
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b == 0xE0) {
            extra = 2;
            lo = 0xA0;
        } else if (b == 0xED) {
            extra = 2;
            hi = 0x9F; // no surrogates
        } else if (b >= 0xE1 && b <= 0xEF) {
            extra = 2;
        } else if (b == 0xF0) {
            extra = 3;
            lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            extra = 3;
        } else if (b == 0xF4) {
            extra = 3;
            hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (n - i - 1 < extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        // Notepad's "Unicode": UTF-16LE; an odd last byte becomes U+FFFD.
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return dec(QByteArrayView(bytes).sliced(2));
    }
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return GbkToUnicode(bytes);
}

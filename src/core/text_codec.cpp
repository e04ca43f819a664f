/*
 * Turns raw file bytes into text by trying UTF-8 on the whole input and, if that reports an error,
 * mapping each byte on its own.
 */
#include "core/text_codec.h"

#include <QStringDecoder>

namespace core {

namespace {

// Windows-1252 characters for the bytes 0x80..0x9F; 0 where the code page defines none.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString DecodeFileText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error too, instead of being held
    // back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) return text;

    // One bad sequence discards the whole UTF-8 result: 63 61 66 E9 becomes "café", and byte 0x80
    // takes table entry 0, U+20AC.
    text.clear();
    text.reserve(view.size());
    for (const char c : view) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F && kCp1252High[byte - 0x80] != 0)
            text += QChar(kCp1252High[byte - 0x80]);
        else
            text += QChar(byte);
    }
    return text;
}

}  // namespace core

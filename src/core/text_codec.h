#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Text of a file the program reads: UTF-8 when the bytes are valid UTF-8 (a leading BOM is
// dropped), otherwise Windows-1252, the code page files made on Windows machines use. Bytes
// that code page leaves undefined map to the matching C1 control characters, so nothing is lost.
QString DecodeFileText(const QByteArray& bytes);

}  // namespace core

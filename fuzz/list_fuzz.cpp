// The list-file reader (search engines, aliases, popup and URL lists...): any file reads whole
// into lines that hold no line break and no NUL, never more lines than the file has line ends
// plus one.

#include "core/options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WriteScratchFile(QStringLiteral("list.dat"), data, size);
    TListFileState state = TListFileState::Missing;
    QString error;
    const QStringList lines = TCVOptions::ReadListFile(path, &state, &error);
    FUZZ_CHECK(state == TListFileState::Read);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray text =
        bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    FUZZ_CHECK(lines.size() <= text.count('\n') + text.count('\r') + 1);
    if (text.isEmpty()) FUZZ_CHECK(lines.isEmpty());
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(u'\n'));
        FUZZ_CHECK(!line.contains(u'\r'));
        FUZZ_CHECK(!line.contains(QChar(0)));
    }
    return 0;
}

// ".url" internet shortcuts handed over or opened: any file gives one address (or none), never a
// text that spans lines.

#include "fuzz_support.h"
#include "search/text_utils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WriteScratchFile(QStringLiteral("link.url"), data, size);
    FUZZ_CHECK(search::IsShortcutFile(path));
    const QString address = search::ReadShortcutUrl(path);
    FUZZ_CHECK(!address.contains(u'\n'));
    FUZZ_CHECK(address.size() <= qsizetype(size));
    return 0;
}

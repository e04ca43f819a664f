// The registry store's hive file reader: any bytes are either refused with a reason or read
// into a tree that writes out and reads back as the same tree.

#include "fuzz_support.h"
#include "platform/registry/registry_hive_file.h"

using namespace platform::registry_detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    RegKey root;
    QString error;
    if (!parseHive(text, root, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QByteArray written = serializeHive(root, QStringLiteral("HKEY_CURRENT_USER"));
    RegKey again;
    FUZZ_CHECK(parseHive(written, again, &error));
    FUZZ_CHECK(serializeHive(again, QStringLiteral("HKEY_CURRENT_USER")) == written);
    return 0;
}

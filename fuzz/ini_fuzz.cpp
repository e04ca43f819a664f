// IniDocument, which reads the language file, brisk.ini, ".url" and ".kgp" files: any bytes
// give a document whose every key can be looked up, and which writes out as text that reads
// back with the same sections, keys and values.

#include "core/ini_document.h"
#include "fuzz_support.h"

using core::IniDocument;

namespace {

void CheckSameContent(const IniDocument& a, const IniDocument& b) {
    FUZZ_CHECK(a.sectionNames() == b.sectionNames());
    for (const QString& section : a.sectionNames()) {
        FUZZ_CHECK(b.hasSection(section));
        FUZZ_CHECK(a.keys(section) == b.keys(section));
        for (const QString& key : a.keys(section))
            FUZZ_CHECK(a.value(section, key) == b.value(section, key));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::fromBytes(bytes);
    for (const QString& section : doc.sectionNames()) {
        FUZZ_CHECK(doc.hasSection(section));
        for (const QString& key : doc.keys(section)) FUZZ_CHECK(doc.hasKey(section, key));
    }

    const QString text = doc.toText(QStringLiteral("\r\n"));
    CheckSameContent(doc, IniDocument::fromText(text));
    CheckSameContent(doc, IniDocument::fromBytes(text.toUtf8()));

    // A value set reads back as set, in a section the file may already hold.
    const QString section = QStringLiteral("Fuzz");
    doc.setValue(section, QStringLiteral("FuzzKey"), QStringLiteral("value"));
    FUZZ_CHECK(doc.value(section, QStringLiteral("FuzzKey")) == QStringLiteral("value"));
    const IniDocument reread = IniDocument::fromText(doc.toText());
    FUZZ_CHECK(reread.value(section, QStringLiteral("FuzzKey")) == QStringLiteral("value"));
    return 0;
}

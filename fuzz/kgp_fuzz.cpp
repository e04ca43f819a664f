// ".kgp" view files: any file opens as a view whose entries can be split, and a view saved
// under another name reads back with the same entries and keeps the file's other sections.

#include "core/ini_document.h"
#include "fuzz_support.h"
#include "views/keeper_group.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WriteScratchFile(QStringLiteral("view.kgp"), data, size);
    FUZZ_CHECK(TKeeperGroup::IsViewFile(path));
    TKeeperGroup view(path);
    FUZZ_CHECK(view.FileName() == path);
    const QVector<TKeeperGroupEntry> entries = view.Entries();
    FUZZ_CHECK(entries.size() == view.Count());
    for (const TKeeperGroupEntry& entry : entries) {
        const QString line =
            entry.name + u'=' + (entry.locked ? QStringLiteral("*") : QString()) + entry.address;
        FUZZ_CHECK(TKeeperGroup::ParseLine(line) == entry);
        FUZZ_CHECK(entry.stickyName.isEmpty() || entry.stickyName == entry.name);
    }

    // Saving a copy: what is written reads back as the lines now held, in order.
    const QString copy = fuzzsupport::ScratchFolder() + QStringLiteral("/copy.kgp");
    QFile::remove(copy);
    QFile::copy(path, copy);
    QString error;
    FUZZ_CHECK(view.SaveAs(copy, &error));
    const TKeeperGroup reread(copy);
    FUZZ_CHECK(reread.Lines() == view.Lines());
    FUZZ_CHECK(reread.Count() == int(entries.size()));

    // The file's other sections are kept as they were.
    const core::IniDocument before = core::IniDocument::fromFile(path);
    const core::IniDocument after = core::IniDocument::fromFile(copy);
    const QString own = QString::fromLatin1(TKeeperGroup::kSection);
    for (const QString& section : before.sectionNames()) {
        if (section.compare(own, Qt::CaseInsensitive) == 0) continue;
        FUZZ_CHECK(after.hasSection(section));
        for (const QString& key : before.keys(section))
            FUZZ_CHECK(after.value(section, key) == before.value(section, key));
    }
    return 0;
}

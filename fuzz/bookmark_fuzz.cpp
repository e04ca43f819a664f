// Bookmark files of the HTML format browsers exchange: any file reads into a tree without
// failing, the tree written again reads back the same, and every title becomes a name that
// stays inside the folder it is written to.

#include "favorites/bookmark_html.h"
#include "fuzz_support.h"

namespace {

using favorites::TBookmarkNode;

bool SameTree(const TBookmarkNode& a, const TBookmarkNode& b) {
    if (a.kind != b.kind || a.title != b.title || a.url != b.url || a.addDate != b.addDate ||
        a.iconData != b.iconData || a.children.size() != b.children.size())
        return false;
    for (qsizetype i = 0; i < a.children.size(); ++i)
        if (!SameTree(a.children[i], b.children[i])) return false;
    return true;
}

void CheckNames(const TBookmarkNode& node, int depth) {
    FUZZ_CHECK(depth < favorites::kMaxBookmarkDepth);
    for (const TBookmarkNode& child : node.children) {
        const QString name = favorites::SafeFileName(child.title);
        FUZZ_CHECK(!name.isEmpty() && name.size() <= 100);
        FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.'));
        FUZZ_CHECK(!child.url.contains(u'\n') && !child.url.contains(u'\r'));
        if (child.kind == TBookmarkNode::Kind::Folder)
            CheckNames(child, depth + 1);
        else
            FUZZ_CHECK(child.children.isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray html(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TBookmarkNode tree = favorites::ParseBookmarkHtml(html);
    CheckNames(tree, 0);
    const QByteArray written = favorites::WriteBookmarkHtml(tree, QStringLiteral("Bookmarks"));
    FUZZ_CHECK(SameTree(favorites::ParseBookmarkHtml(written), tree));
    return 0;
}

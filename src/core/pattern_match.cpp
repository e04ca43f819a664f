#include "core/pattern_match.h"

#include <string>
#include <string_view>

namespace core {

namespace {

// Classic glob: text and pattern both used up, or the remaining pattern is all stars. Greedy
// with backtracking to the most recent star only: a later star can absorb anything an earlier
// one would have, so earlier choices never need revisiting. Each backtrack advances the text
// position the star started from, which bounds the work by len(text) * len(pattern).
bool Glob(std::string_view text, std::string_view pattern) {
    const size_t n = text.size();
    const size_t m = pattern.size();
    size_t i = 0;
    size_t j = 0;
    size_t starPattern = std::string_view::npos;  // position of the last star seen
    size_t starText = 0;                          // text position that star currently starts at
    while (i < n) {
        if (j < m && pattern[j] == '*') {
            starPattern = j++;
            starText = i;
        } else if (j < m && (pattern[j] == '?' || pattern[j] == text[i])) {
            ++i;
            ++j;
        } else if (starPattern != std::string_view::npos) {
            j = starPattern + 1;
            i = ++starText;
        } else {
            return false;
        }
    }
    while (j < m && pattern[j] == '*') ++j;
    return j == m;
}

bool Match(std::string_view text, std::string_view pattern) {
    if (pattern == "*") return true;
    size_t trailingStars = 0;
    while (trailingStars < pattern.size() && pattern[pattern.size() - 1 - trailingStars] == '*')
        ++trailingStars;
    if (trailingStars < 2) return Glob(text, pattern);
    // Two or more closing stars: at the end of the text only a lone "*" may remain, so the last
    // star has to take at least one byte. That is the classic glob of the head followed by "?*".
    if (text.empty()) return false;
    std::string rewritten(pattern.substr(0, pattern.size() - trailingStars));
    rewritten += "?*";
    return Glob(text, rewritten);
}

}  // namespace

bool PatternMatch(const QByteArray& text, const QByteArray& pattern) {
    return Match(std::string_view(text.constData(), size_t(text.size())),
                 std::string_view(pattern.constData(), size_t(pattern.size())));
}

bool PatternMatch(const QString& text, const QString& pattern) {
    return PatternMatch(text.toUtf8(), pattern.toUtf8());
}

}  // namespace core

#include "blocking/url_block_index.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "core/pattern_match.h"

namespace blocking {

namespace {

constexpr int kPieceLength = 4;

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsWildcard(char c) {
    return c == '*' || c == '?';
}

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t WordKey(std::string_view word) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : word) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t PieceKey(const char* p) {
    return std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[1])) << 8 |
           std::uint64_t(std::uint8_t(p[2])) << 16 | std::uint64_t(std::uint8_t(p[3])) << 24;
}

// Words and pieces nearly every address holds: filing an entry under them saves nothing.
bool IsCommonWord(std::string_view word) {
    static const std::string_view common[] = {"http", "https", "www", "com", "net",
                                              "org",  "html",  "htm", "php", "index"};
    return std::find(std::begin(common), std::end(common), word) != std::end(common);
}
bool IsCommonPiece(std::string_view piece) {
    if (piece.find(':') != std::string_view::npos) return true;
    static const std::string_view common[] = {"http", "ttps", "www.", ".com", ".net",
                                              ".org", "html", "com/", "net/", "org/"};
    return std::find(std::begin(common), std::end(common), piece) != std::end(common);
}

std::string_view ViewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// A word or piece of one entry, and whether nearly every address holds it.
struct Keyed {
    std::uint64_t key;
    bool common;
};

// Sorts the keys collected from `from` on and drops the repeated ones.
void KeepDistinct(std::vector<Keyed>& keys, size_t from) {
    const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    const auto sameKey = [](const Keyed& a, const Keyed& b) { return a.key == b.key; };
    std::sort(keys.begin() + std::ptrdiff_t(from), keys.end(), byKey);
    keys.erase(std::unique(keys.begin() + std::ptrdiff_t(from), keys.end(), sameKey), keys.end());
}

// The entry's rarest key, by how many entries hold it; one nearly every address holds counts
// as held by them all.
template <typename Counter>
std::uint64_t Rarest(const std::vector<Keyed>& keys, size_t from, size_t to, const Counter& counts,
                     int penalty) {
    std::uint64_t best = 0;
    int bestCost = INT_MAX;
    for (size_t k = from; k < to; ++k) {
        const int cost = counts.Count(keys[k].key) + (keys[k].common ? penalty : 0);
        if (cost < bestCost) {
            bestCost = cost;
            best = keys[k].key;
        }
    }
    return best;
}

// Calls `take` with each word of the pattern that any matching address must hold as a whole
// word.
template <typename Take>
void ForEachBoundedWord(std::string_view p, Take take) {
    size_t i = 0;
    while (i < p.size()) {
        if (!IsWordByte(p[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < p.size() && IsWordByte(p[i])) ++i;
        const bool leftBound = start == 0 || !IsWildcard(p[start - 1]);
        // At the pattern's end the address ends too (an unanchored entry ends with "*").
        const bool rightBound = i == p.size() || !IsWildcard(p[i]);
        if (leftBound && rightBound) take(p.substr(start, i - start));
    }
}

// Calls `take` with each four-byte piece of the pattern's literal runs; any matching address
// holds each of them.
template <typename Take>
void ForEachLiteralPiece(std::string_view p, Take take) {
    size_t i = 0;
    while (i < p.size()) {
        if (IsWildcard(p[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < p.size() && !IsWildcard(p[i])) ++i;
        for (size_t k = start; k + kPieceLength <= i; ++k) take(p.substr(k, kPieceLength));
    }
}

constexpr char kHttpsPrefix[] = "https://";
constexpr qsizetype kHttpsLength = sizeof(kHttpsPrefix) - 1;
constexpr char kHttpPrefix[] = "http://";
constexpr qsizetype kHttpLength = sizeof(kHttpPrefix) - 1;

// The entry's pattern for addresses beginning with "http://", as ParseListEntry and PatternFor
// make it, in one allocation; a null array for an entry that matches nothing.
QByteArray HttpPatternOf(const QString& line, bool& exception, bool& hasScheme) {
    QStringView body(line);
    exception = body.startsWith(QLatin1Char('$'));
    if (exception) body = body.sliced(1);
    if (body.isEmpty()) return {};
    bool star = false;
    if (body.endsWith(QLatin1Char('$')))
        body.chop(1);
    else
        star = !body.endsWith(QLatin1Char('*'));
    hasScheme = body.contains(QLatin1String("://"));
    const qsizetype prefix = hasScheme ? 0 : kHttpLength;
    QByteArray pattern;
    bool ascii = true;
    for (QChar c : body) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        pattern.resize(prefix + body.size() + (star ? 1 : 0));
        char* out = pattern.data();
        if (prefix) out = std::copy_n(kHttpPrefix, prefix, out);
        for (QChar c : body) *out++ = char(c.unicode());
    } else {
        pattern.reserve(prefix + body.size() * 3 + 1);
        if (prefix) pattern.append(kHttpPrefix, prefix);
        pattern.append(body.toUtf8());
        if (star) pattern.resize(pattern.size() + 1);
    }
    if (star) pattern[pattern.size() - 1] = '*';
    return pattern;
}

// How often each 64-bit key was added: open addressing, sized once for `additions` keys.
class KeyCounter {
public:
    explicit KeyCounter(size_t additions) {
        size_t size = 16;
        while (size < additions * 2) size *= 2;
        slots_.assign(size, {});
        mask_ = size - 1;
    }
    void Add(std::uint64_t key) {
        Slot& slot = slots_[Index(key)];
        slot.key = key;
        ++slot.count;
    }
    int Count(std::uint64_t key) const { return slots_[Index(key)].count; }

private:
    struct Slot {
        std::uint64_t key = 0;
        int count = 0;  // 0: empty
    };
    // The key's slot, or the empty one where it goes.
    size_t Index(std::uint64_t key) const {
        for (size_t i = Mix(key) & mask_;; i = (i + 1) & mask_)
            if (slots_[i].count == 0 || slots_[i].key == key) return i;
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

}  // namespace

const TUrlBlockIndex::Table::Slot* TUrlBlockIndex::Table::Find(std::uint64_t key) const {
    if (cells.empty()) return nullptr;
    for (std::uint64_t i = Mix(key) & mask;; i = (i + 1) & mask) {
        const Slot& slot = cells[i];
        if (slot.count == 0) return nullptr;
        if (slot.key == key) return &slot;
    }
}

void TUrlBlockIndex::BuildTable(Table& table, std::vector<Bucketed> filed) {
    if (filed.empty()) return;
    std::sort(filed.begin(), filed.end(), [](const Bucketed& a, const Bucketed& b) {
        return a.key != b.key ? a.key < b.key : a.position < b.position;
    });
    size_t keys = 1;
    for (size_t i = 1; i < filed.size(); ++i) keys += filed[i].key != filed[i - 1].key;
    size_t capacity = 16;
    while (capacity < keys * 2) capacity *= 2;
    table.cells.assign(capacity, {});
    table.mask = capacity - 1;
    size_t i = 0;
    while (i < filed.size()) {
        const std::uint64_t key = filed[i].key;
        Table::Slot slot;
        slot.key = key;
        slot.start = std::uint32_t(positions_.size());
        for (; i < filed.size() && filed[i].key == key; ++i)
            positions_.push_back(std::uint32_t(filed[i].position));
        slot.count = std::uint32_t(positions_.size()) - slot.start;
        std::uint64_t at = Mix(key) & table.mask;
        while (table.cells[at].count != 0) at = (at + 1) & table.mask;
        table.cells[at] = slot;
    }
}

TUrlBlockIndex::TUrlBlockIndex(const QStringList& list) {
    // Built on a worker thread at start-up and for every list the user saves, so it is kept to a
    // few passes over flat arrays: one allocation per pattern, no map of words, no per-entry
    // vectors.
    const size_t count = size_t(list.size());
    entries_.resize(count);
    // Where each entry's shared part starts in its "http://" pattern.
    std::vector<std::uint32_t> sharedFrom(count, 0);
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i) {
        // The lines' texts lie all over the heap; reading them is most of this pass.
        if (i + kAhead < count) __builtin_prefetch(list.at(qsizetype(i + kAhead)).constData());
        Entry& entry = entries_[i];
        QByteArray http = HttpPatternOf(list.at(qsizetype(i)), entry.exception, entry.hasScheme);
        if (http.isNull()) continue;
        entry.usable = true;
        if (entry.hasScheme) {
            entry.otherPattern = http;
        } else {
            entry.otherPattern.reserve(http.size() + 1);
            entry.otherPattern.append(kHttpsPrefix, kHttpsLength)
                .append(QByteArrayView(http).sliced(kHttpLength));
            sharedFrom[i] = kHttpLength;
        }
        entry.httpPattern = std::move(http);
    }
    // The part of an entry's pattern whose bytes stand at a place the address shares: the whole
    // pattern for an entry with a scheme, the text after "://" otherwise (its start follows the
    // "/" that both scheme prefixes end with).
    const auto sharedPart = [&](size_t i) {
        return ViewOf(entries_[i].httpPattern).substr(sharedFrom[i]);
    };
    const int penalty = int(count) + 1;

    // Every entry's distinct words, one flat run per entry; then how many entries hold each.
    std::vector<Keyed> words;
    std::vector<std::uint32_t> wordStart(count + 1, 0);
    words.reserve(count * 4);
    for (size_t i = 0; i < count; ++i) {
        wordStart[i] = std::uint32_t(words.size());
        if (!entries_[i].usable) continue;
        ForEachBoundedWord(sharedPart(i), [&](std::string_view word) {
            words.push_back({WordKey(word), IsCommonWord(word)});
        });
        KeepDistinct(words, wordStart[i]);
    }
    wordStart[count] = std::uint32_t(words.size());
    KeyCounter wordCounts(words.size());
    for (const Keyed& word : words) wordCounts.Add(word.key);

    std::vector<Bucketed> wordFiled;
    wordFiled.reserve(count);
    std::vector<size_t> unfiled;
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].usable) continue;
        if (wordStart[i] == wordStart[i + 1]) {
            unfiled.push_back(i);
            continue;
        }
        // A word every address holds is no better than trying the entry every time, but it is
        // no worse either, and it keeps the entry out of the piece pass.
        wordFiled.push_back(
            {Rarest(words, wordStart[i], wordStart[i + 1], wordCounts, penalty), int(i)});
    }

    // The entries without such a word: the same with four-byte pieces of their literal runs.
    std::vector<Keyed> pieces;
    std::vector<std::uint32_t> pieceStart(unfiled.size() + 1, 0);
    for (size_t u = 0; u < unfiled.size(); ++u) {
        pieceStart[u] = std::uint32_t(pieces.size());
        ForEachLiteralPiece(sharedPart(unfiled[u]), [&](std::string_view piece) {
            pieces.push_back({PieceKey(piece.data()), IsCommonPiece(piece)});
        });
        KeepDistinct(pieces, pieceStart[u]);
    }
    pieceStart[unfiled.size()] = std::uint32_t(pieces.size());
    KeyCounter pieceCounts(pieces.size());
    for (const Keyed& piece : pieces) pieceCounts.Add(piece.key);
    std::vector<Bucketed> pieceFiled;
    for (size_t u = 0; u < unfiled.size(); ++u) {
        if (pieceStart[u] == pieceStart[u + 1]) {
            alwaysTried_.push_back(int(unfiled[u]));
            continue;
        }
        pieceFiled.push_back(
            {Rarest(pieces, pieceStart[u], pieceStart[u + 1], pieceCounts, penalty),
             int(unfiled[u])});
    }

    wordFiled_ = int(wordFiled.size());
    pieceFiled_ = int(pieceFiled.size());
    if (!pieceFiled.empty()) {
        size_t bits = 1024;
        while (bits < pieceFiled.size() * 16) bits *= 2;
        pieceFilter_.assign(bits / 64, 0);
        for (const Bucketed& b : pieceFiled) {
            const std::uint64_t bit = Mix(b.key) & (bits - 1);
            pieceFilter_[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
    positions_.reserve(wordFiled.size() + pieceFiled.size());
    BuildTable(words_, std::move(wordFiled));
    BuildTable(pieces_, std::move(pieceFiled));
}

bool TUrlBlockIndex::Matches(int position, const QByteArray& address, bool http) const {
    const Entry& entry = entries_[size_t(position)];
    return core::PatternMatch(address, http ? entry.httpPattern : entry.otherPattern);
}

int TUrlBlockIndex::FirstMatch(const QByteArray& address) const {
    if (entries_.empty()) return -1;
    thread_local std::vector<std::uint32_t> candidates;
    candidates.clear();
    const auto take = [&](const Table::Slot* slot) {
        if (!slot) return;
        candidates.insert(candidates.end(), positions_.begin() + slot->start,
                          positions_.begin() + slot->start + slot->count);
    };

    const char* data = address.constData();
    const size_t n = size_t(address.size());
    if (!words_.cells.empty()) {
        size_t i = 0;
        while (i < n) {
            if (!IsWordByte(data[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < n && IsWordByte(data[i])) ++i;
            take(words_.Find(WordKey(std::string_view(data + start, i - start))));
        }
    }
    if (!pieceFilter_.empty() && n >= size_t(kPieceLength)) {
        const std::uint64_t bits = std::uint64_t(pieceFilter_.size()) * 64;
        for (size_t i = 0; i + kPieceLength <= n; ++i) {
            const std::uint64_t key = PieceKey(data + i);
            const std::uint64_t bit = Mix(key) & (bits - 1);
            if (pieceFilter_[bit / 64] & (std::uint64_t(1) << (bit % 64))) take(pieces_.Find(key));
        }
    }
    candidates.insert(candidates.end(), alwaysTried_.begin(), alwaysTried_.end());
    if (candidates.empty()) return -1;

    std::sort(candidates.begin(), candidates.end());
    const bool http = StartsWithHttp(address);
    std::uint32_t previous = UINT32_MAX;
    for (std::uint32_t position : candidates) {
        if (position == previous) continue;
        previous = position;
        if (Matches(int(position), address, http)) return int(position);
    }
    return -1;
}

TListMatch TUrlBlockIndex::Match(const QByteArray& address) const {
    const int first = FirstMatch(address);
    if (first < 0) return lmNone;
    return entries_[size_t(first)].exception ? lmExempt : lmBlocked;
}

}  // namespace blocking

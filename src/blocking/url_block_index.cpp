#include "blocking/url_block_index.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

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

// The part of an entry's pattern whose bytes stand at a place the address shares: the whole
// pattern for an entry with a scheme, the text after "://" otherwise (its start follows the "/"
// that both scheme prefixes end with).
std::string_view SharedPart(const QByteArray& pattern) {
    return std::string_view(pattern.constData(), size_t(pattern.size()));
}

// Words of the pattern that any matching address must hold as whole words.
std::vector<std::string_view> BoundedWords(std::string_view p) {
    std::vector<std::string_view> words;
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
        if (leftBound && rightBound) words.push_back(p.substr(start, i - start));
    }
    return words;
}

// Four-byte pieces of the pattern's literal runs; any matching address holds each of them.
std::vector<std::string_view> LiteralPieces(std::string_view p) {
    std::vector<std::string_view> pieces;
    size_t i = 0;
    while (i < p.size()) {
        if (IsWildcard(p[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < p.size() && !IsWildcard(p[i])) ++i;
        for (size_t k = start; k + kPieceLength <= i; ++k)
            pieces.push_back(p.substr(k, kPieceLength));
    }
    return pieces;
}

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
    entries_.reserve(size_t(list.size()));
    for (const QString& line : list) {
        const TListEntry parsed = ParseListEntry(line);
        Entry entry;
        entry.usable = parsed.usable;
        entry.exception = parsed.exception;
        entry.hasScheme = parsed.hasScheme;
        if (parsed.usable) {
            const QByteArray probe = QByteArrayLiteral("http://");
            entry.httpPattern = parsed.PatternFor(probe);
            entry.otherPattern = parsed.PatternFor(QByteArray());
        }
        entries_.push_back(std::move(entry));
    }

    // How many entries could be filed under each word and piece; the rarest one is chosen.
    std::vector<std::vector<std::string_view>> words(entries_.size());
    std::unordered_map<std::uint64_t, int> wordCounts;
    // The shared part of each entry, kept alive while the views into it are used.
    std::vector<QByteArray> sharedParts(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (!entry.usable) continue;
        sharedParts[i] = entry.hasScheme ? entry.httpPattern
                                         : entry.httpPattern.mid(qsizetype(sizeof("http://") - 1));
        words[i] = BoundedWords(SharedPart(sharedParts[i]));
        std::sort(words[i].begin(), words[i].end());
        words[i].erase(std::unique(words[i].begin(), words[i].end()), words[i].end());
        for (std::string_view word : words[i]) ++wordCounts[WordKey(word)];
    }
    const auto wordCost = [&](std::string_view word) {
        return wordCounts[WordKey(word)] + (IsCommonWord(word) ? int(entries_.size()) + 1 : 0);
    };

    std::vector<Bucketed> wordFiled;
    std::vector<size_t> unfiled;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].usable) continue;
        if (words[i].empty()) {
            unfiled.push_back(i);
            continue;
        }
        std::string_view best = words[i].front();
        for (std::string_view word : words[i])
            if (wordCost(word) < wordCost(best)) best = word;
        // A word every address holds is no better than trying the entry every time, but it
        // is no worse either, and it keeps the entry out of the piece pass.
        wordFiled.push_back({WordKey(best), int(i)});
    }

    std::unordered_map<std::uint64_t, int> pieceCounts;
    std::vector<std::vector<std::string_view>> pieces(entries_.size());
    for (size_t i : unfiled) {
        pieces[i] = LiteralPieces(SharedPart(sharedParts[i]));
        std::sort(pieces[i].begin(), pieces[i].end());
        pieces[i].erase(std::unique(pieces[i].begin(), pieces[i].end()), pieces[i].end());
        for (std::string_view piece : pieces[i]) ++pieceCounts[PieceKey(piece.data())];
    }
    const auto pieceCost = [&](std::string_view piece) {
        return pieceCounts[PieceKey(piece.data())] +
               (IsCommonPiece(piece) ? int(entries_.size()) + 1 : 0);
    };
    std::vector<Bucketed> pieceFiled;
    for (size_t i : unfiled) {
        if (pieces[i].empty()) {
            alwaysTried_.push_back(int(i));
            continue;
        }
        std::string_view best = pieces[i].front();
        for (std::string_view piece : pieces[i])
            if (pieceCost(piece) < pieceCost(best)) best = piece;
        pieceFiled.push_back({PieceKey(best.data()), int(i)});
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

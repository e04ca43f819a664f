#pragma once

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "blocking/list_match.h"

namespace blocking {

// A pattern list made fast to ask: the same answers as matching the list entry by entry (the
// first matching entry in list order decides), but each address is checked only against the
// entries that could match it.
//
// Every pattern byte other than "*" and "?" stands for itself, and the pattern's start is the
// address's start. So a run of letters and digits in an entry that has a literal non-word byte
// (or the pattern's start or end) on both sides must appear as a whole word of any address the
// entry matches. Each entry is filed under its rarest such word; an address is tried against the
// entries filed under its own words. Entries without such a word are filed under a four-byte
// piece of their longest literal run (which must appear somewhere in the address), and the few
// with neither are tried for every address. Candidates are verified with the full matcher in
// list order, so a wrong guess costs time, never an answer.
class TUrlBlockIndex {
public:
    TUrlBlockIndex() = default;
    explicit TUrlBlockIndex(const QStringList& list);

    // Position of the deciding entry for the (UTF-8) address, -1 when no entry matches.
    int FirstMatch(const QByteArray& address) const;
    TListMatch Match(const QByteArray& address) const;

    int size() const { return int(entries_.size()); }
    // How the entries were filed, for tests and measurements.
    int WordFiledCount() const { return wordFiled_; }
    int PieceFiledCount() const { return pieceFiled_; }
    int AlwaysTriedCount() const { return int(alwaysTried_.size()); }

private:
    struct Entry {
        bool usable = false;
        bool exception = false;
        bool hasScheme = false;
        QByteArray httpPattern;   // the pattern for addresses beginning with "http://"
        QByteArray otherPattern;  // for every other address (the same when the entry has a scheme)
    };

    // Open-addressing table from a 64-bit key to a run of entry positions in `positions_`.
    struct Table {
        struct Slot {
            std::uint64_t key = 0;
            std::uint32_t start = 0;
            std::uint32_t count = 0;  // 0: empty slot
        };
        std::vector<Slot> cells;
        std::uint64_t mask = 0;
        const Slot* Find(std::uint64_t key) const;
    };
    struct Bucketed {
        std::uint64_t key;
        int position;
    };

    void BuildTable(Table& table, std::vector<Bucketed> filed);
    bool Matches(int position, const QByteArray& address, bool http) const;

    std::vector<Entry> entries_;
    Table words_;
    Table pieces_;
    std::vector<std::uint32_t> positions_;
    std::vector<int> alwaysTried_;
    // One bit per piece hash, so most of an address's pieces are ruled out without a lookup.
    std::vector<std::uint64_t> pieceFilter_;
    int wordFiled_ = 0;
    int pieceFiled_ = 0;
};

}  // namespace blocking

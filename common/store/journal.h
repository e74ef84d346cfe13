// The journal of a table rewritten in place: the whole new table, committed
// before the table itself is written, so that no reader and no later merge
// ever sees half of one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "table_files.h"

namespace store {

// What a merge commits at once: the new table and how much of each file of
// waiting results it took in.
struct journal_entry {
    std::string table;
    uint64_t folded[pending_files] = {0, 0};
};

// Whether a journal's owner could have put its table in place anyway.
bool journal_trusted(uid_t journal_owner, const struct stat& table, uid_t dir_owner);

// Under the table's lock: finishes what a dead game's journal left pending (a
// `trusted` one only) and leaves it idle. `generation` gets its last one.
bool settle_journal(const table_files& f, bool trusted, uint64_t* generation);

// A generation no reader can have seen before, for a journal whose own one was lost.
uint64_t fresh_generation();

// The commit: the journal holds `entry` whole, as every reader and the next
// merge will read it. From here on the next merge finishes the work if this
// one does not. True also when only the sync failed: the journal is read as
// committed all the same, so the result is in.
bool commit_journal(int journal, const journal_entry& entry, uint64_t* generation);

// The rest, once committed: the table written, the waiting results taken in
// marked as such, the journal idle. False when some step failed; the next
// merge then finishes it.
bool finish_journal(const table_files& f, const journal_entry& entry, uint64_t* generation);

// What a journal's bytes say: `whole` only for one that adds up, never one
// caught in the middle of its own rewrite.
struct journal_state {
    bool whole = false;
    bool pending = false;
    uint64_t generation = 0;
    journal_entry entry;
};
journal_state parse_journal(const std::string& bytes);

}  // namespace store

// The files beside a table: its lock, its journal and its two files of
// waiting results, and the lock-free reader that knows the journal.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "score_format.h"

namespace store {

// How long a merge waits for another game's merge of the same table.
constexpr int lock_patience_ms = 5000;

// Two files of waiting results, so that a merge emptying one never shuts a
// waiting result out of both.
constexpr int pending_files = 2;

// Everything a merge touches, open. A missing file is -1.
struct table_files {
    std::string name;  // the table's name in its directory
    int dir = -1, lock = -1, table = -1, journal = -1;
    int pending[pending_files] = {-1, -1};

    table_files() = default;
    table_files(const table_files&) = delete;
    table_files& operator=(const table_files&) = delete;
    ~table_files() { close_all(); }
    void close_all();
    bool has_pending() const { return pending[0] >= 0 && pending[1] >= 0; }
    std::string lock_name() const;
    std::string journal_name() const;
    std::string pending_name(int i) const;
};

// ---- The lock.

// Released when it goes out of scope, and by the kernel when a game is killed,
// so nobody waits on a dead game. Gives up after `patience_ms`.
class lock_hold {
public:
    lock_hold() : fd_(-1) {}
    lock_hold(int fd, int patience_ms);
    ~lock_hold();
    // Waits for the lock on `fd`; one already held is let go first.
    void take(int fd, int patience_ms);
    lock_hold(const lock_hold&) = delete;
    lock_hold& operator=(const lock_hold&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// ---- The journal of a table rewritten in place.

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

// ---- Waiting results.

// A result in a file of waiting results.
struct waiting_result {
    score_entry entry;
    off_t mark;  // where its mark stands
    bool taken;  // already in the table
};

// Calls `each` for every result in the first `limit` bytes of a file of
// waiting results, in the order they were added, until it returns false; a
// line that is not whole is no result. The file is read a piece at a time, so
// however many results wait, a merge holds only the table. `scanned` gets how
// far the file was read. False when it could not be read.
bool scan_waiting(int fd, uint64_t limit, const std::function<bool(const waiting_result&)>& each,
                  uint64_t* scanned = nullptr);

// Whether any result in the file waits to be taken in; false for none (-1).
bool any_waiting_in(int fd);

// Adds one result, whole, in one write at the end of either file, whichever
// no merge is emptying; false when neither took it.
bool add_waiting(const table_files& f, const std::string& name, int64_t score);

// After a merge: empties each file whose results are all in the table, when
// nobody is adding one to it.
void empty_taken(const table_files& f);

// ---- Opening.

// The files of the shared directory are the directory owner's: anything else
// is refused, and a missing one is made only by that owner.
int open_shared_file(int dir, const struct stat& dir_st, const char* name, int flags, mode_t mode, struct stat* st,
                     bool* created, bool one_name = true);

// Clears away the temporary files killed games left beside `table`.
void clear_leftovers(int dir, const std::string& table);

// Writes `text` to a new file beside the table at `path` with `mode`, synced;
// its name, or empty on failure.
std::string write_temporary(const char* path, const std::string& text, mode_t mode);

// Still the file the directory names, and by that one name only.
bool still_named(const table_files& f, const std::string& name, int fd, bool one_name, struct stat* st);

}  // namespace store

// The table at `path` as a whole table stood, never one caught in the middle
// of an in-place rewrite, read without its lock (which only the games may
// take). `st` describes the table file. False when there is no table there,
// it cannot be read, or it is no regular file with a single name.
bool read_whole_table(const char* path, int most, std::vector<score_entry>& entries, struct stat* st);

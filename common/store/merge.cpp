// The merge: one result, and every waiting one, into a table under its lock.
#include "merge.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "file_io.h"
#include "journal.h"
#include "table_lock.h"
#include "waiting_results.h"

FILE* score_stream = nullptr;

using namespace store;

void replace_stream(FILE* next) {
    if (score_stream != nullptr) fclose(score_stream);
    score_stream = next;
}

namespace {

// How long a result waits for a table beside which results already wait: the
// game that held it then is most likely holding it still, and a merge under
// way is done in far less.
constexpr int joining_patience_ms = 250;

// Puts `e` in front of the first entry it is not below (so the newer of two
// equal scores ranks higher); a full table drops its last entry. Its
// position, or score_not_entered when every one of `n` entries is above it.
int place(std::vector<score_entry>& table, const score_entry& e, int n) {
    size_t p = 0;
    while (p < table.size() && table[p].score > e.score) ++p;
    if (static_cast<int>(p) >= n) return score_not_entered;
    table.insert(table.begin() + static_cast<std::ptrdiff_t>(p), e);
    if (static_cast<int>(table.size()) > n) table.resize(static_cast<size_t>(n));
    return static_cast<int>(p);
}

std::string text_of(const std::vector<score_entry>& table) {
    std::string text;
    for (const score_entry& e : table) text += table_line(e.name, e.score);
    return text;
}

score_entry players_entry(int64_t score) {
    score_entry e{};
    const std::string name = player_name();
    name.copy(e.name, max_name_length);
    e.score = score;
    return e;
}

int8_t failed(location_failure* why, location_failure reason) {
    if (why != nullptr) *why = reason;
    return score_failed;
}

// What an open that failed with `err` says about the location.
location_failure failure_of(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return location_failure::absent;
    case EACCES:
    case EROFS: return location_failure::read_only;
    // A link (ELOOP), something not a plain file of one name (EINVAL), a file of someone else's (EPERM).
    case ELOOP:
    case EINVAL:
    case EPERM:
    case ENXIO: return location_failure::refused;
    default: return location_failure::unwritable;
    }
}

// A table rewritten in place changes under a reader with the next game's
// merge; the high-score screen reads this table once more after the trophy
// page, so it gets a copy of its own, or its marked line could point elsewhere.
// Without room for a copy, the screen reads `table` itself (none: -1).
bool keep_copy(const std::string& text, int table) {
    FILE* copy = tmpfile();
    if (copy != nullptr && fputs(text.c_str(), copy) >= 0 && fflush(copy) == 0) {
        rewind(copy);
        replace_stream(copy);
        return true;
    }
    if (copy != nullptr) fclose(copy);
    int fd = table >= 0 ? fcntl(table, F_DUPFD_CLOEXEC, 0) : -1;
    copy = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (copy == nullptr) {
        if (fd >= 0) close(fd);
        return false;
    }
    rewind(copy);
    replace_stream(copy);
    return true;
}

bool any_waiting(const table_files& f) {
    for (int fd : f.pending)
        if (any_waiting_in(fd)) return true;
    return false;
}

// How far a fold got.
enum class fold { nothing, committed, finished };

// Under the lock, with the journal settled: the table with every waiting
// result taken in and, when `score` is given, the new one, committed through
// the journal. The new entry's position goes to `result`, the table to `text`.
// Once committed the result is in, whatever fails after: the next merge
// finishes from the journal.
fold fold_in(const table_files& f, int n, const int64_t* score, uint64_t* generation, int* result, std::string* text) {
    std::vector<score_entry> table;
    if (!read_table(f.table, n, table)) return fold::nothing;
    journal_entry entry;
    bool changed = score != nullptr;
    for (int i = 0; i < pending_files; ++i) {
        if (f.pending[i] < 0) continue;
        // In the order they were added: of two equal scores the later ranks higher.
        const auto take = [&](const waiting_result& w) {
            if (!w.taken) {
                place(table, w.entry, n);
                changed = true;
            }
            return true;
        };
        if (!scan_waiting(f.pending[i], UINT64_MAX, take, &entry.folded[i])) return fold::nothing;
    }
    if (!changed) return fold::nothing;
    *result = score != nullptr ? place(table, players_entry(*score), n) : score_not_entered;
    entry.table = text_of(table);
    *text = entry.table;
    if (!commit_journal(f.journal, entry, generation)) return fold::nothing;
    if (!finish_journal(f, entry, generation)) return fold::committed;
    empty_taken(f);
    return fold::finished;
}

// Files opened long ago may since have been replaced, removed or given a
// second name: merging into a stale one would lose the result.
bool still_current(const table_files& f, struct stat* table_st, struct stat* journal_st, struct stat* dir_st) {
    struct stat lock_st, pending_st;
    if (!still_named(f, f.lock_name(), f.lock, false, &lock_st) || !still_named(f, f.name, f.table, true, table_st) ||
        !still_named(f, f.journal_name(), f.journal, true, journal_st) || fstat(f.dir, dir_st) != 0)
        return false;
    for (int i = 0; i < pending_files; ++i)
        if (f.pending[i] >= 0 && !still_named(f, f.pending_name(i), f.pending[i], true, &pending_st)) return false;
    return true;
}

// The lock, or where it stays held, the result waiting beside the table.
// `how` gets score_waiting or, when neither could be had, score_failed.
bool take_lock(const table_files& f, lock_hold& lock, int64_t score, int8_t* how, location_failure* why) {
    // Each later game would otherwise wait the whole patience again for a
    // holder that did not move since the first result began to wait.
    lock.take(f.lock, any_waiting(f) ? joining_patience_ms : lock_patience_ms);
    if (lock.held()) return true;
    *how = add_waiting(f, player_name(), score) ? score_waiting : failed(why, location_failure::held);
    return false;
}

// The player's own table replaced whole: every byte is on disk before a
// rename makes the new table the table.
int8_t replace_whole(const char* path, const table_files& f, const std::string& text, mode_t mode, int result,
                     location_failure* why) {
    const std::string temp = write_temporary(path, text, mode);
    if (temp.empty()) return failed(why, location_failure::unwritable);
    if (rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return failed(why, location_failure::unwritable);
    }
    // The result is in from here on: reported lost, it would be recorded
    // again at the next location.
    sync_directory(f.dir);
    struct stat st;
    int rfd = open_regular_at(AT_FDCWD, path, O_RDONLY, 0, &st);
    FILE* in = rfd >= 0 ? fdopen(rfd, "r") : nullptr;
    if (in != nullptr) replace_stream(in);
    else {
        if (rfd >= 0) close(rfd);
        keep_copy(text, -1);
    }
    return static_cast<int8_t>(result);
}

// A table rewritten in place through its journal, made when it has none yet.
int8_t rewrite_through_journal(table_files& f, const struct stat& table_st, int64_t score, int n, uint64_t generation,
                               location_failure* why) {
    if (f.journal < 0) {
        bool created = false;
        struct stat dir_st, journal_st;
        if (fstat(f.dir, &dir_st) != 0) return failed(why, location_failure::unwritable);
        f.journal = open_or_create_at(f.dir, dir_st, f.journal_name().c_str(), O_RDWR, table_st.st_mode & 0666,
                                      &journal_st, &created);
        if (f.journal < 0) return failed(why, failure_of(errno));
        if (created) sync_directory(f.dir);
        generation = fresh_generation();
    }
    int result = score_not_entered;
    std::string text;
    if (fold_in(f, n, &score, &generation, &result, &text) == fold::nothing)
        return failed(why, location_failure::unwritable);
    keep_copy(text, f.table);  // the result is in either way
    return static_cast<int8_t>(result);
}

// Opens the path road's lock file, creating it readable by all: read access is
// enough for flock, so a lock file another player created stays usable.
int open_path_lock(const table_files& f) {
    struct stat st;
    int fd = open_regular_at(f.dir, f.lock_name().c_str(), O_RDONLY | O_CREAT, creation_mode(), &st, false);
    if (fd < 0) return -1;
    // A strict umask must not lock the other players of a table out of its lock.
    if (st.st_uid == geteuid() && (st.st_mode & 0444) != 0444) fchmod(fd, (st.st_mode & 07777) | 0444);
    return fd;
}

// The path road's directory, lock and files of waiting results; its table and
// journal are opened under the lock.
bool open_path_road(const char* path, table_files& f, location_failure* why) {
    std::string dir;
    split_path(path, dir, f.name);
    f.dir = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f.dir >= 0) f.lock = open_path_lock(f);
    if (f.lock < 0) {
        failed(why, failure_of(errno));
        return false;
    }
    // Files of waiting results are used where whoever keeps a table that
    // several players share made them; a game makes none.
    struct stat pending_st;
    for (int i = 0; i < pending_files; ++i)
        f.pending[i] = open_regular_at(f.dir, f.pending_name(i).c_str(), O_RDWR, 0, &pending_st);
    if (!f.has_pending())
        for (int& fd : f.pending) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    return true;
}

// The table, when it is there; why it may not be merged into, or none. A
// table its owner made read-only is never rewritten, not even by a process
// that could.
location_failure open_existing_table(table_files& f, bool own_only, struct stat* table_st) {
    f.table = open_regular_at(f.dir, f.name.c_str(), O_RDWR, 0, table_st);
    if (f.table < 0 && errno != ENOENT) return failure_of(errno);
    if (f.table >= 0 && (table_st->st_mode & S_IWUSR) == 0) return location_failure::read_only;
    if (own_only && (f.table < 0 || table_st->st_uid != geteuid())) return location_failure::refused;
    return location_failure::none;
}

// Under the lock: the table (made when a journal or waiting results await
// it) and its journal, each when it is there.
bool open_path_table(table_files& f, bool own_only, struct stat* table_st, struct stat* journal_st,
                     location_failure* why) {
    location_failure reason = open_existing_table(f, own_only, table_st);
    if (reason == location_failure::none) {
        f.journal = open_regular_at(f.dir, f.journal_name().c_str(), O_RDWR, 0, journal_st);
        if (f.journal < 0 && errno != ENOENT) reason = failure_of(errno);
    }
    if (reason == location_failure::none && f.table < 0 && (f.journal >= 0 || f.has_pending())) {
        // The game that died had been making the very first table.
        f.table = openat(f.dir, f.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation_mode());
        if (f.table < 0 || fstat(f.table, table_st) != 0) reason = location_failure::unwritable;
    }
    if (reason == location_failure::none) return true;
    failed(why, reason);
    return false;
}

}  // namespace

int8_t merge_held(const table_files& f, int64_t score, int n, location_failure* why) {
    replace_stream(nullptr);
    if (n < 1) return failed(why, location_failure::unwritable);
    no_file_size_signal keep_running;
    lock_hold lock;
    int8_t waited = score_failed;
    if (!take_lock(f, lock, score, &waited, why)) return waited;

    struct stat table_st, journal_st, dir_st;
    if (!still_current(f, &table_st, &journal_st, &dir_st)) return failed(why, location_failure::refused);
    // Opened for writing all the same by root, or by the directory's owner.
    if ((table_st.st_mode & S_IWUSR) == 0) return failed(why, location_failure::read_only);
    uint64_t generation = 0;
    const bool trusted = journal_trusted(journal_st.st_uid, table_st, dir_st.st_uid);
    if (!settle_journal(f, trusted, &generation)) return failed(why, location_failure::unwritable);
    int result = score_not_entered;
    std::string text;
    const fold done = fold_in(f, n, &score, &generation, &result, &text);
    if (done == fold::nothing) return failed(why, location_failure::unwritable);
    // Results that began to wait while this merge held the lock go in now,
    // not a game later. Only after a fold that finished: marks that did not
    // land would make the results it took in look new.
    if (done == fold::finished && any_waiting(f)) {
        int ignored = 0;
        std::string later;
        fold_in(f, n, nullptr, &generation, &ignored, &later);
    }
    // The result is in: reported lost, it would be recorded again at the next
    // location. Without a copy the screen says it cannot show the table.
    keep_copy(text, f.table);
    return static_cast<int8_t>(result);
}

int8_t merge_score(const char* path, int64_t score, int n, bool own_only, location_failure* why) {
    replace_stream(nullptr);
    if (n < 1) return failed(why, location_failure::unwritable);
    no_file_size_signal keep_running;

    table_files f;
    if (!open_path_road(path, f, why)) return score_failed;
    lock_hold lock;
    int8_t waited = score_failed;
    if (!take_lock(f, lock, score, &waited, why)) return waited;
    clear_leftovers(f.dir, f.name);

    struct stat table_st = {}, journal_st = {};
    if (!open_path_table(f, own_only, &table_st, &journal_st, why)) return score_failed;
    uint64_t generation = 0;
    if (f.journal >= 0) {
        struct stat dir_st;
        if (fstat(f.dir, &dir_st) != 0) return failed(why, location_failure::unwritable);
        const bool trusted = journal_trusted(journal_st.st_uid, table_st, dir_st.st_uid);
        if (!settle_journal(f, trusted, &generation)) return failed(why, location_failure::unwritable);
    }

    // Waiting results go in through the journal, in the same commit that marks them taken.
    if (f.table >= 0 && (f.journal >= 0 || f.has_pending() || table_st.st_uid != geteuid()))
        return rewrite_through_journal(f, table_st, score, n, generation, why);

    std::vector<score_entry> table;
    if (f.table >= 0 && !read_table(f.table, n, table)) return failed(why, location_failure::unwritable);
    const int result = place(table, players_entry(score), n);
    const mode_t mode = f.table >= 0 ? (table_st.st_mode & 07777) : creation_mode();
    return replace_whole(path, f, text_of(table), mode, result, why);
}

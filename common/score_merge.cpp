// The merge: one result, and every waiting one, into a table under its lock.
#include "score_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "store_io.h"

FILE* score_stream = nullptr;

using namespace store;

void replace_stream(FILE* next) {
    if (score_stream != nullptr) fclose(score_stream);
    score_stream = next;
}

namespace {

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

// A table rewritten in place changes under a reader with the next game's
// merge; the high-score screen reads this table once more after the trophy
// page, so it gets a copy of its own, or its marked line could point elsewhere.
// Without room for a copy, the screen reads the table itself.
bool keep_copy(const std::string& text, int table) {
    FILE* copy = tmpfile();
    if (copy != nullptr && fputs(text.c_str(), copy) >= 0 && fflush(copy) == 0) {
        rewind(copy);
        replace_stream(copy);
        return true;
    }
    if (copy != nullptr) fclose(copy);
    int fd = fcntl(table, F_DUPFD_CLOEXEC, 0);
    copy = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (copy == nullptr) {
        if (fd >= 0) close(fd);
        return false;
    }
    rewind(copy);
    replace_stream(copy);
    return true;
}

// Whether any result waits in the files of `f`.
bool any_waiting(const table_files& f) {
    for (int fd : f.pending) {
        std::string bytes;
        if (fd < 0 || !read_all(fd, bytes)) continue;
        for (const waiting_result& w : waiting_in(bytes))
            if (!w.taken) return true;
    }
    return false;
}

// Under the lock, with the journal settled: the table with every waiting
// result taken in and, when `score` is given, the new one, committed through
// the journal. The new entry's position goes to `result`, the table to `text`.
// False when nothing was committed.
bool fold_in(const table_files& f, int n, const int64_t* score, uint64_t* generation, int* result,
             std::string* text) {
    std::string old_text;
    if (!read_all(f.table, old_text)) return false;
    std::vector<score_entry> table = parse_scores(old_text, n);
    journal_entry entry;
    bool changed = score != nullptr;
    for (int i = 0; i < pending_files; ++i) {
        std::string bytes;
        if (f.pending[i] < 0) continue;
        if (!read_all(f.pending[i], bytes)) return false;
        entry.folded[i] = bytes.size();
        // In the order they were added: of two equal scores the later ranks higher.
        for (const waiting_result& w : waiting_in(bytes)) {
            if (w.taken) continue;
            place(table, w.entry, n);
            changed = true;
        }
    }
    if (!changed) return false;
    *result = score != nullptr ? place(table, players_entry(*score), n) : score_not_entered;
    entry.table = text_of(table);
    *text = entry.table;
    if (!commit_journal(f.journal, entry, generation)) return false;
    // Committed: whatever fails now, the next merge finishes from the journal.
    if (finish_journal(f, entry, generation)) empty_taken(f);
    return true;
}

// The player's own table replaced whole: every byte is on disk before a
// rename makes the new table the table.
int8_t replace_whole(const char* path, const table_files& f, const std::string& text, mode_t mode, int result) {
    const std::string temp = write_temporary(path, text, mode);
    if (temp.empty()) return score_failed;
    if (rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return score_failed;
    }
    sync_directory(f.dir);
    struct stat st;
    int rfd = open_regular_at(AT_FDCWD, path, O_RDONLY, 0, &st);
    FILE* in = rfd >= 0 ? fdopen(rfd, "r") : nullptr;
    if (in == nullptr) {
        if (rfd >= 0) close(rfd);
        return score_failed;
    }
    replace_stream(in);
    return static_cast<int8_t>(result);
}

// A table rewritten in place through its journal, made when it has none yet.
int8_t rewrite_through_journal(table_files& f, const struct stat& table_st, int64_t score, int n,
                               uint64_t generation) {
    if (f.journal < 0) {
        bool created = false;
        struct stat dir_st, journal_st;
        if (fstat(f.dir, &dir_st) != 0) return score_failed;
        f.journal = open_or_create_at(f.dir, dir_st, f.journal_name().c_str(), O_RDWR, table_st.st_mode & 0666,
                                      &journal_st, &created);
        if (f.journal < 0) return score_failed;
        if (created) sync_directory(f.dir);
        generation = fresh_generation();
    }
    int result = score_not_entered;
    std::string text;
    if (!fold_in(f, n, &score, &generation, &result, &text)) return score_failed;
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

}  // namespace

int8_t merge_held(const table_files& f, int64_t score, int n) {
    replace_stream(nullptr);
    if (n < 1) return score_failed;
    no_file_size_signal keep_running;
    lock_hold lock(f.lock, lock_patience_ms);
    if (!lock.held()) return add_waiting(f, player_name(), score) ? score_waiting : score_failed;

    // Files opened long ago may since have been replaced, removed or given a
    // second name: merging into a stale one would lose the result.
    struct stat lock_st, table_st, journal_st, dir_st, pending_st;
    if (!still_named(f, f.lock_name(), f.lock, false, &lock_st) || !still_named(f, f.name, f.table, true, &table_st) ||
        !still_named(f, f.journal_name(), f.journal, true, &journal_st) || fstat(f.dir, &dir_st) != 0)
        return score_failed;
    for (int i = 0; i < pending_files; ++i)
        if (f.pending[i] >= 0 && !still_named(f, f.pending_name(i), f.pending[i], true, &pending_st))
            return score_failed;

    uint64_t generation = 0;
    const bool trusted = journal_trusted(journal_st.st_uid, table_st.st_uid, dir_st.st_uid);
    if (!settle_journal(f, trusted, &generation)) return score_failed;
    int result = score_not_entered;
    std::string text;
    if (!fold_in(f, n, &score, &generation, &result, &text)) return score_failed;
    // Results that began to wait while this merge held the lock go in now,
    // not a game later.
    if (any_waiting(f)) {
        int ignored = 0;
        std::string later;
        fold_in(f, n, nullptr, &generation, &ignored, &later);
    }
    // The result is in: reported lost, it would be recorded again at the next
    // location. Without a copy the screen says it cannot show the table.
    keep_copy(text, f.table);
    return static_cast<int8_t>(result);
}

int8_t merge_at_path(const char* path, int64_t score, int n, bool own_only) {
    replace_stream(nullptr);
    if (n < 1) return score_failed;
    no_file_size_signal keep_running;

    table_files f;
    std::string dir;
    split_path(path, dir, f.name);
    f.dir = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f.dir < 0) return score_failed;
    f.lock = open_path_lock(f);
    if (f.lock < 0) return score_failed;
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
    lock_hold lock(f.lock, lock_patience_ms);
    if (!lock.held()) return add_waiting(f, player_name(), score) ? score_waiting : score_failed;
    clear_leftovers(f.dir, f.name);

    struct stat table_st = {}, journal_st = {};
    bool writable = true;
    f.table = open_regular_at(f.dir, f.name.c_str(), O_RDWR, 0, &table_st);
    if (f.table < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        f.table = open_regular_at(f.dir, f.name.c_str(), O_RDONLY, 0, &table_st);
    }
    if (f.table < 0 && errno != ENOENT) return score_failed;
    if (own_only && (f.table < 0 || table_st.st_uid != geteuid())) return score_failed;
    f.journal = open_regular_at(f.dir, f.journal_name().c_str(), O_RDWR, 0, &journal_st);
    if (f.journal < 0 && errno != ENOENT) return score_failed;

    uint64_t generation = 0;
    if (f.journal >= 0 || f.has_pending()) {
        if (f.table < 0) {
            // The game that died had been making the very first table.
            f.table = openat(f.dir, f.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creation_mode());
            if (f.table < 0 || fstat(f.table, &table_st) != 0) return score_failed;
        }
    }
    if (f.journal >= 0) {
        struct stat dir_st;
        if (fstat(f.dir, &dir_st) != 0) return score_failed;
        const bool trusted = journal_trusted(journal_st.st_uid, table_st.st_uid, dir_st.st_uid);
        if (!writable || !settle_journal(f, trusted, &generation)) return score_failed;
    }

    // Waiting results go in through the journal, in the same commit that marks them taken.
    if (f.table >= 0 && writable && (f.journal >= 0 || f.has_pending() || table_st.st_uid != geteuid()))
        return rewrite_through_journal(f, table_st, score, n, generation);

    std::string old_text;
    if (f.table >= 0 && !read_all(f.table, old_text)) return score_failed;
    std::vector<score_entry> table = parse_scores(old_text, n);
    const int result = place(table, players_entry(score), n);
    const mode_t mode = f.table >= 0 ? (table_st.st_mode & 07777) : creation_mode();
    return replace_whole(path, f, text_of(table), mode, result);
}

// The files beside a table: lock, journal, waiting results; and the reader
// that takes a table without its lock.
#include "table_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "store_io.h"

namespace store {

namespace {

constexpr char lock_suffix[] = ".lock";
constexpr char journal_suffix[] = ".journal";
constexpr const char* pending_suffixes[pending_files] = {".pending", ".pending2"};
// Temporary files carry a mark of their own, so that clearing away those that
// killed games left can never take a player's "table.backup".
constexpr char temp_infix[] = ".tmp.";

// A waiting result's line ends in its mark: a line cut short has none, so it
// is never mistaken for a result.
constexpr char waiting_mark = '+';
constexpr char taken_mark = '-';

// How long adding a waiting result may take: a merge empties a file in a moment.
constexpr int add_patience_ms = 1000;

bool retry_flock(int fd, int how, int patience_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (flock(fd, how | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= give_up) return false;
        usleep(10000);
    }
    return true;
}

}  // namespace

void table_files::close_all() {
    for (int* fd : {&dir, &lock, &table, &journal, &pending[0], &pending[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

std::string table_files::lock_name() const { return name + lock_suffix; }
std::string table_files::journal_name() const { return name + journal_suffix; }
std::string table_files::pending_name(int i) const { return name + pending_suffixes[i]; }

// ---- The lock.

// A merge holds the lock for milliseconds. One held far longer belongs to a
// game stopped in mid-merge (Ctrl-Z) or to mischief: rather than hang at the
// end of a game, the merge gives up.
lock_hold::lock_hold(int fd, int patience_ms) : fd_(retry_flock(fd, LOCK_EX, patience_ms) ? fd : -1) {}

lock_hold::~lock_hold() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
}

void lock_hold::take(int fd, int patience_ms) {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
    fd_ = retry_flock(fd, LOCK_EX, patience_ms) ? fd : -1;
}

// ---- The journal.
//
// It stays beside the table for good (a game that gave up its group can no
// longer create or remove files there) and says, in its first line, its
// generation, whether it holds a new table not yet copied into place, the
// length of that table, how much of each file of waiting results the new
// table took in, and a sum over all of it. A journal that does not add up is
// one caught in the middle of its own rewrite; the table itself is only ever
// written while the journal holds the whole new one.

namespace {

uint64_t sum_of(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string journal_text(uint64_t generation, bool pending, const journal_entry& e) {
    char head[160];
    int used = snprintf(head, sizeof head, "journal %" PRIu64 " %s %zu ", generation, pending ? "pending" : "idle",
                        e.table.size());
    // Written only when a merge took waiting results in, so a journal without them reads as before.
    if (e.folded[0] != 0 || e.folded[1] != 0)
        snprintf(head + used, sizeof head - static_cast<size_t>(used), "folded %" PRIu64 " %" PRIu64 " ", e.folded[0],
                 e.folded[1]);
    char sum[24];
    snprintf(sum, sizeof sum, "%016" PRIx64 "\n", sum_of(head + e.table));
    return head + std::string(sum) + e.table;
}

struct journal_state {
    bool whole = false;
    bool pending = false;
    uint64_t generation = 0;
    journal_entry entry;
};

journal_state parse_journal(const std::string& bytes) {
    journal_state j;
    size_t end = bytes.find('\n');
    if (end == std::string::npos || end > 160) return j;
    const std::string head = bytes.substr(0, end);
    unsigned long long generation = 0;
    char state[8] = {};
    size_t length = 0;
    int used = 0;
    if (sscanf(head.c_str(), "journal %llu %7s %zu %n", &generation, state, &length, &used) != 3 || used == 0)
        return j;
    unsigned long long folded[pending_files] = {0, 0};
    if (head.compare(static_cast<size_t>(used), 7, "folded ") == 0) {
        int more = 0;
        if (sscanf(head.c_str() + used, "folded %llu %llu %n", &folded[0], &folded[1], &more) != 2 || more == 0)
            return j;
        used += more;
    }
    const std::string sum = head.substr(static_cast<size_t>(used));
    if (sum.size() != 16 || sum.find_first_not_of("0123456789abcdef") != std::string::npos) return j;
    const bool pending = strcmp(state, "pending") == 0;
    if (!pending && strcmp(state, "idle") != 0) return j;
    std::string table = bytes.substr(end + 1);
    if (table.size() != length) return j;
    if (sum_of(head.substr(0, static_cast<size_t>(used)) + table) != strtoull(sum.c_str(), nullptr, 16)) return j;
    j.whole = true;
    j.pending = pending;
    j.generation = generation;
    j.entry.table = std::move(table);
    for (int i = 0; i < pending_files; ++i) j.entry.folded[i] = folded[i];
    return j;
}

// Marks land in spans of the file read and written back whole: one write per
// span rather than one per result. Only a merge, under the table's lock,
// writes inside what it took in, so a span read now is still the file's.
class mark_writer {
public:
    explicit mark_writer(int fd) : fd_(fd) {}
    bool add(off_t mark) {
        if (!marks_.empty() && mark - marks_.front() >= static_cast<off_t>(span_limit) && !flush()) return false;
        marks_.push_back(mark);
        return true;
    }
    bool flush() {
        if (marks_.empty()) return true;
        const off_t first = marks_.front();
        std::string span(static_cast<size_t>(marks_.back() - first + 1), '\0');
        ssize_t n;
        do n = pread(fd_, span.data(), span.size(), first);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(span.size())) return false;
        for (off_t m : marks_) span[static_cast<size_t>(m - first)] = taken_mark;
        marks_.clear();
        return write_at(fd_, span, first);
    }

private:
    static constexpr size_t span_limit = 64 * 1024;
    int fd_;
    std::vector<off_t> marks_;
};

// Marks every waiting result in the first `size` bytes of a file as taken in.
bool mark_taken(int fd, uint64_t size) {
    if (fd < 0 || size == 0) return true;
    mark_writer marks(fd);
    bool marked = false, written = true;
    const bool read = scan_waiting(fd, size, [&](const waiting_result& w) {
        if (w.taken) return true;
        marked = true;
        written = marks.add(w.mark);
        return written;
    });
    if (!read || !written || !marks.flush()) return false;
    return !marked || fsync(fd) == 0;
}

}  // namespace

namespace {

// Whether `user` is a member of `group`, by the accounts database.
bool member_of(uid_t user, gid_t group) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw, *found = nullptr;
    if (getpwuid_r(user, &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    if (pw.pw_gid == group) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

}  // namespace

bool journal_trusted(uid_t journal_owner, const struct stat& table, uid_t dir_owner) {
    // The table's owner, the process itself (which may write the table), the
    // directory's owner, who may replace any file there, or anyone the table's
    // mode lets write it anyway (a table friends share): a journal of theirs
    // can do nothing they could not do to the table itself. Anyone else who
    // owns a journal could have put any table they like in it.
    if (journal_owner == table.st_uid || journal_owner == geteuid() || journal_owner == dir_owner) return true;
    if ((table.st_mode & S_IWOTH) != 0) return true;
    return (table.st_mode & S_IWGRP) != 0 && member_of(journal_owner, table.st_gid);
}

uint64_t fresh_generation() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

bool commit_journal(int journal, const journal_entry& entry, uint64_t* generation) {
    const std::string text = journal_text(++*generation, true, entry);
    if (write_whole(journal, text)) return true;
    // Reported lost while every reader finds it, the result would be recorded
    // again elsewhere: what the journal now holds decides.
    std::string now;
    return read_all(journal, now) && now == text;
}

bool finish_journal(const table_files& f, const journal_entry& entry, uint64_t* generation) {
    if (!write_whole(f.table, entry.table)) return false;
    for (int i = 0; i < pending_files; ++i)
        if (!mark_taken(f.pending[i], entry.folded[i])) return false;
    // Left pending, it would only make the next merge do the same again.
    return write_whole(f.journal, journal_text(++*generation, false, journal_entry{}));
}

bool settle_journal(const table_files& f, bool trusted, uint64_t* generation) {
    std::string bytes;
    if (!read_all(f.journal, bytes)) return false;
    journal_state j = parse_journal(bytes);
    *generation = j.whole ? j.generation : fresh_generation();
    if (!j.whole || !j.pending) return true;
    if (trusted) return finish_journal(f, j.entry, generation);
    return write_whole(f.journal, journal_text(++*generation, false, journal_entry{}));
}

// ---- Waiting results.
//
// A file of waiting results holds lines "name : score +", each added with a
// newline before it, so that a line cut short by a full disk stays a line of
// its own and is ignored. A merge that takes a result in turns its '+' into
// '-' in the same commit that puts it in the table, so it is taken in once.

namespace {

// A result's line is "name : score +", well under this; a longer line is no
// result and is passed over without being kept.
constexpr size_t longest_waiting_line = 128;
constexpr size_t scan_piece = 64 * 1024;

// The result a whole line `line`, starting at `at` in its file, holds, if any.
bool waiting_line(const std::string& line, off_t at, waiting_result& w) {
    const size_t length = line.size();
    if (length < 3 || line[length - 2] != ' ' || (line[length - 1] != waiting_mark && line[length - 1] != taken_mark))
        return false;
    if (!parse_line(line.data(), length - 2, w.entry)) return false;
    w.mark = at + static_cast<off_t>(length - 1);
    w.taken = line[length - 1] == taken_mark;
    return true;
}

}  // namespace

bool scan_waiting(int fd, uint64_t limit, const std::function<bool(const waiting_result&)>& each,
                  uint64_t* scanned) {
    std::vector<char> piece(scan_piece);
    std::string line;
    bool overlong = false;
    uint64_t at = 0, line_start = 0;
    bool more = true;
    auto end_line = [&] {
        waiting_result w;
        if (!overlong && waiting_line(line, static_cast<off_t>(line_start), w)) more = each(w);
        line.clear();
        overlong = false;
    };
    while (more && at < limit) {
        const size_t want = limit - at < scan_piece ? static_cast<size_t>(limit - at) : scan_piece;
        ssize_t n = pread(fd, piece.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t i = 0; i < n && more; ++i) {
            const char c = piece[static_cast<size_t>(i)];
            if (c == '\n') {
                end_line();
                line_start = at + static_cast<uint64_t>(i) + 1;
            } else if (!overlong) {
                if (line.size() < longest_waiting_line) line.push_back(c);
                else overlong = true;
            }
        }
        at += static_cast<uint64_t>(n);
    }
    // The last line needs no newline: a result cut short after its mark still counts.
    if (more) end_line();
    if (scanned != nullptr) *scanned = at;
    return true;
}

bool any_waiting_in(int fd) {
    bool found = false;
    if (fd < 0) return false;
    scan_waiting(fd, UINT64_MAX, [&](const waiting_result& w) {
        found = !w.taken;
        return !found;
    });
    return found;
}

bool add_waiting(const table_files& f, const std::string& name, int64_t score) {
    if (!f.has_pending()) return false;
    // Built by appending: a concatenation of temporaries here draws a false
    // -Wrestrict from some optimisers.
    std::string line(1, '\n');
    line += table_line(name.c_str(), score);
    line.insert(line.size() - 1, {' ', waiting_mark});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(add_patience_ms);
    for (int i = 0;; i = (i + 1) % pending_files) {
        const int fd = f.pending[i];
        // Held shared while adding: a merge empties a file only when it can hold it alone.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            const int flags = fcntl(fd, F_GETFL);
            ssize_t n = -1;
            if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_APPEND) == 0) {
                // One write: results added at once by several games never mix.
                do n = write(fd, line.data(), line.size());
                while (n < 0 && errno == EINTR);
                fcntl(fd, F_SETFL, flags);
            }
            if (n > 0) fsync(fd);
            flock(fd, LOCK_UN);
            // Cut short before its mark, the line is no result and never will be.
            return n >= static_cast<ssize_t>(line.size()) - 1;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (i == pending_files - 1) {
            if (std::chrono::steady_clock::now() >= give_up) return false;
            usleep(10000);
        }
    }
}

void empty_taken(const table_files& f) {
    for (int fd : f.pending) {
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st;
        uint64_t scanned = 0;
        bool all_taken = true;
        // Every byte of it read: a result past what was read is no taken one.
        const bool read = scan_waiting(fd, UINT64_MAX, [&](const waiting_result& w) { return all_taken = w.taken; },
                                       &scanned);
        all_taken = all_taken && read && scanned > 0 && fstat(fd, &st) == 0 &&
                    static_cast<uint64_t>(st.st_size) == scanned;
        if (all_taken && ftruncate(fd, 0) == 0) fsync(fd);
        flock(fd, LOCK_UN);
    }
}

// ---- Opening.

int open_shared_file(int dir, const struct stat& dir_st, const char* name, int flags, mode_t mode, struct stat* st,
                     bool* created, bool one_name) {
    // A player who owned the table, its lock, its journal or a file of waiting
    // results could edit the table, hold the lock or shut everyone out for
    // good. So a file of anyone else's is refused, and a missing one is made
    // only by a process that is the directory's owner, since a file another
    // made would be the maker's.
    int fd = open_regular_at(dir, name, flags, 0, st, one_name);
    if (fd < 0 && errno == ENOENT && geteuid() == dir_st.st_uid)
        fd = open_or_create_at(dir, dir_st, name, flags, mode, st, created, one_name);
    if (fd >= 0 && st->st_uid != dir_st.st_uid) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// A file is left beside the table by a game killed between creating it and
// renaming it; none is in use while we hold the lock, since only the lock's
// holder creates one. Only names with the temporary mark go: an
// administrator's "<table>.backup" or "<table>.202611" beside a shared table stays.
void clear_leftovers(int dir, const std::string& table) {
    auto six_letters = [](const std::string& s) {
        if (s.size() != 6) return false;
        for (char c : s)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        return true;
    };
    int copy = dup(dir);
    if (copy < 0) return;
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        close(copy);
        return;
    }
    rewinddir(listing);
    const size_t infix = strlen(temp_infix);
    while (struct dirent* e = readdir(listing)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, table.size(), table) != 0) continue;
        const std::string rest = entry.substr(table.size());
        if (rest.compare(0, infix, temp_infix) == 0 && six_letters(rest.substr(infix))) unlinkat(dir, entry.c_str(), 0);
    }
    closedir(listing);
}

std::string write_temporary(const char* path, const std::string& text, mode_t mode) {
    std::string temp = std::string(path) + temp_infix + "XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return "";
    // mkstemp makes 0600, which would shut every other player out of a shared table.
    bool ok = fchmod(fd, mode) == 0 && write_at(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temp.c_str());
        return "";
    }
    return temp;
}

bool still_named(const table_files& f, const std::string& name, int fd, bool one_name, struct stat* st) {
    struct stat named;
    return fstat(fd, st) == 0 && fstatat(f.dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           same_file(*st, named) && (!one_name || st->st_nlink == 1);
}

}  // namespace store

// ---- The reader without the lock.

namespace {

// How often a reader starts again because a rewrite began or ended while it read.
constexpr int read_attempts = 100;

// What a reader saw of a journal: whether there was one, whose, and its bytes.
struct journal_look {
    bool exists = false;
    uid_t owner = 0;
    ino_t inode = 0;
    std::string bytes;
    bool operator==(const journal_look& o) const {
        return exists == o.exists && (!exists || (inode == o.inode && bytes == o.bytes));
    }
};

bool look_at_journal(const std::string& path, journal_look& look) {
    look = journal_look{};
    struct stat st;
    int fd = store::open_regular_at(AT_FDCWD, path.c_str(), O_RDONLY, 0, &st);
    if (fd < 0) return errno == ENOENT;
    look.exists = true;
    look.owner = st.st_uid;
    look.inode = st.st_ino;
    bool ok = store::read_all(fd, look.bytes);
    close(fd);
    return ok;
}

}  // namespace

bool read_whole_table(const char* path, int most, std::vector<score_entry>& entries, struct stat* st) {
    const std::string journal = std::string(path) + store::journal_suffix;
    std::string dir, name;
    store::split_path(path, dir, name);
    struct stat dir_st;
    if (stat(dir.c_str(), &dir_st) != 0) return false;
    for (int attempt = 0; attempt < read_attempts; ++attempt) {
        if (attempt > 0) usleep(1000);
        journal_look before, after;
        if (!look_at_journal(journal, before)) return false;
        int fd = store::open_regular_at(AT_FDCWD, path, O_RDONLY, 0, st);
        if (fd < 0) return false;
        if (before.exists) {
            // A rewrite under way (or one a dead game left): the journal holds the whole new table.
            store::journal_state j = store::parse_journal(before.bytes);
            if (j.whole && j.pending) {
                const bool trusted = store::journal_trusted(before.owner, *st, dir_st.st_uid);
                close(fd);
                if (trusted) {
                    entries = parse_scores(j.entry.table, most);
                    return true;
                }
                // Not to be shown, and the table may be in the middle of a copy
                // that leaves the journal as it is: nothing read now is sure to be whole.
                continue;
            }
        }
        std::vector<score_entry> read;
        bool ok = store::read_table(fd, most, read);
        close(fd);
        if (!ok || !look_at_journal(journal, after)) return false;
        // The journal as it was: no rewrite began or ended while the table was read.
        if (after == before) {
            entries = std::move(read);
            return true;
        }
    }
    return false;
}

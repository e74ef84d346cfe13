// The reader that takes a table without its lock, as the menu does: never a
// table caught in the middle of an in-place rewrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "file_io.h"
#include "journal.h"
#include "score_store.h"
#include "table_files.h"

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

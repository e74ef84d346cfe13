// The files beside a table, open together for a merge: the table, its lock,
// its journal and its two files of waiting results; how they are opened, and
// the temporary files a merge writes beside them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace store {

// Two files of waiting results, so that a merge emptying one never shuts a
// waiting result out of both.
constexpr int pending_files = 2;

// The journal's name beside its table; the lock-free reader looks there too.
constexpr char journal_suffix[] = ".journal";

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

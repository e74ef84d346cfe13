// The files beside a table: their names, how they are opened, and the
// temporary files a merge leaves or clears away.
#include "table_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_io.h"

namespace store {

namespace {

constexpr char lock_suffix[] = ".lock";
constexpr const char* pending_suffixes[pending_files] = {".pending", ".pending2"};
// Temporary files carry a mark of their own, so that clearing away those that
// killed games left can never take a player's "table.backup".
constexpr char temp_infix[] = ".tmp.";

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

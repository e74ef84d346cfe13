// The held shared table.
#include "shared_table.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "score_merge.h"
#include "store_io.h"

using namespace store;

namespace {

// Shared tables the store creates: only the games group may open a lock file
// or a file of waiting results (anyone who can open one can hold its lock),
// and a table must be the group's to write in place.
constexpr mode_t shared_lock_mode = 0640;
constexpr mode_t shared_table_mode = 0664;
constexpr mode_t shared_pending_mode = 0660;

location_failure failure_of_shared(int err) {
    if (err == EACCES || err == EROFS) return location_failure::read_only;
    if (err == ELOOP || err == EINVAL || err == EPERM || err == ENXIO) return location_failure::refused;
    return location_failure::unwritable;
}

// False, holding nothing, when a file cannot be used; `why` then says why.
bool open_shared(const char* dir, const char* file_name, table_files& f, location_failure* why = nullptr) {
    f.close_all();
    f.name = file_name;
    f.dir = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat dir_st, st, table_st;
    if (f.dir < 0 || fstat(f.dir, &dir_st) != 0) {
        if (why != nullptr) *why = location_failure::absent;
        f.close_all();
        return false;
    }
    bool created = false;
    // A lock file is only ever locked, never written, so a second name does it no harm.
    f.lock = open_shared_file(f.dir, dir_st, f.lock_name().c_str(), O_RDONLY, shared_lock_mode, &st, &created, false);
    f.table = f.lock < 0 ? -1 : open_shared_file(f.dir, dir_st, file_name, O_RDWR, shared_table_mode, &table_st, &created);
    f.journal = f.table < 0 ? -1
                            : open_shared_file(f.dir, dir_st, f.journal_name().c_str(), O_RDWR,
                                               table_st.st_mode & 0666, &st, &created);
    for (int i = 0; i < pending_files; ++i)
        f.pending[i] = f.journal < 0 ? -1
                                     : open_shared_file(f.dir, dir_st, f.pending_name(i).c_str(), O_RDWR,
                                                        shared_pending_mode, &st, &created);
    if (!f.has_pending()) {
        // Files missing that only the directory's owner may make: no table is kept there.
        if (why != nullptr) *why = errno == ENOENT ? location_failure::absent : failure_of_shared(errno);
        f.close_all();
        return false;
    }
    if (created) sync_directory(f.dir);
    // Only now can files be removed here; a merge under way elsewhere is left alone.
    if (flock(f.lock, LOCK_EX | LOCK_NB) == 0) {
        clear_leftovers(f.dir, f.name);
        flock(f.lock, LOCK_UN);
    }
    return true;
}

struct held_table {
    std::string dir, name;
    table_files files;
    // Why the files could not be held at start, when they could not: a process
    // that has since given up the group can only be refused them now.
    location_failure why = location_failure::none;
};

held_table held;

}  // namespace

bool hold_shared_table(const char* dir, const char* file_name) {
    held.dir = dir;
    held.name = file_name;
    held.why = location_failure::none;
    return open_shared(dir, file_name, held.files, &held.why);
}

int8_t merge_shared(const char* dir, const char* file_name, int64_t score, int8_t table_size, location_failure* why) {
    if (held.files.table >= 0 && held.dir == dir && held.files.name == file_name)
        return merge_held(held.files, score, table_size, why);
    // Nothing held: a process without extra ids opens the same files now.
    table_files f;
    if (!open_shared(dir, file_name, f, why)) {
        if (why != nullptr && held.why != location_failure::none && held.dir == dir && held.name == file_name)
            *why = held.why;
        replace_stream(nullptr);
        return score_failed;
    }
    return merge_held(f, score, table_size, why);
}

// Where a result goes: the table's locations, the shared table a game holds
// from its start, and the search that tries each location in turn. A result
// goes into the shared table and into any other through the same merge; they
// differ only in how its files were opened.
#include "score_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_io.h"
#include "games.h"
#include "merge.h"
#include "privilege.h"
#include "self_path.h"
#include "table_files.h"

// ---- Where a table may be.

#ifndef KM_SHARED_SCORE_DIR
#define KM_SHARED_SCORE_DIR "/var/games/kelmora"
#endif

const char* const system_score_dir = KM_SHARED_SCORE_DIR;

namespace {

// A path is formed in a buffer of this size; one that does not fit is not tried
// at all, since a cut path would name some other file.
constexpr size_t path_buffer = 1000;

}  // namespace

std::vector<score_location> score_locations(const char* file_name, const char* own_dir, const char* shared_dir,
                                            const char* home) {
    std::vector<score_location> locations;
    auto add = [&](const char* format, const char* dir, bool shared, bool in_home) {
        // An empty directory would put the table in the root directory.
        if (dir == nullptr || *dir == '\0') return;
        char path[path_buffer];
        int length = snprintf(path, sizeof path, format, dir, file_name);
        if (length < 0 || static_cast<size_t>(length) >= sizeof path) return;
        locations.push_back({path, shared, in_home});
    };
    add("%s/%s", own_dir, false, false);
    add("%s/%s", shared_dir, true, false);
    add("%s/.%s", home, false, true);
    return locations;
}

std::string home_table_path(const std::string& path) {
    // A set-group-id game still holding its group follows nothing.
    if (geteuid() != getuid() || getegid() != getgid()) return path;
    struct stat link_st, target_st;
    if (lstat(path.c_str(), &link_st) != 0 || !S_ISLNK(link_st.st_mode) || link_st.st_uid != geteuid()) return path;
    char* target = realpath(path.c_str(), nullptr);
    if (target == nullptr) return path;
    std::string resolved = target;
    free(target);
    // The file itself is opened without following anything further and checked again there.
    if (lstat(resolved.c_str(), &target_st) != 0 || !S_ISREG(target_st.st_mode) || target_st.st_uid != geteuid())
        return path;
    return resolved;
}

// ---- The shared table.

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

namespace {

// Merges into the shared table `dir`/`file_name`: through what
// hold_shared_table holds for it, else through files opened now.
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

}  // namespace

// ---- The search over the locations.

namespace {

int8_t save(const char* file_name, int64_t score, int8_t table_size, save_report* report) {
    const char* shared_dir = system_score_dir;
    replace_stream(nullptr);
    save_report tried;
    int8_t r = score_failed;
    for (const score_location& l : score_locations(file_name, getenv("KM_SCORES_DIR"), shared_dir, getenv("HOME"))) {
        location_failure why = location_failure::none;
        // A home table kept as the player's link is merged where the link points.
        const std::string path = l.home ? home_table_path(l.path) : l.path;
        if (l.shared) r = merge_shared(shared_dir, file_name, score, table_size, &why);
        else r = merge_score(path.c_str(), score, table_size, path != l.path, &why);
        tried.tried.push_back({path, l.shared, r == score_failed ? why : location_failure::none});
        // A waiting result is kept beside the shared table: recorded at the
        // next location too, it would count twice.
        if (r != score_failed) break;
    }
    tried.result = r;
    if (report != nullptr) *report = std::move(tried);
    return r;
}

}  // namespace

int8_t save_score(const char* file_name, int64_t score, int8_t table_size) {
    return save(file_name, score, table_size, nullptr);
}

save_report save_score_reported(const char* file_name, int64_t score, int8_t table_size) {
    save_report report;
    save(file_name, score, table_size, &report);
    return report;
}

// ---- A game's start.

namespace {

// Known from the file the kernel started, not from argv[0], which the player
// chooses. Where the kernel keeps no record, argv[0] is taken only when it
// names a root's file that is set-group-id to the very group this process has
// from its file: no file a player made, at worst another of the score-keeping games.
std::string own_table() {
    std::string path = self_path_from_kernel();
    if (path.empty()) {
        path = self_path(invocation_name());
        struct stat st;
        if (path.empty() || stat(path.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & S_ISGID) == 0 ||
            st.st_gid != getegid())
            return "";
    }
    const char* table = shared_table_of(path.substr(path.rfind('/') + 1));
    return table != nullptr ? table : "";
}

}  // namespace

const char* shared_table_of(std::string_view program) {
    const game_entry* game = game_named(program);
    return game != nullptr ? game->table : nullptr;
}

void start_shared_scores() {
    if (has_extra_ids()) {
        const std::string file_name = own_table();
        if (!file_name.empty()) hold_shared_table(system_score_dir, file_name.c_str());
    }
    if (!drop_extra_privileges()) {
        fputs("Could not give up the games group.\n", stderr);
        exit(1);
    }
}

// The table's locations.
#include "score_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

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

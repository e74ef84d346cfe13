// Where the menu finds a program the shell could not: beside the menu itself, and nowhere else.
#include "programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "self_path.h"

namespace kelmora {

std::string own_executable() { return self_path(invocation_name()); }

namespace {

bool trusted_owner(const struct stat& st, uid_t menu_owner) {
    return st.st_uid == 0 || st.st_uid == getuid() || st.st_uid == menu_owner;
}

// Nobody but root, the player and the menu's owner can change what `st` describes.
bool trusted(const struct stat& st, uid_t menu_owner) {
    // A group-writable folder of the player's own, in the player's own group, is
    // what a umask of 002 with a group per user makes of an unpacked copy.
    const bool players_own_group = st.st_uid == getuid() && st.st_gid == getgid();
    const bool group_writes = (st.st_mode & S_IWGRP) != 0 && !players_own_group;
    return trusted_owner(st, menu_owner) && !group_writes && (st.st_mode & S_IWOTH) == 0;
}

// Nobody else can put another folder in the place of `folder` between the
// check and the run: every folder above it is trusted, or sticky with a
// trusted owner (there nobody moves an entry of another's).
bool way_held(const std::string& folder, uid_t menu_owner) {
    for (size_t end = 1; end != std::string::npos; end = folder.find('/', end + 1)) {
        const std::string above = folder.substr(0, end);
        struct stat st;
        if (lstat(above.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        const bool sticky = (st.st_mode & S_ISVTX) != 0 && trusted_owner(st, menu_owner);
        if (!trusted(st, menu_owner) && !sticky) return false;
    }
    return true;
}

}  // namespace

program_place program_beside(const std::string& folder, const std::string& name, uid_t menu_owner) {
    program_place place;
    if (folder.empty() || folder[0] != '/' || name.empty() || name.find('/') != std::string::npos) return place;
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat program, dir;
    if (lstat(path.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || access(path.c_str(), X_OK) != 0)
        return place;
    place.what = lstat(folder.c_str(), &dir) == 0 && trusted(dir, menu_owner) && trusted(program, menu_owner) &&
                         way_held(folder, menu_owner)
                     ? beside::found
                     : beside::unsafe;
    if (place.what == beside::found) place.path = path;
    return place;
}

program_place program_beside_menu(const std::string& name) {
    const std::string exe = own_executable();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    struct stat st;
    const uid_t menu_owner = stat(exe.c_str(), &st) == 0 ? st.st_uid : getuid();
    return program_beside(slash == 0 ? "/" : exe.substr(0, slash), name, menu_owner);
}

std::string absolute_search_path(const std::string& path) {
    std::string kept;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string entry = path.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') kept += (kept.empty() ? "" : ":") + entry;
        start = end + 1;
    }
    if (!kept.empty()) return kept;
    // An empty path is the current folder to the shell too.
    char fallback[256];
    const size_t n = confstr(_CS_PATH, fallback, sizeof fallback);
    return n > 0 && n <= sizeof fallback ? fallback : "/bin:/usr/bin";
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace kelmora

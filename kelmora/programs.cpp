// Where the menu finds a program the shell could not: beside the menu itself, and nowhere else.
#include "programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "self_path.h"

namespace kelmora {

std::string own_executable() { return self_path(invocation_name()); }

namespace {

// Nobody but root, the player and the menu's owner can change what `st` describes.
bool trusted(const struct stat& st, uid_t menu_owner) {
    const bool owner = st.st_uid == 0 || st.st_uid == getuid() || st.st_uid == menu_owner;
    // A group-writable folder of the player's own, in the player's own group, is
    // what a umask of 002 with a group per user makes of an unpacked copy.
    const bool players_own_group = st.st_uid == getuid() && st.st_gid == getgid();
    const bool group_writes = (st.st_mode & S_IWGRP) != 0 && !players_own_group;
    return owner && !group_writes && (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

program_place program_beside(const std::string& folder, const std::string& name, uid_t menu_owner) {
    program_place place;
    if (folder.empty() || folder[0] != '/' || name.empty() || name.find('/') != std::string::npos) return place;
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat program, dir;
    if (lstat(path.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || access(path.c_str(), X_OK) != 0)
        return place;
    place.what = stat(folder.c_str(), &dir) == 0 && trusted(dir, menu_owner) && trusted(program, menu_owner)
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

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

}  // namespace kelmora

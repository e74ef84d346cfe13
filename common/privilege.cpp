// Extra ids: the shared table opened with them at start, then given up for good.
#include "privilege.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "games.h"
#include "score_store.h"
#include "self_path.h"

namespace {

// The real, effective and saved ids. Where the system cannot tell the saved
// ones, they are taken to be the effective ones: drop_extra_privileges then
// proves them gone by failing to take the effective ones back.
struct ids {
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
};

bool read_ids(ids& i) {
#if KM_HAVE_GETRESUID
    return getresuid(&i.ruid, &i.euid, &i.suid) == 0 && getresgid(&i.rgid, &i.egid, &i.sgid) == 0;
#else
    i.ruid = getuid();
    i.suid = i.euid = geteuid();
    i.rgid = getgid();
    i.sgid = i.egid = getegid();
    return true;
#endif
}

bool has_extra_ids() {
    ids i;
    if (!read_ids(i)) return true;
    return i.euid != i.ruid || i.suid != i.ruid || i.egid != i.rgid || i.sgid != i.rgid;
}

// Real, effective and saved group all `gid`.
bool set_all_gids(gid_t gid) {
#if KM_HAVE_SETRESUID
    return setresgid(gid, gid, gid) == 0;
#elif KM_HAVE_SETREGID
    // Setting the real group sets the saved one to the new effective one.
    return setregid(gid, gid) == 0;
#else
    return setgid(gid) == 0;
#endif
}

bool set_all_uids(uid_t uid) {
#if KM_HAVE_SETRESUID
    return setresuid(uid, uid, uid) == 0;
#elif KM_HAVE_SETREGID
    return setreuid(uid, uid) == 0;
#else
    return setuid(uid) == 0;
#endif
}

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

bool drop_extra_privileges() {
    ids i;
    if (!read_ids(i)) return false;
    // Groups first: once the user identity is given up, the group one can no longer be.
    if (i.euid == 0 && i.ruid != 0 && setgroups(1, &i.rgid) != 0) return false;
    if ((i.egid != i.rgid || i.sgid != i.rgid) && !set_all_gids(i.rgid)) return false;
    if ((i.euid != i.ruid || i.suid != i.ruid) && !set_all_uids(i.ruid)) return false;
#if !KM_HAVE_GETRESUID
    // Without a way to read the saved ids: had one stayed, the old effective
    // id could be taken back. It must not be.
    if (i.egid != i.rgid && setegid(i.egid) == 0) return false;
    if (i.euid != i.ruid && seteuid(i.euid) == 0) return false;
#endif
    return !has_extra_ids();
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

// Extra ids: read, and given up for good.
#include "privilege.h"

#include <grp.h>
#include <unistd.h>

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

}  // namespace

bool has_extra_ids() {
    ids i;
    if (!read_ids(i)) return true;
    return i.euid != i.ruid || i.suid != i.ruid || i.egid != i.rgid || i.sgid != i.rgid;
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

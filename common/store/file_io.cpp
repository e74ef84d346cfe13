// File primitives of the score store.
#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace store {

// Opens with O_NONBLOCK so that a FIFO put in the file's place cannot hang the game, then keeps
// the descriptor only after fstat shows a regular file. Any file it rejects is closed and reported
// as EINVAL, which callers read as a refused location.
int open_regular_at(int dir, const char* name, int flags, mode_t mode, struct stat* st, bool one_name) {
    int fd = openat(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || (one_name && st->st_nlink != 1)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // Once the file is known to be regular, blocking is restored for later reads and writes; if
    // F_GETFL fails, the flag is simply left as it was.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int open_or_create_at(int dir, const struct stat& dir_st, const char* name, int flags, mode_t mode, struct stat* st,
                      bool* created, bool one_name) {
    int fd = open_regular_at(dir, name, flags, 0, st, one_name);
    // Creation is tried only when the name is absent. Any other error, such as a link or a second
    // name, is returned unchanged.
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = openat(dir, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // EEXIST means another game created the file between the two opens, so that file is opened and
    // checked instead.
    if (fd < 0) return errno == EEXIST ? open_regular_at(dir, name, flags, 0, st, one_name) : -1;
    *created = true;
    if (fstat(fd, st) == 0 && st->st_gid != dir_st.st_gid) {
        // Without it, a file a root-run game creates would be root's group's;
        // where the group cannot be given, the creator's stays.
        int given = fchown(fd, static_cast<uid_t>(-1), dir_st.st_gid);
        static_cast<void>(given);
    }
    // The creation mode passed to openat was narrowed by the umask, so fchmod sets the exact one.
    // On failure *created stays true.
    if (fchmod(fd, mode) != 0 || fstat(fd, st) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

mode_t creation_mode() {
    // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void sync_directory(int dir) {
    fsync(dir);  // some file systems cannot sync a directory; the change stands anyway
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool read_all(int fd, std::string& out, size_t cap) {
    out.clear();
    char buf[8192];
    while (out.size() < cap) {
        ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool read_table(int fd, int most, std::vector<score_entry>& entries) {
    table_reader reader(most);
    char buf[8192];
    off_t at = 0;
    while (!reader.full()) {
        ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        reader.take(buf, static_cast<size_t>(n));
        at += n;
    }
    reader.finish();
    entries = std::move(reader.entries);
    return true;
}

bool write_at(int fd, const std::string& text, off_t at) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool write_whole(int fd, const std::string& text) {
    // ftruncate cuts off any tail of a longer old content: 100 old bytes and 60 new leave 60.
    return write_at(fd, text) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
}

void split_path(const char* path, std::string& dir, std::string& name) {
    std::string p(path);
    size_t slash = p.rfind('/');
    // "/t" gives "/" and "t"; "a/b" gives "a" and "b"; "t" gives "." and "t".
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    name = slash == std::string::npos ? p : p.substr(slash + 1);
}

// With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of killing the
// process. The destructor restores the previous handler.
no_file_size_signal::no_file_size_signal() { old_ = signal(SIGXFSZ, SIG_IGN); }
no_file_size_signal::~no_file_size_signal() { signal(SIGXFSZ, old_); }

}  // namespace store

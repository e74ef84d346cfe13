/* Test-only preload, the shared score directory: every path under the
 * shared score directory the programs were built with (KM_SHARED_SCORE_DIR)
 * names the same path under KM_TEST_SHARED_DIR instead, so a test never reads
 * or writes the machine's shared scores. The variable is read at every call:
 * a test that preloads this into its own process may point it elsewhere
 * between two calls.
 *
 * What is not moved must not get through: a path that names the machine's
 * directory ends the program with a message on stderr (and SIGABRT) when
 * KM_TEST_SHARED_DIR is not set, when the call is one this file does not
 * move (the tripwires below: every other call of the C library that takes a
 * path, and syscall() with a path), so a store that one day reaches its files
 * by a call nobody moved fails its tests instead of touching the machine.
 * Out of reach of any preload: a system call made without the C library, a
 * call the C library makes to itself, and a path relative to a descriptor of
 * a parent of the directory; the tests' directory of their own stays the
 * only way in that the store's code is given.
 *
 * Built into one preload library with clock_gate.c and fixed_seed.c. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <glob.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include "real_symbol.h"

#ifndef KM_SHARED_SCORE_DIR
#error "KM_SHARED_SCORE_DIR must name the shared score directory the programs are built with"
#endif

static const char shared[] = KM_SHARED_SCORE_DIR;

static int names_shared(const char* path) {
    const size_t len = sizeof shared - 1;
    return path != NULL && strncmp(path, shared, len) == 0 && (path[len] == '\0' || path[len] == '/');
}

static void refuse(const char* call, const char* path, const char* why) {
    fprintf(stderr,
            "test preload: %s(\"%s\") reaches the machine's shared score directory %s, %s; "
            "a test never touches it\n",
            call, path, shared, why);
    abort();
}

/* `path` itself, or the same path under KM_TEST_SHARED_DIR written into `buf`
 * when it lies under the shared directory. A path too long for `buf` names
 * nothing rather than the machine's directory. */
static const char* moved(const char* path, char* buf, const char* call) {
    if (!names_shared(path)) return path;
    const char* to = getenv("KM_TEST_SHARED_DIR");
    if (to == NULL || *to == '\0') refuse(call, path, "and KM_TEST_SHARED_DIR names no folder of the test's");
    const int n = snprintf(buf, PATH_MAX, "%s%s", to, path + sizeof shared - 1);
    return n >= 0 && n < PATH_MAX ? buf : "/nonexistent/km-test-path-too-long";
}

/* Looked up by a test that moves the directory in its own process
 * (shared_dir.h), which must not run without this file. */
int km_test_shared_dir_moved(void) { return 1; }

/* A call this file does not move. */
static void tripwire(const char* call, const char* path) {
    if (names_shared(path)) refuse(call, path, "by a call the test preload does not move");
}

/* Calls that name a file by path, each passing its paths through `moved`. */
#define P(x) moved(x, buf_##x, __func__)
#define BUF(x) char buf_##x[PATH_MAX]

static mode_t mode_of(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_of(flags, ap);
    va_end(ap);
    BUF(path);
    return REAL(open)(P(path), flags, mode);
}

/* Where a C library makes the *64 names its plain ones (musl's headers
 * define open64 as open), the plain definitions above stand for both. */
#ifndef open64
int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_of(flags, ap);
    va_end(ap);
    BUF(path);
    return REAL(open64)(P(path), flags, mode);
}
#endif

int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_of(flags, ap);
    va_end(ap);
    BUF(path);
    return REAL(openat)(dir, P(path), flags, mode);
}

#ifndef openat64
int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_of(flags, ap);
    va_end(ap);
    BUF(path);
    return REAL(openat64)(dir, P(path), flags, mode);
}
#endif

int __open_2(const char* path, int flags) {
    BUF(path);
    return REAL(open)(P(path), flags, 0);
}

int __open64_2(const char* path, int flags) {
    BUF(path);
    return REAL(open64)(P(path), flags, 0);
}

int __openat_2(int dir, const char* path, int flags) {
    BUF(path);
    return REAL(openat)(dir, P(path), flags, 0);
}

int __openat64_2(int dir, const char* path, int flags) {
    BUF(path);
    return REAL(openat64)(dir, P(path), flags, 0);
}

int creat(const char* path, mode_t mode) {
    BUF(path);
    return REAL(creat)(P(path), mode);
}

FILE* fopen(const char* restrict path, const char* restrict how) {
    BUF(path);
    return REAL(fopen)(P(path), how);
}

#ifndef fopen64
FILE* fopen64(const char* restrict path, const char* restrict how) {
    BUF(path);
    return REAL(fopen64)(P(path), how);
}
#endif

FILE* freopen(const char* restrict path, const char* restrict how, FILE* restrict f) {
    BUF(path);
    return REAL(freopen)(P(path), how, f);
}

DIR* opendir(const char* path) {
    BUF(path);
    return REAL(opendir)(P(path));
}

int stat(const char* restrict path, struct stat* restrict st) {
    BUF(path);
    return REAL(stat)(P(path), st);
}

int lstat(const char* restrict path, struct stat* restrict st) {
    BUF(path);
    return REAL(lstat)(P(path), st);
}

int fstatat(int dir, const char* restrict path, struct stat* restrict st, int flags) {
    BUF(path);
    return REAL(fstatat)(dir, P(path), st, flags);
}

#ifdef __USE_LARGEFILE64
int stat64(const char* restrict path, struct stat64* restrict st) {
    BUF(path);
    return REAL(stat64)(P(path), st);
}

int lstat64(const char* restrict path, struct stat64* restrict st) {
    BUF(path);
    return REAL(lstat64)(P(path), st);
}

int fstatat64(int dir, const char* restrict path, struct stat64* restrict st, int flags) {
    BUF(path);
    return REAL(fstatat64)(dir, P(path), st, flags);
}
#endif

#ifdef STATX_TYPE /* a C library without statx has no call of it to move */
int statx(int dir, const char* restrict path, int flags, unsigned mask, struct statx* restrict st) {
    BUF(path);
    return REAL(statx)(dir, P(path), flags, mask, st);
}
#endif

int access(const char* path, int how) {
    BUF(path);
    return REAL(access)(P(path), how);
}

int faccessat(int dir, const char* path, int how, int flags) {
    BUF(path);
    return REAL(faccessat)(dir, P(path), how, flags);
}

int mkdir(const char* path, mode_t mode) {
    BUF(path);
    return REAL(mkdir)(P(path), mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
    BUF(path);
    return REAL(mkdirat)(dir, P(path), mode);
}

int rmdir(const char* path) {
    BUF(path);
    return REAL(rmdir)(P(path));
}

int unlink(const char* path) {
    BUF(path);
    return REAL(unlink)(P(path));
}

int unlinkat(int dir, const char* path, int flags) {
    BUF(path);
    return REAL(unlinkat)(dir, P(path), flags);
}

int remove(const char* path) {
    BUF(path);
    return REAL(remove)(P(path));
}

int rename(const char* from, const char* to) {
    BUF(from);
    BUF(to);
    return REAL(rename)(P(from), P(to));
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    BUF(from);
    BUF(to);
    return REAL(renameat)(from_dir, P(from), to_dir, P(to));
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    BUF(from);
    BUF(to);
    return REAL(renameat2)(from_dir, P(from), to_dir, P(to), flags);
}

int link(const char* from, const char* to) {
    BUF(from);
    BUF(to);
    return REAL(link)(P(from), P(to));
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    BUF(from);
    BUF(to);
    return REAL(linkat)(from_dir, P(from), to_dir, P(to), flags);
}

int symlink(const char* target, const char* path) {
    BUF(path);
    return REAL(symlink)(target, P(path));
}

int symlinkat(const char* target, int dir, const char* path) {
    BUF(path);
    return REAL(symlinkat)(target, dir, P(path));
}

ssize_t readlink(const char* restrict path, char* restrict out, size_t size) {
    BUF(path);
    return REAL(readlink)(P(path), out, size);
}

ssize_t readlinkat(int dir, const char* restrict path, char* restrict out, size_t size) {
    BUF(path);
    return REAL(readlinkat)(dir, P(path), out, size);
}

int chmod(const char* path, mode_t mode) {
    BUF(path);
    return REAL(chmod)(P(path), mode);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    BUF(path);
    return REAL(fchmodat)(dir, P(path), mode, flags);
}

int chown(const char* path, uid_t uid, gid_t gid) {
    BUF(path);
    return REAL(chown)(P(path), uid, gid);
}

int lchown(const char* path, uid_t uid, gid_t gid) {
    BUF(path);
    return REAL(lchown)(P(path), uid, gid);
}

int fchownat(int dir, const char* path, uid_t uid, gid_t gid, int flags) {
    BUF(path);
    return REAL(fchownat)(dir, P(path), uid, gid, flags);
}

int truncate(const char* path, off_t size) {
    BUF(path);
    return REAL(truncate)(P(path), size);
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
    BUF(path);
    return REAL(utimensat)(dir, P(path), times, flags);
}

int chdir(const char* path) {
    BUF(path);
    return REAL(chdir)(P(path));
}

int mkfifo(const char* path, mode_t mode) {
    BUF(path);
    return REAL(mkfifo)(P(path), mode);
}

char* realpath(const char* restrict path, char* restrict resolved) {
    BUF(path);
    return REAL(realpath)(P(path), resolved);
}

/* mkstemp and its kin fill in the caller's template: the name made under the
 * test's folder goes back into it, so later calls with it are moved the same way. */
static int made_in(char* templ, size_t suffix, int (*make)(char*)) {
    BUF(templ);
    const char* path = P(templ);
    if (path == templ) return make(templ);
    char* copy = buf_templ;
    const int fd = make(copy);
    const size_t n = strlen(templ), m = strlen(copy);
    if (fd >= 0 && n >= 6 + suffix && m >= 6 + suffix) memcpy(templ + n - 6 - suffix, copy + m - 6 - suffix, 6);
    return fd;
}

static int make_plain(char* t) { return REAL(mkstemp)(t); }
static int make_cloexec(char* t) { return REAL(mkostemp)(t, O_CLOEXEC); }

int mkstemp(char* templ) { return made_in(templ, 0, make_plain); }

int mkostemp(char* templ, int flags) {
    /* The only flag the programs ask for; others would need a maker of their own. */
    if (flags == O_CLOEXEC) return made_in(templ, 0, make_cloexec);
    BUF(templ);
    if (P(templ) != templ) {
        errno = EINVAL;
        return -1;
    }
    return REAL(mkostemp)(templ, flags);
}

/* ---- Tripwires: every other call of the C library that takes a path. */

#define T(x) tripwire(__func__, x)

int name_to_handle_at(int dir, const char* path, struct file_handle* handle, int* mount_id, int flags) {
    T(path);
    return REAL(name_to_handle_at)(dir, path, handle, mount_id, flags);
}

int scandir(const char* restrict path, struct dirent*** restrict list, int (*keep)(const struct dirent*),
            int (*order)(const struct dirent**, const struct dirent**)) {
    T(path);
    return REAL(scandir)(path, list, keep, order);
}

int scandirat(int dir, const char* restrict path, struct dirent*** restrict list, int (*keep)(const struct dirent*),
              int (*order)(const struct dirent**, const struct dirent**)) {
    T(path);
    return REAL(scandirat)(dir, path, list, keep, order);
}

int nftw(const char* path, __nftw_func_t fn, int depth, int flags) {
    T(path);
    return REAL(nftw)(path, fn, depth, flags);
}

int ftw(const char* path, __ftw_func_t fn, int depth) {
    T(path);
    return REAL(ftw)(path, fn, depth);
}

int glob(const char* restrict pattern, int flags, int (*on_error)(const char*, int), glob_t* restrict found) {
    T(pattern);
    return REAL(glob)(pattern, flags, on_error, found);
}

char* mkdtemp(char* templ) {
    T(templ);
    return REAL(mkdtemp)(templ);
}

int mkstemps(char* templ, int suffix) {
    T(templ);
    return REAL(mkstemps)(templ, suffix);
}

int mkostemps(char* templ, int suffix, int flags) {
    T(templ);
    return REAL(mkostemps)(templ, suffix, flags);
}

int mkfifoat(int dir, const char* path, mode_t mode) {
    T(path);
    return REAL(mkfifoat)(dir, path, mode);
}

int mknod(const char* path, mode_t mode, dev_t dev) {
    T(path);
    return REAL(mknod)(path, mode, dev);
}

int mknodat(int dir, const char* path, mode_t mode, dev_t dev) {
    T(path);
    return REAL(mknodat)(dir, path, mode, dev);
}

int statfs(const char* path, struct statfs* st) {
    T(path);
    return REAL(statfs)(path, st);
}

int statvfs(const char* restrict path, struct statvfs* restrict st) {
    T(path);
    return REAL(statvfs)(path, st);
}

long pathconf(const char* path, int name) {
    T(path);
    return REAL(pathconf)(path, name);
}

int utime(const char* path, const struct utimbuf* times) {
    T(path);
    return REAL(utime)(path, times);
}

int utimes(const char* path, const struct timeval times[2]) {
    T(path);
    return REAL(utimes)(path, times);
}

int lutimes(const char* path, const struct timeval times[2]) {
    T(path);
    return REAL(lutimes)(path, times);
}

int futimesat(int dir, const char* path, const struct timeval times[2]) {
    T(path);
    return REAL(futimesat)(dir, path, times);
}

int lchmod(const char* path, mode_t mode) {
    T(path);
    return REAL(lchmod)(path, mode);
}

int euidaccess(const char* path, int how) {
    T(path);
    return REAL(euidaccess)(path, how);
}

int eaccess(const char* path, int how) {
    T(path);
    return REAL(eaccess)(path, how);
}

char* canonicalize_file_name(const char* path) {
    T(path);
    return REAL(canonicalize_file_name)(path);
}

int chroot(const char* path) {
    T(path);
    return REAL(chroot)(path);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask) {
    T(path);
    return REAL(inotify_add_watch)(fd, path, mask);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    T(path);
    return REAL(getxattr)(path, name, value, size);
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
    T(path);
    return REAL(lgetxattr)(path, name, value, size);
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    T(path);
    return REAL(setxattr)(path, name, value, size, flags);
}

int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    T(path);
    return REAL(lsetxattr)(path, name, value, size, flags);
}

ssize_t listxattr(const char* path, char* list, size_t size) {
    T(path);
    return REAL(listxattr)(path, list, size);
}

ssize_t llistxattr(const char* path, char* list, size_t size) {
    T(path);
    return REAL(llistxattr)(path, list, size);
}

int removexattr(const char* path, const char* name) {
    T(path);
    return REAL(removexattr)(path, name);
}

int lremovexattr(const char* path, const char* name) {
    T(path);
    return REAL(lremovexattr)(path, name);
}

/* The *64 names where the C library has names of their own. */
#ifdef __USE_LARGEFILE64
#ifndef creat64
int creat64(const char* path, mode_t mode) {
    T(path);
    return REAL(creat64)(path, mode);
}
#endif

#ifndef truncate64
int truncate64(const char* path, off64_t size) {
    T(path);
    return REAL(truncate64)(path, size);
}
#endif

#ifndef freopen64
FILE* freopen64(const char* restrict path, const char* restrict how, FILE* restrict f) {
    T(path);
    return REAL(freopen64)(path, how, f);
}
#endif

#ifndef scandir64
int scandir64(const char* restrict path, struct dirent64*** restrict list, int (*keep)(const struct dirent64*),
              int (*order)(const struct dirent64**, const struct dirent64**)) {
    T(path);
    return REAL(scandir64)(path, list, keep, order);
}
#endif

#ifndef nftw64
int nftw64(const char* path, __nftw64_func_t fn, int depth, int flags) {
    T(path);
    return REAL(nftw64)(path, fn, depth, flags);
}
#endif

#ifndef ftw64
int ftw64(const char* path, __ftw64_func_t fn, int depth) {
    T(path);
    return REAL(ftw64)(path, fn, depth);
}
#endif

#ifndef glob64
int glob64(const char* restrict pattern, int flags, int (*on_error)(const char*, int), glob64_t* restrict found) {
    T(pattern);
    return REAL(glob64)(pattern, flags, on_error, found);
}
#endif

#ifndef mkstemp64
int mkstemp64(char* templ) {
    T(templ);
    return REAL(mkstemp64)(templ);
}
#endif

#ifndef mkostemp64
int mkostemp64(char* templ, int flags) {
    T(templ);
    return REAL(mkostemp64)(templ, flags);
}
#endif

#ifndef statfs64
int statfs64(const char* path, struct statfs64* st) {
    T(path);
    return REAL(statfs64)(path, st);
}
#endif

#ifndef statvfs64
int statvfs64(const char* restrict path, struct statvfs64* restrict st) {
    T(path);
    return REAL(statvfs64)(path, st);
}
#endif
#endif

/* syscall(): which arguments of a call are paths, one bit each. The store
 * never asks for a call this way; one that does (openat2 has no other way
 * in) is refused, never moved. */
static unsigned path_arguments(long number) {
    switch (number) {
#ifdef SYS_open
    case SYS_open:
#endif
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_stat
    case SYS_stat:
#endif
#ifdef SYS_lstat
    case SYS_lstat:
#endif
#ifdef SYS_access
    case SYS_access:
#endif
#ifdef SYS_mkdir
    case SYS_mkdir:
#endif
#ifdef SYS_rmdir
    case SYS_rmdir:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_chmod
    case SYS_chmod:
#endif
#ifdef SYS_chown
    case SYS_chown:
#endif
#ifdef SYS_lchown
    case SYS_lchown:
#endif
#ifdef SYS_readlink
    case SYS_readlink:
#endif
#ifdef SYS_mknod
    case SYS_mknod:
#endif
#ifdef SYS_utimes
    case SYS_utimes:
#endif
    case SYS_truncate:
    case SYS_chdir:
    case SYS_statfs:
        return 1u << 0;
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
        return 1u << 0 | 1u << 1;
#ifdef SYS_symlink
    case SYS_symlink:
        return 1u << 1;
#endif
    case SYS_openat:
#ifdef SYS_openat2
    case SYS_openat2:
#endif
#ifdef SYS_newfstatat
    case SYS_newfstatat:
#endif
#ifdef SYS_fstatat64
    case SYS_fstatat64:
#endif
#ifdef SYS_statx
    case SYS_statx:
#endif
#ifdef SYS_faccessat2
    case SYS_faccessat2:
#endif
#ifdef SYS_futimesat
    case SYS_futimesat:
#endif
    case SYS_faccessat:
    case SYS_mkdirat:
    case SYS_unlinkat:
    case SYS_fchmodat:
    case SYS_fchownat:
    case SYS_utimensat:
    case SYS_mknodat:
    case SYS_readlinkat:
    case SYS_name_to_handle_at:
        return 1u << 1;
#ifdef SYS_renameat
    case SYS_renameat:
#endif
    case SYS_renameat2:
    case SYS_linkat:
        return 1u << 1 | 1u << 3;
    case SYS_symlinkat:
        return 1u << 2;
    default:
        return 0;
    }
}

long syscall(long number, ...) {
    long a[6];
    va_list ap;
    va_start(ap, number);
    for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
    va_end(ap);
    const unsigned paths = path_arguments(number);
    for (int i = 0; i < 6; ++i) {
        if (!(paths & 1u << i) || !names_shared((const char*)a[i])) continue;
        char call[32];
        snprintf(call, sizeof call, "syscall %ld", number);
        refuse(call, (const char*)a[i], "by a call the test preload does not move");
    }
    return REAL(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

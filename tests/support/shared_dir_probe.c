/* A program for the test of the shared directory's redirection: reaches
 * KM_SHARED_SCORE_DIR/probe_scores by the call named on its command line and
 * says what came of it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The file the probe reaches, inside the machine's shared directory as fixed at build time. */
#define TABLE KM_SHARED_SCORE_DIR "/probe_scores"

/* Does nothing and returns 0, so nftw walks the whole tree; only naming the directory matters. */
static int visit(const char* path, const struct stat* st, int kind, struct FTW* at) {
    (void)path, (void)st, (void)kind, (void)at;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: shared_dir_probe CALL\n", stderr);
        /* Exit status 64 marks a wrong command line, as it does an unknown call below. */
        return 64;
    }
    const char* call = argv[1];
    long r;
    if (strcmp(call, "open") == 0) {
        /* Counted as done only when all six bytes are written. */
        r = open(TABLE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (r >= 0 && write((int)r, "probe\n", 6) != 6) r = -1;
    } else if (strcmp(call, "fopen") == 0) {
        FILE* f = fopen(TABLE, "w");
        r = f != NULL && fputs("probe\n", f) >= 0 && fclose(f) == 0 ? 0 : -1;
    } else if (strcmp(call, "syscall_openat") == 0) {
        /* Reaches the file through the raw system call rather than through libc's open. */
        r = syscall(SYS_openat, AT_FDCWD, TABLE, O_RDONLY | O_CLOEXEC);
    } else if (strcmp(call, "syscall_statx") == 0) {
        char buf[512];
        r = syscall(SYS_statx, AT_FDCWD, TABLE, 0, 0x7ff, buf);
    } else if (strcmp(call, "statvfs") == 0) {
        struct statvfs st;
        r = statvfs(KM_SHARED_SCORE_DIR, &st);
    } else if (strcmp(call, "nftw") == 0) {
        r = nftw(KM_SHARED_SCORE_DIR, visit, 4, FTW_PHYS);
    } else if (strcmp(call, "mkstemps") == 0) {
        char templ[] = KM_SHARED_SCORE_DIR "/probe_XXXXXX.tmp";
        /* The 4 keeps the ".tmp" suffix, so only the six X's are replaced. */
        r = mkstemps(templ, 4);
    } else if (strcmp(call, "scandir") == 0) {
        struct dirent** list;
        r = scandir(KM_SHARED_SCORE_DIR, &list, NULL, NULL);
    } else {
        fprintf(stderr, "shared_dir_probe: no call %s\n", call);
        return 64;
    }
    /* Exits 0 whether the call worked or not. A run that ends early prints nothing at all. */
    printf("%s: %s\n", call, r >= 0 ? "done" : "failed");
    return 0;
}

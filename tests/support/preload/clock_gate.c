/* Test-only preload, the clock gate: a program's clocks stand still.
 *
 * KM_TEST_GATE=dir the program's clocks stand still: the monotonic and
 *                  real-time clocks (clock_gettime, gettimeofday, time) move
 *                  only by the waits that the test lets pass. A wait as long as
 *                  a tick's pace or longer (clock_gate.h) waits instead for one
 *                  byte on the FIFO dir/steps, and the clock moves by the whole
 *                  wait when it comes; a timed input wait also ends when input
 *                  arrives, as it would have, and the clock stays. A shorter wait
 *                  ends at once as if its time had run out, the clock moved by
 *                  all of it, unless input is there already. So no wait, curses'
 *                  own included, depends on the real clock: a program is always
 *                  either at the gate, in a wait with no time-out, or on its way
 *                  to one of them. dir/counts holds the words of clock_gate.h.
 *
 * Built into one preload library with fixed_seed.c and shared_dir.c; the
 * shipped programs know nothing of it. */
#define _GNU_SOURCE
#include "clock_gate.h"
#include "real_symbol.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* ---- The gate and the held clock. */

static int gate_fd = -2; /* -2: not looked at yet, -1: no gate */
static uint64_t* words;

static void open_gate(void) {
    if (gate_fd != -2) return;
    gate_fd = -1;
    const char* dir = getenv("KM_TEST_GATE");
    if (dir == NULL || *dir == '\0') return;
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/counts", dir);
    int cfd = REAL(open)(path, O_RDWR | O_CLOEXEC);
    if (cfd < 0) return;
    void* map = mmap(NULL, GATE_WORDS * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, cfd, 0);
    close(cfd);
    if (map == MAP_FAILED) return;
    snprintf(path, sizeof path, "%s/steps", dir);
    /* Read and write, so opening never waits for a writer and reads never see EOF. */
    int fd = REAL(open)(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    words = map;
    gate_fd = fd;
}

static int gated(void) {
    open_gate();
    return gate_fd >= 0;
}

static uint64_t word(int i) { return __atomic_load_n(&words[i], __ATOMIC_SEQ_CST); }

static void let_time_pass(int64_t ns) {
    if (ns > 0) __atomic_add_fetch(&words[GATE_CLOCK_NS], (uint64_t)ns, __ATOMIC_SEQ_CST);
}

static int64_t ns_of(const struct timespec* t) { return (int64_t)t->tv_sec * 1000000000 + t->tv_nsec; }

static struct timespec timespec_of(int64_t ns) {
    struct timespec t = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
    return t;
}

/* The base a held clock counts from; -1 for a clock that runs as usual (CPU time). */
static int base_word(clockid_t id) {
    switch (id) {
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_BOOTTIME:
        return GATE_MONOTONIC_NS;
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
    case CLOCK_TAI:
        return GATE_REALTIME_NS;
    default:
        return -1;
    }
}

static int64_t held_now(int base) { return (int64_t)(word(base) + word(GATE_CLOCK_NS)); }

/* Waits at the gate for a step or for input on `fds`, with `mask` as the
 * signal mask meanwhile (NULL: as it is). Returns what poll would: 0 for a
 * step, after the clock has moved by `ns`; the number of ready descriptors for
 * input; -1 (EINTR) on a signal. */
static int wait_at_gate(struct pollfd* fds, nfds_t n, int64_t ns, const sigset_t* mask) {
    struct pollfd all[n + 1];
    if (n > 0) memcpy(all, fds, n * sizeof *fds);
    all[n].fd = gate_fd;
    all[n].events = POLLIN;
    all[n].revents = 0;
    __atomic_store_n(&words[GATE_KIND], n == 0 ? GATE_SLEEP : GATE_INPUT, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&words[GATE_ARRIVALS], 1, __ATOMIC_SEQ_CST);
    int result;
    for (;;) {
        int r = REAL(ppoll)(all, n + 1, NULL, mask);
        if (r < 0) {
            if (errno == EINTR) {
                result = -1;
                break;
            }
            continue;
        }
        /* Input wins over a step, as it ends a real wait early; the step stays for the next gate. */
        int ready = 0;
        for (nfds_t i = 0; i < n; ++i) {
            fds[i].revents = all[i].revents;
            if (all[i].revents != 0) ++ready;
        }
        if (ready > 0) {
            result = ready;
            break;
        }
        char c;
        if ((all[n].revents & POLLIN) && read(gate_fd, &c, 1) == 1) {
            /* Before the departure counts: a test that sees it also sees the time passed. */
            let_time_pass(ns);
            result = 0;
            break;
        }
    }
    int saved = errno;
    __atomic_store_n(&words[GATE_BY_INPUT], result > 0 ? 1 : 0, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&words[GATE_DEPARTURES], 1, __ATOMIC_SEQ_CST);
    errno = saved;
    return result;
}

/* A timed wait for input of `ns` (more than 0) in a gated run. */
static int held_input_wait(struct pollfd* fds, nfds_t n, int64_t ns, const sigset_t* mask) {
    if (ns >= GATE_INPUT_WAIT_NS) return wait_at_gate(fds, n, ns, mask);
    const struct timespec now = {0, 0};
    int r = REAL(ppoll)(fds, n, &now, mask);
    if (r == 0) let_time_pass(ns);
    return r;
}

/* A sleep of `ns` in a gated run: 0, or -1 (EINTR) when a signal cut it short. */
static int held_sleep(int64_t ns) {
    if (ns <= 0) return 0;
    if (ns < GATE_SLEEP_NS) {
        let_time_pass(ns);
        return 0;
    }
    return wait_at_gate(NULL, 0, ns, NULL) < 0 ? -1 : 0;
}

int clock_gettime(clockid_t id, struct timespec* t) {
    int base = gated() ? base_word(id) : -1;
    if (base < 0) return REAL(clock_gettime)(id, t);
    *t = timespec_of(held_now(base));
    return 0;
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
    if (!gated()) return REAL(gettimeofday)(tv, tz);
    const int64_t now = held_now(GATE_REALTIME_NS);
    tv->tv_sec = (time_t)(now / 1000000000);
    tv->tv_usec = (suseconds_t)(now % 1000000000 / 1000);
    if (tz != NULL) memset(tz, 0, sizeof(struct timezone));
    return 0;
}

time_t time(time_t* out) {
    if (!gated()) return REAL(time)(out);
    const time_t now = (time_t)(held_now(GATE_REALTIME_NS) / 1000000000);
    if (out != NULL) *out = now;
    return now;
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
    if (!gated() || timeout <= 0) return REAL(poll)(fds, n, timeout);
    return held_input_wait(fds, n, (int64_t)timeout * 1000000, NULL);
}

int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    if (!gated() || timeout == NULL || ns_of(timeout) <= 0) return REAL(ppoll)(fds, n, timeout, mask);
    return held_input_wait(fds, n, ns_of(timeout), mask);
}

/* select and pselect as the poll they stand for. */
static int held_select(int nfds, fd_set* r, fd_set* w, fd_set* e, int64_t ns, const sigset_t* mask) {
    struct pollfd fds[FD_SETSIZE];
    nfds_t n = 0;
    for (int fd = 0; fd < nfds && fd < FD_SETSIZE; ++fd) {
        short events = 0;
        if (r != NULL && FD_ISSET(fd, r)) events |= POLLIN;
        if (w != NULL && FD_ISSET(fd, w)) events |= POLLOUT;
        if (e != NULL && FD_ISSET(fd, e)) events |= POLLPRI;
        if (events == 0) continue;
        fds[n].fd = fd;
        fds[n].events = events;
        fds[n].revents = 0;
        ++n;
    }
    int result = held_input_wait(fds, n, ns, mask);
    if (result < 0) return result;
    if (r != NULL) FD_ZERO(r);
    if (w != NULL) FD_ZERO(w);
    if (e != NULL) FD_ZERO(e);
    result = 0;
    for (nfds_t i = 0; i < n; ++i) {
        const short got = fds[i].revents;
        if (r != NULL && (got & (POLLIN | POLLHUP | POLLERR))) {
            FD_SET(fds[i].fd, r);
            ++result;
        }
        if (w != NULL && (got & (POLLOUT | POLLERR))) {
            FD_SET(fds[i].fd, w);
            ++result;
        }
        if (e != NULL && (got & POLLPRI)) {
            FD_SET(fds[i].fd, e);
            ++result;
        }
    }
    return result;
}

int select(int nfds, fd_set* r, fd_set* w, fd_set* e, struct timeval* timeout) {
    if (!gated() || timeout == NULL) return REAL(select)(nfds, r, w, e, timeout);
    const int64_t ns = (int64_t)timeout->tv_sec * 1000000000 + (int64_t)timeout->tv_usec * 1000;
    if (ns <= 0) return REAL(select)(nfds, r, w, e, timeout);
    return held_select(nfds, r, w, e, ns, NULL);
}

int pselect(int nfds, fd_set* r, fd_set* w, fd_set* e, const struct timespec* timeout, const sigset_t* mask) {
    if (!gated() || timeout == NULL || ns_of(timeout) <= 0) return REAL(pselect)(nfds, r, w, e, timeout, mask);
    return held_select(nfds, r, w, e, ns_of(timeout), mask);
}

int nanosleep(const struct timespec* want, struct timespec* left) {
    if (!gated()) return REAL(nanosleep)(want, left);
    if (held_sleep(ns_of(want)) == 0) return 0;
    if (left != NULL) *left = *want;
    errno = EINTR;
    return -1;
}

int clock_nanosleep(clockid_t id, int flags, const struct timespec* want, struct timespec* left) {
    const int base = gated() ? base_word(id) : -1;
    if (base < 0) return REAL(clock_nanosleep)(id, flags, want, left);
    const int64_t ns = (flags & TIMER_ABSTIME) ? ns_of(want) - held_now(base) : ns_of(want);
    if (held_sleep(ns) == 0) return 0;
    if (left != NULL && !(flags & TIMER_ABSTIME)) *left = *want;
    return EINTR;
}

int usleep(useconds_t us) {
    if (!gated()) return REAL(usleep)(us);
    if (held_sleep((int64_t)us * 1000) == 0) return 0;
    errno = EINTR;
    return -1;
}

unsigned sleep(unsigned seconds) {
    if (!gated()) return REAL(sleep)(seconds);
    return held_sleep((int64_t)seconds * 1000000000) == 0 ? 0 : seconds;
}

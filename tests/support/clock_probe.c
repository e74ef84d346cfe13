/* A program for the test of the gate: reads every clock the programs read
 * around every kind of wait they make, and says how far each clock moved. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int64_t monotonic_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int64_t realtime_ms(void) {
    struct timeval t;
    gettimeofday(&t, NULL);
    return (int64_t)t.tv_sec * 1000 + t.tv_usec / 1000;
}

static int64_t mono0, real0;

/* One line per wait: what it was, what it returned, how far the clocks moved. */
static void say(const char* what, int result) {
    printf("%s: %d, monotonic +%lld, real-time +%lld\n", what, result, (long long)(monotonic_ms() - mono0),
           (long long)(realtime_ms() - real0));
    fflush(stdout);
}

static int poll_input(int ms) {
    struct pollfd in = {0, POLLIN, 0};
    const int r = poll(&in, 1, ms);
    char c;
    if (r > 0 && read(0, &c, 1) != 1) return -1;
    return r;
}

int main(int argc, char** argv) {
    mono0 = monotonic_ms();
    real0 = realtime_ms();
    /* The terminal delivers each key as it comes. */
    struct termios mode;
    if (tcgetattr(0, &mode) != 0) return 1;
    mode.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    if (tcsetattr(0, TCSANOW, &mode) != 0) return 1;
    struct timespec fast = {0, 8000000};
    say("short sleep", nanosleep(&fast, NULL));
    say("short poll", poll_input(50));
    say("frame sleep", usleep(200000));
    say("frame poll", poll_input(1000));
    say("frame poll", poll_input(1000));
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += 1;
    say("sleep to a time", clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, NULL));
    /* The shared score directory the programs are built with. */
    if (argc > 1) {
        int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        printf("wrote %s: %s\n", argv[1], fd >= 0 && write(fd, "probe\n", 6) == 6 ? "yes" : "no");
        if (fd >= 0) close(fd);
    }
    printf("press a key\n");
    fflush(stdout);
    char c;
    return read(0, &c, 1) == 1 ? 0 : 1;
}

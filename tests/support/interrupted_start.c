/* Test-only: starts a program with SIGINT pending and blocked, as though Ctrl-C
 * had been typed before its first instruction. A program that makes SIGINT its
 * own way out at once receives it there; pending signals and the signal mask
 * outlive exec.
 * usage: interrupted_start PROGRAM [ARGS...] */
#include <signal.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 127;
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, NULL);
    /* Ignored, it would be dropped rather than kept pending. */
    signal(SIGINT, SIG_DFL);
    kill(getpid(), SIGINT);
    execv(argv[1], argv + 1);
    return 127;
}

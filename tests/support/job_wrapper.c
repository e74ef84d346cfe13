/* Test-only: the job an interactive shell runs for a test, in place of a
 * script. It runs the program, outlives Ctrl-C, and leaves the program's
 * status (the shell's way: 128 + the signal when one ended it) in STATUS
 * once the program has ended, after setting the window title to "km-ended".
 * It stops only once the program has stopped, and goes on with it: a shell
 * script would stop at the Ctrl-Z itself, at once, and the shell would write
 * its prompt before the program had left its screen, whatever the program did.
 * usage: job_wrapper STATUS PROGRAM [ARGS...] */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static void noted(int signo) { (void)signo; }

int main(int argc, char** argv) {
    if (argc < 3) return 127;
    /* Handlers, not ignores: the program gets the defaults back at exec. */
    struct sigaction note;
    memset(&note, 0, sizeof note);
    note.sa_handler = noted;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    sigaction(SIGINT, &note, NULL);
    sigaction(SIGTSTP, &note, NULL);
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            return 127;
        }
        if (!WIFSTOPPED(status)) break;
        struct sigaction plain;
        memset(&plain, 0, sizeof plain);
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(SIGTSTP, &plain, NULL);
        kill(getpid(), SIGTSTP);
        sigaction(SIGTSTP, &note, NULL);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fputs("\033]2;km-ended\033\\", stdout);
    fflush(stdout);
    char fresh[4096];
    snprintf(fresh, sizeof fresh, "%s.new", argv[1]);
    FILE* f = fopen(fresh, "w");
    if (f == NULL) return 127;
    fprintf(f, "%d\n", code);
    if (fclose(f) != 0 || rename(fresh, argv[1]) != 0) return 127;
    return code;
}

// A child process held at the entry and the exit of every system call it
// makes, for tests that act (kill it, interrupt it, read its files) at each
// one in turn.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `before` and then `work` in a child; only `work`'s calls are stepped.
// `at_stop(pid)` runs at each stop while the child is frozen there, and
// returns false to kill it on the spot. Signals the child meets on the way are
// passed on. Returns once the child is gone; `status` gets its last status.
inline void step_syscalls(const std::function<void()>& before, const std::function<void()>& work,
                          const std::function<bool(pid_t)>& at_stop, int* status) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (before) before();
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    waitpid(pid, status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    long pass_on = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on);
        pass_on = 0;
        if (waitpid(pid, status, 0) != pid || WIFEXITED(*status) || WIFSIGNALED(*status)) return;
        if (WSTOPSIG(*status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(*status);
            continue;
        }
        if (!at_stop(pid)) {
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return;
        }
    }
}

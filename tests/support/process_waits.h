// What a process's current system call says about it, told by the system-call
// numbers of the architecture the tests are built for (<sys/syscall.h>), from
// /proc/<pid>/syscall, which the kernel writes in the calling process's own numbering.
#pragma once

#include <string>

enum class wait_kind {
    none,       // running, or in a call that is no wait for input or a child
    timed,      // waiting with a time-out, or for something other than the terminal (a pipe)
    untimed,    // reading the terminal, waiting for a child, or for input with no time-out
};

// The wait of a line of /proc/<pid>/syscall (or /proc/self/task/<tid>/syscall).
wait_kind wait_of(const std::string& syscall_line);

// A read's descriptor from such a line; -1 when it is no read.
long read_fd_of(const std::string& syscall_line);
// The time-out in milliseconds of a poll by a thread of this process (the
// time-out may be in its memory); -1 for none, or when it is no poll.
long own_poll_time_out_of(const std::string& syscall_line);

// Why the waits of processes cannot be told here (no /proc/<pid>/syscall, a
// numbering the build does not know); empty when they can. Found out once, by
// looking at a thread of the test itself while it reads a pipe and while it polls.
const std::string& waits_untold();

// Whether `pid` runs code of the architecture the tests are built for, so its
// system calls are numbered as they are here (a shell of the machine's own
// architecture may not be, in a 32-bit build on a 64-bit machine).
bool same_architecture(int pid);

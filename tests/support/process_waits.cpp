// Telling a process's wait from its current system call.
#include "process_waits.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

struct call {
    long nr = -1;
    std::vector<uint64_t> args;
};

// Accepts only a line that starts with a digit and then has six hex words. A line such as
// "running", or one starting "-1", gives false. Reading stops at six words, so any words after the
// arguments are never parsed.
bool parse(const std::string& line, call& c) {
    std::istringstream in(line);
    if (line.empty() || line[0] < '0' || line[0] > '9' || !(in >> c.nr)) return false;
    std::string word;
    while (c.args.size() < 6 && in >> word) c.args.push_back(std::strtoull(word.c_str(), nullptr, 16));
    // Fewer than six words, as in a cut-off line, is no call.
    return c.args.size() == 6;
}

// Gives an empty string when the file cannot be read, for example when the thread or process has
// gone.
std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A line that does not parse counts as none, so a process whose call cannot be read is never taken
// to be waiting.
wait_kind wait_of(const std::string& syscall_line) {
    call c;
    if (!parse(syscall_line, c)) return wait_kind::none;
    const auto& a = c.args;
    // The read of fd 0 is the terminal's; a read of anything else (a pipe) is a wait too.
    if (c.nr == SYS_read) return a[0] == 0 ? wait_kind::untimed : wait_kind::timed;
#ifdef SYS_poll
    // The third argument is poll's int time-out in milliseconds. Read as 32 bits, -1 stays
    // negative (untimed), however wide the word was written.
    if (c.nr == SYS_poll) return static_cast<int32_t>(a[2]) < 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_ppoll
    // The third argument points to a timespec; a null pointer means no time-out.
    if (c.nr == SYS_ppoll) return a[2] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_ppoll_time64
    if (c.nr == SYS_ppoll_time64) return a[2] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_select
    // The fifth argument points to the time-out; null means wait for ever.
    if (c.nr == SYS_select) return a[4] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS__newselect
    if (c.nr == SYS__newselect) return a[4] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_pselect6
    if (c.nr == SYS_pselect6) return a[4] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_pselect6_time64
    if (c.nr == SYS_pselect6_time64) return a[4] == 0 ? wait_kind::untimed : wait_kind::timed;
#endif
#ifdef SYS_wait4
    // A wait for a child has no time-out to look at.
    if (c.nr == SYS_wait4) return wait_kind::untimed;
#endif
#ifdef SYS_waitpid
    if (c.nr == SYS_waitpid) return wait_kind::untimed;
#endif
    if (c.nr == SYS_waitid) return wait_kind::untimed;
    return wait_kind::none;
}

long read_fd_of(const std::string& syscall_line) {
    call c;
    // Any call other than read gives -1, so 0 from here always means a read of fd 0.
    if (!parse(syscall_line, c) || c.nr != SYS_read) return -1;
    return static_cast<long>(c.args[0]);
}

long own_poll_time_out_of(const std::string& syscall_line) {
    call c;
    if (!parse(syscall_line, c)) return -1;
#ifdef SYS_poll
    // For example, poll(..., 60000) gives 60000.
    if (c.nr == SYS_poll) return static_cast<int32_t>(c.args[2]);
#endif
#ifdef SYS_ppoll
    // Where poll is ppoll underneath, the time-out is a timespec in the caller's
    // memory, which the thread that waits keeps while it waits.
    if (c.nr == SYS_ppoll) {
        // A null timespec is no time-out.
        if (c.args[2] == 0) return -1;
        // The address is only meaningful in this process's memory, hence "own". For example,
        // tv_sec 60 and tv_nsec 0 give 60000.
        const auto* t = reinterpret_cast<const timespec*>(static_cast<uintptr_t>(c.args[2]));
        return static_cast<long>(t->tv_sec * 1000 + t->tv_nsec / 1000000);
    }
#endif
    return -1;
}

const std::string& waits_untold() {
    // Worked out once on the first call and kept for all later calls; an empty result means waits
    // can be told.
    static const std::string why = [] {
        int fds[2];
        if (pipe(fds) != 0) return std::string("no pipe");
        // Zero until the reader has stored its thread id; seen looks at no file before then.
        std::atomic<long> tid{0};
        std::thread reader([&] {
            tid = static_cast<long>(syscall(SYS_gettid));
            char c;
            // Blocks until the first byte is written.
            if (read(fds[0], &c, 1) < 0) {
            }
            pollfd p{fds[0], POLLIN, 0};
            // The 60000 ms here is what the second check looks for. The second write ends this
            // poll, so join does not wait out the minute.
            poll(&p, 1, 60000);
        });
        std::string why_not;
        // Looks every 2 ms for up to 5 s. Gives an empty string once `holds` is true, else the
        // last line it read.
        auto seen = [&](const std::function<bool(const std::string&)>& holds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            std::string line;
            while (std::chrono::steady_clock::now() < end) {
                if (tid != 0) {
                    line = read_all("/proc/self/task/" + std::to_string(tid) + "/syscall");
                    if (holds(line)) return std::string();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return line;
        };
        // The pipe is not fd 0, so its read must show as a timed wait.
        std::string last = seen([&](const std::string& l) { return read_fd_of(l) == fds[0] && wait_of(l) == wait_kind::timed; });
        if (!last.empty()) why_not = "a read of a pipe does not show as one in /proc/<pid>/syscall (\"" + last + "\")";
        if (write(fds[1], "x", 1) != 1) why_not = "no pipe";
        // The poll is only checked once the read has shown as expected.
        if (why_not.empty()) {
            last = seen([](const std::string& l) { return own_poll_time_out_of(l) == 60000; });
            if (!last.empty()) why_not = "a poll with a time-out does not show as one in /proc/<pid>/syscall (\"" + last + "\")";
        }
        // Written whatever came before, so the reader leaves its poll and join returns.
        if (write(fds[1], "x", 1) != 1) why_not = "no pipe";
        reader.join();
        close(fds[0]);
        close(fds[1]);
        return why_not;
    }();
    return why;
}

bool same_architecture(int pid) {
    // The class (32 or 64 bits), the byte order and the machine of the ELF header.
    auto header = [](const std::string& exe) {
        std::ifstream in(exe, std::ios::binary);
        char h[20] = {};
        in.read(h, sizeof h);
        // A file shorter than 20 bytes, or one without the ELF magic, gives an empty string.
        if (in.gcount() != sizeof h || std::string(h, 4) != "\x7f" "ELF") return std::string();
        return std::string(h + 4, 2) + std::string(h + 18, 2);
    };
    static const std::string own = header("/proc/self/exe");
    // If either executable cannot be read, the answer is false.
    return !own.empty() && header("/proc/" + std::to_string(pid) + "/exe") == own;
}

// Ctrl-C's way out, run in a child on a terminal of its own: the status, what
// reaches the terminal, and the modes the terminal is left in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "score_store.h"
#include "signals.h"
#include "start.h"
#include "waits.h"
#include "held_table.h"
#include "scratch.h"
#include "shared_dir.h"
#include "syscall_steps.h"

namespace {

TEST(QuitOnSignal, TakesThePaddingOutOfTheTerminalsStrings) {
    const struct {
        const char* capability;
        const char* sent;
    } cases[] = {
        {"\033[m\017$<2>", "\033[m\017"},
        {"\033[24;1H$<5>", "\033[24;1H"},
        {"$<1.5*/>\033[?5l", "\033[?5l"},
        {"\033[?1049l\033[23;0;0t", "\033[?1049l\033[23;0;0t"},
        // Not padding: kept as they are.
        {"a$<>b", "a$<>b"},
        {"$<x>", "$<x>"},
        {"$<3", "$<3"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(without_padding(c.capability), c.sent) << c.capability;
    EXPECT_EQ(without_padding(nullptr), "");
}

struct quit_run {
    int status = -1;
    std::string output;  // everything the child wrote to its terminal after curses started
    struct termios modes_after {};
    struct termios modes_before {};
};

// Forks a child on a new pseudo-terminal of 24 rows and 80 columns, which
// installs the handler, starts curses on `term` (with the mouse on when asked)
// and interrupts itself.
quit_run interrupted_curses(const char* term, bool mouse) {
    quit_run run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return run;
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    tcgetattr(slave, &run.modes_before);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        install_quit_on_signal();
        setenv("TERM", term, 1);
        initscr();
        prepare_quit_strings();
        cbreak();
        noecho();
        keypad(stdscr, TRUE);
        if (mouse) {
            switch_mouse_on(ALL_MOUSE_EVENTS);
        }
        mvaddstr(3, 3, "playing");
        attron(A_REVERSE);
        refresh();
        // What came before is the start of curses; the way out follows the mark.
        if (write(1, "<mark>", 6) != 6) _exit(98);
        raise(SIGINT);
        _exit(99);
    }
    std::string all;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, static_cast<size_t>(n));
        if (all.find("Quit.") != std::string::npos && all.back() == '\n') break;
    }
    waitpid(pid, &run.status, 0);
    const size_t mark = all.find("<mark>");
    run.output = mark == std::string::npos ? all : all.substr(mark + 6);
    tcgetattr(slave, &run.modes_after);
    close(slave);
    close(master);
    return run;
}

TEST(QuitOnSignal, LeavesCursesWithTheTerminalsOwnStringsThenSaysQuitAndExitsWithTwo) {
    const struct {
        const char* term;
        bool mouse;
        std::vector<std::string> in_order;  // what the terminal receives, in this order
        const char* never;
    } cases[] = {
        {"xterm", false, {"\033[m", "\033[24;1H", "\033[?25h", "\033[?1l", "\033[?1049l", "Quit.\r\n"}, "\033[?1000l"},
        {"xterm", true, {"\033[?25h", "\033[?1006;1000l", "\033[?1049l", "Quit.\r\n"}, nullptr},
        {"screen", true, {"\033[?25h", "\033[?1000l", "\033[?1049l", "Quit.\r\n"}, nullptr},
        // No main screen to go back to, and padding in its strings: the cursor goes to the bottom row.
        {"vt100", false, {"\033[m\017", "\033[24;1H", "\033[?1l", "Quit.\r\n"}, "$<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.mouse ? " with the mouse" : ""));
        const quit_run run = interrupted_curses(c.term, c.mouse);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 2);
        size_t at = 0;
        for (const std::string& piece : c.in_order) {
            const size_t found = run.output.find(piece, at);
            EXPECT_NE(found, std::string::npos) << testing::PrintToString(piece) << " in "
                                                << testing::PrintToString(run.output);
            if (found != std::string::npos) at = found + piece.size();
        }
        EXPECT_TRUE(run.output.ends_with("Quit.\r\n")) << testing::PrintToString(run.output);
        if (c.never != nullptr) {
            EXPECT_EQ(run.output.find(c.never), std::string::npos) << c.never;
        }
        // The modes curses changed are back as the program found them.
        EXPECT_EQ(run.modes_after.c_lflag, run.modes_before.c_lflag);
        EXPECT_EQ(run.modes_after.c_iflag, run.modes_before.c_iflag);
        EXPECT_EQ(run.modes_after.c_oflag, run.modes_before.c_oflag);
        EXPECT_TRUE(run.modes_after.c_lflag & ICANON);
        EXPECT_TRUE(run.modes_after.c_lflag & ECHO);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `work` in a child with the handler installed, stopping it at the entry
// and the exit of every system call; at stop `interrupt_at` it is sent SIGINT,
// which it receives as soon as it runs on. Returns the number of stops (a run
// with fewer stops was never interrupted), and the child's wait status in
// `status`. The child's standard streams are `terminal` when given; only the
// stops for which `counted` holds count, when it is given.
int interrupted_at(int interrupt_at, const std::function<void()>& work, int* status, int terminal = -1,
                   const std::function<bool(pid_t)>& counted = nullptr) {
    const auto start = [terminal] {
        if (terminal >= 0) {
            for (int fd : {0, 1, 2}) dup2(terminal, fd);
        } else {
            // "Quit." is not the test's to print.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
        }
        install_quit_on_signal();
    };
    int stops = 0;
    step_syscalls(start, work,
                  [&](pid_t pid) {
                      if (counted && !counted(pid)) return true;
                      if (stops++ == interrupt_at) kill(pid, SIGINT);
                      return true;
                  },
                  status);
    return stops;
}

// Ctrl-C at any system call of a start, from curses taking the screen to the
// mouse reports switched on: whatever the terminal was switched to, it is
// switched back, and its modes are as they were.
TEST(QuitOnSignal, CtrlCWhileTheProgramStartsSwitchesBackWhatTheStartSwitched) {
    const struct {
        const char* what;
        std::string on, off;
    } switches[] = {
        {"curses' screen", "\033[?1049h", "\033[?1049l"},
        {"the mouse reports", "\033[?1006;1000h", "\033[?1006;1000l"},
    };
    int interrupted = 0;
    std::vector<int> switched_on(std::size(switches), 0);
    // Right after each write to the terminal has been made: the moment a
    // switch has reached the terminal. (A start makes more or fewer other
    // calls from one run to the next; its writes are the same.)
    const auto after_a_write = [last_entry_wrote = false](pid_t pid) mutable {
        __ptrace_syscall_info info {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            last_entry_wrote = info.entry.nr == SYS_write && info.entry.args[0] == STDOUT_FILENO;
            return false;
        }
        return info.op == PTRACE_SYSCALL_INFO_EXIT && last_entry_wrote;
    };
    for (int k = 0;; ++k) {
        SCOPED_TRACE(k);
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_TRUE(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 80;
        ioctl(slave, TIOCSWINSZ, &size);
        struct termios before {};
        tcgetattr(slave, &before);
        int status = 0;
        const int steps = interrupted_at(
            k,
            [] {
                setenv("TERM", "xterm", 1);
                start_curses();
                switch_mouse_on(ALL_MOUSE_EVENTS);
            },
            &status, slave, after_a_write);
        std::string output;
        char buf[4096];
        for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            output.append(buf, static_cast<size_t>(n));
        }
        struct termios after {};
        tcgetattr(slave, &after);
        close(slave);
        close(master);
        if (steps <= k) break;
        ++interrupted;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_TRUE(output.ends_with("Quit.\r\n")) << testing::PrintToString(output);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        for (size_t i = 0; i < std::size(switches); ++i) {
            const size_t on = output.rfind(switches[i].on);
            if (on == std::string::npos) continue;
            ++switched_on[i];
            EXPECT_NE(output.find(switches[i].off, on), std::string::npos)
                << switches[i].what << " left on: " << testing::PrintToString(output);
        }
    }
    EXPECT_GT(interrupted, 1);
    for (size_t i = 0; i < std::size(switches); ++i) EXPECT_GT(switched_on[i], 0) << switches[i].what;
}

// A table whose new version is shorter, so that a copy in place passes through
// a table that is neither.
const std::string five_before = "ann : 500\nbob : 400\ncid : 300\ndee : 200\nzacharias_the_long_named : 100\n";
const std::string five_after = "alice : 600\nann : 500\nbob : 400\ncid : 300\ndee : 200\n";

// Ctrl-C at any system call of a merge, on both roads a merge takes: every
// reader sees the old table or the new one, never a torn one, and the next
// merge leaves that on disk and no file of the interrupted one behind. The new one only when the merge had
// finished: the result is then in, and the interrupted game says "Quit." all the same.
TEST(QuitOnSignal, AMergeInterruptedAtAnyStepLeavesTheOldTableOrTheNewAndNothingBehind) {
    const std::string dir = scratch::make("km-interrupted"), table = dir + "/table";
    ASSERT_FALSE(dir.empty());
    setenv("KM_PLAYER", "alice", 1);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "the shared table, rewritten in place" : "a table of one's own, replaced whole");
        const auto merge = [&](int64_t score) {
            if (shared) {
                release_shared_table();
                hold_in(dir.c_str(), "table");
                save_in(dir.c_str(), "table", score, 5);
            } else {
                merge_score(table.c_str(), score, 5);
            }
        };
        const auto reset = [&] {
            for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
            std::ofstream(table) << five_before;
        };
        reset();
        int status = 0;
        const int steps = interrupted_at(-1, [&] { merge(600); }, &status);
        ASSERT_GT(steps, 10);
        ASSERT_EQ(read_file(table), five_after);
        int recorded = 0;
        int interrupted = 0;
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE(k);
            reset();
            // A merge after the first makes fewer calls: what the first looked up once is known.
            // Nor can the end of the child itself be interrupted.
            if (interrupted_at(k, [&] { merge(600); }, &status) <= k + 1) break;
            ++interrupted;
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 2);
            // As every reader sees it: a copy in place cut short is finished from its journal.
            std::vector<score_entry> entries;
            struct stat st;
            ASSERT_TRUE(read_whole_table(table.c_str(), 10, entries, &st));
            std::string shown;
            for (const score_entry& e : entries) shown += std::string(e.name) + " : " + std::to_string(e.score) + "\n";
            EXPECT_TRUE(shown == five_before || shown == five_after) << shown;
            recorded += shown == five_after;
            // The next game's merge; its score enters nowhere.
            merge(1);
            const std::string after = read_file(table);
            EXPECT_TRUE(after == five_before || after == five_after) << after;
            for (const auto& e : std::filesystem::directory_iterator(dir)) {
                const std::string name = e.path().filename();
                // The shared table's files of waiting results stay, as its journal does.
                EXPECT_TRUE(name == "table" || name == "table.lock" || name == "table.journal" ||
                            name == "table.pending" || name == "table.pending2")
                    << name;
            }
        }
        // Interrupted before its end, the merge was not always finished, and after its end always.
        EXPECT_GT(interrupted, 10);
        EXPECT_GT(recorded, 0);
        EXPECT_LT(recorded, interrupted);
        printf("[ figures ] %s: interrupted at each of %d steps, the new table was in for %d of them\n",
               shared ? "in place" : "replaced whole", interrupted, recorded);
    }
    release_shared_table();
    if (score_stream != nullptr) {
        fclose(score_stream);
        score_stream = nullptr;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

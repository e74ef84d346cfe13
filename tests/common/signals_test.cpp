// Ctrl-C's way out, run in a child on a terminal of its own: the status, what
// reaches the terminal, and the modes the terminal is left in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "signals.h"
#include "terminal.h"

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
            mousemask(ALL_MOUSE_EVENTS, nullptr);
            quit_switches_mouse_off();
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

}  // namespace

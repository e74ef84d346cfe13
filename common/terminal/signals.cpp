// Ctrl-C at any moment: the terminal put back with calls safe in a signal handler, "Quit.", the signal's status.
#include "signals.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The terminal's modes as the program found them, and the descriptor they were
// read from: the one curses changes them through (standard output, else
// standard error), or standard input when neither is a terminal.
int terminal_fd = -1;
struct termios found_modes;

// The handler cannot ask curses or the terminal description for anything: the
// strings are made beforehand, into one buffer while it may be reading the other.
struct reset_strings {
    char bytes[2048];
    size_t length;
};
reset_strings strings[2];
volatile sig_atomic_t ready_strings = -1;

volatile sig_atomic_t open_line = 0;
bool mouse_on = false;
std::string owed;

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t written = write(fd, p, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        p += written;
        n -= static_cast<size_t>(written);
    }
}

const char* capability(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// What curses sends to switch the mouse reports off: the description's own
// string when it has one, else the reports its mouse key names.
std::string mouse_off() {
    const char* own = capability("XM");
    if (own != nullptr) return without_padding(tiparm(own, 0));
    const char* key = capability("kmous");
    if (key == nullptr) return "";
    return strstr(key, "[<") != nullptr ? "\033[?1006;1000l" : "\033[?1000l";
}

}  // namespace

std::string without_padding(const char* cap) {
    std::string out;
    if (cap == nullptr) return out;
    for (const char* p = cap; *p != '\0';) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            bool digits = false;
            for (; (*q >= '0' && *q <= '9') || *q == '.'; ++q) digits = digits || *q != '.';
            while (*q == '*' || *q == '/') ++q;
            if (digits && *q == '>') {
                p = q + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

void install_quit_on_signal() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
        if (isatty(fd) && tcgetattr(fd, &found_modes) == 0) {
            terminal_fd = fd;
            break;
        }
    }
    struct sigaction act {};
    act.sa_handler = quit_on_signal;
    // Nothing else runs in the middle of the way out: curses' own handlers for
    // a stop or a resize would draw on a terminal being handed back.
    sigfillset(&act.sa_mask);
    sigaction(SIGINT, &act, nullptr);
    // A parent may have left SIGINT blocked; Ctrl-C must still end the program.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

void prepare_quit_strings() {
    // The order curses leaves in: attributes and colours, the cursor to the
    // bottom row and shown, keypad and mouse off, then the main screen, which
    // comes back with its own cursor where the program found it.
    std::string s = without_padding(capability("sgr0"));
    s += without_padding(capability("op"));
    if (const char* cup = capability("cup"); cup != nullptr && LINES > 0) s += without_padding(tiparm(cup, LINES - 1, 0));
    s += without_padding(capability("cnorm"));
    s += without_padding(capability("rmkx"));
    if (mouse_on) s += mouse_off();
    s += without_padding(capability("rmcup"));
    s += owed;
    const int next = ready_strings == 0 ? 1 : 0;
    reset_strings& r = strings[next];
    // A description with strings this long is broken; its modes are still put back.
    r.length = s.size() <= sizeof r.bytes ? s.size() : 0;
    memcpy(r.bytes, s.data(), r.length);
    // The buffer is whole before the handler may take it, whatever the compiler reorders.
    std::atomic_signal_fence(std::memory_order_release);
    ready_strings = next;
}

void switch_mouse_on(unsigned long events) {
    // The way out first: curses sends the switch at once.
    mouse_on = true;
    prepare_quit_strings();
    mousemask(static_cast<mmask_t>(events), nullptr);
}

void quit_writes_too(const std::string& bytes) {
    owed = bytes;
    // Before curses has started, the terminal's own strings are none yet.
    prepare_quit_strings();
}

void quit_line_open(bool open) { open_line = open ? 1 : 0; }

void quit_on_signal(int signo) {
    // The modes first, so that the newlines below come out as the shell's do.
    if (terminal_fd >= 0) tcsetattr(terminal_fd, TCSANOW, &found_modes);
    const int ready = ready_strings;
    std::atomic_signal_fence(std::memory_order_acquire);
    if (ready >= 0) write_all(STDOUT_FILENO, strings[ready].bytes, strings[ready].length);
    if (open_line) write_all(STDOUT_FILENO, "\n", 1);
    write_all(STDOUT_FILENO, "Quit.\n", 6);
    _exit(signo);
}

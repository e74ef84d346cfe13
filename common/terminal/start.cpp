// Start-up and the ways out every program shares.
#include "start.h"

#include <curses.h>
#include <term.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The argument message has no newline of its own, and leaving curses puts the
// cursor back at the start of its line: whatever comes next would cover it.
bool argument_line_open = false;

void end_argument_line() {
    if (!argument_line_open) return;
    argument_line_open = false;
    quit_line_open(false);
    putchar('\n');
    fflush(stdout);
}

[[noreturn]] void leave_saying_quit(int status) {
    endwin();
    end_argument_line();
    puts("Quit.");
    exit(status);
}

// A terminal that cannot place the cursor (TERM=dumb, a printing terminal)
// would get every screen as a stream of text, unplayable and with no word
// why. It is told so, before curses takes the screen, the way curses tells an
// unknown terminal: a line on standard error and status 1. An unknown or
// unreadable description is left to initscr, which says so itself.
void refuse_terminal_without_cursor_moves() {
    int error = 0;
    if (setupterm(nullptr, fileno(stdout), &error) != OK) return;
    const char* move = tigetstr("cup");
    const bool placeable = move != nullptr && move != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    cur_term = nullptr;
    if (placeable) return;
    end_argument_line();
    const char* term = getenv("TERM");
    fprintf(stderr, "Error opening terminal: %s cannot place the cursor.\n",
            term != nullptr && *term != '\0' ? term : "this terminal");
    exit(1);
}

}  // namespace

void refuse_arguments(int argc) {
    if (argc <= 1) return;
    fputs("This game doesn't take arguments", stdout);
    // Out before curses takes the screen.
    fflush(stdout);
    argument_line_open = true;
    quit_line_open(true);
    // Every way out after endwin: a plain return from main or exit() (the
    // prompt of the shell would cover the message too), "Quit." below.
    atexit(end_argument_line);
}

void quit_program() { leave_saying_quit(0); }

bool colours_wanted() {
    const char* no_color = getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') return false;
    return has_colors();
}

bool start_curses() {
    // Without the locale, line-drawing characters come out as letters in UTF-8 terminals.
    setlocale(LC_ALL, "");
    refuse_terminal_without_cursor_moves();
    initscr();
    prepare_quit_strings();
    noecho();
    cbreak();
    keypad(stdscr, TRUE);
    // ESC quits or ends a game, so it must count only when nothing follows it:
    // a second of waiting feels broken, and 50 ms still hold a sequence
    // together over a remote link.
    set_escdelay(50);
    srandom(static_cast<unsigned>(time(nullptr) % 4294967295));
    bool colours = colours_wanted();
    curs_set(0);
    return colours;
}

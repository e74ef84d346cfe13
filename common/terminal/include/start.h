// The start every program shares, and its ways out: the argument message,
// curses in its play modes, the clock seed, the colours. (Ctrl-C: signals.h.)
#pragma once

#include "signals.h"

// Programs that take no arguments say so, without a newline, and run as usual.
// The line is ended once curses has been left, before anything else is written.
void refuse_arguments(int argc);

// The quit key's way out: leaves curses, prints "Quit." and exits with status 0.
[[noreturn]] void quit_program();

// The common start (after install_quit_on_signal): locale, curses in cbreak/noecho/keypad
// mode (blocking reads), a short ESC delay, the clock seed and the hidden
// cursor. Returns whether the program should set up its colours (the terminal
// has them and NO_COLOR is unset or empty). It opens no file: a game that
// keeps scores calls start_shared_scores before it.
bool start_curses();

// True when the terminal has colours and NO_COLOR does not ask for none.
bool colours_wanted();

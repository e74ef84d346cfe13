// The input modes of the standard screen. Curses cannot be asked which one
// holds (half-delay outranks the others), so every change goes through the
// guard below, which knows the mode it leaves and puts it back.
#pragma once

#include <curses.h>

enum class input_mode {
    blocking,  // plain cbreak reads: the mode curses starts in
    paced,     // half-delay reads of a tenth of a second, the pace of a tick
    instant,   // reads that return at once, for a game that paces itself with sleeps
};

// Holds `mode` for as long as it lives, then puts back the mode before it.
class input_mode_scope {
public:
    explicit input_mode_scope(input_mode mode);
    ~input_mode_scope();
    input_mode_scope(const input_mode_scope&) = delete;
    input_mode_scope& operator=(const input_mode_scope&) = delete;

private:
    input_mode before_;
};

// The mode that holds now.
input_mode current_input_mode();

// One read of `w` that waits at most `wait_ms` whatever the mode: half-delay
// is left for it and entered again, and the window keeps its own delay.
int read_within(WINDOW* w, int wait_ms);

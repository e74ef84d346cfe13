// The one source of keys: every read of a key goes through read_key.
#pragma once

#include <curses.h>

#include <functional>

using redraw_fn = std::function<void()>;

// Repaints the screen as it stands, after the terminal changed size.
void repaint();

// One key from `w`. A resize is not a key: it is handed to `redraw` (or
// repaint) and the read goes on, so waits, questions and throttles never see it.
// ESC (27) comes back only when nothing followed it within the ESC delay; an
// Alt key or an escape sequence that curses does not know is read whole and
// dropped, and the read goes on; so is a mouse report, unless the program
// takes the reports (take_mouse_reports). A read that shows the terminal is
// gone ends the program (leave_lost_terminal).
int read_key(WINDOW* w, const redraw_fn& redraw = nullptr);

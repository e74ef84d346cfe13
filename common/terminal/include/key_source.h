// The one source of keys: every read of a key goes through read_key.
#pragma once

#include <curses.h>

#include <functional>
#include <string_view>

using redraw_fn = std::function<void()>;

// Repaints the screen as it stands, after the terminal changed size.
void repaint();

// The key an escape sequence stands for as the common terminals send it,
// whatever the terminal description says: arrows and Home/End in both cursor
// modes (ESC [ A and ESC O A, ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~ ...), the
// keypad in application mode (ESC O p to ESC O y the digits, ESC O M Enter,
// ESC O j to ESC O o and ESC O X its signs), F1 to F4 in their three forms
// (ESC O P, ESC [ 1 1 ~, ESC [ [ A). ERR for any other sequence.
int key_of_sequence(std::string_view seq);

// One key from `w`. A resize is not a key: it is handed to `redraw` (or
// repaint) and the read goes on, so waits, questions and throttles never see it.
// Every form of a key comes back as one code: Enter (CR, LF, the keypad's) as
// '\n', a keypad digit or sign as its character, an arrow or Home/End as the
// curses key, whichever mode the terminal is in and whether or not its
// description knows the sequence (see key_of_sequence).
// ESC (27) comes back only when nothing followed it within the ESC delay; an
// Alt key or an escape sequence that curses does not know is read whole and
// dropped, and the read goes on; so is a mouse report, unless the program
// takes the reports (take_mouse_reports). A read that shows the terminal is
// gone ends the program (leave_lost_terminal).
int read_key(WINDOW* w, const redraw_fn& redraw = nullptr);

// Ctrl-C: the one way out that can come at any moment, start-up, play, a merge or a wait.
#pragma once

#include <string>

// The first thing every program does, before it opens or locks anything: keeps
// the terminal's modes as the program found them and makes SIGINT end the
// program through quit_on_signal, also when it was started with SIGINT blocked.
void install_quit_on_signal();

// Once curses has started: keeps, ready to write, the strings with which the
// terminal leaves curses (attributes and colours reset, cursor shown at the
// bottom row, keypad off, the main screen back), as quit_on_signal can make
// none of them itself. Again after the screen changed size, so that the cursor
// goes to the new bottom row.
void prepare_quit_strings();

// Switches the mouse reports on (mousemask), with quit_on_signal switching
// them off again from before the first report can come.
void switch_mouse_on(unsigned long events);

// Bytes a program owes the terminal on every way out, written last by
// quit_on_signal too (the window title given back).
void quit_writes_too(const std::string& bytes);

// Whether a line on standard output was left open before curses took the
// screen, for "Quit." to start a line of its own.
void quit_line_open(bool open);

// SIGINT: puts the terminal back as it was found, writes "Quit." and ends the
// program at once with the signal number as its status. It only makes calls
// that are safe in a signal handler: whatever the program was doing (a merge
// half done, a lock held, memory being handed out) is left to the kernel to
// close, so a result is recorded only when its merge had finished.
void quit_on_signal(int signo);

// A terminal description's string as the terminal must receive it: the
// padding (a delay such as "$<5>" or "$<2*/>") taken out.
std::string without_padding(const char* capability);

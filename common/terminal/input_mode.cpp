// The input modes of the standard screen, each entered in one place.
#include "input_mode.h"

namespace {

input_mode current = input_mode::blocking;

void enter(input_mode mode) {
    switch (mode) {
    case input_mode::blocking:
        // nocbreak first: cbreak alone does not leave half-delay.
        nocbreak();
        cbreak();
        nodelay(stdscr, FALSE);
        break;
    case input_mode::paced:
        halfdelay(1);
        nodelay(stdscr, FALSE);
        break;
    case input_mode::instant:
        nocbreak();
        cbreak();
        nodelay(stdscr, TRUE);
        break;
    }
    current = mode;
}

}  // namespace

input_mode_scope::input_mode_scope(input_mode mode) : before_(current) { enter(mode); }

input_mode_scope::~input_mode_scope() { enter(before_); }

input_mode current_input_mode() { return current; }

int read_within(WINDOW* w, int wait_ms) {
    const bool paced = current == input_mode::paced;
    if (paced) cbreak();
    const int delay = wgetdelay(w);
    wtimeout(w, wait_ms);
    const int key = wgetch(w);
    wtimeout(w, delay);
    if (paced) halfdelay(1);
    return key;
}

// ropeheave's keys and their meanings.
#include "input.h"

#include <curses.h>

namespace ropeheave {

// Only 'A' to 'Z' become small letters ('Q' gives 'q'); ERR, function keys and every other code
// pass through unchanged.
int typed_character(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

key_action meaning_of(int key) {
    if (key == ERR) return key_action::none;
    // Lowering here lets 'Q' quit even when the raw key is passed in.
    if (typed_character(key) == 'q') return key_action::quit;
    if (key == KEY_F(1) || key == '?') return key_action::help;
    return key_action::type;
}

}  // namespace ropeheave

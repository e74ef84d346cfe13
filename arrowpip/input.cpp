// arrowpip's keys and their meanings.
#include "input.h"

#include <curses.h>

namespace arrowpip {

key_action meaning_of(int key) {
    // ERR is curses' no-key result, so it is checked before the help keys.
    if (key == ERR) return key_action::none;
    if (key == KEY_F(1) || key == '?') return key_action::help;
    return key_action::play;
}

play_key play_key_of(int key) {
    // 27 is ASCII ESC; it ends the game, and typed stays 0.
    if (key == 27) return {.ends_game = true};
    return {.typed = key};
}

}  // namespace arrowpip

// voltrider's keys and their meanings.
#include "input.h"

#include <curses.h>

#include "key_meanings.h"

namespace voltrider {

key_meaning meaning_of(int key) {
    const uint8_t dir = direction_of_key(
        key, directions_as<uint8_t>{.none = DIR_NONE, .up = DIR_UP, .down = DIR_DOWN, .left = DIR_LEFT, .right = DIR_RIGHT});
    if (dir != DIR_NONE) return {key_action::steer, dir};
    // A lone ESC: read_key drops Alt keys and unknown sequences.
    if (is_quit_key(key)) return {key_action::quit};
    switch (key) {
    case '?':
    case KEY_F(1):
        return {key_action::controls_help};
    case '!':
    case KEY_F(2):
        return {key_action::gameplay_help};
    case 'e':
    case 'E':  // Caps Lock on, like every letter of the game
        return {key_action::stop_flashing};
    default:
        return {};
    }
}

}  // namespace voltrider

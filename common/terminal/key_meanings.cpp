// Shared key meanings and the throttle.
#include "key_meanings.h"

#include <curses.h>
#include <unistd.h>

bool is_move_key(int key) { return key == 's' || key == 'w' || key == KEY_UP || key == KEY_DOWN; }

// The table is searched from the start and returns the first match. Any other key, ERR included,
// gives none.
key_direction direction_of_key(int key) {
    using enum key_direction;
    static constexpr struct {
        int key;
        key_direction dir;
    } table[] = {
        {'k', up},   {'w', up},   {KEY_UP, up},       {'j', down},  {'s', down},  {KEY_DOWN, down},
        {'h', left}, {'a', left}, {KEY_LEFT, left}, {'l', right}, {'d', right}, {KEY_RIGHT, right},
        // With Caps Lock on.
        {'K', up},   {'W', up},   {'J', down},      {'S', down},  {'H', left},  {'A', left},
        {'L', right}, {'D', right},
    };
    for (const auto& entry : table)
        if (entry.key == key) return entry.dir;
    return none;
}

void throttle_key(int key, throttle_order order) {
    // An ERR read costs no sleep, so a poll in instant or paced mode that found no key is not
    // slowed down.
    if (key == ERR) return;
    if (order == throttle_order::discard_then_sleep) flushinp();
    // 100000 microseconds is the tenth of a second each throttled key costs.
    usleep(100000);
    if (order == throttle_order::sleep_then_discard) flushinp();
}

void throttle_repeat(int key, int previous_key) {
    // For example, 'j' after 'j' sleeps, but 'k' after 'j' does not.
    if (key == previous_key) throttle_key(key);
}

// 27 is ESC, which read_key hands back only when nothing followed it.
bool is_quit_key(int key) { return key == 'q' || key == 'Q' || key == 27; }

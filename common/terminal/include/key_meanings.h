// Keys turned into the meanings several games share, and the throttle that
// keeps a held key from speeding a game up.
#pragma once

// 's', 'w' and the up and down arrows: keys of play that the play-again
// questions and the trophy pages pass over.
bool is_move_key(int key);

// The direction keys every game that steers or moves a cursor shares: hjkl,
// wasd (in either case: Caps Lock must not stop a game) and the arrows. A game turns these into its own directions and gives
// meanings of its own to the keys left over.
enum class key_direction { none, up, down, left, right };
key_direction direction_of_key(int key);

// A game's own value for each direction, and `none` for every other key.
template <class T>
struct directions_as {
    T none, up, down, left, right;
};

template <class T>
T direction_of_key(int key, const directions_as<T>& as) {
    switch (direction_of_key(key)) {
    case key_direction::up:
        return as.up;
    case key_direction::down:
        return as.down;
    case key_direction::left:
        return as.left;
    case key_direction::right:
        return as.right;
    case key_direction::none:
        break;
    }
    return as.none;
}

// Holding a key down must not speed a game up. Each throttled key costs a
// tenth of a second, and the keys queued behind it are dropped. Sleeping first
// also drops what was typed during the sleep; discarding first keeps it for
// the next read.
enum class throttle_order { sleep_then_discard, discard_then_sleep };

// Every key read (not ERR) is throttled.
void throttle_key(int key, throttle_order order = throttle_order::sleep_then_discard);

// Only a key that repeats the previous tick's, as a held key's auto-repeat does.
void throttle_repeat(int key, int previous_key);

// The quit key of the programs that quit at once: 'q' in either case, or a lone ESC.
bool is_quit_key(int key);

// ropeheave's keys: each raw key code is turned into its meaning here, once.
#pragma once

namespace ropeheave {

// What a key read in a tick means; the raw key codes stop here.
enum class key_action {
    none,  // no key came
    type,  // a character for the race: it may match the queue, 'h' switches to the home row
    quit,  // 'q' ends the game (or 'Q')
    help,  // F1 or '?'
};
key_action meaning_of(int key);

// The character a key types in the race. No character of the race is a
// capital, so a capital can only come from Caps Lock: it stands for its small
// letter, and a player with Caps Lock on races, switches to the home row and
// quits as with it off.
int typed_character(int key);

}  // namespace ropeheave

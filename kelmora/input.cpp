// The menu's keys turned into meanings; the screens act on the meanings only.
#include "input.h"

#include <curses.h>

#include "key_meanings.h"

namespace kelmora {

list_move list_key(int key) {
    if (is_quit_key(key)) return list_move::leave;
    switch (key) {
    case KEY_UP:
    case 'w':
    case 'W':
        return list_move::up;
    case KEY_DOWN:
    case 's':
    case 'S':
        return list_move::down;
    // Every form of Enter (CR, LF, the keypad's) reaches here as a newline.
    case '\n':
        return list_move::choose;
    default:
        return list_move::none;
    }
}

name_edit name_key(int key) {
    if (key == '\n') return name_edit::take;
    // DEL too: many terminals send it for the backspace key whatever their description says.
    if (key == 8 || key == KEY_BACKSPACE || key == 127) return name_edit::erase;
    if (name_char(key)) return name_edit::type;
    return name_edit::none;
}

const char* name_hint(const name_entry& name, name_edit edit) {
    switch (edit) {
    case name_edit::none:
        return "Only letters a-z and digits 0-9";
    case name_edit::type:
        return name.length >= typed_name_max ? "At most 25 characters" : nullptr;
    case name_edit::take:
        return name_ready(name) ? nullptr : "Type a name first";
    case name_edit::erase:
        return nullptr;
    }
    return nullptr;
}

}  // namespace kelmora

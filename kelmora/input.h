// What the menu's keys mean, screen by screen: the one place that knows key codes.
#pragma once

#include "rules.h"

namespace kelmora {

// A list (the main menu, the help page, the browser's list of tables).
list_move list_key(int key);

// The name-entry screen.
name_edit name_key(int key);

// What the name entry says when it drops a key: what it accepts, or why the
// key does nothing (a full name, Enter before any name); null when the key
// is taken. With Caps Lock on every letter is dropped, and a player must not
// be left typing into a field that silently ignores him.
const char* name_hint(const name_entry& name, name_edit edit);

}  // namespace kelmora

// Where the menu finds a program the shell could not: beside the menu itself, and nowhere else.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelmora {

// The menu's own executable, as the kernel knows the file it started (where
// the system keeps no such record, as its name and the command path tell);
// empty when that cannot be told.
std::string own_executable();

enum class beside { found, missing, unsafe };

struct program_place {
    beside what = beside::missing;
    std::string path;  // the program's absolute path when found
};

// Program `name` in `folder`: found when it is an executable regular file (no
// link) there; unsafe when it is there but someone the player does not
// already trust could change it or the folder: only root, the player, and
// `menu_owner` (who can change the menu itself) may write either.
program_place program_beside(const std::string& folder, const std::string& name, uid_t menu_owner);

// The same beside the menu's own executable.
program_place program_beside_menu(const std::string& name);

// The command path `path` without its empty and relative entries, where the
// shell would look in whatever folder the menu was started from; the
// system's default path when no entry is left.
std::string absolute_search_path(const std::string& path);

// `text` as one word the shell takes literally, whatever it holds.
std::string shell_quoted(const std::string& text);

}  // namespace kelmora

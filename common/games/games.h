// The suite's games and their score tables, from the one list in cmake/games.cmake.
#pragma once

#include <cstdint>
#include <string_view>

// The page a game's table is shown on after play.
enum class table_layout : uint8_t { none, framed, printed };

struct game_entry {
    const char* name;
    const char* table;          // the score table's file name; null for a game that keeps none
    int8_t table_size;          // its number of entries; 0 without one
    table_layout layout;        // the page it is shown on; none without one
    const char* menu_before;    // the main-menu entry it is listed before ("": at the end); null: not listed
    const char* scores_before;  // the score-file entry its table is listed before ("": at the end)
};

#include "suite_games.inc"

// The game of that name; null for a program that is not one of the suite's games.
constexpr const game_entry* game_named(std::string_view name) {
    for (const game_entry& g : suite_games)
        if (name == g.name) return &g;
    return nullptr;
}

// One of the suite's programs: a game of the list, or the menu.
constexpr bool is_suite_program(std::string_view name) {
    for (const game_entry& g : suite_games)
        if (name == g.name) return true;
    return name == suite_menu;
}

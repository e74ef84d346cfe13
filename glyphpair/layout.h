// Where the board stands on the screen: the drawing puts the tiles there and
// the mouse is mapped back onto them from there, so both read it here.
#pragma once

#include "rules.h"

namespace glyphpair {

// Where the game draws the box; the tiles sit one row and column inside it.
constexpr int board_top = 3;
constexpr int board_left = 0;

// The tile drawn at screen cell (y, x), or no_tile off the grid.
constexpr tile_pos tile_at(int y, int x) {
    const int row = y - (board_top + 1);
    const int col = x - (board_left + 1);
    if (row < 0 || row >= board_rows || col < 0 || col >= board_cols) return no_tile;
    return {static_cast<int8_t>(row), static_cast<int8_t>(col)};
}

}  // namespace glyphpair

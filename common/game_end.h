// The end of play every game shares: for a game that keeps scores, the score
// saved and the table shown; then the question whether to play again, its
// place on the screen and its answer.
#pragma once

#include <curses.h>

#include "key_meanings.h"
#include "key_source.h"
#include "score_screen.h"

struct game_end {
    // The game's table; null for a game that keeps no scores.
    const char* file_name = nullptr;
    // Layout, attributes, failure text and the score; `shown` is the table's size.
    score_screen screen;
    // A game without a table: the page the question stands on, drawn first
    // and again after a resize.
    redraw_fn draw_page;
    const char* question = "";
    attr_t question_attr = 0;
    // Where the question belongs: at `question_at` on a framed table's page and
    // in a game without a table; on a printed table's page `rows_below_table`
    // rows under the table's end, at column 0 (at the end itself for none).
    page_end question_at{0, 0};
    int rows_below_table = 0;
    // Keys the question reads past; null for none.
    bool (*passed_over)(int key) = is_move_key;
};

// The end of play of the game of that name (cmake/games.cmake): its table and
// the table's size, or none. Every other field is left to the game.
game_end end_of_game(const char* program);

// Where a line goes: where it belongs, or on the last row of a terminal too
// short for that; a line of `width` columns that would run off the right edge
// of a terminal `cols` wide starts further left, at column 0 at the least. A
// question nobody can see would leave the game waiting for an answer.
struct question_spot {
    page_end at;
    bool moved;  // onto the last row or to the left, where the page may have drawn
};
question_spot line_on_screen(page_end wanted, int lines, int width = 0, int cols = 0);

// Where the question goes, after a table ending at `table` (ignored without
// one): where it belongs, or on the last row, as far left as it must be to
// show whole, when that is off the screen.
question_spot question_place(const game_end& end, page_end table, int lines, int cols);

// 'n', 'N', 'q' and 'Q' decline another game: a 'Q' typed with Caps Lock on
// must not start one.
bool declines_another_game(int key);

// Saves the score and shows the table (a game with one), then asks; true
// when the player wants another game.
bool end_game(const game_end& end);

// The end of play every game shares: for a game that keeps scores, the score
// saved and the table shown; then the question whether to play again, its
// place on the screen and its answer.
#pragma once

#include <curses.h>

#include "games.h"
#include "key_meanings.h"
#include "key_source.h"
#include "score_screen.h"
#include "this_program.h"

struct game_end {
    // The game's table; null for a game that keeps no scores.
    const char* file_name = nullptr;
    // Layout, attributes, failure text and the score; the table's size and layout come with the table.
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

// The end of play of a game of the list (cmake/games.cmake): its table, the
// table's size and the layout it is shown in; none for a null game or one
// without a table. Every other field is left to the game.
game_end end_of_game(const game_entry* game);

// The end of play of this program, by the name the build gave it.
inline game_end end_of_game() { return end_of_game(game_named(this_program)); }

// Where the question goes, after a table ending at `table` (ignored without
// one): by key_line_place (draw.h), the rule of every line that asks for a key.
question_spot question_place(const game_end& end, page_end table, int lines, int cols);

// 'n', 'N', 'q' and 'Q' decline another game: a 'Q' typed with Caps Lock on
// must not start one.
bool declines_another_game(int key);

// Saves the score and shows the table (a game with one), then asks; true
// when the player wants another game.
bool end_game(const game_end& end);

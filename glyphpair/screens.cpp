// Drawing of the pairs board, the help pages and the end screen.
#include "screens.h"

#include "draw.h"
#include "game_end.h"
#include "help_page.h"
#include "input.h"
#include "waits.h"

namespace glyphpair {

// Every entry is plain until init_glyph_colors runs; main calls it before the first deal, and each
// game's deal reads this array, giving pair a the entry a mod 6.
attr_t glyph_colors[colour_count] = {A_NORMAL, A_NORMAL, A_NORMAL, A_NORMAL, A_NORMAL, A_NORMAL};

void init_glyph_colors(bool colours) {
    // Reset first, so a call with `colours` false also clears any pairs set by an earlier call.
    for (attr_t& a : glyph_colors) a = A_NORMAL;
    if (!colours) return;
    static const short foregrounds[colour_count] = {COLOR_YELLOW, COLOR_GREEN,   COLOR_BLUE,
                                                    COLOR_CYAN,   COLOR_MAGENTA, COLOR_RED};
    start_color();
    use_default_colors();
    // Colour pair numbers start at 1 (pair 0 is the terminal's default); the -1 background keeps
    // the terminal's own background, which use_default_colors allows.
    for (int i = 0; i < colour_count; ++i) {
        init_pair(static_cast<short>(i + 1), foregrounds[i], -1);
        glyph_colors[i] = COLOR_PAIR(i + 1);
    }
}

// "glyph" in three rows, then "pair" between dots, the face of a hidden tile.
const char* const title_banner[3] = {
    " _ |   _ |_",
    "(_||\\/|_)| |",
    " _| / |  ..pair..",
};

void draw_title_banner(int row, int col) {
    for (int i = 0; i < 3; ++i) put(row + i, col, title_banner[i]);
}

// Eight rows and sixteen columns of tiles plus a border on each side: with board_top 3 the box
// covers rows 3 to 12 and the tiles rows 4 to 11.
void draw_tile_box(int row, int col) { draw_box(row, col, row + 9, col + 17); }

void draw_board(const board& b, int row, int col) {
    draw_tile_box(row, col);
    const attr_t cursor = inverse_attr();
    for (int i = 0; i < board_rows; ++i)
        for (int j = 0; j < board_cols; ++j) {
            // A tile value already carries its glyph and colour attribute, so it is drawn as is.
            chtype c = face_up(b, i, j) ? static_cast<chtype>(b.tiles[i][j]) : '.';
            // The cursor attribute is added to the hidden '.' too, so the cursor shows on unturned
            // tiles.
            if (b.cursor.row == i && b.cursor.col == j) c |= cursor;
            put(row + 1 + i, col + 1 + j, c);
        }
}

namespace {

void draw_banner_at_top() { draw_title_banner(0, 0); }

// The pages and the end question take a click as one key.
void show_help_page_by_click(const banner_page& page) {
    // Lives until the page returns; its destructor puts back the mouse mode the game had.
    const one_key_per_click pages;
    show_help_page(page);
}

const help_line controls_lines[] = {
    {"RETURN/ENTER : Reveal"},
    {"hjkl/ARROW KEYS : Move cursor"},
    {"q : Quit"},
    {"F1 & F2 : Help on controls & gameplay"},
    {"YOU CAN ALSO USE THE MOUSE!", A_BOLD},
    {""},
    {"Press a key to continue"},
};

}  // namespace

const banner_page controls_page{draw_banner_at_top, "  **** THE CONTROLS ****", controls_lines};

namespace {

const help_line gameplay_lines[] = {
    {"Click on a tile to see the glyph it contains,"},
    {"then try to find a matching glyph the same way."},
    {"They form a pair only when you click a tile"},
    {"directly after the match. The game ends when "},
    {"you have found all the matching pairs."},
};

}  // namespace

const banner_page gameplay_page{draw_banner_at_top, "  **** THE GAMEPLAY ****", gameplay_lines};

void draw_game(const board& b) {
    werase(stdscr);
    draw_title_banner(0, 0);
    draw_board(b, board_top, board_left);
    wrefresh(stdscr);
}

void show_controls_help() {
    show_help_page_by_click(controls_page);
    // The controls key shows both pages, one after the other.
    show_gameplay_help();
}

void show_gameplay_help() { show_help_page_by_click(gameplay_page); }

void draw_end_screen(int64_t elapsed) {
    put(15, 0, time_spent(elapsed).c_str());
    put(13, 0, "You solved it!");
}

bool play_again(const board& b, int64_t elapsed) {
    const one_key_per_click question;
    game_end end = end_of_game();
    end.draw_page = [&] {
        draw_game(b);
        draw_end_screen(elapsed);
    };
    // The question follows the result on its row; the cursor, shown while the
    // question waits, ends right after it.
    end.question = " Wanna play again?(y/n)";
    // "You solved it!" is 14 characters long, so column 14 on row 13 puts the question right after
    // it.
    end.question_at = {13, 14};
    end.passed_over = nullptr;
    return end_game(end);
}

}  // namespace glyphpair

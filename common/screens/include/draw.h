// Drawing helpers every program shares: clipped cells and text, the box, blanking, the 80x24 frame, the dotted row.
#pragma once

#include <curses.h>

// Blanks rows top..bottom-1, columns left..right-1 with the window's current attributes.
void erase_rect(int top, int left, int bottom, int right);

// The 80x24 border of blanks carrying `attr`.
void draw_frame(attr_t attr);

// '.' in columns 1 to 78 of `row`.
void dot_row(int row);

// One cell, skipped when it falls outside the window.
void put(int row, int col, chtype c);

// The attribute of cells meant as solid blocks or highlights (a snake, a
// cursor, a selection, a frame of blanks): reverse video, which every
// terminal description with it shows as such; standout only where the
// terminal has no reverse video. Standout is what the description makes it:
// italics under screen-256color, where blanks in standout do not show at all.
attr_t inverse_attr();

// The line-drawing characters the programs draw with.
enum class line_glyph { hline, vline, ulcorner, urcorner, llcorner, lrcorner, plus };

// One line-drawing character, skipped when it falls outside the window. In a
// UTF-8 locale it is the Unicode box character, whatever the terminal
// description's line-drawing set is (TERM=ansi's is code page 437, which a
// UTF-8 terminal shows as Latin letters); in any other locale it is the
// description's own. `attr` is added to the window's attributes.
void put(int row, int col, line_glyph glyph, attr_t attr = A_NORMAL);

// Text one byte a cell, each cell after a cursor move of its own: whatever
// falls outside the window is skipped, and nothing wraps onto the next row.
// The window's own attributes still apply; `attr` is added to them.
void put(int row, int col, const char* text, attr_t attr = A_NORMAL);

// Formatted text, written like put_clipped: a number that grows runs off at
// `end` or the window's edge instead of onto the next row. Longer than 255
// bytes is cut.
void put_format(int row, int col, int end, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Text that may hold multi-byte characters, from (row, col), cut before column
// `end` and the window's right edge, and never inside a character: curses would
// carry the rest over to the next row. `attr` is added for this text only.
void put_clipped(int row, int col, int end, const char* text, attr_t attr = A_NORMAL);

// Where a page's text ends: the row and column its printing goes on from. A
// table longer than the terminal ends past its last row.
struct page_end {
    int row;
    int col;
};

// Where a line goes: where it belongs, or on the last row of a terminal too
// short for that; a line of `width` columns that would run off the right edge
// of a terminal `cols` wide starts further left, at column 0 at the least. A
// question nobody can see would leave the game waiting for an answer.
struct question_spot {
    page_end at;
    bool moved;  // onto the last row or to the left, where the page may have drawn
};
question_spot line_on_screen(page_end wanted, int lines, int width = 0, int cols = 0);

// The place of a line that asks for a key, the one rule of every page after
// play: on its own row it keeps its column, cut at the edge like any text, so
// as not to cover what stands beside it; when its row is off the screen it
// takes the last row, as far left as it must to show whole.
question_spot key_line_place(page_end wanted, int width, int lines, int cols);

// Draws `text` where key_line_place puts it on this terminal. Moved onto a row
// the page took, the rest of that row is cleared first: it would read as part
// of the line.
void put_key_line(page_end wanted, const char* text, attr_t attr = A_NORMAL);

// A box of line-drawing characters with its corners at (top, left) and (bottom, right).
void draw_box(int top, int left, int bottom, int right);

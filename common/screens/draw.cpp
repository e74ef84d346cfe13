// Drawing helpers; every character goes through a cursor move, so a small terminal clips.
#include "draw.h"

#include <langinfo.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The bottom and right bounds are exclusive.
void erase_rect(int top, int left, int bottom, int right) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            put(y, x, ' ');
}

// The frame assumes an 80 by 24 screen, with rows 0 and 23 and columns 0 and 79; put clips
// whatever falls outside a smaller terminal.
void draw_frame(attr_t attr) {
    // The border keeps its own attribute whatever the window has switched on.
    attr_t saved_attrs;
    short saved_pair;
    wattr_get(stdscr, &saved_attrs, &saved_pair, nullptr);
    wattrset(stdscr, A_NORMAL);
    const chtype blank = ' ' | attr;
    for (int y = 0; y < 24; ++y) {
        put(y, 0, blank);
        put(y, 79, blank);
    }
    for (int x = 0; x < 80; ++x) {
        put(23, x, blank);
        put(0, x, blank);
    }
    wattr_set(stdscr, saved_attrs, saved_pair, nullptr);
}

// Covers columns 1 to 78, inside the frame's side columns.
void dot_row(int row) {
    for (int x = 1; x <= 78; ++x) put(row, x, '.');
}

// wmove fails outside the window, so nothing is drawn there; this is where all the clipping
// happens.
void put(int row, int col, chtype c) {
    if (wmove(stdscr, row, col) == OK) waddch(stdscr, c);
}

// The cast to unsigned char keeps a byte above 127 from sign-extending into the attribute bits.
void put(int row, int col, const char* text, attr_t attr) {
    for (int x = col; *text != '\0'; ++text, ++x) put(row, x, static_cast<unsigned char>(*text) | attr);
}

void put_format(int row, int col, int end, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Formatted text longer than 255 bytes is cut here, before put_clipped sees it.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    put_clipped(row, col, end, text);
}

void put_clipped(int row, int col, int end, const char* text, attr_t attr) {
    if (getmaxx(stdscr) < end) end = getmaxx(stdscr);
    int length = static_cast<int>(std::strlen(text));
    if (length > end - col) {
        length = end - col;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    if (length <= 0 || wmove(stdscr, row, col) != OK) return;
    attr_t saved_attrs;
    short saved_pair;
    wattr_get(stdscr, &saved_attrs, &saved_pair, nullptr);
    // wattr_on adds to the window's attributes rather than replacing them; they are restored
    // afterwards.
    wattr_on(stdscr, attr, nullptr);
    waddnstr(stdscr, text, length);
    wattr_set(stdscr, saved_attrs, saved_pair, nullptr);
}

attr_t inverse_attr() {
    // tigetstr returns null when the capability is absent and (char*)-1 when it is not a string
    // capability; either way, standout is used.
    const char* reverse = tigetstr("rev");
    return reverse != nullptr && reverse != reinterpret_cast<char*>(-1) ? A_REVERSE : A_STANDOUT;
}

namespace {

bool utf8_locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

void put(int row, int col, line_glyph glyph, attr_t attr) {
    if (wmove(stdscr, row, col) != OK) return;
    if (utf8_locale()) {
        // Indexed by the glyph's value, so these light box-drawing characters must follow the
        // order of line_glyph.
        static constexpr wchar_t unicode[] = {L'\x2500', L'\x2502', L'\x250c', L'\x2510',
                                              L'\x2514', L'\x2518', L'\x253c'};
        const wchar_t text[2] = {unicode[static_cast<int>(glyph)], L'\0'};
        cchar_t cell;
        // setcchar takes the colour pair apart from the attributes, so the pair is split out of
        // attr.
        setcchar(&cell, text, attr & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attr)), nullptr);
        wadd_wch(stdscr, &cell);
        return;
    }
    // The ACS_ names read the terminal's table, so they are known only once curses runs.
    chtype c = ACS_PLUS;
    switch (glyph) {
    case line_glyph::hline: c = ACS_HLINE; break;
    case line_glyph::vline: c = ACS_VLINE; break;
    case line_glyph::ulcorner: c = ACS_ULCORNER; break;
    case line_glyph::urcorner: c = ACS_URCORNER; break;
    case line_glyph::llcorner: c = ACS_LLCORNER; break;
    case line_glyph::lrcorner: c = ACS_LRCORNER; break;
    case line_glyph::plus: break;
    }
    waddch(stdscr, c | attr);
}

question_spot line_on_screen(page_end wanted, int lines, int width, int cols) {
    question_spot spot{wanted, false};
    // A row below the screen moves to the last row. The column is pulled left only when it is
    // above 0. For example, {30,10} with 24 lines, width 20 and 25 columns gives {23,5}, marked as
    // moved.
    if (wanted.row > lines - 1) spot = {{lines - 1, wanted.col}, true};
    if (width > 0 && spot.at.col > 0 && spot.at.col + width > cols) {
        spot.at.col = cols - width > 0 ? cols - width : 0;
        spot.moved = true;
    }
    return spot;
}

question_spot key_line_place(page_end wanted, int width, int lines, int cols) {
    const question_spot spot = line_on_screen(wanted, lines);
    // A line left in place keeps its column and is clipped; only a moved line is also pulled left
    // to fit.
    if (!spot.moved) return spot;
    return {line_on_screen(spot.at, lines, width, cols).at, true};
}

void put_key_line(page_end wanted, const char* text, attr_t attr) {
    const question_spot spot = key_line_place(wanted, static_cast<int>(std::strlen(text)), LINES, COLS);
    // A moved line lands on a row that may already hold other text, so the rest of that row is
    // cleared first.
    if (spot.moved && wmove(stdscr, spot.at.row, spot.at.col) == OK) wclrtoeol(stdscr);
    put_clipped(spot.at.row, spot.at.col, COLS, text, attr);
}

void draw_box(int top, int left, int bottom, int right) {
    for (int y = top; y <= bottom; ++y) {
        put(y, left, line_glyph::vline);
        put(y, right, line_glyph::vline);
    }
    for (int x = left; x <= right; ++x) {
        put(top, x, line_glyph::hline);
        put(bottom, x, line_glyph::hline);
    }
    // The corners go in last, over the line ends drawn in the loops.
    put(top, left, line_glyph::ulcorner);
    put(bottom, left, line_glyph::llcorner);
    put(top, right, line_glyph::urcorner);
    put(bottom, right, line_glyph::lrcorner);
}

// Drawing of voltrider: the play screen, the explosion steps, stops, help pages and the end of a game.
#include "screens.h"

#include <unistd.h>

#include <cinttypes>
#include <vector>

#include "score_screen.h"
#include "draw.h"
#include "help_page.h"
#include "game_end.h"
#include "input_mode.h"
#include "waits.h"

namespace voltrider {

attr_t flash_colours[6] = {0, 0, 0, 0, 0, 0};
uint8_t flash_step = 0;
int8_t pse_hint_ticks = 100;

namespace {

// A big V, the rest of the name beside its point.
const char* const banner_rows[2] = {
    "\\  /",
    " \\/oltrider",
};

// What a cell shows: a character, or the line-drawing cross of the trail and
// the vehicle, with its attributes.
struct cell_look {
    chtype ch = ' ';
    bool cross = false;
    attr_t attr = A_NORMAL;
};

void put_look(int row, int col, const cell_look& look) {
    if (look.cross) put(row, col, line_glyph::plus, look.attr);
    else put(row, col, look.ch | look.attr);
}

cell_look vehicle_glyph(const game& g) {
    switch (look_of_vehicle(g)) {
    case vehicle_look::immune:
        return {.cross = true, .attr = flash_colours[flash_step]};
    case vehicle_look::flying:
        return {.cross = true, .attr = A_BOLD};
    case vehicle_look::no_trail:
        return {.cross = true};
    case vehicle_look::plain:
        break;
    }
    return {.cross = true, .attr = inverse_attr()};
}

cell_look cell_glyph(int8_t value) {
    switch (value) {
    case CELL_FLIGHT:
        return {.ch = '?'};
    case CELL_NOTRAIL:
        return {.ch = '&'};
    case CELL_BOMB:
        return {.ch = '8'};
    case CELL_BONUS:
        return {.ch = 'B'};
    case CELL_STOP:
        return {.ch = 'S'};
    case CELL_IMMUNITY:
        return {.ch = '%', .attr = flash_colours[flash_step]};
    case CELL_TRAIL:
        return {.cross = true};
    default:
        return {};
    }
}

}  // namespace

void init_flash_colours() {
    start_color();
    use_default_colors();
    const short colours[6] = {COLOR_BLUE, COLOR_GREEN, COLOR_YELLOW, COLOR_CYAN, COLOR_MAGENTA, COLOR_RED};
    for (short i = 0; i < 6; ++i) {
        init_pair(static_cast<short>(i + 1), colours[i], -1);
        flash_colours[i] = COLOR_PAIR(i + 1);
    }
}

void stop_flashing() {
    for (attr_t& a : flash_colours) a = 0;
    pse_hint_ticks = 0;
}

void hide_hint() { pse_hint_ticks = 0; }

void draw_banner() {
    for (int i = 0; i < 2; ++i) put(1 + i, 0, banner_rows[i]);
}

void draw_status(const game& g) {
    put_format(1, 12, COLS, "Score:%" PRId64, g.score);
    if (g.immunity != 0) put_format(2, 12, COLS, "Immunity:%d", g.immunity);
    else if (g.flight != 0) put_format(2, 12, COLS, "Flight:%d", g.flight);
    else if (g.no_trail != 0) put_format(2, 12, COLS, "NoTrail:%d", g.no_trail);
}

void draw_arena_border(const game& g) {
    const int top = arena_top - 1;
    const int bottom = g.arena_rows + arena_top;
    const int right = g.arena_cols + 1;
    draw_box(top, 0, bottom, right);
}

namespace {

void draw_cells(const game& g) {
    for (int r = 0; r < g.arena_rows; ++r) {
        for (int c = 0; c < g.arena_cols; ++c) {
            int8_t v = g.cell(r, c);
            cell_look look;
            // An explosion is a block of blanks.
            if (v < 0) look = {.attr = inverse_attr() | flash_colours[(-v) % 6]};
            else if (r == g.vehicle_row && c == g.vehicle_col) look = vehicle_glyph(g);
            else look = cell_glyph(v);
            put_look(r + arena_top, c + 1, look);
        }
    }
}

void draw_hint(const game& g) { put(g.arena_rows + arena_top + 1, 0, "Suffering PSE? Press e."); }

// The play screen as it stands, for a terminal that changed size during a wait:
// it moves neither the flashing colour, nor the countdowns, nor the hint's draws on.
void redraw_play_screen(const game& g) {
    werase(stdscr);
    draw_banner();
    draw_status(g);
    draw_arena_border(g);
    draw_cells(g);
    if (pse_hint_ticks > 0) draw_hint(g);
}

}  // namespace

void draw_arena(game& g) {
    draw_arena_border(g);
    draw_cells(g);
    if (pse_hint_ticks > 0) {
        draw_hint(g);
        pse_hint_ticks -= 1;
    }
    // Explosions count down as they are shown, also where a small terminal clips them.
    advance_countdowns(g);
    flash_step = static_cast<uint8_t>((flash_step + 1) % 6);
}

void draw_tick(game& g) {
    werase(stdscr);
    draw_banner();
    draw_status(g);
    draw_arena(g);
    wrefresh(stdscr);
}

void show_explosion(game& g) {
    for (int step = 0; step < -COUNTDOWN_START; ++step) {
        draw_arena(g);
        wrefresh(stdscr);
        usleep(100000);
    }
}

int wait_at_stop(const game& g) {
    auto draw_stop = [&] { put(g.vehicle_row + arena_top, g.vehicle_col + 1, line_glyph::plus, inverse_attr()); };
    draw_stop();
    wrefresh(stdscr);
    const input_mode_scope blocking(input_mode::blocking);
    // A stop may last long enough for the terminal to be resized: what a shrink lost is drawn again.
    int key = wait_key(stdscr, {}, [&] {
        redraw_play_screen(g);
        draw_stop();
        wrefresh(stdscr);
    });
    return key;
}

namespace {

const help_line controls_lines[] = {
    {"hjkl/ARROW KEYS : Change direction"},
    {"q : Quit"},
    {"F1 & F2: Help on controls & gameplay"},
    {""},
    {"Press a key to continue"},
};
const banner_page controls_page{draw_banner, "  **** THE CONTROLS ****", controls_lines};

const help_line gameplay_lines[] = {
    {"You are controlling a strange vehicle which can "},
    {"survive explosions but cannot cross the trail it has"},
    {"left behind. Keep it running as much as you can."},
};
const banner_page gameplay_page{draw_banner, "     **** THE GAMEPLAY ****", gameplay_lines};

}  // namespace

void show_controls_help() {
    show_help_page(controls_page);
    show_gameplay_help();
}

void show_gameplay_help() { show_help_page(gameplay_page); }

void show_game_over(game& g) {
    const char* const line = "Game over! Press a key to see the high scores:";
    draw_arena(g);
    wrefresh(stdscr);
    // Under the arena's box, or on the last row of a terminal too short for that.
    put_key_line({g.arena_rows + arena_top + 1, 0}, line);
    wrefresh(stdscr);
    // A terminal shrunk and grown again has lost what lay outside the small size,
    // the line under the arena's box included: the whole screen is drawn anew.
    wait_after_play(stdscr, nullptr, [&] {
        redraw_play_screen(g);
        put_key_line({g.arena_rows + arena_top + 1, 0}, line);
        wrefresh(stdscr);
    });
}

bool finish_game(const game& g) {
    game_end end = end_of_game();
    end.screen.failure_text = "Couldn't open scorefile.";
    end.screen.score = g.score;
    end.screen.origin_row = 3;
    end.screen.draw_header = draw_banner;
    end.screen.trophy_attrs.assign(std::begin(flash_colours), std::end(flash_colours));
    end.question = "Game over! Wanna play again?(y/n)";
    // Every key but the three that decline deals again, the steering keys too.
    end.passed_over = nullptr;
    return end_game(end);
}

}  // namespace voltrider

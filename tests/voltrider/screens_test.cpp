// voltrider's drawing on a virtual screen: frame, cells, vehicle looks, explosions, hint, status, banner.
#include <gtest/gtest.h>

#include "input.h"
#include "rules.h"
#include "screens.h"
#include "virtual_screen.h"

using namespace voltrider;

namespace {

// The mask keeps the character and the line-drawing bit, so a cell drawn with an ACS glyph
// compares equal to that ACS constant masked the same way, whatever its colour.
constexpr chtype glyph_bits = A_CHARTEXT | A_ALTCHARSET;

chtype glyph_at(int y, int x) { return mvwinch(stdscr, y, x) & glyph_bits; }
// Attributes and colour of a cell, without the line-drawing bit.
attr_t attrs_at(int y, int x) { return static_cast<attr_t>(mvwinch(stdscr, y, x) & A_ATTRIBUTES & ~A_ALTCHARSET); }

// flash_colours, flash_step and pse_hint_ticks are set without going through the game, so SetUp
// resets them before each test; otherwise one test's draws would shift the colours the next one
// expects.
class VoltriderScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Flash colour i is pair i + 1, so with flash_step at 2 a flashing cell shows
        // COLOR_PAIR(3), as the vehicle case below expects.
        for (int i = 0; i < 6; ++i) flash_colours[i] = COLOR_PAIR(i + 1);
        flash_step = 0;
        pse_hint_ticks = 0;
        // Arena cell (r, c) is drawn at screen row 4 + r and column 1 + c, so the vehicle at (8,
        // 37) appears at (12, 38) in the tests below.
        size_arena(g, 24, 80);
        g.vehicle_row = 8;
        g.vehicle_col = 37;
    }
    // A common tmux setting, whose standout is italics: a vehicle in it would be an italic cross.
    virtual_screen screen{24, 80, "screen-256color"};
    game g;
};

}  // namespace

// The top edge stays on row 3 in both cases. For a 10x40 terminal the frame still reaches row 14
// and column 41, beyond that terminal's size.
TEST_F(VoltriderScreen, TheFrameSurroundsTheArena) {
    struct row {
        int lines, columns;  // the terminal the arena was sized for
        int bottom, right;
    } cases[] = {{24, 80, 21, 76}, {10, 40, 14, 41}};
    for (const row& c : cases) {
        // Without the erase, the first case's larger frame would remain and the check for blanks
        // below the second frame would fail.
        werase(stdscr);
        size_arena(g, c.lines, c.columns);
        draw_arena_border(g);
        EXPECT_EQ(glyph_at(3, 0), ACS_ULCORNER & glyph_bits);
        EXPECT_EQ(glyph_at(c.bottom, 0), ACS_LLCORNER & glyph_bits);
        EXPECT_EQ(glyph_at(3, c.right), ACS_URCORNER & glyph_bits);
        EXPECT_EQ(glyph_at(c.bottom, c.right), ACS_LRCORNER & glyph_bits);
        for (int y : {4, c.bottom - 1}) {
            EXPECT_EQ(glyph_at(y, 0), ACS_VLINE & glyph_bits) << y;
            EXPECT_EQ(glyph_at(y, c.right), ACS_VLINE & glyph_bits) << y;
        }
        for (int x : {1, c.right - 1}) {
            EXPECT_EQ(glyph_at(3, x), ACS_HLINE & glyph_bits) << x;
            EXPECT_EQ(glyph_at(c.bottom, x), ACS_HLINE & glyph_bits) << x;
        }
        EXPECT_EQ(screen.ch(4, 1), ' ');
        EXPECT_EQ(screen.ch(c.bottom + 1, 0), ' ');
    }
}

TEST_F(VoltriderScreen, CellsShowTheirItemsOneRowAndColumnInsideTheFrame) {
    struct row {
        int8_t value;
        chtype glyph;
        attr_t attrs;
    } cases[] = {
        {CELL_FLIGHT, '?', 0},     {CELL_NOTRAIL, '&', 0},          {CELL_BOMB, '8', 0},
        {CELL_BONUS, 'B', 0},      {CELL_STOP, 'S', 0},             {CELL_IMMUNITY, '%', COLOR_PAIR(1)},
        {CELL_TRAIL, ACS_PLUS, 0}, {CELL_EMPTY, ' ', 0},
    };
    // Items sit on every third column of arena row 0, so cell i is drawn at screen column 3i + 1;
    // e.g. the bomb, case 2, is at column 7.
    for (size_t i = 0; i < std::size(cases); ++i) g.cell(0, static_cast<int>(i) * 3) = cases[i].value;
    // Cell (16, 74) is the bottom-right inside corner of the 24x80 arena: screen (20, 75), just
    // inside the frame at row 21 and column 76.
    g.cell(16, 74) = CELL_BOMB;
    draw_arena(g);
    for (size_t i = 0; i < std::size(cases); ++i) {
        int x = static_cast<int>(i) * 3 + 1;
        EXPECT_EQ(glyph_at(4, x), cases[i].glyph & glyph_bits) << "cell value " << int(cases[i].value);
        EXPECT_EQ(attrs_at(4, x), cases[i].attrs) << "cell value " << int(cases[i].value);
    }
    EXPECT_EQ(screen.ch(20, 75), '8');
    EXPECT_EQ(glyph_at(12, 38), ACS_PLUS & glyph_bits);
}

// The cases show the order of precedence: immunity shows a flashing colour, then flight is bold,
// no-trail is plain, and with no power-up the vehicle is reversed.
TEST_F(VoltriderScreen, TheVehicleLooksLikeItsPowerUp) {
    struct row {
        int immunity, flight, no_trail;
        attr_t attrs;
    } cases[] = {
        {5, 5, 5, COLOR_PAIR(3)},  // the current flashing colour
        {0, 5, 5, A_BOLD},
        {0, 0, 5, 0},
        {0, 0, 0, A_REVERSE},
    };
    for (const row& c : cases) {
        // flash_step is reset on each pass because every draw advances it.
        flash_step = 2;
        g.immunity = c.immunity;
        g.flight = c.flight;
        g.no_trail = c.no_trail;
        draw_arena(g);
        EXPECT_EQ(glyph_at(12, 38), ACS_PLUS & glyph_bits);
        EXPECT_EQ(attrs_at(12, 38), c.attrs) << c.immunity << " " << c.flight << " " << c.no_trail;
    }
}

TEST_F(VoltriderScreen, AnExplosionFlashesThroughTheColoursAndIsEmptyAfterTenDraws) {
    // While the cell under the vehicle counts down, the explosion is drawn there instead of the
    // vehicle.
    g.cell(8, 37) = COUNTDOWN_START;  // under the vehicle, which is not drawn meanwhile
    const int pairs[10] = {5, 4, 3, 2, 1, 6, 5, 4, 3, 2};
    for (int i = 0; i < 10; ++i) {
        draw_arena(g);
        // An explosion is a reversed blank, so its colour pair shows as a filled square.
        EXPECT_EQ(screen.ch(12, 38), ' ') << "draw " << i;
        EXPECT_EQ(attrs_at(12, 38), A_REVERSE | COLOR_PAIR(pairs[i])) << "draw " << i;
        // Each draw raises the countdown by one. After the tenth it holds COUNTDOWN_START + 10,
        // and the eleventh draw empties it.
        EXPECT_EQ(g.cell(8, 37), COUNTDOWN_START + i + 1);
    }
    draw_arena(g);
    EXPECT_EQ(g.cell(8, 37), CELL_EMPTY);
    EXPECT_EQ(attrs_at(12, 38), A_REVERSE);  // the vehicle again
}

TEST_F(VoltriderScreen, EveryDrawMovesTheFlashingColourOn) {
    g.cell(0, 0) = CELL_IMMUNITY;
    for (int i = 0; i < 7; ++i) {
        draw_arena(g);
        // Draw i shows pair i % 6 + 1, so the seventh draw wraps back to pair 1 and leaves
        // flash_step at 7 mod 6 = 1.
        EXPECT_EQ(screen.pair(4, 1), i % 6 + 1) << "draw " << i;
    }
    EXPECT_EQ(flash_step, 1);
}

TEST_F(VoltriderScreen, TheHintShowsUnderTheFrameForItsDrawsOnly) {
    pse_hint_ticks = 2;
    for (int i = 0; i < 3; ++i) {
        werase(stdscr);
        draw_arena(g);
        // Row 22 is just below the frame's bottom edge at row 21. With two ticks the hint shows on
        // draws 0 and 1, and the third draw leaves the row blank.
        EXPECT_EQ(screen.text(22, 0, 24), i < 2 ? "Suffering PSE? Press e. " : std::string(24, ' ')) << i;
    }
    EXPECT_EQ(pse_hint_ticks, 0);
}

TEST_F(VoltriderScreen, ThePhotosensitivitySwitchTakesTheColoursAndTheHintAway) {
    pse_hint_ticks = 50;
    // After stop_flashing the immunity cell loses its colour and the explosion keeps only its
    // reverse. The hint stays hidden even with 50 ticks left.
    stop_flashing();
    g.immunity = 5;
    g.cell(0, 0) = CELL_IMMUNITY;
    g.cell(0, 1) = COUNTDOWN_START;
    g.cell(0, 2) = CELL_TRAIL;
    draw_arena(g);
    EXPECT_EQ(attrs_at(4, 1), 0u);
    EXPECT_EQ(attrs_at(4, 2), A_REVERSE);
    // The immune vehicle now looks just like trail.
    EXPECT_EQ(mvwinch(stdscr, 12, 38), mvwinch(stdscr, 4, 3));
    EXPECT_EQ(screen.text(22, 0, 10), std::string(10, ' '));
}

TEST(VoltriderSmallScreen, ATerminalSmallerThanTheArenaClipsItButExplosionsStillClear) {
    virtual_screen small(10, 40);
    game g;
    size_arena(g, 24, 80);
    g.vehicle_row = 8;
    g.vehicle_col = 37;
    explode(g, 15, 70);
    g.cell(2, 2) = CELL_STOP;
    for (int i = 0; i < 10; ++i) draw_arena(g);
    // Ten draws must leave every arena cell non-negative, including the explosion at (15, 70),
    // which lies outside the 10x40 window.
    for (int8_t c : g.arena) EXPECT_GE(c, 0);
    // The stop at arena (2, 2) is still drawn at screen (6, 3), inside the small window.
    EXPECT_EQ(small.ch(6, 3), 'S');
}

TEST_F(VoltriderScreen, TheStatusShowsTheScoreAndThePowerUpThatRunsDown) {
    struct row {
        int immunity, flight, no_trail;
        const char* line2;
    } cases[] = {
        {12, 5, 5, "Immunity:12"}, {0, 16, 5, "Flight:16"}, {0, 0, 30, "NoTrail:30"}, {0, 0, 0, ""},
    };
    g.score = 1234;
    for (const row& c : cases) {
        werase(stdscr);
        g.immunity = c.immunity;
        g.flight = c.flight;
        g.no_trail = c.no_trail;
        draw_status(g);
        EXPECT_EQ(screen.text(1, 12, 10), "Score:1234");
        std::string want = c.line2;
        // One extra column is compared so that a blank is required after the text. With no
        // power-up, column 12 of row 2 must be blank.
        EXPECT_EQ(screen.text(2, 12, static_cast<int>(want.size()) + 1), want + " ");
    }
}

TEST_F(VoltriderScreen, TheBannerTakesFourAndElevenColumnsAndLeavesTheStatusFree) {
    draw_banner();
    EXPECT_EQ(screen.text(0), std::string(80, ' '));
    for (int row : {1, 2}) {
        std::string text = screen.text(row);
        size_t end = text.find_last_not_of(' ');
        ASSERT_NE(end, std::string::npos);
        // The last non-blank characters sit at indexes 3 and 10, ending before column 12, where
        // the status starts.
        EXPECT_EQ(end + 1, row == 1 ? 4u : 11u);
        EXPECT_EQ(attrs_at(row, static_cast<int>(end)), 0u);
    }
}

TEST_F(VoltriderScreen, AStopShowsTheVehicleAndReturnsTheKeyThatEndsIt) {
    screen.keys({'l'});
    g.cell(8, 37) = CELL_EMPTY;
    // wait_at_stop draws the vehicle in its plain reversed look and returns the key that ended the
    // stop.
    EXPECT_EQ(wait_at_stop(g), 'l');
    EXPECT_EQ(glyph_at(12, 38), ACS_PLUS & glyph_bits);
    EXPECT_EQ(attrs_at(12, 38), A_REVERSE);
}

TEST_F(VoltriderScreen, AResizeDuringAStopOrAtTheGameOverLineDrawsTheScreenAgainChangingNothing) {
    // A terminal shrunk and grown again comes back blank where the small size ended.
    g.score = 42;
    g.cell(0, 0) = COUNTDOWN_START;
    g.cell(0, 1) = CELL_IMMUNITY;
    pse_hint_ticks = 5;
    flash_step = 3;
    werase(stdscr);
    screen.keys({KEY_RESIZE, 'l'});
    // The resize redraws everything from the game state without a tick. The countdown, flash_step
    // and hint ticks stay unchanged, and the cells show the colours for flash_step 3.
    EXPECT_EQ(wait_at_stop(g), 'l');
    EXPECT_EQ(screen.text(1, 12, 8), "Score:42");
    EXPECT_EQ(glyph_at(3, 0), ACS_ULCORNER & glyph_bits);
    EXPECT_EQ(attrs_at(4, 1), A_REVERSE | COLOR_PAIR(5));
    EXPECT_EQ(attrs_at(4, 2), COLOR_PAIR(4));
    EXPECT_EQ(attrs_at(12, 38), A_REVERSE);
    EXPECT_EQ(screen.text(22, 0, 23), "Suffering PSE? Press e.");
    EXPECT_EQ(g.cell(0, 0), COUNTDOWN_START);
    EXPECT_EQ(flash_step, 3);
    EXPECT_EQ(pse_hint_ticks, 5);

    pse_hint_ticks = 0;
    screen.type_when_waiting({'x'});
    show_game_over(g);  // drawn once, as the game ends
    // The first game-over display is one draw, advancing the countdown and flash_step from 3 to 4.
    EXPECT_EQ(g.cell(0, 0), COUNTDOWN_START + 1);
    werase(stdscr);
    screen.type_when_waiting({KEY_RESIZE, KEY_RESIZE, 'x'});
    show_game_over(g);
    EXPECT_EQ(screen.text(22, 0, 46), "Game over! Press a key to see the high scores:");
    EXPECT_EQ(glyph_at(21, 76), ACS_LRCORNER & glyph_bits);
    // Two resizes and a key add only one more draw: the countdown reaches +2 and flash_step
    // reaches 5.
    EXPECT_EQ(g.cell(0, 0), COUNTDOWN_START + 2);
    EXPECT_EQ(flash_step, 5);
}

TEST_F(VoltriderScreen, SteeringKeysMeanTheirDirections) {
    struct row {
        int key;
        uint8_t dir;
    } cases[] = {
        {'k', DIR_UP},      {'w', DIR_UP},      {KEY_UP, DIR_UP},       {'j', DIR_DOWN},  {'s', DIR_DOWN},
        {KEY_DOWN, DIR_DOWN}, {'h', DIR_LEFT},  {'a', DIR_LEFT},        {KEY_LEFT, DIR_LEFT},
        {'l', DIR_RIGHT},   {'d', DIR_RIGHT},   {KEY_RIGHT, DIR_RIGHT}, {'q', DIR_NONE},  {ERR, DIR_NONE},
        {'e', DIR_NONE},    {'K', DIR_UP},      {'H', DIR_LEFT},        {'Q', DIR_NONE},
    };
    // Vi letters, WASD and arrows steer, and upper-case letters steer like lower-case ones. q, e
    // and ERR give no direction.
    for (const row& c : cases) EXPECT_EQ(meaning_of(c.key).dir, c.dir) << c.key;
}

TEST_F(VoltriderScreen, EveryKeyMeansOneThing) {
    struct row {
        int key;
        key_action action;
    } cases[] = {
        {'k', key_action::steer},         {KEY_LEFT, key_action::steer},    {'?', key_action::controls_help},
        {KEY_F(1), key_action::controls_help}, {'!', key_action::gameplay_help}, {KEY_F(2), key_action::gameplay_help},
        {'e', key_action::stop_flashing}, {'q', key_action::quit},          {27, key_action::quit},
        {'Q', key_action::quit},          {'J', key_action::steer},         {'W', key_action::steer},
        {'E', key_action::stop_flashing},          {KEY_F(3), key_action::none},
        {ERR, key_action::none},          {'x', key_action::none},
    };
    // Escape (27), q and Q all quit. F3, ERR and an unbound letter mean nothing.
    for (const row& c : cases) EXPECT_EQ(meaning_of(c.key).action, c.action) << c.key;
}

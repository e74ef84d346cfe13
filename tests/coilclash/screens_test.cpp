// Drawing of the duel on a virtual 24 x 80 screen, and what keys mean during play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "input_mode.h"
#include "screens.h"
#include "waits.h"
#include "virtual_screen.h"

using namespace coilclash;

namespace {

chtype glyph(int row, int col) { return mvwinch(stdscr, row, col) & (A_CHARTEXT | A_ALTCHARSET); }
// Masks an ACS constant the same way glyph masks a cell, so the comparisons ignore colour and
// other attributes.
chtype glyph_of(chtype acs) { return acs & (A_CHARTEXT | A_ALTCHARSET); }

// The next queued key; the resize that sizes the virtual screen is not one.
int next_key() { return read_key(stdscr); }

TEST(CoilclashKeys, EachKeyMeansOneThing) {
    virtual_screen screen;
    struct row {
        int key;
        key_action action;
        int8_t dir;
    };
    // Turning has letter, arrow and capital forms. Escape quits like 'q', and both F1 and '?' lead
    // to the controls help.
    const row cases[] = {
        {'k', key_action::turn, DIR_UP},       {'w', key_action::turn, DIR_UP},
        {KEY_UP, key_action::turn, DIR_UP},    {'j', key_action::turn, DIR_DOWN},
        {'s', key_action::turn, DIR_DOWN},     {KEY_DOWN, key_action::turn, DIR_DOWN},
        {'h', key_action::turn, DIR_LEFT},     {'a', key_action::turn, DIR_LEFT},
        {KEY_LEFT, key_action::turn, DIR_LEFT}, {'l', key_action::turn, DIR_RIGHT},
        {'d', key_action::turn, DIR_RIGHT},    {KEY_RIGHT, key_action::turn, DIR_RIGHT},
        {'p', key_action::pause, 0},           {'q', key_action::quit, 0},
        {27, key_action::quit, 0},             {'?', key_action::controls_help, 0},
        {KEY_F(1), key_action::controls_help, 0}, {'!', key_action::gameplay_help, 0},
        {KEY_F(2), key_action::gameplay_help, 0}, {ERR, key_action::none, 0},
        {'x', key_action::none, 0},            {'P', key_action::pause, 0},
        // Caps Lock on.
        {'Q', key_action::quit, 0},            {'K', key_action::turn, DIR_UP},
        {'S', key_action::turn, DIR_DOWN},     {'H', key_action::turn, DIR_LEFT},
        {'D', key_action::turn, DIR_RIGHT},
    };
    for (const row& k : cases) {
        const key_meaning m = meaning_of(k.key);
        EXPECT_EQ(m.action, k.action) << k.key;
        // Only turning rows name a direction; the others hold 0, which is never compared.
        if (k.action == key_action::turn) {
            EXPECT_EQ(m.dir, k.dir) << k.key;
        }
    }
}

TEST(CoilclashColours, SixPairsOnTheDefaultBackground) {
    virtual_screen screen;
    duel g;
    init_snake_colors(g);
    // Pair i + 1 gets the i-th foreground in this order.
    const short foregrounds[6] = {COLOR_RED, COLOR_YELLOW, COLOR_GREEN, COLOR_CYAN, COLOR_MAGENTA, COLOR_BLUE};
    for (int i = 0; i < 6; ++i) {
        short fg = 0, bg = 0;
        pair_content(static_cast<short>(i + 1), &fg, &bg);
        EXPECT_EQ(fg, foregrounds[i]);
        // A background of -1 is the terminal's default background.
        EXPECT_EQ(bg, -1);
        // Each snake colour is its pair number, and only the second (yellow) also carries A_BOLD.
        EXPECT_EQ(static_cast<chtype>(g.snake_colors[i]), COLOR_PAIR(i + 1) | (i == 1 ? A_BOLD : 0));
    }
}

class CoilclashArenaScreen : public testing::Test {
protected:
    // A common tmux setting, whose standout is italics: snakes of blanks in it would not show.
    virtual_screen screen{24, 80, "screen-256color"};
    duel g;

    void SetUp() override {
        init_snake_colors(g);
        // 17 by 75 is the arena that len_for_terminal and wid_for_terminal give a 24 by 80
        // terminal.
        g.board.allocate(17, 75);
        // A fixed seed makes new_game place the snakes the same way on each run. The head
        // positions checked below depend on it.
        srandom(6);
        new_game(g);
        // Different counts for each side show which counter is drawn where.
        g.computer.wins = 2;
        g.player.wins = 3;
    }
};

TEST_F(CoilclashArenaScreen, BorderAroundTheArenaAndTheCountersBesideTheBanner) {
    draw_banner();
    draw_arena(g);
    // The border rows are 3 and 3 + 17 + 1 = 21, and the border columns are 0 and 75 + 1 = 76.
    EXPECT_EQ(glyph(3, 0), glyph_of(ACS_ULCORNER));
    EXPECT_EQ(glyph(21, 0), glyph_of(ACS_LLCORNER));
    EXPECT_EQ(glyph(3, 76), glyph_of(ACS_URCORNER));
    EXPECT_EQ(glyph(21, 76), glyph_of(ACS_LRCORNER));
    for (int x : {1, 40, 75}) {
        EXPECT_EQ(glyph(3, x), glyph_of(ACS_HLINE)) << x;
        EXPECT_EQ(glyph(21, x), glyph_of(ACS_HLINE)) << x;
    }
    for (int y : {4, 12, 20}) {
        EXPECT_EQ(glyph(y, 0), glyph_of(ACS_VLINE)) << y;
        EXPECT_EQ(glyph(y, 76), glyph_of(ACS_VLINE)) << y;
    }
    // Columns 77 to 79 to the right of the border stay blank.
    EXPECT_EQ(screen.text(3, 77), "   ");
    EXPECT_EQ(screen.text(22), std::string(80, ' '));
    // Both counters start at column 16, beside the banner.
    EXPECT_EQ(screen.text(1, 16, 20), "Computer's wins: 2  ");
    EXPECT_EQ(screen.text(2, 16, 13), "Your wins: 3 ");
}

TEST_F(CoilclashArenaScreen, SnakeCellsInReverseVideoWithTheirColoursAndEmptyCellsUntouched) {
    // Each snake first moves one step up. The player then turns right and moves again, so its head
    // ends at cell (7, 42), screen column 43.
    move_snake(g.board, &g.player);
    move_snake(g.board, &g.computer);
    g.player.dir = DIR_RIGHT;
    move_snake(g.board, &g.player);
    draw_arena(g);
    // Heads started at (8, 33) and (8, 41); cell (r, c) sits at row r + 4, column c + 1.
    const int player_pair = PAIR_NUMBER(static_cast<chtype>(g.player.color));
    const int computer_pair = PAIR_NUMBER(static_cast<chtype>(g.computer.color));
    ASSERT_NE(player_pair, computer_pair);
    // Masking both bits and expecting only A_REVERSE proves standout is never used; under
    // screen-256color, standout is italics.
    const attr_t shown = A_REVERSE | A_STANDOUT;
    for (int col : {42, 43}) {
        EXPECT_EQ(screen.ch(11, col), ' ');
        EXPECT_EQ(screen.attr(11, col) & shown, A_REVERSE) << col;
        EXPECT_EQ(screen.pair(11, col), player_pair) << col;
    }
    EXPECT_EQ(screen.attr(11, 34) & shown, A_REVERSE);
    EXPECT_EQ(screen.pair(11, 34), computer_pair);
    // Cells on either side of both snakes carry neither bit.
    for (int col : {33, 35, 41, 44}) EXPECT_EQ(screen.attr(11, col) & shown, 0u) << col;
    EXPECT_EQ(screen.attr(12, 42) & shown, 0u) << "the starting cell stays empty";
}

TEST(CoilclashBanner, ThreeRowsThatLeaveRoomForPausedAndTheCounters) {
    virtual_screen screen;
    // Row 1 must end by column 13, where PAUSED goes, and no row may reach column 16, where the
    // counters start.
    const size_t widths[3] = {10, 13, 14};
    for (int row = 0; row < 3; ++row) EXPECT_LE(strlen(banner_rows[row]), widths[row]) << row;
    draw_pause();
    EXPECT_EQ(screen.text(1, 0, strlen(banner_rows[1])), banner_rows[1]);
    EXPECT_EQ(screen.text(1, 13, 6), "PAUSED");
    EXPECT_TRUE(screen.attr(1, 13) & A_BOLD);
    // As in play, with half-delay reads that the pause leaves for its wait and takes up again.
    const input_mode_scope paced(input_mode::paced);
    screen.keys({'x'});
    show_pause();
    // The one queued key is consumed by the pause, so nothing is left to read.
    EXPECT_EQ(next_key(), ERR) << "the pause takes one key";
    EXPECT_EQ(screen.text(1, 13, 6), "      ") << "nothing of the pause is left for the next frame";
}

TEST(CoilclashHelpScreens, ControlsHelpGoesOnToTheGameplayHelpOneKeyEach) {
    virtual_screen screen;
    // The controls page takes 'a' and goes on to the gameplay page, which takes 'b', so 'c' is
    // left over.
    screen.keys({'a', 'b', 'c'});
    show_controls_help();
    EXPECT_EQ(next_key(), 'c');
    // Shown alone, the gameplay page takes just the one key.
    screen.keys({'a', 'b'});
    show_gameplay_help();
    EXPECT_EQ(next_key(), 'b');
}

TEST(CoilclashPlayAgain, TheQuestionStandsBelowTheArenaWithTheFinalCount) {
    virtual_screen screen;
    duel g;
    g.board.allocate(10, 40);
    new_game(g);
    g.computer.wins = 5;
    screen.type_when_waiting({'n'});
    EXPECT_FALSE(play_again(g));
    // With 10 rows the bottom border is row 14, and the question sits at row 10 + 5 = 15.
    EXPECT_EQ(screen.text(15, 0, 34), "Game over! Wanna play again?(y/n) ");
    EXPECT_EQ(glyph(14, 0), glyph_of(ACS_LLCORNER));
    EXPECT_EQ(screen.text(1, 16, 18), "Computer's wins: 5");
}

TEST(CoilclashClipping, AnArenaLargerThanTheTerminalIsCutOffWithoutHarm) {
    // A 127 by 127 arena with its border reaches well beyond rows 23 and columns 79.
    virtual_screen screen{24, 80};
    duel g;
    g.board.allocate(127, 127);
    srandom(1);
    new_game(g);
    for (int i = 0; i < 60; ++i) {
        // Thirty steps up and thirty right send the player's snake toward edges that may lie off
        // screen, so drawing it must skip those cells.
        g.player.dir = i < 30 ? DIR_UP : DIR_RIGHT;
        move_snake(g.board, &g.player);
    }
    draw_banner();
    draw_arena(g);
    EXPECT_EQ(glyph(3, 0), glyph_of(ACS_ULCORNER));
    // The right border, at column 128, is off screen, so column 79 shows a plain line rather than
    // a corner.
    EXPECT_EQ(glyph(3, 79), glyph_of(ACS_HLINE));
    EXPECT_EQ(glyph(23, 0), glyph_of(ACS_VLINE));
    screen.type_when_waiting({'y'});
    // The answer is still read although the question's row, 127 + 5, lies far below the screen.
    EXPECT_TRUE(play_again(g));
}

TEST(CoilclashClipping, ANarrowTerminalCutsTheCountersInsteadOfWrappingThem) {
    // Only 30 columns leave the counters, from column 16, just 14 columns.
    virtual_screen screen{24, 30};
    duel g;
    g.board.allocate(10, 40);
    g.computer.wins = 1;
    g.player.wins = 1;
    draw_arena(g);
    // "Computer's wins: 1" is cut to its first 14 characters, and nothing goes onto the next row.
    EXPECT_EQ(screen.text(1, 16), "Computer's win");
    EXPECT_EQ(screen.text(2, 16), "Your wins: 1  ");
}

}  // namespace

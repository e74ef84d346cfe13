// The end of a game shared by the games with a score table: where the question goes, and its answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game_end.h"
#include "virtual_screen.h"
#include "scratch.h"

namespace {

// The question is 23 characters long, the width every column in the placement cases below is
// worked from.
const char* const question_23 = "Wanna play again? (y/n)";

game_end framed_end() {
    game_end e;
    e.file_name = "framed_scores";
    e.screen.kind = score_screen::framed;
    // On a 24-row screen this is the last row, and the question ends at column 29 + 23 = 52, so 52
    // columns still hold it whole while 51 cut it.
    e.question_at = {23, 29};
    e.question = question_23;
    return e;
}

game_end printed_end(int rows_below) {
    game_end e;
    e.file_name = "printed_scores";
    e.screen.kind = score_screen::printed;
    // The question goes this many rows below the row where the printed table ended: a table ending
    // at row 16 with 2 rows below puts it at row 18.
    e.rows_below_table = rows_below;
    e.question = question_23;
    return e;
}

// A game that keeps no scores asks under its own page.
game_end game_page_end(page_end at) {
    game_end e;
    // No file name or screen kind is set, so the table's end given to question_place goes unused:
    // the cases pass {4, 27} and still get this spot.
    e.question_at = at;
    e.question = question_23;
    return e;
}

TEST(GameEnd, OnlyNoAndQuitDeclineAnotherGame) {
    // 'Q' too: with Caps Lock on, the quit key must not start another game.
    for (int key : {'n', 'N', 'q', 'Q'}) EXPECT_TRUE(declines_another_game(key)) << key;
    // Yes, space, Enter and the other keys listed here all count as wanting another game.
    for (int key : {int{'y'}, int{'Y'}, int{' '}, int{'\n'}, 27, KEY_ENTER}) EXPECT_FALSE(declines_another_game(key)) << key;
}

// A question whose row fits stays put even when the right edge cuts it; once moved to the last
// row, its column is pulled left to width minus 23, or to 0 on a screen narrower than the
// question: 40 columns give 17, 30 give 7, 20 give 0.
TEST(GameEnd, TheQuestionGoesOnTheLastRowWhenItsOwnIsOffTheScreen) {
    struct row {
        const char* what;
        game_end end;
        page_end table;
        int lines, cols;
        page_end at;
        bool moved;
    } cases[] = {
        // The question of these is "Wanna play again? (y/n)", 23 columns.
        {"framed, 24 rows", framed_end(), {0, 0}, 24, 80, {23, 29}, false},
        {"framed, 20 rows", framed_end(), {0, 0}, 20, 80, {19, 29}, true},
        {"framed, 52 columns", framed_end(), {0, 0}, 24, 52, {23, 29}, false},
        {"framed, 51 columns: cut on its own row", framed_end(), {0, 0}, 24, 51, {23, 29}, false},
        {"framed, 40x12", framed_end(), {0, 0}, 12, 40, {11, 17}, true},
        {"framed, narrower than the question", framed_end(), {0, 0}, 12, 20, {11, 0}, true},
        {"at the table's end", printed_end(0), {15, 0}, 24, 80, {15, 0}, false},
        {"at the table's end, 12 rows", printed_end(0), {15, 0}, 12, 80, {11, 0}, true},
        {"after a failure's text", printed_end(0), {4, 27}, 24, 80, {4, 27}, false},
        {"after a failure's text, 40 columns", printed_end(0), {4, 27}, 24, 40, {4, 27}, false},
        {"two rows below", printed_end(2), {16, 0}, 24, 80, {18, 0}, false},
        {"two rows below, 19 rows", printed_end(2), {16, 0}, 19, 80, {18, 0}, false},
        {"two rows below, 18 rows", printed_end(2), {16, 0}, 18, 80, {17, 0}, true},
        {"under a game's page", game_page_end({15, 0}), {4, 27}, 24, 80, {15, 0}, false},
        {"under a game's page, 12 rows", game_page_end({15, 14}), {4, 27}, 12, 80, {11, 14}, true},
        {"under a game's page, 40x12", game_page_end({15, 14}), {4, 27}, 12, 40, {11, 14}, true},
        {"under a game's page, 30 columns", game_page_end({15, 14}), {4, 27}, 24, 30, {15, 14}, false},
        {"under a game's page, 30x12", game_page_end({15, 14}), {4, 27}, 12, 30, {11, 7}, true},
    };
    for (const row& c : cases) {
        const question_spot spot = question_place(c.end, c.table, c.lines, c.cols);
        EXPECT_EQ(spot.at.row, c.at.row) << c.what;
        EXPECT_EQ(spot.at.col, c.at.col) << c.what;
        EXPECT_EQ(spot.moved, c.moved) << c.what;
    }
}

// Each test gets a fresh scratch directory as the score directory, a fixed player name, and a
// printed table of ten entries, from p1 : 99 down to p10 : 90 (100 - i).
struct GameEndRun : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = scratch::make("game-end");
        ASSERT_FALSE(dir.empty());
        setenv("KM_SCORES_DIR", dir.c_str(), 1);
        setenv("KM_PLAYER", "tester", 1);
        std::ofstream table(dir + "/printed_scores");
        for (int i = 1; i <= 10; ++i) table << "p" << i << " : " << 100 - i << "\n";
    }
    void TearDown() override {
        unsetenv("KM_SCORES_DIR");
        unsetenv("KM_PLAYER");
        std::filesystem::remove_all(dir);
    }
};

TEST_F(GameEndRun, OnAShortTerminalTheQuestionTakesTheLastRowAloneAndIsAnswered) {
    struct row {
        int key;
        bool again;
    } cases[] = {{'n', false}, {'q', false}, {'y', true}, {' ', true}};
    for (const row& c : cases) {
        // On 12 rows the spot two rows below the table is off the screen, so the question must
        // move to row 11.
        virtual_screen vs(12, 60);
        game_end e = printed_end(2);
        e.screen.table_size = 10;
        e.screen.rows = 10;
        e.screen.origin_row = 4;
        e.question = "Wanna play again? (y/n)";
        // Moves are passed over.
        vs.type_when_waiting({'s', KEY_UP, c.key});
        // Only n and q end with false; y and space deal another game.
        EXPECT_EQ(end_game(e), c.again) << c.key;
        // Row 10 keeps the sixth entry, padded to the 60 columns; row 11 held the next entry and
        // now holds only the question, 23 characters plus 37 spaces.
        EXPECT_EQ(vs.text(10), "6) p6 : 94" + std::string(50, ' '));
        EXPECT_EQ(vs.text(11), "Wanna play again? (y/n)" + std::string(37, ' ')) << "the entry under it is gone";
    }
}

TEST_F(GameEndRun, AQuestionThatPassesOverNothingTakesAMoveKeyForAnAnswer) {
    virtual_screen vs(24, 80);
    game_end e = printed_end(2);
    e.screen.table_size = 10;
    e.screen.rows = 10;
    e.question = "Game over! Wanna play again?(y/n)";
    // With nothing to pass over, the first key read, Up, is taken as the answer and counts as
    // another game.
    e.passed_over = nullptr;
    vs.type_when_waiting({KEY_UP, 'n'});
    EXPECT_TRUE(end_game(e)) << "Up deals again before the 'n' is read";
}

}  // namespace

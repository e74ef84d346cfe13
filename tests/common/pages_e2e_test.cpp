// The pages after play at every size: the game-over lines, each trophy page
// and the question under the table, drawn at 80x24 and then shrunk to 80x12
// and 40x12 and grown back, and drawn at 40x12 and grown. A line that asks for
// a key is always on the screen, whole on the last row when its own row is
// off it, and back in its place with the page whole once there is room.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "terminal_run.h"

namespace {

// A page, and the line on it that asks for a key.
struct page {
    std::string key_line;
    std::string also;  // more of the page, there once it has room
    // Placed for the page alone, not for a play area sized at the start of a
    // game: a game started small keeps its small arena, and the line under it.
    bool fixed = true;
};

struct game_case {
    const char* game;
    const char* table;  // the table it starts with
    bool gated;
    std::function<void(terminal_run&)> play;  // from the start to the end of a game
    std::vector<page> pages;                   // the pages after it, each left with a key
};

// Waits for `holds`, stepping a gated program past the pauses of a flashing page.
bool shows(terminal_run& t, bool gated, const std::function<bool(const std::string&)>& holds) {
    if (gated && t.step_until(holds, 30)) return true;
    return t.wait_until(holds);
}

// Where `text` stands whole on the screen: {row, column}, or {-1, -1}.
std::pair<int, int> place_of(const std::string& screen, const std::string& text) {
    for (int row = 0; row < 60; ++row) {
        const size_t at = terminal_run::row_of(screen, row).find(text);
        if (at != std::string::npos) return {row, static_cast<int>(at)};
    }
    return {-1, -1};
}

bool on_row(const std::string& screen, int row, const std::string& text) {
    return terminal_run::row_of(screen, row).find(text) != std::string::npos;
}

// Ropeheave: one right character, then 'q'.
void type_one_and_quit(terminal_run& t) {
    ASSERT_TRUE(t.wait_for("Type!")) << t.screen();
    const auto [row, col] = place_of(t.screen(), "Type!");
    t.type(terminal_run::row_of(t.screen(), row + 1).substr(static_cast<size_t>(col), 1));
    ASSERT_TRUE(t.wait_for("Score: 1")) << t.screen();
    t.keys({"q"});
}

// Voltrider, gated with seed 1: back and forth until the vehicle meets its trail.
void crash(terminal_run& t) {
    ASSERT_TRUE(t.wait_for("Score:")) << t.screen();
    for (int i = 0; i < 8; ++i) {
        t.keys({i % 2 == 0 ? "l" : "h"});
        ASSERT_TRUE(t.settle());
        if (t.step_until("Game over!", 1)) return;
    }
    FAIL() << "no crash\n" << t.screen();
}

const game_case cases[] = {
    {"ropeheave", "champ : 1\n", false, type_one_and_quit,
     {{"Press a key to continue", "CONGRATULATIONS!!"}, {"Wanna play again? (y/n)", "HIGH SCORES"}}},
    {"voltrider", "someone : 1\n", true, crash,
     {{"Game over! Press a key to see the high scores:", "Score:", false},
      {"Press a key to proceed:", "*****CONGRATULATIONS!****"},
      {"Game over! Wanna play again?(y/n)", ">*>*>Top 10<*<*<"}}},
    {"blockhop", "champ : 0\n", false,
     [](terminal_run& t) {
         ASSERT_TRUE(t.wait_for("Score: 0")) << t.screen();
         t.keys({"q"});
     },
     {{"Press a key to see the high scores:", "Score: 0"},
      {"Press a key to proceed:", "*****CONGRATULATIONS!****"},
      {"Wanna play again? (y/n)", ">*>*>Top 10<*<*<"}}},
    {"arrowpip", "champ : 1\n", false,
     [](terminal_run& t) {
         ASSERT_TRUE(t.wait_for("Shots: 10")) << t.screen();
         ASSERT_TRUE(t.settle());
         t.keys({"Escape"});
     },
     {{"Press any key to continue:", "Score: 0"}, {"Wanna play again? (y/n)", "HIGH SCORES"}}},
};

terminal_run::options sized(const game_case& c, int rows, int cols) {
    terminal_run::options o;
    o.rows = rows;
    o.cols = cols;
    o.gated = c.gated;
    if (c.gated) o.seed = 1;
    return o;
}

TEST(PagesAfterPlay, DrawnFullSizeThenShrunkAndGrownTheKeyLineStaysOnTheScreen) {
    for (const game_case& c : cases) {
        SCOPED_TRACE(c.game);
        terminal_run t(program_path(c.game), sized(c, 24, 80));
        std::ofstream(t.scores_dir() + "/" + c.game + "_scores") << c.table;
        c.play(t);
        for (const page& p : c.pages) {
            SCOPED_TRACE(p.key_line);
            ASSERT_TRUE(shows(t, c.gated, [&](const std::string& s) { return place_of(s, p.also).first >= 0 && place_of(s, p.key_line).first >= 0; }))
                << t.screen();
            ASSERT_TRUE(t.settle());
            const std::pair<int, int> home = place_of(t.screen(), p.key_line);
            t.resize(12, 80);
            EXPECT_TRUE(shows(t, c.gated, [&](const std::string& s) { return on_row(s, 11, p.key_line) || place_of(s, p.key_line) == home; }))
                << t.screen();
            t.resize(12, 40);
            // Whole on the last row (as much as 40 columns hold of a longer
            // line), or on its own row when that is on the screen.
            EXPECT_TRUE(shows(t, c.gated, [&](const std::string& s) {
                return on_row(s, 11, p.key_line.substr(0, 40)) || (home.first < 11 && home.second + p.key_line.size() <= 40 &&
                                                     place_of(s, p.key_line) == home);
            })) << t.screen();
            t.resize(24, 80);
            EXPECT_TRUE(shows(t, c.gated, [&](const std::string& s) {
                return place_of(s, p.key_line) == home && place_of(s, p.also).first >= 0;
            })) << "the page drawn anew, whole\n"
                << t.screen();
            ASSERT_TRUE(t.settle());
            ASSERT_TRUE(t.wait_answerable());
            t.keys({"x"});
            ASSERT_TRUE(shows(t, c.gated, [&](const std::string& s) { return place_of(s, p.key_line).first < 0 || &p == &c.pages.back(); }));
        }
        // 'x' at the question played again.
        t.keys({"C-c"});
        EXPECT_EQ(t.wait_exit(), 2);
    }
}

TEST(PagesAfterPlay, DrawnAt40x12TheKeyLineIsOnTheLastRowAndGrownThePageIsWhole) {
    for (const game_case& c : cases) {
        SCOPED_TRACE(c.game);
        // Where each line stands at full size, from a run drawn there.
        std::vector<std::pair<int, int>> homes;
        {
            terminal_run t(program_path(c.game), sized(c, 24, 80));
            std::ofstream(t.scores_dir() + "/" + c.game + "_scores") << c.table;
            c.play(t);
            for (const page& p : c.pages) {
                ASSERT_TRUE(shows(t, c.gated, [&](const std::string& s) { return place_of(s, p.key_line).first >= 0; }))
                    << t.screen();
                homes.push_back(place_of(t.screen(), p.key_line));
                ASSERT_TRUE(t.settle());
                ASSERT_TRUE(t.wait_answerable());
                t.keys({p.key_line.find("again") != std::string::npos ? "n" : "x"});
            }
        }
        terminal_run t(program_path(c.game), sized(c, 12, 40));
        std::ofstream(t.scores_dir() + "/" + c.game + "_scores") << c.table;
        c.play(t);
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const page& p = c.pages[i];
            SCOPED_TRACE(p.key_line);
            ASSERT_TRUE(shows(t, c.gated, [&](const std::string& s) {
                return on_row(s, 11, p.key_line.substr(0, 40)) || (homes[i].first < 11 && homes[i].second + p.key_line.size() <= 40 &&
                                                     place_of(s, p.key_line) == homes[i]);
            })) << t.screen();
            ASSERT_TRUE(t.settle());
            t.resize(24, 80);
            EXPECT_TRUE(shows(t, c.gated, [&](const std::string& s) {
                return (p.fixed ? place_of(s, p.key_line) == homes[i] : place_of(s, p.key_line).first >= 0) &&
                       place_of(s, p.also).first >= 0;
            })) << "the page drawn anew, whole\n"
                << t.screen();
            ASSERT_TRUE(t.settle());
            t.resize(12, 40);
            ASSERT_TRUE(shows(t, c.gated, [&](const std::string& s) { return place_of(s, p.also).first < 0 || on_row(s, 11, p.key_line.substr(0, 40)) || place_of(s, p.key_line) == homes[i]; }));
            ASSERT_TRUE(t.settle());
            ASSERT_TRUE(t.wait_answerable());
            t.keys({p.key_line.find("again") != std::string::npos ? "n" : "x"});
        }
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

}  // namespace

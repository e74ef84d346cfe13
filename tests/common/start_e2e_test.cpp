// Terminals the programs cannot draw on: each program says why on its way out,
// with status 1, before curses has written anything to the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games.h"
#include "terminal_run.h"

namespace {

// Every program of the one list of games (cmake/games.cmake).
constexpr const auto& programs = suite_programs;

// The screen without its blank rows and trailing blanks.
std::string lines_shown(const std::string& screen) {
    std::string out;
    for (int row = 0; row < 24; ++row) {
        std::string line = terminal_run::row_of(screen, row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) out += line + "\n";
    }
    return out;
}

TEST(UnusableTerminal, EveryProgramNamesTheReasonAndEndsWithOne) {
    const struct {
        const char* term;
        const char* said;
    } cases[] = {
        {"dumb", "Error opening terminal: dumb cannot place the cursor.\n"},
        // What curses itself says of a terminal it does not know, for comparison.
        {"no-such-terminal", "Error opening terminal: no-such-terminal.\n"},
    };
    for (const auto& c : cases)
        for (const char* program : programs) {
            const std::string what = std::string(program) + " under TERM=" + c.term;
            terminal_run::options o;
            o.term = c.term;
            terminal_run t(program_path(program), o);
            EXPECT_EQ(t.wait_exit(), 1) << what;
            EXPECT_EQ(lines_shown(t.screen()), c.said) << what;
            EXPECT_TRUE(std::filesystem::is_empty(t.scores_dir())) << what;
        }
}

}  // namespace

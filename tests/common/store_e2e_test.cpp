// The score store as players meet it in the real games and the menu: odd
// tables, a table held by a stopped game, hostile names.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "terminal_run.h"
#include "stopped_holder.h"

namespace {

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Files of waiting results a test holds so that no game can use them.
std::vector<int> held_files;

// Plays one blockhop game that scores 0 (quit at once) and passes the prompt
// before the table; returns with the table or the message that replaces it
// on the screen.
void play_a_quick_game(terminal_run& run) {
    ASSERT_TRUE(run.wait_for("Score: 0"));
    run.keys({"q"});
    ASSERT_TRUE(run.wait_for("Press a key to see the high scores:"));
    ASSERT_TRUE(run.wait_answerable());
    run.keys({"x"});
}


}  // namespace

// Before, reading stopped at the bad line and the game's merge wrote back only
// what came before it.
TEST(StoreEndToEnd, ABadLineAndAnOverflowingScoreLoseNoOtherEntry) {
    terminal_run run(program_path("blockhop"));
    const std::string table = run.scores_dir() + "/blockhop_scores";
    write_file(table, "first : 10\nthis line is bad\nsecond : 5\nover : 9223372036854775808\nthird : 4\n" +
                          std::string(60, 'n') + " : 3\nfourth : 2\n");
    play_a_quick_game(run);
    ASSERT_TRUE(run.wait_for("Wanna play again? (y/n)"));
    const std::string screen = run.screen();
    for (const char* line : {"1) first : 10", "2) second : 5", "3) third : 4", "4) fourth : 2", ">>>5) tester : 0"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    EXPECT_EQ(run.read_file(table), "first : 10\nsecond : 5\nthird : 4\nfourth : 2\ntester : 0\n");
    ASSERT_TRUE(run.wait_answerable());
    run.keys({"n"});
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(StoreEndToEnd, TheMenuShowsEveryValidEntryOfATableWithBadLines) {
    terminal_run t(program_path("kelmora"));
    write_file(t.scores_dir() + "/blockhop_scores",
               "first : 10\nthis line is bad\nsecond : 5\nover : 9223372036854775808\nthird : 4\n");
    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    for (int i = 0; i < 8; ++i) t.keys({"Down"});
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("third"));
    const std::string screen = t.screen();
    EXPECT_NE(terminal_run::row_of(screen, 3).find("second"), std::string::npos) << screen;
    EXPECT_NE(terminal_run::row_of(screen, 4).find("third"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("over"), std::string::npos) << screen;
}

// Before, every other player's result went to their home file for as long as
// a player kept a game stopped while it held the table's lock.
TEST(StoreEndToEnd, AStoppedGameHoldingTheLockKeepsNoOtherPlayersResultOut) {
    terminal_run::options first_player;
    first_player.env["KM_PLAYER"] = "ann";
    terminal_run run(program_path("blockhop"), first_player);
    const std::string dir = run.scores_dir(), table = dir + "/blockhop_scores";
    // A table several players share, with its files of waiting results.
    write_file(table, "champ : 10\n");
    write_file(table + ".pending", "");
    write_file(table + ".pending2", "");
    stopped_holder holder(table + ".lock");
    ASSERT_TRUE(holder.stopped());

    play_a_quick_game(run);
    // The store's patience with a held lock is five seconds.
    ASSERT_TRUE(run.wait_for("Wanna play again? (y/n)", 20)) << run.screen();
    const std::string screen = run.screen();
    EXPECT_NE(screen.find("The high-score table is held by another game."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Your score of 0 waits beside it and goes in when it is free."), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Top 10"), std::string::npos) << "no table the result is not in";
    EXPECT_EQ(run.read_file(table), "champ : 10\n");
    EXPECT_EQ(run.read_file(run.home() + "/.blockhop_scores"), "") << "not sent to the home file";
    ASSERT_TRUE(run.wait_answerable());
    run.keys({"n"});
    EXPECT_EQ(run.wait_exit(), 0);

    // The holder lets go; the next game of another player takes the waiting result in with its own.
    holder.let_go();
    terminal_run::options second_player;
    second_player.env["KM_PLAYER"] = "bob";
    second_player.env["KM_SCORES_DIR"] = dir;
    terminal_run next(program_path("blockhop"), second_player);
    play_a_quick_game(next);
    ASSERT_TRUE(next.wait_for("Wanna play again? (y/n)"));
    const std::string shown = next.screen();
    EXPECT_NE(shown.find("1) champ : 10"), std::string::npos) << shown;
    EXPECT_NE(shown.find(">>>2) bob : 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3) ann : 0"), std::string::npos) << shown;
    EXPECT_EQ(next.read_file(table), "champ : 10\nbob : 0\nann : 0\n");
    ASSERT_TRUE(next.wait_answerable());
    next.keys({"n"});
    EXPECT_EQ(next.wait_exit(), 0);
}

// Before, a result that the shared table could not take went to the home file,
// and the page showed that table as if it were the shared one.
TEST(StoreEndToEnd, AResultSentHomeSaysWhichTableThePageShowsAndWhy) {
    struct detour_case {
        const char* what;
        std::function<void(const std::string& table)> spoil;
        const char* why;
    };
    std::unique_ptr<stopped_holder> holder;
    const detour_case cases[] = {
        {"a second name made for the shared table",
         [](const std::string& table) { ASSERT_EQ(link(table.c_str(), (table + ".mine").c_str()), 0); },
         "was refused as unsafe"},
        {"a game of a player in the group stopped holding the lock and both files of waiting results",
         [&](const std::string& table) {
             holder = std::make_unique<stopped_holder>(table + ".lock");
             ASSERT_TRUE(holder->stopped());
             write_file(table + ".pending", "");
             write_file(table + ".pending2", "");
             // Held shared by the holder's stand-in: no merge may empty them, no game add to them.
             for (const char* p : {".pending", ".pending2"}) {
                 int fd = open((table + p).c_str(), O_RDONLY | O_CLOEXEC);
                 ASSERT_EQ(flock(fd, LOCK_EX), 0);
                 held_files.push_back(fd);
             }
         },
         "was held by another game"},
    };
    for (const detour_case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_run::options shared_only;
        shared_only.unset = {"KM_SCORES_DIR"};
        terminal_run run(program_path("blockhop"), shared_only);
        const std::string table = run.shared_dir() + "/blockhop_scores";
        write_file(table, "champ : 10\n");
        c.spoil(table);
        play_a_quick_game(run);
        ASSERT_TRUE(run.wait_for("Wanna play again? (y/n)", 20)) << run.screen();
        const std::string screen = run.screen();
        EXPECT_NE(screen.find(">>>1) tester : 0"), std::string::npos) << screen;
        EXPECT_NE(screen.find(std::string("Shown: ~/.blockhop_scores, since the shared table ") + c.why + "."),
                  std::string::npos)
            << screen;
        EXPECT_EQ(run.read_file(run.home() + "/.blockhop_scores"), "tester : 0\n");
        EXPECT_EQ(run.read_file(table), "champ : 10\n");
        ASSERT_TRUE(run.wait_answerable());
        run.keys({"n"});
        EXPECT_EQ(run.wait_exit(), 0);
        holder.reset();
        for (int fd : held_files) close(fd);
        held_files.clear();
    }
}

// One player's name drawn on another player's browser: before, C1 controls,
// a right-to-left override and escape sequences reached the other terminal.
TEST(StoreEndToEnd, AHostileNameDrawsAsPlainTextOnAnotherPlayersBrowser) {
    // 50 columns: the score takes the row's last 19 before the border, leaving
    // 28 cells and a blank for the name, whose characters are two cells wide.
    terminal_run::options narrow;
    narrow.cols = 50;
    terminal_run t(program_path("kelmora"), narrow);
    std::string wide, fits;
    for (int i = 0; i < 19; ++i) wide += "\xe6\x97\xa5";
    for (int i = 0; i < 14; ++i) fits += "\xe6\x97\xa5";
    write_file(t.scores_dir() + "/arrowpip_scores",
               "\xe2\x80\xae" "tset : 99\n"
               "\xc2\x9b" "2J\xc2\x85x : 50\n"
               "\x1b]0;owned\x07! : 40\n"
               "bad\xff" "byte : 30\n"
               "\xcc\x81" "mark : 20\n" +
                   wide + " : 1234567890123456789\n");
    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    for (int i = 0; i < 5; ++i) t.keys({"Down"});
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("_tset"));
    const std::string screen = t.screen();
    auto row = [&](int y) { return terminal_run::row_of(screen, y); };
    EXPECT_EQ(row(2).find(" _tset "), 0u) << screen;
    EXPECT_EQ(row(3).find(" _2J_x "), 0u) << screen;
    EXPECT_EQ(row(4).find(" _]0;owned_! "), 0u) << screen;
    EXPECT_EQ(row(5).find(" bad_byte "), 0u) << screen;
    EXPECT_EQ(row(6).find(" _mark "), 0u) << screen;
    EXPECT_EQ(row(7).find(" " + fits + " 1234567890123456789"), 0u)
        << "cut by the cells it takes, a blank before the whole score\n" << screen;
    EXPECT_EQ(screen.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_EQ(screen.find("\xc2\x9b"), std::string::npos);
}

// The menu in a real terminal: name entry, launching programs, the browser, quitting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal_run.h"
#include "scratch.h"

namespace {

// A folder of stand-in programs that write down how they were started, then fail.
class stand_ins {
public:
    stand_ins() {
        dir_ = scratch::make("km-kelmora");
    }
    ~stand_ins() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

    void add(const std::string& name) const {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n"
                            << "{ echo \"args=$#\"; echo \"player=$KM_PLAYER\"; stty -a; } > \"$HOME/record.tmp\"\n"
                            << "mv \"$HOME/record.tmp\" \"$HOME/" << name << ".record\"\n"
                            << "exit 3\n";
        chmod(path.c_str(), 0755);
    }

private:
    std::string dir_;
};

// Takes the default name and waits for the main menu.
void past_name_entry(terminal_run& t) {
    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
}

std::string wait_for_file(const std::string& path, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::string text = terminal_run::read_file(path);
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// The exit status once "Quit." shows; -1 when the menu never ends.
int status_after_quit(terminal_run& t) {
    EXPECT_TRUE(t.wait_for("Quit."));
    return t.wait_exit();
}

void down(terminal_run& t, int times) {
    for (int i = 0; i < times; ++i) t.keys({"Down"});
}

// The shell's screen after Ctrl-Z stopped a game and the menu: its "Stopped"
// line (which may wrap), then its prompt on the last line written, and
// nothing of the game.
void expect_shell_after_stop(terminal_run& t, const std::string& of_the_game) {
    const std::string screen = t.screen();
    int last = -1;
    for (int row = 0; row < 24; ++row)
        if (terminal_run::row_of(screen, row).find_first_not_of(' ') != std::string::npos) last = row;
    ASSERT_GE(last, 1) << screen;
    EXPECT_EQ(terminal_run::row_of(screen, last).rfind("km$", 0), 0u) << screen;
    bool stopped_line = false;
    for (int row = 0; row < last; ++row)
        stopped_line = stopped_line || terminal_run::row_of(screen, row).find("]+  Stopped ") != std::string::npos;
    EXPECT_TRUE(stopped_line) << screen;
    EXPECT_EQ(screen.find(of_the_game), std::string::npos) << screen;
}

TEST(EndToEnd, AChosenGameStartsWithoutArgumentsUnderTheEnteredNameAndTheMenuComesBack) {
    stand_ins bin;
    bin.add("arrowpip");
    terminal_run::options o;
    o.path_prefix = bin.dir();
    terminal_run t(program_path("kelmora"), o);

    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    EXPECT_NE(t.screen().find("tester"), std::string::npos);
    for (int i = 0; i < 6; ++i) t.keys({"BSpace"});
    t.type("bob");
    ASSERT_TRUE(t.wait_for(" bob "));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Main Menu"));

    down(t, 3);
    t.keys({"Enter"});
    std::string record = wait_for_file(t.home() + "/arrowpip.record");
    ASSERT_FALSE(record.empty());
    EXPECT_NE(record.find("args=0\n"), std::string::npos) << record;
    EXPECT_NE(record.find("player=bob\n"), std::string::npos) << record;
    // The game gets the terminal in its ordinary mode.
    EXPECT_EQ(record.find("-icanon"), std::string::npos) << record;
    EXPECT_EQ(record.find(" -echo "), std::string::npos) << record;

    // Back in the menu with the first item selected, and the arrow keys work again.
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"Down", "Enter"});
    ASSERT_TRUE(t.wait_for("How to read help pages"));
    EXPECT_TRUE(t.wait_for("this way: hopboard -h"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"q"});
    EXPECT_EQ(status_after_quit(t), 0);
}

// Under screen-256color (a common tmux setting) with Caps Lock on: keypad
// Enter takes the name and chooses, 'S' and 'W' move, 'Q' leaves; the name
// entry says what it takes when it drops a letter; the selection is in
// reverse video, not in the description's standout (italics).
TEST(EndToEnd, OnScreen256colorWithCapsLockTheKeypadEnterAndCapitalsWorkAndDroppedKeysAreExplained) {
    stand_ins bin;
    bin.add("arrowpip");
    terminal_run::options o;
    o.term = "screen-256color";
    o.path_prefix = bin.dir();
    o.env["NO_COLOR"] = "1";
    terminal_run t(program_path("kelmora"), o);

    const std::string hint = "Only letters a-z and digits 0-9";
    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    for (int i = 0; i < 6; ++i) t.keys({"BSpace"});
    t.type("B");
    ASSERT_TRUE(t.wait_for(hint)) << t.screen();
    EXPECT_EQ(t.row(14).find(hint), 24u) << "centred on the row under the name's\n" << t.screen();
    t.type("bob");
    ASSERT_TRUE(t.wait_gone(hint)) << "a key taken ends the hint\n" << t.screen();
    ASSERT_TRUE(t.wait_for(" bob "));
    t.keys({"KPEnter"});
    ASSERT_TRUE(t.wait_for("Main Menu")) << "keypad Enter takes the name\n" << t.screen();

    // Down to arrowpip (the fourth item) and up again, in capitals.
    t.type("SSSSW");
    ASSERT_TRUE(t.settle());
    const std::string attrs = t.screen_with_attrs();
    // The capture sets attributes where they change, rows running on: the
    // item is drawn in what the last change before it set.
    const size_t item = attrs.find("arrowpip");
    ASSERT_NE(item, std::string::npos) << attrs;
    const size_t last_sgr = attrs.rfind("\x1b[", item);
    ASSERT_NE(last_sgr, std::string::npos) << attrs;
    EXPECT_EQ(attrs.substr(last_sgr, attrs.find('m', last_sgr) + 1 - last_sgr), "\x1b[7m") << attrs;
    EXPECT_EQ(attrs.find("\x1b[3m"), std::string::npos) << "nothing in italics";
    t.keys({"KPEnter"});
    const std::string record = wait_for_file(t.home() + "/arrowpip.record");
    EXPECT_NE(record.find("player=bob\n"), std::string::npos) << record << t.screen();

    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.type("Q");
    EXPECT_EQ(status_after_quit(t), 0);
}

// A menu started from a folder where someone planted a program of a listed
// name: the shell does not find it, and the menu never runs it from there,
// nor lets the shell look there through an empty or relative entry of the
// command path (an unset variable in `PATH=$EXTRA:$PATH` makes the first).
TEST(EndToEnd, AProgramPlantedInTheCurrentFolderIsNeverRunAndTheMenuSaysItIsNotInstalled) {
    for (const char* path : {"$PATH", ":$PATH", "$PATH:", "$PATH::/usr/bin", ".:$PATH", "sub:$PATH", ""}) {
        SCOPED_TRACE(path);
        stand_ins here;
        here.add("chestdig");
        std::filesystem::create_directory(here.dir() + "/sub");
        std::filesystem::copy_file(here.dir() + "/chestdig", here.dir() + "/sub/chestdig");
        terminal_run::options o;
        o.args = {"-c", "cd '" + here.dir() + "' && PATH=\"" + path + "\" exec '" + program_path("kelmora") + "'"};
        terminal_run t("/bin/sh", o);
        past_name_entry(t);

        down(t, 20);
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for("chestdig: not installed. Press a key.")) << t.screen();
        EXPECT_EQ(t.screen().find("Main Menu"), std::string::npos) << "a screen of its own";
        EXPECT_EQ(terminal_run::read_file(t.home() + "/chestdig.record"), "");
        // Until a key; then the menu as ever, first item selected.
        ASSERT_TRUE(t.settle());
        EXPECT_TRUE(t.wait_for("chestdig: not installed.", 1));
        t.keys({"x"});
        ASSERT_TRUE(t.wait_for("Main Menu"));
        t.keys({"Enter"});
        EXPECT_TRUE(t.wait_for("tubelink_scores", 5));
        EXPECT_EQ(terminal_run::read_file(t.home() + "/chestdig.record"), "");
    }
}

// A copy of the menu with a program beside it, as a build or an unpacked copy
// keeps the games, in a folder whose name the shell would take for commands.
// The program runs from there unless someone but the player could change it.
TEST(EndToEnd, AProgramTheShellCannotFindRunsFromBesideTheMenuOnlyWhereNobodyElseCanChangeIt) {
    const struct {
        const char* what;
        mode_t folder_mode;
        mode_t program_mode;
        const char* message;  // nullptr: the program runs
    } cases[] = {
        {"the player's own folder", 0755, 0755, nullptr},
        {"a folder anyone may write", 0777, 0755, "chestdig: not run, others could change it. Press a key."},
        {"a program anyone may write", 0755, 0757, "chestdig: not run, others could change it. Press a key."},
        {"a file that is no program", 0755, 0644, "chestdig: not installed. Press a key."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stand_ins top, elsewhere;
        const std::string folder = top.dir() + "/it's $(touch planted) ; touch planted";
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(program_path("kelmora"), folder + "/kelmora");
        chmod((folder + "/kelmora").c_str(), 0755);
        stand_ins programs;
        programs.add("chestdig");
        std::filesystem::copy_file(programs.dir() + "/chestdig", folder + "/chestdig");
        chmod((folder + "/chestdig").c_str(), c.program_mode);
        chmod(folder.c_str(), c.folder_mode);

        terminal_run::options o;
        o.args = {"-c", "cd '" + elsewhere.dir() + "' && exec \"$0\"", folder + "/kelmora"};
        terminal_run t("/bin/sh", o);
        past_name_entry(t);
        down(t, 20);
        t.keys({"Enter"});
        if (c.message == nullptr) {
            std::string record = wait_for_file(t.home() + "/chestdig.record");
            EXPECT_NE(record.find("args=0\n"), std::string::npos) << record;
            EXPECT_NE(record.find("player=tester\n"), std::string::npos) << record;
            ASSERT_TRUE(t.wait_for("Main Menu"));
        } else {
            ASSERT_TRUE(t.wait_for(c.message)) << t.screen();
            t.keys({"x"});
            ASSERT_TRUE(t.wait_for("Main Menu"));
            EXPECT_EQ(terminal_run::read_file(t.home() + "/chestdig.record"), "");
        }
        t.keys({"q"});
        EXPECT_EQ(status_after_quit(t), 0);
        // The folder's name was never taken for commands, wherever the shell might have run them.
        for (const std::string& dir : {elsewhere.dir(), top.dir(), folder, t.home()})
            EXPECT_FALSE(std::filesystem::exists(dir + "/planted")) << dir;
        chmod(folder.c_str(), 0755);
    }
}

TEST(EndToEnd, QuitsWithStatusZeroAndAnArgumentOnlyEarnsAMessage) {
    terminal_run::options o;
    o.args = {"extra"};
    terminal_run t(program_path("kelmora"), o);
    past_name_entry(t);
    t.keys({"Escape"});
    EXPECT_EQ(status_after_quit(t), 0);
    std::string screen = t.screen();
    EXPECT_NE(screen.find("game doesn't take arguments"), std::string::npos) << screen;
}

// The player's own title comes back on every way out, where the terminal keeps
// a stack of titles; the shell around the menu names the pane first and
// says when the menu has ended, so the title can be read after it.
TEST(EndToEnd, TheMenuGivesTheWindowTitleBackWhenItEnds) {
    struct {
        const char* term;
        const char* key;
        const char* after;  // the title once the menu has ended
    } cases[] = {
        {"screen", "q", "players-title"},
        {"xterm-256color", "Escape", "players-title"},
        {"tmux-256color", "C-c", "players-title"},
        {"linux", "q", "KELMORA!"},  // a console has no title to give back
    };
    for (const auto& c : cases) {
        terminal_run::options o;
        o.term = c.term;
        o.args = {"-c",
                  "trap : INT; printf '\\033]2;players-title\\007'; \"$0\"; echo \"menu ended $?\"; sleep 60",
                  program_path("kelmora")};
        terminal_run t("/bin/sh", o);
        ASSERT_TRUE(t.wait_for("Enter a name")) << c.term;
        EXPECT_EQ(t.title(), "KELMORA!") << c.term;
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for("Main Menu")) << c.term;
        t.keys({c.key});
        ASSERT_TRUE(t.wait_for("menu ended")) << c.term << "\n" << t.screen();
        EXPECT_EQ(t.title(), c.after) << c.term;
    }
}

TEST(EndToEnd, CtrlCQuitsWithStatusTwo) {
    for (bool in_menu : {false, true}) {
        terminal_run t(program_path("kelmora"));
        if (in_menu) past_name_entry(t);
        else ASSERT_TRUE(t.wait_for("Enter a name"));
        t.keys({"C-c"});
        EXPECT_EQ(status_after_quit(t), 2) << in_menu;
    }
}

// Ctrl-Z in a game started from the menu, then `fg`, under a shell with job
// control: the menu stops and continues with the game without drawing, and
// only shows itself again once the game is over. A real game, because what
// matters is the game's own repaint on continue, which no stand-in script has;
// glyphpair waits for keys without a clock, so its screen holds still.
TEST(EndToEnd, AGameStoppedAndContinuedUnderTheShellKeepsTheScreenUntilItEnds) {
    terminal_run::options o;
    o.job_shell = true;
    o.path_prefix = std::filesystem::path(program_path("glyphpair")).parent_path();
    terminal_run t(program_path("kelmora"), o);
    past_name_entry(t);
    down(t, 18);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("..pair.."));
    ASSERT_TRUE(t.settle());

    t.keys({"C-z"});
    ASSERT_TRUE(t.wait_stopped()) << t.screen();
    EXPECT_EQ(t.screen().find("Main Menu"), std::string::npos) << t.screen();
    expect_shell_after_stop(t, "..pair..");

    t.type("fg");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("..pair..")) << t.screen();
    ASSERT_TRUE(t.settle());
    std::string game = t.screen();
    EXPECT_EQ(game.find("Main Menu"), std::string::npos) << game;
    EXPECT_EQ(game.find("km$"), std::string::npos) << game;

    // The game reads the keys, not the menu.
    t.keys({"?"});
    ASSERT_TRUE(t.wait_for("THE CONTROLS")) << t.screen();
    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("THE GAMEPLAY")) << t.screen();
    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("..pair..")) << t.screen();
    t.keys({"q"});

    // The whole menu again, on its own screen, first item selected.
    ASSERT_TRUE(t.wait_for("Main Menu")) << t.screen();
    ASSERT_TRUE(t.settle());
    std::string menu = t.screen();
    EXPECT_EQ(menu.find("..pair.."), std::string::npos) << menu;
    EXPECT_EQ(menu.find("km$"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Quit."), std::string::npos) << menu;
    for (int row = 2; row <= 22; ++row)
        EXPECT_FALSE(terminal_run::row_of(menu, row).substr(1).starts_with(" ")) << row << "\n" << menu;

    // Stopped in its own wait, the menu takes its screen back on `fg` itself.
    t.keys({"C-z"});
    ASSERT_TRUE(t.wait_stopped()) << t.screen();
    t.type("fg");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("Main Menu")) << t.screen();
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(t.screen().find("km$"), std::string::npos) << t.screen();
    t.keys({"s", "Enter"});
    ASSERT_TRUE(t.wait_for("How to read help pages")) << t.screen();
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("Main Menu"));

    t.keys({"q"});
    ASSERT_EQ(status_after_quit(t), 0);
    // Back on the shell's screen, where "Quit." stands alone on its line (the
    // game's own, and the menu's).
    std::string shell = t.screen();
    int quit_rows = 0;
    for (int row = 0; row < 24; ++row) {
        std::string line = terminal_run::row_of(shell, row);
        if (line.find("Quit.") == std::string::npos) continue;
        ++quit_rows;
        EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), "Quit.") << shell;
    }
    EXPECT_GE(quit_rows, 1) << shell;
}

// Ctrl-Z on a game that plays by the clock, started from the menu: the game
// leaves its screen before the job stops, so the shell's "Stopped" line and
// prompt are what the player sees; `fg` brings the game back whole, and the
// menu after it. Gated, so that the games stand still between frames.
TEST(EndToEnd, CtrlZOnAGameFromTheMenuLeavesTheShellsStoppedLineAndPromptOnTheScreen) {
    const struct {
        const char* game;
        int down;                // its place in the menu
        const char* shown;       // on its play screen
        // The way back to the menu: each key, and what shows after it.
        std::vector<std::pair<std::string, std::string>> way_back;
    } cases[] = {
        {"voltrider", 4, "Score:", {{"q", "Main Menu"}}},
        {"arrowpip", 3, "Shots: 10",
         {{"Escape", "Press any key to continue:"}, {"x", "Wanna play again? (y/n)"}, {"n", "Main Menu"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        terminal_run::options o;
        o.job_shell = true;
        o.gated = true;
        o.path_prefix = std::filesystem::path(program_path(c.game)).parent_path();
        terminal_run t(program_path("kelmora"), o);
        past_name_entry(t);
        down(t, c.down);
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for(c.shown)) << t.screen();
        ASSERT_TRUE(t.settle());

        for (int stop = 0; stop < 2; ++stop) {
            t.keys({"C-z"});
            ASSERT_TRUE(t.wait_stopped()) << t.screen();
            expect_shell_after_stop(t, c.shown);
            t.type("fg");
            t.keys({"Enter"});
            ASSERT_TRUE(t.wait_for(c.shown)) << t.screen();
            ASSERT_TRUE(t.settle());
            const std::string game = t.screen();
            EXPECT_EQ(game.find("km$"), std::string::npos) << game;
            EXPECT_EQ(game.find("Stopped"), std::string::npos) << game;
            EXPECT_EQ(game.find("Main Menu"), std::string::npos) << game;
        }

        for (const auto& [key, shown] : c.way_back) {
            t.keys({key});
            ASSERT_TRUE(t.step_until(shown, 10) || t.wait_for(shown)) << t.screen();
            ASSERT_TRUE(t.wait_answerable());
        }
        t.keys({"q"});
        EXPECT_EQ(status_after_quit(t), 0);
    }
}

TEST(EndToEnd, AMenuScrolledOnASmallTerminalShowsEveryItemOnceItIsGrown) {
    stand_ins bin;
    bin.add("fieldsweep");
    terminal_run::options o;
    o.path_prefix = bin.dir();
    o.rows = 12;
    o.cols = 40;
    terminal_run t(program_path("kelmora"), o);
    past_name_entry(t);
    down(t, 11);
    ASSERT_TRUE(t.settle());
    // Nine rows of items, from the fourth on.
    EXPECT_EQ(t.row(2).substr(1, 8), "arrowpip") << t.screen();
    EXPECT_EQ(t.row(10).substr(1, 10), "fieldsweep") << t.screen();

    t.resize(43, 132);
    ASSERT_TRUE(t.wait_for("scarletcell")) << t.screen();
    ASSERT_TRUE(t.settle());
    const std::string grown = t.screen();
    EXPECT_EQ(terminal_run::row_of(grown, 2).substr(1, 15), "See High Scores") << grown;
    EXPECT_EQ(terminal_run::row_of(grown, 13).substr(1, 10), "fieldsweep") << grown;
    EXPECT_EQ(terminal_run::row_of(grown, 24).substr(1, 11), "scarletcell") << grown;

    // The selection stayed where it was.
    t.keys({"Enter"});
    EXPECT_FALSE(wait_for_file(t.home() + "/fieldsweep.record").empty());
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"q"});
    EXPECT_EQ(status_after_quit(t), 0);
}

// In a locale that cannot show a name's characters each character is one
// mark, so a name takes as many columns as it has characters, and the scores
// stay in their column.
TEST(EndToEnd, TheBrowserInTheCLocaleMarksEachCharacterOnceAndKeepsTheColumns) {
    terminal_run::options o;
    o.env["LANG"] = "C";
    o.env["LC_ALL"] = "C";
    terminal_run t(program_path("kelmora"), o);
    std::ofstream(t.scores_dir() + "/arrowpip_scores") << "zo\xc3\xab : 50\njos\xc3\xa9-mar\xc3\xad" "a : 40\nann : 30\n";
    past_name_entry(t);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    down(t, 5);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("ann")) << t.screen();
    const std::string screen = t.screen();
    const struct {
        const char* name;
        const char* score;
    } rows[] = {{"zo?", "50"}, {"jos?-mar?a", "40"}, {"ann", "30"}};
    size_t score_end = std::string::npos;
    for (const auto& r : rows) {
        int at = -1;
        for (int row = 0; row < 24 && at < 0; ++row)
            if (terminal_run::row_of(screen, row).find(std::string(" ") + r.name + " ") != std::string::npos) at = row;
        ASSERT_GE(at, 0) << r.name << "\n" << screen;
        const std::string line = terminal_run::row_of(screen, at);
        const size_t end = line.find(r.score) + 2;
        if (score_end == std::string::npos) score_end = end;
        EXPECT_EQ(end, score_end) << line;
    }
    EXPECT_EQ(screen.find("??"), std::string::npos) << screen;
    t.keys({"x"});
    t.keys({"x"});
    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("tubelink_scores")) << t.screen();
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.keys({"q"});
    EXPECT_EQ(status_after_quit(t), 0);
}

TEST(EndToEnd, TheBrowserShowsTheTableFromEveryLocationInTurn) {
    // Wide enough for the whole folder in the heading, however deep TMPDIR lies.
    terminal_run::options wide;
    wide.cols = 250;
    terminal_run t(program_path("kelmora"), wide);
    std::ofstream(t.scores_dir() + "/arrowpip_scores") << "tester : 50\nann : 40\n";
    std::ofstream(t.home() + "/.arrowpip_scores") << "zed : 7\n";
    std::ofstream(t.shared_dir() + "/arrowpip_scores") << "mia : 30\n";
    past_name_entry(t);

    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    down(t, 5);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("ann"));
    std::string first = t.screen();
    EXPECT_NE(first.find("tester"), std::string::npos);
    EXPECT_NE(first.find("50"), std::string::npos);
    EXPECT_EQ(first.find("zed"), std::string::npos);
    // Each page says whose table it is and where it lies.
    EXPECT_NE(terminal_run::row_of(first, 1).find("arrowpip High Scores: your score directory (" + t.scores_dir() + ")"),
              std::string::npos)
        << first;

    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("mia"));
    EXPECT_EQ(t.screen().find("ann"), std::string::npos);
    EXPECT_NE(t.row(1).find("arrowpip High Scores: shared by all players"), std::string::npos) << t.screen();

    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("zed"));
    EXPECT_EQ(t.screen().find("mia"), std::string::npos);
    EXPECT_NE(t.row(1).find("arrowpip High Scores: your home file (~/.arrowpip_scores)"), std::string::npos)
        << t.screen();

    t.keys({"x"});
    ASSERT_TRUE(t.wait_for("tubelink_scores"));
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("Main Menu"));
}

}  // namespace

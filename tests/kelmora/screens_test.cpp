// The menu's screens drawn on a virtual terminal: lists, border, backdrop, name entry, score tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "input.h"
#include "input_mode.h"
#include "screens.h"
#include "virtual_screen.h"
#include "scratch.h"

using namespace kelmora;

namespace {

// Sets the four palette attributes a terminal without colours gets, with only the second in
// standout. Rows and bands use palette[index % 4], so with this palette table rows 5 and 9 (5 % 4
// == 1) and backdrop band 1 show standout. SetUp and TearDown both call it, so colours set by
// init_palette in one test do not reach the next.
void no_colours() {
    attr_t plain[4] = {A_NORMAL, A_STANDOUT, A_NORMAL, A_NORMAL};
    for (int i = 0; i < 4; ++i) palette[i] = plain[i];
}

// The two tables read keys differently: w, s and q move or leave in a list but are typed into a
// name, and their capitals act only in a list. KEY_ENTER and '\r' map to nothing in either table,
// although list_menu below chooses on them, so that happens outside list_key.
TEST(KeyMeanings, EachScreenTakesItsKeysFromOneTable) {
    struct {
        int key;
        list_move list;
        name_edit name;
    } cases[] = {
        {KEY_UP, list_move::up, name_edit::none},
        {'w', list_move::up, name_edit::type},
        {KEY_DOWN, list_move::down, name_edit::none},
        {'s', list_move::down, name_edit::type},
        {'\n', list_move::choose, name_edit::take},
        {KEY_ENTER, list_move::none, name_edit::none},
        {'\r', list_move::none, name_edit::none},
        {'q', list_move::leave, name_edit::type},
        {27, list_move::leave, name_edit::none},
        {8, list_move::none, name_edit::erase},
        {KEY_BACKSPACE, list_move::none, name_edit::erase},
        {127, list_move::none, name_edit::erase},
        {'a', list_move::none, name_edit::type},
        {'z', list_move::none, name_edit::type},
        {'0', list_move::none, name_edit::type},
        {'9', list_move::none, name_edit::type},
        {'Q', list_move::leave, name_edit::none},
        {'W', list_move::up, name_edit::none},
        {'S', list_move::down, name_edit::none},
        {' ', list_move::none, name_edit::none},
        {'-', list_move::none, name_edit::none},
        {KEY_LEFT, list_move::none, name_edit::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list_key(c.key), c.list) << c.key;
        EXPECT_EQ(name_key(c.key), c.name) << c.key;
    }
}

// The menu reads block, as in the program: a screen that is left with 'q' once
// its keys are read shows what the list drew last.
void leave_when_read(virtual_screen& s) { s.type_when_waiting({'q'}); }

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { no_colours(); }
    void TearDown() override { no_colours(); }
};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Text of an item row, without the border cells.
std::string item_on(const virtual_screen& s, int row) { return trimmed(s.text(row, 1, COLS - 2)); }

// Rows 0 and 23 are border and row 1 is the title, so items fill rows 2 to 22. Each list_menu call
// starts at the top: 20 Downs put item 20 on row 22 unscrolled, 21 Downs reach item 21 with the
// view one down, and 24 stop on item 22 with the view two down.
TEST_F(MainMenu, On24LinesItShows21ItemsAndScrollsByOneFromItem20To21) {
    virtual_screen s(24, 80);
    // Blocking reads let every queued key be handled before the 'q' of leave_when_read arrives, so
    // the screen shows the last move.
    const input_mode_scope reads(input_mode::blocking);
    for (int i = 0; i < 20; ++i) s.keys({KEY_DOWN});
    leave_when_read(s);
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), -1);
    // (80 - 9) / 2 = 35, so the title follows 34 blanks in columns 1 to 34.
    EXPECT_EQ(trimmed(s.text(1, 1, 78)), std::string(34, ' ') + "Main Menu");
    EXPECT_EQ(item_on(s, 2), "See High Scores");
    EXPECT_EQ(item_on(s, 22), "chestdig");  // item 20, the last row of the view
    EXPECT_EQ(s.attr(22, 1) & A_REVERSE, A_REVERSE);

    for (int i = 0; i < 21; ++i) s.keys({KEY_DOWN});
    leave_when_read(s);
    list_menu(menu_items, "Main Menu");
    EXPECT_EQ(item_on(s, 2), "See help pages");
    EXPECT_EQ(item_on(s, 22), "grudgerun");
    EXPECT_EQ(s.attr(22, 1) & A_REVERSE, A_REVERSE);
    EXPECT_EQ(s.attr(21, 1) & A_REVERSE, 0u);

    // On to the last item, and one Down more: it stays selected.
    for (int i = 0; i < 24; ++i) s.keys({KEY_DOWN});
    leave_when_read(s);
    list_menu(menu_items, "Main Menu");
    EXPECT_EQ(item_on(s, 2), "lurecast");
    EXPECT_EQ(item_on(s, 22), "scarletcell");
    EXPECT_EQ(s.attr(22, 1) & A_REVERSE, A_REVERSE);
}

// 26 lines leave 23 item rows, one per item, so the top never moves while 's' steps down to the
// last item.
TEST_F(MainMenu, On26LinesEveryItemShowsAndNothingScrolls) {
    virtual_screen s(26, 80);
    const input_mode_scope reads(input_mode::blocking);
    for (int i = 0; i < 30; ++i) s.keys({'s'});
    leave_when_read(s);
    list_menu(menu_items, "Main Menu");
    EXPECT_EQ(item_on(s, 2), "See High Scores");
    EXPECT_EQ(item_on(s, 24), "scarletcell");
    EXPECT_EQ(s.attr(24, 1) & A_REVERSE, A_REVERSE);
}

TEST_F(MainMenu, EnterReturnsTheIndexOfTheHighlightedItemAndQOrEscLeave) {
    virtual_screen s(24, 80);
    // Down, s, s, Up, w, s select items 1, 2, 3, 2, 1, 2 in turn, so Enter returns 2.
    s.keys({KEY_DOWN, 's', 's', KEY_UP, 'w', 's', '\n'});
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), 2);
    s.keys({KEY_UP, '\n'});
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), 0);  // every call starts at the top
    // Every form of Enter chooses (the keypad's, a carriage return); other keys redraw and wait on.
    s.keys({'s', KEY_ENTER});
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), 1);
    s.keys({'s', 's', '\r'});
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), 2);
    // 'x' does nothing; item 1 is still selected when Q leaves, hence row 3 in reverse video.
    s.keys({'s', 'x', 'Q'});
    EXPECT_EQ(list_menu(menu_items, "Main Menu"), -1);
    EXPECT_EQ(s.attr(3, 1) & A_REVERSE, A_REVERSE);
    s.keys({27});
    EXPECT_EQ(list_menu(menu_help_text, "How to read help pages"), -1);
    EXPECT_EQ(item_on(s, 3), "or '!' to see the Controls and Gameplay");
    EXPECT_EQ(item_on(s, 7), "this way: hopboard -h");
}

// With colours, a row's pair is row % 4 + 1: the selected item keeps its row's pair in reverse
// video, the unselected row under it has pair 0, and the title on row 1 gets pair 2.
TEST_F(MainMenu, TheSelectedItemTakesTheColourOfItsRow) {
    virtual_screen s(24, 80);
    const input_mode_scope reads(input_mode::blocking);
    init_palette();
    for (int down = 0; down < 6; ++down) {
        for (int i = 0; i < down; ++i) s.keys({KEY_DOWN});
        leave_when_read(s);
        list_menu(menu_items, "Main Menu");
        int row = 2 + down;
        EXPECT_EQ(s.pair(row, 1), row % 4 + 1) << row;
        EXPECT_EQ(s.attr(row, 1) & A_REVERSE, A_REVERSE);
        EXPECT_EQ(s.pair(row + 1, 1), 0) << row;
        EXPECT_EQ(s.attr(row + 1, 1) & A_REVERSE, 0u);
    }
    EXPECT_EQ(s.pair(1, 35), 2);  // the title
}

// Only 8 columns lie between the borders, so the title is left out and each item is cut to 8
// characters.
TEST_F(MainMenu, ATitleWiderThanTheScreenIsNotDrawn) {
    virtual_screen s(24, 10);
    const input_mode_scope reads(input_mode::blocking);
    leave_when_read(s);
    list_menu(menu_items, "A title far too wide");
    EXPECT_EQ(trimmed(s.text(1, 1, 8)), "");
    EXPECT_EQ(s.text(2, 1, 8), "See High");  // items are clipped, never wrapped
    EXPECT_EQ(s.text(3, 1, 8), "See help");
}

// A title of width w starts at column (20 - w) / 2: 1 gives 9, 18 gives 1, and 19 or 20 give 0,
// over the border cell. From 21 on it is not drawn and the border cells stay reversed blanks.
TEST_F(MainMenu, ATitleIsCentredWhileItFitsAndNotDrawnOnceItIsWiderThanTheScreen) {
    const std::string wide(30, 'T');
    struct {
        int width;  // of the title, on a screen of 20 columns
        int column;  // where it starts; -1: not drawn
    } cases[] = {{1, 9}, {18, 1}, {19, 0}, {20, 0}, {21, -1}, {22, -1}, {30, -1}};
    for (const auto& c : cases) {
        virtual_screen s(24, 20);
        const input_mode_scope reads(input_mode::blocking);
        const std::string title = wide.substr(0, c.width);
        leave_when_read(s);
        list_menu(menu_items, title.c_str());
        if (c.column >= 0) {
            EXPECT_EQ(s.text(1, c.column, c.width), title) << c.width;
            continue;
        }
        EXPECT_EQ(trimmed(s.text(1, 1, 18)), "") << c.width;
        for (int col : {0, 19}) {
            EXPECT_EQ(s.ch(1, col), ' ') << c.width;
            EXPECT_EQ(s.attr(1, col) & A_REVERSE, A_REVERSE) << c.width << " covers the border at " << col;
        }
    }
}

// Each border cell is a reversed blank in pair (row + col) % 4 + 1, so colours cycle along every
// edge: (0, 3) gets 4 and (23, 79) gets 102 % 4 + 1 = 3.
TEST_F(MainMenu, BorderRunsThroughTheFourColoursInReverseVideo) {
    virtual_screen s(24, 80);
    init_palette();
    draw_screen_border();
    struct {
        int row, col;
    } cells[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 79}, {5, 0}, {6, 79}, {23, 0}, {23, 40}, {23, 79}};
    for (const auto& c : cells) {
        EXPECT_EQ(s.ch(c.row, c.col), ' ');
        EXPECT_EQ(s.attr(c.row, c.col) & A_REVERSE, A_REVERSE) << c.row << "," << c.col;
        EXPECT_EQ(s.pair(c.row, c.col), (c.row + c.col) % 4 + 1) << c.row << "," << c.col;
    }
    EXPECT_EQ(s.attr(1, 1) & A_REVERSE, 0u);
}

TEST_F(MainMenu, BackdropIsCurvedBandsWithTheLogoAsABlankSilhouette) {
    virtual_screen s(24, 80);
    init_palette();
    draw_backdrop();
    EXPECT_EQ(s.ch(0, 0), '#');
    // A backdrop cell's pair is its band + 1: (12, 9) is band 0, (12, 10) is band 1, and (2, 0) is
    // band 1 because the curve shifts it.
    EXPECT_EQ(s.pair(12, 9), 1);
    EXPECT_EQ(s.pair(12, 10), 2);
    EXPECT_EQ(s.pair(2, 0), 2);  // the band edge has moved left, away from the middle row
    // The logo's top-left cell lies at (LINES / 2 - 5, COLS / 2 - 21).
    EXPECT_EQ(s.text(10, 21, 38), std::string(38, ' '));
    // The logo starts at (24 / 2 - 5, 80 / 2 - 21) = (7, 19), so row 10 from column 21 is the
    // mask's row 3 from column 2, where its full rows of 38 cells lie; the blanks there carry no
    // attribute.
    EXPECT_EQ(s.attr(10, 21), 0u);
    EXPECT_EQ(s.ch(7, 19), '#');           // outside the logo's bumps
    EXPECT_EQ(s.ch(7, 24), ' ');           // a bump
    EXPECT_EQ(s.ch(17, 40), '#');          // the gap between the handles
    EXPECT_EQ(s.ch(17, 25), ' ');          // a handle
}

// With the palette of no_colours, band 1 draws in standout and bands 0 and 2 draw plainly.
TEST_F(MainMenu, WithoutColoursOneBandInFourIsInStandout) {
    virtual_screen s(24, 80);
    draw_backdrop();
    EXPECT_EQ(s.attr(12, 0), 0u);
    EXPECT_EQ(s.attr(12, 10), A_STANDOUT);
    EXPECT_EQ(s.attr(12, 20), 0u);
}

// Whether the menu and the game catch or ignore Ctrl-Z while the game runs, as
// the game finds them in /proc: a stand-in for the first program of the list
// writes both down.
class Launcher : public MainMenu {
protected:
    void SetUp() override {
        MainMenu::SetUp();
        dir_ = scratch::make("km-launch");
        ASSERT_FALSE(dir_.empty());
        const std::string game = dir_ + "/lurecast";
        std::ofstream(game) << "#!/bin/sh\n"
                            << "grep '^Sig' /proc/" << getpid() << "/status > '" << dir_ << "/seen'\n"
                            << "grep '^Sig' /proc/$$/status > '" << dir_ << "/seen_by_game'\n";
        chmod(game.c_str(), 0755);
        path_ = getenv("PATH");
        setenv("PATH", (dir_ + ":" + path_).c_str(), 1);
        sigaction(SIGTSTP, nullptr, &kept_);
    }
    void TearDown() override {
        sigaction(SIGTSTP, &kept_, nullptr);
        setenv("PATH", path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
        MainMenu::TearDown();
    }
    // Ctrl-Z's bit in the mask of the line "<field>:" that the game saw.
    bool seen(const std::string& field, const char* file = "seen") const {
        std::ifstream in(dir_ + "/" + file);
        // A prefix test for "<field>:"; the rest of the line is a hex mask where signal n is bit n
        // - 1, and stoull skips the tab before it.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field + ":", 0) == 0) return (std::stoull(line.substr(field.size() + 1), nullptr, 16) >> (SIGTSTP - 1)) & 1;
        ADD_FAILURE() << "the game never ran, or saw no " << field;
        return false;
    }
    std::string dir_, path_;
    struct sigaction kept_ {};
};

// Does nothing, so the handling before the game is a caught one, listed under SigCgt.
void caught(int) {}

// The menu catches Ctrl-Z while a game runs, to stop only once the game has
// left its screen and stopped; the game gets it as the default, for curses to
// catch. Ignored (no job control), it stays ignored in both.
TEST_F(Launcher, WhileAGameRunsCtrlZIsTheMenusToWaitOnAndTheGamesAndAfterwardsItIsHandledAsBefore) {
    // Caught or default, Ctrl-Z is caught by the menu during the game, and the game, started by
    // exec, sees it neither caught nor ignored; ignored, it stays ignored in both. Afterwards the
    // handler set before the game is back.
    struct {
        void (*before)(int);
        bool ignored_during;
    } cases[] = {{caught, false}, {SIG_DFL, false}, {SIG_IGN, true}};
    for (const auto& c : cases) {
        virtual_screen s(24, 80);
        struct sigaction set {};
        set.sa_handler = c.before;
        sigemptyset(&set.sa_mask);
        sigaction(SIGTSTP, &set, nullptr);
        // So that a file left by the previous case cannot answer for this one.
        std::filesystem::remove(dir_ + "/seen");

        launch_game(2);
        EXPECT_EQ(seen("SigCgt"), !c.ignored_during);
        EXPECT_EQ(seen("SigIgn"), c.ignored_during);
        EXPECT_FALSE(seen("SigCgt", "seen_by_game"));
        EXPECT_EQ(seen("SigIgn", "seen_by_game"), c.ignored_during);
        struct sigaction after {};
        sigaction(SIGTSTP, nullptr, &after);
        EXPECT_EQ(after.sa_handler, c.before);
    }
}

// KM_PLAYER is cleared around each test, as enter_player_name exports it and current_player takes
// it before USER.
class NameScreen : public MainMenu {
protected:
    void SetUp() override {
        MainMenu::SetUp();
        unsetenv("KM_PLAYER");
    }
    void TearDown() override {
        unsetenv("KM_PLAYER");
        MainMenu::TearDown();
    }
};

// On 24 by 80 the logo starts at row 7, so prompt row 10 and name row 12 fall on its full rows.
// Each is centred at (80 - width) / 2: the 30-character prompt at 25, "alice" at 37 with a blank
// on each side, and "alicex" still at 37.
TEST_F(NameScreen, PromptAndNameStandCentredOnTheLogo) {
    virtual_screen s(24, 80);
    name_entry name;
    start_name(name, "alice");
    draw_name_entry(name);
    EXPECT_EQ(s.text(10, 25, 30), "Enter a name, then press enter");
    EXPECT_EQ(s.text(12, 37, 5), "alice");
    EXPECT_EQ(s.text(12, 36, 7), " alice ");
    EXPECT_EQ(s.ch(0, 0), '#');
    type_char(name, 'x');
    draw_name_entry(name);
    EXPECT_EQ(s.text(12, 37, 6), "alicex");
}

// A dropped key is explained on the row under the name; a key taken ends it.
TEST_F(NameScreen, ADroppedKeySaysWhatTheNameTakes) {
    // name_hint gets the edit that name_key makes of each key: a key that is no edit gets the
    // character rule, a letter on a full name the length rule, Enter on no name a request for one,
    // and an accepted key no hint.
    name_entry name;
    start_name(name, "alice");
    name_entry full;
    start_name(full, "");
    // Typed until type_char refuses, so full holds the longest name allowed.
    for (int i = 0; i < typed_name_max; ++i) type_char(full, 'a');
    name_entry empty;
    start_name(empty, "");
    struct {
        const char* what;
        const name_entry& name;
        int key;
        const char* hint;
    } cases[] = {
        {"a capital, Caps Lock on", name, 'A', "Only letters a-z and digits 0-9"},
        {"a blank", name, ' ', "Only letters a-z and digits 0-9"},
        {"an arrow", name, KEY_LEFT, "Only letters a-z and digits 0-9"},
        {"a letter", name, 'a', nullptr},
        {"a digit", name, '7', nullptr},
        {"a letter past 25", full, 'a', "At most 25 characters"},
        {"backspace", name, KEY_BACKSPACE, nullptr},
        {"Enter", name, '\n', nullptr},
        {"Enter on no name", empty, '\n', "Type a name first"},
    };
    for (const auto& c : cases) {
        const char* hint = name_hint(c.name, name_key(c.key));
        EXPECT_STREQ(hint, c.hint) << c.what;
    }

    virtual_screen s(24, 80);
    // The hint sits two rows under the name at (80 - 31) / 2 = 24; drawing without one clears it.
    draw_name_entry(name, "Only letters a-z and digits 0-9");
    EXPECT_EQ(s.text(14, 24, 31), "Only letters a-z and digits 0-9");
    draw_name_entry(name);
    EXPECT_EQ(trimmed(s.text(14, 24, 31)).find("Only"), std::string::npos);
}

TEST_F(NameScreen, EnterExportsTheTypedName) {
    virtual_screen s(24, 80);
    setenv("USER", "alice", 1);
    setenv("KM_PLAYER", "inherited", 1);
    // ESC with a key right behind it is that key with Alt held: nothing to type.
    s.keys({KEY_BACKSPACE, 8, 127, 'Q', ' ', 27, 'q', 'q', '7', '\n'});
    // The entry starts from USER, not from the inherited KM_PLAYER: three kinds of backspace cut
    // "alice" to "al", Q and the blank are dropped, ESC with its q types nothing, then q and 7
    // give "alq7".
    enter_player_name();
    ASSERT_NE(getenv("KM_PLAYER"), nullptr);
    EXPECT_STREQ(getenv("KM_PLAYER"), "alq7");
}

TEST_F(NameScreen, EnterOnAnEmptyNameWaitsForOne) {
    virtual_screen s(24, 80);
    const input_mode_scope reads(input_mode::blocking);
    unsetenv("USER");
    // With USER unset the name starts empty, so both Enters are refused and the prompt stays.
    s.keys({'\n', '\n'});
    // Typed only once both Enters were read and the screen waits on.
    s.type_when_waiting({'b', '\n'});
    enter_player_name();
    ASSERT_NE(getenv("KM_PLAYER"), nullptr);
    EXPECT_STREQ(getenv("KM_PLAYER"), "b") << "the Enters on the empty name did not end the entry";
    EXPECT_EQ(s.text(10, 25, 30), "Enter a name, then press enter");
    unsetenv("KM_PLAYER");

    // Here "a" is erased first, and Enter on the emptied name is refused the same way.
    setenv("USER", "a", 1);
    s.keys({KEY_BACKSPACE, '\n', 'b', '\n'});
    enter_player_name();
    ASSERT_NE(getenv("KM_PLAYER"), nullptr);
    EXPECT_STREQ(getenv("KM_PLAYER"), "b");
}

class ScoreTableScreen : public MainMenu {
protected:
    void SetUp() override {
        MainMenu::SetUp();
        setenv("KM_PLAYER", "bob", 1);
    }
    void TearDown() override {
        unsetenv("KM_PLAYER");
        MainMenu::TearDown();
    }
    // The position is left at the end; read_scores reads from the top regardless.
    static FILE* file_of(const std::string& text) {
        FILE* f = tmpfile();
        fputs(text.c_str(), f);
        return f;
    }
    // One open table as the browser draws it; the file is closed.
    static void draw_table_of(FILE* file) {
        const std::vector<score_entry> table = read_scores(file, table_rows_shown);
        fclose(file);
        draw_score_table(table, current_player());
    }
};

TEST_F(ScoreTableScreen, ThePlayersEntriesAreHighlightedInTheColourOfTheirRow) {
    virtual_screen s(24, 80);
    init_palette();
    draw_table_of(file_of("bob : 900\nann : 800\nbob : 700\ncid : 5\n"));
    // Rows start at 2: bob on row 2 takes pair 2 % 4 + 1 = 3 on name and score, ann on row 3 is
    // not the player's and has pair 0, and bob on row 4 has pair 1. The title starts at (80 - 11)
    // / 2 = 34 in row 1's pair 2.
    EXPECT_EQ(s.text(1, 34, 11), "High Scores");
    EXPECT_EQ(s.pair(1, 34), 2);
    EXPECT_EQ(s.text(2, 1, 3), "bob");
    EXPECT_EQ(s.text(2, 76, 3), "900");
    EXPECT_EQ(s.pair(2, 1), 3);   // row 2: palette[2]
    EXPECT_EQ(s.pair(2, 78), 3);  // the score too
    EXPECT_EQ(s.pair(2, 10), 0);  // the gap between them is not
    EXPECT_EQ(s.pair(3, 1), 0);
    EXPECT_EQ(s.pair(3, 78), 0);
    EXPECT_EQ(s.pair(4, 1), 1);   // row 4: palette[0]
    EXPECT_EQ(s.text(5, 78, 1), "5");
    EXPECT_EQ(trimmed(s.text(6, 1, 78)), "");
}

TEST_F(ScoreTableScreen, WithoutColoursOnlyRowsFiveAndNineShowAHighlight) {
    virtual_screen s(24, 80);
    std::string text;
    for (int i = 0; i < 10; ++i) text += "bob : " + std::to_string(100 - i) + "\n";
    draw_table_of(file_of(text));
    for (int row = 2; row < 12; ++row) {
        // Every entry is bob's, so each row is highlighted with palette[row % 4]; of rows 2 to 11
        // only 5 and 9 reach its standout entry.
        attr_t expected = (row == 5 || row == 9) ? A_STANDOUT : 0;
        EXPECT_EQ(s.attr(row, 1), expected) << row;
        EXPECT_EQ(s.attr(row, 77), expected) << row;
    }
}

TEST_F(ScoreTableScreen, AMalformedLineIsSkippedAndAtMostTenShow) {
    virtual_screen s(24, 80);
    draw_table_of(file_of("ann : 3\nbob : 2\nnot a score line\ncid : 1\n"));
    // The broken line is skipped, so cid moves up to row 4 and row 5 stays empty.
    EXPECT_EQ(s.text(3, 1, 3), "bob");
    EXPECT_EQ(s.text(4, 1, 3), "cid");
    EXPECT_EQ(trimmed(s.text(5, 1, 78)), "");

    std::string text;
    for (int i = 0; i < 12; ++i) text += "p" + std::to_string(i) + " : -" + std::to_string(i) + "\n";
    draw_table_of(file_of(text));
    // Of twelve negative scores only p0 to p9 show, on rows 2 to 11, with "-9" ending at column 78
    // beside the border cell.
    EXPECT_EQ(s.text(11, 1, 2), "p9");
    EXPECT_EQ(s.text(11, 77, 2), "-9");  // a negative score still ends next to the border
    EXPECT_EQ(s.ch(11, 79), ' ');
    EXPECT_EQ(s.attr(11, 79) & A_REVERSE, A_REVERSE);
    EXPECT_EQ(trimmed(s.text(12, 1, 78)), "");
}

TEST_F(ScoreTableScreen, AnEmptyFileShowsTheTitleAlone) {
    virtual_screen s(24, 80);
    // With no entries, only the title row is drawn.
    draw_table_of(file_of(""));
    EXPECT_EQ(s.text(1, 34, 11), "High Scores");
    EXPECT_EQ(trimmed(s.text(2, 1, 78)), "");
}

}  // namespace

// The programs fed the bytes a real xterm sends for keys and clicks, as
// recorded in tests/fixtures/xterm-keys.txt, not only what tmux makes of the
// keys it is told to send. The pane's terminal type is an xterm's, so each
// program reads the bytes with the key descriptions it would have in xterm.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "terminal_run.h"
#include "xterm_keys.h"
#include "scratch.h"

namespace {

// What curses' keypad mode asks of xterm, and so what the games run in.
const std::string app = "application";

bool wait_until(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(XtermRecording, NamesItsXtermAndScriptAndHoldsEveryKeyInBothModes) {
    const std::string header = xterm_recording_header();
    EXPECT_NE(header.find("scripts/record-xterm-keys.sh"), std::string::npos) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex("XTerm\\([0-9]+\\)"))) << header;
    EXPECT_EQ(xterm_actions("normal"), xterm_actions(app)) << "the same keys in both modes";
    // The cursor keys and the keypad change with the mode; the rest do not.
    for (const char* key : {"up", "down", "left", "right", "home", "end", "kp0", "kp5", "kp9", "kp-enter"})
        EXPECT_NE(xterm_sends("normal", key), xterm_sends(app, key)) << key;
    for (const char* key : {"enter", "escape", "backspace", "f1", "f4", "alt-q"})
        EXPECT_EQ(xterm_sends("normal", key), xterm_sends(app, key)) << key;
    EXPECT_EQ(xterm_sends(app, "up"), "\x1bOA");
    EXPECT_EQ(xterm_sends("normal", "up"), "\x1b[A");
    EXPECT_EQ(xterm_sends("mouse-decimal", "click@4,1"), "\x1b[<0;2;5M\x1b[<0;2;5m");
}

// coilclash -------------------------------------------------------------------

const std::string question = "Game over! Wanna play again?(y/n)";

// A seeded, gated game of coilclash with one key before its first step,
// played until the first crash: the final arena.
std::string coilclash_game(const std::function<void(terminal_run&)>& key) {
    terminal_run::options o;
    o.term = "xterm-256color";
    o.gated = true;
    o.seed = 7;
    terminal_run t(program_path("coilclash"), o);
    EXPECT_TRUE(t.wait_for("Your wins: 0"));
    if (key) {
        key(t);
        EXPECT_TRUE(t.settle());
    }
    EXPECT_TRUE(t.step_until(question, 400)) << t.frozen_screen();
    return t.frozen_screen_with_attrs();
}

void coilclash_steers_with(const std::string& mode) {
    const std::string straight_on = coilclash_game(nullptr);
    struct {
        const char* action;
        const char* letter;
    } turns[] = {{"left", "h"}, {"right", "l"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.action);
        const std::string by_xterm = coilclash_game([&](terminal_run& t) { t.bytes(xterm_sends(mode, turn.action)); });
        const std::string by_letter = coilclash_game([&](terminal_run& t) { t.type(turn.letter); });
        EXPECT_EQ(by_xterm, by_letter);
        EXPECT_NE(by_xterm, straight_on) << "the snake turned";
    }
}

TEST(XtermCoilclash, ArrowsInApplicationModeSteerAsTheLettersDo) { coilclash_steers_with(app); }

// What an xterm sends before a program switches to application mode, or when
// it ignores the switch.
TEST(XtermCoilclash, ArrowsInNormalModeSteerAsTheLettersDo) { coilclash_steers_with("normal"); }

TEST(XtermCoilclash, FunctionKeysOpenTheHelpAndAltKeysDoNothing) {
    terminal_run::options o;
    o.term = "xterm-256color";
    o.gated = true;
    // Every key read lets a frame pass: a tall arena keeps the wall far away.
    o.args = {"-l", "100"};
    terminal_run t(program_path("coilclash"), o);
    ASSERT_TRUE(t.wait_for("Your wins: 0"));
    t.bytes(xterm_sends(app, "f1"));
    ASSERT_TRUE(t.wait_for("**** THE CONTROLS ****")) << t.screen();
    t.bytes(xterm_sends(app, "enter"));
    ASSERT_TRUE(t.wait_for("**** THE GAMEPLAY ****")) << t.screen();
    t.bytes(xterm_sends(app, "enter"));
    ASSERT_TRUE(t.wait_for("Your wins: 0")) << t.screen();
    t.bytes(xterm_sends(app, "f2"));
    ASSERT_TRUE(t.wait_for("**** THE GAMEPLAY ****")) << t.screen();
    t.bytes(xterm_sends(app, "enter"));
    ASSERT_TRUE(t.wait_for("Your wins: 0")) << t.screen();

    // Alt-q is no 'q' and no lone ESC: neither quits.
    for (const char* key : {"alt-q", "alt-x", "f3", "f4"}) {
        t.bytes(xterm_sends(app, key));
        ASSERT_TRUE(t.settle()) << key;
        EXPECT_TRUE(t.running()) << key;
        EXPECT_EQ(t.screen().find("THE "), std::string::npos) << key << " opened a page";
    }
    t.bytes(xterm_sends(app, "escape"));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.screen().find("Quit."), std::string::npos);
}

// glyphpair -------------------------------------------------------------------

// The tiles shown face up, as "row,col" in grid order; the grid's 8 rows of
// 16 tiles stand at screen rows 4 to 11, columns 1 to 16.
std::vector<std::string> face_up(terminal_run& t) {
    const std::string screen = t.screen();
    std::vector<std::string> up;
    for (int r = 0; r < 8; ++r) {
        const auto row = terminal_run::cells(terminal_run::row_of(screen, 4 + r));
        for (int c = 0; c < 16; ++c)
            if (1 + c < static_cast<int>(row.size()) && row[1 + c] != ".")
                up.push_back(std::to_string(r) + "," + std::to_string(c));
    }
    return up;
}

// Waits until exactly `tiles` show face up, then until the program has read
// everything sent, and looks again.
void expect_face_up(terminal_run& t, const std::vector<std::string>& tiles, const std::string& what) {
    EXPECT_TRUE(wait_until([&] { return face_up(t) == tiles; })) << what << "\n" << t.screen();
    ASSERT_TRUE(t.settle()) << what;
    EXPECT_EQ(face_up(t), tiles) << what << "\n" << t.screen();
}

terminal_run::options glyphpair_in(const std::string& term) {
    terminal_run::options o;
    o.term = term;
    o.seed = 1;  // tiles turned one after the other are never twins
    return o;
}

void glyphpair_moves_with(const std::string& mode) {
    terminal_run t(program_path("glyphpair"), glyphpair_in("xterm-256color"));
    ASSERT_TRUE(t.wait_for("................")) << t.screen();
    t.bytes(xterm_sends(mode, "down") + xterm_sends(mode, "right") + xterm_sends(mode, "right"));
    t.bytes(xterm_sends(mode, "enter"));
    expect_face_up(t, {"1,2"}, "down, right, right, Enter");
    t.bytes(xterm_sends(mode, "up") + xterm_sends(mode, "left"));
    t.bytes(xterm_sends(mode, "enter"));
    expect_face_up(t, {"0,1"}, "up, left, Enter");
    t.bytes(xterm_sends(mode, "escape"));
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(XtermGlyphpair, ArrowsInApplicationModeMoveTheCursor) { glyphpair_moves_with(app); }

TEST(XtermGlyphpair, ArrowsInNormalModeMoveTheCursor) { glyphpair_moves_with("normal"); }

TEST(XtermGlyphpair, KeypadEnterTurnsTheTileAndFunctionAndAltKeysDoWhatTheyShould) {
    terminal_run t(program_path("glyphpair"), glyphpair_in("xterm-256color"));
    ASSERT_TRUE(t.wait_for("................")) << t.screen();
    t.bytes(xterm_sends(app, "f2"));
    ASSERT_TRUE(t.wait_for("THE GAMEPLAY")) << t.screen();
    t.bytes(xterm_sends(app, "enter"));
    ASSERT_TRUE(t.wait_for("................")) << t.screen();
    // Alt-j is not 'j' (down) and Alt-q not 'q': the cursor stays, the game goes on.
    for (const char* key : {"alt-j", "alt-q", "alt-x", "f3", "f4"}) t.bytes(xterm_sends(app, key));
    t.bytes(xterm_sends(app, "kp-enter"));
    expect_face_up(t, {"0,0"}, "keypad Enter after the Alt and function keys");
    t.bytes(xterm_sends(app, "escape"));
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(XtermGlyphpair, ClicksInBothEncodingsTurnTheTileUnderThem) {
    struct {
        const char* mode;
        const char* term;  // an xterm description that asks for that encoding
    } encodings[] = {{"mouse-basic", "xterm-x11mouse"}, {"mouse-decimal", "xterm-256color"}};
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.mode);
        terminal_run t(program_path("glyphpair"), glyphpair_in(e.term));
        ASSERT_TRUE(t.wait_for("................")) << t.screen();
        // The banner is no tile, and only the first button turns one.
        t.bytes(xterm_sends(e.mode, "click@1,4"));
        t.bytes(xterm_sends(e.mode, "right-click@4,1"));
        t.bytes(xterm_sends(e.mode, "click@11,16"));
        expect_face_up(t, {"7,15"}, "the last tile");
        t.bytes(xterm_sends(e.mode, "click@4,1"));
        expect_face_up(t, {"0,0"}, "the first tile");
        t.bytes(xterm_sends(app, "escape"));
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

// ropeheave -------------------------------------------------------------------

// The digit to type next, from the queue under "Type!".
char next_digit(terminal_run& t) {
    const std::string screen = t.screen();
    for (int row = 0; row < 23; ++row) {
        const size_t at = terminal_run::row_of(screen, row).find("Type!");
        if (at != std::string::npos) return terminal_run::row_of(screen, row + 1)[at];
    }
    return '?';
}

void ropeheave_takes_keypad_digits(const std::string& mode) {
    terminal_run::options o;
    o.term = "xterm-256color";
    terminal_run t(program_path("ropeheave"), o);
    ASSERT_TRUE(t.wait_for("Type!"));
    for (int score = 1; score <= 3; ++score) {
        const char digit = next_digit(t);
        ASSERT_TRUE(digit >= '0' && digit <= '9') << t.screen();
        t.bytes(xterm_sends(mode, std::string("kp") + digit));
        ASSERT_TRUE(t.wait_for("Score: " + std::to_string(score))) << mode << " kp" << digit << "\n" << t.screen();
    }
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("HIGH SCORES"));
    ASSERT_TRUE(t.wait_answerable());
    t.keys({"n"});
    EXPECT_EQ(t.wait_exit(), 0);
}

// xterm with NumLock on and its numLock resource at the default sends plain
// digits from the keypad, whatever the keypad mode.
TEST(XtermRopeheave, KeypadDigitsWithNumLockAreTyped) { ropeheave_takes_keypad_digits("application-numlock"); }

// The keypad's digits in application keypad mode (ESC O p ... ESC O y), which
// xterm sends when its numLock resource is off.
TEST(XtermRopeheave, KeypadDigitsInApplicationModeAreTyped) { ropeheave_takes_keypad_digits(app); }

// kelmora ---------------------------------------------------------------------

// A folder with a stand-in for arrowpip that writes down the player's name.
class stand_in {
public:
    stand_in() {
        dir_ = scratch::make("km-xterm");
        const std::string path = dir_ + "/arrowpip";
        std::ofstream(path) << "#!/bin/sh\necho \"player=$KM_PLAYER\" > \"$HOME/record.tmp\"\n"
                            << "mv \"$HOME/record.tmp\" \"$HOME/arrowpip.record\"\n";
        chmod(path.c_str(), 0755);
    }
    ~stand_in() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Names the player with the recorded keys, then goes down to arrowpip (the
// fourth item) and starts it; `enter` is the action that ends each screen.
void menu_with(const std::string& mode, const std::string& enter) {
    stand_in bin;
    terminal_run::options o;
    o.term = "xterm-256color";
    o.path_prefix = bin.dir();
    terminal_run t(program_path("kelmora"), o);
    ASSERT_TRUE(t.wait_for("Enter a name, then press enter"));
    ASSERT_TRUE(t.wait_for("tester"));
    std::string erase;
    for (int i = 0; i < 4; ++i) erase += xterm_sends(mode, "backspace");
    t.bytes(erase);
    ASSERT_TRUE(t.wait_gone("tester")) << t.screen();
    t.bytes(xterm_sends(mode, enter));
    ASSERT_TRUE(t.wait_for("Main Menu")) << t.screen();
    const std::string down = xterm_sends(mode, "down");
    t.bytes(down + down + down + down + xterm_sends(mode, "up"));
    t.bytes(xterm_sends(mode, enter));
    std::string record;
    EXPECT_TRUE(wait_until([&] { return !(record = terminal_run::read_file(t.home() + "/arrowpip.record")).empty(); }))
        << t.screen();
    EXPECT_EQ(record, "player=te\n");
    ASSERT_TRUE(t.wait_for("Main Menu"));
    t.bytes(xterm_sends(mode, "escape"));
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(XtermKelmora, BackspaceArrowsAndEnterInApplicationMode) { menu_with(app, "enter"); }

TEST(XtermKelmora, BackspaceArrowsAndEnterInNormalMode) { menu_with("normal", "enter"); }

// Keypad Enter (ESC O M) takes the name and chooses the item as Enter does.
TEST(XtermKelmora, KeypadEnterTakesTheNameAndChoosesTheItem) { menu_with(app, "kp-enter"); }

}  // namespace

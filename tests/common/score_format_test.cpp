// The table format: how a line is read and written, what a player's name may hold and how wide it draws, and the digits of a score.
#include "store_fixture.h"

namespace {

// Every reader (the store, the high-score screens through score_stream, the
// menu) reads a line the same way.
TEST(TableLine, ReadsEachLineOrNone) {
    struct line_case {
        std::string line;
        bool taken;
        std::string name;
        int64_t score;
    };
    const std::vector<line_case> cases = {
        {"alice : 42", true, "alice", 42},
        {"alice:42", false, "", 0},  // one word, as any reader of the format takes it
        {"\talice \t:\t -7\r", true, "alice", -7},
        {"big : 9223372036854775807", true, "big", INT64_MAX},
        {"small : -9223372036854775808", true, "small", INT64_MIN},
        {"plus : +5", true, "plus", 5},
        {"zero : -0", true, "zero", 0},
        {"twosigns : +-5", false, "", 0},
        {"twosigns : --5", false, "", 0},
        {"twosigns : ++5", false, "", 0},
        {"over : 9223372036854775808", false, "", 0},
        {"over : 99999999999999999999999", false, "", 0},
        {std::string(59, 'n') + " : 1", true, std::string(59, 'n'), 1},
        {std::string(60, 'n') + " : 1", false, "", 0},
        {" : 1", false, "", 0},
        {"a : ", false, "", 0},
        {"a : -", false, "", 0},
        {"a : 1x", false, "", 0},
        {"a b : 1", false, "", 0},
        {"a : 1 2", false, "", 0},
        {"rtl\xe2\x80\xae : 3", true, "rtl_", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        score_entry e;
        ASSERT_EQ(parse_line(c.line.data(), c.line.size(), e), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(std::string(e.name), c.name);
        EXPECT_EQ(e.score, c.score);
    }
}

TEST_F(ScoreStore, WritesOneSafeWordForAnyPlayerName) {
    struct name_case {
        const char* km_player;
        const char* user;
        std::string written;
    };
    const std::string sixty(60, 'x');
    // 58 ASCII bytes and a two-byte character: cutting at 59 would split it.
    const std::string split = std::string(58, 'y') + "\xc3\xa9" + "z";
    std::vector<name_case> cases = {
        {"alice", "bob", "alice"},
        {nullptr, "bob", "bob"},
        {"two words", "bob", "two_words"},
        {"tab\there", nullptr, "tab_here"},
        {"", "bob", "bob"},
        {sixty.c_str(), nullptr, std::string(59, 'x')},
        {split.c_str(), nullptr, std::string(58, 'y')},
        {"esc\x1b[1m", nullptr, "esc_[1m"},
        {"\xe2\x80\xae" "ecila", nullptr, "_ecila"},
        {"\xc2\x9b" "2J\xff", nullptr, "_2J_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        if (c.km_player) setenv("KM_PLAYER", c.km_player, 1);
        else unsetenv("KM_PLAYER");
        if (c.user) setenv("USER", c.user, 1);
        else unsetenv("USER");
        fs::remove(table);
        ASSERT_EQ(merge_score(table.c_str(), 1, 11), 0);
        EXPECT_EQ(read_file(table), c.written + " : 1\n");
        char name[max_name_length + 1];
        int64_t score;
        rewind(score_stream);
        EXPECT_EQ(read_entry(score_stream, name, &score), 2) << "every written line reads back";
    }
}

// What one player's name can do on every other player's screen: a name is
// printable, valid UTF-8, and draws as the characters it holds.
TEST(PlayerNames, AreMadePrintableValidUtf8) {
    struct name_case {
        const char* what;
        std::string raw;
        std::string safe;
    };
    const std::vector<name_case> cases = {
        {"plain", "alice", "alice"},
        {"letters of other scripts stay", "j\xc3\xbcrgen\xe6\x97\xa5", "j\xc3\xbcrgen\xe6\x97\xa5"},
        {"a combining mark on its letter stays", "e\xcc\x81", "e\xcc\x81"},
        {"a combining mark with nothing before it", "\xcc\x81" "bob", "_bob"},
        {"a combining mark after a replaced character", "a \xcc\x81", "a__"},
        {"C0 controls and DEL", "a\x01\x1b[2J\x7f", "a__[2J_"},
        {"C1 controls", "a\xc2\x85" "b\xc2\x9b" "c", "a_b_c"},
        {"right-to-left override", "\xe2\x80\xae" "ecila", "_ecila"},
        {"marks and isolates of direction", "\xe2\x80\x8e\xe2\x80\x8fx\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9",
         "__x___"},
        {"invalid bytes", "a\xff" "b\xfe", "a_b_"},
        {"a cut character", "ab\xe6\x97", "ab__"},
        {"an overlong encoding", "\xc0\xafx", "__x"},
        {"a surrogate", "\xed\xa0\x80x", "___x"},
        {"blanks", "two words\tand\xc2\xa0more", "two_words_and_more"},
        // Each of these draws nothing: "alice" with one of them would look exactly like "alice".
        {"zero-width space, word joiner, byte order mark", "alice\xe2\x80\x8b" "a\xe2\x81\xa0" "b\xef\xbb\xbf",
         "alice_a_b_"},
        {"zero-width joiners between letters or at the end", "al\xe2\x80\x8dice\xe2\x80\x8c", "al_ice_"},
        {"soft hyphen and grapheme joiner", "ali\xc2\xad" "ce\xcd\x8f", "ali_ce_"},
        {"variation selectors and tags", "alice\xef\xb8\x8f\xf3\xa0\x80\x81", "alice__"},
        // Each of these draws a blank that is no space: a name of them alone looks like none.
        {"empty braille pattern", "\xe2\xa0\x80\xe2\xa0\x80", "__"},
        {"hangul fillers", "a\xe3\x85\xa4" "b\xe1\x85\x9f" "c\xe1\x85\xa0" "d\xef\xbe\xa0", "a_b_c_d_"},
        {"khitan filler, shorthand controls, null notehead",
         "a\xf0\x96\xbf\xa4" "b\xf0\x9b\xb2\xa0" "c\xf0\x9d\x85\x99", "a_b_c_"},
        // Format controls that draw nothing between or after letters, as terminals draw them (no width).
        {"egyptian hieroglyph format controls", "alice\xf0\x93\x90\xb0" "b\xf0\x93\x90\xb8", "alice_b_"},
        {"59 bytes at most, never half a character", std::string(58, 'y') + "\xc3\xa9z", std::string(58, 'y')},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(safe_name(c.raw), c.safe);
        EXPECT_EQ(safe_name(c.safe), c.safe) << "a safe name stays as it is";
    }
}

// A name cut to a column: what is shown and the cells it takes.
struct fit_case {
    std::string name;
    int columns;
    std::string shown;
    int width;
};

void expect_fits(const std::vector<fit_case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = -1;
        EXPECT_EQ(fit_width(c.name, c.columns, &width), c.shown);
        EXPECT_EQ(width, c.width);
    }
}

// A name fits its column by the cells it takes on the screen.
TEST(PlayerNames, FitAColumnByDisplayWidth) {
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no UTF-8 locale";
    expect_fits({
        {"alice", 10, "alice", 5},
        {"alice", 3, "ali", 3},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 5, "\xe6\x97\xa5\xe6\x9c\xac", 4},  // two cells each
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},
        {"e\xcc\x81" "e\xcc\x81", 1, "e\xcc\x81", 1},  // a mark takes no cell of its own
        {"j\xc3\xbcrgen", 20, "j\xc3\xbcrgen", 6},
    });
    setlocale(LC_ALL, "C");
}

// A locale that cannot show a name's characters marks each with one '?', so
// the name takes as many cells as it has characters, not bytes.
TEST(PlayerNames, InTheCLocaleEachCharacterIsOneMark) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    expect_fits({
        {"zo\xc3\xab", 10, "zo?", 3},
        {"jos\xc3\xa9-mar\xc3\xad" "a", 20, "jos?-mar?a", 10},
        {"\xe6\x97\xa5\xe6\x9c\xac", 10, "??", 2},        // three bytes each
        {"\xf0\x9f\x8e\xb2x", 10, "?x", 2},                  // four bytes
        {"jos\xc3\xa9-mar\xc3\xad" "a", 4, "jos?", 4},          // cut by characters, not bytes
        {"caf\xe9!", 10, "caf?!", 5},                            // a byte that is no UTF-8
        {"\xc3\xa9", 0, "", 0},
    });
}

TEST_F(ScoreStore, FallsBackToTheLoginNameWithoutPlayerOrUser) {
    unsetenv("KM_PLAYER");
    unsetenv("USER");
    std::string name = player_name();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, safe_name(name));
}

TEST(DigitCount, CountsDigitsWithoutTheSign) {
    struct c {
        int64_t value;
        int digits;
    };
    for (auto [value, digits] : std::vector<c>{{0, 1}, {9, 1}, {-9, 1}, {10, 2}, {-123, 3}, {1000000, 7},
                                               {INT64_MAX, 19}, {INT64_MIN, 19}, {-10, 2}}) {
        EXPECT_EQ(digit_count(value), digits) << value;
    }
}

}  // namespace

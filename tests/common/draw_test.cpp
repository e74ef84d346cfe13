// The shared writers clip at every edge and never wrap; the box has its corners where asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "draw.h"
#include "virtual_screen.h"
#include "scratch.h"

namespace {

TEST(Drawing, TextIsClippedAtEveryEdgeAndNeverWraps) {
    // The screen is 3 rows by 10 columns.
    virtual_screen vs(3, 10);
    struct row {
        int col;
        const char* text;
        const char* row1;
    };
    // At column 6 only four of the eight characters fit (columns 6 to 9). At -2 the first two are
    // dropped, and at 10 nothing is on screen.
    const row cases[] = {
        {0, "abc", "abc       "},
        {6, "abcdefgh", "      abcd"},
        {-2, "abcdef", "cdef      "},
        {10, "abc", "          "},
    };
    for (const row& c : cases) {
        werase(stdscr);
        put(1, c.col, c.text);
        EXPECT_EQ(vs.text(1), c.row1) << c.col << " " << c.text;
        EXPECT_EQ(vs.text(2), "          ") << "nothing wraps onto the next row: " << c.text;
    }
    werase(stdscr);
    put(5, 0, "off");
    // Rows 5 and -1 are off this 3-row screen, so both writes leave it blank.
    put(-1, 0, "off");
    EXPECT_EQ(vs.dump(), "          \n          \n          \n");
}

TEST(Drawing, FormattedTextClipsLikePlainText) {
    virtual_screen vs(3, 10);
    // Text from column 3 up to end column 10 has 7 cells, so "Score:123456" shows as "Score:1".
    put_format(1, 3, 10, "Score:%ld", 123456L);
    EXPECT_EQ(vs.text(1), "   Score:1");
    EXPECT_EQ(vs.text(2), "          ") << "a growing number never runs onto the next row";
    put_format(0, 0, 4, "%s", "wide text");
    EXPECT_EQ(vs.text(0), "wide      ") << "cut before its end column";
}

TEST(Drawing, TextCarriesItsAttributeOverTheWindows) {
    virtual_screen vs(3, 10);
    wattr_on(stdscr, A_UNDERLINE, nullptr);
    // Both attributes apply: underline, which the window has on, and bold, passed with the text.
    // The cell after the text has neither.
    put(0, 0, "ab", A_BOLD);
    wattr_off(stdscr, A_UNDERLINE, nullptr);
    EXPECT_EQ(vs.attr(0, 0) & (A_BOLD | A_UNDERLINE), A_BOLD | A_UNDERLINE);
    EXPECT_EQ(vs.attr(0, 2) & (A_BOLD | A_UNDERLINE), 0u);
}

TEST(Drawing, ClippedTextStopsBeforeItsEndAndKeepsTheWindowsAttributes) {
    virtual_screen vs(3, 10);
    // From column 2 to end column 6 only four cells fit: "abcd".
    put_clipped(1, 2, 6, "abcdefgh", A_BOLD);
    EXPECT_EQ(vs.text(1), "  abcd    ");
    // End column 40 is beyond the window, so its last column, 9, is the limit: "abc" from column
    // 7.
    put_clipped(0, 7, 40, "abcdefgh");
    EXPECT_EQ(vs.text(0), "       abc") << "cut at the window's edge too";
    EXPECT_EQ(vs.text(1), "  abcd    ") << "nothing wraps onto the next row";
    EXPECT_EQ(vs.attr(1, 2) & A_BOLD, A_BOLD);
    attr_t attrs;
    short pair;
    // Reading the window's attributes after the call shows that bold was not left switched on.
    wattr_get(stdscr, &attrs, &pair, nullptr);
    EXPECT_EQ(attrs & A_BOLD, 0u) << "the attribute is for that text only";
}

TEST(Drawing, TheBoxHasLinesAndCornersAndClips) {
    virtual_screen vs(4, 6);
    // The arguments read as top, left, bottom, right. Right 7 is past this 6-column screen, so row
    // 1 ends in a line at column 5, with no corner.
    draw_box(1, 1, 3, 7);
    const struct {
        int row, col;
        chtype c;
    } cells[] = {
        {1, 1, ACS_ULCORNER}, {1, 2, ACS_HLINE}, {1, 5, ACS_HLINE}, {2, 1, ACS_VLINE},
        {3, 1, ACS_LLCORNER}, {3, 2, ACS_HLINE}, {3, 5, ACS_HLINE},
    };
    for (const auto& c : cells)
        EXPECT_EQ(mvwinch(stdscr, c.row, c.col) & A_CHARTEXT, c.c & A_CHARTEXT) << c.row << "," << c.col;
    EXPECT_EQ(vs.ch(2, 3), ' ') << "the inside stays blank";
    EXPECT_EQ(vs.text(0), "      ");
}

// The locale for one test, the C locale again after it.
class locale_scope {
public:
    // ok_ records whether the system accepted the locale name.
    explicit locale_scope(const char* name) { ok_ = setlocale(LC_ALL, name) != nullptr; }
    // The C locale comes back whatever the test changed, so later tests start from it.
    ~locale_scope() { setlocale(LC_ALL, "C"); }
    // Copying is deleted so that the C locale is put back only once.
    locale_scope(const locale_scope&) = delete;
    locale_scope& operator=(const locale_scope&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Reads the cell as a wide character and returns its first character. The cell's attributes come
// back through attrs.
wchar_t wide_at(int row, int col, attr_t* attrs) {
    cchar_t cell;
    mvwin_wch(stdscr, row, col, &cell);
    // CCHARW_MAX + 1 leaves room for the terminating zero.
    wchar_t text[CCHARW_MAX + 1] = {};
    short pair = 0;
    getcchar(&cell, text, attrs, &pair, nullptr);
    return text[0];
}

// TERM=ansi's line-drawing set is code page 437: sent to a UTF-8 terminal its
// bytes show as Latin letters. In a UTF-8 locale the box is Unicode whatever
// the description says.
TEST(LineDrawing, AUtf8LocaleDrawsUnicodeBoxCharactersOnEveryTerminalType) {
    locale_scope utf8("C.UTF-8");
    // Without C.UTF-8 on the system the test stops here.
    ASSERT_TRUE(utf8.ok());
    for (const char* term : {"ansi", "xterm-256color", "screen-256color", "linux", "vt100", "xterm-mono"}) {
        virtual_screen vs(4, 7, term);
        draw_box(0, 0, 3, 5);
        put(1, 2, line_glyph::plus, A_BOLD);
        const struct {
            int row, col;
            wchar_t c;
        } cells[] = {
            {0, 0, L'\x250c'}, {0, 1, L'\x2500'}, {0, 5, L'\x2510'}, {1, 0, L'\x2502'},
            {3, 0, L'\x2514'}, {3, 5, L'\x2518'}, {1, 2, L'\x253c'},
        };
        for (const auto& c : cells) {
            attr_t attrs = 0;
            EXPECT_EQ(wide_at(c.row, c.col, &attrs), c.c) << term << " " << c.row << "," << c.col;
            // The Unicode glyph is written directly, without the alternate-charset attribute.
            EXPECT_EQ(attrs & A_ALTCHARSET, 0u) << term << ": the terminal's own set is not asked for";
        }
        attr_t attrs = 0;
        wide_at(1, 2, &attrs);
        EXPECT_EQ(attrs & A_BOLD, A_BOLD) << term << ": the attribute goes with the character";
    }
}

// No locale is set here, so these run in the C locale.
TEST(LineDrawing, OtherLocalesUseTheTerminalsOwnSet) {
    for (const char* term : {"ansi", "xterm-256color", "linux"}) {
        virtual_screen vs(4, 7, term);
        draw_box(0, 0, 3, 5);
        put(1, 2, line_glyph::plus);
        // The whole cell must equal the ACS constant, with no other attribute on it.
        EXPECT_EQ(mvwinch(stdscr, 0, 0), ACS_ULCORNER) << term;
        EXPECT_EQ(mvwinch(stdscr, 0, 1), ACS_HLINE) << term;
        EXPECT_EQ(mvwinch(stdscr, 1, 0), ACS_VLINE) << term;
        EXPECT_EQ(mvwinch(stdscr, 1, 2), ACS_PLUS) << term;
    }
}

// A terminal description of the test's own, compiled into a folder of its own.
class private_terminal {
public:
    // Writes a one-entry description to a scratch folder, compiles it there with tic, and points
    // TERMINFO at that folder so the name resolves to it.
    private_terminal(const std::string& name, const std::string& capabilities) {
        dir_ = scratch::make("km-terminfo");
        // Without a folder the object stays not ok and TERMINFO is left alone.
        if (dir_.empty()) return;
        std::ofstream(dir_ + "/src") << name << "|a terminal of the test's,\n" << capabilities << "\n";
        const std::string compile = "tic -x -o " + dir_ + " " + dir_ + "/src";
        // ok() depends only on tic succeeding.
        ok_ = system(compile.c_str()) == 0;
        setenv("TERMINFO", dir_.c_str(), 1);
    }
    ~private_terminal() {
        unsetenv("TERMINFO");
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, since a destructor must not
        // throw.
        std::filesystem::remove_all(dir_, ec);
    }
    private_terminal(const private_terminal&) = delete;
    private_terminal& operator=(const private_terminal&) = delete;
    bool ok() const { return ok_; }

private:
    std::string dir_;
    bool ok_ = false;
};

TEST(Inverse, ReverseVideoWhereverTheTerminalHasIt) {
    // screen-256color's standout is italics: blanks in it do not show.
    for (const char* term : {"screen-256color", "xterm-256color", "tmux-256color", "linux", "vt100", "vt220",
                             "xterm-mono", "ansi"}) {
        virtual_screen vs(3, 10, term);
        // Every terminal type listed gets reverse video, including screen-256color, whose standout
        // would be italics.
        EXPECT_EQ(inverse_attr(), A_REVERSE) << term;
    }
}

TEST(Inverse, StandoutOnATerminalWithoutReverseVideo) {
    // This description has standout but no reverse video capability, so inverse_attr falls back to
    // A_STANDOUT.
    private_terminal t("km-no-reverse", "\tcols#80, lines#24, smso=\\E[7m, rmso=\\E[27m, cup=\\E[%i%p1%d;%p2%dH,");
    ASSERT_TRUE(t.ok());
    virtual_screen vs(3, 10, "km-no-reverse");
    EXPECT_EQ(inverse_attr(), A_STANDOUT);
}

}  // namespace

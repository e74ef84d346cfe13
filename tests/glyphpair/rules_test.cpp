// The pairs board without a terminal: the deal, turning tiles, the solved
// test, the cursor's edges, mouse positions and the time line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "rules.h"

using namespace glyphpair;

namespace {

// Colour bits that cannot be mistaken for a glyph, one per colour slot.
const tile_value test_colours[colour_count] = {0x100, 0x200, 0x300, 0x400, 0x500, 0x600};

// Each of three seeds is dealt with test_colours and every tile value is counted. With 64 distinct
// values, and each expected value counted twice, the check covers all 128 tiles. The glyph goes
// through unsigned char first: a plain char with its high bit set would sign-extend into the
// colour bits.
TEST(GlyphpairDeal, EveryGlyphOccursExactlyTwiceWithItsColour) {
    for (unsigned seed : {1u, 42u, 20261210u}) {
        srandom(seed);
        board b;
        deal_tiles(b, test_colours);
        std::map<tile_value, int> count;
        for (const auto& row : b.tiles)
            for (tile_value v : row) ++count[v];
        ASSERT_EQ(count.size(), 64u) << "seed " << seed;
        for (int a = 0; a < pair_count; ++a) {
            // The colour slot cycles every six pairs. Pair 8, for example, expects glyph '9' OR'd
            // with test_colours[2], which is 0x300.
            const tile_value expected = static_cast<unsigned char>(glyph_of_pair(a)) | test_colours[a % 6];
            EXPECT_EQ(count[expected], 2) << "pair " << a << " seed " << seed;
        }
    }
}

// Reseeding with 7 must give the same deal tile for tile. The unshuffled order puts pair p / 2 at
// grid index p, with colour slot (p / 2) % 6. Index 17, for example, would hold pair 8 with
// test_colours[2]. More than half the positions must differ from that order.
TEST(GlyphpairDeal, ShufflesAndRepeatsForTheSameSeed) {
    board first, again;
    srandom(7);
    deal_tiles(first, test_colours);
    srandom(7);
    deal_tiles(again, test_colours);
    int moved = 0;
    for (int p = 0; p < 128; ++p) {
        EXPECT_EQ(first.tiles[p / 16][p % 16], again.tiles[p / 16][p % 16]);
        const tile_value in_order = static_cast<unsigned char>(glyph_of_pair(p / 2)) | test_colours[p / 2 % 6];
        if (first.tiles[p / 16][p % 16] != in_order) ++moved;
    }
    EXPECT_GT(moved, 64);
}

// The marks are spot checks across the digit, lower-case, upper-case and punctuation runs. The set
// of all pair_count glyphs must hold exactly 64, so no two pairs share a glyph.
TEST(GlyphpairGlyphs, SixtyFourDistinctGlyphsInTheirOrder) {
    const std::vector<std::pair<int, char>> marks = {{0, '1'},  {8, '9'},  {9, 'a'},  {34, 'z'},
                                                     {35, 'A'}, {50, 'P'}, {51, '!'}, {63, '-'}};
    for (auto [a, glyph] : marks) EXPECT_EQ(glyph_of_pair(a), glyph) << "pair " << a;
    std::set<char> glyphs;
    for (int a = 0; a < pair_count; ++a) glyphs.insert(glyph_of_pair(a));
    EXPECT_EQ(glyphs.size(), 64u);
}

// A board whose tiles are all different except the twins named here.
board board_with_twins() {
    // Values count up from 1000 in grid order, so every tile starts unique. The two copies then
    // overwrite (0, 1) and (2, 5). For example, (2, 5) held 1037 and now holds 1016, the value of
    // (1, 0).
    board b;
    tile_value v = 1000;
    for (auto& row : b.tiles)
        for (tile_value& t : row) t = v++;
    b.tiles[0][1] = b.tiles[0][0];  // pair A
    b.tiles[2][5] = b.tiles[1][0];  // pair B
    return b;
}

// Each turn puts the cursor on a tile and calls reveal_tile. A pair is won only when the twin is
// turned while its partner is the open tile. A non-twin in between takes over as the open tile,
// and the earlier match is lost.
TEST(GlyphpairReveal, TurnsFollowTheMatchingRule) {
    struct turn_case {
        const char* what;
        std::vector<tile_pos> turns;
        tile_pos open;
        std::vector<tile_pos> revealed;
    };
    const tile_pos a1{0, 0}, a2{0, 1}, b1{1, 0}, b2{2, 5};
    const std::vector<turn_case> cases = {
        {"first tile becomes the open tile", {a1}, a1, {}},
        {"turning the open tile again changes nothing", {a1, a1}, a1, {}},
        {"a non-twin takes over as the open tile", {a1, b1}, b1, {}},
        {"a non-twin, then the first tile's twin, wins nothing", {a1, b1, a2}, a2, {}},
        {"the twin right after its partner wins the pair", {a1, a2}, a1, {a1, a2}},
        {"the winner stays open until a different tile is turned", {a1, a2, b1}, b1, {a1, a2}},
        {"a second pair after the first", {a1, a2, b2, b1}, b2, {a1, a2, b1, b2}},
        {"a won tile and its twin turned again change nothing", {a1, a2, b1, a2, a1}, a2, {a1, a2}},
        {"a won tile then a new tile's twin wins nothing", {a1, a2, a1, b2}, b2, {a1, a2}},
    };
    // Each case starts from a fresh board, so tiles won in one case never carry into the next.
    for (const auto& c : cases) {
        board b = board_with_twins();
        for (tile_pos t : c.turns) {
            b.cursor = t;
            reveal_tile(b);
        }
        EXPECT_EQ(b.open_tile, c.open) << c.what;
        int won = 0;
        for (const auto& row : b.revealed)
            for (uint8_t flag : row) won += flag;
        EXPECT_EQ(won, static_cast<int>(c.revealed.size())) << c.what;
        for (tile_pos t : c.revealed) EXPECT_EQ(b.revealed[t.row][t.col], 1) << c.what;
        // Only the four twin tiles are checked. Each must be face up exactly when it is won or is
        // the current open tile.
        for (tile_pos t : {a1, a2, b1, b2}) {
            const bool won_tile = b.revealed[t.row][t.col] == 1;
            EXPECT_EQ(face_up(b, t.row, t.col), won_tile || t == c.open) << c.what;
        }
    }
}

// Positions are grouped by tile value, and each pair's two tiles are turned back to back. The
// pairs are therefore won in the map's value order, not in grid order.
TEST(GlyphpairReveal, TurningEveryTileBesideItsTwinSolvesTheBoard) {
    srandom(3);
    board b;
    deal_tiles(b, test_colours);
    EXPECT_FALSE(all_matched(b));
    std::map<tile_value, std::vector<tile_pos>> where;
    for (int8_t r = 0; r < board_rows; ++r)
        for (int8_t c = 0; c < board_cols; ++c) where[b.tiles[r][c]].push_back({r, c});
    int pairs_left = pair_count;
    for (const auto& [value, twins] : where) {
        // The check runs before each pair is turned, so the board must still count as unsolved
        // with one pair left.
        EXPECT_FALSE(all_matched(b)) << pairs_left << " pairs left";
        for (tile_pos t : twins) {
            b.cursor = t;
            reveal_tile(b);
        }
        --pairs_left;
    }
    EXPECT_TRUE(all_matched(b));

    // clear_board must undo the win, drop the open tile and bring the cursor back to (0, 0).
    clear_board(b);
    EXPECT_FALSE(all_matched(b));
    EXPECT_EQ(b.open_tile, no_tile);
    EXPECT_EQ(b.cursor, (tile_pos{0, 0}));
}

// Each move from an edge or corner toward the outside leaves the cursor where it was. The (6, 14)
// cases show that steps into the last row and the last column still go through.
TEST(GlyphpairCursor, StaysInsideTheGrid) {
    struct move_case {
        tile_pos from;
        direction d;
        tile_pos to;
    };
    const std::vector<move_case> cases = {
        {{0, 0}, DIR_UP, {0, 0}},     {{0, 0}, DIR_LEFT, {0, 0}},   {{7, 15}, DIR_DOWN, {7, 15}},
        {{7, 15}, DIR_RIGHT, {7, 15}}, {{0, 15}, DIR_RIGHT, {0, 15}}, {{7, 0}, DIR_DOWN, {7, 0}},
        {{3, 3}, DIR_UP, {2, 3}},     {{3, 3}, DIR_DOWN, {4, 3}},   {{3, 3}, DIR_LEFT, {3, 2}},
        {{3, 3}, DIR_RIGHT, {3, 4}},  {{6, 14}, DIR_DOWN, {7, 14}}, {{6, 14}, DIR_RIGHT, {6, 15}},
    };
    for (const auto& c : cases) {
        board b;
        b.cursor = c.from;
        move_cursor(b, c.d);
        EXPECT_EQ(b.cursor, c.to) << int(c.from.row) << "," << int(c.from.col) << " dir " << c.d;
    }
}

// point_at only reports whether the event should turn a tile. A tile on the grid moves the cursor
// there. With no_tile the cursor stays at (2, 2) whether clicked or not.
TEST(GlyphpairMouse, OnlyAButtonOneClickOnTheGridTurnsATile) {
    struct event_case {
        tile_pos tile;
        bool clicked;
        tile_pos cursor;
        bool turns;
    };
    const std::vector<event_case> cases = {
        {{3, 7}, true, {3, 7}, true},    // click on a tile: move and turn
        {{3, 7}, false, {3, 7}, false},  // press, release, other buttons: move only
        {{7, 15}, true, {7, 15}, true},  // the last tile
        {no_tile, true, {2, 2}, false},  // off the grid
        {no_tile, false, {2, 2}, false},
    };
    for (const auto& c : cases) {
        board b;
        b.cursor = {2, 2};
        // int{...} prints the int8_t row and column as numbers rather than as characters.
        EXPECT_EQ(point_at(b, c.tile, c.clicked), c.turns) << "tile " << int{c.tile.row} << "," << int{c.tile.col};
        EXPECT_EQ(b.cursor, c.cursor) << "tile " << int{c.tile.row} << "," << int{c.tile.col};
        EXPECT_EQ(b.open_tile, no_tile) << "the mouse itself never turns a tile";
    }
}

// The tiles the click cases use.
constexpr tile_pos a1{0, 0};
constexpr tile_pos a2{0, 1};  // the twin of (0, 0) on board_with_twins
// A tile belonging to neither named pair, so turning it wins nothing.
constexpr tile_pos far{5, 11};

// These helpers make the button-1 reports the click cases feed in, one per press or release.
mouse_report press(tile_pos t) { return {t, button1::pressed}; }
mouse_report release(tile_pos t) { return {t, button1::released}; }

// One click_tracker carries a pending press from report to report, and each report yields exactly
// one order. A press points at its tile. A release on the pressed tile is a click. Any other
// release only points, and no_tile gives an empty order. A later press replaces the pending one.
// Another button leaves it pending. A ready-made click clears it.
TEST(GlyphpairClicks, EveryClickCountsAndALonePressOrReleaseOnlyPoints) {
    const order point_a1{command::point, a1}, click_a1{command::click, a1};
    const order point_a2{command::point, a2}, click_a2{command::click, a2};
    const order point_far{command::point, far}, nothing{};
    struct click_case {
        const char* what;
        std::vector<mouse_report> reports;
        std::vector<order> orders;
    };
    const std::vector<click_case> cases = {
        {"a press then its release on the same tile", {press(a1), release(a1)}, {point_a1, click_a1}},
        {"two clicks on two tiles, one right after the other",
         {press(a1), release(a1), press(a2), release(a2)},
         {point_a1, click_a1, point_a2, click_a2}},
        {"a double click",
         {press(a1), release(a1), press(a1), release(a1)},
         {point_a1, click_a1, point_a1, click_a1}},
        {"a lone press", {press(a1)}, {point_a1}},
        {"a lone release", {release(a1)}, {point_a1}},
        {"a release after a click is a lone release",
         {press(a1), release(a1), release(a1)},
         {point_a1, click_a1, point_a1}},
        {"pressed on one tile, released on another", {press(a1), release(a2)}, {point_a1, point_a2}},
        {"pressed off the grid, released on it", {press(no_tile), release(a1)}, {nothing, point_a1}},
        {"pressed on the grid, released off it, then a stray release",
         {press(a1), release(no_tile), release(a1)},
         {point_a1, nothing, point_a1}},
        {"a second press takes over from the first",
         {press(a1), press(a2), release(a2), release(a1)},
         {point_a1, point_a2, click_a2, point_a1}},
        {"another button or the wheel between press and release",
         {press(a1), {far, button1::other}, release(a1)},
         {point_a1, point_far, click_a1}},
        {"a click curses told itself, a double or triple one too",
         {{a1, button1::clicked}, {a2, button1::clicked}},
         {click_a1, click_a2}},
        {"a click curses told itself ends a press before it",
         {press(a1), {a2, button1::clicked}, release(a1)},
         {point_a1, click_a2, point_a1}},
        {"clicks off the grid", {{no_tile, button1::clicked}, press(no_tile), release(no_tile)}, {nothing, nothing, nothing}},
    };
    // Each case gets its own tracker, so no pending press leaks from one case to the next.
    for (const auto& c : cases) {
        click_tracker clicks;
        std::vector<order> orders;
        for (const auto& r : c.reports) orders.push_back(order_of_mouse(clicks, r));
        ASSERT_EQ(orders.size(), c.orders.size()) << c.what;
        for (size_t i = 0; i < orders.size(); ++i) {
            EXPECT_EQ(orders[i], c.orders[i]) << c.what << ", report " << i;
        }
    }
}

// Here the orders are played on board_with_twins. Clicks on the two twins win them, with the
// cursor on (0, 1) and (0, 0) still open. The second and third clicks of a double or triple click
// only turn the already open tile again, so it stays open. A press on a1 with its release on far
// only moves the cursor.
TEST(GlyphpairClicks, QuickClicksOnTwinsWinThePairAndADoubleClickTurnsATile) {
    struct board_case {
        const char* what;
        std::vector<mouse_report> reports;
        tile_pos cursor, open;
        int won;
    };
    const std::vector<board_case> cases = {
        {"a click on each twin", {press(a1), release(a1), press(a2), release(a2)},
         {0, 1}, {0, 0}, 2},
        {"a double click on a face-down tile",
         {press(far), release(far), press(far), release(far)},
         {5, 11}, {5, 11}, 0},
        {"a triple click on a face-down tile",
         {press(far), release(far), press(far), release(far),
          press(far), release(far)},
         {5, 11}, {5, 11}, 0},
        {"a lone press and a lone release move the cursor only", {press(a1), release(far)},
         {5, 11}, no_tile, 0},
    };
    // The board and the tracker are both fresh for each case, so the expected cursor, open tile
    // and won count come from its reports alone.
    for (const auto& c : cases) {
        board b = board_with_twins();
        click_tracker clicks;
        for (const auto& r : c.reports) play_order(b, order_of_mouse(clicks, r));
        EXPECT_EQ(b.cursor, c.cursor) << c.what;
        EXPECT_EQ(b.open_tile, c.open) << c.what;
        int won = 0;
        for (const auto& row : b.revealed)
            for (uint8_t flag : row) won += flag;
        EXPECT_EQ(won, c.won) << c.what;
    }
}

// Every case starts with the cursor at (3, 3) on a board with nothing open. Moves shift the cursor
// one step. Turn opens the tile under it. Point moves the cursor without turning. Click moves and
// turns, but does nothing off the grid. The help, quit and none commands leave the board
// untouched.
TEST(GlyphpairOrders, OnlyMovesAndTurnsChangeTheBoard) {
    struct order_case {
        order o;
        tile_pos cursor, open;
    };
    // From the cursor at (3, 3), nothing open.
    const std::vector<order_case> cases = {
        {{command::up}, {2, 3}, no_tile},           {{command::down}, {4, 3}, no_tile},
        {{command::left}, {3, 2}, no_tile},         {{command::right}, {3, 4}, no_tile},
        {{command::turn}, {3, 3}, {3, 3}},          {{command::point, {5, 11}}, {5, 11}, no_tile},
        {{command::click, {5, 11}}, {5, 11}, {5, 11}}, {{command::click, no_tile}, {3, 3}, no_tile},
        {{command::controls_help}, {3, 3}, no_tile}, {{command::gameplay_help}, {3, 3}, no_tile},
        {{command::quit}, {3, 3}, no_tile},          {{command::none}, {3, 3}, no_tile},
    };
    for (const auto& c : cases) {
        board b = board_with_twins();
        b.cursor = {3, 3};
        play_order(b, c.o);
        EXPECT_EQ(b.cursor, c.cursor) << "command " << static_cast<int>(c.o.what);
        EXPECT_EQ(b.open_tile, c.open) << "command " << static_cast<int>(c.o.what);
    }
}

// Hours are printed unpadded, while minutes and seconds are blank-padded to two places. For 185 s
// that is 0 h, 3 min and 5 s, giving "0: 3: 5". For 90061 s it is 25 h (90000 s) plus 61 s, giving
// "25: 1: 1". A negative elapsed time shows as zero.
TEST(GlyphpairTime, HoursThenBlankPaddedMinutesAndSeconds) {
    const std::vector<std::pair<long, const char*>> cases = {
        {185, "Time spent: 0: 3: 5"},   {0, "Time spent: 0: 0: 0"},     {59, "Time spent: 0: 0:59"},
        {3599, "Time spent: 0:59:59"},  {3600, "Time spent: 1: 0: 0"},  {90061, "Time spent: 25: 1: 1"},
        {-5, "Time spent: 0: 0: 0"},
    };
    for (auto [elapsed, line] : cases) EXPECT_EQ(time_spent(elapsed), line) << elapsed << " s";
}

}  // namespace

// The high-score screen shown after a game, in its framed and printed layouts.
#pragma once

#include <curses.h>

#include "draw.h"
#include "score_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct save_report;

// Rows of a table the framed layout has room for: one every second row inside the border.
constexpr int framed_rows = 11;

struct score_screen {
    enum layout { framed, printed };
    layout kind = framed;
    int table_size = 11;              // the table's number of entries, as the store keeps it
    int rows = 11;                    // table rows the page draws at most (framed: framed_rows at most)
    const char* failure_text = "Could not open score file.";
    int64_t score = 0;                // the game's score, for the failure line
    // Where the result went, when that is not the table its game tried first,
    // and why (where_note); shown on the page with the table. Empty: nothing to say.
    std::string where_note;

    // Framed layout: the border's attribute and the attribute everything else takes.
    attr_t frame_attr = A_STANDOUT;
    attr_t screen_attr = 0;

    // Printed layout: the first row under the header, the header itself and
    // the attributes the trophy cycles through (none: drawn plain).
    int origin_row = 3;
    std::function<void()> draw_header;
    std::vector<attr_t> trophy_attrs;
};

// What the page says of where a result went: nothing when it went where its
// game tried first (or only past a shared directory this machine does not
// keep); else which table is shown and why the one before did not take it;
// and, when none took it, why each failed.
std::string where_note(const save_report& report, const char* home);

// A table as the pages draw it: its entries, best first; none when the store
// left no table to show.
using table_entries = std::optional<std::vector<score_entry>>;

// The table the store left on score_stream after a save, read once: its first
// `most` entries; none without a stream.
table_entries saved_table(int most);

// Draws the trophy page (after a new record, waiting for a key, drawn anew at
// every resize) and then the page of draw_score_page.
page_end show_scores(int8_t result, const table_entries& table, const score_screen& screen);

// The page after the trophy: the table, or the failure text when `result` is
// -10 or there is none. Table rows that fall below the terminal's last row
// are left out. A resize draws it anew from the same entries.
page_end draw_score_page(int8_t result, const table_entries& table, const score_screen& screen);

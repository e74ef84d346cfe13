// The high-score screen: trophy page after a fallen record, then the table.
#include "score_screen.h"

#include "draw.h"
#include "score_store.h"
#include "key_meanings.h"
#include "waits.h"

#include <cinttypes>
#include <cstring>
#include <string>

namespace {

// Texts of the framed layout end before the frame's right column.
constexpr int inside_frame = 79;

// The figure one on its pedestal, with the congratulation in the framed layout.
const char* const framed_trophy[] = {
    "     _____You beat the", "   .'     |   previous", " .'       |     record", " |  .|    |         of",
    " |.' |    |%11" PRId64,  "     |    |    held by",  "  ___|    |___",          " |            |",
    " |____________|",
};

const char* const trophy_figure[] = {
    "     _____ ",    "   .'     |",    " .'       |",      " |  .|    |",      " |.' |    |",
    "     |    |",    "  ___|    |___", " |            |", " |____________|",
};

// What the screens say instead of a table the result is not in yet.
constexpr char waiting_text[] = "The high-score table is held by another game.";
constexpr char waiting_score_text[] = "Your score of %" PRId64 " waits beside it and goes in when it is free.";

// Why a location took no result, after its name.
const char* failure_words(location_failure why) {
    switch (why) {
    case location_failure::absent: return "is missing";
    case location_failure::held: return "was held by another game";
    case location_failure::refused: return "was refused as unsafe";
    case location_failure::read_only: return "cannot be written by you";
    case location_failure::unwritable: return "could not be written";
    case location_failure::none: break;
    }
    return "";
}

// A location as the player knows it: the shared table, or its path with the
// home directory as "~".
std::string location_path(const location_tried& t, const char* home) {
    if (t.shared) return "the shared table";
    const std::string h = home != nullptr ? home : "";
    if (h.empty() || h == "/" || t.path.size() <= h.size() || t.path.compare(0, h.size(), h) != 0 ||
        t.path[h.size()] != '/')
        return t.path;
    // Appended piece by piece: some optimisers warn falsely (-Wrestrict) of a literal plus a string.
    std::string name(1, '~');
    name.append(t.path, h.size());
    return name;
}

// The same, drawn as text: a control character in a path the player chose
// (KM_SCORES_DIR) would move the cursor or break the page's rows.
std::string location_name(const location_tried& t, const char* home) {
    std::string name = location_path(t, home);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return name;
}

// `note` from (row, col) on, broken at blanks into rows that end before
// `end`; the row after its last.
int put_note(int row, int col, int end, const std::string& note) {
    if (end > getmaxx(stdscr)) end = getmaxx(stdscr);
    const size_t width = end > col ? static_cast<size_t>(end - col) : 0;
    size_t at = 0;
    while (width > 0 && at < note.size()) {
        size_t take = note.size() - at;
        if (take > width) {
            const size_t blank = note.rfind(' ', at + width);
            take = blank != std::string::npos && blank > at ? blank - at : width;
        }
        put_clipped(row++, col, end, note.substr(at, take).c_str());
        at += take;
        while (at < note.size() && note[at] == ' ') ++at;
    }
    return row;
}

// `name` right-aligned in `width` columns (by the cells it takes, not its
// bytes), cut to `most` columns.
std::string right_aligned(const char* name, int width, int most) {
    int used = 0;
    const std::string shown = fit_width(name, most, &used);
    return std::string(used < width ? static_cast<size_t>(width - used) : 0, ' ') + shown;
}

// The entry after the new best: the record that just fell; null without one.
const score_entry* former_best(const table_entries& table) {
    return table && table->size() >= 2 ? &(*table)[1] : nullptr;
}

// The framed layout's blank page: the 80x24 area in the screen's attribute
// and the border; a larger terminal's rest blank too, since a page redrawn
// after a resize may find anything there.
void framed_blank(const score_screen& s) {
    werase(stdscr);
    erase_rect(0, 0, 24, 80);
    draw_frame(s.frame_attr);
}

void draw_framed_trophy(const char* holder, int64_t record, const score_screen& s) {
    if (s.screen_attr) wattr_on(stdscr, s.screen_attr, nullptr);
    framed_blank(s);
    dot_row(1);
    dot_row(22);
    put_format(1, 32, inside_frame, "CONGRATULATIONS!!");
    for (int i = 0; i < 9; ++i) {
        if (i == 4) put_format(8 + i, 30, inside_frame, framed_trophy[i], record);
        else if (i == 6)
            put_format(8 + i, 30, inside_frame, "%s%s!", framed_trophy[i], right_aligned(holder, 7, inside_frame - 44).c_str());
        else put_format(8 + i, 30, inside_frame, "%s", framed_trophy[i]);
    }
    put_key_line({21, 29}, "Press a key to continue");
    if (s.screen_attr) wattr_off(stdscr, s.screen_attr, nullptr);
    wrefresh(stdscr);
}

// The trophy page, drawn anew whole at every resize, until a key that is not a move key.
void framed_trophy_page(const char* holder, int64_t record, const score_screen& s) {
    draw_framed_trophy(holder, record, s);
    wait_after_play(stdscr, is_move_key, [&] { draw_framed_trophy(holder, record, s); });
}

page_end framed_table(int8_t result, const table_entries& table, const score_screen& s) {
    if (s.screen_attr) wattr_on(stdscr, s.screen_attr, nullptr);
    framed_blank(s);
    if (result == score_waiting) {
        put_format(1, 1, inside_frame, "%s", waiting_text);
        put_format(2, 1, inside_frame, waiting_score_text, s.score);
        put_note(3, 1, inside_frame, s.where_note);
    } else if (result == score_failed || !table) {
        put_format(1, 0, inside_frame, "%s", s.failure_text);
        put_format(2, 0, inside_frame, "However, your score is %" PRId64 ".", s.score);
        put_note(3, 0, inside_frame, s.where_note);
    } else {
        // On the frame's top row, which the table leaves free; where_note makes it fit there.
        if (!s.where_note.empty()) put_clipped(0, 1, inside_frame, s.where_note.c_str(), s.frame_attr);
        put_format(1, 36, inside_frame, "HIGH SCORES");
        // The frame ends the page: a table larger than it has room for is
        // caught by the test of the list of games, and drawn no further here.
        const int rows = s.rows < framed_rows ? s.rows : framed_rows;
        for (int i = 0; i < rows && i < static_cast<int>(table->size()); ++i) {
            const char* name = (*table)[i].name;
            const int64_t score = (*table)[i].score;
            int row = 2 + 2 * i;
            dot_row(row);
            const char* mark = i == static_cast<uint8_t>(result) ? ">>>" : "";
            // A negative score's last digit takes the frame's column.
            const int score_col = 79 - digit_count(score);
            // The name keeps a dot between itself and the score, however wide its characters.
            const int room = score_col - 2 - static_cast<int>(strlen(mark));
            put_format(row, 1, inside_frame, "%s%s", mark, fit_width(name, room).c_str());
            put_format(row, score_col, 80, "%" PRId64, score);
        }
    }
    if (s.screen_attr) wattr_off(stdscr, s.screen_attr, nullptr);
    wrefresh(stdscr);
    return {getcury(stdscr), getcurx(stdscr)};
}

void header(const score_screen& s) {
    werase(stdscr);
    if (s.draw_header) s.draw_header();
}

// Printed from row `origin` down, one text a row: what falls below the last row
// is left out instead of piling up on it.
const char* const printed_trophy_text[] = {
    "*****CONGRATULATIONS!****",
    "             You beat the",
    "                 previous",
    "                   record",
    "                       of",
    nullptr,  // the record
    "                  held by",
    nullptr,  // its holder
    "               ",
    "               ",
    "*************************",
    "Press a key to proceed:",
};

constexpr int printed_key_line = 11;

void printed_trophy_page(const char* holder, int64_t record, const score_screen& s) {
    const int top = s.origin_row;
    size_t k = 0;
    auto draw_figure = [&] {
        const attr_t a = s.trophy_attrs.empty() ? 0 : s.trophy_attrs[k];
        if (a) wattr_on(stdscr, a, nullptr);
        for (int i = 0; i < 9; ++i) put_format(top + 1 + i, 0, COLS, "%s", trophy_figure[i]);
        if (a) wattr_off(stdscr, a, nullptr);
        // The next colour for the next tenth.
        if (!s.trophy_attrs.empty()) k = (k + 1) % s.trophy_attrs.size();
        // Last: on a short terminal it takes a row of the figure.
        put_key_line({top + printed_key_line, 0}, printed_trophy_text[printed_key_line]);
    };
    // The whole page, as at first and after every resize; the figure keeps its turn of colours.
    auto draw_page = [&] {
        header(s);
        for (int i = 0; i < printed_key_line; ++i) {
            if (i == 5) put_format(top + i, 0, COLS, "           %14" PRId64, record);
            else if (i == 7) put_format(top + i, 0, COLS, "              %s", right_aligned(holder, 11, COLS - 14).c_str());
            else put_format(top + i, 0, COLS, "%s", printed_trophy_text[i]);
        }
        draw_figure();
        wrefresh(stdscr);
    };
    draw_page();
    // Without colours to cycle through the figure stands still, and the wait needs no tick.
    bool flashes = false;
    for (attr_t a : s.trophy_attrs) flashes = flashes || a != 0;
    redraw_fn flash;
    if (flashes)
        flash = [&] {
            draw_figure();
            wrefresh(stdscr);
        };
    wait_after_play(stdscr, nullptr, draw_page, flash);
}

page_end printed_table(int8_t result, const table_entries& table, const score_screen& s) {
    header(s);
    if (result == score_waiting || result == score_failed || !table) {
        if (result == score_waiting) {
            put_format(3, 0, COLS, "%s", waiting_text);
            put_format(4, 0, COLS, waiting_score_text, s.score);
        } else {
            put_format(3, 0, COLS, "%s", s.failure_text);
            put_format(4, 0, COLS, "However, your score is %" PRId64 ".", s.score);
        }
        if (!s.where_note.empty()) put_note(5, 0, COLS, s.where_note);
        wrefresh(stdscr);
        return {getcury(stdscr), getcurx(stdscr)};
    }
    int row = s.origin_row;
    put_format(row++, 0, COLS, ">*>*>Top %d<*<*<", s.table_size);
    for (int i = 1; i <= s.rows && i <= static_cast<int>(table->size()); ++i) {
        const char* name = (*table)[i - 1].name;
        const int64_t score = (*table)[i - 1].score;
        const char* mark = i == result + 1 ? ">>>" : "";
        char before[16], after[32];
        snprintf(before, sizeof before, "%s%d) ", mark, i);
        snprintf(after, sizeof after, " : %" PRId64, score);
        // A long name gives way to the score, which the line is for.
        const int room = COLS - static_cast<int>(strlen(before) + strlen(after));
        put_format(row++, 0, COLS, "%s%s%s", before, fit_width(name, room).c_str(), after);
    }
    // A blank row after the table, and where the result went under it.
    if (!s.where_note.empty()) row = put_note(row + 1, 0, COLS, s.where_note) - 1;
    wrefresh(stdscr);
    return {row + 1, 0};
}

}  // namespace

std::string where_note(const save_report& report, const char* home) {
    // A shared directory this machine keeps no table in is no detour: results go home there by design.
    auto worth_saying = [](const location_tried& t) {
        return t.why != location_failure::none && !(t.shared && t.why == location_failure::absent);
    };
    // The framed page has one row for it: long paths give way to their last
    // names, and then "since" to a semicolon, until it fits.
    auto note = [&](bool short_names, const char* since) {
        auto name = [&](const location_tried& t) {
            std::string n = location_name(t, home);
            const size_t slash = n.rfind('/');
            if (!short_names || slash == std::string::npos || slash <= 1) return n;
            std::string last("...");
            last.append(n, slash);
            return last;
        };
        std::string reasons;
        for (const location_tried& t : report.tried) {
            if (!worth_saying(t)) continue;
            if (!reasons.empty()) reasons += "; ";
            reasons.append(name(t)).append(" ").append(failure_words(t.why));
            // Where the result went, the first location passed over is the one to name.
            if (report.result != score_failed) break;
        }
        if (reasons.empty()) return reasons;
        std::string said;
        if (report.result == score_failed) return said.append("Why: ").append(reasons).append(".");
        said = report.result == score_waiting ? "Waiting beside: " : "Shown: ";
        return said.append(name(report.tried.back())).append(since).append(reasons).append(".");
    };
    std::string said = note(false, ", since ");
    if (report.result == score_failed) return said;  // wrapped over as many rows as it takes
    for (const char* since : {", since ", "; "})
        for (const bool short_names : {false, true}) {
            said = note(short_names, since);
            if (said.size() <= static_cast<size_t>(inside_frame - 1)) return said;
        }
    return said;
}

table_entries saved_table(int most) {
    if (score_stream == nullptr) return std::nullopt;
    return read_scores(score_stream, most);
}

page_end draw_score_page(int8_t result, const table_entries& table, const score_screen& screen) {
    if (screen.kind == score_screen::framed) return framed_table(result, table, screen);
    return printed_table(result, table, screen);
}

page_end show_scores(int8_t result, const table_entries& table, const score_screen& screen) {
    if (result == 0) {
        // The framed layout honours only a record above zero; the printed one any.
        if (const score_entry* fallen = former_best(table)) {
            if (screen.kind == score_screen::printed) printed_trophy_page(fallen->name, fallen->score, screen);
            else if (fallen->score > 0) framed_trophy_page(fallen->name, fallen->score, screen);
        }
    }
    return draw_score_page(result, table, screen);
}

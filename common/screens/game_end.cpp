// The end of play: score, table, question, answer.
#include "game_end.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "draw.h"
#include "games.h"
#include "score_store.h"
#include "waits.h"

question_spot question_place(const game_end& end, page_end table, int lines, int cols) {
    page_end at = end.question_at;
    if (end.file_name != nullptr && end.screen.kind == score_screen::printed) {
        at.row = table.row + end.rows_below_table;
        at.col = end.rows_below_table > 0 ? 0 : table.col;
    }
    return key_line_place(at, static_cast<int>(std::strlen(end.question)), lines, cols);
}

game_end end_of_game(const game_entry* game) {
    game_end end;
    if (game != nullptr && game->table != nullptr) {
        end.file_name = game->table;
        end.screen.table_size = game->table_size;
        end.screen.rows = game->table_size;
        end.screen.kind = game->layout == table_layout::printed ? score_screen::printed : score_screen::framed;
    }
    return end;
}

bool declines_another_game(int key) { return key == 'n' || key == 'N' || key == 'q' || key == 'Q'; }

namespace {

void ask(const game_end& end, page_end table) {
    const question_spot spot = question_place(end, table, LINES, COLS);
    const page_end at = spot.at;
    // Moved onto a row the page took, the rest of that row would read as part of the question.
    if (spot.moved && wmove(stdscr, at.row, at.col) == OK) wclrtoeol(stdscr);
    put_clipped(at.row, at.col, COLS, end.question, end.question_attr);
}

}  // namespace

bool end_game(const game_end& end) {
    page_end table{0, 0};
    int8_t result = 0;
    std::optional<std::vector<score_entry>> entries;
    score_screen screen = end.screen;
    if (end.draw_page) end.draw_page();
    if (end.file_name != nullptr) {
        const save_report report =
            save_score_reported(end.file_name, end.screen.score, static_cast<int8_t>(end.screen.table_size));
        result = report.result;
        screen.where_note = where_note(report, getenv("HOME"));
        // Read once: every page after, and each one drawn anew at a resize, draws from it.
        entries = saved_table(end.screen.table_size);
        table = show_scores(result, entries, screen);
    }
    ask(end, table);
    curs_set(1);
    wrefresh(stdscr);
    // After a resize the page is drawn anew for the new size from the same
    // entries, and the question placed by the same rule: a copy of the page as
    // it stood would keep it cut to the size it was drawn at.
    const redraw_fn redraw = [&] {
        if (end.draw_page) end.draw_page();
        if (end.file_name != nullptr) table = draw_score_page(result, entries, screen);
        ask(end, table);
        wrefresh(stdscr);
    };
    return !declines_another_game(wait_after_play(stdscr, end.passed_over, redraw));
}

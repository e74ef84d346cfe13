// The end of play: score, table, question, answer.
#include "game_end.h"

#include <cstdlib>
#include <cstring>

#include "draw.h"
#include "games.h"
#include "score_store.h"
#include "waits.h"

question_spot line_on_screen(page_end wanted, int lines, int width, int cols) {
    question_spot spot{wanted, false};
    if (wanted.row > lines - 1) spot = {{lines - 1, wanted.col}, true};
    if (width > 0 && spot.at.col > 0 && spot.at.col + width > cols) {
        spot.at.col = cols - width > 0 ? cols - width : 0;
        spot.moved = true;
    }
    return spot;
}

question_spot question_place(const game_end& end, page_end table, int lines, int cols) {
    page_end at = end.question_at;
    if (end.file_name != nullptr && end.screen.kind == score_screen::printed) {
        at.row = table.row + end.rows_below_table;
        at.col = end.rows_below_table > 0 ? 0 : table.col;
    }
    const question_spot spot = line_on_screen(at, lines);
    // On its own row the question keeps its column, cut at the edge like any
    // text, so as not to cover the result beside it; on the last row, which is
    // cleared for it, it moves left as far as it must to show whole.
    if (!spot.moved) return spot;
    return {line_on_screen(spot.at, lines, static_cast<int>(std::strlen(end.question)), cols).at, true};
}

game_end end_of_game(const char* program) {
    game_end end;
    if (const game_entry* game = game_named(program); game != nullptr && game->table != nullptr) {
        end.file_name = game->table;
        end.screen.shown = game->table_size;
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
    if (end.draw_page) end.draw_page();
    if (end.file_name != nullptr) {
        const save_report report =
            save_score_reported(end.file_name, end.screen.score, static_cast<int8_t>(end.screen.shown));
        score_screen screen = end.screen;
        screen.where_note = where_note(report, getenv("HOME"));
        table = show_scores(report.result, screen);
    }
    ask(end, table);
    curs_set(1);
    wrefresh(stdscr);
    // A table's page is put back as it stood; a game's own page is drawn anew.
    redraw_fn redraw;
    if (end.draw_page)
        redraw = [&] {
            end.draw_page();
            ask(end, table);
            wrefresh(stdscr);
        };
    return !declines_another_game(wait_after_play(stdscr, end.passed_over, redraw));
}

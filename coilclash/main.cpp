// coilclash: the player's snake against the computer's in a walled arena, matches to five wins.
#include <cstdio>

#include "options.h"
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "input_mode.h"
#include "key_source.h"
#include "key_meanings.h"
#include "privilege.h"
#include "program_args.h"

namespace coilclash {

namespace {

// The duel that play_game, play and main all share: main sizes its board and sets its win target
// before the first game, and each game starts again on the same board.
duel game;

void draw_play_screen() {
    draw_banner();
    draw_arena(game);
    wrefresh(stdscr);
}

step_end play_game() {
    int prev_key = 0;
    curs_set(0);
    // Paced reads for the whole game; the scope ends when play_game returns.
    const input_mode_scope paced(input_mode::paced);
    new_game(game);
    werase(stdscr);
    for (;;) {
        draw_play_screen();
        // After a resize the screen is cleared first, since draw_arena leaves empty cells as they
        // are.
        const int key = read_key(stdscr, [] {
            werase(stdscr);
            draw_play_screen();
        });
        const key_meaning meaning = meaning_of(key);
        switch (meaning.action) {
            case key_action::gameplay_help: show_gameplay_help(); break;
            case key_action::controls_help: show_controls_help(); break;
            case key_action::turn: steer(&game.player, meaning.dir, game.board); break;
            case key_action::pause: show_pause(); break;
            case key_action::quit: quit_program();
            case key_action::none: break;
        }
        throttle_repeat(key, prev_key);
        // Each key read is followed by two steps of play; a step that ends the game returns at
        // once, so the second step is skipped.
        for (int i = 0; i < 2; ++i) {
            const step_end end = play_step(game);
            if (end != step_end::going) return end;
        }
        wrefresh(stdscr);
        prev_key = key;
    }
}

// One game of the match, its winner counted.
void play() {
    settle_match(game);
    record_win(game, play_game());
}

}  // namespace

}  // namespace coilclash

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "[-l length] [-w width]", "Steer a snake against a computer snake in a walled arena");
    using namespace coilclash;
    install_quit_on_signal();
    const command_line line = parse_options(argc, argv);
    if (line.usage) {
        print_usage(argv[0]);
        return 1;
    }
    // It keeps no table: nothing to open with the games group before giving it up.
    if (!drop_extra_privileges()) {
        fputs("Could not give up the games group.\n", stderr);
        return 1;
    }
    const bool colours = start_curses();
    // Once any option is given, the terminal's size is not consulted: "-l 20" alone keeps the
    // default width.
    if (line.any_option) game.board.allocate(line.len, line.wid);
    else game.board.allocate(len_for_terminal(LINES), wid_for_terminal(COLS));
    // The terminal is restored by endwin before a fatal error is reported; this is set only after
    // curses has started.
    before_fatal_error = [] { endwin(); };
    if (colours) init_snake_colors(game);
    game.wins_needed = 5;
    do play();
    while (play_again(game));
    endwin();
    return 0;
}

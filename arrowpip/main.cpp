// arrowpip: letters fly over a ring target; ten typed letters stop and score by their distance from the centre.
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "input_mode.h"
#include "key_source.h"
#include "key_meanings.h"
#include "score_store.h"
#include "program_args.h"

namespace arrowpip {

namespace {

game current;

void draw_tick(const game& g) {
    draw_play_screen(g);
    wrefresh(stdscr);
}

void play(game& g) {
    werase(stdscr);
    const input_mode_scope paced(input_mode::paced);
    curs_set(0);
    start_game(g);
    for (;;) {
        draw_tick(g);
        age_message(g);
        int key = read_key(stdscr, [&] { draw_tick(g); });
        const key_action action = meaning_of(key);
        if (action == key_action::help) show_gameplay_help();
        if (action == key_action::play && take_key(g, play_key_of(key))) return;
        // Keys typed during the sleep are dropped: one shot per tick, however fast the typing.
        throttle_key(key);
        if (end_tick(g)) return;
    }
}

}  // namespace

}  // namespace arrowpip

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "Stop flying letters on a ring target");
    install_quit_on_signal();
    using namespace arrowpip;
    refuse_arguments(argc);
    start_shared_scores();
    if (start_curses()) init_palette();
    build_target();
    do play(current);
    while (finish_game(current));
    endwin();
    return 0;
}

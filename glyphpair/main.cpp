// glyphpair: find the 64 pairs of glyphs hidden on an 8 by 16 grid, by keys or mouse.
#include <cstdio>
#include <ctime>

#include "input.h"
#include "screens.h"
#include "start.h"
#include "waits.h"
#include "privilege.h"
#include "program_args.h"

namespace glyphpair {

namespace {

// One game from the deal until every pair is won; the seconds it took, help
// pages included. 'q' or ESC leave the program from here.
int64_t play_game(board& b) {
    const time_t start = time(nullptr);
    curs_set(0);
    new_game(b, glyph_colors);
    click_tracker clicks;
    for (;;) {
        draw_game(b);
        if (all_matched(b)) break;
        const order o = order_of_key(wait_key(stdscr, {}, [&] { draw_game(b); }), clicks);
        switch (o.what) {
        case command::controls_help:
            show_controls_help();
            break;
        case command::gameplay_help:
            show_gameplay_help();
            break;
        case command::quit:
            quit_program();
        default:
            play_order(b, o);
        }
    }
    return static_cast<int64_t>(time(nullptr) - start);
}

}  // namespace

}  // namespace glyphpair

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "Find the pairs among 128 hidden glyphs");
    install_quit_on_signal();
    using namespace glyphpair;
    refuse_arguments(argc);
    // It keeps no table: nothing to open with the games group before giving it up.
    if (!drop_extra_privileges()) {
        fputs("Could not give up the games group.\n", stderr);
        return 1;
    }
    const bool colours = start_curses();
    start_mouse();
    init_glyph_colors(colours);
    board b;
    int64_t elapsed = 0;
    do elapsed = play_game(b);
    while (play_again(b, elapsed));
    endwin();
    return 0;
}

// ropeheave: a typing race against a computer that pulls the other end of the rope.
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "input_mode.h"
#include "key_source.h"
#include "key_meanings.h"
#include "score_store.h"
#include "program_args.h"

namespace ropeheave {

namespace {

void draw_tick(const race& r) {
    werase(stdscr);
    draw_field(r);
    wrefresh(stdscr);
}

void play(race& r) {
    start_game(r);
    const input_mode_scope paced(input_mode::paced);
    curs_set(0);
    for (;;) {
        draw_tick(r);
        const int key = typed_character(read_key(stdscr, [&] { draw_tick(r); }));
        const key_action action = meaning_of(key);
        if (action == key_action::type) type_key(r, key);
        if (action == key_action::quit) return;
        // Discard first, then sleep: holding a key down gains one column a tick at most.
        throttle_key(key, throttle_order::discard_then_sleep);
        tick_end end = end_tick(r);
        if (end == tick_end::lost) return;
        if (end == tick_end::level_won) curs_set(0);
        if (action == key_action::help) show_gameplay_help();
    }
}

}  // namespace

}  // namespace ropeheave

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "A typing race, drawn as a tug of war");
    install_quit_on_signal();
    using namespace ropeheave;
    refuse_arguments(argc);
    start_shared_scores();
    if (start_curses()) init_palette();
    race r;
    fill_queue(r);
    do play(r);
    while (finish_game(r));
    endwin();
    return 0;
}

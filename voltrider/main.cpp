// voltrider: steer a vehicle round a wrapping arena without crossing its own trail.
#include "input.h"
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "input_mode.h"
#include "key_source.h"
#include "key_meanings.h"
#include "score_store.h"
#include "program_args.h"

namespace voltrider {

namespace {

// One game, until the vehicle crashes; the quit key leaves the program from here.
void play(game& g) {
    // Clears the arena and counters for this game, but steer's vertical phase carries over from
    // the last game.
    new_game(g);
    int key = 0;
    int last_key = 0;
    curs_set(0);
    const input_mode_scope paced(input_mode::paced);
    const tick_screens screens{
        .explosion = [&] { show_explosion(g); },
        .stop =
            [&] {
                last_key = key;
                // The key that ended the stop replaces this tick's key, and the key read before
                // the stop becomes last_key, so pace compares the two.
                key = wait_at_stop(g);
                return meaning_of(key);
            },
        .screen_key =
            [](key_action a) {
                if (a == key_action::controls_help) show_controls_help();
                if (a == key_action::gameplay_help) show_gameplay_help();
                if (a == key_action::stop_flashing) stop_flashing();
            },
        .pace = [&] { throttle_repeat(key, last_key); },
    };
    for (;;) {
        draw_tick(g);
        key = read_key(stdscr);
        // ERR means no key this tick; any other key, even one with no meaning, hides the hint.
        if (key != ERR) hide_hint();
        switch (play_tick(g, meaning_of(key), screens)) {
        case tick_end::crashed:
            show_game_over(g);
            return;
        case tick_end::quit:
            quit_program();
        case tick_end::going:
            break;
        }
        // Saved after the tick, so the next tick's pace sees this key as the one before.
        last_key = key;
    }
}

}  // namespace

}  // namespace voltrider

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "Drive a vehicle that may not cross its own trail");
    install_quit_on_signal();
    using namespace voltrider;
    refuse_arguments(argc);
    start_shared_scores();
    bool colours = start_curses();
    game g;
    // Sized once, from the terminal at start; later games reuse this arena.
    size_arena(g, LINES, COLS);
    // Without colours, flash_colours stays all 0.
    if (colours) init_flash_colours();
    // Plays at least one game; finish_game returns true for another.
    do play(g);
    while (finish_game(g));
    endwin();
    return 0;
}

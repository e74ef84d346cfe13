// blockhop: a marker walks around a square; Enter makes it hop to the next one.
#include <unistd.h>

#include <optional>

#include "input.h"
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "input_mode.h"
#include "key_source.h"
#include "score_store.h"
#include "program_args.h"

namespace blockhop {

namespace {

// The picture last drawn, a walk's or a hop's, kept for the game-over prompt to draw again after
// a resize: by then the world has moved on (a walk step after the picture, a miss's combo).
struct shown_picture {
    world w;
    std::optional<flight> hop;

    void draw() const {
        if (hop) draw_hop(w, *hop);
        else draw_play(w);
    }
};

void draw_walk(const world& w) {
    draw_play(w);
    wrefresh(stdscr);
}

// Flies a whole hop, step by step. True when the marker landed.
bool fly_hop(world& w, shown_picture& shown) {
    flight f = start_hop(w);
    for (;;) {
        draw_hop(w, f);
        shown = {w, f};
        const hop_state state = hop_step(w, f);
        // The last step is not refreshed here: a landing's is replaced by the walk's picture, a miss's
        // stays under the game-over prompt.
        if (state != hop_state::flying) return state == hop_state::landed;
        wrefresh(stdscr);
        // About 60 steps a second, twice that once the view follows the marker.
        usleep(f.follow ? 8333 : 16666);
    }
}

void play(world& w, shown_picture& shown) {
    new_game(w);
    werase(stdscr);
    const input_mode_scope instant(input_mode::instant);
    curs_set(0);
    for (;;) {
        draw_walk(w);
        shown = {w, std::nullopt};
        const int key = read_key(stdscr, [&] { draw_walk(w); });
        // The walk comes first: a hop starts one step beyond the place just shown.
        walk_step(w);
        const key_action a = meaning_of(key);
        if (a == key_action::help) show_gameplay_help();
        if (a == key_action::hop && !fly_hop(w, shown)) return;
        if (a == key_action::quit) return;
        usleep(50000);
        // Whatever was typed during a hop or the help page is thrown away.
        if (key != ERR) flushinp();
    }
}

}  // namespace

}  // namespace blockhop

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "Hop from square to square");
    install_quit_on_signal();
    using namespace blockhop;
    start_shared_scores();
    if (start_curses()) init_palette();
    world w;
    shown_picture shown;
    do play(w, shown);
    while (finish_game(w, [&] { shown.draw(); }));
    endwin();
    return 0;
}

// The waits for a key, with their deaf time and the page they put back after a resize.
#include "waits.h"

#include <chrono>

#include "input_mode.h"

page_copy::page_copy()
    : copy_(newpad(getmaxy(stdscr), getmaxx(stdscr))), row_(getcury(stdscr)), col_(getcurx(stdscr)) {
    if (copy_ != nullptr) overwrite(stdscr, copy_);
}

page_copy::~page_copy() {
    if (copy_ != nullptr) delwin(copy_);
}

void page_copy::restore() const {
    if (copy_ != nullptr) overwrite(copy_, stdscr);
    // The shrink left the cursor wherever it fell; a shown cursor belongs where the page had it.
    wmove(stdscr, row_, col_);
    redrawwin(stdscr);
    wrefresh(stdscr);
}

namespace {

// The one loop every wait runs: reads until a key that `ignored` does not
// pass over. A time-out is never an answer: it calls `each_timeout`, if any,
// and reads again; a terminal that is gone ends the program in read_key. Only
// a no-delay read that finds no key returns (ERR): that caller asked not to wait.
template <class Ignored>
int wait_loop(WINDOW* w, const Ignored& ignored, const redraw_fn& put_back, const redraw_fn& each_timeout) {
    const int delay = wgetdelay(w);
    if (each_timeout) wtimeout(w, 100);
    for (;;) {
        const int key = read_key(w, put_back);
        if (key == ERR) {
            if (each_timeout) each_timeout();
            else if (delay == 0) return ERR;
            continue;
        }
        if (ignored(key)) continue;
        wtimeout(w, delay);
        return key;
    }
}

// Drops what is pending and what arrives in the deaf time, through timed reads
// of what is left of it.
void drop_keys_typed_ahead(WINDOW* w, const redraw_fn& put_back) {
    using clock = std::chrono::steady_clock;
    flushinp();
    const int delay = wgetdelay(w);
    const auto until = clock::now() + std::chrono::milliseconds(after_play_deaf_ms);
    for (;;) {
        // Rounded up: a deaf time cut down to whole milliseconds would end up to one early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0) break;
        wtimeout(w, static_cast<int>(left));
        if (read_key(w, put_back) == ERR) break;
    }
    wtimeout(w, delay);
}

}  // namespace

int wait_key(WINDOW* w, std::initializer_list<int> ignored, const redraw_fn& redraw) {
    page_copy page;
    const redraw_fn put_back = redraw ? redraw : [&] { page.restore(); };
    return wait_loop(
        w,
        [&](int key) {
            for (int k : ignored)
                if (k == key) return true;
            return false;
        },
        put_back, nullptr);
}

int wait_after_play(WINDOW* w, bool (*ignored)(int key), const redraw_fn& redraw, const redraw_fn& each_tenth) {
    const input_mode_scope blocking(input_mode::blocking);
    // Taken before the deaf time, whose reads may see a resize too.
    page_copy page;
    const redraw_fn put_back = redraw ? redraw : [&] { page.restore(); };
    drop_keys_typed_ahead(w, put_back);
    return wait_loop(
        w, [&](int key) { return ignored != nullptr && ignored(key); }, put_back, each_tenth);
}

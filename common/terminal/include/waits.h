// The waits for a key: every waiting screen reads through one of these.
#pragma once

#include <curses.h>

#include <initializer_list>

#include "key_source.h"

// A copy of the screen as it stands, cursor included, to put back after a
// resize cut it: a pad, the one kind of window a resize leaves alone.
class page_copy {
public:
    page_copy();
    ~page_copy();
    page_copy(const page_copy&) = delete;
    page_copy& operator=(const page_copy&) = delete;
    void restore() const;

private:
    WINDOW* copy_;
    int row_, col_;
};

// Reads until a key that is not in `ignored`; returns that key. A read that
// times out (half-delay or a window delay) is read again; in no-delay mode a
// read that finds no key returns ERR. Without a redraw of its own, a resize
// puts back the screen as the wait found it.
int wait_key(WINDOW* w, std::initializer_list<int> ignored = {}, const redraw_fn& redraw = nullptr);

// How long a wait that follows play drops the keys that arrive, in milliseconds.
constexpr int after_play_deaf_ms = 300;

// The wait for a key at every question and "press a key" page that follows
// play; returns the first key that `ignored` (if any) does not pass over.
// Keys held or typed ahead during play must not answer a page the player has
// not seen: what is pending when the wait begins is dropped, and so is every
// key of its first after_play_deaf_ms on the steady clock. Reads block for its
// length, whatever the mode before, which holds again afterwards. A resize
// calls `redraw`, or puts back the page as the wait found it. With
// `each_tenth` (a flashing figure) the reads time out every tenth of a second
// to call it.
int wait_after_play(WINDOW* w, bool (*ignored)(int key) = nullptr, const redraw_fn& redraw = nullptr,
                    const redraw_fn& each_tenth = nullptr);

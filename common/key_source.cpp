// read_key: resizes, escape sequences, mouse reports and a lost terminal dealt with once.
#include "key_source.h"

#include <string>

#include "input_mode.h"
#include "lost_terminal.h"
#include "mouse.h"
#include "signals.h"

namespace {

constexpr int key_escape = 27;

terminal_watch watch;

// Reads what follows an ESC that curses handed back alone, to the end of the
// sequence it starts: an Alt key, a sequence of a terminal whose keys differ
// from its description, a mouse report curses was not left to read. Returns
// the bytes, the ESC first; the ESC alone when nothing followed it. A key
// curses recognised after the ESC stands as a NUL, which no sequence has.
// Curses keeps the rest of a sequence it did not recognise, so what belongs
// to it needs no waiting, and a lone ESC is told at once.
std::string escape_sequence(WINDOW* w) {
    std::string seq(1, static_cast<char>(key_escape));
    const auto next = [&](int wait_ms) {
        const int c = read_within(w, wait_ms);
        if (c != ERR) seq += c <= 0xff ? static_cast<char>(c) : '\0';
        return c;
    };
    const int first = next(0);
    if (first == '[') {
        // Parameters and intermediates up to the final byte; an X10 mouse report
        // ("ESC [ M" and three raw bytes) carries its data after the final byte.
        int c = next(0);
        // The rest of a mouse report is surely on its way: waiting for it as
        // long as an ESC waits keeps a report split by a slow link whole.
        const int wait = c == 'M' || c == '<' ? get_escdelay() : 0;
        const bool x10_mouse = c == 'M';
        while (c != ERR && !(c >= 0x40 && c <= 0x7e)) c = next(wait);
        if (x10_mouse)
            for (int i = 0; i < 3 && next(wait) != ERR; ++i) {
            }
    } else if (first == 'O') {
        next(0);
    } else if (first == ']') {
        // A string up to BEL or ESC backslash.
        for (int c = next(0); c != ERR && c != '\a'; c = next(0)) {
            if (c == key_escape) {
                next(0);
                break;
            }
        }
    }
    return seq;
}

// The key an escape sequence stands for: ESC alone, KEY_MOUSE for a report the
// program takes as a key, ERR for anything to drop.
int key_of_sequence(const std::string& seq) {
    if (seq.size() == 1) return key_escape;
    if (mouse_reports_taken() == mouse_keys::curses) return ERR;
    const auto report = decode_mouse_report(seq);
    if (!report || !is_mouse_key(*report)) return ERR;
    keep_mouse_report(*report);
    return KEY_MOUSE;
}

}  // namespace

void repaint() {
    redrawwin(stdscr);
    wrefresh(stdscr);
}

int read_key(WINDOW* w, const redraw_fn& redraw) {
    for (;;) {
        int key = wgetch(w);
        watch.note_read(key, current_input_mode() != input_mode::paced && wgetdelay(w) < 0);
        if (watch.terminal_gone()) leave_lost_terminal();
        if (key == key_escape) {
            key = key_of_sequence(escape_sequence(w));
            if (key != ERR) return key;
            continue;
        }
        // Curses no longer reads reports then; one it was handed some other way
        // (ungetmouse) has no report of read_key's to go with it.
        if (key == KEY_MOUSE && mouse_reports_taken() != mouse_keys::curses) continue;
        if (key != KEY_RESIZE) return key;
        prepare_quit_strings();
        if (redraw) redraw();
        else repaint();
    }
}

// read_key: resizes, escape sequences, mouse reports and a lost terminal dealt with once.
#include "key_source.h"

#include <cstdlib>
#include <string>

#include "input_mode.h"
#include "lost_terminal.h"
#include "mouse.h"
#include "signals.h"

namespace {

constexpr int key_escape = 27;

terminal_watch watch;

// The rest of ESC [: parameters and intermediates up to the final byte; an
// X10 mouse report ("ESC [ M" and three raw bytes) carries its data after the
// final byte, and the Linux console's function keys (ESC [ [ A) have a second '['.
template <class Next>
void read_control_sequence(const Next& next, int wait) {
    int c = next(wait);
    const bool x10_mouse = c == 'M';
    if (c == '[') c = next(wait);
    else
        while (c != ERR && !(c >= 0x40 && c <= 0x7e)) c = next(wait);
    if (x10_mouse)
        for (int i = 0; i < 3 && next(wait) != ERR; ++i) {
        }
}

// The rest of ESC ]: a string up to BEL or ESC backslash.
template <class Next>
void read_command_string(const Next& next) {
    for (int c = next(0); c != ERR && c != '\a'; c = next(0)) {
        if (c == key_escape) {
            next(0);
            break;
        }
    }
}

// Reads what follows an ESC that curses handed back alone, to the end of the
// sequence it starts: an Alt key, a sequence of a terminal whose keys differ
// from its description, a mouse report curses was not left to read. Returns
// the bytes, the ESC first; the ESC alone when nothing followed it. A key
// curses recognised after the ESC stands as a NUL, which no sequence has.
// Curses keeps the rest of a sequence it did not recognise, so a lone ESC is
// told at once; once a sequence has begun, what is left of it is waited for
// as long as an ESC waits, so that a slow link does not split it.
std::string escape_sequence(WINDOW* w) {
    std::string seq(1, static_cast<char>(key_escape));
    const auto next = [&](int wait_ms) {
        const int c = read_within(w, wait_ms);
        if (c != ERR) seq += c <= 0xff ? static_cast<char>(c) : '\0';
        return c;
    };
    const int wait = get_escdelay();
    const int first = next(0);
    if (first == '[') {
        read_control_sequence(next, wait);
    } else if (first == 'O') {
        next(wait);
    } else if (first == ']') {
        read_command_string(next);
    }
    return seq;
}

struct sequence_key {
    std::string_view seq;
    int key;
};

// What the common terminals send, in each of their modes, for the keys the
// programs read. Curses knows only the sequences of the terminal's
// description, and those of one mode: a terminal that ignores the switch to
// application mode, or a description that leaves a key out, would lose them.
constexpr sequence_key known_sequences[] = {
    // Cursor keys: normal mode (CSI), then application mode (SS3).
    {"\033[A", KEY_UP}, {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP}, {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    // Home and End: both cursor modes, then the editing keypad of vt220 and
    // Linux (1 ~, 4 ~) and of rxvt (7 ~, 8 ~).
    {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME}, {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END}, {"\033OF", KEY_END}, {"\033[4~", KEY_END}, {"\033[8~", KEY_END},
    // The keypad in application mode: its digits, Enter and signs stand for
    // the characters printed on them.
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
    {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
    {"\033OM", '\n'}, {"\033Oj", '*'}, {"\033Ok", '+'}, {"\033Ol", ','}, {"\033Om", '-'},
    {"\033On", '.'}, {"\033Oo", '/'}, {"\033OX", '='},
    // F1 to F4: xterm and vt100 (SS3), vt220 and rxvt (CSI n ~), the Linux console.
    {"\033OP", KEY_F(1)}, {"\033OQ", KEY_F(2)}, {"\033OR", KEY_F(3)}, {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)}, {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)},
};

// A key curses read by the terminal's description, made the key its sequence
// stands for. The descriptions do not agree on the keypad: xterm's upper-left
// key (KEY_A1) sends the '7' key's ESC O w, vt100's the '1' key's ESC O q, and
// xterm's other keypad keys come back as codes of their own past KEY_MAX; so
// the sequence decides, not the code.
int key_of_code(int key) {
    if (key < KEY_MIN) return key;
    char* bound = keybound(key, 0);
    const int meant = bound != nullptr ? key_of_sequence(bound) : ERR;
    free(bound);
    if (meant != ERR) return meant;
    return key == KEY_ENTER ? '\n' : key;
}

// The key an escape sequence stands for: ESC alone, a key of known_sequences,
// KEY_MOUSE for a report the program takes as a key, ERR for anything to drop.
int key_or_report(const std::string& seq) {
    if (seq.size() == 1) return key_escape;
    const int key = key_of_sequence(seq);
    if (key != ERR) return key;
    if (mouse_reports_taken() == mouse_keys::curses) return ERR;
    const auto report = decode_mouse_report(seq);
    if (!report || !is_mouse_key(*report)) return ERR;
    keep_mouse_report(*report);
    return KEY_MOUSE;
}

}  // namespace

int key_of_sequence(std::string_view seq) {
    for (const sequence_key& known : known_sequences)
        if (known.seq == seq) return known.key;
    return ERR;
}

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
            key = key_or_report(escape_sequence(w));
            if (key != ERR) return key;
            continue;
        }
        // Curses no longer reads reports then; one it was handed some other way
        // (ungetmouse) has no report of read_key's to go with it.
        if (key == KEY_MOUSE && mouse_reports_taken() != mouse_keys::curses) continue;
        // Without nl(), or from a terminal that sends it raw, Enter is a carriage return.
        if (key == '\r') return '\n';
        if (key != KEY_RESIZE) return key_of_code(key);
        prepare_quit_strings();
        if (redraw) redraw();
        else repaint();
    }
}

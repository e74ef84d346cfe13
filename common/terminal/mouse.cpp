// Mouse reports: decoding, and which of them count as keys.
#include "mouse.h"

#include <curses.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

mouse_keys mouse_taking = mouse_keys::curses;
raw_mouse last_report;

// The sequences curses knows as the mouse key, while read_key takes the reports.
std::vector<std::string> mouse_sequences;

// The field of a report that says what happened: the button in the low two
// bits, the wheel and the extra buttons in high ones; a code naming no button
// in the basic encoding is a release. Modifier keys are not told.
raw_mouse mouse_of_code(int code, bool released, int y, int x) {
    const int low = code & 3;
    const bool wheel = (code & 64) != 0;
    const bool extra = (code & 128) != 0;
    raw_mouse r;
    if (wheel || extra) r.button = low + (wheel ? 4 : 0) + (extra ? 8 : 0);
    else r.button = low == 3 ? 0 : low + 1;
    if (code & 32) r.what = raw_mouse::act::motion;
    else if (released) r.what = raw_mouse::act::release;
    r.y = y;
    r.x = x;
    return r;
}

// A decimal field of at most five digits; false when there is none.
bool decimal(std::string_view& s, int& value) {
    size_t n = 0;
    value = 0;
    while (n < s.size() && n < 6 && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
    if (n == 0 || n > 5) return false;
    s.remove_prefix(n);
    return true;
}

}  // namespace

namespace {

// ESC [ M and three bytes, each a number plus 32.
std::optional<raw_mouse> decode_x10_report(std::string_view seq) {
    const int code = static_cast<unsigned char>(seq[3]) - 32;
    // Cells from 1, plus 32; a terminal sends 0 for a cell it cannot encode.
    const int x = static_cast<unsigned char>(seq[4]) - 33;
    const int y = static_cast<unsigned char>(seq[5]) - 33;
    if (code < 0 || x < 0 || y < 0) return std::nullopt;
    const bool named = (code & (64 | 128)) != 0 || (code & 3) != 3;
    return mouse_of_code(code, !named, y, x);
}

// ESC [ < code ; x ; y and M (pressed) or m (released), in decimal.
std::optional<raw_mouse> decode_sgr_report(std::string_view rest) {
    int code = 0, x = 0, y = 0;
    if (!decimal(rest, code) || rest.empty() || rest[0] != ';') return std::nullopt;
    rest.remove_prefix(1);
    if (!decimal(rest, x) || rest.empty() || rest[0] != ';') return std::nullopt;
    rest.remove_prefix(1);
    if (!decimal(rest, y) || rest.size() != 1 || (rest[0] != 'M' && rest[0] != 'm')) return std::nullopt;
    if (x < 1 || y < 1) return std::nullopt;
    return mouse_of_code(code, rest[0] == 'm', y - 1, x - 1);
}

}  // namespace

std::optional<raw_mouse> decode_mouse_report(std::string_view seq) {
    if (seq.size() == 6 && seq.substr(0, 3) == "\x1b[M") return decode_x10_report(seq);
    if (seq.substr(0, 3) != "\x1b[<") return std::nullopt;
    return decode_sgr_report(seq.substr(3));
}

mouse_keys take_mouse_reports(mouse_keys how) {
    const mouse_keys before = mouse_taking;
    mouse_taking = how;
    // Curses still switches the terminal's reports on and off; it only no
    // longer knows a report when it sees one, and hands its bytes on. The
    // sequences go for good, not merely switched off (keyok): curses switches
    // its mouse key on again whenever it resumes after a suspension.
    if (how != mouse_keys::curses) {
        while (char* seq = keybound(KEY_MOUSE, 0)) {
            mouse_sequences.emplace_back(seq);
            free(seq);
            if (define_key(mouse_sequences.back().c_str(), 0) != OK) break;
        }
    } else {
        for (const std::string& seq : mouse_sequences) define_key(seq.c_str(), KEY_MOUSE);
        mouse_sequences.clear();
    }
    return before;
}

mouse_keys mouse_reports_taken() { return mouse_taking; }

bool is_mouse_key(const raw_mouse& r) {
    if (mouse_taking == mouse_keys::every_report) return true;
    if (mouse_taking != mouse_keys::ends_of_clicks) return false;
    // The wheel sends no release: its press is the whole notch.
    const bool wheel = r.button >= 4 && r.button <= 7;
    return r.what == raw_mouse::act::release || (r.what == raw_mouse::act::press && wheel);
}

void keep_mouse_report(const raw_mouse& r) { last_report = r; }

const raw_mouse& last_mouse_report() { return last_report; }

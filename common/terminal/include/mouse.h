// Mouse reports as the terminal sends them: their decoding, and which of them
// read_key hands on as keys in a program that takes them from curses.
#pragma once

#include <optional>
#include <string_view>

// One mouse report as the terminal sent it.
struct raw_mouse {
    enum class act { press, release, motion };
    act what = act::press;
    // 1 to 3 the buttons, 4 to 7 the wheel (up, down, left, right), 8 to 11
    // the extra buttons; 0 when the report names none (a release in the basic
    // encoding, motion with no button held).
    int button = 0;
    int y = -1;  // the screen cell, from 0
    int x = -1;
    bool operator==(const raw_mouse&) const = default;
};

// A whole mouse report, from its ESC: the basic encoding (ESC [ M and three
// bytes, each value plus 32) or the one with decimal fields (ESC [ < b ; x ; y
// and M for a press, m for a release). Nothing for anything else, a report
// cut short included.
std::optional<raw_mouse> decode_mouse_report(std::string_view seq);

// What read_key makes of the mouse reports of a program that switched them on
// with mousemask. Curses folds reports that arrive together into one event and
// getmouse hands back only the newest, so a program that must see every press
// and release takes the reports from read_key instead.
enum class mouse_keys {
    curses,          // curses reads them (KEY_MOUSE and getmouse); the start
    every_report,    // each report is a KEY_MOUSE of its own
    ends_of_clicks,  // a release or a wheel notch is a KEY_MOUSE; presses and
                     // motion are dropped, so that a click is one key
};

// Sets how mouse reports are read from now on; returns the way before.
mouse_keys take_mouse_reports(mouse_keys how);

// How mouse reports are read now.
mouse_keys mouse_reports_taken();

// Whether `r` is a key in the way reports are taken now.
bool is_mouse_key(const raw_mouse& r);

// Keeps `r` as the report of the KEY_MOUSE read_key is about to return.
void keep_mouse_report(const raw_mouse& r);

// The report of the last KEY_MOUSE read_key returned while it takes the reports.
const raw_mouse& last_mouse_report();

// The screens of each program that the NO_COLOR test takes, and what they are
// sure to show; the test of the list of games checks that every program has its case.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct step {
    std::vector<std::string> keys;  // sent before the screen is taken; none for the first screen
    std::string label;
};

struct program_case {
    std::string name;
    std::vector<step> steps;
    bool colour_without_no_color;  // these screens are sure to show colour when colours are wanted
    bool standout_without_colour;  // and to show standout when they are not
};

inline const std::vector<program_case> no_color_cases = {
    // The snakes carry their colours.
    {"coilclash", {{{}, "arena"}, {{}, "arena a moment later"}}, true, false},
    // Red rings, green letters; the help's frame is standout in either case.
    {"arrowpip", {{{}, "target"}, {{"?"}, "help"}}, true, true},
    // Colour only shows on the rarer items and explosions; the vehicle is standout.
    {"voltrider", {{{}, "arena"}, {{}, "arena a moment later"}, {{}, "arena later still"}}, false, true},
    // The marker and the help's frame share colour pair 1 and standout.
    {"blockhop", {{{}, "squares"}, {{"?"}, "help"}}, true, true},
    // The play screen is plain; the help has its colours.
    {"ropeheave", {{{}, "rope"}, {{"?"}, "help"}}, true, false},
    // Enter turns the tile under the cursor, whose glyph has a colour.
    {"glyphpair", {{{}, "board"}, {{"Enter"}, "a tile turned"}}, true, true},
    // The backdrop of the name entry and the menu's border.
    {"kelmora", {{{}, "name entry"}, {{"Enter"}, "main menu"}}, true, true},
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const program_case& c, std::ostream* os) { *os << c.name; }

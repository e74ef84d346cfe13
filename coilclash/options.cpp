// Option parsing with getopt; messages go out before the terminal is set up.
#include "options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "rules.h"

namespace coilclash {

namespace {

// A whole decimal number is taken; from 1 up to the lower limit it stays as
// given (a smaller arena). Everything else gets the message and the nearest
// size the game can play: above 127 the set-up's 8-bit counters would
// overflow, and an arena with no rows or columns loses every game at once, so
// those become 127 or the lower limit. Text that is no number at all (empty,
// or with anything after the digits) leaves the size as it would be without
// the option, which is the lower limit too.
int checked_size(const char* text, int low, int fallback, const char* message) {
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    const bool number = end != text && *end == '\0';
    if (number && errno == 0 && value >= low && value <= 127) return static_cast<int>(value);
    fputs(message, stderr);
    if (!number) return fallback;
    // Out of range of long long too: errno says so, the sign is in the value.
    if (value > 127) return 127;
    if (value < 1) return low;
    return static_cast<int>(value);
}

}  // namespace

command_line parse_options(int argc, char** argv) {
    command_line line;
    int option;
    while ((option = getopt(argc, argv, "hnl:w:")) != -1) {
        line.any_option = true;
        switch (option) {
            case 'l': line.len = checked_size(optarg, min_len, default_len, "Length too high or low.\n"); break;
            case 'w': line.wid = checked_size(optarg, min_wid, default_wid, "Width too high or low.\n"); break;
            default: line.usage = true; return line;  // -h, -n, or getopt's own complaint
        }
    }
    return line;
}

void print_usage(const char* program) {
    printf("Usage:%s [options]\n -l length\n -w width\n -h help\n", program);
}

int len_for_terminal(int lines) { return std::clamp(lines - 7, min_len, max_len); }

int wid_for_terminal(int cols) { return std::clamp(cols - 5, min_wid, max_wid); }

}  // namespace coilclash

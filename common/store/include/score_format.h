// The table format: one "name : score" line per entry, best first. How a line
// is read and written, and what a player's name may hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Longest player name a table line can hold (readers use a 60-byte buffer).
constexpr int max_name_length = 59;

// One line of a table.
struct score_entry {
    char name[max_name_length + 1];
    int64_t score;
};

// Takes one table line (without its newline): a name of 1 to max_name_length
// bytes with no blank in it, ':', and a score that fits 64 bits, blanks
// around them. False for anything else; `e` then holds nothing of use.
bool parse_line(const char* line, size_t length, score_entry& e);

// Reads the next entry a reader can take from `in`, skipping every line it
// cannot take; 2 when one was read, EOF when the stream ends first. The name
// comes back made safe to draw (safe_name).
int read_entry(FILE* in, char name[max_name_length + 1], int64_t* score);

// Entries from the start of `in`: the first `most` lines that can be taken,
// every other line skipped.
std::vector<score_entry> read_scores(FILE* in, int most);

// The same over a table's text.
std::vector<score_entry> parse_scores(const std::string& text, int most);

// The same over a table handed over in pieces, as a file is read: every
// reader splits lines, and skips one too long, here.
class table_reader {
public:
    explicit table_reader(int most) : most_(most) {}
    void take(const char* bytes, size_t n);
    // The last line, when it has no newline.
    void finish();
    bool full() const { return static_cast<int>(entries.size()) >= most_; }
    std::vector<score_entry> entries;

private:
    void end_line();
    std::string line_;
    bool whole_ = true;
    int most_;
};

// One table line, newline included.
std::string table_line(const char* name, int64_t score);

// Makes `raw` a name the format can hold and every player's terminal draws as
// written: at most max_name_length bytes of valid UTF-8 with no blank. Each
// invalid byte, control (C0, C1, DEL), blank, direction control, character
// that draws nothing (zero-width spaces and joiners, variation selectors) and
// combining mark with nothing before it to combine with becomes '_'. Empty
// when `raw` is.
std::string safe_name(const std::string& raw);

// The name a new entry is written under: KM_PLAYER, USER, the login name or
// "player", made safe.
std::string player_name();

// The longest start of `name` (whole characters) that takes at most `columns`
// terminal cells in the current locale; a character the locale cannot show
// (a UTF-8 character, whatever its bytes, or a byte that is none) becomes one
// '?' in one cell.
std::string fit_width(const std::string& name, int columns, int* width = nullptr);

// Decimal digits of `value`, minus sign not counted.
uint8_t digit_count(int64_t value);

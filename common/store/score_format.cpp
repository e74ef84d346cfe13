// The table format: reading a line, writing one, and player names.
#include "score_format.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cinttypes>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// No entry is near this long; the rest of a longer line is skipped unread.
constexpr size_t longest_line = 256;

// Decodes one UTF-8 character at `s` (of `n` bytes): its code point and
// length, or -1 for an invalid byte (an overlong form, a surrogate, past U+10FFFF).
int decode(const unsigned char* s, size_t n, char32_t& cp) {
    const unsigned char c = s[0];
    int len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return -1;
    }
    if (n < static_cast<size_t>(len)) return -1;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return len;
}

// Characters that draw nothing of their own, or move or reorder what follows:
// with them one player's entry can be made to look like another's.
bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

// Characters that draw nothing at all, wherever they stand, or draw a blank
// without being a space (the fillers, the empty braille pattern): "alice"
// with one of them in it would look exactly like "alice", and a name of them
// alone like no name. Joiners go too, since between two letters they join
// nothing a terminal shows.
bool is_invisible(char32_t cp) {
    static const char32_t ranges[][2] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x115F, 0x1160},   {0x17B4, 0x17B5}, {0x180B, 0x180F},
        {0x200B, 0x200D},   {0x2060, 0x2064},   {0x206A, 0x206F},   {0x2800, 0x2800}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB}, {0x16FE4, 0x16FE4},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D159, 0x1D159}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& r : ranges)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

bool is_blank_char(char32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The blocks of combining marks: each one draws onto the character before it.
bool is_combining(char32_t cp) {
    static const char32_t ranges[][2] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711},
        {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x0816, 0x082D}, {0x0859, 0x085B},
        {0x08D3, 0x0903}, {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983},
        {0x09BC, 0x09D7}, {0x0A01, 0x0A03}, {0x0A3C, 0x0A51}, {0x0A70, 0x0A71}, {0x0A81, 0x0A83},
        {0x0ABC, 0x0ACD}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B57}, {0x0BBE, 0x0BCD}, {0x0C00, 0x0C04},
        {0x0C3E, 0x0C56}, {0x0CBC, 0x0CD6}, {0x0D00, 0x0D03}, {0x0D3B, 0x0D57}, {0x0E31, 0x0E31},
        {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD},
        {0x0F18, 0x0F19}, {0x0F35, 0x0F39}, {0x0F71, 0x0F84}, {0x102B, 0x103E}, {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF}, {0x200C, 0x200D}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A},
        {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF},
    };
    for (const auto& r : ranges)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

}  // namespace

namespace {

const char* skip_blanks(const char* p, const char* end) {
    while (p < end && is_blank(*p)) ++p;
    return p;
}

// The score from `p` to the end of the line, blanks after it allowed; false for anything else.
bool score_to_end(const char* p, const char* end, int64_t& score) {
    // One sign at most: "+-5" is no number.
    if (p < end && *p == '+' && ++p < end && *p == '-') return false;
    auto [rest, error] = std::from_chars(p, end, score);
    // No digits, or more than 64 bits of them.
    if (error != std::errc() || rest == p) return false;
    return skip_blanks(rest, end) == end;
}

}  // namespace

bool parse_line(const char* line, size_t length, score_entry& e) {
    std::memset(&e, 0, sizeof e);
    const char* end = line + length;
    const char* p = skip_blanks(line, end);
    const char* name = p;
    while (p < end && !is_blank(*p) && *p != '\0') ++p;
    const size_t name_length = static_cast<size_t>(p - name);
    if (name_length == 0 || name_length > static_cast<size_t>(max_name_length)) return false;
    p = skip_blanks(p, end);
    if (p == end || *p != ':') return false;
    int64_t score = 0;
    if (!score_to_end(skip_blanks(p + 1, end), end, score)) return false;
    const std::string safe = safe_name(std::string(name, name_length));
    std::memcpy(e.name, safe.data(), safe.size());
    e.score = score;
    return true;
}

void table_reader::take(const char* bytes, size_t n) {
    for (size_t i = 0; i < n && !full(); ++i) {
        if (bytes[i] == '\n') end_line();
        else if (line_.size() < longest_line) line_ += bytes[i];
        else whole_ = false;
    }
}

void table_reader::finish() {
    if (!line_.empty() || !whole_) end_line();
}

void table_reader::end_line() {
    score_entry e;
    if (!full() && whole_ && parse_line(line_.data(), line_.size(), e)) entries.push_back(e);
    line_.clear();
    whole_ = true;
}

int read_entry(FILE* in, char name[max_name_length + 1], int64_t* score) {
    // One character at a time: the stream stays just past the entry read.
    table_reader one(1);
    int c;
    while (one.entries.empty() && (c = getc(in)) != EOF) {
        const char byte = static_cast<char>(c);
        one.take(&byte, 1);
    }
    if (one.entries.empty()) one.finish();
    if (one.entries.empty()) {
        std::memset(name, 0, max_name_length + 1);
        return EOF;
    }
    std::memcpy(name, one.entries[0].name, sizeof one.entries[0].name);
    *score = one.entries[0].score;
    return 2;
}

std::vector<score_entry> read_scores(FILE* in, int most) {
    rewind(in);
    table_reader reader(most);
    int c;
    while (!reader.full() && (c = getc(in)) != EOF) {
        const char byte = static_cast<char>(c);
        reader.take(&byte, 1);
    }
    reader.finish();
    return reader.entries;
}

std::vector<score_entry> parse_scores(const std::string& text, int most) {
    table_reader reader(most);
    reader.take(text.data(), text.size());
    reader.finish();
    return reader.entries;
}

std::string table_line(const char* name, int64_t score) {
    char line[max_name_length + 32];
    snprintf(line, sizeof line, "%s : %" PRId64 "\n", name, score);
    return line;
}

std::string safe_name(const std::string& raw) {
    std::string name;
    const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t n = raw.size();
    // Whether the last character kept is one a combining mark may draw onto.
    bool base = false;
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        int len = decode(s + i, n - i, cp);
        std::string piece;
        if (len < 0) {
            len = 1;
            piece = "_";
            base = false;
        } else if (is_control(cp) || is_blank_char(cp) || is_invisible(cp) || (is_combining(cp) && !base)) {
            piece = "_";
            base = false;
        } else {
            piece.assign(raw, i, static_cast<size_t>(len));
            base = true;
        }
        i += static_cast<size_t>(len);
        // Never half of a character, nor a mark whose base did not fit.
        if (name.size() + piece.size() > static_cast<size_t>(max_name_length)) break;
        name += piece;
    }
    return name;
}

std::string player_name() {
    const char* candidates[] = {getenv("KM_PLAYER"), getenv("USER"), nullptr};
    struct passwd* pw = getpwuid(getuid());
    if (pw != nullptr) candidates[2] = pw->pw_name;
    for (const char* c : candidates) {
        if (c == nullptr) continue;
        std::string name = safe_name(c);
        if (!name.empty()) return name;
    }
    return "player";
}

std::string fit_width(const std::string& name, int columns, int* width_used) {
    std::string out;
    int used = 0;
    std::mbstate_t state{};
    const char* p = name.data();
    const char* end = p + name.size();
    while (p < end) {
        wchar_t wc = 0;
        size_t len = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
        int width = -1;
        if (len != static_cast<size_t>(-1) && len != static_cast<size_t>(-2) && len != 0) width = wcwidth(wc);
        std::string piece;
        if (width < 0) {
            // Undecodable here, or unprintable: one '?' and one cell a character.
            // Names are written in UTF-8, so a locale that cannot read them (C)
            // still tells where a character ends; a byte that is no UTF-8 is
            // a character of its own.
            if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2) || len == 0) {
                char32_t ignored = 0;
                const int utf8 = decode(reinterpret_cast<const unsigned char*>(p), static_cast<size_t>(end - p), ignored);
                len = utf8 > 0 ? static_cast<size_t>(utf8) : 1;
            }
            state = std::mbstate_t{};
            piece = "?";
            width = 1;
        } else {
            piece.assign(p, len);
        }
        if (used + width > columns) break;
        out += piece;
        used += width;
        p += len;
    }
    if (width_used != nullptr) *width_used = used;
    return out;
}

uint8_t digit_count(int64_t value) {
    uint8_t count = 0;
    for (;;) {
        ++count;
        if (value >= -9 && value <= 9) return count;
        value /= 10;
    }
}

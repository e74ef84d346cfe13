// The menu's plain parts: lists, view arithmetic, name editing, backdrop geometry, table rows.
#include "rules.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "games.h"

namespace kelmora {

namespace {

// The programs outside the suite that the menu lists, in its order; the
// suite's games go in among them where the list of games places them.
constexpr const char* other_programs[] = {
    "lurecast", "crumbchase", "fistduel", "flipstone", "deepsalvo",  "gemdrop", "ninebox",   "fieldsweep",
    "tubelink", "hopboard",   "burrowmaze", "tricell", "slidetile", "chestdig", "grudgerun", "scarletcell",
};

// The score files of programs outside the suite, likewise with the suite's tables among them.
constexpr const char* other_score_files[] = {
    "tubelink_scores", "gemdrop_scores", "crumbchase_scores", "lurecast_scores", "grudgerun_scores",
};

// Kept as an array, so its longest item can be checked at compile time.
constexpr char help_text[] =
    "Enter any game you want, then press '?'\n"
    "or '!' to see the Controls and Gameplay \n"
    "for that game.\n"
    "Press 'q' to exit any game or menu.\n"
    "You can see the command line options for any game\n"
    "this way: hopboard -h\n";

constexpr size_t longest_name() {
    size_t longest = 0;
    for (const char* name : other_programs) longest = std::max(longest, std::string_view(name).size());
    for (const char* name : other_score_files) longest = std::max(longest, std::string_view(name).size());
    for (const game_entry& g : suite_games) {
        longest = std::max(longest, std::string_view(g.name).size());
        if (g.table != nullptr) longest = std::max(longest, std::string_view(g.table).size());
    }
    return longest;
}

// An item list of `first`, then `others` with every game's item (`item_of`,
// null for none) put before the entry `before_of` names, or at the end.
template <class Item, class Before>
std::string list_with_games(std::vector<std::string> items, std::span<const char* const> others, Item item_of,
                            Before before_of) {
    const size_t fixed = items.size();
    items.insert(items.end(), others.begin(), others.end());
    for (const game_entry& g : suite_games) {
        const char* item = item_of(g);
        if (item == nullptr) continue;
        const auto at = std::find(items.begin() + static_cast<std::ptrdiff_t>(fixed), items.end(), before_of(g));
        items.insert(at, item);
    }
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    return text;
}

const std::string& menu_text() {
    static const std::string text = list_with_games(
        {"See High Scores", "See help pages"}, other_programs,
        [](const game_entry& g) { return g.menu_before != nullptr ? g.name : nullptr; },
        [](const game_entry& g) { return std::string_view(g.menu_before); });
    return text;
}

const std::string& score_files_text() {
    static const std::string text = list_with_games(
        {}, other_score_files, [](const game_entry& g) { return g.table; },
        [](const game_entry& g) { return std::string_view(g.scores_before); });
    return text;
}

}  // namespace

const char* const menu_items = menu_text().c_str();
const char* const menu_help_text = help_text;
const char* const score_file_list = score_files_text().c_str();

static_assert(longest_name() < item_name_size);
static_assert(longest_item(help_text) < item_name_size);

char item_name[item_name_size];

// A game controller: two bumps on top, a wide body, two handles with a gap
// between them. Rows 3 to 5 run the full width: the name-entry screen writes
// its prompt and the name there.
const char* const logo_mask =
    "     #####                     #####     "
    "   ########                   ########   "
    " ####################################### "
    "#########################################"
    "#########################################"
    "#########################################"
    " ####################################### "
    " ###############         ############### "
    "  #############           #############  "
    "   ##########               ##########   "
    "     #####                     #####     ";

int item_count(const char* items) {
    int count = 0;
    for (; *items != '\0'; ++items)
        if (*items == '\n') ++count;
    return count;
}

int nth_item(const char* items, int k, char* out) {
    for (int skipped = 0; skipped < k; ++items)
        if (*items == '\n') ++skipped;
    int length = 0;
    while (items[length] != '\n') {
        out[length] = items[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

int view_rows(int lines) { return lines - 3; }

int title_column(int cols, int width) {
    // One column too wide would still centre on column 0, the division
    // rounding -1/2 up to 0, and the title would cover the border.
    if (width > cols) return -1;
    return (cols - width) / 2;
}

void bring_into_view(list_view& view, int rows) {
    if (view.sel > view.count - 1) view.sel = view.count - 1;
    if (view.sel < 0) view.sel = 0;
    if (view.sel < view.top) view.top = view.sel;
    if (view.sel >= view.top + rows) view.top = view.sel - rows + 1;
    // A view grown by a resize shows earlier items rather than empty rows: once
    // every item fits, the list starts from the top again.
    if (view.top > view.count - rows) view.top = view.count - rows;
    if (view.top < 0) view.top = 0;
}

bool apply_move(list_view& view, list_move move) {
    switch (move) {
    case list_move::up:
        if (view.sel > 0) --view.sel;
        return false;
    case list_move::down:
        if (view.sel < view.count - 1) ++view.sel;
        return false;
    case list_move::choose:
    case list_move::leave:
        return true;
    case list_move::none:
        return false;
    }
    return false;
}

bool logo_cell(int r, int c) {
    if (r < 0 || r >= logo_rows || c < 0 || c >= logo_cols) return false;
    return logo_mask[r * logo_cols + c] == '#';
}

int backdrop_band(int row, int col, int lines) {
    int h = lines / 2;
    int d = row - h;
    return ((col + d * d / 10) / 10) % 4;
}

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void start_name(name_entry& name, const char* user) {
    std::memset(name.player_name, 0, sizeof name.player_name);
    name.length = 0;
    if (user == nullptr) return;
    constexpr int taken = typed_name_max - 1;
    int length = static_cast<int>(strnlen(user, taken));
    // A login name in UTF-8 must not lose half of its last character.
    if (user[length] != '\0' && continuation_byte(user[length]))
        while (length > 0 && continuation_byte(user[length])) --length;
    std::memcpy(name.player_name, user, length);
    name.length = length;
}

bool name_char(int c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool type_char(name_entry& name, int c) {
    if (!name_char(c) || name.length >= typed_name_max) return false;
    name.player_name[name.length++] = static_cast<char>(c);
    name.player_name[name.length] = '\0';
    return true;
}

void erase_last(name_entry& name) {
    while (name.length > 0) {
        char c = name.player_name[--name.length];
        name.player_name[name.length] = '\0';
        if (!continuation_byte(c)) return;
    }
}

int shown_width(const name_entry& name) { return text_width(std::string(name.player_name, name.length)); }

bool name_ready(const name_entry& name) { return name.length > 0; }

bool apply_edit(name_entry& name, name_edit edit, int c) {
    switch (edit) {
    case name_edit::take:
        return name_ready(name);
    case name_edit::erase:
        erase_last(name);
        return false;
    case name_edit::type:
        type_char(name, c);
        return false;
    case name_edit::none:
        return false;
    }
    return false;
}

bool has_title_stack(const char* term) {
    if (term == nullptr) return false;
    // The stack is xterm's, kept by tmux for each pane and honoured or quietly
    // ignored by the emulators that call themselves xterm; screen's types are
    // what tmux runs under by default. A console or a hardware terminal's type
    // has no window title to save, and the sequence is not worth the risk there.
    for (const char* family : {"xterm", "screen", "tmux"}) {
        const size_t n = strlen(family);
        if (strncmp(term, family, n) == 0 && (term[n] == '\0' || term[n] == '-' || term[n] == '.')) return true;
    }
    return false;
}

std::string score_text(int64_t score) { return std::to_string(score); }

int score_column(int cols, int64_t score) {
    // Counting the minus sign too keeps a negative score off the border.
    return cols - 1 - static_cast<int>(score_text(score).size());
}

int text_width(const std::string& text) {
    int width = 0;
    for (char c : text)
        if (!continuation_byte(c)) ++width;
    return width;
}

namespace {

// The last `most` characters of `text`.
std::string text_tail(const std::string& text, int most) {
    size_t at = text.size();
    for (int taken = 0; at > 0;) {
        size_t start = at - 1;
        while (start > 0 && continuation_byte(text[start])) --start;
        if (++taken > most) break;
        at = start;
    }
    return text.substr(at);
}

// The first `most` characters of `text`.
std::string text_head(const std::string& text, int most) {
    size_t at = 0;
    for (int taken = 0; at < text.size() && taken < most; ++taken) {
        ++at;
        while (at < text.size() && continuation_byte(text[at])) ++at;
    }
    return text.substr(0, at);
}

}  // namespace

std::string table_title(const char* file_name, const score_location& where, const char* home, int width) {
    std::string game = file_name;
    const std::string suffix = "_scores";
    if (game.size() > suffix.size() && game.compare(game.size() - suffix.size(), suffix.size(), suffix) == 0)
        game.erase(game.size() - suffix.size());

    const std::string in_dir = std::string("/") + file_name;
    std::string dir = where.path;
    if (dir.size() > in_dir.size() && dir.compare(dir.size() - in_dir.size(), in_dir.size(), in_dir) == 0)
        dir.erase(dir.size() - in_dir.size());
    const std::string home_file = home != nullptr && *home != '\0' ? std::string(home) + "/." + file_name : "";

    std::string place, short_place, shown;
    if (where.shared) {
        place = "shared by all players";
        short_place = "shared";
        shown = dir;
    } else if (!home_file.empty() && where.path == home_file) {
        place = "your home file";
        short_place = "home file";
        shown = std::string("~/.") + file_name;
    } else {
        place = "your score directory";
        short_place = "score dir";
        shown = dir;
    }

    const std::string head = game + " High Scores: " + place;
    const std::string full = head + " (" + shown + ")";
    if (text_width(full) <= width) return full;
    // The end of a path tells most: the folder's own name.
    constexpr int least_tail = 8;
    const int room = width - text_width(head) - static_cast<int>(strlen(" (...)"));
    if (room >= least_tail) return head + " (..." + text_tail(shown, room) + ")";
    if (text_width(head) <= width) return head;
    return text_head(game + ": " + short_place, width < 0 ? 0 : width);
}

std::string current_player() { return player_name(); }

bool is_players(const score_entry& entry, const std::string& player) {
    return !player.empty() && player == entry.name;
}

}  // namespace kelmora

// The one list of games and the places that must agree with it: the tables the
// set-group-id games open, the menu's lists, what the install and the package
// make set-group-id, each program's manual page, desktop entry, icon and
// NO_COLOR case, and the rows each table's page has room for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "games.h"
#include "no_color_cases.h"
#include "score_store.h"
#include "rules.h"
#include "score_screen.h"

namespace {

std::vector<std::string> items_of(const char* list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item);) items.push_back(item);
    return items;
}

std::set<std::string> keepers_of_list() {
    std::set<std::string> keepers;
    for (const game_entry& g : suite_games)
        if (g.table != nullptr) keepers.insert(g.name);
    return keepers;
}

// The words of the first quoted value `pattern` finds in a file of the build,
// a shell list or a CMake one.
std::set<std::string> words_in(const std::string& file, const std::string& pattern) {
    std::ifstream in(std::string(KM_BUILD_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    if (!std::regex_search(s, m, std::regex(pattern))) {
        ADD_FAILURE() << file << " has no " << pattern;
        return {};
    }
    std::string value = m[1].str();
    std::replace(value.begin(), value.end(), ';', ' ');
    std::set<std::string> words;
    std::istringstream w(value);
    for (std::string word; w >> word;) words.insert(word);
    return words;
}

TEST(GamesList, EveryScoreKeepingGameOpensItsOwnTableAndNoOtherProgramOpensOne) {
    for (const game_entry& g : suite_games) {
        const char* table = shared_table_of(g.name);
        if (g.table == nullptr) {
            EXPECT_EQ(table, nullptr) << g.name;
            continue;
        }
        ASSERT_NE(table, nullptr) << g.name;
        EXPECT_STREQ(table, g.table) << g.name;
        EXPECT_GT(g.table_size, 0) << g.name;
    }
    for (const char* other : {"kelmora", "", "lurecast", "arrowpip_scores", "probe"})
        EXPECT_EQ(shared_table_of(other), nullptr) << other;
}

TEST(GamesList, TheMenuListsEachGameAndEachTableOnce) {
    const std::vector<std::string> menu = items_of(kelmora::menu_items);
    const std::vector<std::string> tables = items_of(kelmora::score_file_list);
    for (const game_entry& g : suite_games) {
        EXPECT_EQ(std::count(menu.begin(), menu.end(), g.name), g.menu_before != nullptr ? 1 : 0) << g.name;
        const std::string own_table = std::string(g.name) + "_scores";
        if (g.table != nullptr) EXPECT_EQ(std::count(tables.begin(), tables.end(), g.table), 1) << g.name;
        else EXPECT_EQ(std::count(tables.begin(), tables.end(), own_table), 0) << g.name;
    }
}

TEST(GamesList, TheInstallAndThePackageShareTheTablesOfTheScoreKeepingGamesAlone) {
    const std::set<std::string> keepers = keepers_of_list();
    EXPECT_FALSE(keepers.empty());
    EXPECT_EQ(words_in("install_system.cmake", R"re(set\(km_keepers "([^"]*)"\))re"), keepers);
    EXPECT_EQ(words_in("packaging/postinst", R"re(\nkeepers="([^"]*)")re"), keepers);
    EXPECT_EQ(words_in("games.sh", R"re(\nkm_score_keepers="([^"]*)")re"), keepers);
}

TEST(GamesList, EveryProgramHasItsManualPageDesktopEntryIconAndNoColorCase) {
    const std::string source = KM_SOURCE_DIR;
    for (const std::string name : suite_programs) {
        for (const std::string& file :
             {"man/" + name + ".6.in", "packaging/applications/" + name + ".desktop", "packaging/icons/" + name + ".svg"})
            EXPECT_TRUE(std::filesystem::is_regular_file(source + "/" + file)) << name << " has no " << file;
        const auto has_case = [&](const program_case& c) { return c.name == name; };
        EXPECT_EQ(std::count_if(no_color_cases.begin(), no_color_cases.end(), has_case), 1)
            << name << " needs one case in tests/install/no_color_cases.h";
    }
    for (const program_case& c : no_color_cases) {
        const auto named = [&](const char* p) { return c.name == p; };
        EXPECT_TRUE(std::any_of(std::begin(suite_programs), std::end(suite_programs), named))
            << "the NO_COLOR case " << c.name << " is no program of the list";
    }
}

// The framed page has room for framed_rows entries: a larger table would keep
// entries no player ever sees. The printed page goes as far as the terminal.
TEST(GamesList, EveryFramedTableFitsItsPage) {
    for (const game_entry& g : suite_games) {
        if (g.layout == table_layout::framed) {
            EXPECT_LE(g.table_size, framed_rows) << g.name;
        }
        EXPECT_EQ(g.table != nullptr, g.layout != table_layout::none) << g.name << ": a table and its page go together";
    }
}

}  // namespace

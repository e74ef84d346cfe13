// Where the menu finds a program the shell could not, and how it hands the path to the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "programs.h"
#include "scratch.h"

using namespace kelmora;

namespace {

// Runs printf '%s' with the word appended through the shell that popen starts, and returns what it
// printed, or "<no shell>" if popen fails. printf reuses '%s' for each argument with nothing
// between them, so an unquoted "a b" prints "ab" while a properly quoted one prints "a b".
std::string shell_echo(const std::string& word) {
    std::string out;
    FILE* p = popen(("printf '%s' " + word).c_str(), "r");
    if (p == nullptr) return "<no shell>";
    char buf[256];
    // Reads until fread returns 0; appending by count keeps every byte, newlines included, so
    // "line\nbreak" compares whole.
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The exit status is not checked; only the printed text is compared.
    pclose(p);
    return out;
}

// Each sample holds something the shell would act on: blanks, lone or doubled single quotes, both
// forms of command substitution, separators, double quotes, a backslash, a variable, a glob, a
// newline, and empty text. Unquoted, "a;b|c&d" would print only "a" and try to run b.
TEST(ShellQuoting, TheShellTakesEveryQuotedTextAsOneLiteralWord) {
    for (const char* text : {"plain", "/tmp/a b/kelmora", "it's", "'", "''", "$(touch x)", "`id`", "a;b|c&d",
                             "\"q\" \\ $HOME *", "line\nbreak", ""}) {
        EXPECT_EQ(shell_echo(shell_quoted(text)), text) << text;
    }
}

// Entries that are empty or do not start with '/' are removed and the rest keep their order; when
// none is left the result is the system path from confstr.
TEST(SearchPath, EmptyAndRelativeEntriesAreDropped) {
    char fallback[256];
    // confstr returns 0 when the system has no value, and otherwise the size needed including the
    // terminating NUL.
    ASSERT_GT(confstr(_CS_PATH, fallback, sizeof fallback), 0u);
    const struct {
        const char* path;
        std::string kept;
    } cases[] = {
        {"/usr/local/bin:/usr/bin:/bin", "/usr/local/bin:/usr/bin:/bin"},
        {":/usr/bin:/bin", "/usr/bin:/bin"},
        {"/usr/bin:/bin:", "/usr/bin:/bin"},
        {"/usr/bin::/bin", "/usr/bin:/bin"},
        {".:/usr/bin:bin:./x:../y:/bin", "/usr/bin:/bin"},
        {"/usr/games", "/usr/games"},
        // Nothing left: the system's own path, as an empty one is the current folder too.
        {"", fallback},
        {":.:bin", fallback},
    };
    for (const auto& c : cases) EXPECT_EQ(absolute_search_path(c.path), c.kept) << c.path;
}

class Beside : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch::make("km-beside");
        ASSERT_FALSE(dir.empty());
        // With 0755 nobody but the owner may write the folder before a case changes it.
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void program(const std::string& name, mode_t mode) {
        std::ofstream(dir + "/" + name) << "#!/bin/sh\n";
        chmod((dir + "/" + name).c_str(), mode);
    }
    std::string dir;
};

// Only game is found: readable lacks an execute bit, folder is a folder, link is a symbolic link
// though it leads to game, the name with .. resolves to game yet is refused, and an empty or
// relative folder gives missing.
TEST_F(Beside, OnlyAnExecutableFileOfThatNameInTheFolderItselfIsFound) {
    program("game", 0755);
    program("readable", 0644);
    std::filesystem::create_directory(dir + "/folder");
    std::filesystem::create_symlink(dir + "/game", dir + "/link");
    const struct {
        std::string folder, name;
        beside what;
    } cases[] = {
        {dir, "game", beside::found},
        {dir, "missing", beside::missing},
        {dir, "readable", beside::missing},
        {dir, "folder", beside::missing},
        // A link may point anywhere, and someone else's folder among them.
        {dir, "link", beside::missing},
        {dir, "folder/../game", beside::missing},
        {"", "game", beside::missing},
        {"relative", "game", beside::missing},
    };
    for (const auto& c : cases) {
        const program_place place = program_beside(c.folder, c.name, getuid());
        EXPECT_EQ(place.what, c.what) << c.folder << " " << c.name;
        // The path is the folder and the name joined by '/', as given, and it is empty for every
        // other outcome.
        EXPECT_EQ(place.path, c.what == beside::found ? c.folder + "/" + c.name : "") << c.name;
    }
}

TEST_F(Beside, AProgramSomeoneElseCouldChangeIsNotRun) {
    program("game", 0755);
    const std::string game = dir + "/game";
    const uid_t other = 54321;
    const gid_t other_group = 54321;
    const bool root = geteuid() == 0;
    const struct {
        const char* what;
        mode_t folder_mode, program_mode;
        bool others_own_it;  // folder and program given to another user (root only)
        bool others_group;   // ... or to another group
        uid_t menu_owner;
        beside expected;
    } cases[] = {
        {"the player's own, closed to others", 0755, 0755, false, false, getuid(), beside::found},
        {"folder open to all", 0777, 0755, false, false, getuid(), beside::unsafe},
        {"folder open to all, sticky", 01777, 0755, false, false, getuid(), beside::unsafe},
        {"program open to all", 0755, 0757, false, false, getuid(), beside::unsafe},
        {"folder of the player's own group", 0775, 0755, false, false, getuid(), beside::found},
        {"folder of another group", 0775, 0755, false, true, getuid(), beside::unsafe},
        {"program of another group", 0755, 0775, false, true, getuid(), beside::unsafe},
        {"another user's", 0755, 0755, true, false, getuid(), beside::unsafe},
        {"the menu's owner's, who could change the menu too", 0755, 0755, true, false, other, beside::found},
    };
    for (const auto& c : cases) {
        if ((c.others_own_it || c.others_group) && !root) continue;
        // The same folder and program serve every case, so both modes are set each time and one
        // case's open folder does not carry into the next.
        chmod(dir.c_str(), c.folder_mode);
        chmod(game.c_str(), c.program_mode);
        const uid_t owner = c.others_own_it ? other : getuid();
        const gid_t group = c.others_group ? other_group : getgid();
        ASSERT_EQ(chown(dir.c_str(), owner, group), 0);
        ASSERT_EQ(chown(game.c_str(), owner, group), 0);
        // In the last case folder and program belong to another user who is also the menu's owner,
        // and the program is found.
        EXPECT_EQ(program_beside(dir, "game", c.menu_owner).what, c.expected) << c.what;
    }
    // Skipped only after the loop, so the cases a non-root user can run are still checked.
    if (!root) GTEST_SKIP() << "the cases of other owners and groups need root";
}

// Whoever may write a folder above the menu's can move the menu's folder aside
// and put one of their own under its name between the menu's check and the
// run; a sticky folder (as /tmp) lets nobody move another's entry.
TEST_F(Beside, AFolderAboveThatSomeoneElseCouldChangeMakesTheProgramUnsafe) {
    const std::string above = dir + "/above", folder = above + "/menu";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/game") << "#!/bin/sh\n";
    chmod((folder + "/game").c_str(), 0755);
    std::filesystem::create_directory_symlink(folder, dir + "/linked");
    const uid_t other = 54321;
    const gid_t other_group = 54321;
    const bool root = geteuid() == 0;
    // An open folder above is accepted for its sticky bit only when the player owns it: the owner
    // of a sticky folder may still rename any entry in it.
    const struct {
        const char* what;
        mode_t above_mode;
        uid_t above_owner;
        gid_t above_group;
        beside expected;
    } cases[] = {
        {"closed to others", 0755, getuid(), getgid(), beside::found},
        {"open to all", 0777, getuid(), getgid(), beside::unsafe},
        {"open to all but sticky", 01777, getuid(), getgid(), beside::found},
        {"another group's, which may write", 0775, getuid(), other_group, beside::unsafe},
        {"another user's", 0755, other, getgid(), beside::unsafe},
        {"another user's, sticky and open to all", 01777, other, getgid(), beside::unsafe},
    };
    for (const auto& c : cases) {
        if ((c.above_owner != getuid() || c.above_group != getgid()) && !root) continue;
        ASSERT_EQ(chown(above.c_str(), c.above_owner, c.above_group), 0);
        chmod(above.c_str(), c.above_mode);
        EXPECT_EQ(program_beside(folder, "game", getuid()).what, c.expected) << c.what;
    }
    ASSERT_EQ(chown(above.c_str(), getuid(), getgid()), 0);
    chmod(above.c_str(), 0755);
    // The plain path is found, while the next line reaches the same folder through dir/linked and
    // must be unsafe.
    EXPECT_EQ(program_beside(folder, "game", getuid()).what, beside::found);
    // The folder reached through a link: the way to where it points is not the way checked.
    EXPECT_EQ(program_beside(dir + "/linked", "game", getuid()).what, beside::unsafe);
}

}  // namespace

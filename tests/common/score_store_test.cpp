// The search over a table's locations, the shared table opened at start, and the report of where a result went.
#include "store_fixture.h"

namespace {

TEST_F(ScoreStore, TriesTheLocationsInOrder) {
    const std::string own = dir + "/own", shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(own);
    fs::create_directories(shared);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);

    setenv("KM_SCORES_DIR", own.c_str(), 1);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 5, 10), 0);
    EXPECT_EQ(read_file(own + "/g_scores"), "alice : 5\n");
    EXPECT_FALSE(fs::exists(shared + "/g_scores"));
    EXPECT_FALSE(fs::exists(home + "/.g_scores"));

    setenv("KM_SCORES_DIR", (dir + "/missing").c_str(), 1);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 6, 10), 0);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 6\n");
    EXPECT_EQ(read_file(own + "/g_scores"), "alice : 5\n");

    // An empty KM_SCORES_DIR is no directory: never the root's.
    setenv("KM_SCORES_DIR", "", 1);
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 7, 10), 0);
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 7\n");
    EXPECT_EQ(stream_text(), "alice : 7\n");

    unsetenv("HOME");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 8, 10), score_failed);
    EXPECT_EQ(score_stream, nullptr);

    // A path too long for the buffer is not cut into some other file's name: that location fails.
    setenv("KM_SCORES_DIR", (own + "/" + std::string(990, 'd')).c_str(), 1);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 5, 10), 1);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 6\nalice : 5\n");
}

TEST(ScoreLocations, OwnDirectoryFirstThenSharedThenHome) {
    auto paths = [](const std::vector<score_location>& locations) {
        std::vector<std::string> p;
        for (const auto& l : locations) p.push_back(l.path + (l.shared ? " (shared)" : ""));
        return p;
    };
    using v = std::vector<std::string>;
    EXPECT_EQ(paths(score_locations("arrowpip_scores", "/own", "/shared", "/home/al")),
              (v{"/own/arrowpip_scores", "/shared/arrowpip_scores (shared)", "/home/al/.arrowpip_scores"}));
    EXPECT_EQ(paths(score_locations("x", nullptr, "/shared", nullptr)), (v{"/shared/x (shared)"}));
    EXPECT_EQ(paths(score_locations("x", "", "/shared", "")), (v{"/shared/x (shared)"}));
    // A path that would not fit is left out, not cut into another file's name.
    std::string deep(998, 'd');
    EXPECT_EQ(paths(score_locations("x", deep.c_str(), "/shared", "/h")), (v{"/shared/x (shared)", "/h/.x"}));
}

// A table rewritten in place is written before the high-score screen's copy
// is made; with no descriptor left for that copy, the result still stands, and
// is never recorded a second time at the next location.
TEST_F(ScoreStore, AResultRewrittenInPlaceIsRecordedOnceWhateverStepRunsOutOfDescriptors) {
    const std::string own = dir + "/own", shared = dir + "/shared", home = dir + "/home";
    for (const auto& d : {own, shared, home}) fs::create_directories(d);
    setenv("HOME", home.c_str(), 1);
    const std::string old_table = lines({"a : 500", "b : 400"});
    const std::string new_table = lines({"a : 500", "alice : 450", "b : 400"});
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
    for (bool in_shared : {false, true}) {
        SCOPED_TRACE(in_shared ? "the held shared table" : "a table of one's own with a journal");
        const std::string where = in_shared ? shared : own;
        if (in_shared) {
            unsetenv("KM_SCORES_DIR");
        } else {
            setenv("KM_SCORES_DIR", own.c_str(), 1);
        }
        int succeeded = 0, without_copy = 0;
        for (int extra = 0; extra < 8; ++extra) {
            SCOPED_TRACE(extra);
            write_file(where + "/g_scores", old_table);
            write_file(where + "/g_scores.journal", journal(2, false, ""));
            fs::remove(home + "/.g_scores");
            release_shared_table();
            if (in_shared) {
                ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
            }
            // The last merge's stream is closed as the next one starts: its descriptor does not count.
            if (score_stream != nullptr) {
                fclose(score_stream);
                score_stream = nullptr;
            }
            int lowest_free = dup(0);
            ASSERT_GE(lowest_free, 0);
            close(lowest_free);
            struct rlimit tight = old_limit;
            tight.rlim_cur = static_cast<rlim_t>(lowest_free + extra);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
            const int8_t result = save_in(in_shared ? shared.c_str() : (dir + "/nowhere").c_str(), "g_scores",
                                                450, 10);
            setrlimit(RLIMIT_NOFILE, &old_limit);
            const bool in_table = read_file(where + "/g_scores") == new_table;
            const bool in_home = read_file(home + "/.g_scores") == "alice : 450\n";
            if (result == score_failed) {
                EXPECT_FALSE(in_table || in_home) << "a result reported lost was recorded";
                EXPECT_EQ(read_file(where + "/g_scores"), old_table);
                continue;
            }
            ++succeeded;
            EXPECT_NE(in_table, in_home) << "recorded once, in the table or else at the next location";
            if (score_stream == nullptr) {
                ++without_copy;
            } else {
                EXPECT_EQ(stream_text(), in_table ? new_table : "alice : 450\n");
            }
        }
        EXPECT_GT(succeeded, 0);
        EXPECT_GT(without_copy, 0) << "a merge that had no descriptor left for the screen's copy";
    }
    unsetenv("KM_SCORES_DIR");
}

// The game gives up the ids that opened the shared table before the player's
// terminal description is read: the merge needs nothing but what was opened.
TEST_F(ScoreStore, TheSharedTableIsMergedThroughWhatWasOpenedAtStart) {
    const std::string shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(shared);
    fs::create_directories(home);
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    if (geteuid() == 0) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Nobody may write the directory or the table by name now.
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
            _exit(save_in(shared.c_str(), "g_scores", 7, 10) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        ASSERT_EQ(chmod(shared.c_str(), 0555), 0);
        EXPECT_EQ(save_in(shared.c_str(), "g_scores", 7, 10), 0);
        chmod(shared.c_str(), 0755);
    }
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 7\n");

    // A table replaced since the start is not the one held: the result goes on to the next location.
    setenv("HOME", home.c_str(), 1);
    write_file(shared + "/replacement", "r : 1\n");
    ASSERT_EQ(rename((shared + "/replacement").c_str(), (shared + "/g_scores").c_str()), 0);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 8, 10), 0);
    EXPECT_EQ(read_file(shared + "/g_scores"), "r : 1\n");
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 8\n");
}

// Where a result went and why the locations before it took none: the page
// after the game says so whenever the result is not where it was first tried.
TEST_F(ScoreStore, TellsWhereAResultWentAndWhyEarlierLocationsTookNone) {
    const std::string own = dir + "/own", shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(own);
    fs::create_directories(shared);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    write_file(shared + "/g_scores", "a : 50\n");
    auto whys = [](const save_report& r) {
        std::vector<location_failure> w;
        for (const auto& t : r.tried) w.push_back(t.why);
        return w;
    };
    using lf = location_failure;
    save_report r;

    // Nothing wrong: the first location took it.
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 70, 10, &r), 0);
    EXPECT_EQ(whys(r), std::vector<lf>{lf::none});
    EXPECT_TRUE(r.tried[0].shared);

    // The player's own directory held by a game stopped in mid-merge, with nowhere for the result to wait.
    setenv("KM_SCORES_DIR", own.c_str(), 1);
    {
        stopped_holder holder(own + "/g_scores.lock");
        ASSERT_TRUE(holder.stopped());
        EXPECT_EQ(save_in(shared.c_str(), "g_scores", 60, 10, &r), 1);
        EXPECT_EQ(whys(r), (std::vector<lf>{lf::held, lf::none}));
        ASSERT_EQ(r.tried.size(), 2u);
        EXPECT_EQ(r.tried[0].path, own + "/g_scores");
        EXPECT_TRUE(r.tried[1].shared);
    }
    unsetenv("KM_SCORES_DIR");

    // A second name made for the shared table: refused, and the result goes home.
    ASSERT_EQ(link((shared + "/g_scores").c_str(), (dir + "/second").c_str()), 0);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 50, 10, &r), 0);
    EXPECT_EQ(whys(r), (std::vector<lf>{lf::refused, lf::none}));
    ASSERT_EQ(r.tried.size(), 2u);
    EXPECT_EQ(r.tried[1].path, home + "/.g_scores");
    fs::remove(dir + "/second");

    // The player's own directory first: a table its owner made read-only there is left alone.
    setenv("KM_SCORES_DIR", own.c_str(), 1);
    write_file(own + "/g_scores", "mine : 9\n");
    chmod((own + "/g_scores").c_str(), 0444);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 40, 10, &r), 3);
    EXPECT_EQ(whys(r), (std::vector<lf>{lf::read_only, lf::none}));
    EXPECT_EQ(read_file(own + "/g_scores"), "mine : 9\n");
    EXPECT_EQ(fs::status(own + "/g_scores").permissions(), fs::perms(0444));

    // No shared table kept on this machine: passed over, and said to be absent.
    unsetenv("KM_SCORES_DIR");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 30, 10, &r), 1);
    EXPECT_EQ(whys(r), (std::vector<lf>{lf::absent, lf::none}));
}

// Each of the player's tables absent, writable, read-only, unreadable lines,
// or both: a table the player made read-only is never rewritten, and when no
// location can take the result the save fails and leaves every file alone.
TEST_F(ScoreStore, AReadOnlyTableIsNeverRewrittenAndTheNextLocationIsTried) {
    const std::string shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    enum state { absent, writable, read_only, corrupt, corrupt_read_only, unreachable };
    struct matrix_case {
        const char* what;
        state shared_table, home_table;
        int expected;
        const char* lands;  // "shared", "home" or "" for nowhere
    };
    const matrix_case cases[] = {
        {"both absent", absent, absent, 0, "shared"},
        {"shared writable", writable, read_only, 1, "shared"},
        {"shared corrupt", corrupt, absent, 0, "shared"},
        {"shared read-only, home absent", read_only, absent, 0, "home"},
        {"shared read-only, home writable", read_only, writable, 1, "home"},
        {"shared read-only, home corrupt", read_only, corrupt, 0, "home"},
        {"shared read-only, home read-only", read_only, read_only, score_failed, ""},
        {"shared unreachable, home read-only", unreachable, read_only, score_failed, ""},
        {"shared corrupt and read-only, home corrupt and read-only", corrupt_read_only, corrupt_read_only,
         score_failed, ""},
        {"shared unreachable, home writable", unreachable, writable, 1, "home"},
    };
    for (const matrix_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shared);
        fs::remove_all(home);
        fs::create_directories(home);
        if (c.shared_table != unreachable) fs::create_directories(shared);
        auto lay = [](const std::string& path, state s) {
            if (s == absent || s == unreachable) return;
            write_file(path, s == corrupt || s == corrupt_read_only ? "not a table\n" : "old : 100\n");
            if (s == read_only || s == corrupt_read_only) chmod(path.c_str(), 0444);
        };
        // Players keep no waiting files: the path road with the player's own ids.
        setenv("KM_SCORES_DIR", shared.c_str(), 1);
        lay(shared + "/g_scores", c.shared_table);
        lay(home + "/.g_scores", c.home_table);
        const std::string shared_before = read_file(shared + "/g_scores"), home_before = read_file(home + "/.g_scores");
        EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 5, 10), c.expected);
        const std::string lands = c.lands;
        if (lands != "shared") {
            EXPECT_EQ(read_file(shared + "/g_scores"), shared_before);
        }
        if (lands != "home") {
            EXPECT_EQ(read_file(home + "/.g_scores"), home_before);
        }
        if (!lands.empty()) {
            const std::string kept = (lands == "home" ? home + "/." : shared + "/") + "g_scores";
            EXPECT_EQ(count_of(read_file(kept), "alice : 5\n"), 1u);
        }
        for (const auto& [path, s] : {std::pair{shared + "/g_scores", c.shared_table}, {home + "/.g_scores", c.home_table}}) {
            if (s == read_only || s == corrupt_read_only) {
                EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444)) << path;
            }
        }
    }
}

// The shared table its owner made read-only is left alone too, by a game
// that holds it from start and by one that opens it at the end, whatever ids
// the game has: one run by the table's owner (or root) could write it, and
// must not.
TEST_F(ScoreStore, AReadOnlySharedTableIsNeverRewrittenWhoeverPlays) {
    const std::string shared = dir + "/shared", home = dir + "/home";
    setenv("HOME", home.c_str(), 1);
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held from start" : "opened at the end");
        release_shared_table();
        fs::remove_all(shared);
        fs::remove_all(home);
        fs::create_directories(shared);
        fs::create_directories(home);
        write_file(shared + "/g_scores", "old : 100\n");
        for (const char* suffix : {".lock", ".journal", ".pending", ".pending2"})
            write_file(shared + "/g_scores" + suffix, "");
        ASSERT_EQ(chmod((shared + "/g_scores").c_str(), 0444), 0);
        if (held) hold_in(shared.c_str(), "g_scores");
        save_report r;
        EXPECT_EQ(save_in(shared.c_str(), "g_scores", 5, 10, &r), 0) << "taken by the home table";
        EXPECT_EQ(read_file(shared + "/g_scores"), "old : 100\n");
        EXPECT_EQ(fs::status(shared + "/g_scores").permissions(), fs::perms(0444));
        EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 5\n");
        EXPECT_EQ(r.tried.size(), 2u);
        if (r.tried.empty()) continue;
        EXPECT_TRUE(r.tried[0].shared);
        EXPECT_EQ(r.tried[0].why, location_failure::read_only);
    }
}

// Dotfile managers keep the home table as a link; the store refused it and the
// result was lost.
TEST_F(ScoreStore, AHomeTableThatIsThePlayersOwnLinkIsFollowed) {
    const std::string home = dir + "/home", dots = dir + "/dotfiles";
    fs::create_directories(home);
    fs::create_directories(dots);
    setenv("HOME", home.c_str(), 1);
    write_file(dots + "/g_scores", "a : 5\n");
    fs::create_symlink(dots + "/g_scores", home + "/.g_scores");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 9, 10), 0);
    EXPECT_TRUE(fs::is_symlink(home + "/.g_scores")) << "the link stays a link";
    EXPECT_EQ(read_file(dots + "/g_scores"), "alice : 9\na : 5\n");
    EXPECT_EQ(stream_text(), "alice : 9\na : 5\n");
    EXPECT_EQ(whole_table(home_table_path(home + "/.g_scores")), "alice : 9\na : 5\n") << "the menu shows it";

    // A link that leads nowhere makes no file at its end.
    fs::remove(home + "/.g_scores");
    fs::create_symlink(dots + "/missing", home + "/.g_scores");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 9, 10), score_failed);
    EXPECT_FALSE(fs::exists(dots + "/missing"));
    // Nor is a link in any other location followed.
    setenv("KM_SCORES_DIR", dots.c_str(), 1);
    fs::rename(dots + "/g_scores", dots + "/real");
    fs::create_symlink(dots + "/real", dots + "/g_scores");
    fs::remove(home + "/.g_scores");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 3, 10), 0);
    EXPECT_EQ(read_file(dots + "/real"), "alice : 9\na : 5\n");
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 3\n");
}

TEST_F(ScoreStore, AHomeLinkToAFileOfAnotherOwnerIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another owner need root";
    const std::string home = dir + "/home", victim = dir + "/victim";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    write_file(victim, "precious\n");
    ASSERT_EQ(chown(victim.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
    fs::create_symlink(victim, home + "/.g_scores");
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 9, 10), score_failed);
    EXPECT_EQ(read_file(victim), "precious\n");
    EXPECT_EQ(home_table_path(home + "/.g_scores"), home + "/.g_scores") << "the menu does not follow it either";
}

}  // namespace

// Merging one result into a table: the rules, and failures and kills that must lose nothing.
#include "store_fixture.h"

namespace {

// One merge of the fixture player's score into a table of size n: expected is the 0-based place it
// takes, or -1 when it does not enter, and after is the whole table the merge leaves.
struct merge_case {
    const char* what;
    std::vector<std::string> before;
    int64_t score;
    int n;
    int expected;
    std::vector<std::string> after;
};

TEST_F(ScoreStore, MergesIntoTheTableByTheRules) {
    std::vector<std::string> eleven;
    // Eleven entries, from p0 : 1100 down to p10 : 100, fill a table of 11, so a score of 50,
    // below all of them, returns -1 and leaves the file as it was.
    for (int i = 0; i < 11; ++i) eleven.push_back("p" + std::to_string(i) + " : " + std::to_string(1100 - 100 * i));
    // Among equal scores the new one goes above the old: 20 against b's 20 takes place 1. A table
    // longer than n is cut to n even when the new score does not enter.
    std::vector<merge_case> cases = {
        {"first entry ever", {}, 42, 11, 0, {"alice : 42"}},
        {"zero into an empty table", {}, 0, 11, 0, {"alice : 0"}},
        {"negative scores are ordinary", {"x : -5"}, -7, 11, 1, {"x : -5", "alice : -7"}},
        {"full table all greater", eleven, 50, 11, -1, eleven},
        {"the newer of two equal scores ranks higher",
         {"a : 30", "b : 20", "c : 10"}, 20, 11, 1, {"a : 30", "alice : 20", "b : 20", "c : 10"}},
        {"equal to position 2 under a greater one",
         {"a : 30", "b : 20", "c : 10"}, 10, 11, 2, {"a : 30", "b : 20", "alice : 10", "c : 10"}},
        {"a full table drops its last entry",
         {"a : 3", "b : 2", "c : 1"}, 5, 3, 0, {"alice : 5", "a : 3", "b : 2"}},
        {"entering at the last place of a full table", {"a : 3", "b : 2", "c : 1"}, 1, 3, 2,
         {"a : 3", "b : 2", "alice : 1"}},
        {"more lines than the table holds", {"a : 9", "b : 8", "c : 7", "d : 6"}, 1, 2, -1, {"a : 9", "b : 8"}},
        {"a table of one", {"a : 9"}, 10, 1, 0, {"alice : 10"}},
        {"64-bit scores", {"a : 9223372036854775807"}, -9223372036854775807 - 1, 11, 1,
         {"a : 9223372036854775807", "alice : -9223372036854775808"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the table first means an empty before starts with no file at all, not with an
        // empty one.
        fs::remove(table);
        if (!c.before.empty()) write_file(table, lines(c.before));
        // n is cast because the store takes the table size as int8_t.
        EXPECT_EQ(merge_score(table.c_str(), c.score, static_cast<int8_t>(c.n)), c.expected);
        EXPECT_EQ(read_file(table), lines(c.after));
        // After a merge score_stream is left open on the table just written, so reading it back
        // must give the same lines.
        EXPECT_EQ(stream_text(), lines(c.after)) << "score_stream reads the rewritten table";
    }
}

// A reader that stopped at a bad line made the next merge drop every entry
// after it: each line it cannot take is skipped, and the rest stays.
TEST_F(ScoreStore, SkipsEveryLineItCannotTakeAndKeepsTheRest) {
    // A name of 60 characters is one of the lines the reader refuses.
    const std::string long_name(60, 'n');
    struct bad_case {
        const char* what;
        std::string file;
        std::vector<std::string> kept;
    };
    // Other cases show how values are read: +5 reads as 5 and -0 as 0, CRLF and extra spaces are
    // dropped, a second separator rejects the line, and each control character in a name becomes
    // an underscore.
    std::vector<bad_case> cases = {
        {"a bad line between good ones", "first : 10\nthis line is bad\nsecond : 5\nthird : 4\n",
         {"first : 10", "second : 5", "third : 4"}},
        {"a name of 60 characters", "a : 5\n" + long_name + " : 4\nb : 3\n", {"a : 5", "b : 3"}},
        {"a score one past 64 bits", "a : 5\nover : 9223372036854775808\nb : 3\n", {"a : 5", "b : 3"}},
        {"a score one below 64 bits", "a : 5\nunder : -9223372036854775809\nb : 3\n", {"a : 5", "b : 3"}},
        {"not a number", "a : 5\nb : many\nc : 3\n", {"a : 5", "c : 3"}},
        {"no separator", "a : 5\nb 4\nc : 3\n", {"a : 5", "c : 3"}},
        {"something after the score", "a : 5\nb : 4 c : 3\nd : 2\n", {"a : 5", "d : 2"}},
        {"a NUL byte in a name", std::string("a : 5\nb\0c : 4\nd : 3\n", 20), {"a : 5", "d : 3"}},
        {"a line far too long", "a : 5\n" + std::string(5000, 'x') + " : 4\nb : 3\n", {"a : 5", "b : 3"}},
        {"a line of 10 MB", "a : 5\n" + std::string(10 << 20, 'x') + "\nb : 3\n", {"a : 5", "b : 3"}},
        {"a score of many leading zeros reads as every reader reads it",
         "a : 5\nz : " + std::string(300, '0') + "4\nb : 3\n", {"a : 5", "b : 3"}},
        {"CRLF lines", "a : 5\r\nb : 4\r\n", {"a : 5", "b : 4"}},
        {"odd signs and two separators", "a : +5\nb : -0\nd : 1 : 2\n", {"a : 5", "b : 0"}},
        {"empty file", "", {}},
        {"blank lines only", "\n\n\n", {}},
        {"missing newline at the end", "a : 5", {"a : 5"}},
        {"extra spaces", "  a   :   5  \n", {"a : 5"}},
        {"a name of control characters is made safe", "a : 5\n\x01\x02\x1b[2J : 4\n", {"a : 5", "___[2J : 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(table, c.file);
        // A score below everything keeps the readable part and lands after it.
        EXPECT_EQ(merge_score(table.c_str(), -100, 11), static_cast<int>(c.kept.size()));
        // A score of -100 is below every kept entry, so its return equals the number of kept
        // entries and it is appended last.
        auto expected = c.kept;
        expected.push_back("alice : -100");
        EXPECT_EQ(read_file(table), lines(expected)) << "the merge writes the valid entries only";
        // The merge replaced the file, so the original bytes are written again before whole_table
        // reads them.
        write_file(table, c.file);
        EXPECT_EQ(whole_table(table), lines(c.kept)) << "the menu's reader takes the same";
    }

    // The table's size counts entries that can be taken, not lines.
    std::string with_bad;
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) {
        // Junk lines follow p0, p3, p6 and p9, making 14 lines of which 10 are entries;
        // whole_table with a limit of 10 still returns all ten, and a merge into a table of 11
        // places alice at 10.
        with_bad += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n" + (i % 3 == 0 ? "junk\n" : "");
        ten.push_back("p" + std::to_string(i) + " : " + std::to_string(100 - i));
    }
    write_file(table, with_bad);
    EXPECT_EQ(whole_table(table, 10), lines(ten));
    EXPECT_EQ(merge_score(table.c_str(), 1, 11), 10);
    ten.push_back("alice : 1");
    EXPECT_EQ(read_file(table), lines(ten));
}

TEST_F(ScoreStore, AFailedWriteKeepsTheOldTableAndMovesOn) {
    const std::string old_table = lines({"a : 500", "b : 400", "c : 300"});
    // The shared directory given to save_in is a path that no step here creates; the result must
    // land in one of these two folders.
    const std::string own = dir + "/own", home = dir + "/home";
    fs::create_directories(own);
    fs::create_directories(home);
    write_file(own + "/g_scores", old_table);
    setenv("KM_SCORES_DIR", own.c_str(), 1);
    setenv("HOME", home.c_str(), 1);

    // A file size limit below the new table: every write past it fails, as on a full disk.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    // 16 bytes is below the rewritten own table (the old 24 bytes plus alice's line) but above
    // "alice : 450\n", which is 12 bytes, so only the home table can be written.
    small.rlim_cur = 16;
    // SIGXFSZ is ignored so a write past the limit fails with an error instead of killing the test
    // process; the limit and the handler are both restored right after the save, before any check
    // runs.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int8_t result = save_in((dir + "/nowhere").c_str(), "g_scores", 450, 10);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    // The new table of one line fits under the limit in the home folder.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(own + "/g_scores"), old_table);
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 450\n");
    // Besides the untouched table, only its lock file may stay in own: no temporary or journal
    // file from the failed write.
    for (const auto& e : fs::directory_iterator(own)) {
        std::string name = e.path().filename();
        EXPECT_TRUE(name == "g_scores" || name == "g_scores.lock") << "left behind: " << name;
    }
}

// Whatever step runs out of descriptors, a merge either fails, leaving the old table
// and nothing beside it, or succeeds with the new table on score_stream.
TEST_F(ScoreStore, RunningOutOfDescriptorsLeavesTheOldTableOrTheNewOne) {
    const std::string old_table = lines({"a : 500", "b : 400"});
    const std::string new_table = lines({"a : 500", "alice : 450", "b : 400"});
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
    // dup(0) returns the lowest free descriptor; closing it again lets the first limit sit where
    // not one more file can be opened.
    int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    bool succeeded = false;
    // Limits from lowest_free up to lowest_free + 7 let the merge open from none to seven more
    // descriptors, so running out falls on a different step each time.
    for (rlim_t limit = lowest_free; limit < static_cast<rlim_t>(lowest_free) + 8; ++limit) {
        SCOPED_TRACE(limit - lowest_free);
        write_file(table, old_table);
        struct rlimit tight = old_limit;
        tight.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        int8_t result = merge_score(table.c_str(), 450, 10);
        // The old limit comes back before the checks, which open files of their own.
        setrlimit(RLIMIT_NOFILE, &old_limit);
        if (result == score_failed) {
            EXPECT_EQ(read_file(table), old_table);
            // A failed merge leaves no stream open.
            EXPECT_EQ(score_stream, nullptr);
        } else {
            succeeded = true;
            // 450 lies between 500 and 400, so a merge that gets through enters at place 1.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(stream_text(), new_table);
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename();
            EXPECT_TRUE(name == "table" || name == "table.lock") << "left behind: " << name;
        }
    }
    EXPECT_TRUE(succeeded) << "enough descriptors for a whole merge";
}

TEST_F(ScoreStore, KeepsThePermissionBitsOfTheTable) {
    write_file(table, "a : 1\n");
    ASSERT_EQ(chmod(table.c_str(), 0644), 0);
    // Rewriting an existing table keeps its mode, first 0644 and then 0664.
    ASSERT_EQ(merge_score(table.c_str(), 2, 10), 0);
    EXPECT_EQ(fs::status(table).permissions(), fs::perms(0644));

    ASSERT_EQ(chmod(table.c_str(), 0664), 0);
    ASSERT_EQ(merge_score(table.c_str(), 3, 10), 0);
    EXPECT_EQ(fs::status(table).permissions(), fs::perms(0664));

    // A table made anew follows the umask: 0666 masked by 022 gives 0644.
    mode_t old_mask = umask(022);
    fs::remove(table);
    ASSERT_EQ(merge_score(table.c_str(), 4, 10), 0);
    umask(old_mask);
    EXPECT_EQ(fs::status(table).permissions(), fs::perms(0644)) << "as a new file made with fopen";

    // A player with a strict umask still leaves a lock file every other player can take.
    fs::remove(table);
    fs::remove(table + ".lock");
    // Under umask 077 the new table is 0600, yet the lock file still comes out 0644.
    old_mask = umask(077);
    ASSERT_EQ(merge_score(table.c_str(), 5, 10), 0);
    umask(old_mask);
    EXPECT_EQ(fs::status(table).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(table + ".lock").permissions(), fs::perms(0644));

    // The shared directory's files are made for every player's games, whatever
    // this player's umask; its lock file is for the games alone.
    const std::string shared = dir + "/shared";
    fs::create_directories(shared);
    old_mask = umask(077);
    // hold_in lays out the shared directory's files under a umask of 077 and still gives the modes
    // checked below.
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    umask(old_mask);
    EXPECT_EQ(fs::status(shared + "/g_scores.lock").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(shared + "/g_scores").permissions(), fs::perms(0664));
    EXPECT_EQ(fs::status(shared + "/g_scores.journal").permissions(), fs::perms(0664));
    // Whoever can open a file of waiting results can hold its lock: the games alone.
    EXPECT_EQ(fs::status(shared + "/g_scores.pending").permissions(), fs::perms(0660));
    EXPECT_EQ(fs::status(shared + "/g_scores.pending2").permissions(), fs::perms(0660));
}

TEST_F(ScoreStore, ClosesTheStreamItReplaces) {
    // Counts this process's open descriptors by listing /proc/self/fd.
    auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}); };
    ASSERT_EQ(merge_score(table.c_str(), 1, 10), 0);
    auto after_first = open_fds();
    for (int i = 0; i < 5; ++i) merge_score(table.c_str(), 1, 10);
    // A merge into a directory that does not exist fails; together with the five repeats it must
    // leave the count where the first merge left it.
    merge_score((dir + "/none/x").c_str(), 1, 10);
    ASSERT_EQ(merge_score(table.c_str(), 1, 10), 0);
    EXPECT_EQ(open_fds(), after_first);
}

TEST_F(ScoreStore, AnotherOwnersTableIsRewrittenInPlaceAndKeepsItsOwner) {
    // The table belongs to another uid but is group-writable, so the merge must rewrite it in
    // place, keeping its owner and mode and leaving the journal idle.
    if (geteuid() != 0) GTEST_SKIP() << "giving a table to another owner needs root";
    write_file(table, "a : 5\nb : 3\n");
    ASSERT_EQ(chown(table.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(table.c_str(), 0664), 0);
    EXPECT_EQ(merge_score(table.c_str(), 4, 10), 1);
    EXPECT_EQ(read_file(table), "a : 5\nalice : 4\nb : 3\n");
    struct stat st;
    ASSERT_EQ(stat(table.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_TRUE(journal_is_idle(table + ".journal"));
    EXPECT_EQ(stream_text(), "a : 5\nalice : 4\nb : 3\n");

    // Another game's merge while this one's high-score screen still reads its table.
    FILE* mine = score_stream;
    // Taking the stream out of score_stream keeps the next merge from closing it, as if a
    // high-score screen still held it.
    score_stream = nullptr;
    setenv("KM_PLAYER", "zed", 1);
    EXPECT_EQ(merge_score(table.c_str(), 9, 10), 0);
    // After the swap, score_stream is the earlier stream again and mine holds the one zed's merge
    // opened, which is closed below.
    std::swap(mine, score_stream);
    EXPECT_EQ(stream_text(), "a : 5\nalice : 4\nb : 3\n") << "the screen keeps reading the table it marked";
    fclose(mine);
    // zed's 9 tops the table on disk while the earlier stream still showed the three entries.
    EXPECT_EQ(read_file(table), "zed : 9\na : 5\nalice : 4\nb : 3\n");
}

TEST_F(ScoreStore, AGameKilledAtEveryStepOfAMergeLeavesAWholeTableAndNothingBehind) {
    // Both ways of merging, the player's own table and the shared directory, go through the same
    // kill test.
    for (const road& r : both_roads) {
        SCOPED_TRACE(r.what);
        auto reset = [&] {
            for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
            write_file(table, five_before);
        };
        reset();
        // Letting every step run counts the steps of one whole merge of 600, which must end in
        // five_after.
        const int steps = step_through([&] { merge_on(r, dir, 600); }, [](int) { return true; });
        ASSERT_GT(steps, 10);
        ASSERT_EQ(read_file(table), five_after);
        int left_temporary = 0, left_pending = 0, torn_raw = 0;
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE(k);
            reset();
            // Only the steps below k run, as if the game were killed at step k.
            step_through([&] { merge_on(r, dir, 600); }, [&](int i) { return i < k; });
            const std::string raw = read_file(table);
            // These counts only feed the printed figures; the checks are that the reader and the
            // next merge each see the old or the new table.
            torn_raw += raw != five_before && raw != five_after;
            left_temporary += !temporary_files(dir, "table").empty();
            left_pending += fs::exists(table + ".journal") && !journal_is_idle(table + ".journal");
            const std::string shown = whole_table(table);
            EXPECT_TRUE(shown == five_before || shown == five_after) << shown;
            // The next game's merge; its score is too low to enter, so the table must come out old or new.
            merge_on(r, dir, 1);
            const std::string after = read_file(table);
            EXPECT_TRUE(after == five_before || after == five_after) << after;
            // The next merge also clears any temporary file the killed one left.
            EXPECT_TRUE(temporary_files(dir, "table").empty());
        }
        printf("[ figures ] %s: killed at each of %d steps; %d left a temporary file, %d a pending journal, "
               "%d a torn table on disk; after the next merge 0 of each\n",
               r.what, steps, left_temporary, left_pending, torn_raw);
    }
}

// The store wrote every score through a long: on a 32-bit machine a merge cut
// every score of the table to 32 bits.
TEST_F(ScoreStore, ScoresBeyond32BitsSurviveAMerge) {
    // Every score here needs more than 32 bits or sits one past a 32-bit end: 2147483648 and
    // -2147483649 lie just outside each end.
    const std::string big = lines({"first : 5000000000", "second : 4294967296", "third : 2147483648",
                                   "fourth : -2147483649", "least : -9223372036854775807"});
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        write_file(table, big);
        // 3000000000 falls between 4294967296 and 2147483648, so it enters at place 2 on either
        // road.
        const int8_t r = shared ? save_in(dir.c_str(), "table", 3000000000, 10)
                                : merge_score(table.c_str(), 3000000000, 10);
        EXPECT_EQ(r, 2);
        const std::string expected = lines({"first : 5000000000", "second : 4294967296", "alice : 3000000000",
                                            "third : 2147483648", "fourth : -2147483649",
                                            "least : -9223372036854775807"});
        EXPECT_EQ(read_file(table), expected);
        EXPECT_EQ(whole_table(table), expected);
        char name[max_name_length + 1];
        int64_t score = 0;
        // The stream is rewound so that read_entry takes the first entry, whose score must come
        // back as the full 5000000000.
        rewind(score_stream);
        ASSERT_EQ(read_entry(score_stream, name, &score), 2);
        EXPECT_EQ(score, INT64_C(5000000000));
    }
}

}  // namespace

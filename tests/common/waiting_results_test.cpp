// Results that met a held lock: kept beside the table and taken in exactly once.
#include "store_fixture.h"

namespace {

// A player stops a game that holds the shared table's lock; another player
// finishes a game meanwhile. Before, that result went to the other player's
// home file and the shared table never had it.
TEST_F(ScoreStore, AResultMeetingAHeldLockWaitsBesideTheSharedTableAndGoesInOnce) {
    const std::string shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(shared);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    write_file(shared + "/g_scores", "a : 50\n");
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    {
        stopped_holder holder(shared + "/g_scores.lock");
        ASSERT_TRUE(holder.stopped());
        EXPECT_EQ(save_in(shared.c_str(), "g_scores", 70, 10), score_waiting);
        EXPECT_EQ(score_stream, nullptr) << "no table to show that the result is not in";
        EXPECT_EQ(read_file(shared + "/g_scores"), "a : 50\n");
        EXPECT_FALSE(fs::exists(home + "/.g_scores")) << "not sent to the home file";
        EXPECT_EQ(whole_table(shared + "/g_scores"), "a : 50\n");
        holder.let_go();
    }
    // The next merge, of any player, takes it in, whatever its own score.
    setenv("KM_PLAYER", "bob", 1);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 1, 10), 2);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 70\na : 50\nbob : 1\n");
    EXPECT_EQ(stream_text(), "alice : 70\na : 50\nbob : 1\n");
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 0, 10), 3);
    EXPECT_EQ(count_of(read_file(shared + "/g_scores"), "alice : 70\n"), 1u) << "taken in once";
    EXPECT_EQ(read_file(shared + "/g_scores.pending") + read_file(shared + "/g_scores.pending2"), "")
        << "emptied once every result in it is in the table";
}

// The first result that meets a stopped holder waits the whole patience; each
// later one finds results waiting beside the table and joins them at once,
// instead of waiting as long again for a holder that has not moved.
TEST_F(ScoreStore, ALaterResultJoinsThoseWaitingBesideAHeldTableWithoutTheLongWait) {
    const std::string shared = dir + "/shared";
    fs::create_directories(shared);
    write_file(shared + "/g_scores", "a : 50\n");
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    stopped_holder holder(shared + "/g_scores.lock");
    ASSERT_TRUE(holder.stopped());
    auto save_taking = [&](int64_t score, int8_t* result) {
        const auto start = std::chrono::steady_clock::now();
        *result = save_in(shared.c_str(), "g_scores", score, 10);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    int8_t first = 0, second = 0, third = 0;
    EXPECT_GE(save_taking(70, &first), store::lock_patience_ms) << "the first waits its whole patience";
    const auto later = std::max(save_taking(60, &second), save_taking(80, &third));
    EXPECT_EQ(first, score_waiting);
    EXPECT_EQ(second, score_waiting);
    EXPECT_EQ(third, score_waiting);
    EXPECT_LT(later, store::lock_patience_ms / 2) << "a later result joined those waiting without the long wait";
    holder.let_go();
    setenv("KM_PLAYER", "bob", 1);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 1, 10), 4);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 80\nalice : 70\nalice : 60\na : 50\nbob : 1\n");
}

// The game that held the lock takes the waiting results in with its own merge
// as soon as it lets go, with no other game needed.
TEST_F(ScoreStore, TheHoldersOwnMergeTakesInWhatWaitedForIt) {
    const std::string shared = dir + "/shared";
    fs::create_directories(shared);
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A game of its own, stopped while it holds the lock, then finishing its merge.
        release_shared_table();
        if (!hold_in(shared.c_str(), "g_scores")) _exit(2);
        int lock = open((shared + "/g_scores.lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) _exit(2);
        raise(SIGSTOP);
        close(lock);
        setenv("KM_PLAYER", "holder", 1);
        _exit(save_in(shared.c_str(), "g_scores", 5, 10) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 9, 10), score_waiting);
    kill(holder, SIGCONT);
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 9\nholder : 5\n");
    close(go[0]);
    close(go[1]);
}

// Whatever a game is killed at during a merge that takes waiting results in,
// each of them ends up in the table exactly once after the next merge, and
// no reader ever sees a table that is neither the old nor the new one.
TEST_F(ScoreStore, AWaitingResultGoesInExactlyOnceWhereverAMergeIsKilled) {
    const std::string waiting = "\nwait1 : 300 +\n\nwait2 : 150 +\n";
    const std::string before = "a : 400\nb : 200\n";
    const std::string after_merge = "a : 400\nwait1 : 300\nb : 200\nwait2 : 150\nalice : 100\n";
    auto reset = [&] {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        write_file(table, before);
        write_file(table + ".pending", waiting);
        write_file(table + ".pending2", "");
    };
    auto merge = [&](int64_t score) {
        release_shared_table();
        hold_in(dir.c_str(), "table");
        save_in(dir.c_str(), "table", score, 10);
    };
    reset();
    const int steps = step_through([&] { merge(100); }, [](int) { return true; });
    ASSERT_GT(steps, 10);
    ASSERT_EQ(read_file(table), after_merge);
    int none_in = 0, all_in = 0;
    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE(k);
        reset();
        step_through([&] { merge(100); }, [&](int i) { return i < k; });
        const std::string shown = whole_table(table);
        EXPECT_TRUE(shown == before || shown == after_merge) << shown;
        none_in += shown == before;
        all_in += shown == after_merge;
        setenv("KM_PLAYER", "next", 1);
        merge(1);
        setenv("KM_PLAYER", "alice", 1);
        const std::string t = read_file(table);
        EXPECT_EQ(count_of(t, "wait1 : 300\n"), 1u) << t;
        EXPECT_EQ(count_of(t, "wait2 : 150\n"), 1u) << t;
        EXPECT_LE(count_of(t, "alice : 100\n"), 1u) << t;
        EXPECT_EQ(count_of(t, "next : 1\n"), 1u) << t;
        EXPECT_TRUE(strictly_whole(t, 5 + count_of(t, "alice : 100\n"))) << t;
        EXPECT_TRUE(temporary_files(dir, "table").empty());
    }
    EXPECT_GT(none_in, 0);
    EXPECT_GT(all_in, 0);
    printf("[ figures ] a merge taking 2 waiting results in, killed at each of %d steps: the table showed none of "
           "them %d times, all of them %d times, part of them never; each in the table once after the next merge\n",
           steps, none_in, all_in);
}

// A line of the waiting results cut short (a full disk, a file size limit)
// is no result, even once another result follows it.
TEST_F(ScoreStore, AWaitingLineCutShortIsIgnoredNotMisread) {
    struct cut_case {
        const char* what;
        std::string waiting;
        std::string after;  // the table once alice's 1 is merged
    };
    const std::vector<cut_case> cases = {
        {"cut before its mark, at the end", "\nbob : 12", "alice : 1\n"},
        {"cut inside the score, another result after it", "\nbob : 12\ncid : 5 +\n", "cid : 5\nalice : 1\n"},
        {"cut inside the name", "\nbo\ncid : 5 +\n", "cid : 5\nalice : 1\n"},
        {"cut after its mark, before the newline: whole", "\nbob : 123 +", "bob : 123\nalice : 1\n"},
        {"a negative score cut short is no higher score", "\nneg : -1\n", "alice : 1\n"},
        {"already taken in", "\nbob : 12 -\n", "alice : 1\n"},
        {"a hostile name waiting is made safe", "\n\xe2\x80\xae" "evil : 3 +\n", "_evil : 3\nalice : 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        write_file(table + ".pending", c.waiting);
        write_file(table + ".pending2", "");
        EXPECT_NE(save_in(dir.c_str(), "table", 1, 10), score_failed);
        EXPECT_EQ(read_file(table), c.after);
    }
}

// A file of waiting results grows while one game holds the lock and others
// keep finishing. Read only as far as its first megabyte, it hid the results
// after that from every merge, and the merge then emptied it with them in it.
TEST_F(ScoreStore, AResultWaitingPastAMegabyteOfTakenOnesGoesInAndIsNotEmptiedAway) {
    std::string taken;
    while (taken.size() <= (1u << 20)) taken += "\nold : 1 -\n";
    write_file(table, "a : 5\n");
    write_file(table + ".pending", taken + "\nlate : 77 +\n");
    write_file(table + ".pending2", "");
    ASSERT_TRUE(hold_in(dir.c_str(), "table"));
    EXPECT_EQ(save_in(dir.c_str(), "table", 1, 10), 2);
    EXPECT_EQ(read_file(table), "late : 77\na : 5\nalice : 1\n");
    EXPECT_EQ(read_file(table + ".pending"), "") << "emptied only once everything in it is in the table";
    EXPECT_EQ(save_in(dir.c_str(), "table", 0, 10), 3);
    EXPECT_EQ(count_of(read_file(table), "late : 77\n"), 1u);
}

// A table of several players kept in a KM_SCORES_DIR of theirs gets the same
// when whoever set it up made its files of waiting results.
TEST_F(ScoreStore, AnyTableWithFilesOfWaitingResultsKeepsAResultThatMetAHeldLock) {
    const std::string own = dir + "/own", home = dir + "/home";
    fs::create_directories(own);
    fs::create_directories(home);
    setenv("KM_SCORES_DIR", own.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    write_file(own + "/g_scores", "a : 5\n");
    write_file(own + "/g_scores.pending", "");
    write_file(own + "/g_scores.pending2", "");
    write_file(own + "/g_scores.lock", "");
    {
        stopped_holder holder(own + "/g_scores.lock");
        ASSERT_TRUE(holder.stopped());
        EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 9, 10), score_waiting);
        EXPECT_FALSE(fs::exists(home + "/.g_scores"));
    }
    EXPECT_EQ(save_in((dir + "/nowhere").c_str(), "g_scores", 1, 10), 2);
    EXPECT_EQ(read_file(own + "/g_scores"), "alice : 9\na : 5\nalice : 1\n");
}

}  // namespace

// The table's lock: concurrent games, a game killed holding it, a game stopped holding it.
#include "store_fixture.h"

namespace {

TEST_F(ScoreStore, ConcurrentGamesLoseNoResult) {
    constexpr int players = 20;
    constexpr int n = 10;
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "the shared table, rewritten in place" : "a table of one's own, replaced whole");
        fs::remove(table);
        fs::remove(table + ".journal");
        std::vector<pid_t> children;
        for (int i = 0; i < players; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                setenv("KM_PLAYER", ("p" + std::to_string(i)).c_str(), 1);
                int8_t r = shared && hold_in(dir.c_str(), "table") ? save_in(dir.c_str(), "table", 1000 + i, n)
                                                                               : merge_score(table.c_str(), 1000 + i, n);
                _exit(r == score_failed ? 1 : 0);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::vector<std::string> expected;
        for (int i = players - 1; i >= players - n; --i)
            expected.push_back("p" + std::to_string(i) + " : " + std::to_string(1000 + i));
        EXPECT_EQ(read_file(table), lines(expected));
    }
}

// A game killed at any moment of a merge leaves a whole table, old or new, and
// its lock dies with it: the next game merges at once.
TEST_F(ScoreStore, AKilledGameLeavesAWholeTableAndNoLockBehind) {
    constexpr int n = 5;
    for (int delay_us : {0, 300, 1000, 3000, 10000, 30000}) {
        SCOPED_TRACE(delay_us);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int64_t s = 1;; ++s) merge_score(table.c_str(), s, n);
        }
        usleep(delay_us);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        FILE* in = fopen(table.c_str(), "r");
        std::vector<int64_t> scores;
        if (in != nullptr) {
            char name[max_name_length + 1];
            int64_t score;
            while (read_entry(in, name, &score) == 2) scores.push_back(score);
            EXPECT_TRUE(feof(in)) << "every line of the table reads back";
            fclose(in);
        }
        EXPECT_LE(scores.size(), static_cast<size_t>(n));
        EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));

        // A lock left held would block here; the alarm fails the test instead of hanging it.
        alarm(10);
        EXPECT_EQ(merge_score(table.c_str(), INT64_MAX, n), 0);
        alarm(0);
    }
}

TEST_F(ScoreStore, ALockHeldByAStoppedGameSendsTheResultToTheNextLocation) {
    const std::string own = dir + "/own", home = dir + "/home";
    fs::create_directories(own);
    fs::create_directories(home);
    write_file(own + "/g_scores", "a : 5\n");
    setenv("KM_SCORES_DIR", own.c_str(), 1);
    setenv("HOME", home.c_str(), 1);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A game stopped while it holds the table's lock.
        int fd = open((own + "/g_scores.lock").c_str(), O_RDONLY | O_CREAT, 0644);
        flock(fd, LOCK_EX);
        ssize_t ignored = write(ready[1], "x", 1);
        (void)ignored;
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    int8_t result = save_in((dir + "/nowhere").c_str(), "g_scores", 9, 10);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(own + "/g_scores"), "a : 5\n");
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 9\n");
}

}  // namespace

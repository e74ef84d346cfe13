// The files beside a table as a merge opens them: what is refused, what killed games left behind.
#include "store_fixture.h"

namespace {

TEST_F(ScoreStore, PathsThatAreNotRegularFilesFailAtOnce) {
    const std::string target = dir + "/real";
    write_file(target, "a : 1\n");
    struct odd_case {
        const char* what;
        std::string path;
    };
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    fs::create_directories(dir + "/adir");
    fs::create_symlink(target, dir + "/link");
    ASSERT_EQ(link(target.c_str(), (dir + "/second_name").c_str()), 0);
    std::vector<odd_case> cases = {
        {"hard link: writing it would change the file it names too", dir + "/second_name"},
        {"FIFO: no reader would ever come", dir + "/fifo"},
        {"directory", dir + "/adir"},
        {"device", "/dev/null"},
        {"symbolic link", dir + "/link"},
        {"missing directory", dir + "/none/table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(merge_score(c.path.c_str(), 5, 10), score_failed);
        EXPECT_EQ(whole_table(c.path), "<none>") << "the menu shows none of them either";
    }
    EXPECT_EQ(read_file(target), "a : 1\n");
    EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
}

TEST_F(ScoreStore, AHardLinkInPlaceOfASharedTableIsRefusedAndTheLinkedFileKept) {
    const std::string shared = dir + "/shared", home = dir + "/home", victim = dir + "/victim";
    fs::create_directories(shared);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    write_file(victim, "precious\n");
    ASSERT_EQ(link(victim.c_str(), (shared + "/g_scores").c_str()), 0);
    EXPECT_FALSE(hold_in(shared.c_str(), "g_scores"));
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 5, 10), 0);
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 5\n");
    EXPECT_EQ(read_file(victim), "precious\n");

    // A second name given to a table after the start.
    fs::remove(shared + "/g_scores");
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    ASSERT_EQ(link((shared + "/g_scores").c_str(), (dir + "/second").c_str()), 0);
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 6, 10), 0);
    EXPECT_EQ(read_file(dir + "/second"), "");
    EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 6\nalice : 5\n");
}

// Whoever owns a file in the shared directory can edit the table, hold the lock
// for good or make the journal unreadable; only the directory's owner may own one.
TEST_F(ScoreStore, ASharedFileOfAnyoneButTheDirectorysOwnerIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another owner need root";
    const std::string shared = dir + "/shared", home = dir + "/home";
    fs::create_directories(shared);
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    for (const char* whose : {"g_scores.lock", "g_scores", "g_scores.journal", "g_scores.pending"}) {
        SCOPED_TRACE(whose);
        for (const auto& e : fs::directory_iterator(shared)) fs::remove(e.path());
        fs::remove(home + "/.g_scores");
        write_file(shared + "/g_scores.lock", "");
        write_file(shared + "/g_scores", "a : 5\n");
        write_file(shared + "/g_scores.journal", journal(3, false, ""));
        write_file(shared + "/g_scores.pending", "");
        write_file(shared + "/g_scores.pending2", "");
        for (const char* name : {"g_scores.lock", "g_scores", "g_scores.journal", "g_scores.pending", "g_scores.pending2"})
            ASSERT_EQ(chmod((shared + "/" + name).c_str(), 0666), 0);
        ASSERT_EQ(chown((shared + "/" + whose).c_str(), 65534, 65534), 0);
        EXPECT_FALSE(hold_in(shared.c_str(), "g_scores"));
        EXPECT_EQ(save_in(shared.c_str(), "g_scores", 4, 10), 0);
        EXPECT_EQ(read_file(home + "/.g_scores"), "alice : 4\n") << "the search moved on";
        EXPECT_EQ(read_file(shared + "/g_scores"), "a : 5\n");
        EXPECT_EQ(read_file(shared + "/g_scores.journal"), journal(3, false, ""));
        release_shared_table();
    }

    // A player who may write the directory still may not make the files: they would be the player's.
    for (const auto& e : fs::directory_iterator(shared)) fs::remove(e.path());
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        unsetenv("HOME");
        const bool held = hold_in(shared.c_str(), "g_scores");
        _exit(!held && save_in(shared.c_str(), "g_scores", 4, 10) == score_failed ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(shared)) << "nothing made in the shared directory";

    // The directory's owner makes them, its own.
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    EXPECT_EQ(save_in(shared.c_str(), "g_scores", 6, 10), 0);
    EXPECT_EQ(read_file(shared + "/g_scores"), "alice : 6\n");
}

TEST_F(ScoreStore, TemporaryFilesKilledGamesLeftGoAtTheNextMerge) {
    write_file(table, "a : 1\n");
    for (const char* name : {"table.tmp.AbC123", "table.tmp.zz9zz9", "table.backup", "table.tmp.AbC1234", "other.tmp.AbC123"})
        write_file(dir + "/" + name, "x : 1\n");
    ASSERT_EQ(merge_score(table.c_str(), 2, 10), 0);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"table", "table.lock", "table.backup", "table.tmp.AbC1234", "other.tmp.AbC123"}))
        << "a player's own files stay";

    // In the shared directory too, at the start of a game: an administrator's copies stay.
    const std::string shared = dir + "/shared";
    fs::create_directories(shared);
    for (const char* name : {"g_scores.backup", "g_scores.202611", "g_scores.tmp.Qw3rty", "g_scores.bak"})
        write_file(shared + "/" + name, "");
    ASSERT_TRUE(hold_in(shared.c_str(), "g_scores"));
    left.clear();
    for (const auto& e : fs::directory_iterator(shared)) left.insert(e.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"g_scores", "g_scores.lock", "g_scores.journal", "g_scores.pending",
                                           "g_scores.pending2", "g_scores.backup", "g_scores.202611", "g_scores.bak"}));
}

TEST_F(ScoreStore, WritersKilledAtRandomMomentsLeaveNoTemporaryFileAfterTheNextMerge) {
    constexpr int writers = 4, kills = 200, n = 10;
    write_file(table, ten_entries());
    auto spawn = [&](int w) {
        pid_t pid = fork();
        if (pid == 0) {
            srandom(static_cast<unsigned>(getpid()));
            for (int64_t i = 0;; ++i) {
                setenv("KM_PLAYER", ("w" + std::to_string(w) + std::string(i % 9, 'x')).c_str(), 1);
                merge_score(table.c_str(), random() % 10000, n);
            }
        }
        return pid;
    };
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; ++w) pids.push_back(spawn(w));
    std::mt19937 moments(15);
    int leftovers = 0, most_at_once = 0, torn = 0, short_reads = 0;
    for (int i = 0; i < kills; ++i) {
        usleep(moments() % 3000);
        const int w = static_cast<int>(moments() % writers);
        kill(pids[w], SIGKILL);
        waitpid(pids[w], nullptr, 0);
        // With the lock held nobody is in the middle of a merge: every temporary file there is a killed game's.
        // Made here when it is not there yet: on a busy machine the first kill can
        // come before any writer ran far enough to make it.
        int lock = open((table + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        flock(lock, LOCK_EX);
        const int here = static_cast<int>(temporary_files(dir, "table").size());
        leftovers += here;
        most_at_once = std::max(most_at_once, here);
        torn += !strictly_whole(read_file(table), n);
        close(lock);
        short_reads += !strictly_whole(whole_table(table), n);
        pids[w] = spawn(w);
    }
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    const int left_at_end = static_cast<int>(temporary_files(dir, "table").size());
    EXPECT_NE(merge_score(table.c_str(), -1, n), score_failed);
    EXPECT_EQ(temporary_files(dir, "table"), std::vector<std::string>{});
    EXPECT_TRUE(strictly_whole(read_file(table), n));
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(short_reads, 0);
    printf("[ figures ] %d writers at once, %d kills at random moments: %d temporary files left by them in all (at most "
           "%d at once, each gone at the next merge), %d left when the last writers died, 0 after the next merge; "
           "%d torn tables, %d short reads\n",
           writers, kills + writers, leftovers, most_at_once, left_at_end, torn, short_reads);
}

}  // namespace

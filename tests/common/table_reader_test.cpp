// The lock-free reader of a table: a whole table, old or new, whatever state its journal is in.
#include "store_fixture.h"

namespace {

TEST_F(ScoreStore, ReadsAWholeTableWhateverStateItsJournalIsIn) {
    // A full pending journal; the "cut" case keeps all of it but its last four bytes, so the
    // journal itself is incomplete.
    const std::string cut = journal(4, true, "x : 9\ny : 8\n");
    std::string twelve;
    // Twelve entries, p0 : 100 down to p11 : 89; the last case expects only the first ten,
    // everything before the line that starts "p10".
    for (int i = 0; i < 12; ++i) twelve += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n";
    struct read_case {
        const char* what;
        const char* table;    // null: none
        const char* journal;  // null: none
        std::string shown;
    };
    std::vector<read_case> cases = {
        {"no journal", "a : 2\n", nullptr, "a : 2\n"},
        {"an idle journal", "a : 2\n", "idle", "a : 2\n"},
        {"a pending journal: a copy under way, or one its game did not live to finish", "a : 2\nb", "pending",
         "a : 2\nb : 1\n"},
        {"a journal in the middle of its own rewrite: the table is not being written", "a : 2\n", "cut", "a : 2\n"},
        {"no table", nullptr, nullptr, "<none>"},
        {"a pending journal and no table yet", nullptr, "pending", "<none>"},
        {"the first ten of a longer table", twelve.c_str(), nullptr, twelve.substr(0, twelve.find("p10"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files go first, so no case inherits the table or journal of the case before it.
        fs::remove(table);
        fs::remove(table + ".journal");
        if (c.table != nullptr) write_file(table, c.table);
        if (c.journal != nullptr) {
            std::string j = c.journal;
            write_file(table + ".journal", j == "idle"      ? journal(4, false, "")
                                           : j == "pending" ? journal(4, true, "a : 2\nb : 1\n")
                                                            : cut.substr(0, cut.size() - 4));
        }
        EXPECT_EQ(whole_table(table, 10), c.shown);
    }
}

// The menu runs with the player's own ids, which own neither the table nor
// its journal: a pending journal is shown only when whoever wrote it could
// write the table anyway; else the table may be in the middle of its copy,
// and nothing is shown rather than half of it.
TEST_F(ScoreStore, AReaderOfAnotherPlayerTrustsOnlyAJournalTheTablesOwnerCouldHaveWritten) {
    // Giving files to other uids and switching the child's ids both need root.
    if (geteuid() != 0) GTEST_SKIP() << "a reader of another uid needs root";
    // Three different uids: the one the child reads as, the one that owns the table, and one that
    // is neither.
    constexpr uid_t reader = 65533, table_owner = 65534, stranger = 65532;
    // The child reads under the reader uid, so it must still be able to enter the directory.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    struct reader_case {
        const char* what;
        uid_t journal_owner;
        bool pending;
        std::string shown;
    };
    // The torn table stops inside its third line; for the stranger's idle journal the expected
    // answer holds only its two complete lines.
    const std::string torn = "a : 9\nb : 8\nc", whole = "a : 9\nb : 8\nc : 7\n";
    const std::vector<reader_case> cases = {
        {"the table's owner's journal", table_owner, true, whole},
        {"the reader's own journal", reader, true, whole},
        {"the directory's owner's journal", 0, true, whole},
        {"a stranger's pending journal: the table may be mid-copy", stranger, true, "<none>"},
        {"a stranger's idle journal: no copy under way", stranger, false, "a : 9\nb : 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(table, torn);
        write_file(table + ".journal", journal(5, c.pending, c.pending ? whole : ""));
        ASSERT_EQ(chown(table.c_str(), table_owner, table_owner), 0);
        // Only the journal's owner changes from case to case; the table always belongs to
        // table_owner.
        ASSERT_EQ(chown((table + ".journal").c_str(), c.journal_owner, c.journal_owner), 0);
        ASSERT_EQ(chmod(table.c_str(), 0644), 0);
        ASSERT_EQ(chmod((table + ".journal").c_str(), 0644), 0);
        int out[2];
        // The child reads under other ids, so its answer comes back to the test through a pipe.
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            // The group goes first: once the uid is no longer root, the process could not change
            // its gid. Exit code 2 marks ids that could not be dropped.
            if (setresgid(reader, reader, reader) != 0 || setresuid(reader, reader, reader) != 0) _exit(2);
            const std::string shown = whole_table(table);
            // Exit code 1 marks a write that did not get the whole answer into the pipe.
            _exit(write(out[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size()) ? 0 : 1);
        }
        // The parent closes its write end so that the read loop ends once the child exits.
        close(out[1]);
        std::string shown;
        char buf[256];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(shown, c.shown);
    }
}

// The second callback runs at each step that step_through stops at, and step_through returns how
// many steps there were.
TEST_F(ScoreStore, AReaderAtEveryStepOfAnInPlaceRewriteSeesTheOldTableOrTheNew) {
    write_file(table, five_before);
    int steps = 0, mixed_on_disk = 0, shown_wrong = 0;
    steps = step_through([&] { merge_on(both_roads[1], dir, 600); }, [&](int) {
        const std::string raw = read_file(table);
        // A raw file that is neither table only shows that the rewrite really passes through a
        // torn state on disk; the reader must still never show one.
        mixed_on_disk += raw != five_before && raw != five_after;
        const std::string shown = whole_table(table);
        shown_wrong += shown != five_before && shown != five_after;
        return true;
    });
    ASSERT_EQ(read_file(table), five_after);
    EXPECT_EQ(shown_wrong, 0);
    // Without any torn state on disk, shown_wrong == 0 would prove nothing about the reader.
    EXPECT_GT(mixed_on_disk, 0) << "the steps pass through a table on disk that is neither old nor new";
    printf("[ figures ] a reader at each of %d steps: the file on disk was neither table at %d, the reader showed "
           "another table %d times\n",
           steps, mixed_on_disk, shown_wrong);
}

TEST_F(ScoreStore, AReaderWithoutTheLockNeverSeesAShortOrMixedTableWhileWritersRewriteInPlace) {
    constexpr int writers = 3, merges_each = 40, n = 10;
    const std::string initial = ten_entries();
    write_file(table, initial);
    const std::string written = dir + "/written.log", seen = dir + "/seen.log";
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            // Forked children inherit one random state, so each writer reseeds with its own pid to
            // draw different scores.
            srandom(static_cast<unsigned>(getpid()));
            if (!hold_in(dir.c_str(), "table")) _exit(1);
            for (int i = 0; i < merges_each; ++i) {
                // Names get 0 to 8 extra x's, so rewritten lines change length from one merge to
                // the next.
                setenv("KM_PLAYER", ("w" + std::to_string(w) + std::string(i % 9, 'x')).c_str(), 1);
                // Scores fall between 4900 and 5099. Each table a successful save produced goes
                // into the written log, for comparison later.
                if (save_in(dir.c_str(), "table", 4900 + random() % 200, n) != score_failed)
                    append_record(written, stream_text());
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    pid_t reader = fork();
    if (reader == 0) {
        // The reader loops until it is killed, and reads without the lock the whole time.
        for (;;) append_record(seen, whole_table(table));
    }
    // Writers frozen at random moments, some in the middle of a rewrite, while the reader goes on.
    std::mt19937 moments(15);
    int freezes = 0, frozen_mid_rewrite = 0, running = writers;
    std::vector<bool> done(writers, false);
    while (running > 0) {
        usleep(moments() % 2000);
        const int w = static_cast<int>(moments() % writers);
        if (done[w]) continue;
        kill(pids[w], SIGSTOP);
        int status = 0;
        // WUNTRACED makes waitpid report the stop. A writer that has already exited reports that
        // instead, and is then marked done.
        waitpid(pids[w], &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ++freezes;
            // A journal that is not idle means the writer was frozen while a rewrite was under
            // way.
            frozen_mid_rewrite += !journal_is_idle(table + ".journal");
            // The writer stays frozen for 3 ms while the reader keeps on reading.
            usleep(3000);
            kill(pids[w], SIGCONT);
        } else {
            done[w] = true;
            --running;
        }
    }
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);

    // Every table a reader may legitimately see: the starting one, plus each one a save produced.
    std::set<std::string> tables = {initial};
    for (const auto& t : records(written)) tables.insert(t);
    int reads = 0, short_reads = 0, mixed = 0, none = 0;
    for (const auto& t : records(seen)) {
        ++reads;
        if (t == "<none>") ++none;
        else if (!strictly_whole(t, n)) ++short_reads;
        else if (tables.count(t) == 0) ++mixed;
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(short_reads, 0);
    EXPECT_EQ(mixed, 0);
    // The reader is expected never to give up, even while a writer is frozen in the middle of a
    // rewrite.
    EXPECT_EQ(none, 0);
    printf("[ figures ] %d writers at once, %d rewrites in place, %d freezes (%d in the middle of a rewrite): "
           "%d reads without the lock, %d short, %d mixed, %d given up\n",
           writers, writers * merges_each, freezes, frozen_mid_rewrite, reads, short_reads, mixed, none);
}

}  // namespace

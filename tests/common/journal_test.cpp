// The journal of a table rewritten in place: finished by the next merge, trusted only from whoever could write the table.
#include "store_fixture.h"

namespace {

// A game that died copying a new table into place left its journal pending:
// the next merge finishes the copy first, on either road.
TEST_F(ScoreStore, AJournalLeftByADeadGameIsFinishedFirst) {
    const std::string cut = journal(7, true, "x : 99\ny : 98\n");
    std::string wrong_sum = cut;
    wrong_sum[wrong_sum.size() - 2] = '7';
    struct journal_case {
        const char* what;
        const char* table;  // null: none
        std::string journal;
        std::string after;  // once alice's 1 is merged
    };
    std::vector<journal_case> cases = {
        {"the copy tore the table", "a : 9\nb : 8\nc", journal(7, true, "a : 9\nb : 8\nc : 7\n"),
         "a : 9\nb : 8\nc : 7\nalice : 1\n"},
        {"it died before the table existed at all", nullptr, journal(3, true, "z : 4\n"), "z : 4\nalice : 1\n"},
        {"a journal cut short was never copied from", "a : 9\n", cut.substr(0, cut.size() - 3), "a : 9\nalice : 1\n"},
        {"a journal that does not add up neither", "a : 9\n", wrong_sum, "a : 9\nalice : 1\n"},
        {"an idle journal", "a : 9\n", journal(7, false, ""), "a : 9\nalice : 1\n"},
    };
    for (bool shared : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (shared ? ", shared" : ", own"));
            fs::remove(table);
            if (c.table != nullptr) write_file(table, c.table);
            write_file(table + ".journal", c.journal);
            int8_t r = shared ? save_in(dir.c_str(), "table", 1, 10) : merge_score(table.c_str(), 1, 10);
            EXPECT_NE(r, score_failed);
            EXPECT_EQ(read_file(table), c.after);
            EXPECT_TRUE(journal_is_idle(table + ".journal"));
        }
    }
}

// Whoever owns a journal can write any table into it; only the table's owner's
// journal (or the merging player's own, on a table the player may write anyway,
// or the directory's owner's) is ever copied into the table or shown for it.
TEST_F(ScoreStore, AJournalSomeoneElseOwnsIsNeverCopiedIntoTheTable) {
    if (geteuid() != 0) GTEST_SKIP() << "files of three owners need root";
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        write_file(table, "a : 5\n");
        ASSERT_EQ(chown(table.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(table.c_str(), 0664), 0);
        write_file(table + ".journal", journal(1, true, "cheat : 999999\n"));
        ASSERT_EQ(chown((table + ".journal").c_str(), 65533, 65533), 0);
        ASSERT_EQ(chmod((table + ".journal").c_str(), 0666), 0);
        EXPECT_EQ(whole_table(table), "<none>") << "neither its table nor one read during a copy it may stand for";
        int8_t r = shared ? save_in(dir.c_str(), "table", 4, 10) : merge_score(table.c_str(), 4, 10);
        // In the shared directory files of anyone but its owner are refused outright.
        EXPECT_EQ(r, shared ? score_failed : 1);
        EXPECT_EQ(read_file(table), shared ? "a : 5\n" : "a : 5\nalice : 4\n");
        fs::remove(table);
        fs::remove(table + ".journal");
    }
}

// A copy that a killed game left is finished by the next game of any player,
// whenever the journal's owner could have put the table there anyway.
TEST_F(ScoreStore, AnInterruptedCopyIsFinishedByAnotherPlayersGame) {
    if (geteuid() != 0) GTEST_SKIP() << "a merge by another uid needs root";
    constexpr uid_t player = 65533, table_owner = 65534, stranger = 65532;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    struct copy_case {
        const char* what;
        uid_t journal_owner;
        std::string after;
    };
    const std::string torn = "a : 9\nb : 8\nc", whole = "a : 9\nb : 8\nc : 7\n";
    const std::vector<copy_case> cases = {
        {"the table's owner's journal", table_owner, whole + "alice : 1\n"},
        {"the directory's owner's journal", 0, whole + "alice : 1\n"},
        {"the merging player's own journal", player, whole + "alice : 1\n"},
        {"a stranger's journal is never copied", stranger, "a : 9\nb : 8\nalice : 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(table, torn);
        write_file(table + ".journal", journal(5, true, whole));
        write_file(table + ".lock", "");
        // The player writes the table through its group, which the stranger is not in: a
        // table anyone may write would make anyone's journal as good as the table itself.
        ASSERT_EQ(chown(table.c_str(), table_owner, 0), 0);
        ASSERT_EQ(chown((table + ".journal").c_str(), c.journal_owner, c.journal_owner), 0);
        for (const char* suffix : {".journal", ".lock"}) ASSERT_EQ(chmod((table + suffix).c_str(), 0666), 0);
        ASSERT_EQ(chmod(table.c_str(), 0664), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const gid_t group = 0;
            if (setgroups(1, &group) != 0 || setresgid(player, player, player) != 0 ||
                setresuid(player, player, player) != 0)
                _exit(2);
            _exit(merge_score(table.c_str(), 1, 10) != score_failed ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(read_file(table), c.after);
        EXPECT_TRUE(journal_is_idle(table + ".journal"));
    }
}

}  // namespace

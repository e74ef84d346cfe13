// The score store under failing calls: every write, sync, truncate, rename
// and link a merge makes is failed in turn with each error a disk or a player
// can cause, and every file is cut short by a file-size limit at each byte.
// After the next clean merge, every result stands exactly once.
//
// The calls are taken over in this program alone: the store is linked in
// statically, so its calls reach the definitions below, which pass through to
// the C library unless a child process armed them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "held_table.h"
#include "score_store.h"
#include "shared_dir.h"
#include "stopped_holder.h"

namespace fs = std::filesystem;

namespace {

// Armed in a child only: the call numbered `fail_at` (from 1) of those below fails with `fail_errno`.
bool armed = false;
int calls = 0;
int fail_at = 0;
int fail_errno = 0;

bool should_fail() {
    if (!armed) return false;
    if (++calls != fail_at) return false;
    errno = fail_errno;
    return true;
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return should_fail() ? -1 : next(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return should_fail() ? -1 : next(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return should_fail() ? -1 : next(fd, buf, n, at);
}
int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    return should_fail() ? -1 : next(fd);
}
int fdatasync(int fd) {
    static auto next = real<int (*)(int)>("fdatasync");
    return should_fail() ? -1 : next(fd);
}
int ftruncate(int fd, off_t length) {
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    return should_fail() ? -1 : next(fd, length);
}
int ftruncate64(int fd, off64_t length) {
    static auto next = real<int (*)(int, off64_t)>("ftruncate64");
    return should_fail() ? -1 : next(fd, length);
}
int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return should_fail() ? -1 : next(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return should_fail() ? -1 : next(from_dir, from, to_dir, to);
}
int link(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("link");
    return should_fail() ? -1 : next(from, to);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return should_fail() ? -1 : next(from_dir, from, to_dir, to, flags);
}

}  // extern "C"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n += at == 0 || text[at - 1] == '\n';
    return n;
}

constexpr int table_size = 40;
constexpr int waiting_count = 24;
// Results an earlier merge took in, not yet emptied away: they make the file
// of waiting results longer than the journal, so that a file-size limit can
// let the commit through and stop the marks.
constexpr int taken_count = 20;
const std::string old_table = "a : 1000\nb : 900\nc : 800\n";

std::string waiting_line(int i) { return "w" + std::to_string(i) + " : " + std::to_string(100 + i); }

std::string waiting_file() {
    std::string s;
    for (int i = 1; i <= taken_count; ++i) s += "\nt" + std::to_string(i) + " : 5 -\n";
    for (int i = 1; i <= waiting_count; ++i) s += "\n" + waiting_line(i) + " +\n";
    return s;
}

// Where the failing game's merge goes: the shared table held at start, a
// table in KM_SCORES_DIR with files of waiting results (rewritten in place),
// or the player's own table there (replaced whole).
enum class road { shared, scores_dir_in_place, scores_dir_own };

struct scene {
    road where;
    const char* what;
};

const scene scenes[] = {
    {road::shared, "the shared table with waiting results"},
    {road::scores_dir_in_place, "a table with waiting results in KM_SCORES_DIR"},
    {road::scores_dir_own, "the player's own table in KM_SCORES_DIR"},
};

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/km-faults-XXXXXX";
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        root = base;
        tables = root + "/tables";
        home = root + "/home";
        for (const char* k : {"KM_SCORES_DIR", "KM_PLAYER", "HOME"}) {
            const char* old = getenv(k);
            saved.push_back({k, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [k, v] : saved) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
        fs::remove_all(root);
    }

    void lay_out(const scene& s) {
        fs::remove_all(tables);
        fs::remove_all(home);
        fs::create_directories(tables);
        fs::create_directories(home);
        write_file(tables + "/table", old_table);
        if (s.where != road::scores_dir_own) {
            write_file(tables + "/table.pending", waiting_file());
            write_file(tables + "/table.pending2", "");
        }
        if (s.where == road::shared) {
            write_file(tables + "/table.lock", "");
            write_file(tables + "/table.journal", "");
        }
    }

    // One game's save as its own process; its result code, or 100 when it died.
    int save_as(const scene& s, const char* player, int64_t score, const std::function<void()>& before) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("KM_PLAYER", player, 1);
            setenv("HOME", home.c_str(), 1);
            const std::string none = root + "/no-shared-directory";
            if (s.where == road::shared) {
                unsetenv("KM_SCORES_DIR");
                if (!hold_in(tables.c_str(), "table")) _exit(101);
            } else {
                setenv("KM_SCORES_DIR", tables.c_str(), 1);
            }
            before();
            const int8_t r = save_in(s.where == road::shared ? tables.c_str() : none.c_str(), "table", score,
                                           table_size);
            armed = false;
            _exit(r + 20);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) - 20 : 100;
    }

    // Checks that every result stands once after the clean merge that follows
    // the failing one, which reported `reported`.
    void expect_each_once(const scene& s, int reported, bool may_be_lost) {
        const std::string table = read_file(tables + "/table");
        const std::string home_table = read_file(home + "/.table");
        for (const char* old : {"a : 1000\n", "b : 900\n", "c : 800\n"}) EXPECT_EQ(count_of(table, old), 1u) << old << table;
        for (int i = 1; s.where != road::scores_dir_own && i <= waiting_count; ++i)
            EXPECT_EQ(count_of(table, waiting_line(i) + "\n"), 1u) << waiting_line(i) << "\n" << table;
        EXPECT_EQ(count_of(table, "next : 1\n"), 1u) << table;
        const size_t kept = count_of(table, "failing : 500\n") + count_of(home_table, "failing : 500\n");
        if (reported == score_failed) {
            // Reported lost, it is nowhere: the game told the player so.
            EXPECT_TRUE(may_be_lost) << "a single failure lost the result";
            EXPECT_EQ(kept, 0u) << table << "--- home:\n" << home_table;
        } else {
            // Reported kept (or waiting), it stands once across the table and the home file.
            EXPECT_EQ(kept, 1u) << "reported " << reported << "\n" << table << "--- home:\n" << home_table;
        }
    }

    // How many of the calls above a merge makes when none fails.
    int calls_of_a_clean_merge(const scene& s) {
        lay_out(s);
        if (s.where == road::shared && !hold_in(tables.c_str(), "table")) return 0;
        setenv("KM_PLAYER", "failing", 1);
        setenv("HOME", home.c_str(), 1);
        if (s.where == road::shared) unsetenv("KM_SCORES_DIR");
        else setenv("KM_SCORES_DIR", tables.c_str(), 1);
        const std::string none = root + "/no-shared-directory";
        armed = true;
        calls = 0;
        fail_at = -1;
        save_in(s.where == road::shared ? tables.c_str() : none.c_str(), "table", 500, table_size);
        armed = false;
        release_shared_table();
        return calls;
    }

    // The same, on files laid out already, in a process that is already the player.
    int calls_of_a_clean_merge_here() {
        setenv("KM_PLAYER", "failing", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("KM_SCORES_DIR", tables.c_str(), 1);
        const std::string none = root + "/no-shared-directory";
        armed = true;
        calls = 0;
        fail_at = -1;
        save_in(none.c_str(), "table", 500, table_size);
        armed = false;
        return calls;
    }

    std::string root, tables, home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(StoreFaults, EveryResultStandsOnceWhicheverCallOfAMergeFails) {
    const int errors[] = {EIO, ENOSPC, EFBIG};
    int tried = 0;
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.what);
        const int counted = calls_of_a_clean_merge(s);
        ASSERT_GT(counted, 3);
        for (int err : errors) {
            for (int k = 1; k <= counted; ++k) {
                SCOPED_TRACE("call " + std::to_string(k) + " failing with " + strerror(err));
                lay_out(s);
                const int reported = save_as(s, "failing", 500, [&] {
                    armed = true;
                    calls = 0;
                    fail_at = k;
                    fail_errno = err;
                });
                ASSERT_NE(reported, 100) << "the failing game died";
                const int clean = save_as(s, "next", 1, [] {});
                ASSERT_GE(clean, 0) << "the clean merge after it failed";
                expect_each_once(s, reported, false);
                ++tried;
            }
        }
        printf("[ figures ] %s: each of %d calls failed with each of 3 errors\n", s.what, counted);
    }
    printf("[ figures ] %d failure points in all, each followed by a clean merge\n", tried);
}

TEST_F(StoreFaults, EveryResultStandsOnceUnderAFileSizeLimitAtEveryByte) {
    int tried = 0;
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.what);
        // The largest file a clean merge makes: the journal, which holds the
        // whole new table behind a line of its own while the merge commits.
        uintmax_t largest = 0;
        auto measure = [&] {
            for (const auto& e : fs::directory_iterator(tables)) largest = std::max(largest, e.file_size());
        };
        lay_out(s);
        measure();
        save_as(s, "failing", 500, [] {});
        measure();
        largest += 128;
        for (uintmax_t limit = 0; limit <= largest + 1; ++limit) {
            SCOPED_TRACE("a file-size limit of " + std::to_string(limit) + " bytes");
            lay_out(s);
            const int reported = save_as(s, "failing", 500, [&] {
                // As a player sets it before starting the game: inherited, and the signal ignored.
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit r = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                setrlimit(RLIMIT_FSIZE, &r);
            });
            ASSERT_NE(reported, 100) << "the limited game died";
            const int clean = save_as(s, "next", 1, [] {});
            ASSERT_GE(clean, 0) << "the clean merge after it failed";
            // The home table is under the same limit: the result may be lost, never doubled.
            expect_each_once(s, reported, true);
            ++tried;
        }
        printf("[ figures ] %s: file-size limits of 0 to %ju bytes\n", s.what, largest + 1);
    }
    printf("[ figures ] %d file-size limits in all, each followed by a clean merge\n", tried);
}

// A result that meets a held table beside which results already wait joins
// them; a failure of its one write sends it on to the next location, once.
TEST_F(StoreFaults, AResultJoiningThoseWaitingIsKeptOnceWhenItsWriteFails) {
    const scene& s = scenes[0];
    const int errors[] = {EIO, ENOSPC, EFBIG};
    for (int err : errors) {
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE("call " + std::to_string(k) + " failing with " + strerror(err));
            lay_out(s);
            int reported;
            {
                stopped_holder holder(tables + "/table.lock");
                ASSERT_TRUE(holder.stopped());
                reported = save_as(s, "failing", 500, [&] {
                    armed = true;
                    calls = 0;
                    fail_at = k;
                    fail_errno = err;
                });
            }
            ASSERT_NE(reported, 100) << "the failing game died";
            ASSERT_GE(save_as(s, "next", 1, [] {}), 0);
            expect_each_once(s, reported, false);
        }
    }
}

// A table several players share in KM_SCORES_DIR, kept by the directory's
// owner with files of waiting results for all: the game that fails is one
// player's, the clean merge after it another's, and neither owns the table,
// the directory or the other's journal. A commit the next player will not
// finish is no commit: the failing game's result must not be reported kept
// and then dropped, and waiting results already copied into the table must
// not be taken in again.
TEST_F(StoreFaults, EveryResultStandsOnceWhenTheNextMergeIsAnotherPlayers) {
    if (geteuid() != 0) GTEST_SKIP() << "players of two uids need root";
    constexpr uid_t failing_player = 65531, next_player = 65530;
    const scene s = {road::scores_dir_in_place, "a table several players share in KM_SCORES_DIR"};
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    auto lay_out_shared = [&] {
        lay_out(s);
        write_file(tables + "/table.lock", "");
        for (const char* dir : {tables.c_str(), home.c_str()}) ASSERT_EQ(chmod(dir, 0777), 0);
        for (const char* suffix : {"", ".lock", ".pending", ".pending2"})
            ASSERT_EQ(chmod((tables + "/table" + suffix).c_str(), 0666), 0);
    };
    auto as = [](uid_t uid, const std::function<void()>& before) {
        return [uid, before] {
            if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(101);
            before();
        };
    };
    lay_out_shared();
    int counted = 0;
    {
        // The calls of a clean merge by the failing player, counted in a child of that uid.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setresgid(failing_player, failing_player, failing_player) != 0 ||
                setresuid(failing_player, failing_player, failing_player) != 0)
                _exit(255);
            _exit(std::min(calls_of_a_clean_merge_here(), 254));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255);
        counted = WEXITSTATUS(status);
    }
    ASSERT_GT(counted, 3);
    for (int err : {EIO, ENOSPC}) {
        for (int k = 1; k <= counted; ++k) {
            SCOPED_TRACE("call " + std::to_string(k) + " failing with " + strerror(err));
            lay_out_shared();
            const int reported = save_as(s, "failing", 500, as(failing_player, [&] {
                                             armed = true;
                                             calls = 0;
                                             fail_at = k;
                                             fail_errno = err;
                                         }));
            ASSERT_NE(reported, 100) << "the failing game died";
            ASSERT_NE(reported, 101 - 20) << "could not become the failing player";
            // Results taken in twice can push the next one off the table: said below, not here.
            const int clean = save_as(s, "next", 1, as(next_player, [] {}));
            ASSERT_NE(clean, score_failed) << "the clean merge after it failed";
            expect_each_once(s, reported, false);
        }
    }
}

}  // namespace

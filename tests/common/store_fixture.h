// What the store's tests share: scratch tables, readers of what a merge left,
// a child stepped through its system calls, and the fixture every store test runs in.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "table_lock.h"
#include "score_store.h"
#include "stopped_holder.h"
#include "held_table.h"
#include "scratch.h"

namespace fs = std::filesystem;
#include "shared_dir.h"
#include "syscall_steps.h"

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

// The rest of what score_stream holds.
inline std::string stream_text() {
    std::string s;
    if (score_stream == nullptr) return "<none>";
    rewind(score_stream);
    int c;
    while ((c = getc(score_stream)) != EOF) s += static_cast<char>(c);
    return s;
}

// A journal as the store writes one: a dead game leaves one pending, and a
// player who owns one can write any journal he likes.
inline std::string journal(uint64_t generation, bool pending, const std::string& table) {
    char head[80];
    snprintf(head, sizeof head, "journal %llu %s %zu ", static_cast<unsigned long long>(generation),
             pending ? "pending" : "idle", table.size());
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : std::string(head) + table) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char sum[24];
    snprintf(sum, sizeof sum, "%016llx\n", static_cast<unsigned long long>(h));
    return head + std::string(sum) + table;
}

inline bool journal_is_idle(const std::string& path) { return read_file(path).find(" idle 0 ") != std::string::npos; }

inline std::string text_of(const std::vector<score_entry>& entries) {
    std::string s;
    for (const auto& e : entries) s += std::string(e.name) + " : " + std::to_string(e.score) + "\n";
    return s;
}

// What the menu's reader makes of the table at `path`; "<none>" when it shows nothing.
inline std::string whole_table(const std::string& path, int most = 100) {
    std::vector<score_entry> entries;
    struct stat st;
    if (!read_whole_table(path.c_str(), most, entries, &st)) return "<none>";
    return text_of(entries);
}

// A table as a merge leaves it: `n` lines "name : score", best first, and not a byte more.
inline bool strictly_whole(const std::string& text, size_t n) {
    std::istringstream in(text);
    std::string line;
    size_t count = 0;
    long long last = 0;
    while (std::getline(in, line)) {
        size_t sep = line.find(" : ");
        if (sep == 0 || sep == std::string::npos || line.find(' ') != sep) return false;
        const std::string digits = line.substr(sep + 3);
        if (digits.empty() || digits.find_first_not_of("-0123456789") != std::string::npos) return false;
        long long score = std::stoll(digits);
        if (count > 0 && score > last) return false;
        last = score;
        ++count;
    }
    return count == n && !text.empty() && text.back() == '\n';
}

// Files a merge makes for a moment beside `table` (and those of earlier versions).
inline std::vector<std::string> temporary_files(const std::string& dir, const std::string& table) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename();
        if (name.rfind(table + ".", 0) != 0) continue;
        std::string rest = name.substr(table.size() + 1);
        if (rest != "lock" && rest != "journal" && rest != "pending" && rest != "pending2") found.push_back(name);
    }
    return found;
}

// Runs `work` in a child that stops at the entry and the exit of every system
// call; `at_stop` runs at each stop while the child is frozen there, and
// returns false to kill it on the spot. Returns the number of stops.
inline int step_through(const std::function<void()>& work, const std::function<bool(int)>& at_stop) {
    int stops = 0, status = 0;
    step_syscalls(nullptr, work, [&](pid_t) { return at_stop(stops++); }, &status);
    return stops;
}

class ScoreStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch::make("km-store");
        ASSERT_FALSE(dir.empty());
        table = dir + "/table";
        saved_env = {{"KM_SCORES_DIR", ""}, {"KM_PLAYER", ""}, {"USER", ""}, {"HOME", ""}, {"KM_TEST_SHARED_DIR", ""}};
        for (auto& [k, v] : saved_env) {
            const char* old = getenv(k.c_str());
            v = old ? old : std::string("\x01unset");
        }
        unsetenv("KM_SCORES_DIR");
        setenv("KM_PLAYER", "alice", 1);
        setenv("USER", "bob", 1);
        unsetenv("HOME");
    }
    void TearDown() override {
        release_shared_table();
        for (auto& [k, v] : saved_env) {
            if (v == "\x01unset") unsetenv(k.c_str());
            else setenv(k.c_str(), v.c_str(), 1);
        }
        if (score_stream) {
            fclose(score_stream);
            score_stream = nullptr;
        }
        fs::remove_all(dir);
    }
    std::string dir, table;
    std::vector<std::pair<std::string, std::string>> saved_env;
};

// The two roads of a merge, as a game runs them in a process of its own.
struct road {
    const char* what;
    bool shared;
};
inline const road both_roads[] = {{"a table of one's own, replaced whole", false},
                                  {"the shared table, rewritten in place", true}};

// A table whose new version is shorter, so a copy in place passes through a
// table that is neither the old nor the new one.
inline const std::string five_before = "ann : 500\nbob : 400\ncid : 300\ndee : 200\nzacharias_the_long_named : 100\n";
inline const std::string five_after = "alice : 600\nann : 500\nbob : 400\ncid : 300\ndee : 200\n";

inline void merge_on(const road& r, const std::string& dir, int64_t score) {
    if (r.shared) {
        release_shared_table();
        hold_in(dir.c_str(), "table");
        save_in(dir.c_str(), "table", score, 5);
    } else {
        merge_score((dir + "/table").c_str(), score, 5);
    }
}

inline std::vector<std::string> records(const std::string& path) {
    std::vector<std::string> out;
    std::string all = read_file(path), one;
    for (char c : all) {
        if (c == '\x1e') {
            out.push_back(one);
            one.clear();
        } else {
            one += c;
        }
    }
    return out;
}

inline void append_record(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    std::string r = text + '\x1e';
    // One write: records of several processes never interleave.
    ssize_t ignored = write(fd, r.data(), r.size());
    (void)ignored;
    close(fd);
}

inline std::string ten_entries() {
    std::string t;
    for (int i = 0; i < 10; ++i) t += std::string(1 + i * 3, 'a' + i) + " : " + std::to_string(5000 - i * 10) + "\n";
    return t;
}

inline size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        n += at == 0 || text[at - 1] == '\n';
    return n;
}

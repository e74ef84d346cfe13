// The tests' scratch folders: under TMPDIR where it is set (a distribution's
// build points it into its own tree), else /tmp. Each folder's name carries
// the process that made it, so a test killed before its clean-up leaves
// nothing for long: the next test to make a folder of the same kind removes
// one whose maker is gone.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace scratch {

inline std::string base() {
    const char* dir = std::getenv("TMPDIR");
    std::string b = dir != nullptr && *dir == '/' ? dir : "/tmp";
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return b;
}

// Removes the folders `kind`-<pid>-* of processes that are gone, after
// `before_removal` (a server to stop, say). Only our own, and only ones left
// alone longer than any test runs, so a live test in another process
// namespace, whose maker we cannot see, keeps its folder.
inline void sweep(const std::string& kind, const std::function<void(const std::string&)>& before_removal = {}) {
    std::error_code ec;
    const std::string prefix = kind + "-";
    std::vector<std::string> stale;
    for (const auto& entry : std::filesystem::directory_iterator(base(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-') continue;
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        if (std::time(nullptr) - st.st_mtime < 20 * 60) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(entry.path().string());
    }
    for (const std::string& dir : stale) {
        if (before_removal) before_removal(dir);
        std::filesystem::remove_all(dir, ec);
    }
}

// A new empty folder TMPDIR/`kind`-<pid>-XXXXXX, private to us; empty when none could be made.
inline std::string make(const std::string& kind) {
    sweep(kind);
    std::string path = base() + "/" + kind + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) return {};
    return path;
}

}  // namespace scratch

// The test preload's shared score directory: a path under the machine's
// directory is moved into the test's own by the calls the preload moves, and
// ends the program, saying so, by any other call that names it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch.h"

namespace {

struct outcome {
    bool aborted = false;
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The probe, preloaded, reaching the directory by `call`; `shared` the test's
// folder in KM_TEST_SHARED_DIR, none when empty.
outcome run_probe(const std::string& dir, const std::string& call, const std::string& shared) {
    const std::string out = dir + "/out", err = dir + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        setenv("LD_PRELOAD", KM_TEST_PRELOAD, 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
        if (shared.empty()) unsetenv("KM_TEST_SHARED_DIR");
        else setenv("KM_TEST_SHARED_DIR", shared.c_str(), 1);
        execl(KM_SHARED_DIR_PROBE, "shared_dir_probe", call.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome r;
    r.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

class SharedDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch::make("km-shared-dir");
        ASSERT_FALSE(dir.empty());
        shared = dir + "/shared";
        std::filesystem::create_directory(shared);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, shared;
};

}  // namespace

TEST_F(SharedDir, TheCallsThePreloadMovesReachTheTestsFolder) {
    for (const char* call : {"open", "fopen"}) {
        SCOPED_TRACE(call);
        std::filesystem::remove(shared + "/probe_scores");
        const outcome r = run_probe(dir, call, shared);
        EXPECT_FALSE(r.aborted) << r.err;
        EXPECT_EQ(r.out, std::string(call) + ": done\n") << r.err;
        EXPECT_EQ(slurp(shared + "/probe_scores"), "probe\n");
    }
}

// A store that one day reaches its files by a call nobody moved would read or
// write the machine's scores: the run ends there instead, and says why.
TEST_F(SharedDir, AnyOtherWayToTheMachinesDirectoryEndsTheProgramSayingSo) {
    struct {
        const char* call;
        bool with_folder;    // KM_TEST_SHARED_DIR set
        const char* names;   // what the message names
    } cases[] = {
        {"open", false, "open(\"" KM_SHARED_SCORE_DIR "/probe_scores\")"},
        {"fopen", false, "fopen(\"" KM_SHARED_SCORE_DIR "/probe_scores\")"},
        {"syscall_openat", true, "syscall"},
        {"syscall_statx", true, "syscall"},
        {"statvfs", true, "statvfs(\"" KM_SHARED_SCORE_DIR "\")"},
        {"nftw", true, "nftw(\"" KM_SHARED_SCORE_DIR "\")"},
        {"mkstemps", true, "mkstemps(\"" KM_SHARED_SCORE_DIR "/probe_"},
        {"scandir", true, "scandir(\"" KM_SHARED_SCORE_DIR "\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.with_folder ? "" : " without KM_TEST_SHARED_DIR"));
        const outcome r = run_probe(dir, c.call, c.with_folder ? shared : "");
        EXPECT_TRUE(r.aborted) << "status " << r.status << ", said: " << r.out;
        EXPECT_EQ(r.out, "") << "the call went through";
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("machine's shared score directory"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(shared));
    }
}

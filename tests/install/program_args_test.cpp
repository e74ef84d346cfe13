// --version and --help of every program built: answered on standard output
// with status 0 before the program looks at its terminal or any score file,
// whatever else the command line holds, and a failed write is no success.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "games.h"
#include "scratch.h"
#include "terminal_run.h"

namespace {

struct outcome {
    int status = -1;
    std::string out;
};

// The program with nothing but PATH, a HOME and a score folder of the test's,
// no terminal and no TERM: one that went on to start curses would fail.
outcome run(const std::string& dir, const std::string& program, const std::string& args, const std::string& out = "") {
    const std::string command = "env -i PATH=/usr/bin:/bin HOME='" + dir + "/home' KM_SCORES_DIR='" + dir + "/scores' '" +
                                program_path(program) + "' " + args + " </dev/null 2>&1" +
                                (out.empty() ? "" : " >" + out);
    outcome o;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return o;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
    const int status = pclose(p);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

class ProgramArgs : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir = scratch::make("km-args");
        ASSERT_FALSE(dir.empty());
        std::filesystem::create_directories(dir + "/home");
        std::filesystem::create_directories(dir + "/scores");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool untouched() {
        return std::filesystem::is_empty(dir + "/home") && std::filesystem::is_empty(dir + "/scores");
    }
    std::string dir;
};

TEST_P(ProgramArgs, VersionNamesTheProgramAndTheSuitesVersion) {
    const std::string name = GetParam();
    const outcome o = run(dir, name, "--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, name + " (kelmora) " KM_VERSION "\n");
    EXPECT_TRUE(untouched());
}

TEST_P(ProgramArgs, HelpGivesTheUsageAndNamesTheManualPage) {
    const std::string name = GetParam();
    const outcome o = run(dir, name, "--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("Usage: " + name, 0), 0u) << o.out;
    EXPECT_NE(o.out.find("--version"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("man 6 " + name + "\n"), std::string::npos) << o.out;
    EXPECT_TRUE(untouched());
}

TEST_P(ProgramArgs, AnswersAmongOtherArgumentsAndHelpWinsOverVersion) {
    const std::string name = GetParam();
    const outcome o = run(dir, name, "x --version --help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("Usage: " + name, 0), 0u) << o.out;
    EXPECT_EQ(run(dir, name, "--version y").out, name + " (kelmora) " KM_VERSION "\n");
}

TEST_P(ProgramArgs, AnAnswerThatCouldNotBeWrittenFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write to";
    for (const char* arg : {"--version", "--help"}) {
        SCOPED_TRACE(arg);
        EXPECT_EQ(run(dir, GetParam(), arg, "/dev/full").status, 1);
    }
}

// Every program of the one list of games (cmake/games.cmake).
INSTANTIATE_TEST_SUITE_P(Every, ProgramArgs, ::testing::ValuesIn(suite_programs));

}  // namespace

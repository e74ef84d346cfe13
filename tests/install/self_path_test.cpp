// The running program's own file: the kernel's record where the build found
// one, and argv[0] with PATH, as the shell would have found it, elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "self_path.h"

namespace fs = std::filesystem;

namespace {

// Fixture building a private tree under the temporary folder: executable probes in bin, other, cwd
// and the tree's top, a link to bin's probe in links, and a non-executable one in plain; the
// process works from the top for each test, and TearDown puts back the saved folder and PATH.
class SelfPath : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps parallel test processes apart, and remove_all clears
        // anything left by an earlier run under the same id.
        root_ = fs::temp_directory_path() / ("km-self-path-" + std::to_string(getpid()));
        fs::remove_all(root_);
        for (const char* d : {"bin", "other", "links", "plain", "cwd"}) fs::create_directories(root_ / d);
        program(root_ / "bin" / "km-probe");
        program(root_ / "other" / "km-probe");
        fs::create_symlink(root_ / "bin" / "km-probe", root_ / "links" / "km-probe");
        // Not executable: the shell would pass it over.
        std::ofstream(root_ / "plain" / "km-probe") << "#!/bin/sh\n";
        program(root_ / "cwd" / "km-probe");
        // The current directory becomes the root below, so this is the file that an empty, "." or
        // "cwd"-relative PATH entry would reach; the cases expect it passed over.
        program(root_ / "km-probe");  // in the current directory, which "" and "." name
        const char* path = getenv("PATH");
        // An unset PATH is saved as "", so TearDown leaves PATH set to an empty value.
        saved_path_ = path == nullptr ? "" : path;
        saved_cwd_ = fs::current_path();
        // Done last, after every file exists, so that "cwd/km-probe" as argv[0] resolves inside
        // the tree.
        fs::current_path(root_);
    }
    void TearDown() override {
        // The old folder comes back before remove_all, so the process is not left in a deleted
        // directory.
        fs::current_path(saved_cwd_);
        setenv("PATH", saved_path_.c_str(), 1);
        fs::remove_all(root_);
    }
    // Mode 0744: owner may execute; files written without this keep default permissions.
    static void program(const fs::path& p) {
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    std::string at(const char* relative) const { return (root_ / relative).string(); }

    fs::path root_, saved_cwd_;
    std::string saved_path_;
};

TEST_F(SelfPath, ArgvZeroIsFoundAsTheShellFoundIt) {
    struct Case {
        const char* what;
        std::string path_variable;
        std::string argv0;
        std::string expected;
    };
    const Case cases[] = {
        {"the first directory of PATH that holds it", at("bin") + ":" + at("other"), "km-probe", at("bin/km-probe")},
        {"a file that is not executable is passed over", at("plain") + ":" + at("other"), "km-probe",
         at("other/km-probe")},
        {"a link is resolved to the real file", at("links") + ":" + at("other"), "km-probe", at("bin/km-probe")},
        {"relative and empty entries, which name the current directory, are passed over",
         "cwd::.:" + at("other"), "km-probe", at("other/km-probe")},
        {"nowhere on PATH", at("plain"), "km-probe", ""},
        {"a path with a slash is taken as it is, from the current directory", at("other"), "cwd/km-probe",
         at("cwd/km-probe")},
        {"an absolute path with links and dot-dots", at("other"), at("links/../links/km-probe"), at("bin/km-probe")},
        {"a path to a folder", at("other"), at("bin"), ""},
        {"no name at all", at("bin"), "", ""},
    };
    // PATH is set before each call because the lookup reads it when it runs.
    for (const Case& c : cases) {
        setenv("PATH", c.path_variable.c_str(), 1);
        EXPECT_EQ(self_path_from_argv0(c.argv0.c_str()), c.expected) << c.what;
    }
    unsetenv("PATH");
    EXPECT_EQ(self_path_from_argv0("km-probe"), "") << "no PATH at all";
}

TEST_F(SelfPath, TheKernelsRecordWinsOverArgvZero) {
    const std::string kernel = self_path_from_kernel();
    // An empty record means this build has none, so self_path can only search with argv[0].
    if (kernel.empty()) {
        // A build with no record of the kernel's: argv[0] is all there is.
        setenv("PATH", at("bin").c_str(), 1);
        EXPECT_EQ(self_path("km-probe"), at("bin/km-probe"));
        return;
    }
    EXPECT_EQ(fs::path(kernel).filename(), "install_self_path_test");
    struct stat named;
    ASSERT_EQ(stat(kernel.c_str(), &named), 0);
    EXPECT_TRUE(S_ISREG(named.st_mode));
    setenv("PATH", at("bin").c_str(), 1);
    // PATH would find bin's probe, yet the kernel's record is still the answer.
    EXPECT_EQ(self_path("km-probe"), kernel) << "a name the caller chose does not override the kernel";
}

}  // namespace

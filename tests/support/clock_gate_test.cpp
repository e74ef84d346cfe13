// The preload library of the end-to-end tests: a gated program's clocks move
// only by the waits the test lets pass, and the shared score directory is the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "terminal_run.h"

namespace {

bool shows(terminal_run& t, const std::string& line) { return t.frozen_screen().find(line) != std::string::npos; }

}  // namespace

TEST(ClockGate, AGatedProgramsClocksMoveOnlyByTheWaitsTheTestLetsPass) {
    terminal_run::options opts;
    opts.gated = true;
    opts.args = {KM_SHARED_SCORE_DIR "/probe_scores"};
    terminal_run t(program_path("clock_probe"), opts);
    ASSERT_TRUE(t.wait_for("short poll"));
    // Waits shorter than a frame's pace pass at once, every clock moved by the whole wait.
    EXPECT_TRUE(shows(t, "short sleep: 0, monotonic +8, real-time +8")) << t.screen();
    EXPECT_TRUE(shows(t, "short poll: 0, monotonic +58, real-time +58")) << t.screen();
    EXPECT_EQ(t.program_time(), std::chrono::milliseconds(58));

    // A frame's sleep waits for a step however long the real clock runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(shows(t, "frame sleep")) << t.screen();
    ASSERT_TRUE(t.step());
    EXPECT_TRUE(shows(t, "frame sleep: 0, monotonic +258, real-time +258")) << t.screen();

    // Input ends a timed wait for it early, and the clocks stay where they were.
    t.keys({"x"});
    ASSERT_TRUE(t.settle());
    EXPECT_TRUE(shows(t, "frame poll: 1, monotonic +258, real-time +258")) << t.screen();
    // A step lets the whole of the next one pass.
    ASSERT_TRUE(t.step());
    EXPECT_TRUE(shows(t, "frame poll: 0, monotonic +1258, real-time +1258")) << t.screen();
    // A sleep to a time on the clock ends when the held clock reaches it.
    ASSERT_TRUE(t.step());
    EXPECT_TRUE(shows(t, "sleep to a time: 0, monotonic +2258, real-time +2258")) << t.screen();
    EXPECT_EQ(t.program_time(), std::chrono::milliseconds(2258));

    // The machine's shared score directory is a folder of the test's.
    ASSERT_TRUE(t.wait_answerable());
    EXPECT_TRUE(shows(t, "wrote " KM_SHARED_SCORE_DIR "/probe_scores: yes")) << t.screen();
    EXPECT_EQ(terminal_run::read_file(t.shared_dir() + "/probe_scores"), "probe\n");
    EXPECT_FALSE(std::filesystem::exists(KM_SHARED_SCORE_DIR "/probe_scores"));
    t.keys({"x"});
    EXPECT_EQ(t.wait_exit(), 0);
}

// A key typed while the program stands at a wait for input ends that wait by
// itself. However late the program comes to read it (held still here, as a
// loaded machine may hold it), settling lets no step pass there, which the
// program would keep for its next wait: the clock moves by no wait nobody let pass.
TEST(ClockGate, AKeyTheProgramIsSlowToReadLetsNoLaterWaitPass) {
    terminal_run::options opts;
    opts.gated = true;
    terminal_run t(program_path("clock_probe"), opts);
    ASSERT_TRUE(t.wait_for("short poll"));
    ASSERT_TRUE(t.step());
    ASSERT_TRUE(shows(t, "frame sleep: 0, monotonic +258")) << t.screen();
    const std::vector<int> job = t.processes();
    ASSERT_FALSE(job.empty());
    for (int pid : job) kill(pid, SIGSTOP);
    t.keys({"x"});
    EXPECT_FALSE(t.settle(0.5)) << "a stopped program cannot have read the key";
    for (int pid : job) kill(pid, SIGCONT);
    ASSERT_TRUE(t.settle());
    EXPECT_TRUE(shows(t, "frame poll: 1, monotonic +258, real-time +258")) << t.screen();
    EXPECT_FALSE(shows(t, "frame poll: 0")) << t.screen();
    EXPECT_EQ(t.program_time(), std::chrono::milliseconds(258));
    ASSERT_TRUE(t.step());
    EXPECT_TRUE(shows(t, "frame poll: 0, monotonic +1258, real-time +1258")) << t.screen();
}

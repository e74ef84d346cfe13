// One merge into the shared table with many results waiting beside it: its
// time and its peak memory, which must not grow with the waiting results.
// Each merge runs in a child process so that its own peak can be read.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "score_store.h"
#include "shared_dir.h"

namespace fs = std::filesystem;

namespace {

std::string scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/km-bench-XXXXXX";
    return mkdtemp(dir.data()) != nullptr ? dir : "";
}

void lay_out(const std::string& dir, int64_t waiting) {
    std::ofstream(dir + "/table") << "a : 1000000\n";
    std::ofstream pending(dir + "/table.pending");
    for (int64_t i = 0; i < waiting; ++i) pending << "\nplayer" << (i % 1000) << " : " << i << " +\n";
    std::ofstream(dir + "/table.pending2");
    std::ofstream(dir + "/table.journal");
    std::ofstream(dir + "/table.lock");
}

// The peak resident memory (KiB) of a child that runs `work`.
long child_peak(const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void merge_with_waiting(benchmark::State& state) {
    const std::string dir = scratch();
    const int64_t waiting = state.range(0);
    setenv("KM_PLAYER", "bench", 1);
    const long resting = child_peak([] {});
    long peak = 0;
    double file_mib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lay_out(dir, waiting);
        file_mib = static_cast<double>(fs::file_size(dir + "/table.pending")) / (1 << 20);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, child_peak([&] {
            if (!hold_in(dir.c_str(), "table")) _exit(1);
            save_in(dir.c_str(), "table", 5, 10);
        }));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["waiting"] = static_cast<double>(waiting);
    state.counters["peak_KiB_over_rest"] = static_cast<double>(peak - resting);
    state.counters["file_MiB"] = file_mib;
    fs::remove_all(dir);
}
BENCHMARK(merge_with_waiting)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

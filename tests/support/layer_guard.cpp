// Linked into the tests of the screen and end-to-end layers: where the waits
// of a process cannot be told, every test of the layer is skipped with the
// reason, rather than left to wait for a sign that never comes.
#include <gtest/gtest.h>

#include "process_waits.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

#ifdef KM_LAYER_NEEDS_TMUX
// The real terminal of the end-to-end layer is a tmux pane.
bool tmux_found() {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0;;) {
        const size_t end = rest.find(':', start);
        std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/tmux").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}
#endif

struct layer_guard : ::testing::Environment {
    void SetUp() override {
#ifdef KM_LAYER_NEEDS_TMUX
        if (!tmux_found()) GTEST_SKIP() << "This layer cannot run here: tmux is not installed (Debian: tmux)";
#endif
        if (!waits_untold().empty()) GTEST_SKIP() << "This layer cannot run here: " << waits_untold();
    }
};

[[maybe_unused]] const auto* const guard = ::testing::AddGlobalTestEnvironment(new layer_guard);

}  // namespace

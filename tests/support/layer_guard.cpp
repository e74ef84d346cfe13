// Linked into the tests of the screen and end-to-end layers: where the waits
// of a process cannot be told, every test of the layer is skipped with the
// reason, rather than left to wait for a sign that never comes.
#include <gtest/gtest.h>

#include "process_waits.h"

namespace {

struct layer_guard : ::testing::Environment {
    void SetUp() override {
        if (!waits_untold().empty()) GTEST_SKIP() << "This layer cannot run here: " << waits_untold();
    }
};

[[maybe_unused]] const auto* const guard = ::testing::AddGlobalTestEnvironment(new layer_guard);

}  // namespace

// The store's shared directory in a test's own process, reached as the
// programs reach it: the test preload (preload/shared_dir.c) moves the
// machine's directory to the folder the test names, so the store's code has
// no second way in for tests.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "score_store.h"

// The calls that follow reach `dir` where they name the shared directory.
// Ends the test when the preload is missing: the store would reach the machine's.
inline void use_shared_dir(const char* dir) {
    if (dlsym(RTLD_DEFAULT, "km_test_shared_dir_moved") == nullptr) {
        fputs("This test moves the shared score directory through the test preload: run it through ctest, "
              "which preloads it (LD_PRELOAD=<build>/tests/libtest_preload.so).\n",
              stderr);
        abort();
    }
    setenv("KM_TEST_SHARED_DIR", dir, 1);
}

// save_score, or save_score_reported into `report`, with the shared directory in `dir`.
inline int8_t save_in(const char* dir, const char* file_name, int64_t score, int8_t table_size,
                      save_report* report = nullptr) {
    use_shared_dir(dir);
    if (report == nullptr) return save_score(file_name, score, table_size);
    *report = save_score_reported(file_name, score, table_size);
    return report->result;
}

// hold_shared_table as a game's start calls it, with the shared directory in `dir`.
inline bool hold_in(const char* dir, const char* file_name) {
    use_shared_dir(dir);
    return hold_shared_table(system_score_dir, file_name);
}

// Merging one result, and every waiting one, into a table under its lock.
#pragma once

#include <cstdint>

#include "score_store.h"
#include "table_files.h"

// Merges `score` into the table whose files `f` holds open, rewriting it in
// place through its journal, and takes in every waiting result with it. When
// the lock stays held past its patience, the result is added to the waiting
// ones where `f` has their files (score_waiting), else the merge fails. A
// result joins those already waiting beside a held table without the wait.
// A failure says why in `why` (may be null).
int8_t merge_held(const store::table_files& f, int64_t score, int n, location_failure* why = nullptr);

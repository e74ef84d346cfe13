// The shared score files: where they live, how a result is merged in, how a
// table is read whole, and the stream left open on the rewritten table. Each
// job has a header of its own; this one brings them together with the search
// over the locations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score_format.h"
#include "score_locations.h"
#include "score_merge.h"
#include "shared_table.h"
#include "table_files.h"

// Merges `score` into the first usable location for `file_name`: $KM_SCORES_DIR,
// then the shared directory, then the hidden file in $HOME. Returns the new
// entry's 0-based position, score_not_entered, score_waiting (the shared
// table was held too long by another game: the result goes in with the next
// merge) or score_failed.
int8_t save_score(const char* file_name, int64_t score, int8_t table_size);

// Where a result went: every location tried, in order, the last the one that
// took it when any did. The page after a game says so when that is not the
// first location it tried.
struct location_tried {
    std::string path;
    bool shared;
    location_failure why;  // none for the location that took the result
};
struct save_report {
    int8_t result = score_failed;
    std::vector<location_tried> tried;
};

// save_score, telling where the result went.
save_report save_score_reported(const char* file_name, int64_t score, int8_t table_size);


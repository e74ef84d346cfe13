// The shared table a set-group-id game opens at start, while it still has the
// group, and merges into through those descriptors after giving the group up.
#pragma once

#include <cstdint>

#include "score_merge.h"

// Opens everything a merge into `dir`/`file_name` needs (its directory, lock
// file, table, journal and two files of waiting results, each of which must be
// the directory's owner's; only a process that is that owner creates those
// that are missing), so that save_score can merge there through these
// descriptors after the process has given up the ids that let it open them.
// Creating and removing files in that directory is only possible now, so it
// also clears away what killed games left there. False, holding nothing, when
// the directory or a file cannot be used; the location then fails at the merge.
// What an earlier call held is let go first.
bool hold_shared_table(const char* dir, const char* file_name);

// Merges into the shared table `dir`/`file_name`: through what
// hold_shared_table holds for it, else through files opened now.
// A failure says why in `why` (may be null).
int8_t merge_shared(const char* dir, const char* file_name, int64_t score, int8_t table_size,
                    location_failure* why = nullptr);

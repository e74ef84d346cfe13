// Merging one result into a table under its lock, and the stream the merge
// leaves open on the table for the high-score screen.
#pragma once

#include <cstdint>
#include <cstdio>

#include "table_files.h"

// Open for reading on the table of the last successful merge; null otherwise.
extern FILE* score_stream;

// Result codes besides a table position.
constexpr int8_t score_not_entered = -1;
// Another game held the table past the merge's patience: the result waits
// beside the table and goes in with the next merge.
constexpr int8_t score_waiting = -2;
constexpr int8_t score_failed = -10;

// Closes score_stream and puts `next` (may be null) in its place.
void replace_stream(FILE* next);

// Why a location took no result, for the page that then shows another table.
enum class location_failure : int8_t {
    none,
    absent,      // no table kept there: no directory, or no files its owner made
    held,        // another game held it past the merge's patience and no result could wait there
    refused,     // a file there is not what it must be: a link, a second name, someone else's
    read_only,   // its owner made it read-only, or it is not open to this player
    unwritable,  // reading or writing it failed
};

// Merges `score` into the table whose files `f` holds open, rewriting it in
// place through its journal, and takes in every waiting result with it. When
// the lock stays held past its patience, the result is added to the waiting
// ones where `f` has their files (score_waiting), else the merge fails. A
// result joins those already waiting beside a held table without the wait.
// A failure says why in `why` (may be null).
int8_t merge_held(const store::table_files& f, int64_t score, int n, location_failure* why = nullptr);

// Any location but the shared directory, with the player's own ids. The
// player's own table is replaced whole by a rename; a table of someone else's
// that the player may write, or one that has a journal (others may hold it
// open), is rewritten in place through the journal, so that it stays theirs.
// A table its owner made read-only is left alone: the location fails. With
// `own_only` (a home table reached through the player's link) only a table of
// the player's own is taken.
int8_t merge_score(const char* path, int64_t score, int n, bool own_only = false, location_failure* why = nullptr);

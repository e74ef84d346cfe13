// Extra ids (a set-group-id game's games group): used once at start, while the
// game opens what only they open, then given up for good before anything the
// player controls is read.
#pragma once

// Whether the process runs with ids beyond the real ones (set-user or
// set-group ones); true when that cannot be told.
bool has_extra_ids();

// Gives up every set-user and set-group identity for good: real, effective
// and saved ids all become the real ones. False when that is impossible.
bool drop_extra_privileges();

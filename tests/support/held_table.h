// Letting go of the shared table a test held, as no game needs to: a game
// holds its one table from start to end.
#pragma once

#include "score_store.h"

// A hold that fails holds nothing, and every hold lets go of the one before.
inline void release_shared_table() { hold_shared_table("", ""); }

// Extra ids (a set-group-id game's games group): used once at start to open
// the shared table, then given up for good before anything the player
// controls is read.
#pragma once

#include <string_view>

// Gives up every set-user and set-group identity for good: real, effective
// and saved ids all become the real ones. False when that is impossible.
bool drop_extra_privileges();

// A game's start: a process with extra ids opens its shared table in the
// shared directory (hold_shared_table), the one the list of games gives the program the
// kernel started; then every extra id is given up for good. Ends the program
// when they cannot be given up, rather than run with them.
void start_shared_scores();

// The table a program of that name opens with the games group: its own, for
// a game of the list that keeps one; null for any other.
const char* shared_table_of(std::string_view program);

// The score store as a game or the menu sees it: where a result goes and how
// it went, the stream left open on the table it went into, where a table may
// be, how one is read whole without its lock, and the shared table a
// set-group-id game holds from its start. How a table is locked, journalled
// and rewritten stays inside the store.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "score_format.h"

// ---- Where a result goes.

// Result codes besides a table position.
constexpr int8_t score_not_entered = -1;
// Another game held the table past the merge's patience: the result waits
// beside the table and goes in with the next merge.
constexpr int8_t score_waiting = -2;
constexpr int8_t score_failed = -10;

// Why a location took no result, for the page that then shows another table.
enum class location_failure : int8_t {
    none,
    absent,      // no table kept there: no directory, or no files its owner made
    held,        // another game held it past the merge's patience and no result could wait there
    refused,     // a file there is not what it must be: a link, a second name, someone else's
    read_only,   // its owner made it read-only, or it is not open to this player
    unwritable,  // reading or writing it failed
};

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

// Any location but the shared directory, with the player's own ids. The
// player's own table is replaced whole by a rename; a table of someone else's
// that the player may write, or one that has a journal (others may hold it
// open), is rewritten in place through the journal, so that it stays theirs.
// A table its owner made read-only is left alone: the location fails. With
// `own_only` (a home table reached through the player's link) only a table of
// the player's own is taken.
int8_t merge_score(const char* path, int64_t score, int n, bool own_only = false, location_failure* why = nullptr);

// ---- The table a result went into.

// Open for reading on the table of the last successful merge; null otherwise.
extern FILE* score_stream;

// Closes score_stream and puts `next` (may be null) in its place.
void replace_stream(FILE* next);

// The table at `path` as a whole table stood, never one caught in the middle
// of an in-place rewrite, read without its lock (which only the games may
// take). `st` describes the table file. False when there is no table there,
// it cannot be read, or it is no regular file with a single name.
bool read_whole_table(const char* path, int most, std::vector<score_entry>& entries, struct stat* st);

// ---- Where a table may be.

// Directory shared by every player of the machine, tried after KM_SCORES_DIR.
extern const char* const system_score_dir;

struct score_location {
    std::string path;
    bool shared;  // the directory every player's games write into
    bool home = false;  // the player's own hidden file, which may be a link of the player's
};

// The files where a table may be, in the order the games try them and the
// menu shows them: the player's own score directory, the shared directory, the
// hidden file in the home directory. A null or empty directory is not a
// location; a path too long for the path buffer is left out rather than cut
// into the name of some other file.
std::vector<score_location> score_locations(const char* file_name, const char* own_dir, const char* shared_dir,
                                            const char* home);

// The file a home table stands for: where `path` is a symbolic link of the
// player's own to a regular file of the player's own (as dotfile managers keep
// them), that file; else `path` itself. Links are followed only by a process
// that runs with the player's ids and nothing more.
std::string home_table_path(const std::string& path);

// ---- The shared table a set-group-id game holds.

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

// A game's start: a process with extra ids opens its shared table in the
// shared directory (hold_shared_table), the one the list of games gives the program the
// kernel started; then every extra id is given up for good. Ends the program
// when they cannot be given up, rather than run with them.
void start_shared_scores();

// The table a program of that name opens with the games group: its own, for
// a game of the list that keeps one; null for any other.
const char* shared_table_of(std::string_view program);

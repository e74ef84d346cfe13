// Where a table may be: the player's score directory, the shared one, the
// hidden file in the home directory.
#pragma once

#include <string>
#include <vector>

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

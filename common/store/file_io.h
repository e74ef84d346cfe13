// File primitives the score store's files share: opening without following
// links, whole reads and writes, and syncing.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "score_format.h"

namespace store {

// No journal comes near this size; a file that does is read no further.
constexpr size_t read_cap = 1 << 20;

// Opens without following a symbolic link or blocking on a FIFO, and keeps the
// descriptor only for a regular file, with a single name when `one_name`:
// writing through a second name would change some other file.
int open_regular_at(int dir, const char* name, int flags, mode_t mode, struct stat* st, bool one_name = true);

// Opens `name`, or creates it with exactly `mode` (whatever the umask) and the
// directory's group, so that the other players' games can use it too.
int open_or_create_at(int dir, const struct stat& dir_st, const char* name, int flags, mode_t mode, struct stat* st,
                      bool* created, bool one_name = true);

// The mode fopen would give a new file under the current umask.
mode_t creation_mode();

void sync_directory(int dir);

bool same_file(const struct stat& a, const struct stat& b);

// Reads from the start, up to `cap` bytes.
bool read_all(int fd, std::string& out, size_t cap = read_cap);

// The first `most` entries a reader can take from the table open on `fd`,
// however long the lines it skips on the way.
bool read_table(int fd, int most, std::vector<score_entry>& entries);

// Writes `text` from offset `at`.
bool write_at(int fd, const std::string& text, off_t at = 0);

// Makes the file hold `text` and nothing else, on disk.
bool write_whole(int fd, const std::string& text);

// "dir/name" into its directory ("." when there is none) and its last name.
void split_path(const char* path, std::string& dir, std::string& name);

// A file size limit must fail the write, not kill the game with the player's score.
class no_file_size_signal {
public:
    no_file_size_signal();
    ~no_file_size_signal();
    no_file_size_signal(const no_file_size_signal&) = delete;
    no_file_size_signal& operator=(const no_file_size_signal&) = delete;

private:
    void (*old_)(int);
};

}  // namespace store

// The table's lock.
#include "table_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace store {

bool retry_flock(int fd, int how, int patience_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (flock(fd, how | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= give_up) return false;
        usleep(10000);
    }
    return true;
}

// A merge holds the lock for milliseconds. One held far longer belongs to a
// game stopped in mid-merge (Ctrl-Z) or to mischief: rather than hang at the
// end of a game, the merge gives up.
lock_hold::lock_hold(int fd, int patience_ms) : fd_(retry_flock(fd, LOCK_EX, patience_ms) ? fd : -1) {}

lock_hold::~lock_hold() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
}

void lock_hold::take(int fd, int patience_ms) {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
    fd_ = retry_flock(fd, LOCK_EX, patience_ms) ? fd : -1;
}

}  // namespace store

// The lock a merge holds on a table: released when it goes out of scope, and
// by the kernel when a game is killed, so nobody waits on a dead game.
#pragma once

namespace store {

// How long a merge waits for another game's merge of the same table.
constexpr int lock_patience_ms = 5000;

// Released when it goes out of scope, and by the kernel when a game is killed,
// so nobody waits on a dead game. Gives up after `patience_ms`.
class lock_hold {
public:
    lock_hold() : fd_(-1) {}
    lock_hold(int fd, int patience_ms);
    ~lock_hold();
    // Waits for the lock on `fd`; one already held is let go first.
    void take(int fd, int patience_ms);
    lock_hold(const lock_hold&) = delete;
    lock_hold& operator=(const lock_hold&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Takes `how` (LOCK_EX or LOCK_SH) on `fd`, trying again until `patience_ms` passed.
bool retry_flock(int fd, int how, int patience_ms);

}  // namespace store

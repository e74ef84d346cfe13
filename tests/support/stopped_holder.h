// A process stopped while it holds a table's lock, as a player stops a game in
// mid-merge: continued and gone when it goes out of scope.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class stopped_holder {
public:
    // Creates the lock file when there is none, as a game that owns the folder would.
    explicit stopped_holder(const std::string& lock_file) {
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(lock_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        // Stopped means it holds the lock: it stops only after taking it.
        stopped_ = waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    stopped_holder(const stopped_holder&) = delete;
    stopped_holder& operator=(const stopped_holder&) = delete;
    bool stopped() const { return stopped_; }
    // Lets go, as the player who stopped it continues it.
    void let_go() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ~stopped_holder() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        let_go();
    }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

// The lost-terminal sign and policy.
#include "lost_terminal.h"

#include <curses.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The terminal's side has hung up: a read gave nothing because it is gone,
// not because its time ran out.
bool hung_up() {
    pollfd in{fileno(stdin), POLLIN, 0};
    return poll(&in, 1, 0) == 1 && (in.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

void terminal_watch::note_read(int key, bool blocking) {
    if (key != ERR) {
        failed_blocking_reads_ = 0;
        return;
    }
    if (hung_up()) hung_up_ = true;
    else if (blocking) ++failed_blocking_reads_;
}

void leave_lost_terminal() {
    endwin();
    exit(1);
}

// What a program does when its terminal is gone, and how it tells.
#pragma once

// Watches the reads of one key source for the sign of a lost terminal: a read
// that fails while the terminal's side has hung up, or blocking reads that
// keep failing with no key between (a reader cut off from its terminal, where
// nothing says so). Without it a program whose SIGHUP is ignored (nohup, a
// closed remote session) would read on for ever.
class terminal_watch {
public:
    // Takes in one read's result; `blocking` when the read was to wait for a key.
    void note_read(int key, bool blocking);
    bool terminal_gone() const { return hung_up_ || failed_blocking_reads_ >= failures_before_giving_up; }

private:
    // A signal explains a blocking read that fails now and then; one that
    // fails this many times in a row has lost its terminal.
    static constexpr int failures_before_giving_up = 64;
    int failed_blocking_reads_ = 0;
    bool hung_up_ = false;
};

// The policy: curses left as it is best left, then status 1, with no message
// (there is no terminal to read it).
[[noreturn]] void leave_lost_terminal();

// Runs a real program in a real terminal (a private tmux server) with its own
// HOME and score directory, types at it and reads its screen and exit status.
//
// Nothing here counts polls or trusts a fixed sleep: every wait is bounded by
// the clock and ends on a state the program has reached. `settle` is the sign
// that the program has read every key sent so far and waits for more; a check
// that something did not happen belongs after it. A run with `gated` set is
// frozen: its clocks stand still and move only by the waits that the test lets
// pass with `step` (see preload/clock_gate.c), so nothing in it races the real clock.
// A gated program always stands at the gate, in a wait with no time-out (a
// question, a page), or on its way to one of them. Every run sees, as the
// machine's shared score directory, a folder of its own (`shared_dir`).
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Path of a built program of the suite.
std::string program_path(const std::string& name);

class terminal_run {
public:
    struct options {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;  // added to (or replacing) the defaults
        std::vector<std::string> unset;          // variables removed from the environment
        int rows = 24;
        int cols = 80;
        std::string term = "screen";             // TERM inside the pane
        std::string path_prefix;                 // folder put first on PATH
        // The clocks stand still: every wait as long as a tick's pace waits
        // for `step`, and shorter ones pass at once (see preload/clock_gate.c).
        bool gated = false;
        // The random generator's seed, whatever the clock says; -1 leaves the clock's.
        long seed = -1;
        // The pane runs an interactive shell with job control, and the program is
        // typed at its prompt ("km$ "), as a player starts it: Ctrl-Z stops the
        // whole job and typing `fg` and Enter continues it. The shell stays at its
        // prompt after the program has ended.
        bool job_shell = false;
    };

    // Starts `program` (a path). By default HOME and KM_SCORES_DIR are fresh
    // empty folders, USER is "tester" and KM_PLAYER is unset; the shared score
    // directory is a fresh empty folder too.
    explicit terminal_run(const std::string& program);
    terminal_run(const std::string& program, const options& opts);
    ~terminal_run();
    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    const std::string& home() const { return home_; }
    const std::string& scores_dir() const { return scores_; }
    // What the programs of this run find at the machine's shared score directory.
    const std::string& shared_dir() const { return shared_; }

    // How long the programs drop the keys that arrive after play, in milliseconds.
    static constexpr int deaf_time_ms = 300;

    // tmux key names, one per argument: "q", "Enter", "Escape", "Up", "C-c", "F1".
    // Returns once the keys have reached the terminal (not yet the program).
    void keys(const std::vector<std::string>& names);
    // Literal text, character by character.
    void type(const std::string& text);
    // Bytes as they are, in one write: an escape sequence no terminal description knows.
    void bytes(const std::string& raw);
    // Changes the terminal's size while the program runs; returns once the
    // terminal has the new size.
    void resize(int rows, int cols);

    std::string screen();             // plain text, one line per row
    std::string screen_with_attrs();  // with the escape sequences of attributes and colours
    std::string row(int y);
    // A tmux format of the pane, such as "#{alternate_on}" (the alternate screen
    // is on) or "#{cursor_flag}" (the cursor shows).
    std::string pane_format(const std::string& format);
    // The terminal's modes (stty) as they stand now.
    struct termios terminal_modes();
    // Where the terminal's cursor stands: {row, column}.
    std::pair<int, int> cursor();
    // The window title the program (or the shell around it) set last.
    std::string title();
    static std::string row_of(const std::string& screen, int y);
    // One string per screen cell of a row of UTF-8 text (boxes are drawn with multi-byte characters).
    static std::vector<std::string> cells(const std::string& line);

    // Polls the screen until `text` shows (true) or `seconds` pass (false).
    bool wait_for(const std::string& text, double seconds = 10);
    // Polls until `text` is gone from the screen.
    bool wait_gone(const std::string& text, double seconds = 10);
    // Polls until `holds` is true of the screen.
    bool wait_until(const std::function<bool(const std::string&)>& holds, double seconds = 10);
    // Waits until the program has read every key sent to it, has done what they
    // ask and waits for input again, with its screen drawn; false on time-out.
    // A gated program standing at a pause with keys unread is stepped past it.
    bool settle(double seconds = 10);
    // Waits until a key sent now answers the question or page that shows, once
    // its deaf time is over (a wait after play drops every key of its first
    // deaf_time_ms, through timed reads); false on time-out. Call it once the
    // page shows. It returns when the program reads keys with no time-out, or,
    // in a gated run, when the deaf time has passed on the program's clock
    // since the call and the program waits at the gate for input, as a flashing
    // page does, which reads with a time-out every tenth. A gated program is
    // stepped past its pauses (the deaf time's reads among them) until then.
    // A flashing page in a run that is not gated gives no such sign.
    bool wait_answerable(double seconds = 10);
    // Polls until the program has ended; its exit status, or -1 on time-out.
    // Everything it printed is on the screen by then.
    int wait_exit(double seconds = 10);
    bool running();

    // Gated runs: lets `pauses` pauses pass, one at a time, each time waiting
    // until the program stands at the next one (or waits for a key with no
    // time-out, on a page that is not paced); false on time-out, or when it
    // stands in such a wait already.
    bool step(int pauses = 1);
    // Gated runs: how far the programs' clock has moved since the run began.
    std::chrono::nanoseconds program_time();
    // Steps until `holds` is true of the screen between two pauses, at most `pauses` times.
    bool step_until(const std::function<bool(const std::string&)>& holds, int pauses);
    bool step_until(const std::string& text, int pauses);
    // The screen of a gated program standing between two pauses.
    std::string frozen_screen();
    std::string frozen_screen_with_attrs();

    // The processes run in the pane, its shell left out.
    std::vector<int> processes();
    // Runs with `job_shell`: polls until every process of the job stands
    // stopped (after Ctrl-Z) and the shell waits at its prompt; false on
    // time-out. The job stops only once the program has (see job_wrapper.c),
    // so the screen then is the shell's, unless the program stopped before it
    // had left its own.
    bool wait_stopped(double seconds = 10);
    // Closes the terminal under the program, as a lost connection does.
    void hang_up();

    // Contents of a file, empty when missing.
    static std::string read_file(const std::string& path);

private:
    std::string tmux(const std::string& args);
    void send(const std::string& args);
    int tty_fd();
    int pane_pid();
    int queued_input();
    bool waits_for_input();
    bool waits_without_time_out();
    uint64_t bytes_read();
    uint64_t word(int i);
    bool at_gate();
    // GATE_SLEEP or GATE_INPUT, the wait a gated program stands in at the
    // gate, with whether the departure before it came from input; 0 when it
    // is not at the gate.
    int gate_kind(bool* after_input = nullptr);
    bool let_one_pass();
    bool throttled_sleep();
    bool wait_at_gate(double seconds);
    bool shell_at_prompt();
    std::string stable_capture(const std::string& flags, double seconds = 5);
    std::string socket_, home_, scores_, shared_, config_, root_, status_;
    int tty_ = -1;
    int pane_pid_ = -1;
    int steps_ = -1;
    uint64_t* words_ = nullptr;  // clock_gate.h
};

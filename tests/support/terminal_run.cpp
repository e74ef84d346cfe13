// The end-to-end harness: one private tmux server per run.
#include "terminal_run.h"

#include "clock_gate.h"
#include "process_waits.h"
#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef KM_BIN_DIR
#error "KM_BIN_DIR must name the folder of the built programs"
#endif
#ifndef KM_TEST_PRELOAD
#error "KM_TEST_PRELOAD must name the test preload library"
#endif
#ifndef KM_JOB_WRAPPER
#error "KM_JOB_WRAPPER must name the job that the tests' interactive shell runs"
#endif

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string run_capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Deadlines on the clock: on a loaded machine the polls themselves take time.
struct deadline {
    explicit deadline(double seconds)
        : end(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(seconds))) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end; }
    std::chrono::steady_clock::time_point end;
};

// A process of the pane's session, as /proc/<pid>/stat tells.
struct process {
    int pid = 0, ppid = 0, pgrp = 0, terminal_group = 0;
    char state = 0;
};

bool read_process(int pid, process& p) {
    const std::string stat = terminal_run::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return false;
    int session, tty;
    p.pid = pid;
    return sscanf(stat.c_str() + paren + 1, " %c %d %d %d %d %d", &p.state, &p.ppid, &p.pgrp, &session, &tty,
                  &p.terminal_group) == 6;
}

// The session of each process (the pane's shell leads the session of everything run in the pane).
std::vector<process> processes_of_session(int sid) {
    std::vector<process> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string stat = terminal_run::read_file(std::string("/proc/") + e->d_name + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos) continue;
        char state;
        int ppid, pgrp, session;
        if (sscanf(stat.c_str() + paren + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session) != 4) continue;
        process p;
        if (session == sid && state != 'Z' && read_process(atoi(e->d_name), p)) found.push_back(p);
    }
    closedir(proc);
    return found;
}

// The state letter of /proc/<pid>/stat ('T' stopped by a signal); 0 when the process is gone.
char process_state(int pid) {
    process p;
    return read_process(pid, p) ? p.state : 0;
}

wait_kind wait_of_process(int pid) { return wait_of(terminal_run::read_file("/proc/" + std::to_string(pid) + "/syscall")); }

// Whether every process of the session waits at least as `least` says. The
// calls of a process built for another architecture than the tests (the
// machine's own shell in a 32-bit build) cannot be read: one with a child in
// the session waits for that child, as every shell and the menu do; one
// without is not known to wait.
bool all_wait(const std::vector<process>& session, wait_kind least) {
    if (session.empty()) return false;
    for (const process& p : session) {
        if (same_architecture(p.pid)) {
            const wait_kind w = wait_of_process(p.pid);
            if (w == wait_kind::none || (least == wait_kind::untimed && w != wait_kind::untimed)) return false;
            continue;
        }
        bool parent = false;
        for (const process& child : session) parent = parent || child.ppid == p.pid;
        if (!parent) return false;
    }
    return true;
}

}  // namespace

std::string program_path(const std::string& name) { return std::string(KM_BIN_DIR) + "/" + name; }

terminal_run::terminal_run(const std::string& program) : terminal_run(program, options{}) {}

terminal_run::terminal_run(const std::string& program, const options& opts) {
    // A killed test's tmux server outlives it: stopped before its folder goes.
    scratch::sweep("km-e2e", [](const std::string& dir) {
        run_capture("tmux -S " + quote(dir + "/tmux.sock") + " kill-server >/dev/null 2>&1");
    });
    root_ = scratch::make("km-e2e");
    if (root_.empty()) throw std::runtime_error("terminal_run: mkdtemp failed");
    home_ = root_ + "/home";
    scores_ = root_ + "/scores";
    shared_ = root_ + "/shared";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(scores_);
    std::filesystem::create_directories(shared_);
    socket_ = root_ + "/tmux.sock";
    config_ = root_ + "/tmux.conf";
    // The pane's commands go through this shell, not the login shell of
    // whoever runs the tests, which may be none (a build user's nologin).
    std::ofstream(config_) << "set -g default-shell /bin/sh\n"
                           << "set -g default-terminal " << opts.term << "\n"
                           << "set -g status off\n"
                           << "set -g history-limit 0\n";

    std::map<std::string, std::string> env = {
        {"HOME", home_},
        {"KM_SCORES_DIR", scores_},
        {"USER", "tester"},
        {"TERM", opts.term},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        // curses keeps its memory to the end on purpose; leaks would only change the exit status.
        // A preloaded library comes before the sanitizers' runtime, which they would otherwise refuse.
        {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"},
    };
    // Always preloaded, for the shared score directory of the test's own.
    env["LD_PRELOAD"] = KM_TEST_PRELOAD;
    env["KM_TEST_SHARED_DIR"] = shared_;
    if (opts.seed >= 0) env["KM_TEST_SEED"] = std::to_string(opts.seed);
    if (opts.gated) {
        const std::string gate = root_ + "/gate";
        std::filesystem::create_directories(gate);
        if (mkfifo((gate + "/steps").c_str(), 0600) != 0) throw std::runtime_error("terminal_run: mkfifo failed");
        steps_ = open((gate + "/steps").c_str(), O_RDWR | O_CLOEXEC);
        int cfd = open((gate + "/counts").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (steps_ < 0 || cfd < 0 || ftruncate(cfd, GATE_WORDS * sizeof(uint64_t)) != 0)
            throw std::runtime_error("terminal_run: gate files");
        void* map = mmap(nullptr, GATE_WORDS * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, cfd, 0);
        close(cfd);
        if (map == MAP_FAILED) throw std::runtime_error("terminal_run: mmap failed");
        words_ = static_cast<uint64_t*>(map);
        // The programs' clocks start where the machine's stand now, and stand still there.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        words_[GATE_MONOTONIC_NS] = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
        clock_gettime(CLOCK_REALTIME, &now);
        words_[GATE_REALTIME_NS] = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
        env["KM_TEST_GATE"] = gate;
    }
    for (const auto& [k, v] : opts.env) env[k] = v;
    // A default the test removes is not set again behind its back.
    for (const auto& name : opts.unset) env.erase(name);
    std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    if (!opts.path_prefix.empty()) path = opts.path_prefix + ":" + path;
    env["PATH"] = path;

    std::string command = "env -u KM_PLAYER -u NO_COLOR";
    for (const auto& name : opts.unset) command += " -u " + quote(name);
    for (const auto& [k, v] : env) command += " " + quote(k + "=" + v);
    command += " " + quote(program);
    for (const auto& a : opts.args) command += " " + quote(a);
    // A dead tmux pane does not reliably keep what the program printed last, so the
    // shell outlives the program and leaves its exit status in a file. It survives
    // Ctrl-C (a trap, unlike an ignore, is not inherited by the program). The pane's
    // title, set after the program's last output, tells when all of that is on the screen.
    status_ = root_ + "/status";
    const std::string job_command = command;
    command = "trap : INT; " + command + "; s=$?; printf '\\033]2;km-ended\\033\\\\'; echo $s > " +
              quote(status_ + ".new") + "; mv " + quote(status_ + ".new") + " " + quote(status_);
    const std::string size = "-x " + std::to_string(opts.cols) + " -y " + std::to_string(opts.rows);
    if (!opts.job_shell) {
        tmux("new-session -d -s run " + size + " " + quote(command + "; exec sleep 3600"));
        return;
    }

    // One command, so the job is one process that the shell waits for: a
    // stopped job never lets the status be written early, as the rest of a
    // command line typed at the prompt would run on when its first command
    // stops. The wrapper, unlike a script, stops only after the program has;
    // the script it runs, short to type, becomes the program.
    const std::string job = root_ + "/job";
    std::ofstream(job) << "#!/bin/sh\nexec " << job_command << "\n";
    chmod(job.c_str(), 0755);
    const std::string job_line = quote(KM_JOB_WRAPPER) + " " + quote(status_) + " " + quote(job);
    tmux("new-session -d -s run " + size + " " +
         quote("exec env HOME=" + quote(home_) + " HISTFILE=/dev/null 'PS1=km$ ' bash --norc --noprofile -i"));
    // The capture drops the blank that ends the prompt.
    if (!wait_for("km$")) {
        tmux("kill-server");
        throw std::runtime_error("terminal_run: the shell shows no prompt");
    }
    send("send-keys -t run -l " + quote(job_line));
    send("send-keys -t run Enter");
}

terminal_run::~terminal_run() {
    tmux("kill-server");
    if (tty_ >= 0) close(tty_);
    if (steps_ >= 0) close(steps_);
    if (words_ != nullptr) munmap(words_, GATE_WORDS * sizeof(uint64_t));
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string terminal_run::tmux(const std::string& args) {
    return run_capture("tmux -S " + quote(socket_) + " -f " + quote(config_) + " " + args + " 2>/dev/null");
}

int terminal_run::tty_fd() {
    if (tty_ < 0) {
        std::string name = tmux("display -p -t run '#{pane_tty}'");
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        if (!name.empty()) tty_ = open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    return tty_;
}

int terminal_run::pane_pid() {
    if (pane_pid_ < 0) pane_pid_ = atoi(tmux("display -p -t run '#{pane_pid}'").c_str());
    return pane_pid_;
}

int terminal_run::queued_input() {
    int n = 0;
    if (tty_fd() < 0 || ioctl(tty_fd(), FIONREAD, &n) != 0) return -1;
    return n;
}

bool terminal_run::waits_for_input() { return all_wait(processes_of_session(pane_pid()), wait_kind::timed); }

bool terminal_run::waits_without_time_out() { return all_wait(processes_of_session(pane_pid()), wait_kind::untimed); }

uint64_t terminal_run::bytes_read() {
    uint64_t total = 0;
    for (const process& p : processes_of_session(pane_pid())) {
        std::string io = read_file("/proc/" + std::to_string(p.pid) + "/io");
        size_t at = io.find("rchar: ");
        if (at != std::string::npos) total += strtoull(io.c_str() + at + 7, nullptr, 10);
    }
    return total;
}

// tmux writes to the terminal after answering the command: wait until the
// bytes are in the terminal's input or the program has already read them.
void terminal_run::send(const std::string& args) {
    const uint64_t before = bytes_read();
    tmux(args);
    for (deadline d(2); !d.passed() && queued_input() <= 0 && bytes_read() == before;) pause_ms(2);
}

void terminal_run::keys(const std::vector<std::string>& names) {
    std::string args = "send-keys -t run";
    for (const auto& n : names) {
        args += ' ';
        args += quote(n);
    }
    send(args);
}

void terminal_run::type(const std::string& text) {
    for (char c : text) send("send-keys -t run -l " + quote(std::string(1, c)));
}

void terminal_run::bytes(const std::string& raw) {
    std::string args = "send-keys -t run -H";
    char hex[4];
    for (unsigned char c : raw) {
        snprintf(hex, sizeof hex, " %02x", c);
        args += hex;
    }
    send(args);
}

void terminal_run::resize(int rows, int cols) {
    tmux("resize-window -t run -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    const std::string want = std::to_string(rows) + " " + std::to_string(cols) + "\n";
    for (deadline d(5); !d.passed();) {
        winsize ws{};
        if (tty_fd() >= 0 && ioctl(tty_fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row == rows && ws.ws_col == cols) return;
        pause_ms(5);
    }
}

std::string terminal_run::screen() { return tmux("capture-pane -p -t run"); }

std::string terminal_run::screen_with_attrs() { return tmux("capture-pane -p -e -t run"); }

std::string terminal_run::row_of(const std::string& screen, int y) {
    size_t at = 0;
    for (int i = 0; i < y; ++i) {
        at = screen.find('\n', at);
        if (at == std::string::npos) return "";
        ++at;
    }
    return screen.substr(at, screen.find('\n', at) - at);
}

std::string terminal_run::row(int y) { return row_of(screen(), y); }

std::string terminal_run::pane_format(const std::string& format) {
    std::string value = tmux("display -p -t run " + quote(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

struct termios terminal_run::terminal_modes() {
    struct termios modes {};
    if (tty_fd() < 0 || tcgetattr(tty_fd(), &modes) != 0) throw std::runtime_error("terminal_run: no terminal modes");
    return modes;
}

std::pair<int, int> terminal_run::cursor() {
    int x = -1, y = -1;
    sscanf(tmux("display -p -t run '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", &x, &y);
    return {y, x};
}

std::string terminal_run::title() {
    std::string t = tmux("display -p -t run '#{pane_title}'");
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

bool terminal_run::wait_until(const std::function<bool(const std::string&)>& holds, double seconds) {
    for (deadline d(seconds); !d.passed();) {
        if (holds(screen())) {
            // The text may come before the rest of the same repaint: let tmux take in all of it.
            stable_capture("", 1);
            return true;
        }
        pause_ms(20);
    }
    return false;
}

bool terminal_run::wait_for(const std::string& text, double seconds) {
    return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
}

bool terminal_run::wait_gone(const std::string& text, double seconds) {
    return wait_until([&](const std::string& s) { return s.find(text) == std::string::npos; }, seconds);
}

// The program stands still, so the screen changes only while tmux takes in
// what was written before: two equal captures in a row mean it has all of it.
std::string terminal_run::stable_capture(const std::string& flags, double seconds) {
    std::string last = tmux("capture-pane -p " + flags + " -t run");
    for (deadline d(seconds); !d.passed();) {
        pause_ms(20);
        std::string now = tmux("capture-pane -p " + flags + " -t run");
        if (now == last) return now;
        last = now;
    }
    return last;
}

bool terminal_run::settle(double seconds) {
    for (deadline d(seconds); !d.passed();) {
        const int queued = queued_input();
        if (queued == 0 && waits_for_input() && !throttled_sleep()) {
            // Past an escape sequence's delay, which also waits in poll with a key half read.
            const uint64_t read_so_far = bytes_read();
            pause_ms(80);
            if (queued_input() == 0 && waits_for_input() && bytes_read() == read_so_far) {
                stable_capture("");
                return true;
            }
            continue;
        }
        // A gated program pausing with keys unread reads them after the pause;
        // a sleep that a key began (a throttle) is part of answering that key.
        // Keys queued at a wait for input end that wait by themselves: a step
        // sent there would stay on the gate's pipe and let a later wait pass
        // that nobody asked to pass.
        if ((queued > 0 && gate_kind() == GATE_SLEEP) || throttled_sleep()) {
            if (!let_one_pass()) return false;
            continue;
        }
        pause_ms(5);
    }
    return false;
}

bool terminal_run::wait_answerable(double seconds) {
    // The deaf time began before the call, with the page: once as much time
    // has passed on the program's clock, a flashing page answers.
    const uint64_t clock_at_call = words_ != nullptr ? word(GATE_CLOCK_NS) : 0;
    for (deadline d(seconds); !d.passed();) {
        if (const int kind = gate_kind(); kind != 0) {
            const int queued = queued_input();
            if (kind == GATE_INPUT && queued == 0 && word(GATE_CLOCK_NS) - clock_at_call >= deaf_time_ms * 1000000ull) {
                stable_capture("");
                return true;
            }
            // Keys there end this wait for input by themselves (see settle).
            if (kind == GATE_INPUT && queued > 0) {
                pause_ms(2);
                continue;
            }
            if (!let_one_pass()) return false;
            continue;
        }
        // The gate's own wait has no time-out either: it is looked at again after the calls.
        auto answers = [&] { return queued_input() == 0 && !at_gate() && waits_without_time_out(); };
        if (answers()) {
            // Twice, a little apart: a call caught on its way through is not a wait.
            pause_ms(20);
            if (answers()) {
                stable_capture("");
                return true;
            }
        }
        pause_ms(2);
    }
    return false;
}

bool terminal_run::running() { return !std::filesystem::exists(status_); }

int terminal_run::wait_exit(double seconds) {
    for (deadline d(seconds); !d.passed();) {
        if (!running()) {
            // The shell set the title after the program's last output.
            for (deadline t(5); !t.passed();) {
                if (tmux("display -p -t run '#{pane_title}'").rfind("km-ended", 0) == 0) break;
                pause_ms(10);
            }
            return std::atoi(read_file(status_).c_str());
        }
        pause_ms(20);
    }
    return -1;
}

bool terminal_run::throttled_sleep() {
    bool after_input = false;
    return gate_kind(&after_input) == GATE_SLEEP && after_input;
}

std::vector<int> terminal_run::processes() {
    std::vector<int> found;
    for (const process& p : processes_of_session(pane_pid()))
        if (p.pid != pane_pid()) found.push_back(p.pid);
    return found;
}

bool terminal_run::shell_at_prompt() {
    process shell;
    if (!read_process(pane_pid(), shell)) return false;
    if (same_architecture(shell.pid)) return wait_of_process(shell.pid) != wait_kind::none;
    // A shell whose calls cannot be read: it has taken the terminal back from
    // the job and sleeps, twice a little apart (it reads at its prompt, as it
    // does nothing else there).
    for (int look = 0; look < 2; ++look) {
        if (look > 0) pause_ms(50);
        if (!read_process(pane_pid(), shell) || shell.state != 'S' || shell.terminal_group != shell.pgrp) return false;
    }
    return true;
}

bool terminal_run::wait_stopped(double seconds) {
    for (deadline d(seconds); !d.passed(); pause_ms(10)) {
        const std::vector<int> job = processes();
        bool stopped = !job.empty();
        for (int pid : job) stopped = stopped && process_state(pid) == 'T';
        if (stopped && shell_at_prompt()) {
            stable_capture("");
            return true;
        }
    }
    return false;
}

void terminal_run::hang_up() { tmux("kill-server"); }

uint64_t terminal_run::word(int i) { return words_ != nullptr ? __atomic_load_n(&words_[i], __ATOMIC_SEQ_CST) : 0; }

bool terminal_run::at_gate() { return gate_kind() != 0; }

// The program counts an arrival after it has set the wait's kind, and a
// departure after it has set how it left. So the words are read in that
// order, arrivals first and departures last, each read on its own: the kind
// read between them is then the arrival's own, and a departure in the midst
// shows as not being at the gate, never as being there. (Within one
// expression the order would be the compiler's to choose.)
int terminal_run::gate_kind(bool* after_input) {
    if (words_ == nullptr) return 0;
    const uint64_t arrivals = word(GATE_ARRIVALS);
    const auto kind = static_cast<int>(word(GATE_KIND));
    const bool by_input = word(GATE_BY_INPUT) == 1;
    const uint64_t departures = word(GATE_DEPARTURES);
    if (arrivals != departures + 1) return 0;
    if (after_input != nullptr) *after_input = by_input;
    return kind;
}

bool terminal_run::let_one_pass() {
    const uint64_t left = word(GATE_DEPARTURES);
    if (write(steps_, "s", 1) != 1) return false;
    for (deadline d(10); !d.passed();) {
        if (word(GATE_DEPARTURES) > left) return true;
        pause_ms(1);
    }
    return false;
}

// At the gate, or out of the gated play in a wait with no time-out (a
// question, a page): the only places a gated program stays, as its clock
// stands still and every timed wait of its own is at the gate.
bool terminal_run::wait_at_gate(double seconds) {
    auto still = [&] { return at_gate() || (queued_input() == 0 && waits_without_time_out()); };
    for (deadline d(seconds); !d.passed();) {
        if (at_gate()) return true;
        if (still()) {
            // Twice, a little apart: a call caught on its way through is not a wait.
            pause_ms(10);
            if (still()) return true;
        }
        pause_ms(2);
    }
    return false;
}

bool terminal_run::step(int pauses) {
    if (words_ == nullptr) throw std::logic_error("terminal_run::step: the run is not gated");
    for (int i = 0; i < pauses; ++i) {
        // A page that is not paced has no frame to let pass.
        if (!wait_at_gate(10) || !at_gate()) return false;
        if (!let_one_pass()) return false;
    }
    return wait_at_gate(10);
}

std::chrono::nanoseconds terminal_run::program_time() {
    if (words_ == nullptr) throw std::logic_error("terminal_run::program_time: the run is not gated");
    return std::chrono::nanoseconds(word(GATE_CLOCK_NS));
}

bool terminal_run::step_until(const std::function<bool(const std::string&)>& holds, int pauses) {
    for (int i = 0; i <= pauses; ++i) {
        if (holds(frozen_screen())) return true;
        if (i < pauses && !step()) return false;
    }
    return false;
}

bool terminal_run::step_until(const std::string& text, int pauses) {
    return step_until([&](const std::string& s) { return s.find(text) != std::string::npos; }, pauses);
}

std::string terminal_run::frozen_screen() {
    wait_at_gate(10);
    return stable_capture("");
}

std::string terminal_run::frozen_screen_with_attrs() {
    wait_at_gate(10);
    return stable_capture("-e");
}

std::string terminal_run::read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> terminal_run::cells(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xf0) n = 4;
        else if (lead >= 0xe0) n = 3;
        else if (lead >= 0xc0) n = 2;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

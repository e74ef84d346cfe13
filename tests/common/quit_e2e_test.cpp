// Ctrl-C in a real terminal, at every moment of a program: before its first
// instruction, in play, while its result waits for the table's lock, and at
// the question after a game. Each time "Quit.", status 2, the terminal as the
// shell wants it, and a table either untouched or holding the finished merge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "games.h"
#include "terminal_run.h"

#ifndef KM_INTERRUPTED_START
#error "KM_INTERRUPTED_START must name the program that starts another with Ctrl-C pending"
#endif

namespace {

// The shell's screen after the program: "Quit." alone at the start of its line, nothing of the program's screen.
void expect_quit_line(terminal_run& t, const std::string& what) {
    const std::string screen = t.screen();
    int quit_rows = 0;
    for (int row = 0; row < 24; ++row) {
        std::string line = terminal_run::row_of(screen, row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.find("Quit.") == std::string::npos) continue;
        ++quit_rows;
        EXPECT_EQ(line, "Quit.") << what << "\n" << screen;
    }
    EXPECT_EQ(quit_rows, 1) << what << "\n" << screen;
}

// The terminal as a shell needs it: the main screen, the cursor shown, the
// keypad and the mouse reports off, lines edited and echoed.
void expect_terminal_restored(terminal_run& t, const std::string& what) {
    EXPECT_EQ(t.pane_format("#{alternate_on}"), "0") << what;
    EXPECT_EQ(t.pane_format("#{cursor_flag}"), "1") << what;
    EXPECT_EQ(t.pane_format("#{keypad_cursor_flag}#{keypad_flag}"), "00") << what;
    EXPECT_EQ(t.pane_format("#{mouse_any_flag}"), "0") << what;
    const struct termios modes = t.terminal_modes();
    for (const auto& [flag, name] : {std::pair{ICANON, "icanon"}, {ECHO, "echo"}, {ISIG, "isig"}})
        EXPECT_TRUE(modes.c_lflag & flag) << what << ": -" << name;
    EXPECT_TRUE(modes.c_iflag & ICRNL) << what << ": -icrnl";
    EXPECT_TRUE(modes.c_oflag & OPOST) << what << ": -opost";
}

// Every program of the one list of games (cmake/games.cmake).
constexpr const auto& programs = suite_programs;

TEST(CtrlC, PendingAtTheFirstInstructionEndsEveryProgramBeforeItStartsAnything) {
    for (const char* program : programs) {
        terminal_run::options o;
        o.args = {program_path(program)};
        terminal_run t(KM_INTERRUPTED_START, o);
        EXPECT_EQ(t.wait_exit(), 2) << program;
        expect_quit_line(t, program);
        expect_terminal_restored(t, program);
        // Nothing was drawn: the program never came as far as curses.
        std::string screen = t.screen();
        screen.erase(std::remove(screen.begin(), screen.end(), ' '), screen.end());
        screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
        EXPECT_EQ(screen, "Quit.") << program;
        EXPECT_TRUE(std::filesystem::is_empty(t.scores_dir())) << program;
    }
}

TEST(CtrlC, InPlayEndsEveryProgramAndRecordsNothing) {
    const struct {
        const char* program;
        const char* shown;  // on the screen once the program plays
        std::vector<std::string> args;
    } cases[] = {
        {"coilclash", "Your wins: 0", {}},   {"arrowpip", "Shots: 10", {}}, {"voltrider", "Score:", {}},
        {"blockhop", "Score: 0", {}},        {"ropeheave", "Type!", {}},   {"glyphpair", "................", {}},
        {"kelmora", "Enter a name", {}},     // the arguments' line stays a line of its own
        {"ropeheave", "Type!", {"extra"}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.program) + (c.args.empty() ? "" : " with an argument");
        terminal_run::options o;
        o.gated = true;
        o.args = c.args;
        terminal_run t(program_path(c.program), o);
        ASSERT_TRUE(t.wait_for(c.shown)) << what << "\n" << t.screen();
        t.keys({"C-c"});
        EXPECT_EQ(t.wait_exit(), 2) << what;
        expect_quit_line(t, what);
        expect_terminal_restored(t, what);
        if (!c.args.empty()) {
            EXPECT_TRUE(t.wait_for("This game doesn't take arguments", 1)) << t.screen();
        }
        EXPECT_TRUE(std::filesystem::is_empty(t.scores_dir())) << what;
    }
}

// The player's own shell after Ctrl-C in a game: its prompt back, and what is
// typed there echoed and run as a line.
TEST(CtrlC, LeavesTheShellATerminalThatEchoesAndEditsLines) {
    terminal_run::options o;
    o.job_shell = true;
    terminal_run t(program_path("glyphpair"), o);
    ASSERT_TRUE(t.wait_for("................")) << t.screen();
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 2);
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Quit.\nkm$") != std::string::npos; }))
        << t.screen();
    t.type("stty -a | tr ' ' '\\n' | grep -x -e -icanon -e -echo -e -isig -e -icrnl -e -opost -c");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("\n0\nkm$") != std::string::npos; }))
        << t.screen();
}

// The lock of a table file, held by the test as another game would hold it.
class held_lock {
public:
    explicit held_lock(const std::string& table) : fd_(open((table + ".lock").c_str(), O_RDONLY | O_CREAT, 0644)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~held_lock() {
        if (fd_ >= 0) close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string proc_line(int pid, const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return "";
}

bool sleeping_call(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long nr = -1;
    if (!(in >> nr)) return false;
#ifdef SYS_nanosleep
    if (nr == SYS_nanosleep) return true;
#endif
#ifdef SYS_clock_nanosleep
    if (nr == SYS_clock_nanosleep) return true;
#endif
    return false;
}

template <class Holds>
bool eventually(Holds holds, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A game ended while another holds the table's lock waits for it, retrying
// between short sleeps: that is where the merge stands when Ctrl-C comes. The
// game is held still there (a stop), so that the lock's patience cannot run out
// however slow the machine, and continued once the interrupt is on its way.
// Not gated: a gated run's clock would let the whole patience pass at once.
TEST(CtrlC, WhileTheResultWaitsForTheTablesLockEndsTheGameAndLeavesTheTableAsItWas) {
    terminal_run t(program_path("ropeheave"));
    const std::string table = t.scores_dir() + "/ropeheave_scores";
    std::ofstream(table) << "champ : 100\n";
    // The home file too: a game that gave up waiting would go there next.
    held_lock shared(table), home(t.home() + "/.ropeheave_scores");
    ASSERT_TRUE(shared.held() && home.held());
    ASSERT_TRUE(t.wait_for("Type!"));

    t.keys({"q"});
    int game = -1;
    ASSERT_TRUE(eventually([&] {
        for (int pid : t.processes())
            if (sleeping_call(pid)) game = pid;
        return game > 0;
    })) << t.screen();
    kill(game, SIGSTOP);
    ASSERT_TRUE(eventually([&] { return proc_line(game, "status", "State:\t").rfind("T", 0) == 0; }));
    t.keys({"C-c"});
    // SIGINT (2) among the signals pending for the whole process.
    ASSERT_TRUE(eventually([&] { return (std::strtoull(proc_line(game, "status", "ShdPnd:\t").c_str(), nullptr, 16) & 2) != 0; }));
    kill(game, SIGCONT);

    EXPECT_EQ(t.wait_exit(), 2);
    expect_quit_line(t, "merging");
    expect_terminal_restored(t, "merging");
    EXPECT_EQ(terminal_run::read_file(table), "champ : 100\n");
    for (const auto& e : std::filesystem::directory_iterator(t.scores_dir())) {
        const std::string name = e.path().filename();
        EXPECT_TRUE(name == "ropeheave_scores" || name == "ropeheave_scores.lock") << name << " left behind";
    }
    EXPECT_FALSE(std::filesystem::exists(t.home() + "/.ropeheave_scores"));
}

TEST(CtrlC, AtTheQuestionAfterAGameEndsTheProgramWithTheGameRecorded) {
    terminal_run::options o;
    o.gated = true;
    terminal_run t(program_path("ropeheave"), o);
    std::ofstream(t.scores_dir() + "/ropeheave_scores") << "champ : 100\n";
    ASSERT_TRUE(t.wait_for("Type!"));
    t.keys({"q"});
    ASSERT_TRUE(t.wait_for("Wanna play again? (y/n)")) << t.screen();
    ASSERT_TRUE(t.wait_answerable());
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 2);
    expect_quit_line(t, "question");
    expect_terminal_restored(t, "question");
    EXPECT_EQ(terminal_run::read_file(t.scores_dir() + "/ropeheave_scores"), "champ : 100\ntester : 0\n");
}

}  // namespace

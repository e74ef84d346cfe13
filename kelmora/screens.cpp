// Drawing and waiting screens of the menu, and the launching of programs.
#include "screens.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "draw.h"
#include "input.h"
#include "programs.h"
#include "score_store.h"
#include "waits.h"

namespace kelmora {

attr_t palette[4] = {A_NORMAL, A_STANDOUT, A_NORMAL, A_NORMAL};

void init_palette() {
    start_color();
    // No default colours on purpose: the bands and titles are drawn on black.
    init_pair(1, COLOR_RED, COLOR_BLACK);
    init_pair(2, COLOR_MAGENTA, COLOR_BLACK);
    init_pair(3, COLOR_YELLOW, COLOR_BLACK);
    init_pair(4, COLOR_GREEN, COLOR_BLACK);
    for (int i = 0; i < 4; ++i) palette[i] = COLOR_PAIR(i + 1);
}

void init_plain_palette() { palette[1] = inverse_attr(); }

namespace {

// Names and titles may hold multi-byte characters.
void put_string(int row, int col, const char* text, attr_t attr) {
    put_clipped(row, col, COLS, text, attr);
}

// The menu's one way to wait for a key.
int next_key(const redraw_fn& redraw) { return wait_key(stdscr, {}, redraw); }

}  // namespace

void draw_screen_border() {
    auto edge = [](int row, int col) { put(row, col, ' ' | A_REVERSE | palette[(row + col) % 4]); };
    for (int row = 0; row < LINES; ++row) {
        edge(row, COLS - 1);
        edge(row, 0);
    }
    for (int col = 0; col < COLS; ++col) {
        edge(LINES - 1, col);
        edge(0, col);
    }
}

void draw_backdrop() {
    for (int row = 0; row < LINES; ++row)
        for (int col = 0; col < COLS; ++col) put(row, col, '#' | palette[backdrop_band(row, col, LINES)]);
    for (int r = 0; r < logo_rows; ++r)
        for (int c = 0; c < logo_cols; ++c)
            if (logo_cell(r, c)) put(LINES / 2 - 5 + r, COLS / 2 - 21 + c, ' ');
}

void draw_list(const char* items, const char* title, const list_view& view) {
    werase(stdscr);
    draw_screen_border();
    const int title_at = title_column(COLS, static_cast<int>(strlen(title)));
    if (title_at >= 0) put_string(1, title_at, title, palette[1]);
    char item[item_name_size];
    for (int j = 0; j < view_rows(LINES) && view.top + j < view.count; ++j) {
        int row = 2 + j;
        int k = view.top + j;
        nth_item(items, k, item);
        put(row, 1, item, k == view.sel ? palette[row % 4] | inverse_attr() : A_NORMAL);
    }
    wrefresh(stdscr);
}

int list_menu(const char* items, const char* title) {
    list_view view;
    view.count = item_count(items);
    auto pass = [&] {
        bring_into_view(view, view_rows(LINES));
        draw_list(items, title, view);
    };
    for (;;) {
        pass();
        int key = next_key(pass);
        list_move move = list_key(key);
        if (apply_move(view, move)) return move == list_move::choose ? view.sel : -1;
    }
}

namespace {

// A game the menu started leaves its screen on Ctrl-Z (curses does that)
// and then stops; the shell shows its "Stopped" line and prompt as soon as
// the menu, the one process of the job it knows, has stopped. So the menu
// stops only after the game has: stopped at once, it would have the shell
// write its prompt on the game's screen, which the game then takes away.
// The shell runs the command as `exec`, so that the menu's child is the game
// itself and its stop is the game's, not the shell's.
void ignore_signal(int) {}

// The menu's signal handling as it was before a game started, put back after.
struct kept_signals {
    struct sigaction int_action {}, quit_action {}, tstp_action {};
    sigset_t mask;
};

// SIGINT and SIGQUIT ignored, SIGTSTP noted, SIGCHLD held while the game runs;
// whether the menu runs with job control.
bool hold_signals(kept_signals& kept) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &kept.int_action);
    sigaction(SIGQUIT, &ignore, &kept.quit_action);
    // Not curses' handler, which would repaint the menu over the game on `fg`.
    // A handler and not SIG_IGN, which the game would inherit: it is put back
    // to the default in the game. Ignored (started without job control), it
    // stays ignored, in the game too.
    sigaction(SIGTSTP, nullptr, &kept.tstp_action);
    const bool job_control = kept.tstp_action.sa_handler != SIG_IGN;
    if (job_control) {
        struct sigaction note {};
        note.sa_handler = ignore_signal;
        sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        sigaction(SIGTSTP, &note, nullptr);
    }
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &kept.mask);
    return job_control;
}

void restore_signals(const kept_signals& kept) {
    sigaction(SIGINT, &kept.int_action, nullptr);
    sigaction(SIGQUIT, &kept.quit_action, nullptr);
    sigaction(SIGTSTP, &kept.tstp_action, nullptr);
    sigprocmask(SIG_SETMASK, &kept.mask, nullptr);
}

// The game has left its screen and stopped: now the menu, the way the shell
// calls "Stopped". It goes on here when the job is continued.
void stop_with_game() {
    struct sigaction plain {}, note {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(SIGTSTP, &plain, &note);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    kill(getpid(), SIGTSTP);
    sigaction(SIGTSTP, &note, nullptr);
}

// The game's status once it has ended, through every stop of it; -1 when it cannot be waited for.
int wait_through_stops(pid_t pid, bool job_control) {
    int status = -1;
    while (pid > 0) {
        const pid_t got = waitpid(pid, &status, WUNTRACED);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (!WIFSTOPPED(status)) break;
        if (job_control) stop_with_game();
    }
    return status;
}

// Runs `command` through the shell, as system() does (SIGINT and SIGQUIT
// ignored while it runs, SIGCHLD held, its status returned), waiting through
// the game's stops: each one stops the menu too, until the job is continued.
int run_through_shell(const std::string& command) {
    kept_signals kept;
    const bool job_control = hold_signals(kept);
    // `exec` answers a program it cannot find with 126 instead of 127 when some
    // folder on the command path is closed to the player (another user's home,
    // say), and the menu would take that for the game's own status: asked
    // first, the shell says "not found" as 127 whatever the path holds.
    std::string line = "command -v ";
    line.append(command).append(" >/dev/null 2>&1 || exit 127; exec ").append(command);
    const pid_t pid = fork();
    if (pid == 0) {
        sigaction(SIGINT, &kept.int_action, nullptr);
        sigaction(SIGQUIT, &kept.quit_action, nullptr);
        sigprocmask(SIG_SETMASK, &kept.mask, nullptr);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = wait_through_stops(pid, job_control);
    restore_signals(kept);
    return status;
}

}  // namespace

void draw_not_run(const char* name, beside why) {
    werase(stdscr);
    draw_screen_border();
    const std::string text = std::string(name) + (why == beside::unsafe ? ": not run, others could change it. Press a key."
                                                                          : ": not installed. Press a key.");
    const int at = title_column(COLS, static_cast<int>(text.size()));
    put_string(LINES / 2, at < 1 ? 1 : at, text.c_str(), A_NORMAL);
    wrefresh(stdscr);
}

void launch_game(int k) {
    def_prog_mode();
    endwin();
    nth_item(menu_items, k, item_name);
    beside place = beside::found;
    {
        int status = run_through_shell(item_name);
        // 127 is the shell's answer for a command it cannot find. A build or an
        // unpacked copy keeps the games beside the menu; the current folder is
        // anyone's, so a program there is never run.
        if (status == 127 << 8) {
            const program_place beside_menu = program_beside_menu(item_name);
            place = beside_menu.what;
            // Quoted whole: the folder's name is no command.
            if (place == beside::found) status = run_through_shell(shell_quoted(beside_menu.path));
        }
        // However the program ended, the menu comes back.
        static_cast<void>(status);
        reset_prog_mode();
    }
    // The game drew over everything: the next refresh must repaint it all.
    clearok(curscr, TRUE);
    if (place == beside::found) return;
    const std::string name = item_name;
    flushinp();
    draw_not_run(name.c_str(), place);
    next_key([&] { draw_not_run(name.c_str(), place); });
}

void draw_name_entry(const name_entry& name, const char* hint) {
    werase(stdscr);
    draw_backdrop();
    put(LINES / 2 - 2, COLS / 2 - 15, "Enter a name, then press enter", A_NORMAL);
    put_string(LINES / 2, (COLS - shown_width(name)) / 2, name.player_name, A_NORMAL);
    if (hint != nullptr) put(LINES / 2 + 2, (COLS - static_cast<int>(strlen(hint))) / 2, hint, A_NORMAL);
    wrefresh(stdscr);
}

void enter_player_name() {
    name_entry name;
    start_name(name, getenv("USER"));
    // Shown from a dropped key until the next key that is taken.
    const char* hint = nullptr;
    auto draw = [&] { draw_name_entry(name, hint); };
    for (;;) {
        draw();
        int key = next_key(draw);
        const name_edit edit = name_key(key);
        hint = name_hint(name, edit);
        if (apply_edit(name, edit, key)) {
            setenv("KM_PLAYER", name.player_name, 1);
            return;
        }
    }
}

void draw_score_table(const std::vector<score_entry>& table, const std::string& player, const table_page* page) {
    werase(stdscr);
    draw_screen_border();
    if (page == nullptr) {
        put_string(1, COLS / 2 - 6, "High Scores", palette[1]);
    } else {
        // Laid out for the width of each pass: a resize may shorten or lengthen it.
        const std::string title = table_title(page->file_name, page->where, page->home, COLS - 2);
        const int at = title_column(COLS, text_width(title));
        if (at >= 0) put_clipped(1, at, COLS - 1, title.c_str(), palette[1]);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        int row = 2 + static_cast<int>(i);
        attr_t attr = is_players(table[i], player) ? palette[row % 4] : A_NORMAL;
        const int score_at = score_column(COLS, table[i].score);
        // By the cells it takes, with a blank before the score.
        put_string(row, 1, fit_width(table[i].name, score_at - 2).c_str(), attr);
        put_string(row, score_at, score_text(table[i].score).c_str(), attr);
    }
    wrefresh(stdscr);
}

namespace {

void show_table(const std::vector<score_entry>& table, const table_page* page = nullptr) {
    std::string player = current_player();
    draw_score_table(table, player, page);
    flushinp();
    next_key([&] { draw_score_table(table, player, page); });
}

}  // namespace

void browse_scores() {
    for (;;) {
        int k = list_menu(score_file_list, "High Scores");
        if (k < 0) {
            werase(stdscr);
            return;
        }
        nth_item(score_file_list, k, item_name);
        // The same file reached twice (KM_SCORES_DIR naming the shared directory) is shown once.
        std::vector<std::pair<dev_t, ino_t>> shown;
        for (const score_location& l :
             score_locations(item_name, getenv("KM_SCORES_DIR"), system_score_dir, getenv("HOME"))) {
            struct stat st;
            std::vector<score_entry> table;
            // The player's own home table may be a link of the player's, as the games follow it.
            const std::string path = l.home ? home_table_path(l.path) : l.path;
            if (!read_whole_table(path.c_str(), table_rows_shown, table, &st)) continue;
            std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
            bool seen = false;
            for (const auto& s : shown) seen = seen || s == id;
            if (seen) continue;
            shown.push_back(id);
            const table_page page{item_name, l, getenv("HOME")};
            show_table(table, &page);
        }
    }
}

}  // namespace kelmora

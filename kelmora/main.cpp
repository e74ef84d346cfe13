// kelmora: the menu that starts the games, asks for the player's name and shows the score tables.
#include <cstdio>
#include <cstdlib>

#include "programs.h"
#include "rules.h"
#include "screens.h"
#include "start.h"
#include "privilege.h"
#include "program_args.h"

namespace {

// The terminal's title while the menu runs, given back where the terminal keeps them.
void set_title() {
    using namespace kelmora;
    if (has_title_stack(getenv("TERM"))) {
        // Saved before it is changed, given back on every way out: they all
        // exit, but Ctrl-C's, which has it written with the rest.
        printf("\033[22;0t");
        quit_writes_too("\033[23;0t");
        atexit([] {
            printf("\033[23;0t");
            fflush(stdout);
        });
    }
    // Window title, then icon name.
    printf("\033]2;%s\a", "KELMORA!");
    printf("\033]0;%s\a", "KELMORA!");
}

// The main menu, until the player leaves.
[[noreturn]] void run_menu() {
    using namespace kelmora;
    for (;;) {
        int k = list_menu(menu_items, "Main Menu");
        if (k == menu_high_scores) {
            browse_scores();
        } else if (k == menu_help) {
            list_menu(menu_help_text, "How to read help pages");
        } else if (k < 0) {
            quit_program();
        } else {
            launch_game(k);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    answer_version_or_help(argc, argv, "", "Menu of terminal games and their high scores");
    install_quit_on_signal();
    using namespace kelmora;
    if (!drop_extra_privileges()) {
        fputs("kelmora: cannot give up extra privileges\n", stderr);
        return 1;
    }
    // The shell that starts the games looks for them on this path: an empty or
    // relative entry on it would be the folder the menu was started from,
    // where anyone may have planted a program of a listed name.
    if (const char* path = getenv("PATH"); path != nullptr) setenv("PATH", absolute_search_path(path).c_str(), 1);
    set_title();
    refuse_arguments(argc);
    fflush(stdout);

    if (start_curses()) init_palette();
    else init_plain_palette();
    enter_player_name();
    run_menu();
}

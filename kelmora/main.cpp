// kelmora: the menu that starts the games, asks for the player's name and shows the score tables.
#include <cstdio>
#include <cstdlib>

#include "rules.h"
#include "screens.h"
#include "start.h"
#include "privilege.h"

int main(int argc, char**) {
    install_quit_on_signal();
    using namespace kelmora;
    if (!drop_extra_privileges()) {
        fputs("kelmora: cannot give up extra privileges\n", stderr);
        return 1;
    }
    if (has_title_stack(getenv("TERM"))) {
        // Saved before it is changed, given back on every way out: the ones
        // that exit, and Ctrl-C, which ends the program without exit's handlers.
        static const char give_title_back[] = "\033[23;0t";
        printf("\033[22;0t");
        fflush(stdout);
        atexit([] {
            printf("%s", give_title_back);
            fflush(stdout);
        });
        quit_also_writes(give_title_back);
    }
    // Window title, then icon name.
    printf("\033]2;%s\a", "KELMORA!");
    printf("\033]0;%s\a", "KELMORA!");
    refuse_arguments(argc);
    fflush(stdout);

    if (start_curses()) init_palette();
    else init_plain_palette();
    enter_player_name();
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

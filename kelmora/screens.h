// The menu's screens: palette, border, backdrop, the list widget, the launcher,
// the name entry and the high-score browser.
#pragma once

#include <curses.h>

#include <cstdio>
#include <string>
#include <vector>

#include "programs.h"
#include "rules.h"

namespace kelmora {

// Attributes picked by position modulo 4: pairs 1 to 4 with colours,
// { plain, standout, plain, plain } without.
extern attr_t palette[4];

// Sets up the four colour pairs (on black) and the palette.
void init_palette();

// Without colours: the palette's one attribute that stands out (the titles,
// a band in four, the player's rows, the selection) is reverse video where the
// terminal has it, not the description's standout, which may be italics.
void init_plain_palette();

// Running bands of the four colours in reverse video around the whole screen.
void draw_screen_border();

// The whole screen of coloured '#' bands with the logo punched out as blanks.
void draw_backdrop();

// One pass of a list: border, title, the visible items, the selection.
void draw_list(const char* items, const char* title, const list_view& view);

// Lets the player choose from `items`; the chosen index, or -1 on 'q' or ESC.
int list_menu(const char* items, const char* title);

// Starts the program of main-menu item k through the shell and waits for it.
// One the shell cannot find runs from beside the menu; found nowhere (or
// there, where others could change it), the menu says so until a key.
void launch_game(int k);

// What the menu says of a program it did not run.
void draw_not_run(const char* name, beside why);

// The name-entry screen as it stands.
// `hint`, when not null, goes on a line of its own under the name.
void draw_name_entry(const name_entry& name, const char* hint = nullptr);

// Asks for the player's name and exports it as KM_PLAYER.
void enter_player_name();

// Which table a page of the browser shows: its file's name and where it is.
struct table_page {
    const char* file_name;
    score_location where;
    const char* home;  // $HOME, which the home file is named after
};

// One table: border, title, the entries with the player's own highlighted.
// The title names the game and the table's place when the page is given.
void draw_score_table(const std::vector<score_entry>& table, const std::string& player,
                      const table_page* page = nullptr);

// Lists the score files and shows the chosen one from every location that has it.
void browse_scores();

}  // namespace kelmora

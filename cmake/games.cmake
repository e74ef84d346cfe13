# The suite's games, written once: the programs built and installed, the
# tables the set-group-id install shares, the menu's lists, and each game's
# end of play all come from this list, through the header and the shell
# include generated below.
#
# km_game(NAME [TABLE file SIZE n LAYOUT framed|printed] [MENU_BEFORE item | NOT_IN_MENU] [SCORES_BEFORE item])
#   TABLE, SIZE    the score table a game keeps: its file name and its number of entries
#   LAYOUT         the page its table is shown on: framed (80x24, a border) or printed (line by line)
#   MENU_BEFORE    the main-menu entry it is listed before (default: at the end)
#   NOT_IN_MENU    the menu does not list it
#   SCORES_BEFORE  the entry of the menu's list of score files its table goes before (default: at the end)
set(KM_GAMES "")
set(KM_SCORE_KEEPERS "")
set(km_games_entries "")
function(km_game name)
  cmake_parse_arguments(G "NOT_IN_MENU" "TABLE;SIZE;LAYOUT;MENU_BEFORE;SCORES_BEFORE" "" ${ARGN})
  if(G_TABLE AND NOT G_SIZE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "km_game(${name}): a table needs a SIZE of one entry or more")
  endif()
  if(G_TABLE AND NOT G_LAYOUT MATCHES "^(framed|printed)$")
    message(FATAL_ERROR "km_game(${name}): a table needs a LAYOUT, framed or printed")
  endif()
  set(table "nullptr")
  set(size 0)
  set(layout none)
  if(G_TABLE)
    set(table "\"${G_TABLE}\"")
    set(size ${G_SIZE})
    set(layout ${G_LAYOUT})
    set(KM_SCORE_KEEPERS ${KM_SCORE_KEEPERS} ${name} PARENT_SCOPE)
  endif()
  set(menu "\"${G_MENU_BEFORE}\"")
  if(G_NOT_IN_MENU)
    set(menu "nullptr")
  endif()
  set(KM_GAMES ${KM_GAMES} ${name} PARENT_SCOPE)
  set(km_games_entries "${km_games_entries}    {\"${name}\", ${table}, ${size}, table_layout::${layout}, ${menu}, \"${G_SCORES_BEFORE}\"},\n" PARENT_SCOPE)
endfunction()

km_game(coilclash MENU_BEFORE tricell)
km_game(arrowpip  TABLE arrowpip_scores  SIZE 11 LAYOUT framed  MENU_BEFORE crumbchase SCORES_BEFORE grudgerun_scores)
km_game(voltrider TABLE voltrider_scores SIZE 10 LAYOUT printed MENU_BEFORE crumbchase SCORES_BEFORE crumbchase_scores)
km_game(blockhop  TABLE blockhop_scores  SIZE 10 LAYOUT printed NOT_IN_MENU)
km_game(ropeheave TABLE ropeheave_scores SIZE 11 LAYOUT framed  MENU_BEFORE chestdig SCORES_BEFORE grudgerun_scores)
km_game(glyphpair MENU_BEFORE ropeheave)

# The menu, the suite's one program that is not a game.
set(KM_MENU kelmora)

# For the C++ code (common/games/games.h), rewritten only when the list changes.
list(TRANSFORM KM_GAMES REPLACE "^(.+)$" "\"\\1\", " OUTPUT_VARIABLE km_programs_quoted)
list(JOIN km_programs_quoted "" km_programs_entries)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/suite_games.inc
     CONTENT "// Made by CMake from cmake/games.cmake.\ninline constexpr game_entry suite_games[] = {\n${km_games_entries}};\ninline constexpr char suite_menu[] = \"${KM_MENU}\";\ninline constexpr const char* suite_programs[] = {${km_programs_entries}suite_menu};\n"
     @ONLY)
# For the scripts.
string(REPLACE ";" " " km_keepers_words "${KM_SCORE_KEEPERS}")
string(REPLACE ";" " " km_games_words "${KM_GAMES}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/games.sh
     CONTENT "# Made by CMake from cmake/games.cmake.\nkm_games=\"${km_games_words}\"\nkm_score_keepers=\"${km_keepers_words}\"\nkm_menu=\"${KM_MENU}\"\nkm_programs=\"${km_games_words} ${KM_MENU}\"\n"
     @ONLY)

# For the menu's manual page: each game's, under SEE ALSO.
list(TRANSFORM KM_GAMES PREPEND ".BR " OUTPUT_VARIABLE km_see_also)
list(TRANSFORM km_see_also APPEND " (6)")
list(JOIN km_see_also ",\n" KM_SEE_ALSO_GAMES)

# The suite's games, written once: the programs built and installed, the
# tables the set-group-id install shares, the menu's lists, and each game's
# end of play all come from this list, through the header and the shell
# include generated below.
#
# km_game(NAME [TABLE file SIZE n] [MENU_BEFORE item | NOT_IN_MENU] [SCORES_BEFORE item])
#   TABLE, SIZE    the score table a game keeps: its file name and its number of entries
#   MENU_BEFORE    the main-menu entry it is listed before (default: at the end)
#   NOT_IN_MENU    the menu does not list it
#   SCORES_BEFORE  the entry of the menu's list of score files its table goes before (default: at the end)
set(KM_GAMES "")
set(KM_SCORE_KEEPERS "")
set(km_games_entries "")
function(km_game name)
  cmake_parse_arguments(G "NOT_IN_MENU" "TABLE;SIZE;MENU_BEFORE;SCORES_BEFORE" "" ${ARGN})
  if(G_TABLE AND NOT G_SIZE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "km_game(${name}): a table needs a SIZE of one entry or more")
  endif()
  set(table "nullptr")
  set(size 0)
  if(G_TABLE)
    set(table "\"${G_TABLE}\"")
    set(size ${G_SIZE})
    set(KM_SCORE_KEEPERS ${KM_SCORE_KEEPERS} ${name} PARENT_SCOPE)
  endif()
  set(menu "\"${G_MENU_BEFORE}\"")
  if(G_NOT_IN_MENU)
    set(menu "nullptr")
  endif()
  set(KM_GAMES ${KM_GAMES} ${name} PARENT_SCOPE)
  set(km_games_entries "${km_games_entries}    {\"${name}\", ${table}, ${size}, ${menu}, \"${G_SCORES_BEFORE}\"},\n" PARENT_SCOPE)
endfunction()

km_game(coilclash MENU_BEFORE tricell)
km_game(arrowpip  TABLE arrowpip_scores  SIZE 11 MENU_BEFORE crumbchase SCORES_BEFORE grudgerun_scores)
km_game(voltrider TABLE voltrider_scores SIZE 10 MENU_BEFORE crumbchase SCORES_BEFORE crumbchase_scores)
km_game(blockhop  TABLE blockhop_scores  SIZE 10 NOT_IN_MENU)
km_game(ropeheave TABLE ropeheave_scores SIZE 11 MENU_BEFORE chestdig SCORES_BEFORE grudgerun_scores)
km_game(glyphpair MENU_BEFORE ropeheave)

# For the C++ code (common/games/games.h), rewritten only when the list changes.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/suite_games.inc
     CONTENT "// Made by CMake from cmake/games.cmake.\ninline constexpr game_entry suite_games[] = {\n${km_games_entries}};\n"
     @ONLY)
# For the test scripts.
string(REPLACE ";" " " km_keepers_words "${KM_SCORE_KEEPERS}")
string(REPLACE ";" " " km_games_words "${KM_GAMES}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/games.sh
     CONTENT "# Made by CMake from cmake/games.cmake.\nkm_games=\"${km_games_words}\"\nkm_score_keepers=\"${km_keepers_words}\"\n"
     @ONLY)

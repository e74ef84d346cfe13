# curses_wide: the wide-character curses the programs draw with. Most systems
# call its library ncursesw, which FindCurses looks for; some (macOS, several
# BSDs) build the plain ncurses with wide characters in it. So: FindCurses'
# ncursesw where it finds one; else the first of pkg-config's ncursesw and
# ncurses, then FindCurses' plain curses, that is wide-capable (has wadd_wch).
# KM_PORTABLE_FALLBACKS skips the first, so the checks themselves get built.
include(CheckSymbolExists)

# km_wide_curses(NAME LIBRARIES INCLUDES): KM_CURSES_LIBRARIES and
# KM_CURSES_INCLUDE_DIRS set to these when the library draws wide characters.
function(km_wide_curses name libraries includes)
  set(CMAKE_REQUIRED_LIBRARIES ${libraries})
  set(CMAKE_REQUIRED_INCLUDES ${includes})
  set(CMAKE_REQUIRED_DEFINITIONS -DNCURSES_WIDECHAR=1 -D_XOPEN_SOURCE_EXTENDED=1)
  check_symbol_exists(wadd_wch curses.h KM_CURSES_WIDE_${name})
  if(KM_CURSES_WIDE_${name})
    set(KM_CURSES_LIBRARIES "${libraries}" PARENT_SCOPE)
    set(KM_CURSES_INCLUDE_DIRS "${includes}" PARENT_SCOPE)
  endif()
endfunction()

set(KM_CURSES_LIBRARIES "")
set(CURSES_NEED_NCURSES TRUE)
if(NOT KM_PORTABLE_FALLBACKS)
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses)
  if(CURSES_FOUND)
    set(KM_CURSES_LIBRARIES ${CURSES_LIBRARIES})
    set(KM_CURSES_INCLUDE_DIRS ${CURSES_INCLUDE_DIRS})
  endif()
endif()
if(NOT KM_CURSES_LIBRARIES)
  find_package(PkgConfig QUIET)
  foreach(module ncursesw ncurses)
    if(PKG_CONFIG_FOUND AND NOT KM_CURSES_LIBRARIES)
      pkg_check_modules(KM_PC_${module} QUIET ${module})
      if(KM_PC_${module}_FOUND)
        km_wide_curses(pc_${module} "${KM_PC_${module}_LINK_LIBRARIES}" "${KM_PC_${module}_INCLUDE_DIRS}")
      endif()
    endif()
  endforeach()
endif()
if(NOT KM_CURSES_LIBRARIES)
  set(CURSES_NEED_WIDE FALSE)
  find_package(Curses REQUIRED)
  km_wide_curses(plain "${CURSES_LIBRARIES}" "${CURSES_INCLUDE_DIRS}")
endif()
if(NOT KM_CURSES_LIBRARIES)
  message(FATAL_ERROR "No curses with wide characters was found; install one (Debian: libncurses-dev)")
endif()
message(STATUS "Curses with wide characters: ${KM_CURSES_LIBRARIES}")
# The programs write terminal capabilities with tiparm (ncurses 5.9 and
# later); an older curses, as some systems still ship, would fail at the link.
set(CMAKE_REQUIRED_LIBRARIES ${KM_CURSES_LIBRARIES})
set(CMAKE_REQUIRED_INCLUDES ${KM_CURSES_INCLUDE_DIRS})
set(CMAKE_REQUIRED_DEFINITIONS -DNCURSES_WIDECHAR=1 -D_XOPEN_SOURCE_EXTENDED=1)
check_symbol_exists(tiparm "curses.h;term.h" KM_CURSES_HAVE_TIPARM)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NOT KM_CURSES_HAVE_TIPARM)
  message(FATAL_ERROR "The curses found (${KM_CURSES_LIBRARIES}) has no tiparm: install ncurses 5.9 or later "
                      "and name its prefix at the first configure, -DCMAKE_PREFIX_PATH=/its/prefix")
endif()

add_library(curses_wide INTERFACE)
target_include_directories(curses_wide INTERFACE ${KM_CURSES_INCLUDE_DIRS})
target_link_libraries(curses_wide INTERFACE ${KM_CURSES_LIBRARIES})
# Wide-character curses calls (cchar_t, mvwin_wch) are only declared with this.
target_compile_definitions(curses_wide INTERFACE NCURSES_WIDECHAR=1 _XOPEN_SOURCE_EXTENDED=1)

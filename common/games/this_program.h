// The program's own name, which the build writes for each program from
// km_program() in CMakeLists.txt, after checking it against the list of games.
#pragma once

extern const char* const this_program;

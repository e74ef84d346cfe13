// The path of the program file this process runs: the menu finds the games
// beside it, and the store tells a set-group-id game by it which table it may hold.
#pragma once

#include <string>

// The kernel's own record of the file it started, as a path: empty where this
// system keeps none (the build checks which it has) or cannot say.
std::string self_path_from_kernel();

// What `argv0` names, as the shell found it: a path when it holds a slash,
// else the first executable file of that name in an absolute directory of PATH
// (a relative entry would depend on the current directory). Resolved to the
// real file; empty when nothing fits. argv[0] is whatever the caller's caller
// chose: it grants nothing.
std::string self_path_from_argv0(const char* argv0);

// The kernel's record where there is one, else self_path_from_argv0.
std::string self_path(const char* argv0);

// The name this program was started by (its argv[0], where the C library
// keeps it); null where it keeps none. Whoever started the program chose it.
const char* invocation_name();

// --version and --help, answered alike by every program of the suite.
#pragma once

// When one of the arguments is --help or --version, prints the answer on
// standard output and ends the program, with status 0 (1 when it could not be
// written), before anything else happens: no terminal, no score file, and
// the extra ids of a set-group-id game given up for good first. Returns
// otherwise, every argument left to the program as before.
// The program's name is the one the build gave it (this_program.h).
//   options  its synopsis after the name ("[-l length]"), "" without options
//   summary  what it is, in a line
void answer_version_or_help(int argc, char** argv, const char* options, const char* summary);

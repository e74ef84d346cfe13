/*
 * Before anything else, looks through every argument for --help or --version, and on either one
 * gives up the extra privileges, prints the answer on standard output and exits; otherwise it
 * returns at once and changes nothing. Help wins when both are given.
 */
#include "program_args.h"

#include "privilege.h"
#include "this_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef KM_VERSION
#error "KM_VERSION must be the suite's version, from project()"
#endif

void answer_version_or_help(int argc, char** argv, const char* options, const char* summary) {
    const char* const program = this_program;
    bool help = false, version = false;
    // The scan goes through every argument rather than stopping at the first match, so "--version
    // --help" still prints the help.
    for (int i = 1; i < argc; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0;
    }
    if (!help && !version) return;
    // Nothing here needs the games group: it goes before a word is written.
    if (!drop_extra_privileges()) {
        std::fprintf(stderr, "%s: cannot give up extra privileges\n", program);
        std::exit(1);
    }
    if (help) {
        // An empty options string leaves out the separating space, giving "Usage: name" rather
        // than a trailing blank.
        std::printf("Usage: %s%s%s\n"
                    "%s.\n"
                    "\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and exit\n"
                    "\n"
                    "The manual page tells the rest: man 6 %s\n",
                    program, *options != '\0' ? " " : "", options, summary, program);
    } else {
        std::printf("%s (kelmora) %s\n", program, KM_VERSION);
    }
    // A failed flush or an error on standard output, such as a closed pipe, turns the exit status
    // into 1.
    std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
}

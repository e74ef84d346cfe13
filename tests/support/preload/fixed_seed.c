/* Test-only preload, the seed: KM_TEST_SEED=n makes srandom() seed with n
 * whatever the program passes, so a game that seeds from the clock deals the
 * same start every run. */
#define _GNU_SOURCE
#include <stdlib.h>

#include "real_symbol.h"

void srandom(unsigned seed) {
    const char* fixed = getenv("KM_TEST_SEED");
    if (fixed != NULL && *fixed != '\0') seed = (unsigned)strtoul(fixed, NULL, 10);
    REAL(srandom)(seed);
}

/* The C library's own definition of a call a preload file replaces. */
#pragma once

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static inline void* real_symbol(const char* name) {
    void* fn = dlsym(RTLD_NEXT, name);
    if (fn == NULL) {
        fprintf(stderr, "test preload: no %s to call\n", name);
        abort();
    }
    return fn;
}

#define REAL(name) ((__typeof__(&name))real_symbol(#name))

/* The words that the programs of a gated run (through clock_gate.c) and their
 * test (through terminal_run.cpp) share in the file <gate>/counts. C and C++. */
#pragma once

enum clock_gate_word {
    GATE_ARRIVALS,     /* waits that have come to the gate */
    GATE_DEPARTURES,   /* waits that have left it */
    GATE_KIND,         /* what the latest wait at the gate was: GATE_SLEEP or GATE_INPUT */
    GATE_BY_INPUT,     /* 1 when the latest departure came from input, 0 from a step */
    GATE_CLOCK_NS,     /* how far the programs' clock has moved since the run began */
    GATE_MONOTONIC_NS, /* the monotonic clock when the run began (set by the test) */
    GATE_REALTIME_NS,  /* the real-time clock when the run began (set by the test) */
    GATE_WORDS
};

enum { GATE_SLEEP = 1, GATE_INPUT = 2 };

/* A wait as long as a tick's pace or longer stops at the gate; a shorter one
 * (an escape sequence's delay, a lock's retry, a fast animation's step) ends
 * at once, as if its time had run out, unless input is there already. A
 * tenth of a second is the pace of every paced read; sleeps pace ticks from
 * 50 ms on. */
#define GATE_INPUT_WAIT_NS 100000000LL
#define GATE_SLEEP_NS 50000000LL

#!/usr/bin/env bash
# Builds the suite with every call beyond POSIX forced off by the build's checks
# (KM_PORTABLE_FALLBACKS=ON: no getres*/setres* ids, no /proc/self/exe, curses
# found through pkg-config and checked for wide characters), as on a system
# that lacks them, and runs the tests that go through those fallbacks: the
# program's own path from argv[0] and PATH, and the set-group-id games' start
# and score store (that one as root only; it skips otherwise).
# usage: ci-fallbacks.sh [BUILD_DIR]   (default build/fallbacks)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fallbacks}
scripts/deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKM_SANITIZE=ON -DKM_TESTS=ON -DKM_PORTABLE_FALLBACKS=ON
grep -q '^KM_PORTABLE_FALLBACKS:BOOL=ON' "$build/CMakeCache.txt"
# km_programs, from the one list of games.
. "$build/games.sh"
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $km_programs install_score_probe install_self_path_test
ctest --test-dir "$build" --output-on-failure -R '^(install_self_path_test\.|install_group_privilege$)'

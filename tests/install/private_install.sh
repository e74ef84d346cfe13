#!/usr/bin/env bash
# `cmake --install` of a build, as root, where /var is an empty tmpfs of the
# test's own (a private mount namespace), so the machine's score directory is
# out of reach and whatever the install makes there can be seen.
#   planted: the build asks for the shared score directory; links and odd files
#            are planted there first, and the install must follow none of them.
# usage: private_install.sh BUILD_DIR MODE
set -uo pipefail

build=$1 mode=$2
if [ "${3:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: a private mount namespace and an install as root need root"
        exit 77
    fi
    command -v unshare >/dev/null || { echo "SKIP: unshare is missing"; exit 77; }
    exec unshare -m --propagation private \
        bash -c 'mount -t tmpfs -o mode=0755 km-var /var && exec bash "$0" "$@" --inside' "$0" "$@"
fi

fail=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source "$(dirname "$0")/planted_links.sh"

score_dir=$(cache_value KM_SHARED_SCORE_DIR)
group=$(cache_value KM_GAMES_GROUP)
games_dir=$(cache_value KM_GAMES_DIR)
case $score_dir in /var/*) ;; *) echo "SKIP: the score directory $score_dir is not under /var"; exit 77 ;; esac
getent group "$group" >/dev/null || { echo "SKIP: no group $group on this machine"; exit 77; }
prefix=$(mktemp -d /tmp/km-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
chmod 0755 "$prefix"
case $games_dir in /*) bin=$games_dir ;; *) bin=$prefix/$games_dir ;; esac

if [ "$mode" = planted ]; then
    echo "--- cmake --install over links planted in $score_dir"
    mkdir -p "$score_dir"
    chmod 0775 "$score_dir"
    plant_links "$score_dir" /var/km-outside
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    status=$?
    sed 's/^/    /' <<< "$out"
    check "cmake --install succeeds" [ $status -eq 0 ]
    check "it says what it replaced" grep -q "replaced $score_dir/arrowpip_scores.lock, which was a symbolic link" <<< "$out"
    check_planted "$score_dir" "$group" /var/km-outside
    for game in arrowpip voltrider blockhop ropeheave; do
        check "$game is set-group-id $group" [ "$(stat -c '%U:%G %a' "$bin/$game")" = "root:$group 2755" ]
    done
fi
exit $fail

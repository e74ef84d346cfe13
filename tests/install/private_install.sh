#!/usr/bin/env bash
# `cmake --install` of a build, as root, where /var is an empty tmpfs of the
# test's own (a private mount namespace), so the machine's score directory is
# out of reach and whatever the install makes there can be seen.
#   prefix:  an install into a scratch prefix makes nothing outside it; asked
#            for the score directory, it lists what it makes there; the
#            uninstall target takes all of it away but tables with results.
#   planted: asked for the score directory, over links and odd files planted
#            there first: the install must follow none of them.
#   owned:   asked for the score directory, into a prefix whose program folder
#            another user owns: no game is made set-group-id, and it says why.
# The build is reconfigured for each (KM_INSTALL_SCORE_DIR), and left at AUTO.
# usage: private_install.sh SOURCE_DIR BUILD_DIR MODE
set -uo pipefail

source_dir=$1 build=$2 mode=$3
if [ "${4:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: a private mount namespace and an install as root need root"
        exit 77
    fi
    command -v unshare >/dev/null || { echo "SKIP: unshare is missing"; exit 77; }
    exec unshare -m --propagation private \
        bash -c 'mount -t tmpfs -o mode=0755 km-var /var && exec bash "$0" "$@" --inside' "$0" "$@"
fi

export LC_ALL=C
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
prefix=$(mktemp -d "${TMPDIR:-/tmp}/km-prefix-XXXXXX")
chmod 0755 "$prefix"
case $games_dir in /*) bin=$games_dir ;; *) bin=$prefix/$games_dir ;; esac
# km_score_keepers, from the one list of games.
. "$build/games.sh"
keepers=$km_score_keepers
ask_score_dir() {  # ask_score_dir AUTO|ON|OFF: the build reconfigured; nothing is rebuilt
    cmake -S "$source_dir" -B "$build" -DKM_INSTALL_SCORE_DIR="$1" > "$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
}
trap 'ask_score_dir AUTO; rm -rf "$prefix" "$prefix.log"' EXIT
# Everything but the empty folders, each with its type, owner and mode.
listing() { (cd "$1" && find . -mindepth 1 ! -type d -printf '%p %y %u:%g %m\n' | sed 's/^\.//' | sort); }
setgid_files() { find "$1" -perm -2000 -printf '%p\n'; }

if [ "$mode" = prefix ]; then
    echo "--- cmake --install into the scratch prefix $prefix"
    ask_score_dir AUTO
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    status=$?
    grep -v '^-- Installing:' <<< "$out" | sed 's/^/    /'
    check "cmake --install succeeds" [ $status -eq 0 ]
    echo "what the install wrote:"
    listing "$prefix" | sed "s|^|    $prefix|"
    check "nothing was made outside the prefix (/var is the test's own)" [ -z "$(ls -A /var)" ]
    check "every file the manifest lists is in the prefix" \
        [ -z "$(grep -v "^$prefix/" "$build/install_manifest.txt")" ]
    check "the install says it made nothing outside the prefix" grep -q "Outside the prefix: nothing made" <<< "$out"
    check "no CMake warning is printed (its own install script's policies stay in it)" \
        [ -z "$(grep 'CMake Warning' <<< "$out")" ]
    check "no game is set-group-id" [ -z "$(setgid_files "$prefix")" ]
    out=$(cmake --build "$build" --target uninstall 2>&1)
    check "the uninstall target succeeds" [ $? -eq 0 ]
    check "the uninstall target leaves no file in the prefix" [ -z "$(find "$prefix" ! -type d)" ]

    echo "--- the same, asked for the score directory (KM_INSTALL_SCORE_DIR=ON)"
    ask_score_dir ON
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    status=$?
    grep -v '^-- Installing:' <<< "$out" | sed 's/^/    /'
    check "cmake --install succeeds" [ $status -eq 0 ]
    outside=$(listing /var | sed 's|^|/var|')
    echo "what the install wrote outside the prefix:"
    sed 's/^/    /' <<< "$outside"
    want=$(for game in $keepers; do
               printf '%s f root:%s %s\n' "$score_dir/${game}_scores" "$group" 664 \
                      "$score_dir/${game}_scores.journal" "$group" 664 "$score_dir/${game}_scores.lock" "$group" 640 \
                      "$score_dir/${game}_scores.pending" "$group" 660 "$score_dir/${game}_scores.pending2" "$group" 660
           done | sort)
    check "outside the prefix: the four tables with their journals, lock files and files of waiting results, nothing else" \
        [ "$outside" = "$want" ]
    printed=$(sed -n 's/^-- Outside the prefix: [^/]*//p' <<< "$out" | sort)
    check "no CMake warning is printed" [ -z "$(grep 'CMake Warning' <<< "$out")" ]
    check "the install printed each thing it made outside the prefix" \
        [ "$printed" = "$( (echo "$(dirname "$score_dir")/"; echo "$score_dir/"; for game in $keepers; do
                              printf '%s\n' "$score_dir/${game}_scores"{,.journal,.lock,.pending,.pending2}; done) | sort)" ]
    for game in $keepers; do
        check "$game is set-group-id $group" [ "$(stat -c '%U:%G %a' "$bin/$game")" = "root:$group 2755" ]
    done
    printf 'champ : 100\n' > "$score_dir/arrowpip_scores"
    out=$(cmake --build "$build" --target uninstall 2>&1)
    check "the uninstall target succeeds" [ $? -eq 0 ]
    grep -E 'Kept|Removed /var' <<< "$out" | sed 's/^/    /'
    check "the uninstall target leaves no file in the prefix" [ -z "$(find "$prefix" ! -type d)" ]
    check "it keeps the table with results, with its other files, and nothing else" \
        [ "$(cd "$score_dir" && ls | tr '\n' ' ')" = "arrowpip_scores arrowpip_scores.journal arrowpip_scores.lock arrowpip_scores.pending arrowpip_scores.pending2 " ]
    check "the table's results are untouched" [ "$(cat "$score_dir/arrowpip_scores")" = "champ : 100" ]
    rm -rf "$(dirname "$score_dir")"
    cmake --install "$build" --prefix "$prefix" > /dev/null 2>&1
    cmake --install "$build" --prefix "$prefix" > /dev/null 2>&1
    cmake --build "$build" --target uninstall > /dev/null 2>&1
    check "without results, the uninstall target removes the score directory and the folder it made for it, installed twice" \
        [ -z "$(ls -A /var)" ]

    echo "--- the same over a score directory that was there before, with the package's empty arrowpip table"
    mkdir -p "$score_dir"
    printf '%s\n' "$score_dir/arrowpip_scores"{,.journal,.lock,.pending,.pending2} | xargs touch
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    check "the install says which files were there before" \
        grep -q "^-- Outside the prefix: made root's and $group's $score_dir/arrowpip_scores.lock, which was there before" <<< "$out"
    out=$(cmake --build "$build" --target uninstall 2>&1)
    grep -E 'Kept|Removed /var' <<< "$out" | sed 's/^/    /'
    check "the uninstall target leaves the directory and the table that were there before, and removes what it made" \
        [ "$(cd "$score_dir" && ls | tr '\n' ' ')" = "arrowpip_scores arrowpip_scores.journal arrowpip_scores.lock arrowpip_scores.pending arrowpip_scores.pending2 " ]
    rm -rf "$(dirname "$score_dir")"
fi

if [ "$mode" = planted ]; then
    ask_score_dir ON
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
    for game in $keepers; do
        check "$game is set-group-id $group" [ "$(stat -c '%U:%G %a' "$bin/$game")" = "root:$group 2755" ]
    done
fi

if [ "$mode" = owned ]; then
    case $games_dir in /*) echo "SKIP: the programs' folder $games_dir is not in the prefix"; exit 77 ;; esac
    other=nobody
    id "$other" >/dev/null 2>&1 || { echo "SKIP: no user $other"; exit 77; }
    ask_score_dir ON
    echo "--- cmake --install into $prefix, whose program folder $bin $other owns"
    mkdir -p "$bin"
    chown "$other" "$bin"
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    status=$?
    grep -v '^-- Installing:' <<< "$out" | sed 's/^/    /'
    check "cmake --install succeeds" [ $status -eq 0 ]
    check "no game is set-group-id" [ -z "$(setgid_files "$prefix")" ]
    check "nothing in the prefix is the games group's" [ -z "$(find "$prefix" -group "$group")" ]
    check "it says why, naming the folder" \
        grep -q "kelmora: $bin is not root's alone to write ($other owns it); .* are installed without set-group-id" <<< "$out"
    for game in $keepers; do
        check "it names $game as left plain" grep -qx -- "-- Not set-group-id $group: $bin/$game" <<< "$out"
    done
    check "the score directory is set up all the same" [ "$(stat -c '%U:%G %a' "$score_dir")" = "root:$group 755" ]
    check "and no CMake warning is printed" [ -z "$(grep 'CMake Warning' <<< "$out")" ]

    echo "--- the same once the folder is root's alone again"
    chown root "$bin"
    out=$(cmake --install "$build" --prefix "$prefix" 2>&1)
    check "cmake --install succeeds" [ $? -eq 0 ]
    for game in $keepers; do
        check "$game is set-group-id $group" [ "$(stat -c '%U:%G %a' "$bin/$game")" = "root:$group 2755" ]
    done
fi
exit $fail

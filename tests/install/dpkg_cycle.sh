#!/usr/bin/env bash
# The package installed, removed and purged by dpkg itself, as the README and
# the manual page say, in a copy-on-write view of the machine's own root (an
# overlay in a private mount namespace): the machine's files and package
# database are never touched. The package must have shared scores.
# usage: km_score_keepers="GAMES" dpkg_cycle.sh DEB (the games of the one list that keep a table)
set -uo pipefail
: "${km_score_keepers:?the score-keeping games, as games.sh in the build folder names them}"

deb=$1
if [ "${2:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: a private mount namespace and dpkg need root"
        exit 77
    fi
    command -v unshare >/dev/null || { echo "SKIP: unshare is missing"; exit 77; }
    exec unshare -m --propagation private bash "$0" "$deb" --inside
fi

export LC_ALL=C
fail=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
ov=$(mktemp -d "${TMPDIR:-/tmp}/km-overlay-XXXXXX")
mount -t tmpfs km-overlay "$ov" && mkdir -p "$ov/upper" "$ov/work" "$ov/root" || exit 1
if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$ov/upper,workdir=$ov/work" "$ov/root" 2>/dev/null; then
    echo "SKIP: no overlay file system here"
    exit 77
fi
trap 'umount -l "$ov/root" "$ov" 2>/dev/null; rmdir "$ov"' EXIT
root() { chroot "$ov/root" "$@"; }
cp "$deb" "$ov/root/tmp/kelmora.deb"
if [ -n "$(root dpkg-query -W -f '${Status}' kelmora 2>/dev/null | grep -v not-installed)" ] ||
   [ -e "$ov/root/var/games" ]; then
    echo "SKIP: kelmora or /var/games is already on this machine, so its package cannot be tried afresh"
    exit 77
fi
dpkg_() { root dpkg "$@" > "$ov/dpkg.log" 2>&1 || { cat "$ov/dpkg.log"; return 1; }; }
# What /var/games holds, one path a line, or "absent".
games() { if [ -d "$ov/root/var/games" ]; then (cd "$ov/root/var" && find games | sort); else echo absent; fi; }
tables() { for g in $(printf '%s\n' $km_score_keepers | sort); do printf 'games/kelmora/%s\n' "${g}_scores" "${g}_scores.journal" "${g}_scores.lock" "${g}_scores.pending" "${g}_scores.pending2"; done; }
# Every file of one game's table, as `games` lists them.
files_of() { printf 'games/kelmora/%s ' "$1_scores" "$1_scores.journal" "$1_scores.lock" "$1_scores.pending" "$1_scores.pending2"; }

echo "--- dpkg -i $(basename "$deb"), then -r and -P, in a copy of this machine's root"
check "dpkg -i succeeds" dpkg_ -i /tmp/kelmora.deb
check "install: /var/games and the score directory with the tables' files" \
    [ "$(games)" = "$(printf 'games\ngames/kelmora\n'; tables | sort)" ]
check "install: the score directory is root's and the group's, mode 0755" \
    [ "$(stat -c '%U:%G %a' "$ov/root/var/games/kelmora")" = "root:games 755" ]
check "install: arrowpip is set-group-id games" \
    [ "$(stat -c '%U:%G %a' "$ov/root/usr/games/arrowpip")" = "root:games 2755" ]
printf 'champ : 100\n' > "$ov/root/var/games/kelmora/arrowpip_scores"
check "an upgrade (the same package again) succeeds" dpkg_ -i /tmp/kelmora.deb
check "an upgrade keeps the results" [ "$(cat "$ov/root/var/games/kelmora/arrowpip_scores")" = "champ : 100" ]
# A result that met a held table and waits beside it is a result too.
printf '\nwaiter : 5 +\n' > "$ov/root/var/games/kelmora/ropeheave_scores.pending2"

check "dpkg -r succeeds" dpkg_ -r kelmora
check "remove: the programs are gone" [ ! -e "$ov/root/usr/games/arrowpip" ]
check "remove: a table with results, or with results waiting beside it, stays with its files; the empty ones go" \
    [ "$(games | tr '\n' ' ')" = "games games/kelmora $(files_of arrowpip)$(files_of ropeheave)" ]
check "dpkg -P succeeds" dpkg_ -P kelmora
check "purge: the score directory goes with its tables, and dpkg removes the empty /var/games" [ "$(games)" = absent ]

dpkg_ -i /tmp/kelmora.deb
check "dpkg -r with no results succeeds" dpkg_ -r kelmora
check "remove with no results: the score directory goes; dpkg leaves /var/games, empty, until the purge" \
    [ "$(games)" = games ]
check "dpkg -P succeeds" dpkg_ -P kelmora
check "purge: then /var/games goes too" [ "$(games)" = absent ]
exit $fail

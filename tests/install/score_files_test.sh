#!/usr/bin/env bash
# Root's work in a score directory (packaging/score_files.sh, which postinst,
# postrm, cmake --install and the uninstall target run) where another user
# could still act while it runs. The other user's moves are made at the worst
# moment by stand-ins for chown and chmod on PATH, which act just before the
# real command, so each race is lost every time rather than once in a while.
# usage: score_files_test.sh SCORE_FILES_SH
set -uo pipefail

functions=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: root's work in a score directory needs root"
    exit 77
fi
export LC_ALL=C
fail=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
group=$(id -gn nobody 2>/dev/null || echo nogroup)
getent group "$group" >/dev/null || { echo "SKIP: no group $group"; exit 77; }
player=nobody
id "$player" >/dev/null 2>&1 || { echo "SKIP: no user $player"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/km-score-files-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
real_chown=$(command -v chown) real_chmod=$(command -v chmod)
mkdir "$work/shim"
# The other user's move, run by the stand-ins when a command names $KM_AT: $KM_MOVE.
# perl is the one that makes a game set-group-id.
for tool in chown chmod perl; do
    real=$(command -v $tool)
    cat > "$work/shim/$tool" <<EOF
#!/bin/sh
for arg; do
    case \$arg in \$KM_AT) [ -n "\${KM_MOVE:-}" ] && sh -c "\$KM_MOVE" && KM_MOVE= ;; esac
done
exec $real "\$@"
EOF
    "$real_chmod" 0755 "$work/shim/$tool"
done
# run FUNCTION ARGS...: a function of score_files.sh, in a shell of its own,
# with the stand-ins, stopping at the first failing command as postinst does.
run() { PATH="$work/shim:$PATH" sh -ec '. "$0"; "$@"' "$functions" "$@" 2> "$work/said"; }
victim() {  # victim NAME: a root-only file outside
    printf 'root only\n' > "$work/$1"
    chmod 0600 "$work/$1"
}
unchanged() { [ "$(stat -c '%U:%G %a' "$work/$1") $(cat "$work/$1")" = "root:root 600 root only" ]; }

echo "--- a score directory in a folder the games group may write (as /var/games is on some systems)"
games_dir=$work/games1
mkdir -m 0775 "$games_dir" && chgrp "$group" "$games_dir"
mkdir -m 0775 "$games_dir/kelmora"
victim shadow1
# A member renames the directory away and puts a link to a root-only file in its place.
KM_AT="$games_dir/kelmora" KM_MOVE="mv '$games_dir/kelmora' '$games_dir/old' && ln -s '$work/shadow1' '$games_dir/kelmora'" \
    run km_score_dir "$games_dir/kelmora" "$group"
check "the install refuses such a directory" [ $? -ne 0 ]
check "and says why" grep -q "not root's alone to write" "$work/said"
check "no root-only file is opened to everyone through a link swapped in" unchanged shadow1
check "the directory is left as it was" [ "$(stat -c %a "$games_dir/kelmora")" = 775 ]

echo "--- a link on the way to the score directory, in a folder others may write"
mkdir -m 0777 "$work/open_above"
mkdir -m 0755 "$work/real_games" "$work/real_games/kelmora"
ln -s "$work/real_games" "$work/open_above/games"
run km_score_dir "$work/open_above/games/kelmora" "$group"
check "the install refuses it: whoever may write there may point the link elsewhere" [ $? -ne 0 ]
check "and leaves the directory as it was" [ "$(stat -c '%U:%G %a' "$work/real_games/kelmora")" = "root:root 755" ]

echo "--- a sticky folder others may write: only a directory of root's counts"
sticky=$work/sticky
mkdir -m 1777 "$sticky"
mkdir -m 0775 "$sticky/mine" "$sticky/roots"
chown "$player" "$sticky/mine"
run km_score_dir "$sticky/mine" "$group"
check "a directory another user owns there is refused (they may rename it)" [ $? -ne 0 ]
check "and left as it was" [ "$(stat -c '%U %a' "$sticky/mine")" = "$player 775" ]
run km_score_dir "$sticky/roots" "$group"
check "root's own directory there is set up" [ "$(stat -c '%U:%G %a' "$sticky/roots")" = "root:$group 755" ]

echo "--- a score directory an administrator's override left open to the group"
dir=$work/open
mkdir -m 0775 "$dir" && chgrp "$group" "$dir"
victim shadow2
# While root gives its fresh lock file to the group, a member swaps it for a link.
KM_AT="$dir/arrowpip_scores.tmp.*" KM_MOVE="for f in '$dir'/arrowpip_scores.tmp.*; do rm -f \"\$f\"; ln -s '$work/shadow2' \"\$f\"; done" \
    run km_table_files "$dir" "$group" arrowpip ".lock=0640 =0664 .journal=0664"
check "the tables' files are left to the games" [ -z "$(ls -A "$dir")" ]
check "and the install says so" grep -q "left as they are" "$work/said"
check "no root-only file is given to the group through a link swapped in" unchanged shadow2
"$real_chmod" 0755 "$dir"
run km_table_files "$dir" "$group" arrowpip ".lock=0640 =0664 .journal=0664"
check "once it is root's alone, the files are made" \
    [ "$(stat -c '%U:%G %a' "$dir/arrowpip_scores.lock" "$dir/arrowpip_scores" | tr '\n' ' ')" = \
      "root:$group 640 root:$group 664 " ]

echo "--- folders a player left under the names of a killed install's leftovers"
dir=$work/leftovers
mkdir -m 0755 "$dir"
mkdir -p "$dir/arrowpip_scores.tmp.abcdef/deep/er" "$dir/arrowpip_scores.tmp.ghijkl"
ln -s "$work/shadow2" "$dir/arrowpip_scores.tmp.ghijkl/link"
run km_table_files "$dir" "$group" arrowpip ".lock=0640 =0664 .journal=0664"
status=$?
check "the tables' files are made all the same" [ $status -eq 0 -a -f "$dir/arrowpip_scores.journal" ]
check "the folders are gone" [ -z "$(find "$dir" -name '*.tmp.*')" ]
check "and nothing they linked to" unchanged shadow2

echo "--- a game in a folder another user owns, who swaps it at the worst moment"
their=$work/their_bin
mkdir -m 0755 "$their"
chown "$player" "$their"
# as_player COMMAND: the folder's owner acts.
as_player() { runuser -u "$player" -- sh -c "$1"; }
for swap in link own; do
    rm -f "$their/arrowpip"
    install -m 0755 "$real_chmod" "$their/arrowpip"
    victim "shadow_$swap"
    # Just before root's change, the owner puts in the game's place a link to
    # a root-only file, or a program of their own.
    case $swap in
        link) move="rm -f '$their/arrowpip' && ln -s '$work/shadow_$swap' '$their/arrowpip'" ;;
        own) move="cp '$real_chmod' '$their/mine' && mv -f '$their/mine' '$their/arrowpip'" ;;
    esac
    KM_AT="$their/arrowpip" KM_MOVE="runuser -u '$player' -- sh -c \"$move\"" \
        run km_set_group_id "$group" "$their/arrowpip"
    check "($swap) the game there is not made set-group-id" [ $? -ne 0 ]
    check "($swap) and the install says why, naming the folder" grep -q "$their is not root's alone to write" "$work/said"
    check "($swap) nothing in the folder is set-group-id" [ -z "$(find "$their" -perm -2000)" ]
    check "($swap) nothing in it was given to the group" [ -z "$(find "$their" -group "$group")" ]
    check "($swap) no root-only file is opened to everyone through a link swapped in" unchanged "shadow_$swap"
done
sed 's/^/    said: /' "$work/said"

echo "--- a game in a folder only root may change"
bin=$work/bin
mkdir -m 0755 "$bin"
install -m 0755 "$real_chmod" "$bin/arrowpip"
run km_set_group_id "$group" "$bin/arrowpip"
check "it is made set-group-id $group" [ $? -eq 0 -a "$(stat -c '%U:%G %a' "$bin/arrowpip")" = "root:$group 2755" ]
# Only root could swap it there; still, the change is made through the file
# that was checked, opened without following a link: a swap just before
# the change finds it refused, not followed.
for swap in link hard; do
    rm -f "$bin/arrowpip"
    install -m 0755 "$real_chmod" "$bin/arrowpip"
    victim "root_$swap"
    case $swap in
        link) move="rm -f '$bin/arrowpip' && ln -s '$work/root_$swap' '$bin/arrowpip'" ;;
        hard) move="rm -f '$bin/arrowpip' && ln '$work/root_$swap' '$bin/arrowpip'" ;;
    esac
    KM_AT="$bin/arrowpip" KM_MOVE="$move" run km_set_group_id "$group" "$bin/arrowpip"
    check "($swap swapped in just before the change) it is refused" [ $? -ne 0 ]
    check "($swap) the file it leads to is unchanged" unchanged "root_$swap"
    sed "s/^/    said: /" "$work/said"
done
rm -f "$bin/arrowpip"
install -m 0755 "$real_chmod" "$bin/arrowpip"
ln -s "$bin" "$work/open_above/bin"
run km_set_group_id "$group" "$work/open_above/bin/arrowpip"
check "a game reached through a link in a folder others may write is refused" [ $? -ne 0 ]
check "and left as it was" [ "$(stat -c '%U:%G %a' "$bin/arrowpip")" = "root:root 755" ]

echo "--- removal: results in the journal of an empty table"
dir=$work/remove
mkdir -m 0755 "$dir"
for game in pending idle empty; do
    : > "$dir/${game}_scores.lock"
    : > "$dir/${game}_scores"
done
# A game killed after writing its new table into the journal and before the table.
printf 'journal 7 pending 12 0123456789abcdef\nchamp : 100\n' > "$dir/pending_scores.journal"
printf 'journal 8 idle 0 0123456789abcdef\n' > "$dir/idle_scores.journal"
: > "$dir/empty_scores.journal"
run km_remove_empty_tables "$dir" "pending idle empty" ".lock=0640 =0664 .journal=0664"
check "a table whose journal holds results waiting to be copied stays, with its files" \
    [ "$(cd "$dir" && ls | tr '\n' ' ')" = "pending_scores pending_scores.journal pending_scores.lock " ]
check "and its journal is untouched" grep -q '^champ : 100$' "$dir/pending_scores.journal"

exit $fail

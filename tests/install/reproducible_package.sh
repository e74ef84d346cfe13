#!/usr/bin/env bash
# The Debian package is reproducible: the same source, built twice in folders
# of different names and depths, under umasks 022 and 002 and two time zones,
# gives byte-identical .deb files. The source is put in a git repository of its
# own with one commit, and SOURCE_DATE_EPOCH is left unset, so the package
# build takes it from that commit; every time in the package must be it.
# A Release build without tests, to keep it short.
# usage: reproducible_package.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
for tool in cmake cpack dpkg-deb git sha256sum; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/deps.sh test installs it)"; exit 77; }
done
fail=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/km-repro-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
# A time of its own, not today's, so a time that escaped the clamp shows.
epoch=1767225600  # 2026-01-01 00:00:00 UTC

# The source as it stands, committed once at $epoch: in a git checkout its
# tracked and new files; elsewhere (an unpacked release) every file but the
# build folders in it, each a folder holding a CMakeCache.txt.
first="$work/a/kelmora"
mkdir -p "$first"
# A release unpacked in a folder that git ignores, inside some repository, is no checkout of its own.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source_dir" && pwd -P)" ]; then
    echo "--- copying the files git knows of in $source_dir"
    (cd "$source_dir" && git ls-files -z -co --exclude-standard | xargs -0 -I{} sh -c '[ -e "$1" ] && echo "$1"' sh {} |
         tar -cf - -T - ) | tar -xf - -C "$first"
else
    echo "--- $source_dir is no git checkout: copying its files but the build folders"
    (cd "$source_dir" &&
         find . -mindepth 1 \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
                \( -type f -o -type l \) -print0 | tar --null -cf - -T - ) | tar -xf - -C "$first"
fi
[ -f "$first/CMakeLists.txt" ] || { echo "could not copy the source"; exit 1; }
(cd "$first" && git init -q && git add -A &&
     GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
     git -c user.name=test -c user.email=test@example.invalid commit -q -m source) || { echo "could not commit the copy"; exit 1; }
second="$work/a much/longer/folder/named differently"
mkdir -p "$second"
cp -a "$first/." "$second/"

# package SOURCE UMASK TZ: builds and packages SOURCE in its own build folder; prints the .deb.
package() {
    local src=$1 mask=$2 zone=$3 build="$1/build-$2" log="$work/build-$2.log"
    if ! (umask "$mask" && export TZ="$zone" &&
          cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKM_TESTS=OFF -DKM_GAMES_DIR=games \
                -DKM_SHARED_SCORES=ON &&
          cmake --build "$build" -j2 && cd "$build" && cpack -G DEB) > "$log" 2>&1; then
        tail -40 "$log" >&2
        return 1
    fi
    grep 'SOURCE_DATE_EPOCH=' "$log" >&2
    ls "$build"/*.deb
}
echo "--- building in $first (umask 022, TZ=UTC)"
deb1=$(package "$first" 022 UTC) || exit 1
echo "--- building in $second (umask 002, TZ=Pacific/Kiritimati)"
deb2=$(package "$second" 002 Pacific/Kiritimati) || exit 1

sum1=$(sha256sum < "$deb1" | cut -d' ' -f1)
sum2=$(sha256sum < "$deb2" | cut -d' ' -f1)
echo "    $sum1  $(basename "$deb1") (first)"
echo "    $sum2  $(basename "$deb2") (second)"
check "the two packages are byte-identical" [ "$sum1" = "$sum2" ]
if [ "$sum1" != "$sum2" ]; then
    diff <(dpkg-deb -c "$deb1") <(dpkg-deb -c "$deb2") | head -20
    mkdir -p "$work/x1" "$work/x2"
    dpkg-deb -R "$deb1" "$work/x1" && dpkg-deb -R "$deb2" "$work/x2"
    diff -r "$work/x1" "$work/x2" | head -20
fi

listing=$(dpkg-deb -c "$deb1")
check "every member's time is the commit's, whatever the time zone" \
    [ -z "$(TZ=UTC0 dpkg-deb --fsys-tarfile "$deb1" | tar -tv --full-time -f - | awk '{print $4 " " $5}' |
            grep -vx "2026-01-01 00:00:00")" ]
check "every folder in the package is 0755, whatever the umask" \
    [ -z "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<< "$listing")" ]
check "every file in the package is 0755 or 0644" \
    [ -z "$(awk '$1 !~ /^d/ && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--"' <<< "$listing")" ]
check "every member is root's" [ -z "$(awk '$2 != "root/root"' <<< "$listing")" ]
for deb in "$deb1" "$deb2"; do
    rm -rf "$work/x" && mkdir -p "$work/x" && dpkg-deb -x "$deb" "$work/x"
    check "no program of $(dirname "${deb#"$work"/}") holds its folder's name" \
        [ -z "$(grep -rl -F -e "${deb%%/build-*}" "$work/x" 2>/dev/null)" ]
done
exit $fail

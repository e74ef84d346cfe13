#!/usr/bin/env bash
# scripts/release.sh in a repository of its own holding the files it reads:
# it makes kelmora-X.Y.Z.tar.gz from the tag vX.Y.Z only, the same bytes each
# time, and refuses a missing tag, a tag on a commit of another version, and a
# version that is not X.Y.Z, making nothing; a long NEWS.md is no obstacle.
# usage: release_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
for tool in git gzip tar; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
export LC_ALL=C
fail=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
work=$(mktemp -d "${TMPDIR:-/tmp}/km-release-XXXXXX")
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts"
cp "$source_dir/scripts/release.sh" "$repo/scripts/"
cp "$source_dir/CMakeLists.txt" "$source_dir/LICENSE" "$repo/"
version=$(sed -n 's/^project(kelmora_suite VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
# Years of releases later: NEWS.md longer than a pipe holds, the newest entry on top.
{ cat "$source_dir/NEWS.md"; for i in $(seq 4000); do echo "- an older release's note, line $i"; done; } > "$repo/NEWS.md"
git_() { git -C "$repo" -c user.name=test -c user.email=test@example.invalid "$@"; }
git_ init -q && git_ add -A && git_ commit -q -m release || exit 1
release() { (cd "$work" && bash "$repo/scripts/release.sh" "$@") > "$work/said" 2>&1; }

release "$version" "$work/out"
check "without the tag it fails" [ $? -ne 0 ]
check "and says how to tag" grep -q "git tag -a v$version -m 'kelmora $version'" "$work/said"
check "and makes nothing" [ ! -e "$work/out" ]

for odd in "$version/../../x" "-$version" "$version " "1.0" "1.0.0.0"; do
    release "$odd" "$work/out"
    check "a version '$odd' is refused" [ $? -ne 0 ]
    check "as no version" grep -q "Not a version X.Y.Z" "$work/said"
done
check "and nothing is made for any" [ ! -e "$work/out" ]

git_ tag -a v9.8.7 -m 'kelmora 9.8.7'
release 9.8.7 "$work/out"
check "a tag on a commit of another version is refused" \
    sh -c '[ $0 -ne 0 ] && grep -q "holds version $1 in CMakeLists.txt, not 9.8.7" "$2"' $? "$version" "$work/said"

git_ tag -a "v$version" -m "kelmora $version"
echo "not released" > "$repo/uncommitted"
echo "# changed" >> "$repo/LICENSE"
release "" "$work/out"
check "with the tag it succeeds (the version from CMakeLists.txt), whatever the length of NEWS.md" [ $? -eq 0 ]
archive=$work/out/kelmora-$version.tar.gz
check "it makes kelmora-$version.tar.gz" [ -f "$archive" ]
check "and prints its name and sha256 sum" grep -q "^$(sha256sum < "$archive" | cut -d' ' -f1)  $archive\$" "$work/said"
members=$(tar -tzf "$archive" | sort)
check "everything is under kelmora-$version/" [ -z "$(grep -v "^kelmora-$version/" <<< "$members")" ]
check "it holds the tagged commit's files, and nothing that was not committed" \
    [ "$(tr '\n' ' ' <<< "$members")" = "kelmora-$version/ kelmora-$version/CMakeLists.txt kelmora-$version/LICENSE kelmora-$version/NEWS.md kelmora-$version/scripts/ kelmora-$version/scripts/release.sh " ]
check "as committed" cmp -s <(tar -xzOf "$archive" "kelmora-$version/LICENSE") "$source_dir/LICENSE"
first=$(sha256sum < "$archive")
sleep 1
release "$version" "$work/out"
check "made again, it is the same bytes" [ "$(sha256sum < "$archive")" = "$first" ]
exit $fail

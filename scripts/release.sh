#!/usr/bin/env bash
# Makes the source archive kelmora-X.Y.Z.tar.gz of a release from its tag,
# vX.Y.Z, with git archive: the files of the tagged commit only, each with the
# commit's time, under the folder kelmora-X.Y.Z/, folders 0755 and files 0644 or 0755.
#
# To release: set the version in project() in CMakeLists.txt, add its entry at
# the top of NEWS.md, commit both, then tag that commit and make the archive:
#     git tag -a v1.0.0 -m 'kelmora 1.0.0'
#     scripts/release.sh            # the version in CMakeLists.txt, from its tag
#     scripts/release.sh 1.0.0 OUT  # a given version, into the folder OUT
# usage: release.sh [VERSION [OUT_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."

version=${1:-$(sed -n 's/^project(kelmora_suite VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)}
out=${2:-.}
[ -n "$version" ] || { echo "No version in project() of CMakeLists.txt" >&2; exit 1; }
tag=v$version
if ! git rev-parse -q --verify "refs/tags/$tag^{commit}" >/dev/null; then
    echo "No tag $tag. Tag the release commit first:" >&2
    echo "    git tag -a $tag -m 'kelmora $version'" >&2
    exit 1
fi
# The tag must name what it says: the version in project() and an entry in NEWS.md.
tagged_version=$(git show "$tag:CMakeLists.txt" | sed -n 's/^project(kelmora_suite VERSION \([0-9.]*\) .*/\1/p')
[ "$tagged_version" = "$version" ] ||
    { echo "$tag holds version ${tagged_version:-none} in CMakeLists.txt, not $version" >&2; exit 1; }
git show "$tag:NEWS.md" | grep -q "^## kelmora $version\b" ||
    { echo "$tag has no entry for $version in NEWS.md" >&2; exit 1; }

mkdir -p "$out"
archive="$out/kelmora-$version.tar.gz"
# gzip -n: no name or time in the header, so the same tag makes the same bytes.
git -c tar.umask=0022 archive --format=tar --prefix="kelmora-$version/" "$tag" | gzip -9n > "$archive"
echo "$archive"
sha256sum "$archive"

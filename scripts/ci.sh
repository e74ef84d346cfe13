#!/usr/bin/env bash
# CI's builds beyond the README's test command (scripts/test.sh, the sanitizer
# build with every test): clang++ in Release with the unit and screen layers;
# a 32-bit x86 build with the unit, screen and end-to-end layers; and the
# release archive of the commit, unpacked where there is no git repository and
# built by g++ in Release as a distribution builds it: by a user who is not
# root, with no network, TMPDIR pointing into the build and no SHELL, then
# plain ctest. Each in a folder of its own under build/, with warnings as
# errors; prints how long each part took.
#   scripts/ci.sh [clang|i386|release]...   (the default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(clang i386 release)

declare -a times
timed() {  # timed NAME COMMAND...: runs it and keeps how long it took
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    times+=("$(printf '%-28s %4d s' "$name" $((SECONDS - start)))")
}

timed "deps" scripts/deps.sh ci

for part in "${parts[@]}"; do
    case $part in
    clang)
        dir=build/ci-clang
        timed "clang++ Release: configure" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKM_TESTS=ON -DKM_WERROR=ON
        timed "clang++ Release: build" cmake --build "$dir" -j"$jobs"
        timed "clang++ Release: tests" ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L 'unit|screen'
        ;;
    i386)
        if [ "$(dpkg --print-architecture 2>/dev/null)" != amd64 ]; then
            echo "=== i386: skipped, a 32-bit x86 build needs an x86-64 machine"
            continue
        fi
        dir=build/ci-i386
        # The compiler's 32-bit mode finds the i386 multiarch libraries and their CMake files.
        timed "i386: configure" env PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
            cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
            -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu -DKM_TESTS=ON -DKM_WERROR=ON
        timed "i386: build" cmake --build "$dir" -j"$jobs"
        timed "i386: tests" ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L 'unit|screen|e2e'
        ;;
    release)
        dir=build/ci-release
        rm -rf "$dir" && mkdir -p "$dir/repo" "$dir/out"
        version=$(sed -n 's/^project(kelmora_suite VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
        # The commit as a release: tagged in a clone, the archive made by scripts/release.sh.
        git clone -q . "$dir/repo"
        git -C "$dir/repo" -c user.name=ci -c user.email=ci@example.invalid tag -f -a "v$version" -m "kelmora $version" "$(git rev-parse HEAD)" >/dev/null
        timed "release: archive" "$dir/repo/scripts/release.sh" "$version" "$(pwd)/$dir/out"
        tar -xzf "$dir/out/kelmora-$version.tar.gz" -C "$dir"
        src="$(pwd)/$dir/kelmora-$version"
        mkdir -p "$src/obj" "$src/obj/tmp"
        # as_builder COMMAND...: a distribution's build user, without the network where that can be arranged.
        builder=()
        if [ "$(id -u)" -eq 0 ]; then
            uid=62000
            while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
            chown -R "$uid:$uid" "$src"
            builder=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
            unshare --net true 2>/dev/null && builder=(unshare --net "${builder[@]}")
        fi
        as_builder() {
            # The folder lies in this repository's tree: git is told to look no further up.
            (cd "$src" && "${builder[@]}" env -u SHELL -u KM_PLAYER HOME="$src/obj/tmp" TMPDIR="$src/obj/tmp" \
                 GIT_CEILING_DIRECTORIES="$(dirname "$src")" "$@")
        }
        timed "release: configure" as_builder cmake -S . -B obj -DCMAKE_BUILD_TYPE=Release -DKM_WERROR=ON
        timed "release: build" as_builder cmake --build obj -j"$jobs"
        timed "release: tests" as_builder ctest --test-dir obj --output-on-failure -j"$jobs"
        left=$(find "$src/obj/tmp" -mindepth 1 -maxdepth 1 | head -5)
        [ -z "$left" ] || { echo "The tests left these behind in TMPDIR:"; echo "$left"; exit 1; }
        ;;
    *)
        echo "usage: scripts/ci.sh [clang|i386|release]..." >&2
        exit 2
        ;;
    esac
done

echo "=== time of each part"
printf '%s\n' "${times[@]}"

#!/usr/bin/env bash
# CI's builds beyond the README's test command (scripts/test.sh, the sanitizer
# build with every test): clang++ in Release with the unit and screen layers,
# and a 32-bit x86 build with the unit, screen and end-to-end layers. Each in a
# folder of its own under build/, with warnings as errors; prints how long
# each part took.
#   scripts/ci.sh [clang|i386]...   (the default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(clang i386)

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
    *)
        echo "usage: scripts/ci.sh [clang|i386]..." >&2
        exit 2
        ;;
    esac
done

echo "=== time of each part"
printf '%s\n' "${times[@]}"

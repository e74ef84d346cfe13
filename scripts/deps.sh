#!/usr/bin/env bash
# Installs, from Debian's packages, what a job needs when something is missing;
# without root it names the missing packages and stops.
# usage: scripts/deps.sh [play|test|bench|ci|record|all]
#   play    building and playing (scripts/play.sh)
#   test    play, and the tests: the terminal harness, manual pages, the Debian
#           package and its checks (scripts/test.sh)
#   bench   play, and Google Benchmark (scripts/bench.sh)
#   ci      test, and CI's other builds (scripts/ci.sh): clang++, and a 32-bit
#           x86 build through the i386 multiarch packages (x86-64 machines only)
#   record  play, and a real xterm on a virtual X server with xdotool, to record
#           what xterm sends for keys and clicks (scripts/record-xterm-keys.sh);
#           the tests only read the recording, so no other job needs these
#   all     play, test and bench; the default
set -euo pipefail

play=(cmake make g++ pkg-config libncurses-dev ncurses-base ncurses-term)
test=(libgtest-dev libgmock-dev tmux man-db groff-base dpkg-dev file binutils lintian desktop-file-utils)
bench=(libbenchmark-dev)
record=(xterm xvfb xdotool)
ci=(clang)
# The compiler's 32-bit half, and the i386 builds of the libraries the tests link.
i386=(g++-multilib libncurses-dev:i386 libgtest-dev:i386 libgmock-dev:i386)

job=${1:-all}
case $job in
    play)  packages=("${play[@]}") what="build and play" ;;
    test)  packages=("${play[@]}" "${test[@]}") what="build and run every test" ;;
    bench) packages=("${play[@]}" "${bench[@]}") what="build and run the benchmarks" ;;
    ci)    packages=("${play[@]}" "${test[@]}" "${ci[@]}") what="run every build of CI" ;;
    record) packages=("${play[@]}" "${record[@]}") what="record what xterm sends" ;;
    all)   packages=("${play[@]}" "${test[@]}" "${bench[@]}") what="build, play, test and benchmark" ;;
    *) echo "usage: scripts/deps.sh [play|test|bench|ci|record|all]" >&2; exit 2 ;;
esac
native=$(dpkg --print-architecture)
foreign=()
if [ "$job" = ci ] && [ "$native" = amd64 ]; then
    packages+=("${i386[@]}")
    dpkg --print-foreign-architectures | grep -qx i386 || foreign+=(i386)
fi

# One question to dpkg for all of them, so a run with nothing missing is quick.
# Packages of the machine's own architecture are named without it.
installed=$(dpkg-query -W -f='${binary:Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
            awk -v native=":$native" '$NF == "installed" {sub(native "$", "", $1); print $1}' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p" <<< "$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing what it takes to $what: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    for arch in "${foreign[@]}"; do dpkg --add-architecture "$arch"; done
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "To $what, these Debian packages are missing: ${missing[*]}" >&2
    for arch in "${foreign[@]}"; do echo "First add their architecture: sudo dpkg --add-architecture $arch && sudo apt-get update" >&2; done
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

#!/usr/bin/env bash
# Records the bytes a real xterm sends for the keys and mouse actions the games
# read, as the fixture the end-to-end tests feed to the programs. xterm runs
# under a virtual X server with a small recorder in it; xdotool types and
# clicks into it. The recorder puts its terminal in raw mode, switches xterm's
# modes as a program would (cursor keys, keypad, mouse reports) and writes
# down what arrives for each action.
# usage: scripts/record-xterm-keys.sh [output]   (default tests/fixtures/xterm-keys.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh record
out=${1:-tests/fixtures/xterm-keys.txt}

work=$(mktemp -d /tmp/km-xterm-keys-XXXXXX)
xvfb_pid=
xterm_pid=
finish() {
    exec 3>&- 4<&-
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

cat > "$work/recorder.c" <<'EOF'
/* For each action the recording script announces on the control pipe: writes
   the mode's switches to the terminal, waits until the terminal has taken
   them, says so on the answer pipe, then records the bytes that arrive until
   the sentinel byte the script sends after the action. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { sentinel = 0x1c }; /* Ctrl-\: no key or report of the recording sends it */

static struct termios saved;

static void restore(void) { tcsetattr(0, TCSANOW, &saved); }

/* One byte from the terminal, or -1 when none comes within `ms`. */
static int next_byte(int ms) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    unsigned char c;
    return read(0, &c, 1) == 1 ? c : -1;
}

static void write_hex(const char *hex) {
    unsigned char bytes[256];
    size_t n = 0;
    for (; hex[0] && hex[1] && n < sizeof bytes; hex += 2) {
        unsigned v;
        if (sscanf(hex, "%2x", &v) != 1) break;
        bytes[n++] = (unsigned char)v;
    }
    if (write(1, bytes, n) < 0) exit(1);
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s control-pipe answer-pipe output\n", argv[0]);
        return 2;
    }
    tcgetattr(0, &saved);
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    atexit(restore);
    FILE *control = fopen(argv[1], "r");
    FILE *answer = fopen(argv[2], "w");
    FILE *out = fopen(argv[3], "a");
    if (!control || !answer || !out) return 1;

    char line[1024];
    while (fgets(line, sizeof line, control)) {
        char mode[64], action[64], setup[512];
        if (strncmp(line, "quit", 4) == 0) break;
        if (sscanf(line, "%63s %63s %511s", mode, action, setup) != 3) continue;
        /* The switches, then a request for the device attributes: xterm
           answers it after it has taken the switches. */
        write_hex(setup);
        if (write(1, "\033[c", 3) < 0) return 1;
        int c, state = 0;
        while ((c = next_byte(5000)) >= 0) {
            if (state == 0 && c == 0x1b) state = 1;
            else if (state == 1) state = c == '[' ? 2 : 0;
            else if (state == 2) state = c == '?' ? 3 : 0;
            else if (state == 3 && c == 'c') break;
        }
        fprintf(answer, "%s\n", c < 0 ? "no-answer" : "ready");
        fflush(answer);
        if (c < 0) continue;
        fprintf(out, "%s %s", mode, action);
        int got = 0;
        while ((c = next_byte(10000)) >= 0 && c != sentinel) {
            fprintf(out, " %02x", c);
            ++got;
        }
        fprintf(out, "\n");
        fflush(out);
        fprintf(answer, "%s\n", c < 0 ? "timeout" : got ? "done" : "nothing");
        fflush(answer);
    }
    return 0;
}
EOF
"${CC:-cc}" -O1 -Wall -Wextra -o "$work/recorder" "$work/recorder.c"

# A display of its own: Xvfb picks a free number and tells it.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# Every mode starts from the same state: each switch it does not name is off.
off=$'\e[?1000l\e[?1006l'
declare -A setup=(
    [normal]=$(hex $'\e[?1l\e>'"$off")
    [application]=$(hex $'\e[?1h\e='"$off")
    [application-numlock]=$(hex $'\e[?1h\e='"$off")
    [mouse-basic]=$(hex $'\e[?1h\e=\e[?1006l\e[?1000h')
    [mouse-decimal]=$(hex $'\e[?1h\e=\e[?1000h\e[?1006h')
)

# xterm's "fixed" font (built into the X server) is 6 by 13 pixels, inside a
# border of 2: the middle of screen cell (row, col), counted from 0.
cell_x() { echo $((2 + $1 * 6 + 3)); }
cell_y() { echo $((2 + $1 * 13 + 6)); }

raw=$work/recorded
window=

# One xterm session: `numlock` is its numLock resource.
start_xterm() {
    local numlock=$1
    rm -f "$work/control" "$work/answer"
    mkfifo "$work/control" "$work/answer"
    # metaSendsEscape: Alt sends ESC before the key, as the games expect.
    # numLock: with it true (xterm's default) a keypad digit typed with NumLock
    # on sends the digit even in application keypad mode; false lets the
    # keypad send its ESC O p ... ESC O y there, as a VT terminal does.
    xterm -fn fixed -geometry 80x24+0+0 \
        -xrm 'XTerm*metaSendsEscape: true' \
        -xrm "XTerm*numLock: $numlock" \
        -e "$work/recorder" "$work/control" "$work/answer" "$raw" &
    xterm_pid=$!
    exec 3>"$work/control" 4<"$work/answer"
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$xterm_pid" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "xterm shows no window" >&2; exit 1; }
    # No window manager: the keyboard goes where the pointer is.
    xdotool mousemove --window "$window" "$(cell_x 40)" "$(cell_y 12)"
}

stop_xterm() {
    echo quit >&3
    exec 3>&- 4<&-
    wait "$xterm_pid" || true
    xterm_pid=
}

# record MODE ACTION COMMAND...: runs the xdotool command between the mode's
# switches and the sentinel.
record() {
    local mode=$1 action=$2 answer
    shift 2
    echo "$mode $action ${setup[$mode]}" >&3
    read -r -t 10 answer <&4 || answer=silence
    [ "$answer" = ready ] || { echo "$mode $action: xterm gave no answer ($answer)" >&2; exit 1; }
    "$@"
    xdotool key ctrl+backslash
    read -r -t 15 answer <&4 || answer=silence
    [ "$answer" = done ] || { echo "$mode $action: $answer" >&2; exit 1; }
}

key() { xdotool key "$1"; }

click() {
    local button=$1 row=$2 col=$3
    xdotool mousemove --window "$window" "$(cell_x "$col")" "$(cell_y "$row")" click "$button"
}

# Keys: the name in the fixture and xdotool's name of the key.
keys=(
    up:Up down:Down left:Left right:Right home:Home end:End
    kp0:KP_0 kp1:KP_1 kp2:KP_2 kp3:KP_3 kp4:KP_4 kp5:KP_5 kp6:KP_6 kp7:KP_7 kp8:KP_8 kp9:KP_9
    kp-enter:KP_Enter enter:Return escape:Escape backspace:BackSpace
    f1:F1 f2:F2 f3:F3 f4:F4 alt-q:alt+q alt-j:alt+j alt-x:alt+x
)
# Clicks: button, row, column. The first tiles of glyphpair's grid (rows 4 to
# 11, columns 1 to 16), its last, and the banner above it.
clicks=("1 4 1" "1 4 2" "1 11 16" "1 1 4" "3 4 1")

: > "$raw"
start_xterm false
for mode in normal application; do
    for k in "${keys[@]}"; do record "$mode" "${k%%:*}" key "${k#*:}"; done
done
for mode in mouse-basic mouse-decimal; do
    for c in "${clicks[@]}"; do
        read -r button row col <<< "$c"
        name=$([ "$button" = 1 ] && echo click || echo right-click)
        record "$mode" "$name@$row,$col" click "$button" "$row" "$col"
    done
done
stop_xterm

start_xterm true
for k in "${keys[@]}"; do
    case ${k%%:*} in kp*) record application-numlock "${k%%:*}" key "${k#*:}" ;; esac
done
stop_xterm

# Each click must be reported at the cell it was aimed at: otherwise the
# arithmetic of the font's cells no longer holds, and the fixture would lie.
while read -r mode action bytes; do
    [[ $action == *@* ]] || continue
    where=${action#*@}
    read -r -a b <<< "$bytes"
    if [ "$mode" = mouse-basic ]; then
        got="$((16#${b[5]} - 33)),$((16#${b[4]} - 33))"
    else
        text=$(printf '%b' "$(printf '\\x%s' "${b[@]:3}")")  # after ESC [ <
        IFS=';' read -r _ x y <<< "${text%%[Mm]*}"
        got="$((y - 1)),$((x - 1))"
    fi
    [ "$got" = "$where" ] || { echo "$mode $action was reported at $got" >&2; exit 1; }
done < "$raw"

xterm_version=$(xterm -version)
xdotool_version=$(dpkg-query -W -f='${Version}' xdotool)
{
    cat <<EOF
# Bytes a real xterm sends for the keys and mouse actions the games read.
# Made by scripts/record-xterm-keys.sh: $xterm_version (Debian $(dpkg-query -W -f='${Version}' xterm))
# under Xvfb, typed and clicked into by xdotool $xdotool_version.
# xterm resources: metaSendsEscape true; numLock false, except in the mode
# application-numlock (numLock true, xterm's default). xdotool types the keypad
# by its digit keys (KP_0 ... KP_9), as with NumLock on.
# Modes, switched on by the program before the action:
#   normal               ESC [ ? 1 l, ESC >   normal cursor keys, numeric keypad
#   application          ESC [ ? 1 h, ESC =   application cursor keys and keypad
#                                             (what curses' keypad mode asks of xterm)
#   application-numlock  as application, numLock true
#   mouse-basic          application, and ESC [ ? 1000 h (reports of presses and releases)
#   mouse-decimal        mouse-basic, and ESC [ ? 1006 h (decimal fields)
# A click's action names its screen cell: row,column counted from 0.
# Each line: mode, action, the bytes in hex.
EOF
    cat "$raw"
} > "$out"
echo "Recorded $(grep -vc '^#' "$out") actions into $out"

#!/bin/sh
# One look-up in kelmar beside its floor, from the Enter key to the screen
# settled (peer_screen_bench), on the full-size synthetic set: the floor is
# app_bare_lookup, a search line over a web view with the program's engine
# settings and kelmar's view size, navigating to the page kelmar shows for
# the word, written beforehand (kelmar-lookup --nearest). Each side has its
# own Xvfb with openbox and the Ukrainian layout; RUNS starts a side, in
# turn, each with ten timed look-ups. Prints the medians, ranges, the ratio,
# the CPU time of each side's processes from Enter to the screen settled
# (per look-up), and the load average before and after.
#   lookup_floor.sh --kelmar K --lintova L --lookup T --build B --bare A
#                   --screen-bench P --work DIR [--runs N]
set -eu
RUNS=6
while [ $# -gt 0 ]; do
    case $1 in
        --kelmar) KELMAR=$2 ;;
        --lintova) LINTOVA=$2 ;;
        --lookup) LOOKUP=$2 ;;
        --build) BUILD=$2 ;;
        --bare) BARE=$2 ;;
        --screen-bench) SCREEN=$2 ;;
        --work) WORK=$2 ;;
        --runs) RUNS=$2 ;;
        *) echo "lookup_floor.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
for tool in openbox Xvfb setxkbmap; do
    command -v "$tool" >/dev/null || { echo "lookup_floor.sh: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done
export LC_NUMERIC=C
SET=$WORK/set
rm -rf "$WORK"
mkdir -p "$WORK/out" "$WORK/pages"
"$BUILD" --synthetic 151973 "$SET" >/dev/null
# Copies: a rebuild during the run changes nothing.
cp "$KELMAR" "$LINTOVA" "$SET/program/"
cp "$BARE" "$WORK/bare"
# Every 3000th headword (a spread over the list), each page as kelmar's
# search shows it; the bare view starts on the program's start page.
"$LOOKUP" --program-dir "$SET/program" --cd "$SET/cd" --all --text |
    awk -F '\t' 'NR % 3000 == 7 {print $1}' >"$WORK/words"
while read -r word; do
    "$LOOKUP" --program-dir "$SET/program" --cd "$SET/cd" --nearest "$word" --out "$WORK/pages/$word.htm"
done <"$WORK/words"
cp "$SET/cd/k.htm" "$WORK/pages/"
load() { echo "load average ($1): $(cut -d' ' -f1-3 /proc/loadavg)"; }

. "$(dirname "$0")/x_displays.sh"
trap 'stopx kelmar; stopx bare' EXIT
startx kelmar 230
startx bare 230
side() {  # name timed -> output of one run, in a HOME of its own
    h=$WORK/home-$1
    mkdir -p "$h/.config" "$h/runtime" "$h/tmp"
    chmod 700 "$h/runtime"
    if [ "$1" = kelmar ]; then
        set -- "$1" "$2" 200 70 2600 "$SET/program/kelmar"
    else
        # The window and the view as large as kelmar's in its first window.
        set -- "$1" "$2" -1 -1 0 "$WORK/bare" "$WORK/pages" 960 666 528 541
    fi
    name=$1 timed=$2 x=$3 y=$4 skip=$5
    shift 5
    env DISPLAY=:"$(cat "$WORK/$name.display")" HOME="$h" XDG_CONFIG_HOME="$h/.config" \
        XDG_RUNTIME_DIR="$h/runtime" TMPDIR="$h/tmp" ODBCINI="$h/.odbc.ini" KELMAR_CD="$SET/cd" \
        ${KLOCPATH:+LOCPATH=$KLOCPATH} LC_ALL=uk_UA.UTF-8 \
        "$SCREEN" ' - 1.0' "$WORK/words" "$timed" "$timed" "$x" "$y" "$skip" -- "$@"
    rm -f "$h/.config/Zentari/Tavena.conf"
}
# A first start of each, not timed: the fresh HOME's caches are made once.
side kelmar 0 >/dev/null || true
side bare 0 >/dev/null || true
load "before"
for i in $(seq "$RUNS"); do
    side kelmar 10 >>"$WORK/out/kelmar.runs" || echo "failed $?" >>"$WORK/out/kelmar.runs"
    side bare 10 >>"$WORK/out/bare.runs" || echo "failed $?" >>"$WORK/out/bare.runs"
done
load "after"
stats() {  # values on stdin -> "median min max"
    sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2;
        printf "%.1f %.1f %.1f\n", m, v[1], v[NR]}'
}
field() { awk -v k="$1" '$1 == k {for (i = 2; i <= NF; ++i) print $i}' "$2"; }
k=$(field lookup_ms "$WORK/out/kelmar.runs" | stats)
b=$(field lookup_ms "$WORK/out/bare.runs" | stats)
echo "$k $b" | awk '{printf "lookup_ms kelmar %s (%s-%s) bare %s (%s-%s) ratio %.2f\n", $1, $2, $3, $4, $5, $6, $1 / $4}'
for f in kelmar bare; do
    awk -v n="$f" '$1 == "cpu_lookups_ms" {c += $6; k += $4}
        END {if (k) printf "cpu_ms from Enter to settled, per look-up: %s %.1f\n", n, c / k}' "$WORK/out/$f.runs"
done
for f in kelmar.runs bare.runs; do
    n=$(grep -c '^failed' "$WORK/out/$f" || true)
    [ "$n" -eq 0 ] || echo "$f: $n runs ended before their end (left out)"
done
echo "$RUNS starts and $((RUNS * 10)) timed look-ups a side"

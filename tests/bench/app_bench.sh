#!/bin/sh
# Start-up figures of kelmar beside the bare web-view program, both under the
# X display given, on the full-size synthetic set; then the selection bench
# (in-process, staged locale, so it runs under C.UTF-8).
#   app_bench.sh KELMAR LINTOVA TAVENA_BUILD BARE TIMER SELECTION_BENCH WORK [SELECTIONS]
set -eu
KELMAR=$1 LINTOVA=$2 TAVENA_BUILD=$3 BARE=$4 TIMER=$5 SELECTION=$6 WORK=$7 SELECTIONS=${8:-10000}
rm -rf "$WORK"
mkdir -p "$WORK/runtime" "$WORK/home/.config"
chmod 700 "$WORK/runtime"
"$TAVENA_BUILD" --synthetic 151973 "$WORK/set" >/dev/null
cp "$KELMAR" "$LINTOVA" "$WORK/set/program/"
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
export ODBCINI="$WORK/home/.odbc.ini" KELMAR_CD="$WORK/set/cd"
if ! locale -a 2>/dev/null | grep -qix 'uk_UA.utf-\{0,1\}8'; then
    mkdir -p "$WORK/locale"
    localedef -i uk_UA -f UTF-8 "$WORK/locale/uk_UA.UTF-8" >/dev/null 2>&1 || true
    export LOCPATH="$WORK/locale"
fi
export LC_ALL=uk_UA.UTF-8

median() { LC_ALL=C sort -n | LC_ALL=C awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
run5() {  # suffix program args...: five runs, median time and memory
    suffix=$1; shift
    : >"$WORK/runs"
    for i in 1 2 3 4 5; do
        "$TIMER" "$suffix" 1500 "$@" >>"$WORK/runs"
        rm -f "$WORK/home/.config/Zentari/Tavena.conf"
    done
    t=$(awk '{print $2}' "$WORK/runs" | median)
    m=$(awk '{print $4}' "$WORK/runs" | median)
    echo "$t $m"
}
set -- $(run5 ' - 1.0' "$BARE" "$WORK/set/cd/k.htm")
bare_ms=$1 bare_kb=$2
set -- $(run5 ' - 1.0' "$WORK/set/program/kelmar")
kelmar_ms=$1 kelmar_kb=$2
LC_ALL=C awk -v b="$bare_ms" -v k="$kelmar_ms" -v bm="$bare_kb" -v km="$kelmar_kb" 'BEGIN {
    printf "start_to_shown_ms median of 5: kelmar %.0f bare %.0f ratio %.2f (aim <= 2)\n", k, b, k / b
    printf "rss_after_start_mib: kelmar %.1f bare %.1f difference %.1f (aim <= 40)\n", km / 1024, bm / 1024, (km - bm) / 1024
}'
LC_ALL=C.UTF-8 "$SELECTION" "$SELECTIONS"

#!/bin/sh
# Instructions per lookup (SelectRow, per dictionary) and per search
# (SearchRow), counted by callgrind on the full-size synthetic set.
# usage: callgrind_counts.sh BUILD-DIR
set -eu
build="$1"
work="$build/test-tmp/callgrind"
mkdir -p "$work/pages" "$work/home"
if [ ! -f "$work/set/program/rlist.ind" ]; then
    rm -rf "$work/set"
    "$build/orvelia/tavena-build" --synthetic 151973 "$work/set"
fi
export HOME="$work/home" ODBCINI="$work/home/.odbc.ini"
count() {  # what function
    valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" \
        --toggle-collect="$2" "$build/tests/road_probe" "$work/set" "$work/pages" "$1" \
        >/dev/null 2>"$work/$1.log"
    total=$(callgrind_annotate "$work/$1.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    printf '%-14s %12d instructions per call\n' "$1" $((total / 200))
}
for d in paradigm transcription phraseology synonyms antonyms; do
    count "$d" 'kelmar::render::LookupRoad::SelectRow*'
done
count search 'kelmar::render::LookupRoad::SearchRow*'

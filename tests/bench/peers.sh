#!/bin/sh
# Kelmar beside the dictionary programs of Debian (sdcv, goldendict), paired in
# one run on the full-size synthetic set: the set is built, its paradigm
# articles exported with kelmar-lookup --all and made a StarDict dictionary
# with tabfile; then the console look-ups (hyperfine) and, under Xvfb with
# openbox, each program in its own display and HOME, the start to the screen
# settled, a look-up from the Enter key to the screen settled, and resident
# memory after start, after 1,000 and after LOOKUPS look-ups: summed
# resident memory, proportional, and every physical page counted once over
# the process tree (pagemap; -1 without the rights to read frame numbers).
# Prints median, min and max of RUNS runs and the ratios Kelmar / peer (at
# the median); the console look-up of 20 words spread over the list, word by
# word; the load average at each stage.
#   peers.sh --kelmar K --lintova L --lookup T --build B --screen-bench P --work DIR
#            [--runs N] [--lookups M] [--before-lookup T0] [--export-with T1]
#            [--console-only 1]
# --before-lookup measures another kelmar-lookup beside the first (an older
# build); --export-with exports with another one (for a build without --all);
# --console-only 1 stops after the console rows (no X server needed).
set -eu
RUNS=10 LOOKUPS=5000 BEFORE="" EXPORT="" CONSOLE_ONLY=0
while [ $# -gt 0 ]; do
    case $1 in
        --kelmar) KELMAR=$2 ;;
        --lintova) LINTOVA=$2 ;;
        --lookup) LOOKUP=$2 ;;
        --build) BUILD=$2 ;;
        --screen-bench) SCREEN=$2 ;;
        --work) WORK=$2 ;;
        --runs) RUNS=$2 ;;
        --lookups) LOOKUPS=$2 ;;
        --before-lookup) BEFORE=$2 ;;
        --export-with) EXPORT=$2 ;;
        --console-only) CONSOLE_ONLY=$2 ;;
        *) echo "peers.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
TABFILE=/usr/lib/stardict-tools/tabfile
TOOLS="sdcv hyperfine $TABFILE"
[ "$CONSOLE_ONLY" = 1 ] || TOOLS="$TOOLS goldendict openbox Xvfb setxkbmap"
for tool in $TOOLS; do
    command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done
export LC_NUMERIC=C
rm -rf "$WORK"
mkdir -p "$WORK/dict" "$WORK/out"
SET=$WORK/set
"$BUILD" --synthetic 151973 "$SET" >/dev/null
# The programs measured are copies: a rebuild during the run changes nothing.
cp "$KELMAR" "$LINTOVA" "$SET/program/"
cp "$LOOKUP" "$SET/program/kelmar-lookup"
LOOKUP=$SET/program/kelmar-lookup
if [ -n "$BEFORE" ]; then
    cp "$BEFORE" "$SET/program/kelmar-lookup-before"
    BEFORE=$SET/program/kelmar-lookup-before
fi

# The peers' dictionary: every paradigm article, headword TAB text.
"${EXPORT:-$LOOKUP}" --program-dir "$SET/program" --cd "$SET/cd" --all --text --out "$WORK/kelmar.tab"
cp "$WORK/kelmar.tab" "$WORK/dict/"
(cd "$WORK/dict" && "$TABFILE" kelmar.tab >/dev/null 2>&1 && rm kelmar.tab)
grep -q '^wordcount=151973$' "$WORK/dict/kelmar.ifo" || { echo "peers.sh: dictionary incomplete" >&2; exit 1; }
# A hit from the middle of the list; a miss neither has; the typed look-ups
# every 30th headword.
HIT=$(sed -n '75001{s/\t.*//;p;q}' "$WORK/kelmar.tab")
MISS=щщщщщщщ
awk -F '\t' 'NR % 30 == 7 {print $1}' "$WORK/kelmar.tab" >"$WORK/words"
# The console words: 20 headwords spread evenly over the list.
awk -F '\t' 'NR % 7598 == 3799 {print $1}' "$WORK/kelmar.tab" | head -n 20 >"$WORK/console-words"
load() { echo "load average ($1): $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$WORK/table"; }

stats() {  # values on stdin -> "median min max"
    sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2;
        printf "%.1f %.1f %.1f\n", m, v[1], v[NR]}'
}
row() {  # task unit "kelmar stats" "peer stats" peer-name
    set -- "$1" "$2" $3 $4 "$5"
    awk -v task="$1" -v unit="$2" -v km="$3" -v kn="$4" -v kx="$5" -v pm="$6" -v pn="$7" \
        -v px="$8" -v peer="$9" 'BEGIN {
        printf "| %s | %s %s (%s–%s) | %s %s %s (%s–%s) | %.2f |\n", task, km, unit, kn, kx,
            peer, pm, unit, pn, px, km / pm }' | tee -a "$WORK/table"
}
: >"$WORK/table"
load "before the console runs"

# ---- console: hyperfine, the sides in one invocation, ten short rounds in
# turn so a change of load falls on both. No `env` before either program (its own
# start would be timed too): hyperfine runs in a HOME of its own, where sdcv
# keeps its history and kelmar-lookup writes nothing.
CH=$WORK/home-console
mkdir -p "$CH"
# --nearest is the program's search rule, what --word was before it became
# exact; it lands somewhere for the miss too, as sdcv answers for it.
K="$LOOKUP --program-dir $SET/program --cd $SET/cd --text --nearest"
S="sdcv -n --data-dir $WORK/dict"
B="$BEFORE --program-dir $SET/program --cd $SET/cd --text --word"
console() {  # name word
    set -- "$1" "$2"
    for round in 1 2 3 4 5 6 7 8 9 10; do
        # shellcheck disable=SC2086
        env HOME="$CH" ODBCINI="$CH/.odbc.ini" hyperfine -N -w 2 -r "$(((RUNS + 1) / 2))" \
            --export-json "$WORK/out/$1.$round.json" "$K $2" "$S $2" ${BEFORE:+"$B $2"} >/dev/null 2>&1
    done
}
run_times() {  # name index -> milliseconds of every run of every round, one a line
    for json in "$WORK/out/$1".*.json; do
        tr -d ' \n' <"$json" | sed 's/"times":\[/\n/g' | sed -n "$(($2 + 2))p" |
            sed 's/\].*//' | tr ',' '\n' | awk '{printf "%.2f\n", $1 * 1000}'
    done
}
console hit "$HIT"
console miss "$MISS"
row "console look-up, a hit, whole process" ms "$(run_times hit 0 | stats)" \
    "$(run_times hit 1 | stats)" sdcv
row "console look-up, a miss" ms "$(run_times miss 0 | stats)" \
    "$(run_times miss 1 | stats)" sdcv
if [ -n "$BEFORE" ]; then
    row "console look-up, a hit: this kelmar-lookup / the one before" ms \
        "$(run_times hit 0 | stats)" "$(run_times hit 2 | stats)" before
fi
# Word by word: the median of each side and their ratio (and the one before).
n=0
{
    printf '| word | kelmar-lookup | sdcv | ratio |'
    [ -z "$BEFORE" ] || printf ' before | ratio before |'
    printf '\n|---|---|---|---|'
    [ -z "$BEFORE" ] || printf -- '---|---|'
    printf '\n'
} | tee -a "$WORK/table"
while read -r word; do
    n=$((n + 1))
    console "word$n" "$word"
    k=$(run_times "word$n" 0 | stats | cut -d' ' -f1)
    p=$(run_times "word$n" 1 | stats | cut -d' ' -f1)
    b=""
    [ -z "$BEFORE" ] || b=$(run_times "word$n" 2 | stats | cut -d' ' -f1)
    echo "$word $k $p $b" >>"$WORK/out/words.console"
    awk -v w="$word" -v k="$k" -v p="$p" -v b="$b" 'BEGIN {
        printf "| %s | %.1f ms | %.1f ms | %.2f |", w, k, p, k / p
        if (b != "") printf " %.1f ms | %.2f |", b, b / p
        printf "\n" }' | tee -a "$WORK/table"
done <"$WORK/console-words"
awk '{r = $2 / $3; s += log(r); if (r > max) max = r; if (min == "" || r < min) min = r
      if ($4 != "") { rb = $4 / $3; sb += log(rb); if (rb > maxb) maxb = rb } }
    END { printf "console, %d words: ratio geometric mean %.2f, range %.2f-%.2f", NR, exp(s / NR), min, max
          if (sb != 0) printf "; before: geometric mean %.2f, worst %.2f", exp(sb / NR), maxb
          printf "\n" }' "$WORK/out/words.console" | tee -a "$WORK/table"
load "after the console runs"
if [ "$CONSOLE_ONLY" = 1 ]; then
    echo "console only: $((RUNS * 5)) runs a side for each of the $n words, the hit and the miss"
    exit 0
fi

# ---- GUI: one X server with openbox per program
. "$(dirname "$0")/x_displays.sh"
trap 'for x in kelmar goldendict kelmar-long goldendict-long; do stopx $x; done' EXIT
for x in kelmar goldendict kelmar-long goldendict-long; do startx $x 200; done

GH=$WORK/home-goldendict
mkdir -p "$GH/runtime"
chmod 700 "$GH/runtime"
# Each copy of a program has its own display, HOME, runtime and temporary
# folders; a Kelmar also its own program folder (it holds its index files
# for itself).
kelmar_bench() {  # display timed lookups NAME -> output of one run
    h=$WORK/home-kelmar-$4
    mkdir -p "$h/.config" "$h/runtime" "$h/tmp"
    chmod 700 "$h/runtime"
    [ -d "$SET/program-$4" ] || cp -r "$SET/program" "$SET/program-$4"
    env DISPLAY=:"$(cat "$WORK/$1.display")" HOME="$h" XDG_CONFIG_HOME="$h/.config" \
        XDG_RUNTIME_DIR="$h/runtime" TMPDIR="$h/tmp" ODBCINI="$h/.odbc.ini" KELMAR_CD="$SET/cd" \
        ${KLOCPATH:+LOCPATH=$KLOCPATH} LC_ALL=uk_UA.UTF-8 \
        "$SCREEN" ' - 1.0' "$WORK/words" "$2" "$3" 200 70 2600 -- "$SET/program-$4/kelmar"
    rm -f "$h/.config/Zentari/Tavena.conf"
}
goldendict_bench() {  # display timed lookups NAME (its HOME a copy of the indexed one)
    h=$WORK/home-goldendict-$4
    [ -d "$h" ] || cp -a "$GH" "$h"
    mkdir -p "$h/tmp"
    env DISPLAY=:"$(cat "$WORK/$1.display")" HOME="$h" XDG_RUNTIME_DIR="$h/runtime" TMPDIR="$h/tmp" \
        LC_ALL=C.UTF-8 "$SCREEN" GoldenDict "$WORK/words" "$2" "$3" -1 -1 0 -- /usr/bin/goldendict
}

# goldendict: a first start writes its configuration; then the dictionary,
# no network source, no scan pop-up, no tray icon, no hot keys; the next start
# indexes the dictionary (once, not timed).
gd_run() {  # seconds: start goldendict, stop it after the given time or when idle
    env DISPLAY=:"$(cat "$WORK/goldendict.display")" HOME="$GH" XDG_RUNTIME_DIR="$GH/runtime" \
        LC_ALL=C.UTF-8 goldendict >/dev/null 2>&1 &
    pid=$!
    last=-1 idle=0
    for _ in $(seq $(($1 * 2))); do
        sleep 0.5
        cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo gone)
        [ "$cpu" = gone ] && break
        if [ "$cpu" = "$last" ]; then idle=$((idle + 1)); else idle=0; fi
        last=$cpu
        [ $idle -ge 6 ] && break
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
gd_run 10
CONFIG=$GH/.config/goldendict/config
[ -f "$CONFIG" ] || { echo "peers.sh: goldendict wrote no configuration" >&2; exit 1; }
sed -i -e "s|<paths/>|<paths><path recursive=\"1\">$WORK/dict</path></paths>|" \
    -e 's|\(<mediawiki [^>]*\)enabled="1"|\1enabled="0"|g' \
    -e 's|<enableTrayIcon>1<|<enableTrayIcon>0<|' \
    -e 's|<enableMainWindowHotkey>1<|<enableMainWindowHotkey>0<|' \
    -e 's|<enableClipboardHotkey>1<|<enableClipboardHotkey>0<|' \
    -e 's|<enableScanPopup>1<|<enableScanPopup>0<|' \
    -e 's|<checkForNewReleases>1<|<checkForNewReleases>0<|' "$CONFIG"
gd_run 300

# One long run each, for the memory after many look-ups, on displays of their
# own, beside the timed runs (the load is the same for both sides of a pair).
# A run that fails (the program ended by itself) is counted and left out.
kelmar_bench kelmar-long 0 "$LOOKUPS" long >"$WORK/out/kelmar.long" || echo "failed $?" >>"$WORK/out/kelmar.long" &
long1=$!
goldendict_bench goldendict-long 0 "$LOOKUPS" long >"$WORK/out/goldendict.long" || echo "failed $?" >>"$WORK/out/goldendict.long" &
long2=$!
# A first start of each side, not timed: caches of a fresh HOME (fonts, the
# web engine's) are made once, as on a user's machine.
kelmar_bench kelmar 0 0 timed >/dev/null || true
goldendict_bench goldendict 0 0 timed >/dev/null || true
load "before the GUI runs"
# RUNS starts, each with five timed look-ups, the two programs in turn.
for i in $(seq "$RUNS"); do
    kelmar_bench kelmar 5 5 timed >>"$WORK/out/kelmar.runs" || echo "failed $?" >>"$WORK/out/kelmar.runs"
    goldendict_bench goldendict 5 5 timed >>"$WORK/out/goldendict.runs" ||
        echo "failed $?" >>"$WORK/out/goldendict.runs"
done
wait "$long1" "$long2" || true
field() { awk -v k="$1" '$1 == k {for (i = 2; i <= NF; ++i) print $i}' "$2"; }
mib() { field "$1" "$2" | awk '{printf "%.1f\n", $1 / 1024}'; }
row "GUI start to the first page painted" ms "$(field start_ms "$WORK/out/kelmar.runs" | stats)" \
    "$(field start_ms "$WORK/out/goldendict.runs" | stats)" goldendict
row "one look-up, key to screen settled" ms "$(field lookup_ms "$WORK/out/kelmar.runs" | stats)" \
    "$(field lookup_ms "$WORK/out/goldendict.runs" | stats)" goldendict
row "resident memory after start, all processes" MiB \
    "$(mib rss_start_kb "$WORK/out/kelmar.runs" | stats)" \
    "$(mib rss_start_kb "$WORK/out/goldendict.runs" | stats)" goldendict
if [ "$LOOKUPS" -ge 1000 ]; then
    row "resident memory after 1,000 look-ups" MiB "$(mib rss_1000_kb "$WORK/out/kelmar.long" | stats)" \
        "$(mib rss_1000_kb "$WORK/out/goldendict.long" | stats)" goldendict
fi
row "resident memory after $LOOKUPS look-ups" MiB \
    "$(awk '$1 == "rss_end_kb" {printf "%.1f\n", $2 / 1024}' "$WORK/out/kelmar.long" | stats)" \
    "$(awk '$1 == "rss_end_kb" {printf "%.1f\n", $2 / 1024}' "$WORK/out/goldendict.long" | stats)" \
    goldendict
row "the same, proportional (shared pages once): after start" MiB \
    "$(mib pss_start_kb "$WORK/out/kelmar.runs" | stats)" \
    "$(mib pss_start_kb "$WORK/out/goldendict.runs" | stats)" goldendict
if [ "$LOOKUPS" -ge 1000 ]; then
    row "the same, proportional: after 1,000 look-ups" MiB \
        "$(mib pss_1000_kb "$WORK/out/kelmar.long" | stats)" \
        "$(mib pss_1000_kb "$WORK/out/goldendict.long" | stats)" goldendict
fi
row "the same, proportional: after $LOOKUPS look-ups" MiB \
    "$(awk '$1 == "rss_end_kb" {printf "%.1f\n", $6 / 1024}' "$WORK/out/kelmar.long" | stats)" \
    "$(awk '$1 == "rss_end_kb" {printf "%.1f\n", $6 / 1024}' "$WORK/out/goldendict.long" | stats)" \
    goldendict
row "every physical page once (pagemap): after start" MiB \
    "$(mib pages_start_kb "$WORK/out/kelmar.runs" | stats)" \
    "$(mib pages_start_kb "$WORK/out/goldendict.runs" | stats)" goldendict
if [ "$LOOKUPS" -ge 1000 ]; then
    row "every physical page once: after 1,000 look-ups" MiB \
        "$(mib pages_1000_kb "$WORK/out/kelmar.long" | stats)" \
        "$(mib pages_1000_kb "$WORK/out/goldendict.long" | stats)" goldendict
fi
row "every physical page once: after $LOOKUPS look-ups" MiB \
    "$(mib pages_end_kb "$WORK/out/kelmar.long" | stats)" \
    "$(mib pages_end_kb "$WORK/out/goldendict.long" | stats)" goldendict
load "at the end"
for side in kelmar goldendict; do
    echo "$side, processes after start (RSS, PSS in MiB, the median of the runs):"
    awk '$1 == "process_start" {print $2}' "$WORK/out/$side.runs" | sort -u | while read -r name; do
        rss=$(awk -v n="$name" '$1 == "process_start" && $2 == n {printf "%.1f\n", $3 / 1024}' \
            "$WORK/out/$side.runs" | stats | cut -d' ' -f1)
        pss=$(awk -v n="$name" '$1 == "process_start" && $2 == n {printf "%.1f\n", $4 / 1024}' \
            "$WORK/out/$side.runs" | stats | cut -d' ' -f1)
        echo "  $name $rss $pss"
    done
done
for f in kelmar.runs goldendict.runs kelmar.long goldendict.long; do
    n=$(grep -c '^failed' "$WORK/out/$f" || true)
    [ "$n" -eq 0 ] || echo "$f: $n runs ended before their end (left out)"
done
echo "hit \"$HIT\", miss \"$MISS\"; $RUNS GUI starts and $((RUNS * 5)) timed look-ups a side; $((RUNS * 5)) console runs a side for each word"

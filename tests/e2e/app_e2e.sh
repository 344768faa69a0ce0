#!/bin/sh
# Starts the real kelmar on the sample dictionary under the X display it is
# given, searches a word by keystrokes, checks the page file written, saves a
# screenshot, then ends the program as a session would and checks its clean-up.
# Each TRANSCRIBED NAME pair after WORD: that word's transcription page, saved
# as app_transcription_NAME.png beside SHOT.
#   app_e2e.sh KELMAR PROGRAM_DIR CD_DIR TAVENA_BUILD WORK SHOT WORD [TRANSCRIBED NAME]...
set -eu
KELMAR=$1 PROGRAM_DIR=$2 CD_DIR=$3 TAVENA_BUILD=$4 WORK=$5 SHOT=$6 WORD=$7

fail() { echo "app_e2e: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/program" "$WORK/runtime" "$WORK/home/.config" "$(dirname "$SHOT")"
chmod 700 "$WORK/runtime"
# A program folder of its own (the same binary): the index files are held
# without sharing, and other tests may run the build's copy at the same time.
if [ -f "$PROGRAM_DIR/rlist.ind" ]; then
    cp "$PROGRAM_DIR"/rlist.ind "$PROGRAM_DIR"/rlist.orf "$PROGRAM_DIR"/tlist.ind \
       "$PROGRAM_DIR"/tlist.orf "$PROGRAM_DIR"/info.htm "$WORK/program/"
    [ -f "$PROGRAM_DIR/arial_ep.ttf" ] && cp "$PROGRAM_DIR/arial_ep.ttf" "$WORK/program/"
else
    # No sample built yet: a synthetic set and its first word.
    "$TAVENA_BUILD" --synthetic 2000 "$WORK/synthetic" >/dev/null
    cp "$WORK"/synthetic/program/* "$WORK/program/"
    CD_DIR="$WORK/synthetic/cd"
    WORD=абабаба
fi
cp "$KELMAR" "$PROGRAM_DIR/liblintova.so" "$WORK/program/"

export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
export ODBCINI="$WORK/home/.odbc.ini" KELMAR_CD="$CD_DIR"
if ! locale -a 2>/dev/null | grep -qix 'uk_UA.utf-\{0,1\}8'; then
    mkdir -p "$WORK/locale"
    localedef -i uk_UA -f UTF-8 "$WORK/locale/uk_UA.UTF-8" >/dev/null 2>&1 || true
    export LOCPATH="$WORK/locale"
fi
export LC_ALL=uk_UA.UTF-8

"$WORK/program/kelmar" >"$WORK/kelmar.out" 2>"$WORK/kelmar.err" &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT
# The ASCII tail of the title "\"Орвелія\" - 1.0" matches in any locale.
WID=$(timeout 60 xdotool search --sync --onlyvisible --name ' - 1\.0$' | head -n 1)
[ -n "$WID" ] || fail "no main window"
# The splash takes the first key or click: wait until it has gone by its
# timer, leaving the main window as the program's only visible window.
i=0
while [ "$(xdotool search --onlyvisible --pid $PID 2>/dev/null | wc -l)" -gt 1 ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && break
    sleep 0.2
done

# Types a word into the search box (the middle of the row under the menu and
# the toolbar) until the check given after it holds, three tries at most.
search() {
    word=$1
    shift
    for attempt in 1 2 3; do
        xdotool mousemove --window "$WID" 200 70 click 1
        sleep 0.5
        xdotool key ctrl+a BackSpace
        LC_ALL=C.UTF-8 xdotool type --delay 80 "$word"
        xdotool key Return
        wait_for "$@" && return 0
    done
    return 1
}
wait_for() {  # check...: up to 15 s
    i=0
    while [ $i -lt 75 ]; do
        "$@" && return 0
        i=$((i + 1))
        sleep 0.2
    done
    return 1
}
# The word itself, once its stress marks (U+0301) are taken out.
page_has_word() {
    cat "$WORK"/runtime/kelmar-pages/blk*.tmp 2>/dev/null | LC_ALL=C sed 's/\xcc\x81//g' | grep -q "$1"
}
transcription_pages() { grep -l 'face="Divizud"' "$WORK"/runtime/kelmar-pages/blk*.tmp 2>/dev/null | wc -l; }
more_transcriptions_than() { [ "$(transcription_pages)" -gt "$1" ]; }
shoot() {
    sleep 2  # let the view draw the page
    import -window root "$1" || xwd -root -silent | convert xwd:- "$1"
}

search "$WORD" page_has_word "$WORD" ||
    { import -window root "${SHOT%.png}-failed.png" || true; fail "no page file with the word"; }
shoot "$SHOT"

# Transcriptions, each saved beside the first screenshot: the Т button on
# the toolbar, then each word.
if [ $# -gt 7 ]; then
    shift 7
    xdotool mousemove --window "$WID" 171 33 click 1
    wait_for more_transcriptions_than 0 || fail "no transcription page"
    while [ $# -ge 2 ]; do
        before=$(transcription_pages)
        search "$1" more_transcriptions_than "$before" || fail "no transcription of $1"
        shoot "$(dirname "$SHOT")/app_transcription_$2.png"
        shift 2
    done
fi

kill -TERM $PID
rc=0
wait $PID || rc=$?
trap - EXIT
[ $rc -eq 0 ] || fail "exit code $rc"
for n in 0 1 2 3 4; do
    [ ! -e "$WORK/runtime/kelmar-pages/blk\$0$n.tmp" ] || fail "page file $n left behind"
done
grep -q '^Position=' "$WORK/home/.config/Zentari/Tavena.conf" || fail "settings not stored"
# Nothing on stdout or stderr in normal use, the web engine's lines included.
[ ! -s "$WORK/kelmar.out" ] || fail "kelmar wrote on stdout: $(cat "$WORK/kelmar.out")"
[ ! -s "$WORK/kelmar.err" ] || fail "kelmar wrote on stderr: $(cat "$WORK/kelmar.err")"
echo "app_e2e: ok, screenshot $SHOT"

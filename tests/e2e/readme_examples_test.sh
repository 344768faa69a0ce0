#!/bin/sh
# Every kelmar-lookup and tavena-build command line of the README, run as a
# reader would type it, and the words it quotes as examples looked up.
#   readme_examples_test.sh README BUILD WORK ACCESS_MDB
# A command line is an indented line of the README (a code block) whose
# command, after any VAR=value words, is kelmar-lookup or tavena-build, bare
# or by a path ending in them, or the mkdir or cp that prepares their
# folders; a line ending in \ goes on on the next one.
# Run where build/ is this build, with an install of it under WORK/usr for
# the paths under /usr, a home of its own for ~, and a disc folder at
# /media/$USER/ORVELIA holding ACCESS_MDB as its tavena.mdb.
set -u
README=$1 BUILD=$2 WORK=$3 ACCESS_MDB=$4

fail=0
bad() { echo "readme_examples_test: $*" >&2; fail=1; }

rm -rf "$WORK"
mkdir -p "$WORK/home/.config" "$WORK/runtime" "$WORK/tmp" "$WORK/clone" "$WORK/media/ORVELIA" || exit 1
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_RUNTIME_DIR="$WORK/runtime" ODBCINI="$WORK/home/.odbc.ini" TMPDIR="$WORK/tmp"
export USER=reader
unset KELMAR_CD
ln -s "$BUILD" "$WORK/clone/build"
cp "$ACCESS_MDB" "$WORK/media/ORVELIA/tavena.mdb"
cp "$BUILD/orvelia-cd/k.htm" "$BUILD/orvelia-cd/UDorvik.html" "$WORK/media/ORVELIA/"
cmake --install "$BUILD" --prefix "$WORK/usr" >"$WORK/install.log" 2>&1 || {
    echo "readme_examples_test: cmake --install: $(cat "$WORK/install.log")" >&2
    exit 1
}
# The installed copy comes first on the PATH, as /usr/bin would.
export PATH="$WORK/usr/bin:$PATH"

# The command lines, one a line, continuations joined; a command the README
# follows with "writes `TEXT`" gets TEXT after a tab: what it must print.
awk '
    function flush() { if (cmd != "") last = cmd; cmd = "" }
    function emit(expect) { if (last != "") print last "\t" expect; last = "" }
    cont { line = $0; sub(/^ +/, "", line); cmd = cmd " " line; cont = sub(/ *\\$/, "", cmd); if (!cont) flush(); next }
    /^    +[^ ]/ {
        line = $0; sub(/^ +/, "", line)
        rest = line
        while (match(rest, /^[A-Za-z_][A-Za-z_0-9]*=[^ ]* +/)) rest = substr(rest, RLENGTH + 1)
        split(rest, w, " ")
        if (w[1] ~ /(^|\/)(kelmar-lookup|tavena-build)$/ || w[1] == "mkdir" || w[1] == "cp") {
            emit("")
            cmd = line; cont = sub(/ *\\$/, "", cmd); if (!cont) flush()
        }
        next
    }
    /^ *$/ { next }
    {
        expect = ""
        if (match($0, /^ *writes `[^`]*`/)) { expect = substr($0, RSTART, RLENGTH); sub(/^ *writes `/, "", expect); sub(/`$/, "", expect) }
        emit(expect)
    }
    END { emit("") }
' "$README" >"$WORK/commands" || exit 1
[ -s "$WORK/commands" ] || bad "no kelmar-lookup or tavena-build command line found in $README"

# The places a reader's machine has, staged here.
n=0
while IFS="$(printf '\t')" read -r cmd expect; do
    n=$((n + 1))
    staged=$(printf '%s\n' "$cmd" | sed -e "s|/media/\$USER/ORVELIA|$WORK/media/ORVELIA|g" \
        -e "s|\([ =]\)/usr/|\1$WORK/usr/|g")
    echo "\$ $cmd"
    out="$WORK/out.$n"
    if [ -n "$expect" ]; then
        # A refusal the README shows: its message, whatever the exit code.
        (cd "$WORK/clone" && sh -c "$staged") >"$out" 2>&1
        grep -qF -- "$expect" "$out" || bad "the README's command does not write \"$expect\": $cmd
$(cat "$out")"
    elif ! (cd "$WORK/clone" && sh -c "$staged") >"$out" 2>&1; then
        bad "the README's command failed: $cmd
$(cat "$out")"
    elif case $cmd in *--stardict* | *--out*) false ;; *kelmar-lookup*) true ;; *) false ;; esac &&
        [ ! -s "$out" ]; then
        bad "the README's command printed nothing: $cmd"
    fi
done <"$WORK/commands"

# The example forms of the form-index section: each finds its headword.
lookup() {
    "$BUILD/orvelia/kelmar-lookup" --program-dir "$BUILD/orvelia" --cd "$BUILD/orvelia-cd" "$@"
}
text=$(tr '\n' ' ' <"$README" | tr -s ' ')
forms=$(printf '%s\n' "$text" | sed -n 's/.*a form of other headwords (\([^)]*\)).*/\1/p' |
    tr ',' '\n' | sed -n 's/^ *"\(.*\)" *$/\1/p')
[ -n "$forms" ] || bad "no example forms found after \"a form of other headwords\""
for form in $forms; do
    echo "\$ kelmar-lookup --form $form"
    lookup --form "$form" >"$WORK/form.out" 2>&1 || bad "the example form \"$form\" finds nothing: $(cat "$WORK/form.out")"
done
# The example line of the list ("headword — cells") is what the first form gives.
first=$(printf '%s\n' "$forms" | head -n 1)
example=$(printf '%s\n' "$text" | sed -n 's/.*drops a list under the box: [^(]*("\([^"]*\)").*/\1/p')
if [ -n "$first" ] && [ -n "$example" ]; then
    headword=${example%% — *}
    cells=${example#* — }
    lookup --form "$first" >"$WORK/first.out" 2>&1
    grep -qF "$headword" "$WORK/first.out" && grep -qF "$cells" "$WORK/first.out" ||
        bad "\"$first\" does not give \"$example\": $(cat "$WORK/first.out")"
else
    bad "no example line of the list found"
fi

# The example patterns of --list (`--list 'PATTERN'`): each matches a headword.
printf '%s\n' "$text" | grep -o "\`--list '[^']*'\`" | sed "s/^\`--list '\(.*\)'\`\$/\1/" >"$WORK/patterns"
while IFS= read -r pattern; do
    echo "\$ kelmar-lookup --list '$pattern'"
    lookup --list "$pattern" >"$WORK/list.out" 2>&1 && [ -s "$WORK/list.out" ] ||
        bad "the example pattern '$pattern' matches nothing: $(cat "$WORK/list.out")"
done <"$WORK/patterns"

[ $fail -eq 0 ] && echo "readme_examples_test: ok ($n command lines)"
exit $fail

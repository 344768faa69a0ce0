#!/bin/sh
# orvelia-dictd beside Debian's dictd serving the same articles: DEFINE round
# trips from 16 clients (p50, p99) and requests per second, on loopback.
#   dictd_peer.sh BUILD WORK [CLIENTS] [REQUESTS_PER_CLIENT]
# dictd's database is made from `kelmar-lookup --all --text` with dictfmt
# and dictzip; dictd runs in the foreground with a private configuration.
set -eu
BUILD=$1
WORK=$2
CLIENTS=${3:-16}
REQUESTS=${4:-2000}
PROGRAM="$BUILD/orvelia"
CD="$BUILD/orvelia-cd"
LOAD="$BUILD/tests/dictd_load"
DB=synonyms

fail() { echo "dictd_peer: $*" >&2; exit 1; }
for tool in dictd dictfmt dictzip; do
    command -v $tool >/dev/null 2>&1 || { echo "dictd_peer: no $tool, skipped"; exit 0; }
done
rm -rf "$WORK"
mkdir -p "$WORK/home" "$WORK/db"
export HOME="$WORK/home" XDG_CACHE_HOME="$WORK/cache" ODBCINI="$WORK/home/.odbc.ini"

# The articles, one per headword, in dictfmt's c5 form: a line of
# underscores, the headword, the text. Homonyms go under one headword.
"$PROGRAM/kelmar-lookup" --program-dir "$PROGRAM" --cd "$CD" --all --dict $DB --text >"$WORK/all.tsv"
cut -f1 "$WORK/all.tsv" | sort -u >"$WORK/words"
LC_ALL=C awk -F '\t' '{
    text = ""
    for (i = 1; i <= length($2); i++) {
        c = substr($2, i, 1)
        if (c == "\\") {
            n = substr($2, ++i, 1)
            text = text (n == "n" ? "\n" : n == "t" ? "\t" : n)
        } else text = text c
    }
    printf "_____\n\n%s\n%s\n", $1, text
}' "$WORK/all.tsv" >"$WORK/db/$DB.c5"
(cd "$WORK/db" && dictfmt -c5 --utf8 --allchars -s "$DB" -u orvelia $DB <$DB.c5 >/dev/null 2>&1 &&
    dictzip $DB.dict) || fail "dictfmt or dictzip failed"

pids=""
cleanup() {
    # Every server of this run, by its process id.
    for pid in $pids; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# Ours twice: every answer composed anew, and with the article cache.
# (Started in this shell, not in a subshell, so cleanup finds them.)
start_ours() {
    "$PROGRAM/orvelia-dictd" --program-dir "$PROGRAM" --cd "$CD" --port 0 --max-connections 64 \
        --article-cache "$1" >"$WORK/ours$1.port" 2>"$WORK/ours$1.err" &
    pids="$pids $!"
    i=0
    while [ ! -s "$WORK/ours$1.port" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
    port=$(head -1 "$WORK/ours$1.port")
    [ -n "$port" ] || fail "orvelia-dictd did not start: $(cat "$WORK/ours$1.err")"
}
start_ours 0
COLD_PORT=$port
start_ours 16
WARM_PORT=$port

THEIR_PORT=$("$LOAD" --free-port)
cat >"$WORK/dictd.conf" <<CONF
global {
    listen_to 127.0.0.1
    port $THEIR_PORT
    pid_file $WORK/dictd.pid
    limit_childs 64
}
database $DB {
    data "$WORK/db/$DB.dict.dz"
    index "$WORK/db/$DB.index"
}
CONF
dictd -d nodetach -c "$WORK/dictd.conf" --locale C.UTF-8 >"$WORK/dictd.out" 2>&1 &
pids="$pids $!"
i=0
until "$LOAD" "$THEIR_PORT" $DB "$WORK/words" 1 1 >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt 100 ] || fail "dictd did not start: $(cat "$WORK/dictd.out" "$WORK/dictd.log" 2>/dev/null)"
    sleep 0.1
done

# One round each before measuring, so each has its files in the cache.
for p in "$COLD_PORT" "$WARM_PORT" "$THEIR_PORT"; do
    "$LOAD" "$p" $DB "$WORK/words" "$CLIENTS" 50 >/dev/null
done
cold=$("$LOAD" "$COLD_PORT" $DB "$WORK/words" "$CLIENTS" "$REQUESTS")
warm=$("$LOAD" "$WARM_PORT" $DB "$WORK/words" "$CLIENTS" "$REQUESTS")
theirs_line=$("$LOAD" "$THEIR_PORT" $DB "$WORK/words" "$CLIENTS" "$REQUESTS")
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
row() { echo "| $1 | $(field "$2" p50_us) | $(field "$2" p99_us) | $(field "$2" rps) | $(field "$2" reconnects) |"; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $CLIENTS clients x $REQUESTS DEFINE $DB ($(wc -l <"$WORK/words") words in turn)"
echo "| server | p50 (us) | p99 (us) | requests/s | reconnections |"
echo "|---|---|---|---|---|"
row "orvelia-dictd, every article composed" "$cold"
row "orvelia-dictd, article cache" "$warm"
row "dictd 1.13 (dictfmt + dictzip)" "$theirs_line"
for line in "$cold" "$warm" "$theirs_line"; do
    [ "$(field "$line" misses)" = 0 ] || fail "a server missed words: $line"
done

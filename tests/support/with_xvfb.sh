#!/bin/sh
# with_xvfb.sh [-s "SERVER ARGS"] COMMAND...: runs COMMAND on an X server of
# its own, with no session bus. The server picks a free display itself
# (-displayfd), so any number of these can start at once; "xvfb-run -a" can
# hand two runs the same display, and then one run's window manager, cookie
# or server end is the other's.
set -eu
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = -s ]; then
    server_args=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: with_xvfb.sh [-s \"SERVER ARGS\"] COMMAND..." >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
xpid=""
finish() {
    [ -z "$xpid" ] || { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; } || true
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

# The server reads every cookie of its file, whatever display it names; the
# client's copy names the display once it is known.
cookie=$(mcookie)
: >"$dir/server"
: >"$dir/client"
xauth -q -f "$dir/server" add :0 . "$cookie"
# shellcheck disable=SC2086  # the server arguments are words by design
Xvfb -displayfd 3 -nolisten tcp -auth "$dir/server" $server_args \
    3>"$dir/display" >"$dir/log" 2>&1 &
xpid=$!
# The number is written once the server takes connections.
tries=0
until [ -s "$dir/display" ]; do
    if ! kill -0 "$xpid" 2>/dev/null; then
        echo "with_xvfb: Xvfb ended before it took connections: $(cat "$dir/log")" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ]; then
        echo "with_xvfb: Xvfb took no connections within 60 s" >&2
        exit 1
    fi
    sleep 0.05
done
display=:$(tr -dc 0-9 <"$dir/display")
XAUTHORITY=$dir/client
export XAUTHORITY
xauth -q add "$display" . "$cookie"
DISPLAY=$display
export DISPLAY
# No session bus unless the command starts one (dbus-run-session). Without an
# address libdbus forks to start a bus for the display, and a fork of a
# sanitized process with threads can hang in the allocator before its exec,
# leaving the engine waiting on the bus for good.
DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/no-session-bus
export DBUS_SESSION_BUS_ADDRESS

# In the background, so that a signal to this script reaches the command too
# (a shell acts on a trap only once its foreground command has ended).
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null' TERM INT HUP
status=0
wait "$child" || status=$?
# A signal ends the wait early: the command's own end is what counts.
while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
done
exit "$status"

#!/bin/sh
# Runs a command on the current X display with openbox managing its windows,
# so frames, extents, focus and placement are real. Waits (bounded) until the
# window manager has announced itself on the root window.
set -eu
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "with_window_manager: openbox did not start" >&2
        exit 1
    fi
    sleep 0.05
done
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
exit "$status"

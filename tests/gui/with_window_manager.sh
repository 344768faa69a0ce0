#!/bin/sh
# Runs a command on the current X display with openbox managing its windows,
# so frames, extents, focus and placement are real. Waits (bounded) until the
# window manager has announced itself on the root window.
set -eu
# openbox keeps its log and session in the home: give it one of its own.
wmhome=$(mktemp -d "${TMPDIR:-/tmp}/openbox-home.XXXXXX")
trap 'rm -rf "$wmhome"' EXIT
HOME="$wmhome" XDG_CACHE_HOME="$wmhome/.cache" XDG_CONFIG_HOME="$wmhome/.config" \
    XDG_DATA_HOME="$wmhome/.local/share" openbox --sm-disable >/dev/null 2>&1 &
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

#!/bin/sh
# Runs a command on the current X display with openbox managing its windows,
# so frames, extents, focus and placement are real. Waits (bounded) until the
# window manager has announced itself on the root window.
set -eu
# openbox keeps its log and session in the home: give it one of its own.
wmhome=$(mktemp -d "${TMPDIR:-/tmp}/openbox-home.XXXXXX")
trap 'rm -rf "$wmhome"' EXIT
# A start that ends at once is tried again (twice at most); the last one's
# own words are shown when it never comes up.
starts=0 tries=0 wm=""
until [ -n "$wm" ] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
        starts=$((starts + 1))
        if [ "$starts" -gt 3 ]; then
            echo "with_window_manager: openbox did not start: $(cat "$wmhome/openbox.err")" >&2
            exit 1
        fi
        HOME="$wmhome" XDG_CACHE_HOME="$wmhome/.cache" XDG_CONFIG_HOME="$wmhome/.config" \
            XDG_DATA_HOME="$wmhome/.local/share" openbox --sm-disable >/dev/null 2>"$wmhome/openbox.err" &
        wm=$!
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ]; then
        echo "with_window_manager: openbox did not announce itself within 60 s" >&2
        exit 1
    fi
    sleep 0.05
done
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
exit "$status"

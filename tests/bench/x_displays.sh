# Sourced by the GUI benchmarks: X servers of their own with openbox and the
# Ukrainian keyboard layout, and the Ukrainian locale where the system lacks
# it. Needs WORK; gives startx, stopx and KLOCPATH.

# startx NAME FIRST: an X server on the first free display from FIRST, its
# number in $WORK/NAME.display.
startx() {
    n=$2
    while :; do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            # -noreset: the keyboard map set below outlives its client.
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
            xpid=$!
            sleep 1
            # A display of our own: its lock file names our server.
            if kill -0 "$xpid" 2>/dev/null && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xpid" ]; then
                break
            fi
            kill "$xpid" 2>/dev/null || true
        fi
        n=$((n + 1))
        [ $n -lt 400 ] || { echo "$0: no free X display" >&2; exit 1; }
    done
    echo "$n" >"$WORK/$1.display"
    echo "$xpid" >"$WORK/$1.xpid"
    DISPLAY=:$n openbox >/dev/null 2>&1 &
    echo $! >"$WORK/$1.wmpid"
    sleep 1
    # The Ukrainian layout: the look-ups are typed as a user types them.
    DISPLAY=:$n setxkbmap ua
    [ "$(DISPLAY=:$n setxkbmap -query | awk '$1 == "layout:" {print $2}')" = ua ] ||
        { echo "$0: the Ukrainian keyboard layout did not take" >&2; exit 1; }
}
stopx() { kill "$(cat "$WORK/$1.wmpid")" "$(cat "$WORK/$1.xpid")" 2>/dev/null || true; }

if ! locale -a 2>/dev/null | grep -qix 'uk_UA.utf-\{0,1\}8'; then
    mkdir -p "$WORK/locale"
    localedef -i uk_UA -f UTF-8 "$WORK/locale/uk_UA.UTF-8" >/dev/null 2>&1 || true
    KLOCPATH=$WORK/locale
else
    KLOCPATH=""
fi

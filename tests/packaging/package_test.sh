#!/bin/sh
# The installed program, as a user gets it.
#   package_test.sh deb BUILD WORK      cpack -G DEB, lintian, the validators,
#                                       then the package unpacked into a
#                                       scratch root: a look-up through its
#                                       bin/ link and kelmar on the sample
#                                       (needs an X display)
#   package_test.sh install BUILD WORK  cmake --install to a scratch prefix,
#                                       then the same look-up
set -eu
MODE=$1 BUILD=$2 WORK=$3

fail() { echo "package_test: $*" >&2; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/home/.config" "$WORK/runtime" "$WORK/tmp"
chmod 700 "$WORK/runtime"
# Private settings, data source and temporary folders for every program run here.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
export XDG_RUNTIME_DIR="$WORK/runtime" ODBCINI="$WORK/home/.odbc.ini" TMPDIR="$WORK/tmp"
unset KELMAR_CD

# check_layout PREFIX: the tree under the prefix, as the program-folder rule needs it.
check_layout() {
    p=$1
    for f in kelmar kelsetup kelmar-lookup tavena-build liblintova.so info.htm; do
        [ -f "$p/lib/orvelia/$f" ] || fail "missing lib/orvelia/$f"
    done
    for f in rlist.ind rlist.orf tlist.ind tlist.orf; do
        # The disc's index files go into the program folder; the package brings none.
        [ ! -e "$p/lib/orvelia/$f" ] || fail "lib/orvelia/$f installed"
        [ -f "$p/lib/orvelia/sample/$f" ] || fail "missing lib/orvelia/sample/$f"
    done
    # A symbolic link would put the sample's kelmar in the main program folder.
    [ -f "$p/lib/orvelia/sample/kelmar" ] && [ ! -L "$p/lib/orvelia/sample/kelmar" ] ||
        fail "lib/orvelia/sample/kelmar is not a file of its own folder"
    [ -e "$p/lib/orvelia/sample/liblintova.so" ] || fail "missing lib/orvelia/sample/liblintova.so"
    for f in kelmar kelmar-lookup tavena-build; do
        [ -L "$p/bin/$f" ] && [ "$(readlink -f "$p/bin/$f")" = "$(readlink -f "$p/lib/orvelia/$f")" ] ||
            fail "bin/$f is not a link to lib/orvelia/$f"
    done
    for f in tavena.mdb k.htm UDorvik.html; do
        [ -f "$p/share/orvelia/sample-cd/$f" ] || fail "missing share/orvelia/sample-cd/$f"
    done
    for side in 16 32 48 256; do
        [ -f "$p/share/icons/hicolor/${side}x$side/apps/org.orvelia.Orvelia.png" ] ||
            fail "missing the $side px icon"
    done
    for m in kelmar kelmar-lookup tavena-build; do
        [ -f "$p/share/man/man1/$m.1.gz" ] || fail "missing the manual page of $m"
    done
    # The sample's entry runs the sample's own kelmar on the sample's disc folder,
    # both named by the prefix the tree was installed for ($2).
    grep -qxF "Exec=env \"KELMAR_CD=$2/share/orvelia/sample-cd\" \"$2/lib/orvelia/sample/kelmar\"" \
        "$p/share/applications/org.orvelia.Orvelia.Sample.desktop" || fail "sample entry's Exec line"
    grep -qxF "Exec=\"$2/bin/kelmar\"" "$p/share/applications/org.orvelia.Orvelia.desktop" ||
        fail "main entry's Exec line"
}

# look_up PREFIX: a synonym article of the sample through the bin/ link.
look_up() {
    out="$WORK/lookup.txt"
    "$1/bin/kelmar-lookup" --program-dir "$1/lib/orvelia/sample" --cd "$1/share/orvelia/sample-cd" \
        --word далеко --dict synonyms --text >"$out" || fail "kelmar-lookup failed"
    # The article lists вдалині (its stress mark taken out) beside the headword.
    LC_ALL=C sed 's/\xcc\x81//g' "$out" | grep -q 'далеко, вдалині' ||
        fail "unexpected article: $(cat "$out")"
}

# start_kelmar ROOT: the sample's kelmar under this display, one page, a clean exit.
start_kelmar() {
    if ! locale -a 2>/dev/null | grep -qix 'uk_UA.utf-\{0,1\}8'; then
        mkdir -p "$WORK/locale"
        localedef -i uk_UA -f UTF-8 "$WORK/locale/uk_UA.UTF-8" >/dev/null 2>&1 || true
        export LOCPATH="$WORK/locale"
    fi
    KELMAR_CD="$1/share/orvelia/sample-cd" LC_ALL=uk_UA.UTF-8 \
        "$1/lib/orvelia/sample/kelmar" >"$WORK/kelmar.out" 2>&1 &
    pid=$!
    trap 'kill $pid 2>/dev/null || true' EXIT
    wid=$(timeout 60 xdotool search --sync --all --onlyvisible --pid $pid --name ' - 1\.0$' | head -n 1)
    [ -n "$wid" ] || fail "no main window"
    title=$(xdotool getwindowname "$wid")
    [ "$title" = '"Орвелія" - 1.0' ] || fail "window title $title"
    # The window carries the program icon, from the smallest size up.
    xprop -id "$wid" _NET_WM_ICON >"$WORK/icon.txt"
    grep -q 'Icon (16 x 16)' "$WORK/icon.txt" && grep -q 'Icon (128 x 128)' "$WORK/icon.txt" ||
        fail "no program icon on the window"
    # Wait for the splash to go, then search a word; its page file shows the
    # program read the packaged index files and database.
    i=0
    while [ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ] && [ $i -lt 100 ]; do
        i=$((i + 1))
        sleep 0.2
    done
    found=0
    for attempt in 1 2 3; do
        xdotool mousemove --window "$wid" 200 70 click 1
        sleep 0.5
        xdotool key ctrl+a BackSpace
        LC_ALL=C.UTF-8 xdotool type --delay 80 далеко
        xdotool key Return
        i=0
        while [ $i -lt 75 ]; do
            if cat "$WORK"/runtime/kelmar-pages/blk*.tmp 2>/dev/null | LC_ALL=C sed 's/\xcc\x81//g' | grep -q далеко; then
                found=1
                break 2
            fi
            i=$((i + 1))
            sleep 0.2
        done
    done
    [ $found -eq 1 ] || fail "no page of the word"
    kill -TERM $pid
    rc=0
    wait $pid || rc=$?
    trap - EXIT
    [ $rc -eq 0 ] || fail "kelmar's exit code $rc: $(cat "$WORK/kelmar.out")"
    ! ls "$WORK"/runtime/kelmar-pages/blk*.tmp >/dev/null 2>&1 || fail "page files left behind"
}

case $MODE in
deb)
    cpack -G DEB -B "$WORK/out" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
        fail "cpack: $(cat "$WORK/cpack.log")"
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
    deb="$WORK/out/orvelia_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || fail "no $deb: $(ls "$WORK/out")"
    echo "Depends: $(dpkg-deb -f "$deb" Depends)"
    # The libraries from the binaries, and what is loaded at run time.
    for dep in libqt6webenginewidgets6 libodbc2 libsqliteodbc odbc-mdbtools unixodbc \
        qt6-qpa-plugins fonts-liberation fonts-noto-core; do
        dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -q "^ *$dep\( \|$\)" || fail "Depends lacks $dep"
    done
    echo "lintian:"
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
    dpkg-deb -x "$deb" "$WORK/root"
    desktop-file-validate "$WORK"/root/usr/share/applications/*.desktop || fail "desktop-file-validate"
    appstreamcli validate --no-net "$WORK"/root/usr/share/metainfo/org.orvelia.Orvelia.metainfo.xml ||
        fail "appstreamcli validate"
    check_layout "$WORK/root/usr" /usr
    look_up "$WORK/root/usr"
    start_kelmar "$WORK/root/usr"
    ;;
install)
    # A space in the prefix: the menu entries quote the paths they name.
    prefix="$WORK/user prefix"
    cmake --install "$BUILD" --prefix "$prefix" >"$WORK/install.log" 2>&1 ||
        fail "cmake --install: $(cat "$WORK/install.log")"
    [ ! -e "$prefix/share/lintian" ] || fail "the package's lintian overrides in a plain install"
    desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
    check_layout "$prefix" "$prefix"
    look_up "$prefix"
    ;;
*) fail "unknown mode $MODE" ;;
esac
echo "package_test: $MODE ok"

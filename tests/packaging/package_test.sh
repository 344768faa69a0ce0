#!/bin/sh
# The installed program, as a user gets it.
#   package_test.sh deb BUILD WORK      cpack -G DEB, lintian, the validators,
#                                       then the package unpacked into a
#                                       scratch root: a look-up through its
#                                       bin/ link, and kelmar started by the
#                                       sample's menu entry and by bin/kelmar
#                                       on an English desktop (needs an X
#                                       display)
#   package_test.sh install BUILD WORK  cmake --install to a scratch prefix,
#                                       then the same look-up, and the
#                                       locale the launcher gives kelmar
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
    # A symbolic link would put the sample's kelmar (or the launcher that
    # starts the kelmar beside it) in the main program folder.
    for f in kelmar kelmar-launch; do
        [ -f "$p/lib/orvelia/sample/$f" ] && [ ! -L "$p/lib/orvelia/sample/$f" ] ||
            fail "lib/orvelia/sample/$f is not a file of its own folder"
    done
    [ -e "$p/lib/orvelia/sample/liblintova.so" ] || fail "missing lib/orvelia/sample/liblintova.so"
    for link in kelmar:kelmar-launch kelmar-lookup:kelmar-lookup tavena-build:tavena-build; do
        f=${link%%:*} target=${link#*:}
        [ -L "$p/bin/$f" ] && [ "$(readlink -f "$p/bin/$f")" = "$(readlink -f "$p/lib/orvelia/$target")" ] ||
            fail "bin/$f is not a link to lib/orvelia/$target"
    done
    # Ukrainian for a machine that has not generated it: glibc loads it from there.
    [ "$(LOCPATH="$p/lib/orvelia/locale" LC_ALL=uk_UA.UTF-8 locale charmap 2>&1)" = UTF-8 ] ||
        fail "lib/orvelia/locale does not give uk_UA.UTF-8"
    [ -e "$p/lib/orvelia/sample/locale/uk_UA.UTF-8/LC_CTYPE" ] || fail "missing lib/orvelia/sample/locale"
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
    grep -qxF "Exec=env \"KELMAR_CD=$2/share/orvelia/sample-cd\" \"$2/lib/orvelia/sample/kelmar-launch\"" \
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

# ask_dictd PREFIX UNITS: orvelia-dictd's link, manual page and (with UNITS
# "units") its systemd units naming the prefix; then the installed server on
# a free loopback port, asked by Debian's dict client when it is there.
ask_dictd() {
    p=$1
    [ -L "$p/bin/orvelia-dictd" ] || fail "bin/orvelia-dictd is not a link"
    [ -f "$p/share/man/man1/orvelia-dictd.1.gz" ] || fail "missing the manual page of orvelia-dictd"
    if [ "$2" = units ]; then
        for u in system user; do
            unit="$p/lib/systemd/$u/orvelia-dictd.service"
            [ -f "$unit" ] || fail "missing the $u unit"
            grep -q "^ExecStart=/usr/bin/orvelia-dictd " "$unit" || fail "the $u unit's ExecStart"
        done
        grep -qx "DynamicUser=yes" "$p/lib/systemd/system/orvelia-dictd.service" || fail "no DynamicUser"
    fi
    "$p/bin/orvelia-dictd" --program-dir "$p/lib/orvelia/sample" --cd "$p/share/orvelia/sample-cd" \
        --port 0 >"$WORK/dictd.port" 2>"$WORK/dictd.err" &
    dictd_pid=$!
    i=0
    while [ ! -s "$WORK/dictd.port" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    port=$(head -1 "$WORK/dictd.port")
    rc=0
    if [ -z "$port" ]; then
        rc=1
    elif command -v dict >/dev/null 2>&1; then
        timeout 60 dict -h 127.0.0.1 -p "$port" -d synonyms далеко >"$WORK/dict.txt" 2>&1 || rc=1
        LC_ALL=C sed 's/\xcc\x81//g' "$WORK/dict.txt" | grep -q 'далеко, вдалині' || rc=1
    fi
    kill -TERM $dictd_pid 2>/dev/null || true
    wait $dictd_pid || rc=1
    [ $rc -eq 0 ] || fail "orvelia-dictd: $(cat "$WORK/dictd.err" "$WORK/dict.txt" 2>/dev/null)"
}

# english_desktop COMMAND...: COMMAND as a menu started under an English
# desktop's locale ($LOCALE; empty: none at all) would start it, in the background.
english_desktop() {
    if [ -n "$LOCALE" ]; then
        env -u LC_ALL -u LC_CTYPE -u LANGUAGE LANG="$LOCALE" "$@" >"$WORK/kelmar.out" 2>&1 &
    else
        env -u LC_ALL -u LC_CTYPE -u LANGUAGE -u LANG "$@" >"$WORK/kelmar.out" 2>&1 &
    fi
    pid=$!
}

# main_window: the window of $pid, titled and carrying the program icon.
main_window() {
    trap 'kill $pid 2>/dev/null || true' EXIT
    wid=$(timeout 120 xdotool search --sync --all --onlyvisible --pid $pid --name ' - 1\.0$' | head -n 1)
    [ -n "$wid" ] || fail "no main window: $(cat "$WORK/kelmar.out")"
    title=$(xdotool getwindowname "$wid")
    [ "$title" = '"Орвелія" - 1.0' ] || fail "window title $title"
    # The window carries the program icon, from the smallest size up.
    xprop -id "$wid" _NET_WM_ICON >"$WORK/icon.txt"
    grep -q 'Icon (16 x 16)' "$WORK/icon.txt" && grep -q 'Icon (128 x 128)' "$WORK/icon.txt" ||
        fail "no program icon on the window"
}

# clean_exit: $pid runs under Ukrainian (the C library mapped its files; an
# ungenerated locale would leave it "C", which Qt only patches to C.UTF-8),
# then ends on a TERM with code 0 and its page files gone.
clean_exit() {
    grep -q 'uk_UA\.\(UTF-8\|utf8\)/LC_CTYPE$\|/locale-archive$' /proc/$pid/maps ||
        fail "kelmar runs without the uk_UA.UTF-8 locale: $(grep -i locale /proc/$pid/maps)"
    kill -TERM $pid
    rc=0
    wait $pid || rc=$?
    trap - EXIT
    [ $rc -eq 0 ] || fail "kelmar's exit code $rc: $(cat "$WORK/kelmar.out")"
    ! ls "$WORK"/runtime/kelmar-pages/blk*.tmp >/dev/null 2>&1 || fail "page files left behind"
}

# start_sample ROOT: the sample's menu entry under an English desktop, one
# page, a clean exit.
start_sample() {
    entry="$1/share/applications/org.orvelia.Orvelia.Sample.desktop"
    exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed "s|\"/usr/|\"$1/|g; s|=/usr/|=$1/|g")
    eval "set -- $exec_line"
    LOCALE=en_US.UTF-8 english_desktop "$@"
    main_window
    # Wait for the splash to go, then search a word; its page file shows the
    # program read the packaged index files and database.
    i=0
    while [ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ] && [ $i -lt 300 ]; do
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
        while [ $i -lt 150 ]; do
            if cat "$WORK"/runtime/kelmar-pages/blk*.tmp 2>/dev/null | LC_ALL=C sed 's/\xcc\x81//g' | grep -q далеко; then
                found=1
                break 2
            fi
            i=$((i + 1))
            sleep 0.2
        done
    done
    [ $found -eq 1 ] || fail "no page of the word"
    clean_exit
}

# start_bin_kelmar ROOT: P/bin/kelmar (the main menu entry's command) with
# no locale at all, on the sample's disc and index files as a user would
# copy a disc's in.
start_bin_kelmar() {
    cp "$1"/lib/orvelia/sample/[rt]list.* "$1/lib/orvelia/"
    KELMAR_CD="$1/share/orvelia/sample-cd" LOCALE="" english_desktop "$1/bin/kelmar"
    main_window
    clean_exit
    rm -f "$1"/lib/orvelia/[rt]list.*
}

# launcher_cases PREFIX: which locale the installed launcher gives kelmar, by
# the user's (LC_ALL, LC_CTYPE, LANG; "-" unset), through a stand-in kelmar
# beside a copy of it that prints the locale it got.
launcher_cases() {
    mkdir -p "$WORK/launcher"
    cp "$1/lib/orvelia/kelmar-launch" "$WORK/launcher/"
    printf '#!/bin/sh\necho "${LC_ALL:--}"\n' >"$WORK/launcher/kelmar"
    chmod +x "$WORK/launcher/kelmar"
    while read -r name all ctype lang expected; do
        set -- env -u LC_ALL -u LC_CTYPE -u LANG
        [ "$all" = - ] || set -- "$@" LC_ALL="$all"
        [ "$ctype" = - ] || set -- "$@" LC_CTYPE="$ctype"
        [ "$lang" = - ] || set -- "$@" LANG="$lang"
        got=$("$@" "$WORK/launcher/kelmar-launch")
        [ "$got" = "$expected" ] || fail "launcher, $name: LC_ALL=$got, not $expected"
    done <<CASES
english_desktop         -               -               en_US.UTF-8     uk_UA.UTF-8
no_locale_at_all        -               -               -               uk_UA.UTF-8
c_locale                -               -               C.UTF-8         uk_UA.UTF-8
ukrainian_kept          -               -               uk_UA.UTF-8     -
russian_kept            -               -               ru_RU.UTF-8     -
cyrillic_ctype_kept     -               be_BY.UTF-8     en_US.UTF-8     -
english_lc_all_wins     en_GB.UTF-8     -               uk_UA.UTF-8     uk_UA.UTF-8
cyrillic_lc_all_kept    bg_BG.UTF-8     -               en_US.UTF-8     bg_BG.UTF-8
serbian_cyrillic_kept   -               -               sr_RS           -
serbian_latin           -               -               sr_RS@latin     uk_UA.UTF-8
uzbek_cyrillic_kept     -               -               uz_UZ@cyrillic  -
uzbek_latin             -               -               uz_UZ.UTF-8     uk_UA.UTF-8
CASES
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
    ask_dictd "$WORK/root/usr" units
    start_sample "$WORK/root/usr"
    start_bin_kelmar "$WORK/root/usr"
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
    ask_dictd "$prefix" none
    launcher_cases "$prefix"
    ;;
*) fail "unknown mode $MODE" ;;
esac
echo "package_test: $MODE ok"

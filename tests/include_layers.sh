#!/bin/sh
# Checks the include arrows between the folders (README, Layout): the core
# layers and the tools never reach the GUI; a pane never reaches the shell
# (app/) or the frame; the frame takes of app/ only the program state.
# Usage: include_layers.sh SOURCE_DIR
set -eu
cd "$1"
status=0
# refuse WHAT FILES... : every #include "PATTERN" in FILES is an error.
refuse() {
    pattern=$1
    shift
    for f in "$@"; do
        [ -f "$f" ] || continue
        if grep -nE "^#include \"($pattern)" "$f" >/dev/null; then
            grep -nE "^#include \"($pattern)" "$f" | sed "s|^|$f:|" >&2
            status=1
        fi
    done
}
gui_headers='app/|ui/|index/(word_list_pane|search_bar|headword_model|pane_context)\.h'
core_files=$(find core lintova platform db render tools -name '*.cpp' -o -name '*.h' | sort)
index_readers=$(ls index/*.cpp index/*.h | grep -vE 'index/(word_list_pane|search_bar|headword_model|pane_context)\.')
# shellcheck disable=SC2086
refuse "$gui_headers" $core_files $index_readers
panes=$(ls index/word_list_pane.* index/search_bar.* index/headword_model.* index/pane_context.h \
    ui/kelmar_view.* ui/kelmar_doc.h ui/page_scheme.* ui/cross_reference.* ui/wait_cursor.*)
# shellcheck disable=SC2086
refuse 'app/|ui/main_frame\.h' $panes
for f in ui/main_frame.h ui/main_frame.cpp; do
    if grep -nE '^#include "app/' "$f" | grep -v 'app/program_state.h' >&2; then status=1; fi
done
[ "$status" -eq 0 ] || echo "include_layers: an arrow against the layers (README, Layout)" >&2
exit "$status"

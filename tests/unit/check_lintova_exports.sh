#!/bin/sh
# The library exports exactly the seven routines, by their C++ (mangled) names.
set -eu
lib="$1"
want='_Z10DelFromStrPcS_j
_Z10InsIntoStrPcS_S_
_Z12AlphaToDigitPcS_
_Z12LargeToSmallPc
_Z7InPunctc
_Z7InVocalc
_Z8SReplacePcS_S_'
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtDdBbRrVvWw]$/ {print $3}' | grep -v '^_init$\|^_fini$' | sort)
if [ "$got" != "$want" ]; then
    echo "exports of $lib differ:"; echo "$got"; exit 1
fi
echo "lintova exports the seven routines"

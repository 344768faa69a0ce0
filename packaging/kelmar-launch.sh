#!/bin/sh
# The installed way into kelmar (P/bin/kelmar and the menu entries): starts
# the kelmar of this folder. It runs only under a Cyrillic locale, so one
# stays the user's; any other (an English desktop, or none) gets Ukrainian for
# kelmar alone: the system's when it has generated it, else the copy compiled
# into locale/ beside this script at build time. Nothing of the system's
# locale configuration changes.
here=$(dirname "$(readlink -f "$0")")
# The first of these that is set names the locale, as kelmar reads it.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    sr*@latin) cyrillic=0 ;;
    uk | uk[_.@]* | ru | ru[_.@]* | be | be[_.@]* | bg | bg[_.@]* | sr | sr[_.@]* | mk | mk[_.@]* | \
        kk | kk[_.@]* | tt | tt[_.@]* | az*@cyrillic | uz*@cyrillic) cyrillic=1 ;;
    *) cyrillic=0 ;;
esac
if [ $cyrillic = 0 ]; then
    if ! locale -a 2>/dev/null | grep -qix 'uk_UA\.utf-\{0,1\}8' && [ -d "$here/locale/uk_UA.UTF-8" ]; then
        export LOCPATH="$here/locale"
    fi
    export LC_ALL=uk_UA.UTF-8
fi
exec "$here/kelmar" "$@"

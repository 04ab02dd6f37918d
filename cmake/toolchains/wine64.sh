#!/bin/sh
# wine64.sh DEFAULT-PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under
# wine64, with wine's own messages off, in the prefix that WINEPREFIX names or
# else in DEFAULT-PREFIX (made on the first run, which takes a few seconds).
# wine64 is taken from VESK_WINE_DIR, by default Debian's /usr/lib/wine.
#
# No debugger starts for a fault that a program leaves unhandled: the process
# ends with the fault's code, as on a Windows machine without one, instead of
# winedbg writing its crash report into the program's output.
default_prefix=$1
shift
# wine takes only an absolute prefix.
case $default_prefix in
/*) ;;
*) default_prefix=$PWD/$default_prefix ;;
esac
export WINEPREFIX="${WINEPREFIX:-$default_prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec "${VESK_WINE_DIR:-/usr/lib/wine}/wine64" "$@"

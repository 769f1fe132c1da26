#!/usr/bin/env bash
# Runs one Windows console program under Wine: a throwaway prefix under the
# build folder, no Wine diagnostics, no display needed. The profile's name
# holds a space, as many Windows user names do.
#   run-under-wine.sh <program.exe> [arguments...]
set -euo pipefail
program=$1
build=$(cd "$(dirname "$program")/.." && pwd)
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
export USER="Stelvane Tester"  # Wine names the profile after it
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  timeout 300 wineboot --init > /dev/null 2>&1 || true
  timeout 60 wineserver --wait || true
fi
exec timeout "${SP_WINE_TIMEOUT:-300}" wine "$@"

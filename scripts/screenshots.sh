#!/bin/sh
# Builds the screenshot program and writes a PNG of each dialog and control
# to the folder given (default: build-ui/capturas). No display is needed.
set -eu
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${LEDRA_BUILD_DIR:-$raiz/build-ui}
salida=${1:-$build/capturas}
[ -f "$build/build.ninja" ] || cmake -S "$raiz" -B "$build" -G Ninja
cmake --build "$build" --target capturas -j 2
mkdir -p "$salida"
QT_QPA_PLATFORM=offscreen "$build/tests/screenshots/capturas" "$salida"

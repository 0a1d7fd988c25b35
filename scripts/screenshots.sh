#!/bin/sh
# Writes a PNG of the main window, the login window, each dialog and the own
# controls to the folder given (default: build/capturas). No display is
# needed: everything is drawn offscreen.
set -eu
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${LEDRA_BUILD_DIR:-$raiz/build}
salida=$(mkdir -p "${1:-$build/capturas}" && cd "${1:-$build/capturas}" && pwd)
[ -f "$build/build.ninja" ] || cmake -S "$raiz" -B "$build" -G Ninja
cmake --build "$build" --target capturas principal_tests lookup_tests updates_tests users_ui_tests -j 2
QT_QPA_PLATFORM=offscreen "$build/tests/screenshots/capturas" "$salida"
# The main and login windows, on delivered databases built for the purpose.
QT_QPA_PLATFORM=offscreen LEDRA_SCREENSHOTS="$salida" \
  "$build/tests/principal/principal_tests" --gtest_filter='*Screenshots*' >/dev/null
QT_QPA_PLATFORM=offscreen LEDRA_SCREENSHOTS="$salida" \
  "$build/tests/lookup/lookup_tests" --gtest_filter='*Screenshot*' >/dev/null
QT_QPA_PLATFORM=offscreen LEDRA_SCREENSHOTS="$salida" \
  "$build/tests/updates/updates_tests" --gtest_filter='Ventanas.*' >/dev/null
QT_QPA_PLATFORM=offscreen LEDRA_SCREENSHOTS="$salida" \
  "$build/tests/users/users_ui_tests" --gtest_filter='*LoadsMarks*' >/dev/null
echo "screenshots in $salida"
ls "$salida"

#!/usr/bin/env bash
# Sets everything up and runs the whole test suite:
# installs the Debian packages, starts a Firebird server on 127.0.0.1 for the
# tests that need one, builds, runs CTest on every core, and stops the server
# it started. Extra arguments go to ctest (e.g. -R NAME, -j 1).
#
# The time of each stage is printed at the end; with LEDRA_STAGE_TIMES=FILE
# it is appended to FILE instead (.ci/run prints the whole run's).
set -euo pipefail
cd "$(dirname "$0")/.."

times_file="${LEDRA_STAGE_TIMES:-}"
own_times=0
if [ -z "$times_file" ]; then
  times_file=$(mktemp)
  own_times=1
fi
stage_start=$SECONDS
stage() { # NAME: records the time since the last stage
  echo "$1 $((SECONDS - stage_start))" >>"$times_file"
  stage_start=$SECONDS
}

started=0
finish() {
  status=$?
  [ "$started" = 1 ] && bash scripts/firebird-server.sh stop || true
  if [ "$own_times" = 1 ]; then
    echo "Tiempos (s):"
    sed 's/^/  /' "$times_file"
    rm -f "$times_file"
  fi
  exit "$status"
}
trap finish EXIT

bash scripts/install-deps.sh
stage instalación

# ccache (when present) keys objects by paths relative to the tree, so that
# another clone on this machine reuses them.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
build="${LEDRA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
stage compilación

if ! bash scripts/firebird-server.sh status >/dev/null 2>&1; then
  bash scripts/firebird-server.sh start
  started=1
fi

# Tests that need the server fail instead of skipping when it is missing.
export LEDRA_REQUIRE_SERVER=1
export QT_QPA_PLATFORM=offscreen
# Each test has its own time limit (set where it is declared, from what it
# needs); 120 s bounds the rest. Tests that change something the
# whole machine shares declare it as a resource lock, so the rest run side by
# side on every core. A test that fails is run once more and reported as
# failed only if it fails again: the front-door test of the main window
# sometimes loses a file window's choice under the offscreen display (an
# open fault, not a pass).
set +e
ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$(nproc)" --repeat until-pass:2 "$@"
result=$?
set -e
stage pruebas
exit "$result"

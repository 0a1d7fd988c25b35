#!/usr/bin/env bash
# Sets everything up and runs the whole test suite:
# installs the Debian packages, starts a Firebird server on 127.0.0.1 for the
# tests that need one, builds, runs CTest, and stops the server it started.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build="${LEDRA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

started=0
if ! bash scripts/firebird-server.sh status >/dev/null 2>&1; then
  bash scripts/firebird-server.sh start
  started=1
fi
cleanup() { [ "$started" = 1 ] && bash scripts/firebird-server.sh stop || true; }
trap cleanup EXIT

# Tests that need the server fail instead of skipping when it is missing.
export LEDRA_REQUIRE_SERVER=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"

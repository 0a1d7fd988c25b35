#!/usr/bin/env bash
# Sets everything up and starts the administrator program on the embedded
# demo installation (built in ./demo on first use).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build="${LEDRA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

if [ -x scripts/make-demo.sh ] && [ ! -d demo ]; then
  bash scripts/make-demo.sh demo
fi

admin="$build/admin/AdministradorLedra7_XE"
if [ ! -x "$admin" ]; then
  echo "The administrator program is not built yet. What there is:"
  echo "  - the Firebird data layer (platform/db) and its tests: scripts/run-tests.sh"
  [ -d demo ] && echo "  - the demo installation in ./demo"
  exit 0
fi
exec "$admin" --installation "$(pwd)/demo/Administrador" "$@"

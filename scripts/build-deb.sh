#!/usr/bin/env bash
# Builds the Debian packages from the project's own build:
#   ledra7-common, ledra7-admin, ledra7-service, ledra7-cloud-client
# (CPack's DEB generator over the install rules of packaging/CMakeLists.txt;
# see docs/packaging.md).
#
# usage: scripts/build-deb.sh [OUTDIR]     (default: BUILD/paquetes)
#
# The build folder is LEDRA_BUILD_DIR (default build), configured here when it
# is not yet. Only the packaged programs are built. Needs dpkg-dev (for
# dpkg-shlibdeps, which fills in the packages' Depends).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${LEDRA_BUILD_DIR:-build}"
out="${1:-$build/paquetes}"
jobs="${LEDRA_JOBS:-$(nproc)}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
  cmake "$build" >/dev/null
fi
cmake --build "$build" -j "$jobs" --target \
  AdministradorLedra7_XE Ledra7_Service ledra7-cloud-ini ledra7-cloud-client ledra7-admin

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/ledra7*.deb
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb

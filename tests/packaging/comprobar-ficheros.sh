#!/usr/bin/env bash
# Checks the files the packages carry with the tools that read them:
#   the menu entry with desktop-file-validate,
#   the systemd unit with systemd-analyze verify (ExecStart pointed at the
#   built daemon, the only difference from the installed unit),
#   the manual pages with man's warnings.
# usage: comprobar-ficheros.sh SOURCE_DIR LEDRA7_SERVICE_BINARY
set -euo pipefail
src=$1
daemon=$2
fallos=0
falla() { echo "FAIL: $*" >&2; fallos=$((fallos + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }; }
need desktop-file-validate
need systemd-analyze
need man

out=$(desktop-file-validate "$src/packaging/ledra7-administrador.desktop" 2>&1) || falla "desktop entry: $out"
[ -z "$out" ] || falla "desktop entry: $out"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unit=$src/service/ledra7-service.service
grep -q '^ExecStart=/usr/bin/Ledra7_Service ' "$unit" || falla "the unit does not start /usr/bin/Ledra7_Service"
grep -q '^User=ledra7$' "$unit" || falla "the unit does not run as the user ledra7"
sed "s#^ExecStart=/usr/bin/Ledra7_Service#ExecStart=$daemon#" "$unit" > "$tmp/ledra7-service.service"
# --man=no: the unit's manual page is installed only with the package.
out=$(systemd-analyze verify --man=no "$tmp/ledra7-service.service" 2>&1) || falla "unit: $out"
# Warnings are printed but do not change the exit status.
[ -z "$out" ] || falla "unit: $out"

for page in "$src"/packaging/man/*.[18]; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || falla "$page: $out"
  [ -z "$out" ] || falla "$page: $out"
done

[ "$fallos" -eq 0 ] || exit 1
echo "desktop entry, unit and manual pages pass"

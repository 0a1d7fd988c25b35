#!/usr/bin/env bash
# Builds the Debian packages and checks them on this machine, as root:
#   control fields and contents (dpkg-deb -I, -c), lintian (installed here
#   when missing);
#   apt-get install of the four packages; the user, the key made at
#   installation, the databases built from the SQL; every program's --help or
#   --version from /usr/bin; the unit with systemd-analyze verify; the service
#   started under systemd when systemd runs, else by hand as the unit starts
#   it (user ledra7, same command line) and stopped with SIGTERM;
#   removal (configuration kept, programs gone) and purge (configuration and
#   key gone, /var/lib/ledra7 kept).
#
# usage: scripts/check-deb.sh [OUTDIR]      (default: BUILD/paquetes)
#
# It leaves the machine as it found it, and so refuses to run when a ledra7
# package is installed or /etc/ledra7 exists; the /var/lib/ledra7 folder and
# the ledra7 user it made are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb.sh: run as root (it installs the packages)" >&2
  exit 1
fi

build="${LEDRA_BUILD_DIR:-build}"
out="${1:-$build/paquetes}"
packages=(ledra7-common ledra7-admin ledra7-service ledra7-cloud-client)
programs=(AdministradorLedra7_XE Ledra7_Service ledra7-cloud-ini ledra7-cloud-client ledra7-nueva-instalacion ledra7-admin)

known() { dpkg-query -W -f='${Status}' "$1" >/dev/null 2>&1 && ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'not-installed'; }

for p in "${packages[@]}"; do
  if known "$p"; then
    echo "check-deb.sh: $p is installed (or its configuration is kept); purge it first" >&2
    exit 1
  fi
done
if [ -e /etc/ledra7 ]; then
  echo "check-deb.sh: /etc/ledra7 exists; move it aside first (the check purges what it installs)" >&2
  exit 1
fi
var_existed=0; [ -e /var/lib/ledra7 ] && var_existed=1
user_existed=0; getent passwd ledra7 >/dev/null && user_existed=1

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

daemon_pid=""
cleanup() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null || true
  local left=()
  for p in "${packages[@]}"; do known "$p" && left+=("$p"); done
  # All at once: one by one, dpkg refuses to purge what the others depend on.
  [ ${#left[@]} -eq 0 ] || dpkg --purge "${left[@]}" >/dev/null 2>&1 || true
  [ "$var_existed" = 1 ] || rm -rf /var/lib/ledra7
  if [ "$user_existed" = 0 ] && getent passwd ledra7 >/dev/null; then
    deluser --quiet --system ledra7 >/dev/null 2>&1 || true
    getent group ledra7 >/dev/null && delgroup --quiet --system ledra7 >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

# ---- build ----
bash scripts/build-deb.sh "$out" >/dev/null
out=$(cd "$out" && pwd)
version=$(dpkg-deb -f "$out"/ledra7-common_*.deb Version)
debs=()
for p in "${packages[@]}"; do
  f=$(ls "$out"/"${p}"_*.deb)
  debs+=("$f")
done
ok "built ${debs[*]##*/}"

# ---- control fields and contents ----
field() { dpkg-deb -f "$out/$1"_*.deb "$2"; }
contents() { dpkg-deb -c "$out/$1"_*.deb | awk '{print $6}'; }
has_file() { contents "$1" | grep -qx "$2" || fail "$1 lacks $2"; }
has_field() { field "$1" "$2" | grep -q -- "$3" || fail "$1: $2 lacks $3 ($(field "$1" "$2"))"; }

for p in "${packages[@]}"; do dpkg-deb -I "$out/$p"_*.deb >/dev/null || fail "dpkg-deb -I $p"; done
[ "$(field ledra7-common Architecture)" = all ] || fail "ledra7-common is not Architecture: all"
has_field ledra7-common Depends firebird3.0-utils
has_field ledra7-admin Depends "ledra7-common (= $version)"
has_field ledra7-admin Depends libfbclient2
has_field ledra7-admin Depends libqt6widgets6
has_field ledra7-admin Recommends firebird3.0-server
has_field ledra7-service Depends "ledra7-common (= $version)"
has_field ledra7-service Depends libgcrypt20
has_field ledra7-service Recommends firebird3.0-server
has_field ledra7-cloud-client Depends libqt6core6

has_file ledra7-common ./usr/bin/ledra7-nueva-instalacion
has_file ledra7-common ./usr/share/ledra7/sql/admin/02-tables.sql
has_file ledra7-common ./usr/share/ledra7/sql/accounting/chart-2008.sql
has_file ledra7-common ./usr/share/ledra7/scripts/build-databases.sh
has_file ledra7-common ./etc/ledra7/registry.ini
has_file ledra7-common ./usr/share/man/man1/ledra7-nueva-instalacion.1.gz
has_file ledra7-common ./usr/share/doc/ledra7-common/README.md
has_file ledra7-admin ./usr/bin/AdministradorLedra7_XE
has_file ledra7-admin ./usr/share/applications/ledra7-administrador.desktop
has_file ledra7-admin ./usr/share/icons/hicolor/scalable/apps/ledra7-administrador.svg
has_file ledra7-admin ./usr/share/man/man1/AdministradorLedra7_XE.1.gz
has_file ledra7-admin ./usr/bin/ledra7-admin
has_file ledra7-admin ./usr/share/man/man1/ledra7-admin.1.gz
has_file ledra7-admin ./usr/share/bash-completion/completions/ledra7-admin
has_file ledra7-admin ./usr/share/doc/ledra7-admin/examples/ledra7-copias.timer
has_file ledra7-service ./usr/bin/Ledra7_Service
has_file ledra7-service ./usr/bin/ledra7-cloud-ini
has_file ledra7-service ./lib/systemd/system/ledra7-service.service
has_file ledra7-service ./etc/ledra7/Config_Nexa7_Cloud.ini
has_file ledra7-service ./usr/share/man/man8/Ledra7_Service.8.gz
has_file ledra7-cloud-client ./usr/bin/ledra7-cloud-client
for p in "${packages[@]}"; do
  has_file "$p" "./usr/share/doc/$p/copyright"
  has_file "$p" "./usr/share/doc/$p/changelog.Debian.gz"
  # Never a database file or a key in a package.
  if contents "$p" | grep -Eiq '\.(gdb|fdb)$|cloud\.key'; then fail "$p ships a database or a key"; fi
done
tmpc=$(mktemp -d)
dpkg-deb -e "$out"/ledra7-common_*.deb "$tmpc/common"
dpkg-deb -e "$out"/ledra7-service_*.deb "$tmpc/service"
grep -qx /etc/ledra7/registry.ini "$tmpc/common/conffiles" || fail "registry.ini is not a conffile"
grep -qx /etc/ledra7/Config_Nexa7_Cloud.ini "$tmpc/service/conffiles" || fail "Config_Nexa7_Cloud.ini is not a conffile"
rm -rf "$tmpc"
ok "control fields and contents"

# ---- lintian ----
if ! command -v lintian >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lintian >/dev/null 2>&1 \
    || echo "note: lintian could not be installed"
fi
if command -v lintian >/dev/null; then
  # Findings kept on purpose, with the reason, in packaging/lintian-overrides.txt.
  if ! lintian --fail-on error --suppress-tags-from-file packaging/lintian-overrides.txt "${debs[@]}"; then
    fail "lintian reports errors"
  else
    ok "lintian"
  fi
else
  echo "note: lintian is not installed; skipped"
fi

# ---- install ----
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${debs[@]}" >/tmp/check-deb-install.log 2>&1 \
  || { cat /tmp/check-deb-install.log >&2; fail "apt-get install"; exit 1; }
ok "installed"

getent passwd ledra7 >/dev/null || fail "no user ledra7"
[ "$(stat -c '%a %U' /etc/ledra7/cloud.key)" = "600 ledra7" ] || fail "cloud.key: $(stat -c '%a %U' /etc/ledra7/cloud.key)"
grep -Eqx '[0-9a-f]{32}' /etc/ledra7/cloud.key || fail "cloud.key does not hold a key"
[ "$(stat -c '%a %U:%G' /etc/ledra7/Config_Nexa7_Cloud.ini)" = "640 root:ledra7" ] \
  || fail "Config_Nexa7_Cloud.ini: $(stat -c '%a %U:%G' /etc/ledra7/Config_Nexa7_Cloud.ini)"
for f in AdministradorLedra7SQL.GDB PLANTILLALEDRA7SQL.FDB PLANTILLALEDRA7SQL_2007.FDB; do
  db=/var/lib/ledra7/Administrador/$f
  if [ "$var_existed" = 0 ]; then
    [ "$(stat -c '%a %U' "$db" 2>/dev/null)" = "660 ledra7" ] || fail "$db not built at install"
  fi
done
ok "user, key, settings and databases"

for prog in "${programs[@]}"; do
  [ "$(command -v "$prog")" = "/usr/bin/$prog" ] || fail "$prog is not in /usr/bin"
  "/usr/bin/$prog" --help >/dev/null || fail "$prog --help"
  man -w "$prog" >/dev/null 2>&1 || fail "no manual page for $prog"
done
/usr/bin/AdministradorLedra7_XE --version | grep -q "$(dpkg-query -W -f='${Version}' ledra7-admin | cut -d- -f1)" \
  || fail "AdministradorLedra7_XE --version does not give the package's version"
# A desktop user of group firebird opens the installation with the embedded
# engine: the unattended mode (no display) opens the administrator database
# and, with no shared update folder set yet, says so and ends well.
if fbgid=$(getent group firebird | cut -d: -f3) && [ -n "$fbgid" ]; then
  home=$(mktemp -d); chmod 0777 "$home"
  admin_out=$(printf 'cualquiera\n' | HOME=$home setpriv --reuid 65534 --regid 65534 --groups "$fbgid" \
    /usr/bin/AdministradorLedra7_XE X - 2>&1) || fail "AdministradorLedra7_XE X as a user of group firebird: $admin_out"
  rm -rf "$home"
  echo "--- AdministradorLedra7_XE X, unattended, as user 65534 of group firebird:"
  printf '%s\n' "$admin_out"
fi
ok "programs run from /usr/bin"

# ---- installed again (an upgrade to the same files): nothing of the site's changes ----
key_sum=$(sha256sum /etc/ledra7/cloud.key)
admin_db=/var/lib/ledra7/Administrador/AdministradorLedra7SQL.GDB
admin_stamp=$(stat -c '%Y %s' "$admin_db")
echo '; cambiado en este equipo' >> /etc/ledra7/registry.ini
DEBIAN_FRONTEND=noninteractive dpkg -i "${debs[@]}" </dev/null >/tmp/check-deb-install.log 2>&1 \
  || { cat /tmp/check-deb-install.log >&2; fail "dpkg -i over the installed packages"; }
[ "$(sha256sum /etc/ledra7/cloud.key)" = "$key_sum" ] || fail "installing again changed the key"
[ "$(stat -c '%Y %s' "$admin_db")" = "$admin_stamp" ] || fail "installing again touched $admin_db"
grep -q '^; cambiado en este equipo$' /etc/ledra7/registry.ini || fail "installing again replaced the changed registry.ini"
ok "installed again: key, databases and changed settings kept"

# ---- the service ----
# The credentials, as a site writes them (any password opens the embedded
# administrator database); the file keeps its owner and mode.
conf=/etc/ledra7/Config_Nexa7_Cloud.ini
printf 'SYSDBA\n%s\n' "$(head -c 12 /dev/urandom | base64)" | ledra7-cloud-ini write "$conf" 2>/dev/null \
  || fail "ledra7-cloud-ini write"
[ "$(stat -c '%a %U:%G' "$conf")" = "640 root:ledra7" ] || fail "written $conf: $(stat -c '%a %U:%G' "$conf")"
ledra7-cloud-ini check "$conf" | grep -q "Usuario SYSDBA" || fail "ledra7-cloud-ini check"
unit=/lib/systemd/system/ledra7-service.service
out_verify=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $out_verify"
[ -z "$out_verify" ] || fail "systemd-analyze verify: $out_verify"
ok "unit verifies"
if [ -d /run/systemd/system ]; then
  systemctl is-enabled ledra7-service >/dev/null 2>&1 && fail "the unit is enabled at installation"
  systemctl start ledra7-service || fail "systemctl start"
  sleep 2
  systemctl is-active --quiet ledra7-service || fail "the service is not active"
  systemctl stop ledra7-service || fail "systemctl stop"
  ok "service started and stopped under systemd"
else
  # As the unit runs it: its user and groups, its command line, its one
  # capability (port 216). Another port when 216 is taken here.
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  port_args=()
  if ss -ltnH 'sport = :216' | grep -q .; then port_args=(--port 39216); fi
  port=216; [ ${#port_args[@]} -gt 0 ] && port=39216
  log=$(mktemp)
  # shellcheck disable=SC2086
  setpriv --reuid ledra7 --regid ledra7 --init-groups \
    --inh-caps +net_bind_service --ambient-caps +net_bind_service --no-new-privs \
    $exec_start "${port_args[@]}" >"$log" 2>&1 &
  daemon_pid=$!
  listening=0
  for _ in $(seq 1 100); do
    if ss -ltnH "sport = :$port" | grep -q .; then listening=1; break; fi
    kill -0 "$daemon_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$listening" = 1 ]; then
    grep -qi "clave de cifrado incorporada\|pueden leer" "$log" && fail "the service's key: $(cat "$log")"
    kill -TERM "$daemon_pid" 2>/dev/null || true
    rc=0; wait "$daemon_pid" || rc=$?
    [ "$rc" = 0 ] || fail "the service ended with $rc after SIGTERM: $(cat "$log")"
  else
    wait "$daemon_pid" 2>/dev/null || true
    fail "the service did not listen on $port: $(cat "$log")"
  fi
  daemon_pid=""
  echo "--- service log:"; cat "$log"; rm -f "$log"
  ok "service run by hand as its unit, stopped by SIGTERM (no systemd here)"
fi

# ---- remove: configuration stays, programs go ----
dpkg --remove "${packages[@]}" >/dev/null
for prog in "${programs[@]}"; do [ ! -e "/usr/bin/$prog" ] || fail "/usr/bin/$prog stays after removal"; done
for f in /etc/ledra7/registry.ini /etc/ledra7/Config_Nexa7_Cloud.ini /etc/ledra7/cloud.key; do
  [ -e "$f" ] || fail "$f went with the removal"
done
[ -e /usr/share/applications/ledra7-administrador.desktop ] && fail "the menu entry stays after removal"
[ -e "$unit" ] && fail "the unit stays after removal"
ok "removed: programs gone, configuration kept"

# ---- purge: configuration and key go, the data stays ----
dpkg --purge "${packages[@]}" >/dev/null 2>&1
[ ! -e /etc/ledra7 ] || fail "/etc/ledra7 stays after purge: $(ls -A /etc/ledra7)"
[ -e /var/lib/ledra7/Administrador/AdministradorLedra7SQL.GDB ] || fail "purge removed the installation's data"
for p in "${packages[@]}"; do known "$p" && fail "$p still known to dpkg after purge"; done
ok "purged: configuration and key gone, /var/lib/ledra7 kept"

if [ "$failures" -ne 0 ]; then
  echo "check-deb.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-deb.sh: the packages pass"

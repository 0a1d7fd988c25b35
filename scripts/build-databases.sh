#!/bin/bash
# Builds the delivered databases from the SQL scripts in sql/:
#   AdministradorLedra7SQL.GDB      the administrator database (current form)
#   PLANTILLALEDRA7SQL.FDB          template accounting database, years 2008 on
#   PLANTILLALEDRA7SQL_2007.FDB     template accounting database, years before 2008
#
# usage: build-databases.sh [--server HOST] [--old-admin] [--force] [--only NAME]... OUTDIR
#
#   (default)      embedded engine: OUTDIR is a local folder.
#   --server HOST  create them through the Firebird server on HOST; OUTDIR must
#                  be a folder on that machine the server (user firebird) can
#                  write. The password is taken from ISC_PASSWORD or else from
#                  /etc/firebird/3.0/SYSDBA.password; it never goes on a command
#                  line (isql reads ISC_USER/ISC_PASSWORD from its environment).
#   --old-admin    build only the administrator database, in the form it had
#                  before the program's start-up structure update (for testing
#                  that update).
#   --force        replace databases that already exist in OUTDIR.
#   --only NAME    build only the database NAME (one of the three above);
#                  may be given several times.
#
# Scripts are UTF-8; isql connects with character set UTF8 and the databases
# store ISO8859_1 (their default character set).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sqldir=$(cd "$here/../sql" && pwd)
ISQL=${ISQL:-isql-fb}

server=""
old_admin=0
force=0
only=()
outdir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --server) [ $# -ge 2 ] || { echo "--server needs a host" >&2; exit 2; }; server=$2; shift 2 ;;
    --server=*) server=${1#--server=}; shift ;;
    --old-admin) old_admin=1; shift ;;
    --force) force=1; shift ;;
    --only) [ $# -ge 2 ] || { echo "--only needs a database name" >&2; exit 2; }; only+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) [ -z "$outdir" ] || { echo "only one OUTDIR" >&2; exit 2; }; outdir=$1; shift ;;
  esac
done
[ -n "$outdir" ] || { echo "usage: $0 [--server HOST] [--old-admin] [--force] OUTDIR" >&2; exit 2; }

for n in ${only[@]+"${only[@]}"}; do
  case "$n" in
    AdministradorLedra7SQL.GDB|PLANTILLALEDRA7SQL.FDB|PLANTILLALEDRA7SQL_2007.FDB) ;;
    *) echo "--only: unknown database $n" >&2; exit 2 ;;
  esac
done

mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

export ISC_USER=SYSDBA
if [ -n "$server" ]; then
  if [ -z "${ISC_PASSWORD:-}" ]; then
    pwfile=/etc/firebird/3.0/SYSDBA.password
    if [ -r "$pwfile" ]; then
      ISC_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$pwfile" | head -n 1)
    fi
  fi
  [ -n "${ISC_PASSWORD:-}" ] || { echo "no server password: set ISC_PASSWORD" >&2; exit 1; }
  export ISC_PASSWORD
  if id firebird >/dev/null 2>&1 && ! su -s /bin/sh firebird -c "test -w '$outdir'" 2>/dev/null; then
    echo "warning: $outdir may not be writable by the firebird user" >&2
  fi
else
  # Embedded: no server, no password check.
  unset ISC_PASSWORD
fi

# build NAME FILE...: creates OUTDIR/NAME from the scripts, under a temporary
# name first so that a failed build leaves nothing half made.
build() {
  local name=$1; shift
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then
    return 0
  fi
  local final="$outdir/$name"
  if [ -e "$final" ] && [ "$force" != 1 ]; then
    echo "$final already exists (use --force to replace it)" >&2
    return 1
  fi
  local tmpname=".$name.building.$$"
  local tmp="$outdir/$tmpname"
  local target="$tmp"
  [ -n "$server" ] && target="$server:$tmp"
  local driver
  driver=$(mktemp)
  {
    echo "SET SQL DIALECT 1;"
    echo "SET NAMES UTF8;"
    echo "CREATE DATABASE '$target' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;"
    local f
    for f in "$@"; do echo "INPUT '$sqldir/$f';"; done
    echo "COMMIT;"
  } > "$driver"
  rm -f "$tmp"
  if ! "$ISQL" -q -b -ch UTF8 -i "$driver" > "$driver.log" 2>&1 || grep -q "Statement failed\|SQLSTATE" "$driver.log"; then
    cat "$driver.log" >&2
    echo "failed to build $name" >&2
    rm -f "$driver" "$driver.log" "$tmp"
    return 1
  fi
  rm -f "$driver" "$driver.log"
  mv -f "$tmp" "$final"
  echo "built $final"
}

admin_files=(admin/01-domains.sql admin/02-tables.sql admin/03-generators.sql
             admin/04-triggers.sql admin/05-grants.sql admin/06-seed.sql)
old_admin_files=(admin-old/01-domains.sql admin-old/02-tables.sql admin-old/03-generators.sql
                 admin-old/05-grants.sql admin-old/06-seed.sql)
accounting_files=(accounting/01-tables-core.sql accounting/02-tables-other.sql
                  accounting/03-generators.sql accounting/04-functions.sql
                  accounting/05-triggers-keys.sql accounting/06-triggers-balances.sql
                  accounting/07-procedures.sql accounting/08-grants.sql
                  accounting/09-seed.sql)

if [ "$old_admin" = 1 ]; then
  build AdministradorLedra7SQL.GDB "${old_admin_files[@]}"
  exit 0
fi

build AdministradorLedra7SQL.GDB "${admin_files[@]}"
build PLANTILLALEDRA7SQL.FDB "${accounting_files[@]}" accounting/chart-2008.sql
build PLANTILLALEDRA7SQL_2007.FDB "${accounting_files[@]}" accounting/chart-1990.sql

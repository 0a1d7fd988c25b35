#!/bin/bash
# Creates a new Ledra7 installation folder (installed as ledra7-nueva-instalacion):
#   DIR/Administrador/   the program folder, with the delivered databases built
#                        from the SQL scripts: AdministradorLedra7SQL.GDB,
#                        PLANTILLALEDRA7SQL.FDB and PLANTILLALEDRA7SQL_2007.FDB
#   DIR/Datos/           the folder for the companies' accounting databases
#
# usage: ledra7-nueva-instalacion [--server HOST] [DIR]
#
#   DIR            default /var/lib/ledra7, the folder the package's settings
#                  (/etc/ledra7/registry.ini, "CarpetaPrograma") point to.
#   --server HOST  build the databases through the Firebird server on HOST
#                  (DIR must be a folder of this machine the server can write;
#                  the password comes from ISC_PASSWORD or
#                  /etc/firebird/3.0/SYSDBA.password, never from the command line).
#
# A database that already exists is never replaced: only the missing ones are
# built (in a temporary folder first, then moved in), so running it again on a
# working installation changes nothing. Run as root, the folders get owner
# ledra7 and group firebird (ledra7 when there is no firebird group), mode
# 2770, and the databases mode 0660: the service's user and the members of
# that group open them.
set -euo pipefail

here=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
if [ -x "$here/build-databases.sh" ]; then
  build_databases=$here/build-databases.sh
else
  build_databases=/usr/share/ledra7/scripts/build-databases.sh
fi

server=""
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --server) [ $# -ge 2 ] || { echo "--server necesita un servidor" >&2; exit 2; }; server=$2; shift 2 ;;
    --server=*) server=${1#--server=}; shift ;;
    -h|--help) sed -n '2,22p' "$(readlink -f "${BASH_SOURCE[0]}")" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "opción desconocida: $1" >&2; exit 2 ;;
    *) [ -z "$dir" ] || { echo "sólo una carpeta" >&2; exit 2; }; dir=$1; shift ;;
  esac
done
dir=${dir:-/var/lib/ledra7}

owner=""
group=""
if [ "$(id -u)" -eq 0 ]; then
  getent passwd ledra7 >/dev/null && owner=ledra7
  if getent group firebird >/dev/null; then group=firebird
  elif getent group ledra7 >/dev/null; then group=ledra7
  fi
fi

# folder DIR: creates it (when missing) with the installation's owner and mode
folder() {
  mkdir -p "$1"
  if [ -n "$owner$group" ]; then
    chown "${owner:-root}:${group:-root}" "$1"
    chmod 2770 "$1"
  elif [ -n "$server" ]; then
    chmod 2775 "$1"
  fi
}

folder "$dir"
folder "$dir/Administrador"
folder "$dir/Datos"
dir=$(cd "$dir" && pwd)

databases=(AdministradorLedra7SQL.GDB PLANTILLALEDRA7SQL.FDB PLANTILLALEDRA7SQL_2007.FDB)
missing=()
for f in "${databases[@]}"; do
  [ -e "$dir/Administrador/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "La instalación de $dir ya tiene sus bases de datos; no se ha cambiado nada."
  exit 0
fi

tmp="$dir/.nueva-instalacion.$$"
trap 'rm -rf "$tmp"' EXIT
folder "$tmp"
only=()
for f in "${missing[@]}"; do only+=(--only "$f"); done
"$build_databases" ${server:+--server "$server"} "${only[@]}" "$tmp" >/dev/null

for f in "${missing[@]}"; do
  if [ -n "$owner$group" ]; then
    chown "${owner:-root}:${group:-root}" "$tmp/$f"
    chmod 0660 "$tmp/$f"
  fi
  # -n: a database that appeared meanwhile is kept, never overwritten.
  mv -n "$tmp/$f" "$dir/Administrador/$f"
  if [ -e "$tmp/$f" ]; then
    echo "ya existía $dir/Administrador/$f; se conserva"
  else
    echo "creada $dir/Administrador/$f"
  fi
done
for f in "${databases[@]}"; do
  if [[ " ${missing[*]} " != *" $f "* ]]; then
    echo "ya existía $dir/Administrador/$f; se conserva"
  fi
done

#!/usr/bin/env bash
# Installs every Debian package the project needs. Non-interactive and
# idempotent: packages already present are left alone.
#
# The Firebird server's SYSDBA password is preseeded from LEDRA_SYSDBA_PASSWORD
# (default "masterkey") before the server package is first installed; when the
# server is already installed its password is read from
# /etc/firebird/3.0/SYSDBA.password by the scripts that need it.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root (it installs Debian packages)" >&2
  exit 1
fi

packages=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  qt6-base-dev qt6-base-dev-tools libqt6sql6 libgl-dev qt6-translations-l10n
  libgcrypt20-dev
  xvfb xauth
  dpkg-dev desktop-file-utils man-db
  libxlsxwriter-dev poppler-utils unzip
  procps iproute2
  systemd bash-completion
  libqt6sql6-odbc unixodbc tdsodbc libsqliteodbc
  libfreexl-dev libzip-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps.sh: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed'; then
  pw="${LEDRA_SYSDBA_PASSWORD:-masterkey}"
  echo "firebird3.0-server shared/firebird/enabled boolean true" | debconf-set-selections
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${pw}" | debconf-set-selections
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install_again password ${pw}" | debconf-set-selections
fi

echo "install-deps.sh: installing ${missing[*]}"
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

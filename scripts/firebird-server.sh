#!/usr/bin/env bash
# Starts or stops a Firebird server on 127.0.0.1:3050 for the tests.
#
#   scripts/firebird-server.sh start   start it (no-op when it already answers)
#   scripts/firebird-server.sh stop    stop the server this script started, by its pid
#   scripts/firebird-server.sh status  say whether it answers
#
# Databases that the server opens must lie in LEDRA_FB_DATA (default
# /var/tmp/ledra-fbdata), a folder of group firebird, mode 2775, created here.
set -euo pipefail

data="${LEDRA_FB_DATA:-/var/tmp/ledra-fbdata}"
pidfile="${LEDRA_FB_PIDFILE:-/run/ledra-firebird.pid}"

answers() {
  # A TCP connect to the server port is enough to know it listens.
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

prepare_dirs() {
  install -d -o firebird -g firebird -m 0775 /run/firebird3.0 /tmp/firebird
  install -d -o firebird -g firebird -m 2775 "$data"
  # The server refuses to start when localhost does not resolve.
  if ! getent hosts localhost >/dev/null; then
    echo "127.0.0.1 localhost" >>/etc/hosts
  fi
}

case "${1:-}" in
  start)
    if [ "$(id -u)" -ne 0 ]; then
      echo "firebird-server.sh: run as root" >&2
      exit 1
    fi
    prepare_dirs
    if answers; then
      echo "firebird-server.sh: a server already listens on 127.0.0.1:3050"
      exit 0
    fi
    start-stop-daemon --start --background --make-pidfile --pidfile "$pidfile" \
      --chuid firebird:firebird --exec /usr/sbin/firebird
    for _ in $(seq 1 100); do
      if answers; then
        echo "firebird-server.sh: started (pid $(cat "$pidfile")), data folder $data"
        exit 0
      fi
      sleep 0.1
    done
    echo "firebird-server.sh: the server did not start listening on 127.0.0.1:3050" >&2
    exit 1
    ;;
  stop)
    if [ -f "$pidfile" ]; then
      start-stop-daemon --stop --retry 10 --pidfile "$pidfile" --remove-pidfile || true
      echo "firebird-server.sh: stopped"
    else
      echo "firebird-server.sh: no pid file $pidfile, nothing to stop"
    fi
    ;;
  status)
    if answers; then echo "running"; else echo "not running"; exit 1; fi
    ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac

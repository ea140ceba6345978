#!/usr/bin/env bash
# A private PostgreSQL server for the catalogue tests, on 127.0.0.1 only.
#   pg-server.sh start STATE_DIR   initdb into a temporary folder, start on a free port;
#                                  writes STATE_DIR/url, STATE_DIR/password, STATE_DIR/data
#   pg-server.sh restart STATE_DIR start the same server again (after stop-immediate)
#   pg-server.sh stop-immediate STATE_DIR   stop it the hard way, keeping its data
#   pg-server.sh stop STATE_DIR    stop it and remove its folder
# The server refuses to run as root: as root everything runs as the postgres user.
set -euo pipefail
cmd=${1:?start, restart, stop-immediate or stop}
state=${2:?state folder}

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  echo "PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start_on() {  # $1 = folder, $2 = port
  as_server "$bindir/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 start \
    -o "-c listen_addresses=127.0.0.1 -p $2 -c unix_socket_directories=$1 -c max_connections=60" \
    >/dev/null
}

case "$cmd" in
  start)
    mkdir -p "$state"
    tmp=$(mktemp -d /tmp/virdal-pg.XXXXXX)
    trap 'rm -rf "$tmp"' ERR
    chmod 700 "$tmp"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$tmp"
    password=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf '%s\n' "$password" >"$tmp/pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$tmp/pwfile"
    as_server "$bindir/initdb" -D "$tmp/data" -U postgres -E UTF8 --no-locale \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$tmp/pwfile" >"$tmp/initdb.log"
    rm -f "$tmp/pwfile"
    started=""
    for _ in $(seq 1 20); do
      port=$((20000 + RANDOM % 40000))
      if start_on "$tmp" "$port" 2>/dev/null; then
        started=$port
        break
      fi
    done
    if [ -z "$started" ]; then
      echo "the private PostgreSQL server did not start; its log:" >&2
      cat "$tmp/server.log" >&2 || true
      rm -rf "$tmp"
      exit 1
    fi
    printf '%s\n' "$tmp" >"$state/data"
    printf '%s\n' "$started" >"$state/port"
    printf 'postgresql://postgres@127.0.0.1:%s/postgres\n' "$started" >"$state/url"
    (umask 077; printf '%s\n' "$password" >"$state/password")
    trap - ERR
    echo "PostgreSQL on 127.0.0.1:$started"
    ;;
  restart)
    tmp=$(cat "$state/data")
    start_on "$tmp" "$(cat "$state/port")"
    ;;
  stop-immediate)
    tmp=$(cat "$state/data")
    as_server "$bindir/pg_ctl" -D "$tmp/data" -m immediate -w stop >/dev/null
    ;;
  stop)
    [ -f "$state/data" ] || exit 0
    tmp=$(cat "$state/data")
    as_server "$bindir/pg_ctl" -D "$tmp/data" -m fast -w stop >/dev/null 2>&1 || true
    case "$tmp" in /tmp/virdal-pg.*) rm -rf "$tmp" ;; esac
    rm -f "$state/data" "$state/port" "$state/url" "$state/password"
    ;;
  *)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac

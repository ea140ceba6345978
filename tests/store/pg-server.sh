#!/usr/bin/env bash
# A private PostgreSQL server for the catalogue tests, on 127.0.0.1 only.
#   pg-server.sh start STATE_DIR [tls]
#                                  initdb into a temporary folder, start on a free port;
#                                  writes STATE_DIR/url, STATE_DIR/password, STATE_DIR/data;
#                                  with tls also TLS, on a certificate for 127.0.0.1 signed
#                                  by a CA made for the run (STATE_DIR/ca.crt), and a second
#                                  CA that signed nothing (STATE_DIR/other-ca.crt)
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
  local tls=""
  [ -f "$1/server.key" ] && tls="-c ssl=on -c ssl_cert_file=$1/server.crt -c ssl_key_file=$1/server.key"
  as_server "$bindir/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 start \
    -o "-c listen_addresses=127.0.0.1 -p $2 -c unix_socket_directories=$1 -c max_connections=60 $tls" \
    >/dev/null
}

# A CA for this server alone and the server's certificate for 127.0.0.1 ($1 =
# the server's folder, $2 = the state folder for the CAs' certificates).
make_certificates() {
  local ca=$1/ca
  mkdir -p "$ca"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Virdal test CA" \
    -keyout "$ca/ca.key" -out "$2/ca.crt" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Virdal other CA" \
    -keyout "$ca/other.key" -out "$2/other-ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$1/server.key" -out "$ca/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\n' >"$ca/ext"
  openssl x509 -req -in "$ca/server.csr" -CA "$2/ca.crt" -CAkey "$ca/ca.key" -set_serial 1 \
    -days 2 -extfile "$ca/ext" -out "$1/server.crt" 2>/dev/null
  rm -rf "$ca"
  chmod 600 "$1/server.key"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$1/server.key" "$1/server.crt"
  return 0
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
    [ "${3:-}" = tls ] && make_certificates "$tmp" "$state"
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
    rm -f "$state/data" "$state/port" "$state/url" "$state/password" "$state/ca.crt" "$state/other-ca.crt"
    ;;
  *)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the tests, owned by the postgres user,
# reachable only through a Unix socket inside its own directory.
#
#   scripts/pg-test-cluster.sh start DIR   creates (if needed) and starts the cluster in DIR,
#                                          prints its libpq connection string
#   scripts/pg-test-cluster.sh stop DIR    stops it (DIR stays; remove it yourself)
#   scripts/pg-test-cluster.sh restart DIR restarts it (the tests of reconnection use this)
#
# Runs as root (CI) or as a user who may run commands as postgres with sudo.
set -euo pipefail
action="${1:?start|stop|restart}"
dir="${2:?cluster directory}"
bin="$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)"
[ -n "$bin" ] || { echo "PostgreSQL 15 is not installed (bash scripts/install-deps.sh)" >&2; exit 1; }

as_postgres() {
  if [ "$(id -un)" = postgres ]; then "$@"
  elif [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"
  else sudo -n -u postgres -- "$@"
  fi
}

data="$dir/data"
socket="$dir/socket"
case "$action" in
  start)
    mkdir -p "$dir"
    chown postgres:postgres "$dir" 2>/dev/null || true
    if [ ! -f "$data/PG_VERSION" ]; then
      as_postgres mkdir -p "$data" "$socket"
      as_postgres "$bin/initdb" -D "$data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    as_postgres "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -s \
      -o "-c listen_addresses='' -k $socket -c fsync=off -c max_connections=300" start
    echo "host=$socket port=5432 user=postgres dbname=postgres"
    ;;
  stop)
    [ -f "$data/postmaster.pid" ] && as_postgres "$bin/pg_ctl" -D "$data" -w -s -m fast stop || true
    ;;
  restart)
    as_postgres "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -s -m fast \
      -o "-c listen_addresses='' -k $socket -c fsync=off -c max_connections=300" restart
    ;;
  *) echo "unknown action $action" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Builds and starts the Velmo team server on this machine (Debian 12):
#  - installs what is missing (the build's packages and PostgreSQL 15),
#  - starts PostgreSQL when it is not running,
#  - creates the role and the database "velmo" when they are absent,
#  - starts velmo-server on loopback with docs/velmo-server.conf.example's settings
#    (or the file given with --config FILE); the schema is brought up to date at start.
# Point a desktop at it with: velmo --server http://127.0.0.1:8470
set -euo pipefail
cd "$(dirname "$0")/.."
config=""
if [ "${1:-}" = "--config" ] && [ -n "${2:-}" ]; then config="$2"; fi

bash scripts/install-deps.sh
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else sudo -u postgres -- "$@"; fi
}

if ! pg_lsclusters -h 2>/dev/null | grep -q '^15 \+main .* online'; then
  $sudo_cmd pg_ctlcluster 15 main start
fi
# The database role: "velmo" (a system user of that name runs the server when this
# script runs as root), else the user running this script. Both reach PostgreSQL
# through its local socket with peer authentication: no password anywhere.
if [ "$(id -u)" -eq 0 ]; then role="velmo"; else role="$(id -un)"; fi
if ! as_postgres psql -tAc "SELECT 1 FROM pg_roles WHERE rolname = '$role'" | grep -q 1; then
  as_postgres createuser "$role"
fi
if ! as_postgres psql -tAc "SELECT 1 FROM pg_database WHERE datname = 'velmo'" | grep -q 1; then
  as_postgres createdb -O "$role" velmo
fi

preset="${PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target velmo-server
server="build/$preset/src/server/velmo-server"
if [ -z "$config" ]; then
  config="$(mktemp /tmp/velmo-server.XXXXXX.conf)"
  sed "s|^connection = .*|connection = \"host=/var/run/postgresql dbname=velmo user=$role\"|" \
    docs/velmo-server.conf.example > "$config"
  chmod 644 "$config"
fi
# Peer authentication: the server runs as the database role's namesake.
if [ "$(id -u)" -eq 0 ]; then
  id -u "$role" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$role"
  exec runuser -u "$role" -- "$server" --config "$config"
fi
exec "$server" --config "$config"

#!/usr/bin/env bash
# Runs a test program inside a D-Bus session of its own with an unlocked GNOME
# keyring (a Secret Service), in a throw-away home, so that the system keychain
# the program writes to is real and nobody's own. Where no keyring can be
# started, the program runs with VELMO_KEYRING_UNAVAILABLE set to the reason and
# its keychain tests skip.
#
#   run-with-keyring.sh TEST-PROGRAM [ARGS...]
set -uo pipefail
program="${1:?test program}"
shift
args=("$@")

unavailable() {
  VELMO_KEYRING_UNAVAILABLE="$1" "$program" "${args[@]}"
  exit $?
}
command -v dbus-run-session >/dev/null || unavailable "dbus-run-session is missing (Debian package dbus)"
command -v gnome-keyring-daemon >/dev/null || unavailable "gnome-keyring-daemon is missing (Debian package gnome-keyring)"

home="$(mktemp -d /tmp/velmo-keyring.XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime"

# Inside the session: unlock a new login keyring, check that it keeps a secret
# (secret-tool, when present), then run the program.
dbus-run-session -- bash -c '
  program="$1"; shift
  reason=""
  if ! echo -n velmo-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    reason="gnome-keyring-daemon could not start"
  elif command -v secret-tool >/dev/null; then
    if ! echo -n probe | secret-tool store --label="velmo probe" velmo-probe 1 >/dev/null 2>&1 \
       || [ "$(secret-tool lookup velmo-probe 1 2>/dev/null)" != probe ]; then
      reason="the keyring started but does not keep secrets"
    fi
    secret-tool clear velmo-probe 1 >/dev/null 2>&1
  fi
  if [ -n "$reason" ]; then export VELMO_KEYRING_UNAVAILABLE="$reason"; fi
  "$program" "$@"
' run-with-keyring "$program" "$@"

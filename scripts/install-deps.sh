#!/usr/bin/env bash
# Installs the Debian packages Velmo needs to build, run and test.
# Only what is missing is installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-networkauth-dev qcoro-qt6-dev
  libqt6sql6-sqlite libgl-dev libvulkan-dev libxkbcommon-dev
  libsqlite3-dev libsodium-dev libcpp-httplib-dev qtkeychain-qt6-dev
  libboost1.74-dev libssl-dev
  postgresql-15 libpq-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-comfortaa fonts-material-design-icons-iconfont
  nodejs npm ca-certificates xdg-utils
  # A keychain service for the test of sessions kept across restarts (inside dbus-run-session)
  gnome-keyring dbus libsecret-tools
)
if [ "${VELMO_WITH_DISPLAY_TOOLS:-0}" = 1 ]; then
  packages+=(xvfb xauth openbox imagemagick x11-utils xdotool wmctrl at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm may come with the machine's own Node.js rather than from Debian.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm}"); missing=("${missing[@]/nodejs}")
fi
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done

if [ ${#filtered[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq >/dev/null
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${filtered[@]}" >/dev/null
fi

#!/usr/bin/env bash
# Builds the Debian packages with CPack and checks them: their files, their declared
# dependencies, and the desktop entry and AppStream metadata through their
# validators. Exits non-zero when any check fails.
# The packages come from a release tree in build/package; BUILD_DIR=DIR packages an
# already configured tree instead (CI uses the tree its tests were built in).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/package}"

# The validators and dpkg-shlibdeps; only what is missing is installed.
tools=(dpkg-dev desktop-file-utils appstream)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq >/dev/null
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -z "${BUILD_DIR:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF >/dev/null
fi
programs=(velmo)
if ninja -C "$build" -t query velmo-server >/dev/null 2>&1; then
  programs+=(velmo-server)
fi
cmake --build "$build" -j2 --target "${programs[@]}"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)

failures=0
fail() { echo "check-packages: $*" >&2; failures=$((failures + 1)); }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# check_package NAME REQUIRED-DEPENDENCY... -- EXPECTED-PATH-PATTERN...
check_package() {
  local name="$1"; shift
  local deb
  deb="$(ls "$build/${name}"_*.deb 2>/dev/null | head -n 1)"
  if [ -z "$deb" ]; then fail "no package $name was built"; return; fi
  local depends
  depends="$(dpkg-deb --field "$deb" Depends)"
  local names
  names="$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")"
  while [ "$1" != -- ]; do
    grep -Fqx "$1" <<<"$names" || fail "$name does not depend on $1 (Depends: $depends)"
    shift
  done
  shift
  local contents="$work/$name.contents"
  dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$contents"
  for path in "$@"; do
    grep -Eqx "$path" "$contents" || fail "$name lacks $path"
  done
  mkdir -p "$work/$name"
  dpkg-deb --extract "$deb" "$work/$name"
  printf '%s %s KiB, Depends: %s\n' "$(basename "$deb")" "$(du -k "$deb" | cut -f1)" "$depends"
}

check_package velmo libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6 \
  libsqlite3-0 libsodium23 -- \
  /usr/bin/velmo \
  '/usr/share/applications/[^/]+\.desktop' \
  '/usr/share/metainfo/[^/]+\.metainfo\.xml'

# The menu entry, its icon in every size and the AppStream component share one id.
root="$work/velmo"
entries=("$root"/usr/share/applications/*.desktop)
id="$(basename "${entries[0]}" .desktop)"
for file in "usr/share/metainfo/$id.metainfo.xml" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
  usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/"$id.png"; do
  [ -f "$root/$file" ] || fail "velmo lacks /$file"
done
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "the AppStream metadata does not validate"; }
version="$("$root/usr/bin/velmo" --version)" || fail "the packaged velmo does not answer --version"
echo "packaged: $version"

if [ ${#programs[@]} -gt 1 ]; then
  check_package velmo-server libc6 adduser -- \
    /usr/bin/velmo-server \
    /usr/lib/systemd/system/velmo-server.service \
    /etc/velmo/velmo-server.conf
  server="$work/velmo-server"
  dpkg-deb --ctrl-tarfile "$(ls "$build"/velmo-server_*.deb | head -n 1)" | tar -t >"$work/control.list"
  for part in postinst prerm postrm conffiles; do
    grep -qx "./$part" "$work/control.list" || fail "velmo-server lacks its $part"
  done
  unit="$server/usr/lib/systemd/system/velmo-server.service"
  grep -q '^User=velmo-server$' "$unit" || fail "the server's unit does not run as its own user"
  grep -q '^ExecStart=/usr/bin/velmo-server --config /etc/velmo/velmo-server.conf$' "$unit" ||
    fail "the server's unit does not start the packaged program with its settings"
  "$server/usr/bin/velmo-server" --version >/dev/null || fail "the packaged velmo-server does not answer --version"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-packages: $failures fault(s)" >&2
  exit 1
fi
echo "check-packages: packages and metadata are sound"

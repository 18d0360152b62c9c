#!/usr/bin/env bash
# Installs what is missing, builds Velmo and starts it on its embedded store.
# Arguments are passed to the program (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmo
exec ./build/release/src/velmo/velmo "$@"

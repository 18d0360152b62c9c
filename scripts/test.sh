#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings as errors) and runs every test.
# PRESET=asan runs the tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${PRESET:-dev}"
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"

#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings as errors) and runs every test.
# PRESET=asan runs the tests under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${PRESET:-dev}"
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# Tests are independent (each server test has its own database and port): two at a time.
ctest --preset "$preset" --parallel "${VELMO_TEST_JOBS:-2}"

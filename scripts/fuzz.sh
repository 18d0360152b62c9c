#!/usr/bin/env bash
# Builds the fuzz targets of the byte readers (the fuzz preset: clang with
# libFuzzer, AddressSanitizer and UBSan, in build/fuzz) and runs each over its
# seed corpus in fuzz/corpus/<target>/ for a bounded time. Fails on the first
# crash, leak, sanitizer report or broken property; the input that did it is
# kept in build/fuzz/findings/.
#
#   scripts/fuzz.sh                  every target, 30 s each
#   VELMO_FUZZ_SECONDS=300 scripts/fuzz.sh cbor_codec
#
# The committed corpora stay as they are: what a run adds goes to a scratch
# folder. Add an input to fuzz/corpus/ (or to fuzz/make_corpus.py) only when it
# is a seed worth keeping.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${VELMO_FUZZ_SECONDS:-30}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cbor_codec document_view server_wire event_stream)

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}" -- -j"${VELMO_FUZZ_JOBS:-2}"

findings=build/fuzz/findings
mkdir -p "$findings"
for target in "${targets[@]}"; do
  scratch="$(mktemp -d)"
  echo "fuzz_$target: ${seconds} s over fuzz/corpus/$target"
  # Inputs are small, so no allocation should come near 64 MiB: a bigger one is
  # sized by a length the input declares, and counts as a crash.
  status=0
  "build/fuzz/fuzz/fuzz_$target" "$scratch" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=1024 \
    -artifact_prefix="$findings/$target-" -print_final_stats=1 2>"$findings/$target.log" || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    grep -E "ERROR|Broken|SUMMARY|Test unit written" "$findings/$target.log" >&2 || tail -20 "$findings/$target.log" >&2
    echo "fuzz_$target failed; its log: $findings/$target.log" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units" "$findings/$target.log" | sed "s/^/  /" || true
done

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build dir FUZZ_BUILD_DIR, default build-fuzz) and runs
# each on its seed corpus for SECONDS seconds (default 10). New inputs go to a temporary folder;
# a crash leaves its input in the current folder and fails the run. Without clang it does nothing.
#   ./scripts/fuzz.sh 600          # ten minutes each
#   ./scripts/fuzz.sh 60 ini skin  # only these targets
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-10}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(frame ini skin number gbk)
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: clang is not installed; nothing to run"
  exit 0
fi
BUILD=${FUZZ_BUILD_DIR:-$SOURCE/build-fuzz}
mkdir -p "$BUILD"
# Two runs at once (two copies of the test suite from one build) build the same folder in turn.
exec 9>"$BUILD.lock"
flock 9
cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELM_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD" --target fuzz_all --parallel "$(nproc)"
flock -u 9
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for t in "${TARGETS[@]}"; do
  mkdir -p "$WORK/$t"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 "$WORK/$t" "$SOURCE/fuzz/corpus/$t" 2>"$WORK/$t.log" || {
    tail -40 "$WORK/$t.log"
    echo "fuzz: $t failed"
    exit 1
  }
done
echo "fuzz: every target ran"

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
# Every target has its seed corpus folder: fuzz/corpus/<target>.
[ ${#TARGETS[@]} -gt 0 ] || mapfile -t TARGETS < <(ls "$SOURCE/fuzz/corpus")
if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: clang is not installed; nothing to run"
  exit 0
fi
# The fuzzer and sanitizer runtimes come in their own package (libclang-rt-14-dev).
PROBE=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$PROBE/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$PROBE/p.cpp" -o "$PROBE/p" 2>/dev/null; then
  rm -rf "$PROBE"
  echo "fuzz: clang cannot link fuzzers here (no libclang-rt); nothing to run"
  exit 0
fi
rm -rf "$PROBE"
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

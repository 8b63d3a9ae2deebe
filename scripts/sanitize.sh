#!/usr/bin/env bash
# Runs tests under a sanitizer, each in a build folder of its own:
#   ./scripts/sanitize.sh asan   every test, AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   ./scripts/sanitize.sh tsan   the tests labelled "threads" (core, transports, link, favourites
#                                protocol and worker), ThreadSanitizer (build-tsan/); only their
#                                targets are built
# Further arguments go to ctest (for instance -R CompletionPort, or -j 2). CMAKE_ARGS adds to
# the configure line (a compiler launcher, say). Longer than CI allows, so CI does not run it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
shift || true
jobs=$(nproc)
case "$mode" in
  asan)
    export BUILD_DIR=build-asan
    export CMAKE_ARGS="-DQELM_ASAN=ON ${CMAKE_ARGS:-}"
    exec ./scripts/test.sh "$@"
    ;;
  tsan)
    ./scripts/setup.sh
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELM_TSAN=ON ${CMAKE_ARGS:-}
    cmake --build build-tsan --parallel "$jobs" \
      --target test_core test_platform_net test_link test_link_e2e test_favourites
    # The program-folder check needs the whole build: leave it out (-FA). The favourites forms
    # draw text through Pango, whose font threads race inside fontconfig, which is not built
    # for the sanitizer: those are left out too.
    exec ctest --test-dir build-tsan -L threads -E '^FavoritesForms' -FA '.*' --output-on-failure \
      --timeout 600 -j "$jobs" "$@"
    ;;
  *)
    echo "usage: $0 asan|tsan [ctest arguments]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# scripts/sanitize.sh [test program...]
# Builds the suite with AddressSanitizer and UBSan in build-asan/ (compiler cache shared with build/)
# and runs it headless; with names (test_media ...) only those programs are built and run.
# Exits non-zero on any failing case or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
warn_as_error=OFF
[ "${CI:-}" = "true" ] && warn_as_error=ON
if [ ! -f build-asan/build.ninja ]; then
  # -O1 keeps the run quick and the reports' stacks whole; -g1 is enough for file:line.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DMIRVO_SANITIZE=ON -DMIRVO_BENCH=OFF \
    -DMIRVO_WERROR=$warn_as_error
else
  cmake -S . -B build-asan -DMIRVO_WERROR=$warn_as_error >/dev/null
fi
targets=()
for program in "$@"; do
  targets+=(--target "$program")
done
cmake --build build-asan -j "$(nproc)" "${targets[@]}"

supp="$PWD/tests/sanitizer"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
cd build-asan
args=(--output-on-failure -j "$(nproc)" --timeout 300)
if [ $# -gt 0 ]; then
  # Each gtest program's cases carry its name as a label.
  args+=(-L "^($(IFS='|'; echo "$*"))\$")
fi
ctest "${args[@]}"

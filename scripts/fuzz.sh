#!/usr/bin/env bash
# scripts/fuzz.sh <name> <seconds> [libFuzzer options...]
# Builds fuzz/fuzz_<name>.cpp with clang, libFuzzer and AddressSanitizer in build-fuzz/ and runs it
# for <seconds> on its seed corpus fuzz/corpus/<name>/. New inputs it finds go to
# build-fuzz/corpus/<name>/ (outside the tree), crashes and slow inputs to build-fuzz/artifacts/<name>/.
# Exits non-zero when the fuzzer finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ] || [ ! -f "fuzz/fuzz_$1.cpp" ]; then
  echo "usage: scripts/fuzz.sh <name> <seconds> [libFuzzer options...]" >&2
  echo "targets: $(ls fuzz/fuzz_*.cpp 2>/dev/null | sed 's|fuzz/fuzz_||; s|\.cpp||' | tr '\n' ' ')" >&2
  exit 2
fi
name=$1 seconds=$2
shift 2
# Debian 12's clang and its runtime libraries (libFuzzer, sanitizers); llvm for the symbolizer.
scripts/deps.sh clang-14 libclang-rt-14-dev llvm-14

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DMIRVO_FUZZ=ON -DMIRVO_BENCH=OFF -DMIRVO_WERROR=OFF
else
  cmake -S . -B build-fuzz >/dev/null
fi
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$name"

seeds="fuzz/corpus/$name"
work="build-fuzz/corpus/$name"
artifacts="build-fuzz/artifacts/$name"
mkdir -p "$seeds" "$work" "$artifacts"
export QT_QPA_PLATFORM=offscreen
export MIRVO_HOME="$(mktemp -d)"
trap 'rm -rf "$MIRVO_HOME"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)"
dict=()
[ -f "fuzz/$name.dict" ] && dict=("-dict=fuzz/$name.dict")
# -timeout: one input running longer than this is a fault (the decoders must stay bounded).
"build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$@" \
  "$work" "$seeds"

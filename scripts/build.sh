#!/usr/bin/env bash
# Configures (once) and builds the project in build/, Release, with ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so a fresh clone elsewhere (CI) still hits the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
warn_as_error=OFF
[ "${CI:-}" = "true" ] && warn_as_error=ON
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DMIRVO_WERROR=$warn_as_error
else
  cmake -S . -B build -DMIRVO_WERROR=$warn_as_error >/dev/null
fi
cmake --build build -j "$(nproc)"

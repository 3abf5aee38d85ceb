#!/usr/bin/env bash
# Redraws the category cards' artwork (resources/Assets/<name>@2x.png) with tools/mirvo-artwork.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
QT_QPA_PLATFORM=offscreen build/mirvo-artwork resources/Assets

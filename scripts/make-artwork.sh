#!/usr/bin/env bash
# Redraws the category cards' artwork (resources/Assets/<name>@2x.png) and the splash image and
# icon a picked TV shows (resources/cast/splash.jpg, icon.png) with tools/mirvo-artwork.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
QT_QPA_PLATFORM=offscreen build/mirvo-artwork resources/Assets resources/cast

#!/usr/bin/env bash
# The app's CPU share with one tab visible: starts build/mirvo on a fresh home under Xvfb, waits for
# the tab bar, clicks the tab, lets it settle and reads the process's CPU time over 10 s.
# Run it inside the private network namespace (the app discovers TVs):
#   scripts/isolated -- scripts/measure-tab-cpu.sh [tab index, default 5 = More] [shot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
tab=${1:-5}
shot=${2:-}
export MIRVO_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s '-screen 0 800x1400x24' bash -c '
  build/mirvo >/dev/null 2>&1 & pid=$!
  sleep 14
  # Six tabs across the 375-point window; the bar is the bottom 49 points of 667.
  xdotool mousemove $(( (375 * (2 * '"$tab"' + 1)) / 12 )) 643 click 1
  sleep 4
  hz=$(getconf CLK_TCK)
  t0=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  sleep 10
  t1=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  [ -n "'"$shot"'" ] && import -window root "'"$shot"'"
  kill $pid
  awk -v a=$t0 -v b=$t1 -v hz=$hz "BEGIN { printf \"CPU over 10 s: %.1f %% of a core\n\", (b - a) / hz / 10 * 100 }"
'
rm -rf "$MIRVO_HOME" "$XDG_RUNTIME_DIR"

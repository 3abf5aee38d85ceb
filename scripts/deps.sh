#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any more named as arguments (the
# fuzzing script's compiler); a second call installs nothing.
set -euo pipefail
packages=(
  cmake ninja-build g++ ccache pkg-config git
  qt6-base-dev qt6-multimedia-dev qt6-httpserver-dev libqt6httpserver6 qt6-websockets-dev
  libleveldb-dev libsnappy-dev libplist-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  fonts-noto-core libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon curl
  libgupnp-1.6-dev libgupnp-av-1.0-dev gmediarender iproute2
)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the app need.
# Asks dpkg first, so a second run on a set-up machine installs nothing and takes no time.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-multimedia-dev qt6-pdf-dev
  libqt6opengl6-dev libgl-dev libxkbcommon-dev
  libsqlite3-dev libzxing-dev libxlsxwriter-dev libzip-dev libsodium-dev
  fonts-noto-core
  libgtest-dev libgmock-dev libbenchmark-dev
  cups-client
  poppler-utils qpdf zxing-cpp-tools python3 python3-openpyxl libxml2-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

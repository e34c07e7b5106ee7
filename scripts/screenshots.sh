#!/usr/bin/env bash
# Draws every screen and printed page to PNG for a person to look at (not part of the test run).
# Usage: scripts/screenshots.sh [output folder]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
out="$(realpath -m "${1:-build/screenshots}")"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen KESTRUNE_SCREENSHOTS="$out"
ctest --test-dir build -L pictures --output-on-failure --parallel "$(nproc)"
echo "Pictures in $out"

#!/usr/bin/env bash
# Quick start (2): set up, build and run every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build -LE 'pictures|long' --output-on-failure --parallel "$(nproc)"

#!/usr/bin/env bash
# Quick start (1): set up, build and launch the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/src/host/Kestrune "$@"

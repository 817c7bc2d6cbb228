#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Widget tests use Qt's offscreen platform, so no
# display is needed; tests that need a service (cupsd) start and stop it themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Widget tests use Qt's offscreen platform, so no
# display is needed; tests that need a service (cupsd) start and stop it themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Half the cores: the widget tests measure timers (100 ms scanner pause, 800 ms autosave), and a machine
# busy with Ghostscript and LibreOffice runs them late. A test that fails runs once more; one that
# fails twice fails the run.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 2 ] || jobs=2
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2

#!/usr/bin/env bash
# The long run of the damaged-file test: N stations (default 500), each on a copy of a real library with one
# random page overwritten by random bytes, through the real window. Prints runs, stations alive, start-ups
# ended with "Database Error", and faults (signals, hangs, exceptions that reached the event loop): must be 0.
# Usage: scripts/damaged_file_runs.sh [runs] [seed] [parallel]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-500}"
SEED="${2:-$(date +%s)}"
PARALLEL="${3:-4}"
BUILD="${BUILD_DIR:-build}"
cmake --build "$BUILD" -j 4 --target test_app >/dev/null
echo "runs=$RUNS seed=$SEED parallel=$PARALLEL"
TV_DAMAGED_RUNS="$RUNS" TV_DAMAGED_SEED="$SEED" TV_DAMAGED_PARALLEL="$PARALLEL" QT_QPA_PLATFORM=offscreen \
  "$BUILD/tests/test_app" --gtest_filter='DamagedFile.RandomPagesAndSeeds' 2>&1 | grep -E '^fault|runs:|OK \]|FAILED' || true

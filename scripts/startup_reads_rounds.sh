#!/usr/bin/env bash
# The long run of the start-up read-ahead race: N rounds (default 2000) in which another connection commits
# at seeded random moments while the workers read a library of about 4,000 stickers. Prints the rounds, the
# seed and how many lists stood or were dropped; any list that stood but differs from the file fails.
# Usage: scripts/startup_reads_rounds.sh [rounds] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS="${1:-2000}"
SEED="${2:-$(( $(date +%s) % 100000 ))}"
BUILD="${BUILD_DIR:-build}"
cmake --build "$BUILD" -j 4 --target test_library >/dev/null
TV_STARTUP_READS_ROUNDS="$ROUNDS" TV_STARTUP_READS_SEED="$SEED" QT_QPA_PLATFORM=offscreen \
  "$BUILD/tests/test_library" --gtest_filter='StartupReadsRace.*' 2>&1 | grep -E '^rounds:|Failure|OK \]|FAILED' || true

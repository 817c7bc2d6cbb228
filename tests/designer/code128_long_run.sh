#!/usr/bin/env bash
# The long run of the Code 128 ">" test: RUNS random contents (default 5000) written as ZPL, read
# back from the field by python and scanned by zbarimg from the independent renderer's picture.
# Prints the counts. Needs a built tree (build/) and the npm test tools (scripts/install-npm-tools.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-5000}
TAVORIN_CODE128_RUNS=$RUNS QT_QPA_PLATFORM=offscreen \
  build/tests/test_designer --gtest_filter='ZplOracle.RandomCode128ContentsWithGreaterThanSignsScanAsTyped' 2>/dev/null |
  grep -E '^Code 128 contents|OK|FAILED'

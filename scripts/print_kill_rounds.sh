#!/bin/bash
# The long run of the scanner-station kill test: a kit of 90 copies printed to a private cupsd, the
# station killed with SIGKILL at random moments, the shared file locked past the busy timeout in every
# third round and on the rollback journal in another third. Prints rounds, jobs the scheduler accepted
# and labels recorded; the test fails on any label lost or doubled.
#   scripts/print_kill_rounds.sh [rounds, default 200] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
export TAVORIN_PRINT_KILL_ROUNDS="${1:-200}"
[ -n "${2:-}" ] && export TAVORIN_PRINT_KILL_SEED="$2"
QT_QPA_PLATFORM=offscreen build/tests/test_printing --gtest_filter='KitPrintKill.*'

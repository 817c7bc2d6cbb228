#!/usr/bin/env bash
# Starts the program again and again and ends each run with SIGTERM, SIGINT or SIGHUP at a random moment
# after its run row appears, then checks what Exit leaves: exit status 0, every run row closed, nothing
# left in the temporary folder. Prints the counts.
#   scripts/termination_soak.sh [runs] [program]
set -uo pipefail
runs=${1:-100}
exe=${2:-"$(dirname "$0")/../build/app/tavorin"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/runtime" && chmod 700 "$work/runtime"
db="$work/local/Tavorin/stickers.db"
signals=(TERM INT HUP)
clean=0 failed=0
for ((i = 1; i <= runs; i++)); do
  sig=${signals[$((RANDOM % 3))]}
  LOCALAPPDATA="$work/local" XDG_DATA_HOME="$work/xdg" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen "$exe" >/dev/null 2>&1 &
  pid=$!
  for ((w = 0; w < 600; w++)); do
    [[ -f "$db" ]] && [[ "$(sqlite3 "$db" "SELECT count(*) FROM app_sessions" 2>/dev/null)" == "$i" ]] && break
    sleep 0.05
  done
  sleep "0.$((RANDOM % 10))"
  kill -s "$sig" "$pid"
  wait "$pid"
  status=$?
  open=$(sqlite3 "$db" "SELECT count(*) FROM app_sessions WHERE ended_at IS NULL")
  left=$(find "$work/tmp" -mindepth 1 | wc -l)
  if [[ $status -eq 0 && $open -eq 0 && $left -eq 0 ]]; then
    clean=$((clean + 1))
  else
    failed=$((failed + 1))
    echo "run $i (SIG$sig): status $status, open rows $open, left in temp $left"
    sqlite3 "$db" "UPDATE app_sessions SET ended_at = 'x' WHERE ended_at IS NULL"
    rm -rf "${work:?}/tmp/"*
  fi
done
echo "runs $runs, clean ends $clean, failed $failed"
[[ $failed -eq 0 ]]

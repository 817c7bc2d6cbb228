#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UBSan in build-sanitize/ and runs every test there.
# Too slow for every CI run; run it after changes to parsers, importers and anything that reads
# outside files. Any report fails the test it comes from. Leak checking is off: Qt keeps its
# process-wide objects until exit, which LeakSanitizer would report in every test.
#   JOBS=4 bash scripts/sanitize.sh        (the log: build-sanitize/sanitize.log)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORIN_SANITIZE=ON "${launcher[@]}"
cmake --build build-sanitize -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
status=0
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 1800 2>&1 | tee build-sanitize/sanitize.log \
  || status=$?
echo "sanitized test run: $(( $(date +%s) - start )) s, exit status $status" | tee -a build-sanitize/sanitize.log
exit "$status"

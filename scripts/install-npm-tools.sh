#!/usr/bin/env bash
# Installs the test tools that come from the npm registry, each from its lock file under tests/tools/.
# A tool whose lock file has not changed since its last install is skipped. A failure only warns: the
# tests that need the tool then say what is missing and skip.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! command -v npm >/dev/null 2>&1; then
  echo "npm is missing; installing Debian's npm"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm ||
    { echo "warning: npm could not be installed; tests that need npm tools will skip"; exit 0; }
fi

for dir in tests/tools/*/; do
  dir=${dir%/}
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.installed-lock.json"
  if [ -f "$stamp" ] && cmp -s "$stamp" "$dir/package-lock.json"; then
    continue
  fi
  echo "Installing the npm tool in $dir"
  if (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error); then
    cp "$dir/package-lock.json" "$stamp"
  else
    echo "warning: npm ci failed in $dir; tests that need it will skip"
  fi
done
exit 0

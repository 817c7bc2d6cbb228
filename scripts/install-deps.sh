#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the program needs.
# Packages already present are skipped; apt-get update runs once, only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6.4 and the image format plugins (TIFF, WebP, ICO ...)
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  # store, JSON, barcodes, printing, archives, documents, images
  libsqlite3-dev sqlite3 nlohmann-json3-dev
  libzint-dev zint libqrencode-dev
  libcups2-dev cups cups-client cups-bsd cups-filters cups-ipp-utils
  libzip-dev zlib1g-dev unzip
  # update checks: TLS for Qt Network, Ed25519 installer signatures
  libssl-dev openssl
  libpoppler-qt6-dev libpoppler-glib-dev poppler-utils
  ghostscript libreoffice-writer-nogui
  libmagick++-dev imagemagick libheif-examples libheif1 webp
  libfontconfig-dev
  # fonts: Windows names map onto these; colour emoji for captions and menus
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-roboto fonts-open-sans fonts-noto-core fonts-noto-color-emoji
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zbar-tools python3 python3-pil
  xvfb xauth x11-apps xdotool openbox
  # the desktop's file-type databases, and the programs the tests ask about a registered type
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin libgdk-pixbuf2.0-bin
  # Node.js runs the independent ZPL renderer of the designer tests (npm tools: install-npm-tools.sh)
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/install-npm-tools.sh"

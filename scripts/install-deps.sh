#!/usr/bin/env bash
# Installs every Debian 12 package the program, its tests and benchmarks need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 qt6-translations-l10n
  libgl1-mesa-dev
  libssl-dev libxml2-dev libxmlsec1-dev libxslt1-dev xmlsec1
  # python3-lxml: the SAT validation rules checker the tests run on every generated file
  libxml2-utils xsltproc openssl python3 python3-lxml
  libcurl4-openssl-dev
  libqrencode-dev
  libfreexl-dev libzip-dev libxlsxwriter-dev
  fonts-liberation2
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  postgresql postgresql-client libpq-dev
  xvfb xauth poppler-utils zbar-tools
  # The window tests' display: a window manager, and the X library they ask
  # it for the pile of windows with
  openbox libxcb1-dev
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

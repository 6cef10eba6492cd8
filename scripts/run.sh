#!/usr/bin/env bash
# Installs what is needed, builds and starts the program on its embedded database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DNUV_BUILD_TESTS=OFF -DNUV_BUILD_BENCH=OFF
exec "${NUV_BUILD_DIR:-$root/build}/src/app/nuvcfdi" "$@"

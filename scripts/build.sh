#!/usr/bin/env bash
# Configures and builds the whole tree with Ninja (and ccache when present).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$root/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Relative paths in the cache key let a fresh clone elsewhere reuse the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${NUV_BUILD_TYPE:-Release} "$@" >/dev/null
ninja -C "$build" ${NUV_NINJA_JOBS:+-j "$NUV_NINJA_JOBS"} ${NUV_BUILD_TARGETS:-}

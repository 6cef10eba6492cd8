#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test offscreen: the database
# tests once on SQLite and once on a throwaway PostgreSQL server of our own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DNUV_BUILD_TESTS=ON -DNUV_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen

# --- throwaway PostgreSQL cluster on 127.0.0.1, stopped at exit -------------
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/nuvpg.XXXXXX)
run_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap cleanup EXIT
[ "$(id -u)" -eq 0 ] && chown postgres "$pgdir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
run_pg "$pgbin/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --no-locale >/dev/null
run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-h 127.0.0.1 -p $port -k $pgdir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null
export NUV_TEST_PG_HOST=127.0.0.1 NUV_TEST_PG_PORT=$port NUV_TEST_PG_USER=postgres
echo "PostgreSQL test server on 127.0.0.1:$port"

cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

#!/usr/bin/env bash
# A PostgreSQL server for the benchmarks with the server's own durability
# (fsync and synchronous_commit on, as it is installed), its data on the
# machine's disk, on 127.0.0.1. Prints the variables bench_estaciones reads;
# "stop" ends the server the same folder holds.
#   eval "$(bench/servidor-pg-duradero.sh /var/tmp/nuv-bench-pg)"
#   bench/servidor-pg-duradero.sh /var/tmp/nuv-bench-pg stop
set -euo pipefail
dir=${1:-/var/tmp/nuv-bench-pg}
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
run_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
if [ "${2:-}" = stop ]; then
  run_pg "$pgbin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null
  exit 0
fi
mkdir -p "$dir"
[ "$(id -u)" -eq 0 ] && chown postgres "$dir"
if [ ! -d "$dir/data" ]; then
  run_pg "$pgbin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale >/dev/null
fi
port=${NUV_BENCH_PG_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')}
run_pg "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o "-h 127.0.0.1 -p $port -k $dir -c max_connections=100" start >/dev/null
echo "export NUV_BENCH_PG_HOST=127.0.0.1 NUV_BENCH_PG_PORT=$port NUV_BENCH_PG_USER=postgres"

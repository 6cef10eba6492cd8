#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test offscreen, the window
# tests also on an X display of their own: the database tests once on SQLite
# and once on a throwaway PostgreSQL server of our own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DNUV_BUILD_TESTS=ON -DNUV_BUILD_BENCH=ON

export QT_QPA_PLATFORM=offscreen

# --- throwaway PostgreSQL cluster on 127.0.0.1, stopped at exit -------------
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/nuvpg.XXXXXX)
# The tests' databases and files live in memory where the machine offers it:
# on a virtual disk SQLite's sync at every commit costs more than the tests'
# own work.
tmpdir=
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  tmpdir=$(mktemp -d /dev/shm/nuvtest.XXXXXX)
  export TMPDIR=$tmpdir
fi
run_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
follower=
xpids=()
cleanup() {
  if [ -n "$follower" ]; then touch "$pgdir/oracles.stop"; wait "$follower" 2>/dev/null || true; fi
  for p in "${xpids[@]}"; do kill "$p" 2>/dev/null || true; done
  run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  run_pg "$pgbin/pg_ctl" -D "$pgdir/tls" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
  [ -z "$tmpdir" ] || rm -rf "$tmpdir"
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

# --- a second one with TLS on: certificate for "localhost" from a test CA ---
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
ca="$pgdir/ca"
mkdir -p "$ca"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=NUV test CA" \
  -keyout "$ca/ca.key" -out "$ca/ca.pem" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Other test CA" \
  -keyout "$ca/other.key" -out "$ca/other.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$ca/server.key" -out "$ca/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost\n' >"$ca/ext"
openssl x509 -req -in "$ca/server.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial -days 2 \
  -extfile "$ca/ext" -out "$ca/server.crt" 2>/dev/null
chmod 0644 "$ca/ca.pem" "$ca/other.pem"
tlsport=$(free_port)
run_pg "$pgbin/initdb" -D "$pgdir/tls" -U postgres -A trust -E UTF8 --no-locale >/dev/null
install -m 0600 "$ca/server.crt" "$ca/server.key" "$pgdir/tls/"
[ "$(id -u)" -eq 0 ] && chown postgres "$pgdir/tls/server.crt" "$pgdir/tls/server.key"
run_pg "$pgbin/pg_ctl" -D "$pgdir/tls" -l "$pgdir/tls.log" -w \
  -o "-h 127.0.0.1 -p $tlsport -k $pgdir -c ssl=on -c fsync=off" start >/dev/null
export NUV_TEST_PGSSL_PORT=$tlsport NUV_TEST_PGSSL_CA="$ca/ca.pem" NUV_TEST_PGSSL_OTHER_CA="$ca/other.pem"
echo "PostgreSQL TLS test server on localhost:$tlsport"

# --- one X display of 1366x768 with a window manager, for the window tests --
# The windows as users have them: framed, stacked and focused by a window
# manager on a screen of the smallest size the program is used on. The
# tests that look at windows run on it one at a time (see nuv_test's GUI).
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$pgdir/display" >"$pgdir/xvfb.log" 2>&1 &
  xpids+=($!)
  for _ in $(seq 100); do [ -s "$pgdir/display" ] && break; sleep 0.1; done
  if [ -s "$pgdir/display" ]; then
    export NUV_TEST_DISPLAY=":$(head -n 1 "$pgdir/display")"
    DISPLAY=$NUV_TEST_DISPLAY openbox --sm-disable >"$pgdir/openbox.log" 2>&1 &
    xpids+=($!)
    echo "X display $NUV_TEST_DISPLAY (1366x768) with openbox for the window tests"
  fi
fi

cd "$build"
# A whole run judges only what it generated itself.
[ "$#" -eq 0 ] && rm -rf "$build/test-output"
# Every generated XML and PDF, judged as the SAT, the PACs and a reader would:
# at idle priority while the tests run (on the time they leave the processors
# idle), then whatever is left once they are done.
if [ "${NUV_ORACLES:-1}" != 0 ]; then
  export NUV_ORACLE_VERDICTS=$pgdir/verdicts
  mkdir -p "$NUV_ORACLE_VERDICTS"
  "$root/scripts/oracles.sh" --follow "$pgdir/oracles.stop" &
  follower=$!
fi
# Twice as many tests as processors: a test spends about half its time
# waiting on its fake peers, its database server and its syncs.
ctest --output-on-failure -j "$(( $(nproc) * 2 ))" "$@"
if [ -n "$follower" ]; then
  touch "$pgdir/oracles.stop"
  wait "$follower" || true
  follower=
  "$root/scripts/oracles.sh"
fi

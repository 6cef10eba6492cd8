#!/usr/bin/env bash
# Judges every file the tests generated as its peers judge it: each XML under
# test-output/cfdi with the SAT's schemas, cadena and seal (../shared/sat/check)
# and with the rules a PAC applies before it stamps (../shared/sat/rules/validate),
# each PDF under test-output/pdf with the printed-page checker
# (../shared/pdf/overprints) and with what can be read off its pages by
# program: the banner of an unstamped document or the CFDI legend as its
# SAT QR code says, the stamp's UUID, RFCs and total in the text, nothing
# past the paper's edge (pdftotext, pdfimages, zbarimg). Fails on any finding, printing the file and the
# finding. Skipped, with a message, when ../shared is absent. Each content is
# judged once (scripts/oracles.py).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$root/build}
# The same folder the tests were configured with (NUV_SHARED_DIR), else ../shared.
shared=${NUV_SHARED_DIR:-$(sed -n 's/^NUV_SHARED_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)}
shared=${shared:-$root/../shared}
out=$build/test-output
jobs=${NUV_ORACLE_JOBS:-$(nproc)}

check=$shared/sat/check
validate=$shared/sat/rules/validate
overprints=$shared/pdf/overprints
if [ ! -x "$check" ] || [ ! -x "$validate" ] || [ ! -x "$overprints" ]; then
  [ "${1:-}" = --follow ] || echo "oracles: $shared is not present: the SAT and printed-page checks were skipped"
  exit 0
fi

# NUV_ORACLE_VERDICTS names a folder of verdicts kept by an earlier run of
# this step over the same output (scripts/test.sh judges while the tests run:
# "oracles.sh --follow STOPFILE").
exec python3 "$root/scripts/oracles.py" --out "$out" --shared "$shared" --jobs "$jobs" \
  ${NUV_ORACLE_VERDICTS:+--verdicts "$NUV_ORACLE_VERDICTS"} "$@"

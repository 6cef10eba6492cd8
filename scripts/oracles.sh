#!/usr/bin/env bash
# Judges every file the tests generated as its peers judge it: each XML under
# test-output/cfdi with the SAT's schemas, cadena and seal (../shared/sat/check)
# and with the rules a PAC applies before it stamps (../shared/sat/rules/validate),
# each PDF under test-output/pdf with the printed-page checker
# (../shared/pdf/overprints). Fails on any finding, printing the file and the
# finding. Skipped, with a message, when ../shared is absent.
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
  echo "oracles: $shared is not present: the SAT and printed-page checks were skipped"
  exit 0
fi

work=$(mktemp -d /tmp/nuvoracles.XXXXXX)
trap 'rm -rf "$work"' EXIT
find "$out/cfdi" -type f -iname '*.xml' -print0 2>/dev/null | sort -z >"$work/xml"
find "$out/pdf" -type f -iname '*.pdf' -print0 2>/dev/null | sort -z >"$work/pdf"
nxml=$(tr -cd '\0' <"$work/xml" | wc -c)
npdf=$(tr -cd '\0' <"$work/pdf" | wc -c)

# Files with the same bytes get the same verdict: each content is judged
# once, through its first file, and a finding names its copies too.
dedup() {
  python3 - "$1" "$1.uniq" "$work/copies" <<'PY'
import hashlib, sys
files = [f for f in open(sys.argv[1], 'rb').read().split(b'\0') if f]
first, copies = {}, []
for f in files:
    h = hashlib.sha256(open(f, 'rb').read()).digest()
    if h in first:
        copies.append((first[h], f))
    else:
        first[h] = f
open(sys.argv[2], 'wb').write(b''.join(f + b'\0' for f in first.values()))
with open(sys.argv[3], 'ab') as out:
    for rep, f in copies:
        out.write(rep + b'\t' + f + b'\n')
PY
}
: >"$work/copies"
dedup "$work/xml"
dedup "$work/pdf"

# One line per finding: "FILE: finding".
export check validate overprints
run_check() {
  local f=$1 err
  err=$("$check" "$f" 2>&1 >/dev/null) && return 0
  printf '%s\n' "$err" | grep -v ': valid \|: verified\|: same as' | sed "s|^|$f: check: |"
  return 1
}
run_validate() {
  local rc=0 line f=
  while IFS= read -r line; do
    case $line in
      FAIL\ *) f=${line#FAIL }; rc=1 ;;
      OK\ * | SKIP\ * | note:* | '') ;;
      *) [ -n "$f" ] && printf '%s: validate: %s\n' "$f" "${line#"${line%%[![:space:]]*}"}" ;;
    esac
  done < <("$validate" --quiet "$@" 2>&1)
  return $rc
}
run_overprints() {
  local f=$1 res
  res=$("$overprints" "$f" 2>&1) && return 0
  printf '%s\n' "$res" | sed "s|^|$f: overprints: |"
  return 1
}
export -f run_check run_validate run_overprints

xargs -0 -r -P "$jobs" -n 1 bash -c 'run_check "$1"' _ <"$work/xml.uniq" >"$work/findings.check"
xargs -0 -r -P "$jobs" -n 20 bash -c 'run_validate "$@"' _ <"$work/xml.uniq" >"$work/findings.validate"
xargs -0 -r -P "$jobs" -n 1 bash -c 'run_overprints "$1"' _ <"$work/pdf.uniq" >"$work/findings.overprints"

cat "$work"/findings.* | grep -v '^$' >"$work/found"
# Each finding again for every copy of the file it was found in.
awk -F'\t' 'NR == FNR { c[$1] = c[$1] "\t" $2; next }
  { print; for (r in c) if (index($0, r ": ") == 1) { n = split(substr(c[r], 2), d, "\t")
      for (i = 1; i <= n; i++) print d[i] substr($0, length(r) + 1) } }' "$work/copies" "$work/found" | sort >"$work/all"
if [ -s "$work/all" ]; then
  cat "$work/all"
  bad=$(cut -d: -f1 "$work/all" | sort -u | wc -l)
  echo "oracles: $bad of $((nxml + npdf)) files have findings ($nxml XML files, $npdf PDFs)"
  exit 1
fi
echo "oracles: $nxml XML files pass check and validate, $npdf PDFs pass overprints"

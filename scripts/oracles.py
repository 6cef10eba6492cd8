#!/usr/bin/env python3
"""Judges the files the tests generated as their peers judge them.

Each XML under test-output/cfdi goes through the SAT's check (schemas, cadena,
seal) and through the PAC's rules (validate); each PDF under test-output/pdf
through the printed-page checker (overprints).

Files with the same bytes get the same verdict, so each content is judged
once and its verdict kept in a store of verdicts named by the content's
SHA-256. A verdict is a function of the bytes alone, which lets

  oracles.py --follow STOPFILE

judge files while the tests still write them, at idle priority, until
STOPFILE appears: a file judged half-written only leaves a verdict for bytes
no finished file has, and the final run judges whatever it finds no verdict
for. The tests add to the same store (NUV_ORACLE_VERDICTS) the passes of the
check and validate runs they make themselves on their own files, as the same
kind + digest with no findings, so those bytes are not judged twice. The
final run (no --follow) prints one line per finding, "FILE: finding", for
every file that has the content found at fault, and exits 1 on any.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time

XML, PDF = 'xml', 'pdf'
KINDS = {XML: ('check', 'validate'), PDF: ('overprints',)}
VALIDATE_BATCH = 20


def listing(out):
    """Every generated file, sorted, with its type."""
    found = []
    for sub, ext, typ in (('cfdi', '.xml', XML), ('pdf', '.pdf', PDF)):
        for top, _, names in os.walk(os.path.join(out, sub)):
            for n in names:
                if n.lower().endswith(ext):
                    found.append((os.path.join(top, n), typ))
    found.sort(key=lambda f: f[0].encode('utf-8', 'surrogateescape'))
    return found


def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


class Verdicts:
    """kind + content digest -> the findings (lines without the file's
    name) and the path the content was judged under."""

    def __init__(self, folder):
        self.folder = folder

    def _file(self, kind, h):
        return os.path.join(self.folder, kind + '-' + h)

    def get(self, kind, h):
        try:
            with open(self._file(kind, h), encoding='utf-8', errors='replace') as f:
                judged, *lines = f.read().split('\n')
        except FileNotFoundError:
            return None
        return judged, [l for l in lines if l]

    def put(self, kind, h, judged, lines):
        fd, tmp = tempfile.mkstemp(dir=self.folder, prefix='.part-')
        with os.fdopen(fd, 'w', encoding='utf-8', errors='replace') as f:
            f.write('\n'.join([judged] + lines) + '\n')
        os.replace(tmp, self._file(kind, h))


class Judge:
    def __init__(self, shared, verdicts):
        self.check = os.path.join(shared, 'sat', 'check')
        self.validate = os.path.join(shared, 'sat', 'rules', 'validate')
        self.overprints = os.path.join(shared, 'pdf', 'overprints')
        self.verdicts = verdicts

    @staticmethod
    def _text(b):
        return b.decode('utf-8', 'replace').rstrip('\n')

    def run_check(self, path, h):
        r = subprocess.run([self.check, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        lines = []
        if r.returncode != 0:
            lines = ['check: ' + l for l in self._text(r.stderr).split('\n')
                     if not re.search(r': valid |: verified|: same as', l)]
            lines = [l for l in lines if l != 'check: '] or ['check: failed (exit %d)' % r.returncode]
        self.verdicts.put('check', h, path, lines)

    def run_validate(self, batch):
        """batch: [(path, digest)]; one run of validate for all of them."""
        r = subprocess.run([self.validate, '--quiet'] + [p for p, _ in batch],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        found = {p: None for p, _ in batch}
        current = None
        for line in self._text(r.stdout).split('\n'):
            if line.startswith('FAIL '):
                current = line[5:]
                if current in found and found[current] is None:
                    found[current] = []
            elif line.startswith(('OK ', 'SKIP ', 'note:')) or not line:
                continue
            elif current in found:
                found[current].append('validate: ' + line.lstrip())
        failed = [p for p, v in found.items() if v is not None]
        if r.returncode != 0 and not failed:
            # It refused the batch without naming a file: each file alone.
            if len(batch) > 1:
                for one in batch:
                    self.run_validate([one])
                return
            found[batch[0][0]] = ['validate: ' + l for l in self._text(r.stdout).split('\n') if l] \
                or ['validate: failed (exit %d)' % r.returncode]
        for p, h in batch:
            v = found[p]
            if v is not None and not v:
                v = ['validate: FAIL']
            self.verdicts.put('validate', h, p, v or [])

    def run_overprints(self, path, h):
        r = subprocess.run([self.overprints, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        lines = []
        if r.returncode != 0:
            lines = ['overprints: ' + l for l in self._text(r.stdout).split('\n') if l] \
                or ['overprints: failed (exit %d)' % r.returncode]
        self.verdicts.put('overprints', h, path, lines)

    def judge(self, todo, jobs):
        """todo: [(kind, path, digest)] with no verdict yet."""
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            work = []
            pending = [(p, h) for k, p, h in todo if k == 'validate']
            for i in range(0, len(pending), VALIDATE_BATCH):
                work.append(pool.submit(self.run_validate, pending[i:i + VALIDATE_BATCH]))
            for k, p, h in todo:
                if k == 'check':
                    work.append(pool.submit(self.run_check, p, h))
                elif k == 'overprints':
                    work.append(pool.submit(self.run_overprints, p, h))
            for w in work:
                w.result()


def missing(verdicts, path, typ, h):
    return [(k, path, h) for k in KINDS[typ] if verdicts.get(k, h) is None]


def follow(args, judge):
    """Judges what the tests have written so far, again and again, until the
    stop file appears. Files still being written (changed within the last
    seconds) wait for the next round."""
    try:
        os.sched_setscheduler(0, os.SCHED_IDLE, os.sched_param(0))
    except (AttributeError, OSError):
        os.nice(19)
    seen = {}
    while not os.path.exists(args.follow):
        now = time.time()
        todo = []
        for path, typ in listing(args.out):
            try:
                st = os.stat(path)
            except FileNotFoundError:
                continue
            key = (st.st_mtime_ns, st.st_size)
            if seen.get(path) == key or now - st.st_mtime < 2:
                continue
            seen[path] = key
            try:
                todo += missing(judge.verdicts, path, typ, digest(path))
            except FileNotFoundError:
                continue
        # A small share at a time, so that the stop file is noticed soon.
        step = max(args.jobs * 2, VALIDATE_BATCH)
        for i in range(0, len(todo), step):
            if os.path.exists(args.follow):
                return 0
            # The same content under two names is judged once.
            chunk, keys = [], set()
            for t in todo[i:i + step]:
                if (t[0], t[2]) not in keys and judge.verdicts.get(t[0], t[2]) is None:
                    keys.add((t[0], t[2]))
                    chunk.append(t)
            judge.judge(chunk, args.jobs)
        if not todo:
            time.sleep(3)
    return 0


def final(args, judge):
    files = listing(args.out)
    nxml = sum(1 for _, t in files if t == XML)
    npdf = len(files) - nxml
    first, copies, todo = {}, {}, []
    for path, typ in files:
        h = digest(path)
        if h in first:
            copies[first[h]].append(path)
            continue
        first[h] = path
        copies[path] = []
        todo += missing(judge.verdicts, path, typ, h)
    judge.judge(todo, args.jobs)

    findings = []
    for h, rep in first.items():
        typ = XML if rep.lower().endswith('.xml') else PDF
        for k in KINDS[typ]:
            judged, lines = judge.verdicts.get(k, h)
            for name in [rep] + copies[rep]:
                for line in lines:
                    findings.append('%s: %s' % (name, line.replace(judged, name) if judged != name else line))
    if findings:
        findings.sort()
        print('\n'.join(findings))
        bad = len({f.split(': ', 1)[0] for f in findings})
        print('oracles: %d of %d files have findings (%d XML files, %d PDFs)' % (bad, nxml + npdf, nxml, npdf))
        return 1
    print('oracles: %d XML files pass check and validate, %d PDFs pass overprints' % (nxml, npdf))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--out', required=True, help='the test-output folder')
    ap.add_argument('--shared', required=True, help='the SAT and PDF reference folder')
    ap.add_argument('--verdicts', help='folder of the verdicts kept between runs of this step')
    ap.add_argument('--jobs', type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument('--follow', metavar='STOPFILE')
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix='nuvoracles.') as tmp:
        folder = args.verdicts or tmp
        os.makedirs(folder, exist_ok=True)
        judge = Judge(args.shared, Verdicts(folder))
        return follow(args, judge) if args.follow else final(args, judge)


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Judges the files the tests generated as their peers judge them.

Each XML under test-output/cfdi goes through the SAT's check (schemas, cadena,
seal) and through the PAC's rules (validate); each PDF under test-output/pdf
through the printed-page checker (overprints) and through what a reader of the
page can check by program (printed, below).

printed: a document printout is a PDF that carries the SAT verification QR
code, the legend "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI" or
the banner of an unstamped document. One whose QR names a UUID is stamped: no
page carries the banner, the legend stands on it (a withholding receipt's
layout has none) and its text holds the UUID, both RFCs and the total the QR
names. Any other is unstamped: every page carries the banner and none the
legend. On every PDF nothing is printed past the paper's edge.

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
import decimal
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time

XML, PDF = 'xml', 'pdf'
KINDS = {XML: ('check', 'validate'), PDF: ('overprints', 'printed')}
VALIDATE_BATCH = 20


BANNER = 'DOCUMENTO SIN TIMBRAR: NO ES UN CFDI Y NO TIENE VALIDEZ FISCAL'
LEGEND = re.compile(r'ESTE DOCUMENTO ES UNA REPRESENTACI[OÓ]N IMPRESA DE UN CFDI')
WITHHOLDING = re.compile(r'CONSTANCIA DE PAGOS Y RETENCIONES')
WORD = re.compile(r'<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>')
AMOUNT = re.compile(r'\d[\d,]*(?:\.\d+)?')
EDGE = 0.5  # points


def pdf_pages(path):
    """[(width, height, [(x0, y0, x1, y1, word)])] of each page."""
    html = subprocess.run(['pdftotext', '-bbox', path, '-'], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode('utf-8', 'replace')
    pages = []
    for page in html.split('<page ')[1:]:
        m = re.match(r'width="([\d.]+)" height="([\d.]+)"', page)
        words = [(float(a), float(b), float(c), float(d), w.replace('&amp;', '&').replace('&lt;', '<')
                  .replace('&gt;', '>').replace('&quot;', '"'))
                 for a, b, c, d, w in WORD.findall(page)]
        pages.append((float(m.group(1)), float(m.group(2)), words))
    return pages


def sat_qr(path):
    """The values of the first SAT verification QR code of the PDF's
    pictures that names a UUID (id, re, rr, tt), or None."""
    with tempfile.TemporaryDirectory(prefix='nuvqr.') as tmp:
        subprocess.run(['pdfimages', '-png', path, os.path.join(tmp, 'i')],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        images = sorted(glob.glob(os.path.join(tmp, '*.png')))
        if not images:
            return None
        r = subprocess.run(['zbarimg', '-q', '--raw', '-Sdisable', '-Sqrcode.enable'] + images,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in r.stdout.decode('utf-8', 'replace').split('\n'):
        values = dict(re.findall(r'[?&](\w+)=([^&]*)', line))
        if re.fullmatch(r'[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}', values.get('id', '')):
            return values
    return None


def printed_findings(path):
    """What a reader finds wrong with the printout (see the module's text)."""
    found = []
    pages = pdf_pages(path)
    for n, (width, height, words) in enumerate(pages, 1):
        for x0, y0, x1, y1, w in words:
            if x0 < -EDGE or y0 < -EDGE or x1 > width + EDGE or y1 > height + EDGE:
                found.append("p%d: '%s' printed past the paper's edge at (%.0f,%.0f)" % (n, w, x0, y0))
    texts = [' '.join(w[4] for w in words) for _, _, words in pages]
    banner = [BANNER in t for t in texts]
    legend = [bool(LEGEND.search(t)) for t in texts]
    whole = ' '.join(texts)
    stamp = sat_qr(path) if pages else None
    if stamp:
        uuid = stamp['id']
        for n, b in enumerate(banner, 1):
            if b:
                found.append('p%d: stamped (UUID %s) but carries the banner of an unstamped document' % (n, uuid))
        if not any(legend) and not WITHHOLDING.search(whole):
            found.append('stamped (UUID %s) but no page carries the CFDI legend' % uuid)
        if uuid.upper() not in whole.upper():
            found.append('stamped, but its UUID %s is not printed' % uuid)
        # An RFC may print in its three parts ("EKU-900317-3C9").
        joined = re.sub(r'(?<=\w)-(?=\w)', '', whole)
        for key, who in (('re', 'issuer'), ('rr', 'receiver')):
            if stamp.get(key) and stamp[key] not in joined:
                found.append("stamped, but the %s's RFC %s is not printed" % (who, stamp[key]))
        try:
            total = decimal.Decimal(stamp.get('tt', ''))
            printed = set()
            for a in AMOUNT.findall(whole):
                try:
                    printed.add(decimal.Decimal(a.replace(',', '')))
                except decimal.InvalidOperation:
                    pass
            # Money prints with its cents: a code that carries more decimals
            # than the page matches it rounded to them.
            cents = total.quantize(decimal.Decimal('0.01'), rounding=decimal.ROUND_HALF_UP)
            if total not in printed and cents not in printed:
                found.append('stamped, but its total %s is not printed' % stamp['tt'])
        except decimal.InvalidOperation:
            found.append('stamped, but the total of its QR code (%s) is not a number' % stamp.get('tt'))
    elif any(banner) or any(legend):
        for n, (b, l) in enumerate(zip(banner, legend), 1):
            if not b:
                found.append('p%d: no stamp (no SAT QR code with a UUID) and no banner of an unstamped document' % n)
            if l:
                found.append('p%d: no stamp (no SAT QR code with a UUID) but carries the CFDI legend' % n)
    return found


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

    def run_printed(self, path, h):
        try:
            lines = ['printed: ' + l for l in printed_findings(path)]
        except Exception as e:  # an unreadable PDF is a finding too
            lines = ['printed: could not be read (%s)' % e]
        self.verdicts.put('printed', h, path, lines)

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
                elif k == 'printed':
                    work.append(pool.submit(self.run_printed, p, h))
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
    print('oracles: %d XML files pass check and validate, %d PDFs pass overprints and the printed checks' % (nxml, npdf))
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

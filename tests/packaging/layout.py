#!/usr/bin/env python3
"""Checks that Pd patches read at a glance.

    layout.py PATCH.pd...
    layout.py --gui-dump DUMP PATCH.pd...   (compare with the real GUI)

For every canvas of every patch (each subpatch has a window of its own) it
estimates the rectangle Pd draws for each box and fails on
  - two boxes that overlap or touch (closer than GAP pixels),
  - a box outside its canvas's window (Pd would show scrollbars),
  - a window that does not fit a 1280x800 screen with its menu bar and title,
  - a connection whose straight line passes through another box,
  - more than MAX_FANIN connections into one inlet of anything but a [t a]
    (gather a column of messages into a [t a], or use [s]/[r]).

How Pd 0.53 sizes a box (g_rtext.c, g_text.c): the text is the box's atoms
joined by blanks (no blank before a comma, a newline after a semicolon,
numbers printed as %g), wrapped at 60 characters or at the ", f N" width,
breaking at the last blank that fits.  Width = columns * font width + 4
(at least 3 columns for objects and messages; exactly N columns with
", f N"), height = lines * font height + 5.  A comment's rectangle is 1 px
lower and 2 px shorter.  A message box's flag reaches height/4 px past its
right edge.  A number box is width * font width + 2 by font height + 4.
Inlet k of n starts at x1 + (width - 7) * k / (n - 1); the line runs from
3 px right of the outlet's left edge at the box's bottom to 3 px right of
the inlet's left edge at the box's top.

Font metrics are what the GUI measures and sends to Pd at start-up
(DejaVu Sans Mono, the Debian default).  Validated against puredata-gui
0.53.1 (Tk 8.6) under Xvfb, 2026-12-24, with scripts/layout-vs-gui.sh (a
GUI plugin dumps every canvas item's coordinates; `layout.py --gui-dump`
compares) and with screenshots (`import -window root`):
  - measured fonts: size 12 -> 7 x 15 px per character, 10 -> 6 x 13,
    8 -> 5 x 10, 16 -> 10 x 19; IEM labels at their own pixel size (10 ->
    6 px wide, 13 high, centred on the label's y);
  - all 188 outlines (120 in ondavi~-help.pd with [pd reference],
    [pd META], [pd notes] and [pd spectrum] open, 68 in the demo and its two
    abstractions) matched the estimate to the pixel: boxes with their
    message flags, the toggle, the slider and their labels;
  - every comment wrapped into the estimated number of lines;
  - each window's canvas had exactly its saved size (1260 x 710 for the
    help patch: no scrollbar, so nothing lies outside), and the toplevel is
    32 px taller for the menu bar (1260 x 742).
"""
import os
import re
import sys

GAP = 4            # least free pixels between two boxes
MAX_FANIN = 4      # most connections into one inlet
SCREEN = (1280, 800)
MENU_BAR = 32      # Tk menu bar above the canvas (measured: 1180x1000 -> 1212x1032 toplevel)
TITLE_BAR = 40     # a window manager's title bar and a desktop panel, allowed for
FONTS = {8: (5, 10), 10: (6, 13), 12: (7, 15), 16: (10, 19), 24: (14, 29), 36: (22, 44)}

# inlets, outlets of the classes these patches use; an unknown class fails
# the check, so that a new one is looked up rather than guessed.
IOLETS = {
    'ondavi~': (3, 1), 'throw~': (1, 0), 'catch~': (0, 1), 'sig~': (1, 1), 'pdcontrol': (1, 1),
    'osc~': (2, 1), 'phasor~': (2, 1), '*~': (2, 1), '+~': (2, 1), '-~': (2, 1),
    'hip~': (2, 1), 'line~': (2, 1), 'vline~': (3, 1), 'exp~': (1, 1),
    'dac~': (2, 0), 'tabwrite~': (1, 0), 'tabreceive~': (1, 1), 'rfft~': (2, 2),
    'sqrt~': (1, 1), 'rmstodb~': (1, 1), 'block~': (1, 0), 'r~': (0, 1), 's~': (1, 0),
    'inlet': (0, 1), 'inlet~': (0, 1), 'outlet': (1, 0), 'outlet~': (1, 0),
    'metro': (2, 1), 'delay': (2, 1), 'loadbang': (0, 1), 'spigot': (2, 1),
    'r': (0, 1), 's': (1, 0), 'unpack': None, 't': None, 'pack': None,
    '*': (2, 1), '+': (2, 1), 'samplerate~': (1, 1), 'symbol': (2, 1),
    'makefilename': (1, 1), 'soundfiler': (1, 2), 'list': None,
    'array': None, 'sel': None, 'print': (1, 0), 'wrap~': (1, 1),
}


def unescape_tokens(body):
    """Splits a record into atoms: (kind, text); kind is 'sym', 'num', ',', ';'."""
    atoms = []
    for tok in re.findall(r'(?:\\.|[^\s\\])+', body):
        if tok == '\\,':
            atoms.append((',', ','))
        elif tok == '\\;':
            atoms.append((';', ';'))
        else:
            text = re.sub(r'\\(.)', r'\1', tok)
            if re.fullmatch(r'[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?', text):
                atoms.append(('num', '%g' % float(text)))
            else:
                atoms.append(('sym', text))
    return atoms


def box_text(atoms):
    out = ''
    for kind, text in atoms:
        if kind in ',;' and out.endswith(' '):
            out = out[:-1]
        out += text + ('\n' if kind == ';' else ' ')
    return out.rstrip(' ')


def wrap(text, limit):
    """Pd's rtext_formattext: the lines and the widest line, in characters."""
    i, lines, cols = 0, 0, 0
    while len(text) - i > 0:
        rest = len(text) - i
        most = min(rest, limit)
        eat = 1
        found = text.find('\n', i, i + most) - i if '\n' in text[i:i + most] else -1
        if found < 0:
            if rest > limit:
                found = text.rfind(' ', i, i + most + 1) - i if ' ' in text[i:i + most + 1] else -1
                if found < 0:
                    found, eat = most, 0
            else:
                found, eat = rest, 0
        i += found + eat
        cols = max(cols, found)
        lines += 1
    return max(lines, 1), cols


def split_records(src):
    """Records end at an unescaped ';'; an unescaped ',' starts a message to the same box."""
    records, cur, i = [], '', 0
    while i < len(src):
        c = src[i]
        if c == '\\' and i + 1 < len(src):
            cur += src[i:i + 2]
            i += 2
            continue
        if c == ';':
            records.append(cur.strip())
            cur = ''
        else:
            cur += c
        i += 1
    out = []
    for rec in records:
        parts = re.split(r'(?<!\\),', rec)
        out.append((parts[0].split(None, 1), [p.split() for p in parts[1:]]))
    return out


class Box:
    def __init__(self, kind, x, y, text='', width=0, cls=None, args=()):
        self.kind, self.x, self.y, self.text, self.width = kind, x, y, text, width
        self.cls, self.args = cls, list(args)
        self.rect = None        # what Pd's getrect reports (wires attach here)
        self.drawn = None       # what is drawn, flags and labels included
        self.iolets = (0, 0)
        self.sub = None

    def name(self):
        return '[%s]' % self.text.replace('\n', ' ')[:40] if self.text else '[%s]' % self.kind


class Canvas:
    def __init__(self, header, path, parent=None):
        vals = header
        self.x, self.y, self.w, self.h = (int(float(v)) for v in vals[:4])
        self.font = int(vals[4]) if parent is None else parent.font
        self.name = vals[4] if parent is not None else os.path.basename(path)
        self.path, self.parent = path, parent
        self.boxes, self.conns, self.gop = [], [], None


def parse(path):
    with open(path, encoding='utf-8') as f:
        records = split_records(f.read())
    stack, top = [], None
    for (head, extras) in records:
        if not head:
            continue
        words = head[1].split(None, 1) if len(head) > 1 else ['']
        tag = head[0] + ' ' + words[0]
        rest = words[1] if len(words) > 1 else ''
        if tag == '#N canvas':
            c = Canvas(rest.split(), path, stack[-1] if stack else None)
            if top is None:
                top = c
            stack.append(c)
            continue
        if not stack:
            continue
        c = stack[-1]
        f = rest.split()
        width = 0
        for e in extras:
            if e and e[0] == 'f' and len(e) > 1:
                width = int(float(e[1]))
        if tag in ('#X obj', '#X msg', '#X text', '#X floatatom', '#X symbolatom'):
            x, y = int(float(f[0])), int(float(f[1]))
            body = rest.split(None, 2)[2] if len(f) > 2 else ''
            atoms = unescape_tokens(body)
            kind = tag[3:]
            b = Box(kind, x, y, box_text(atoms), width,
                    atoms[0][1] if atoms and kind == 'obj' else None,
                    [a[1] for a in atoms[1:]])
            if kind in ('floatatom', 'symbolatom'):
                b.width = int(float(f[2]))
                b.text = ''
            c.boxes.append(b)
        elif tag == '#X restore':
            sub = stack.pop()
            parent = stack[-1]
            x, y = int(float(f[0])), int(float(f[1]))
            atoms = unescape_tokens(rest.split(None, 2)[2] if len(f) > 2 else '')
            b = Box('obj', x, y, box_text(atoms), width, atoms[0][1] if atoms else 'graph')
            b.sub = sub
            parent.boxes.append(b)
            parent.subs = getattr(parent, 'subs', []) + [sub]
        elif tag == '#X coords':
            if len(f) >= 7 and int(float(f[6])) != 0:
                c.gop = (int(float(f[4])), int(float(f[5])))
        elif tag == '#X connect':
            c.conns.append(tuple(int(v) for v in f[:4]))
        elif tag in ('#X array', '#X declare', '#A'):
            pass
    return top


def abstraction_iolets(path, cls):
    fn = os.path.join(os.path.dirname(path), cls + '.pd')
    if not os.path.exists(fn):
        return None
    c = parse(fn)
    return count_iolets(c)


def count_iolets(c):
    ins = sum(1 for b in c.boxes if b.kind == 'obj' and b.cls in ('inlet', 'inlet~'))
    outs = sum(1 for b in c.boxes if b.kind == 'obj' and b.cls in ('outlet', 'outlet~'))
    return ins, outs


def iolets(b, canvas, problems):
    if b.kind in ('msg', 'floatatom', 'symbolatom'):
        return (1, 1)
    if b.kind == 'text':
        return (0, 0)
    if b.sub is not None:
        return count_iolets(b.sub)
    cls, n = b.cls, len(b.args)
    if cls in ('t', 'trigger', 'unpack'):
        return (1, max(n, 2) if cls == 'unpack' else max(n, 1))
    if cls == 'pack':
        return (max(n, 2), 1)
    if cls == 'snake~':
        # [snake~ in N] joins N signals into one of N channels, [snake~ out N]
        # splits one (Pd 0.54 and later).
        count = int(float(b.args[1])) if n > 1 else 2
        return (count, 1) if b.args and b.args[0] == 'in' else (1, count)
    if cls == 'list':
        sub = b.args[0] if b.args else 'append'
        return {'append': (2, 1), 'prepend': (2, 1), 'trim': (1, 1), 'split': (2, 3)}.get(sub, (2, 1))
    if cls == 'array':
        return {'define': (1, 1), 'size': (2, 1)}.get(b.args[0] if b.args else '', (1, 1))
    if cls == 'sel':
        return (2 if n <= 1 else 1, max(n, 1) + 1)
    if cls in ('tgl', 'hsl', 'vsl', 'bng'):
        return (1, 1)
    if cls == 'ondavi~':
        # One more signal inlet for each of the flags -sync and -pm before
        # the waveform name.
        flags = set()
        for a in b.args:
            if a not in ('-sync', '-pm', '-fine'):
                break
            flags.add(a)
        return (3 + len(flags & {'-sync', '-pm'}), 1)
    if cls in IOLETS and IOLETS[cls]:
        return IOLETS[cls]
    found = abstraction_iolets(canvas.path, cls)
    if found:
        return found
    problems.append('%s: unknown class %s: add its inlets and outlets to IOLETS' % (canvas.name, cls))
    return (1, 1)


def measure(b, canvas):
    fw, fh = FONTS[canvas.font]
    x, y = b.x, b.y
    if b.sub is not None and b.sub.gop:
        w, h = b.sub.gop
        b.rect = b.drawn = (x, y, x + w, y + h)
        return
    if b.kind == 'obj' and b.cls in ('tgl', 'bng'):
        size = int(float(b.args[0]))
        b.rect = (x, y, x + size, y + size)
        label_of(b)
        return
    if b.kind == 'obj' and b.cls in ('hsl', 'vsl'):
        w, h = int(float(b.args[0])), int(float(b.args[1]))
        if b.cls == 'hsl':
            b.rect = (x - 3, y, x + w + 2, y + h)
        else:
            b.rect = (x, y - 2, x + w, y + h + 3)
        label_of(b)
        return
    if b.kind in ('floatatom', 'symbolatom'):
        b.rect = b.drawn = (x, y, x + max(b.width, 0 if b.width else 3) * fw + 2, y + fh + 4)
        return
    limit = b.width if b.width else 60
    lines, cols = wrap(b.text, limit)
    if b.width:
        cols = b.width
    else:
        cols = max(cols, 1 if b.kind == 'text' else 3)
    w, h = cols * fw + 4, lines * fh + 5
    if b.kind == 'text':
        b.rect = b.drawn = (x, y + 1, x + w, y + h - 2)
        return
    b.rect = (x, y, x + w, y + h)
    flag = min(h // 4, 10) if b.kind == 'msg' else 0
    b.drawn = (x, y, x + w + flag, y + h)


def label_of(b):
    """IEM GUIs: the label (if any) is drawn beside the box at (ldx, ldy)."""
    x1, y1, x2, y2 = b.rect
    b.drawn = b.rect
    b.labels = []
    a = b.args
    idx = {'tgl': 4, 'bng': 6, 'hsl': 8, 'vsl': 8}[b.cls]
    try:
        label, ldx, ldy, size = a[idx], int(a[idx + 1]), int(a[idx + 2]), int(a[idx + 4])
    except (IndexError, ValueError):
        return
    if label == 'empty':
        return
    fw, fh = {8: (5, 10), 10: (6, 13), 12: (7, 15)}.get(size, (size * 6 // 10, size * 13 // 10))
    lx, ly = b.x + ldx, b.y + ldy
    b.labels.append((lx, ly - fh // 2, lx + len(label) * fw, ly + fh - fh // 2))


def rects_of(b):
    return [b.drawn] + getattr(b, 'labels', [])


def apart(r, s, gap):
    return r[2] + gap <= s[0] or s[2] + gap <= r[0] or r[3] + gap <= s[1] or s[3] + gap <= r[1]


def crosses(p, q, r):
    """Does the segment p-q meet the closed rectangle r? (Liang-Barsky)"""
    x0, y0 = p
    dx, dy = q[0] - x0, q[1] - y0
    t0, t1 = 0.0, 1.0
    for pk, qk in ((-dx, x0 - r[0]), (dx, r[2] - x0), (-dy, y0 - r[1]), (dy, r[3] - y0)):
        if pk == 0:
            if qk < 0:
                return False
        else:
            t = qk / pk
            if pk < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    return t0 <= t1


def grow(r, d):
    return (r[0] - d, r[1] - d, r[2] + d, r[3] + d)


def check_canvas(c, problems):
    where = '%s: %s' % (os.path.basename(c.path), c.name)
    for b in c.boxes:
        measure(b, c)
        b.iolets = iolets(b, c, problems)
    top_margin = MENU_BAR + TITLE_BAR
    if c.x + c.w > SCREEN[0] or c.y + c.h + top_margin > SCREEN[1]:
        problems.append('%s: window %dx%d at %d,%d does not fit %dx%d with menu and title bars'
                        % (where, c.w, c.h, c.x, c.y, SCREEN[0], SCREEN[1]))
    for b in c.boxes:
        for r in rects_of(b):
            if r[0] < 0 or r[1] < 0 or r[2] > c.w or r[3] > c.h:
                problems.append('%s: %s at %d,%d reaches %d,%d, outside the %dx%d window'
                                % (where, b.name(), r[0], r[1], r[2], r[3], c.w, c.h))
    for i, a in enumerate(c.boxes):
        for b in c.boxes[i + 1:]:
            if not all(apart(r, s, GAP) for r in rects_of(a) for s in rects_of(b)):
                problems.append('%s: %s at %d,%d and %s at %d,%d overlap or touch'
                                % (where, a.name(), a.x, a.y, b.name(), b.x, b.y))
    fanin = {}
    for (src, outno, dst, inno) in c.conns:
        a, b = c.boxes[src], c.boxes[dst]
        fanin[(dst, inno)] = fanin.get((dst, inno), 0) + 1
        nout, nin = a.iolets[1], b.iolets[0]
        if outno >= nout or inno >= nin:
            problems.append('%s: connection %d %d %d %d: %s has %d outlets, %s %d inlets'
                            % (where, src, outno, dst, inno, a.name(), nout, b.name(), nin))
            continue
        ax1, _, ax2, ay2 = a.rect
        bx1, by1, bx2, _ = b.rect
        p = (ax1 + ((ax2 - ax1 - 7) * outno) // (1 if nout == 1 else nout - 1) + 3, ay2)
        q = (bx1 + ((bx2 - bx1 - 7) * inno) // (1 if nin == 1 else nin - 1) + 3, by1)
        for k, o in enumerate(c.boxes):
            for r in rects_of(o):
                if k in (src, dst):
                    r = grow(r, -2)      # may leave and enter its own boxes only at the edge
                    if r[0] > r[2] or r[1] > r[3]:
                        continue
                else:
                    r = grow(r, 1)
                if crosses(p, q, r):
                    problems.append('%s: the wire %s -> %s passes through %s'
                                    % (where, a.name(), b.name(), o.name()))
                    break
    for (dst, inno), n in fanin.items():
        if n > MAX_FANIN and c.boxes[dst].cls not in ('t', 'trigger'):
            problems.append('%s: %d wires into inlet %d of %s: gather them with [t a] or [s]/[r]'
                            % (where, n, inno, c.boxes[dst].name()))
    for sub in getattr(c, 'subs', []):
        if sub.gop is None:
            check_canvas(sub, problems)


def boxes_of(c):
    """Every box with its estimate, for comparing with the GUI."""
    for b in c.boxes:
        yield c, b
    for sub in getattr(c, 'subs', []):
        yield from boxes_of(sub)


def compare_gui(dump, paths):
    """Compares the estimates with a dump of the GUI's canvas items
    (scripts/layout-vs-gui.sh writes it): box outlines, IEM rectangles and
    labels, in every window.  Returns the number of mismatches."""
    import re
    seen = set()
    for line in open(dump, encoding='utf-8'):
        m = re.match(r'item \S+ (line|polygon|rectangle) \{(?:\S+OBJ )?(\S+?)(R (obj|msg|atom)|BASE)\} \{([^}]*)\}', line)
        if m:
            v = [round(float(t)) for t in m.group(5).split()]
            seen.add((min(v[0::2]), min(v[1::2]), max(v[0::2]), max(v[1::2])))
        m = re.match(r'item \S+ text \{\S+ \S+LABEL label text\} \{[^}]*\} \{(\d+) (\d+) (\d+) (\d+)\}', line)
        if m:   # Tk's bounding box of a text is 1 px larger all round
            x1, y1, x2, y2 = (int(g) for g in m.groups())
            seen.add((x1 + 1, y1, x2 - 1, y2))
    bad = good = 0
    for path in paths:
        top = parse(path)
        check_canvas(top, [])
        for c, b in boxes_of(top):
            if b.kind == 'text' or (b.sub is not None and b.sub.gop):
                continue
            want = [b.drawn] + getattr(b, 'labels', []) if b.kind == 'msg' else [b.rect] + getattr(b, 'labels', [])
            for r in want:
                if tuple(r) in seen:
                    good += 1
                else:
                    bad += 1
                    print('layout: %s: %s estimated at %s, not drawn there' % (c.name, b.name(), r))
    print('layout: %d outlines as estimated, %d not' % (good, bad))
    return bad


def main(paths):
    problems = []
    for path in paths:
        check_canvas(parse(path), problems)
    for p in problems:
        print('layout: ' + p)
    if problems:
        print('layout: %d problem(s)' % len(problems))
        return 1
    print('layout: %s read at a glance' % ', '.join(os.path.basename(p) for p in paths))
    return 0


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1] == '--gui-dump':
        sys.exit(1 if compare_gui(sys.argv[2], sys.argv[3:]) else 0)
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Makes copies of patches in which every message box can be clicked by name.

    clicks.py OUT_DIR FOLDER PATCH...

A click on a message box sends its contents, as a bang does.  Each copy gets,
in every canvas, one [r ondavi-click-N] per message box, wired to it, so that
`pd -send "ondavi-click-N bang"` clicks box N without a GUI.  "/tmp" inside a
message (the demo's render-by-hand message) becomes FOLDER, so that a test
writes into its own scratch folder.  Prints the receive names, one a line.
"""
import os
import sys

BOXES = ('obj', 'msg', 'text', 'floatatom', 'symbolatom', 'listbox', 'restore', 'array', 'scalar')


def raw_records(src):
    """The file's records as written, each without its closing ';'."""
    out, cur, i = [], '', 0
    while i < len(src):
        if src[i] == '\\' and i + 1 < len(src):
            cur += src[i:i + 2]
            i += 2
            continue
        if src[i] == ';':
            out.append(cur.strip())
            cur = ''
        else:
            cur += src[i]
        i += 1
    return out


def main(out_dir, folder, paths):
    serial = 0
    names = []
    for path in paths:
        records = raw_records(open(path, encoding='utf-8').read())
        stack = []          # per canvas: [box count, message indices]
        out = []

        def close(canvas):
            nonlocal serial
            count, messages = canvas
            for k in messages:
                serial += 1
                names.append('ondavi-click-%d' % serial)
                out.append('#X obj 0 0 r ondavi-click-%d' % serial)
                out.append('#X connect %d 0 %d 0' % (count, k))
                count += 1

        for rec in records:
            words = rec.split(None, 2)
            if rec.startswith('#N canvas'):
                stack.append([0, []])
            elif len(words) > 1 and words[0] == '#X' and words[1] == 'restore':
                close(stack.pop())
            if len(words) > 1 and words[0] == '#X' and words[1].split(',')[0] in BOXES:
                if words[1] == 'msg':
                    rec = rec.replace(' /tmp ', ' %s ' % folder)
                    stack[-1][1].append(stack[-1][0])
                stack[-1][0] += 1
            out.append(rec)
        close(stack.pop())
        with open(os.path.join(out_dir, os.path.basename(path)), 'w', encoding='utf-8') as f:
            f.write(';\n'.join(out) + ';\n')
    print('\n'.join(names))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], sys.argv[3:])

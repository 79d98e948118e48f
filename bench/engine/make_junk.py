#!/usr/bin/python3
"""Writes a drawing of one LINE that holds about SIZE megabytes of one kind of junk group.

Usage: make_junk.py SIZE_MB KIND OUT.dxf
KIND: comments (999), unused (a code lines do not use), handle (5 again and again),
handle-owner (5 and 330 in turn), read-code (10 again, the last counts), nameless (1000 strings with
no application name before them: nobody's extended data), xdata (1000 strings after a 1001
application name: extended data, kept and written back).
"""
import sys

JUNK = {
    "comments": b"999\njunk\n",
    "unused": b"1\njunk\n",
    "handle": b"5\nFFFF\n",
    "handle-owner": b"5\nFFFF\n330\n1F\n",
    "read-code": b"10\n7.5\n",
    "nameless": b"1000\njunk\n",
    "xdata": b"1000\njunk\n",
}


def main():
    size_mb, kind, out = float(sys.argv[1]), sys.argv[2], sys.argv[3]
    junk = JUNK[kind]
    head = b"0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n"
    head += b"10\n0\n20\n0\n11\n10\n21\n10\n"
    if kind == "xdata":
        head += b"1001\nTARNWICK\n"
    tail = b"0\nENDSEC\n0\nEOF\n"
    block = junk * (1 << 16)
    left = int(size_mb * 1e6)
    with open(out, "wb") as f:
        f.write(head)
        while left > 0:
            piece = block if left >= len(block) else junk * (left // len(junk) + 1)
            f.write(piece)
            left -= len(piece)
        f.write(tail)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that the manual page shows each text of the program whole.

    check_texts.py RENDERER PAGE PROGRAM

RENDERER is "man" (man-db, through groff) or "mandoc". The page says that
each of the program's texts is exactly as shown, so a reader may copy one
or compare it with the screen: at every width a terminal may have, each
text must stand on one line between its quotes, with its blanks neither
broken nor stretched. The texts are taken from what PROGRAM writes, so the
page is held to the program, not to a copy of its words.
"""
import os
import re
import subprocess
import sys

WIDTHS = (60, 80, 100)
# The quotes around a text: groff's in a UTF-8 locale, or plain ones.
OPENING = '["\u201c]'
CLOSING = '["\u201d]'


def program_texts(program):
    """The dialogue's five texts, from one short run of the program."""
    output = subprocess.run([program], input="1\n7\nq\n", capture_output=True, text=True, check=True, timeout=60).stdout
    count_prompt, hint, average, deviation, closing_prompt = output.split("\n")[:5]
    # The results' labels end where the number begins.
    return [count_prompt, hint, average.removesuffix("7"), deviation.removesuffix("0"), closing_prompt]


def rendered(renderer, page, width):
    """The page as a terminal of WIDTH columns shows it, without bold or underlining."""
    if renderer == "man":
        command = ["man", "-l", page]
        environment = dict(os.environ, MANWIDTH=str(width), MANPAGER="cat", PAGER="cat")
    else:
        command = ["mandoc", "-T", "ascii", "-O", f"width={width}", page]
        environment = dict(os.environ)
    text = subprocess.run(command, capture_output=True, text=True, check=True, env=environment, timeout=60).stdout
    # Overstrikes (a character, a backspace, the character) and SGR escapes.
    return re.sub(r".\x08|\x1b\[[0-9;]*m", "", text)


def main():
    renderer, page, program = sys.argv[1:]
    texts = program_texts(program)
    faults = []
    for width in WIDTHS:
        lines = rendered(renderer, page, width).splitlines()
        for text in texts:
            whole = re.compile(OPENING + re.escape(text) + CLOSING)
            if not any(whole.search(line) for line in lines):
                # The lines that hold its start show how it was broken.
                start = text.split(" ")[0]
                shown = [line.strip() for line in lines if start in line]
                faults.append(f"{renderer} at {width} columns: no line holds {text!r} whole; lines with {start!r}: {shown}")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{renderer}: each of the {len(texts)} texts whole at {', '.join(map(str, WIDTHS))} columns")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

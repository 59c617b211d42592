#!/usr/bin/env python3
"""Checks that the manual page reads cleanly at every width from 60 columns.

    check_rendering.py RENDERER PAGE PROGRAM [ARGUMENT...]

RENDERER is "man" (man-db, through groff) or "mandoc". At each width from
60 to 100 columns the renderer must give no warning, and the page must fit:
no line wider than the terminal, and no line whose blanks were stretched to
fill it (a ragged right margin is what a text that cannot break needs).
The page says that each of the program's texts is exactly as shown, so a
reader may copy one or compare it with the screen: each text must stand
on one line between its quotes. The texts are taken from what PROGRAM
writes, so the page is held to the program, not to a copy of its words;
PROGRAM may be an emulator, with the program that it runs among the
ARGUMENTs.
"""
import os
import re
import subprocess
import sys

WIDTHS = range(60, 101)
# The quotes around a text: groff's in a UTF-8 locale, or plain ones.
OPENING = '["\u201c]'
CLOSING = '["\u201d]'
# Blanks that justification stretched: two or more between words, where
# neither renderer puts them but after the end of a sentence or a clause.
STRETCHED = re.compile(r"[^\s.:;!?)\"\u201d']  +\S")


def program_texts(command):
    """The dialogue's five texts, from one short run of the program."""
    output = subprocess.run(command, input="1\n7\nq\n", capture_output=True, text=True, check=True, timeout=60).stdout
    count_prompt, hint, average, deviation, closing_prompt = output.split("\n")[:5]
    # The results' labels end where the number begins.
    return [count_prompt, hint, average.removesuffix("7"), deviation.removesuffix("0"), closing_prompt]


def rendered(renderer, page, width):
    """The page as a terminal of WIDTH columns shows it, without bold or
    underlining, and what the renderer said on its standard error."""
    if renderer == "man":
        command = ["man", "--warnings", "-l", page]
        environment = dict(os.environ, MANWIDTH=str(width), MANPAGER="cat", PAGER="cat")
    else:
        command = ["mandoc", "-W", "warning", "-T", "ascii", "-O", f"width={width}", page]
        environment = dict(os.environ)
    run = subprocess.run(command, capture_output=True, text=True, check=True, env=environment, timeout=60)
    # Overstrikes (a character, a backspace, the character) and SGR escapes.
    return re.sub(r".\x08|\x1b\[[0-9;]*m", "", run.stdout), run.stderr.strip()


def faults_at(renderer, page, width, texts):
    """What a reader at WIDTH columns would find wrong."""
    text, warnings = rendered(renderer, page, width)
    # The header and the footer spread their three parts over the width.
    lines = [line for line in text.splitlines() if line.strip()][1:-1]
    faults = [f"warned: {warnings}"] if warnings else []
    faults += [f"wider than the terminal: {line!r}" for line in lines if len(line) > width]
    faults += [f"stretched: {line!r}" for line in lines if STRETCHED.search(line.strip())]
    for text in texts:
        whole = re.compile(OPENING + re.escape(text) + CLOSING)
        if not any(whole.search(line) for line in lines):
            # The lines that hold its start show how it was broken.
            start = text.split(" ")[0]
            shown = [line.strip() for line in lines if start in line]
            faults.append(f"no line holds {text!r} whole; lines with {start!r}: {shown}")
    return [f"{renderer} at {width} columns: {fault}" for fault in faults]


def main():
    if len(sys.argv) < 4:
        print("usage: check_rendering.py RENDERER PAGE PROGRAM [ARGUMENT...]", file=sys.stderr)
        return 2
    renderer, page, *command = sys.argv[1:]
    texts = program_texts(command)
    faults = [fault for width in WIDTHS for fault in faults_at(renderer, page, width, texts)]
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{renderer}: no warning, nothing wider than the terminal or stretched, and each of the "
              f"{len(texts)} texts whole, at {WIDTHS.start} to {WIDTHS.stop - 1} columns")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

"""Breaks the program one change at a time and tells which breaks no test sees.

    tools/mutation-check [--jobs N] [FILE...]
    tools/mutation-check --list [FILE...]

FILE is a C++ source under src/ of the work tree that holds this script,
named by an absolute path or relative to the current folder; by default,
every regular C++ source of src/ (.cpp, .hpp and the like) that git does
not ignore. Anything else is refused before anything is copied.

It needs git, CMake, the test preset's compiler, and Debian's
/usr/bin/python3 with python3-clang. Each file is read by Clang's front
end (libclang) as the test preset builds it: the preset is configured
in the throwaway folder with CMAKE_EXPORT_COMPILE_COMMANDS, and a file is
read with the flags of its compile command (-D, -U, -I, -std and the
like), a header with those of the first unit that includes it (one of
src/ first; of the first unit when none does), and with the predefined
macros of that command's compiler where libclang can take them (all but
GCC's version, under which glibc's headers use what Clang lacks, and the
extended floating types', whose constants Clang may not read). A file
whose #if, #ifdef, #ifndef or #elif names a macro that libclang cannot
take so (GCC's version, a language feature's __cpp_ macro, one that the
compiler and libclang do not define alike) is refused, naming its line
and the macro, before anything is copied; so is a header whose
condition names a macro that the unit including it defines before the
#include, since the header is read alone. So the branches of #if that
the build compiles are the ones changed. Only
what it compiles is changed, exactly where the compiler sees each
operator, literal and condition; never a comment, a literal's text, a
directive, a block that the preprocessor skips, or code that a macro
wrote (the expansion of a macro, declarations included, and the
arguments of one).

The changes, each made alone:
  - a comparison (<, <=, >, >=, ==, !=) replaced by each of the others;
  - an operator swapped: + and -, * and /, % to /, && and ||, & and |,
    << and >>, += and -=, *= to /=, <<= and >>=; built in, or overloaded
    where the compiler takes the other operator for those operands (for
    an operator of a template on its parameters, the compiler is asked
    on the instantiations of the unit that compiles the file: of the
    file itself, or of the unit that includes a header);
  - the condition of `if`, `while`, `do ... while` or `for` negated;
  - a `!` dropped, a unary `-` dropped;
  - prefix or postfix `++` and `--` swapped;
  - the branches of `?:` swapped;
  - std::min and std::max swapped, std::floor and std::ceil swapped
    (functions of namespace std only);
  - a call of std::min or std::max (of each function that the list
    CALLS_REPLACED_BY_AN_ARGUMENT names) replaced by each of its
    arguments;
  - an integer constant moved by one either way, in its own base, width,
    digit separators and suffix, never below 0;
  - a floating constant moved by one either way where that changes its
    value, never below 0, with its suffix;
  - `true` and `false` swapped;
  - a statement of a block, or one after a label (`case`, `default`, a
    name), deleted: an expression, `break` or `continue` (never a
    declaration or a return); after a label, its `;` stays.

The check copies the work tree as it is (what git tracks and the
untracked files it does not ignore) into N throwaway copies (by default
one for every two cores), each configuring and building the test preset
as it is but with warnings not taken as errors (a changed line may leave
a variable unused, and the change must still be tried), with its share
of the cores. Each copy in turn takes the next change, rebuilds, runs
every test but the check's own (`--timeout 120`, two at a time) and
`tools/accuracy/check 400` (600 s), as CI does, and puts the file back.
Every program of the copies runs with an address space of at most 4 GiB.
All that it and the programs it runs write, libclang's temporary files
included, goes into one folder made in TMPDIR (or /tmp when TMPDIR is
unset or empty), removed however the check ends; Ctrl-C stops it within
a second or two.

Each change is "caught" when a test or the accuracy check fails or runs
past its time, as ctest's record of the run (--output-junit) and the
check's status 1 (results that differ) tell; "not built" when the compiler reports an error in
the changed file and the copy builds again once the file is put back;
"equivalent" when tools/mutation_check/equivalent_changes.toml lists it
(a change no input can tell from the program, with the reason); and a
"survivor" otherwise. A build that fails otherwise (an error elsewhere,
none at all, a full disk, the build killed, the unchanged copy no longer
building), a ctest run that fails with no test failed in its record, or
an accuracy check that could not check (its status 2) ends the check
with status 2, naming the change.

An entry of the list is keyed by its `file`, the function that holds the
change (`in`, as --list names it: the qualified name, with parameters,
qualifiers and template arguments only where functions of the file share
that name, so that a name is one function), and the text of the changed
lines before (`line`) and after (`changed`, empty for a deletion), each
line stripped of its blanks and joined by one. An entry is wrong when it
names a file that is no C++ source of src/, is listed twice, matches no
change or more than one, or names a change that the tests catch or that
does not build; the list must hold nothing but [[change]] tables with
those keys and `reason`.

Exit status: 0 when every change was caught, not built or listed, and no
entry for the files tried (nor for a file that is not there) is wrong; 1
when a change survived or an entry is wrong, each named at the end; 2
when the check cannot run (a refused file or list, a program missing, a
TMPDIR that is missing, where nothing can be made, or inside the work
tree, a test preset that does not configure, a source that libclang
cannot compile with the build's flags, an unchanged copy that fails its
checks, a build or test run that fails for a cause other than the
change, as above), told in one line (with the tail of a log where one
tells more); 130 when interrupted by SIGINT, SIGTERM or SIGHUP at any
moment once Python runs its first line, whatever was running, with one
line and no traceback. When the reader of its output goes away, it ends
quietly, of SIGPIPE, as the commands of a pipeline do.

With --list it builds nothing (it configures the test preset for its
compile commands): it prints each change as
`FILE:LINE (in NAME): THE CHANGED LINE` (or `(line deleted)`), marked
"(equivalent)" when listed, and exits 1 when an entry is wrong as far as
that can be told without building.
"""
import argparse
import bisect
import collections
import dataclasses
import os
import pathlib
import queue
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tomllib
import xml.etree.ElementTree

try:
    from clang import cindex
except ImportError:  # said when a source is to be read, in one line
    cindex = None

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
EQUIVALENTS_FILE = ROOT / "tools" / "mutation_check" / "equivalent_changes.toml"
PROGRAM = "tools/mutation-check"
TEST_TIMEOUT = 120
# tools/accuracy/check's status for results that differ from the exact
# ones; 2 is its own failure.
ACCURACY_DIFFERS = 1
ACCURACY_TIMEOUT = 600
TESTS_AT_ONCE = 2
# The tests of the check and of its list of equivalent changes, which
# test the sources as they are: a changed line leaves its entry unmatched.
OWN_TESTS = r"^MutationCheck\."
# Each program's address space, inherited from the check: a change that
# makes the program store values without end fails at this size rather
# than fill the machine's memory while other copies are at work. No test
# of the unchanged program needs a tenth of it.
MEMORY_PER_PROGRAM = 4 * 2**30
EXIT_SURVIVOR, EXIT_CANNOT_RUN, EXIT_INTERRUPTED = 1, 2, 130


class Refused(Exception):
    """What the check was given cannot be run; the message says why."""


class Interrupted(Exception):
    """Ctrl-C, or a signal that asks the check to end."""


# Reading C++ as the compiler does
#
# Each source is compiled on its own by Clang's front end, through libclang.
# Only what it compiled is changed: a comment, a literal's inside, a
# directive or a block that the preprocessor skips holds no expression.
# Where the tree says an operator, a literal or a condition is, the
# file's own tokens tell the exact bytes that spell it, so a change lies
# on them whatever the blanks, line breaks or macros around it; where the
# tokens do not agree with the tree (an implicit call, code that a macro
# wrote), nothing is changed.

# The language of a file that no compile command names (a test's own
# source); the build's files are read as its compile commands say.
COMPILER_ARGUMENTS = ["-x", "c++", "-std=c++20"]
CLANG_ERROR = 3  # the severity of an error, in libclang's diagnostics

COMPARISON_OPERATORS = ["<", "<=", ">", ">=", "==", "!="]
SWAPPED_OPERATORS = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["/"], "&&": ["||"], "||": ["&&"],
                     "+=": ["-="], "-=": ["+="], "*=": ["/="], ">>=": ["<<="], "<<=": [">>="], "|": ["&"],
                     "&": ["|"], "<<": [">>"], ">>": ["<<"]}
SWAPPED_FUNCTIONS = {"min": "max", "max": "min", "floor": "ceil", "ceil": "floor"}
# The functions, by their namespaces and name, whose calls are replaced by
# each of their arguments: a bound that is never reached, or always is,
# shows as a call that changes nothing.
CALLS_REPLACED_BY_AN_ARGUMENT = ("std::min", "std::max")
FLOATING_LITERAL = re.compile(r"(?P<number>(?:[0-9][0-9']*\.?[0-9']*|\.[0-9][0-9']*)(?:[eE][+-]?[0-9][0-9']*)?)"
                              r"(?P<suffix>[fFlL]?)")
INTEGER_LITERAL = re.compile(r"(?P<base>0[xX]|0[bB]|0(?=[0-7']))?(?P<digits>[0-9a-fA-F']+?)"
                             r"(?P<suffix>[uU](?:ll|LL|l|L|z|Z)?|(?:ll|LL|l|L|z|Z)[uU]?)?")
RADIX = {None: 10, "0x": 16, "0X": 16, "0b": 2, "0B": 2, "0": 8}


@dataclasses.dataclass(frozen=True)
class Edit:
    """Bytes `start` to `end` of a file replaced by `replacement`."""
    start: int
    end: int
    replacement: bytes


@dataclasses.dataclass(frozen=True)
class Change:
    """One change of the source `name`: the bytes `start` to `end`, whole
    lines from line `number` on, replaced by `replacement`. `original`
    and `changed` are those lines' texts, each stripped of the blanks
    around it and joined by a blank ("" when they are deleted), as the
    list keys them; `function` names what holds the change, and
    `shared_name` is its name before it was made unique, where it had to
    be."""
    name: str
    number: int
    original: str
    changed: str
    function: str
    start: int = 0
    end: int = 0
    replacement: bytes = b""
    shared_name: str = ""

    def applied_to(self, source):
        return source[:self.start] + self.replacement + source[self.end:]

    def described(self):
        within = f" (in {self.function})" if self.function else ""
        return f"{self.name}:{self.number}{within}: {self.changed or '(line deleted)'}"


UTF8_BYTE_ORDER_MARK = b"\xef\xbb\xbf"


class Lines:
    """Where each line of a source starts and ends, in bytes, with line
    breaks as the compiler takes them: LF, CR LF or CR, and nothing else
    (no form feed, no Unicode line separator)."""

    def __init__(self, source):
        self.source = source
        self.starts, self.ends = [], []
        # A byte-order mark is no part of the first line, and stays.
        first = len(UTF8_BYTE_ORDER_MARK) if source.startswith(UTF8_BYTE_ORDER_MARK) else 0
        for match in re.finditer(rb"([^\r\n]*)(\r\n|\r|\n|$)", source[first:]):
            if match.start() == len(source) - first and self.starts:
                break
            self.starts.append(first + match.start(1))
            self.ends.append(first + match.end(1))

    def index_of(self, offset):
        return max(0, bisect.bisect_right(self.starts, offset) - 1)

    def text(self, first=0, last=-1):
        """Lines `first` to `last` (indexes), each stripped, joined by a blank."""
        piece = self.source[self.starts[first]:self.ends[last]]
        return b" ".join(line.strip() for line in re.split(rb"\r\n|\r|\n", piece)).strip().decode("utf-8")


@dataclasses.dataclass(frozen=True)
class SourceToken:
    start: int
    end: int
    spelling: str


class Tokens:
    """The source's tokens of code, comments left out, in order."""

    def __init__(self, unit):
        comment = cindex.TokenKind.COMMENT
        self.tokens = [SourceToken(token.extent.start.offset, token.extent.end.offset, token.spelling)
                       for token in unit.get_tokens(extent=unit.cursor.extent) if token.kind != comment]
        self.starts = [token.start for token in self.tokens]

    def within(self, start, end):
        """The tokens that lie wholly between the offsets `start` and `end`."""
        first = bisect.bisect_left(self.starts, start)
        found = []
        for token in self.tokens[first:]:
            if token.end > end:
                break
            found.append(token)
        return found

    def after(self, offset):
        index = bisect.bisect_left(self.starts, offset)
        return self.tokens[index] if index < len(self.tokens) else None


def span(cursor):
    return cursor.extent.start.offset, cursor.extent.end.offset


def tokens_of(cursor, tokens):
    return tokens.within(*span(cursor))


def replaced_token(token, replacement):
    return [Edit(token.start, token.end, replacement.encode())]


def binary_operator(cursor, tokens):
    """The operator token of a binary operation, built in or overloaded:
    the one token between its two operands, and for an overloaded one
    also the token that the call names."""
    children = list(cursor.get_children())
    callee = None
    if cursor.kind == cindex.CursorKind.CALL_EXPR:
        if not re.fullmatch(r"operator\W+", cursor.spelling):
            return None
        named = [child for child in children
                 if child.spelling == cursor.spelling and len(tokens_of(child, tokens)) == 1]
        if len(named) != 1:
            return None
        callee = named[0]
        children = [child for child in children if child != callee]
    if len(children) != 2:
        return None
    between = tokens.within(children[0].extent.end.offset, children[1].extent.start.offset)
    if len(between) != 1 or (callee is not None and tokens_of(callee, tokens)[0] != between[0]):
        return None
    return between[0]


def operator_changes(token):
    if token.spelling in COMPARISON_OPERATORS:
        others = [other for other in COMPARISON_OPERATORS if other != token.spelling]
    else:
        others = SWAPPED_OPERATORS.get(token.spelling, [])
    return [replaced_token(token, other) for other in others]


def unary_changes(cursor, tokens):
    """`!` or a unary `-` dropped; prefix or postfix `++` and `--` swapped."""
    children = list(cursor.get_children())
    spelled = tokens_of(cursor, tokens)
    if len(children) != 1 or len(spelled) < 2:
        return []
    operand_start, operand_end = span(children[0])
    first, last = spelled[0], spelled[-1]
    swapped = {"++": "--", "--": "++"}
    if first.end <= operand_start and first.spelling in ("!", "-"):
        return [replaced_token(first, "")]
    if first.end <= operand_start and first.spelling in swapped:
        return [replaced_token(first, swapped[first.spelling])]
    if last.start >= operand_end and last.spelling in swapped:
        return [replaced_token(last, swapped[last.spelling])]
    return []


def moved_literal(spelling, step):
    """An integer literal moved by `step`, in its own base, digit
    separators and suffix; None below zero or for what is no integer."""
    match = INTEGER_LITERAL.fullmatch(spelling)
    if match is None:
        return None
    base, digits, suffix = match.group("base"), match.group("digits"), match.group("suffix") or ""
    plain = digits.replace("'", "")
    try:
        value = int(plain, RADIX[base]) + step
    except ValueError:
        return None
    if value < 0:
        return None
    written = {10: str, 16: lambda number: format(number, "x"), 2: lambda number: format(number, "b"),
               8: lambda number: format(number, "o")}[RADIX[base]](value)
    if base is not None and base != "0":  # keep a hexadecimal's or binary's width
        written = written.zfill(len(plain))
    if any(character in "ABCDEF" for character in plain):
        written = written.upper()
    if "'" in digits:  # grouped as the constant's last group is
        group = len(digits) - digits.rindex("'") - 1
        groups = []
        while len(written) > group:
            groups.insert(0, written[-group:])
            written = written[:-group]
        written = "'".join([written] + groups) if written else "'".join(groups)
    return (base or "") + written + suffix


def moved_floating(spelling, step):
    """A decimal floating constant moved by `step`, with its suffix; None
    below zero, where the step is lost in its precision, or for a
    hexadecimal one."""
    match = FLOATING_LITERAL.fullmatch(spelling)
    if match is None:
        return None
    value = float(match.group("number").replace("'", ""))
    moved = value + step
    if moved < 0 or moved == value:
        return None
    return repr(moved) + match.group("suffix")


def literal_changes(cursor, tokens):
    spelled = tokens_of(cursor, tokens)
    if len(spelled) != 1:
        return []
    token = spelled[0]
    if cursor.kind == cindex.CursorKind.CXX_BOOL_LITERAL_EXPR:
        swapped = {"true": "false", "false": "true"}.get(token.spelling)
        return [replaced_token(token, swapped)] if swapped else []
    mover = moved_floating if cursor.kind == cindex.CursorKind.FLOATING_LITERAL else moved_literal
    moved = (mover(token.spelling, step) for step in (1, -1))
    return [replaced_token(token, spelling) for spelling in moved if spelling is not None]


def branches_swapped(cursor, tokens, source):
    children = list(cursor.get_children())
    if len(children) != 3:  # `a ?: b`, a GNU form, has two
        return []
    condition, when_true, when_false = (span(child) for child in children)
    question = tokens.within(condition[1], when_true[0])
    colon = tokens.within(when_true[1], when_false[0])
    if [token.spelling for token in question + colon] != ["?", ":"]:
        return []
    return [[Edit(*when_true, source[when_false[0]:when_false[1]]),
             Edit(*when_false, source[when_true[0]:when_true[1]])]]


def in_namespace_std(declaration):
    """Whether `declaration` is a function of namespace std (or of a
    namespace inside it, as libc++'s std::__1), not a member of a class."""
    parent = declaration.semantic_parent
    names = []
    while parent is not None and parent.kind == cindex.CursorKind.NAMESPACE:
        names.append(parent.spelling)
        parent = parent.semantic_parent
    return parent is not None and parent.kind == cindex.CursorKind.TRANSLATION_UNIT and names[-1:] == ["std"]


def function_swapped(cursor, tokens):
    """std::min and std::max swapped, and std::floor and std::ceil."""
    swapped = SWAPPED_FUNCTIONS.get(cursor.spelling)
    if swapped is None:
        return []
    spelled = tokens_of(cursor, tokens)
    named = [token for token in spelled if token.spelling == cursor.spelling]
    if not named:
        return []
    # Written std::NAME, it is std's: the C library's ::floor that <cmath>
    # brings into std by a using-declaration included. Written NAME alone,
    # it is std's when the compiler finds it there (after `using std::min;`).
    written_in_std = [token.spelling for token in spelled[:2]] == ["std", "::"]
    referenced = cursor.referenced if cursor.kind == cindex.CursorKind.DECL_REF_EXPR else None
    found_in_std = referenced is not None and referenced.kind in FUNCTION_KINDS and in_namespace_std(referenced)
    return [replaced_token(named[-1], swapped)] if written_in_std or found_in_std else []


def function_name(declaration):
    """A function's name with its namespaces ("std::min"), those that a
    library reserves for itself (libc++'s std::__1) left out; None for a
    member of a class."""
    names = [declaration.spelling]
    parent = declaration.semantic_parent
    while parent is not None and parent.kind == cindex.CursorKind.NAMESPACE:
        if not parent.spelling.startswith("__"):
            names.insert(0, parent.spelling)
        parent = parent.semantic_parent
    if parent is None or parent.kind != cindex.CursorKind.TRANSLATION_UNIT:
        return None
    return "::".join(names)


def call_replaced_by_its_arguments(cursor, tokens, source):
    """A call of a function that CALLS_REPLACED_BY_AN_ARGUMENT names
    replaced by each argument that is written out."""
    referenced = cursor.referenced
    if referenced is None or referenced.kind not in FUNCTION_KINDS or \
            function_name(referenced) not in CALLS_REPLACED_BY_AN_ARGUMENT:
        return []
    spelled = tokens_of(cursor, tokens)
    if not spelled or spelled[-1].spelling != ")":
        return []
    written = [argument for argument in cursor.get_arguments() if tokens_of(argument, tokens)]
    if len(written) < 2:
        return []
    return [[Edit(*span(cursor), source[slice(*span(argument))])] for argument in written]


def condition_negated(cursor, tokens):
    """The condition of an `if`, `while`, `do ... while` or `for` within
    `!( )`; none where the condition declares a variable."""
    spelled = tokens_of(cursor, tokens)
    kind = cindex.CursorKind
    if cursor.kind == kind.DO_STMT:
        children = list(cursor.get_children())
        if not children:
            return []
        body_end = children[0].extent.end.offset
        spelled = [token for token in spelled if token.start >= body_end]
        opening = 1
        if [token.spelling for token in spelled[:2]] != ["while", "("]:
            return []
    else:
        opening = 2 if len(spelled) > 1 and spelled[1].spelling == "constexpr" else 1
    if len(spelled) <= opening or spelled[opening].spelling != "(":
        return []
    depth, semicolons, closing = 0, [], None
    for index in range(opening, len(spelled)):
        text = spelled[index].spelling
        depth += 1 if text in "([{" else -1 if text in ")]}" else 0
        if depth == 1 and text == ";":
            semicolons.append(index)
        if depth == 0:
            closing = index
            break
    if closing is None:
        return []
    if cursor.kind == kind.FOR_STMT:
        if len(semicolons) != 2:
            return []
        inside = spelled[semicolons[0] + 1:semicolons[1]]
    else:
        inside = spelled[(semicolons[-1] if semicolons else opening) + 1:closing]
    if not inside:
        return []
    start, end = inside[0].start, inside[-1].end
    declares = any(child.kind == kind.VAR_DECL and start <= child.extent.start.offset < end
                   for child in cursor.get_children())
    if declares:
        return []
    return [[Edit(start, start, b"!("), Edit(end, end, b")")]]


def statement_deleted(cursor, tokens, labelled=False):
    """A statement of a block deleted with its `;`: an expression, or a
    `break` or `continue`; never a declaration or a `return`. A labelled
    one keeps its `;`, since a label needs a statement after it."""
    deletable = cursor.kind.is_expression() or \
        cursor.kind in (cindex.CursorKind.BREAK_STMT, cindex.CursorKind.CONTINUE_STMT)
    start, end = span(cursor)
    semicolon = tokens.after(end)
    if not deletable or semicolon is None or semicolon.spelling != ";":
        return []
    return [[Edit(start, semicolon.start if labelled else semicolon.end, b"")]]


# What may hold a change, by which the list names it: the innermost
# function; outside every function, the variable or member (a table that
# a lambda builds, a default member initialiser); else the class or the
# namespace. A lambda holds nothing: its changes are its function's.
# Filled from libclang's cursor kinds once it is loaded.
FUNCTION_KINDS = set()
VARIABLE_KINDS = set()
SCOPE_KINDS = set()
CLASS_KINDS = set()
HOLDER_KINDS = set()


def load_libclang():
    global FUNCTION_KINDS, VARIABLE_KINDS, SCOPE_KINDS, CLASS_KINDS, HOLDER_KINDS
    if cindex is None:
        raise Refused("cannot read C++ without libclang's Python module (Debian's python3-clang)")
    kind = cindex.CursorKind
    FUNCTION_KINDS = {kind.FUNCTION_DECL, kind.CXX_METHOD, kind.CONSTRUCTOR, kind.DESTRUCTOR,
                      kind.CONVERSION_FUNCTION, kind.FUNCTION_TEMPLATE}
    VARIABLE_KINDS = {kind.VAR_DECL, kind.FIELD_DECL, kind.ENUM_CONSTANT_DECL}
    CLASS_KINDS = {kind.CLASS_DECL, kind.STRUCT_DECL, kind.UNION_DECL, kind.CLASS_TEMPLATE,
                   kind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION, kind.ENUM_DECL}
    SCOPE_KINDS = CLASS_KINDS | {kind.NAMESPACE}
    HOLDER_KINDS = FUNCTION_KINDS | VARIABLE_KINDS | SCOPE_KINDS
    try:
        return cindex.Index.create()
    except cindex.LibclangError as error:
        raise Refused(f"cannot load libclang (Debian's python3-clang brings it): {error}") from error


def outside_functions(stack):
    """The cursors of `stack` up to the first function or lambda: a
    variable within one is no holder."""
    for index, cursor in enumerate(stack):
        if cursor.kind in FUNCTION_KINDS or cursor.kind == cindex.CursorKind.LAMBDA_EXPR:
            return stack[:index]
    return stack


def holder_of(stack):
    """The innermost function of `stack`; else its innermost variable or
    member; else its innermost class or namespace."""
    for kinds, cursors in ((FUNCTION_KINDS, stack), (VARIABLE_KINDS, outside_functions(stack)),
                           (SCOPE_KINDS, stack)):
        for cursor in reversed(cursors):
            if cursor.kind in kinds:
                return cursor
    return None


def name_in_scope(cursor, unique):
    """The name of a function, variable or class, as its scope knows it:
    with its parameters, qualifiers and template arguments when `unique`."""
    if cursor.kind in FUNCTION_KINDS and unique:
        name = cursor.displayname
        if cursor.kind != cindex.CursorKind.FUNCTION_DECL and cursor.is_const_method():
            name += " const"
        qualifier = cursor.type.get_ref_qualifier()
        name += {cindex.RefQualifierKind.LVALUE: " &", cindex.RefQualifierKind.RVALUE: " &&"}.get(qualifier, "")
        return name
    if cursor.kind == cindex.CursorKind.NAMESPACE and not cursor.spelling:
        return "(anonymous namespace)" if unique else ""
    if cursor.kind in CLASS_KINDS and unique:
        return cursor.displayname or "(unnamed)"
    return cursor.spelling


def qualified_name(cursor, unique):
    """The name with its namespaces and classes (unnamed ones left out
    unless `unique`); an operator as C++ writes it: `operator+=`."""
    parts = []
    while cursor is not None and cursor.kind != cindex.CursorKind.TRANSLATION_UNIT:
        if cursor.kind in HOLDER_KINDS:
            part = name_in_scope(cursor, unique)
            if part:
                parts.append(part)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def unique_names(holders):
    """A name for each holder (keyed by its USR): its qualified name where
    no other holder of the file has it; else with its parameters,
    qualifiers, template arguments and unnamed namespaces; else with its
    USR too. Also each one's shared qualified name, where it was shared."""
    short = {usr: qualified_name(cursor, False) for usr, cursor in holders.items()}
    full = {usr: qualified_name(cursor, True) for usr, cursor in holders.items()}
    short_count, full_count = collections.Counter(short.values()), collections.Counter(full.values())
    names, shared = {}, {}
    for usr in holders:
        if short_count[short[usr]] == 1:
            names[usr] = short[usr]
        elif full_count[full[usr]] == 1:
            names[usr], shared[usr] = full[usr], short[usr]
        else:
            names[usr], shared[usr] = f"{full[usr]} [{usr}]", short[usr]
    return names, shared


def compiled(path, index, arguments=COMPILER_ARGUMENTS):
    """The file at `path` compiled with `arguments`, macro expansions
    recorded; refused when it does not compile, since its changes could
    not be told."""
    try:
        unit = index.parse(str(path), args=arguments,
                           options=cindex.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
    except cindex.TranslationUnitLoadError as error:
        raise Refused(f"{path}: libclang cannot read it: {error}") from error
    errors = [diagnostic for diagnostic in unit.diagnostics if diagnostic.severity >= CLANG_ERROR]
    if errors:
        raise Refused(f"{path}: does not compile as the test build reads it: {errors[0]}")
    return unit


class MacroExpansions:
    """Where the file's macros are expanded: what lies within one, the
    macro wrote, or took as an argument. libclang places what a macro
    wrote at the macro's name, and an operand written out in the file
    (`EXIT_SUCCESS`, a branch of `?:`) is the file's own."""

    def __init__(self, unit, main_file):
        self.spans = [span(cursor) for cursor in unit.cursor.get_children()
                      if cursor.kind == cindex.CursorKind.MACRO_INSTANTIATION and
                      cursor.location.file is not None and cursor.location.file.name == main_file]

    def hold(self, start, end):
        """Whether the code at bytes `start` to `end` lies within an
        expansion, so that a macro wrote it."""
        return any(first <= start and end <= last for first, last in self.spans)


# A change found, before it is made one of whole lines: its edits, what
# holds it, and whether only the compiler can tell that it builds (an
# overloaded operator, which the type may not have).
@dataclasses.dataclass(frozen=True)
class Found:
    edits: list
    holder: object
    needs_trial: bool = False


def edits_in(unit, path, source):
    """Every change of the file, as Found; and every holder of the file by
    its USR."""
    tokens = Tokens(unit)
    kind = cindex.CursorKind
    found, holders = [], {}
    operator_tokens = set()
    main_file = str(path)
    macros = MacroExpansions(unit, main_file)

    def add(cursor_edits, stack, needs_trial=False):
        holder = holder_of(stack)
        for edits in cursor_edits:
            found.append(Found(edits, holder, needs_trial))

    def visit(cursor, stack):
        for child in cursor.get_children():
            location = child.extent.start
            if location.file is None or location.file.name != main_file:
                continue
            if child.kind in HOLDER_KINDS:
                usr = child.get_usr()
                if usr and not (child.kind in VARIABLE_KINDS and outside_functions(stack) != stack):
                    holders.setdefault(usr, child)
            inner = stack + [child]
            if not macros.hold(*span(child)):
                add_changes_of(child, cursor, inner)
            visit(child, inner)

    def add_changes_of(child, parent, inner):
        if child.kind in (kind.BINARY_OPERATOR, kind.COMPOUND_ASSIGNMENT_OPERATOR, kind.CALL_EXPR):
            token = binary_operator(child, tokens)
            if token is not None and token not in operator_tokens:
                operator_tokens.add(token)
                # An overloaded operator, or one of a template whose operands
                # are of its parameters, may have no other for those operands.
                dependent = child.type.kind == cindex.TypeKind.DEPENDENT
                add(operator_changes(token), inner, child.kind == kind.CALL_EXPR or dependent)
        if child.kind == kind.CALL_EXPR:
            add(call_replaced_by_its_arguments(child, tokens, source), inner)
        if child.kind == kind.UNARY_OPERATOR:
            add(unary_changes(child, tokens), inner)
        elif child.kind in (kind.INTEGER_LITERAL, kind.FLOATING_LITERAL, kind.CXX_BOOL_LITERAL_EXPR):
            add(literal_changes(child, tokens), inner)
        elif child.kind == kind.CONDITIONAL_OPERATOR:
            add(branches_swapped(child, tokens, source), inner)
        elif child.kind in (kind.DECL_REF_EXPR, kind.OVERLOADED_DECL_REF):
            add(function_swapped(child, tokens), inner)
        elif child.kind in (kind.IF_STMT, kind.WHILE_STMT, kind.DO_STMT, kind.FOR_STMT):
            add(condition_negated(child, tokens), inner)
        if parent.kind == kind.COMPOUND_STMT:
            add(statement_deleted(child, tokens), inner)
        elif parent.kind in (kind.CASE_STMT, kind.DEFAULT_STMT, kind.LABEL_STMT):
            # A case's value is followed by its `:`, so only the statement goes.
            add(statement_deleted(child, tokens, labelled=True), inner)

    visit(unit.cursor, [])
    return found, holders, tokens


class Trials:
    """The file compiled again with a change, within `unit` (the file
    itself, or the unit that includes it and so instantiates its
    templates), to ask whether the compiler takes it; the first
    compilation keeps what the includes bring."""

    def __init__(self, path, source, index, arguments, unit=None):
        self.path, self.source, self.index, self.arguments = str(path), source, index, arguments
        self.unit_path = str(unit or path)
        self.unit = None

    def compiles(self, changed):
        text = changed.decode("utf-8")
        if self.unit is None:
            self.unit = self.index.parse(self.unit_path, args=self.arguments, unsaved_files=[(self.path, text)],
                                         options=cindex.TranslationUnit.PARSE_PRECOMPILED_PREAMBLE)
        else:
            self.unit.reparse(unsaved_files=[(self.path, text)])
        return not any(diagnostic.severity >= CLANG_ERROR for diagnostic in self.unit.diagnostics)


def change_of(name, edits, lines, tokens, function, shared):
    """The Change that `edits` make, on whole lines; a deletion that leaves
    its lines without code deletes them, line breaks and all."""
    source = lines.source
    edits = sorted(edits, key=lambda edit: edit.start)
    first = lines.index_of(edits[0].start)
    last = lines.index_of(max(edits[-1].end - 1, edits[-1].start))
    start, end = lines.starts[first], lines.ends[last]
    replacement, at = b"", start
    for edit in edits:
        replacement += source[at:edit.start] + edit.replacement
        at = edit.end
    replacement += source[at:end]
    deleted = all(edit.replacement == b"" for edit in edits)
    left = [token for token in tokens.within(start, end)
            if not any(edit.start <= token.start < edit.end for edit in edits)]
    original = lines.text(first, last)
    if deleted and not left:
        following = lines.starts[last + 1] if last + 1 < len(lines.starts) else len(source)
        return Change(name, first + 1, original, "", function, start, following, b"", shared)
    changed = Lines(replacement).text()
    return Change(name, first + 1, original, changed, function, start, end, replacement, shared)


def changes_in(name, source, path, index=None, arguments=COMPILER_ARGUMENTS, including_unit=None):
    """Every change of the source `name`, whose bytes are `source` and
    which the compiler reads at `path` with `arguments` (within
    `including_unit`, when a change is tried), each once, in the order
    of the file."""
    index = index or load_libclang()
    unit = compiled(path, index, arguments)
    found, holders, tokens = edits_in(unit, path, source)
    names, shared = unique_names(holders)
    lines = Lines(source)
    trials = Trials(path, source, index, arguments, including_unit)
    changes = {}
    for each in found:
        usr = each.holder.get_usr() if each.holder is not None else ""
        change = change_of(name, each.edits, lines, tokens, names.get(usr, ""), shared.get(usr, ""))
        key = (change.start, change.end, change.replacement)
        if change.applied_to(source) == source or key in changes:
            continue
        if each.needs_trial and not trials.compiles(change.applied_to(source)):
            continue
        first_edit = min(edit.start for edit in each.edits)
        changes[key] = (change.number, first_edit, change)
    return [change for _, _, change in sorted(changes.values(), key=lambda item: item[:2])]


# The build's own view of each file
#
# The copies configure the test preset as CONFIGURE does; so does the
# check once, in its throwaway folder, for the compile commands that tell
# how each file is read.

CONFIGURE = ["cmake", "--preset", "test", "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"]
# The options of a compile command that tell what the preprocessor and
# the front end see, and those of them whose value is a path.
READER_OPTIONS = ("-D", "-U", "-I", "-isystem", "-iquote", "-idirafter", "-include", "-std=")
PATH_OPTIONS = {"-I", "-isystem", "-iquote", "-idirafter", "-include"}
# Macros of GCC's that libclang cannot take, which tell what the compiler
# itself can do: under GCC's version, glibc's headers use attributes that
# Clang does not know, and the library's headers use GCC's types and
# language features under their macros; the extended floating types'
# values carry suffixes (GCC 14's BF16) that Clang does not read. libclang
# keeps its own. Clang's names for itself go when the build's compiler is
# not Clang.
KEPT_COMPILER_MACROS = {"__GNUC__", "__GNUC_MINOR__", "__GNUC_PATCHLEVEL__", "__VERSION__"}
KEPT_COMPILER_MACRO_PREFIXES = ("__cpp_", "__SIZEOF_FLOAT", "__GCC_DESTRUCTIVE_", "__GCC_CONSTRUCTIVE_", "__BFLT16_",
                                "__FLT16_", "__FLT32", "__FLT64", "__FLT128_", "__DEC")
CLANG_NAMES = ("__clang__", "__clang_major__", "__clang_minor__", "__clang_patchlevel__", "__clang_version__")
PREDEFINED_MACRO = re.compile(r"#define (?P<name>\w+)(?P<parameters>\([^)]*\))?(?: (?P<value>.*))?")


def configure_for_compile_commands(folder):
    """The test preset configured from the work tree into `folder`, with
    its compile commands; the work tree is only read."""
    environment = dict(os.environ, **{COPY_VARIABLE: str(folder)})
    log_name = folder.parent / f"{folder.name}.log"
    with log_name.open("w") as log:
        command = CONFIGURE + ["-B", str(folder), "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
        if not run_program(command, folder, ROOT, environment, output=log):
            raise Refused(f"the test preset does not configure:\n{tail_of(log_name)}")
    return folder


def option_and_value(arguments, index):
    """The reader option at `index` of a compile command, its value, and
    how many arguments they take; None for any other option."""
    argument = arguments[index]
    for option in READER_OPTIONS:
        if argument == option and index + 1 < len(arguments):
            return option, arguments[index + 1], 2
        if argument.startswith(option) and len(argument) > len(option):
            return option, argument[len(option):], 1
    return None


class BuildFlags:
    """How the build compiles each of its units, from the compile commands
    in `folder`, as libclang's arguments."""

    def __init__(self, folder, index):
        try:
            database = cindex.CompilationDatabase.fromDirectory(str(folder))
        except cindex.CompilationDatabaseError as error:
            raise Refused(f"cannot read the test preset's compile commands in {folder}") from error
        self.index = index
        self.commands = {}
        for command in database.getAllCompileCommands() or []:
            unit = (pathlib.Path(command.directory) / command.filename).resolve()
            self.commands.setdefault(unit, (list(command.arguments), pathlib.Path(command.directory)))
        if not self.commands:
            raise Refused("the test preset compiles no C++ source, by its compile commands")
        self.included = {}
        self.predefined = {}
        self.unreadable = {}
        self.asked = {}

    def arguments_for(self, path):
        """The arguments that read the file at `path` as the build does:
        its own unit's; for a header, the first unit's that includes it,
        one of src/ first; else the first unit's."""
        return self.reader_arguments(self.unit_for(path))

    def unit_for(self, path):
        path = path.resolve()
        if path in self.commands:
            return path
        units = sorted(self.commands, key=lambda unit: (not unit.is_relative_to(ROOT / "src"), str(unit)))
        for unit in units:
            if path in self.included_by(unit):
                return unit
        return units[0]

    def including_unit(self, path):
        """The unit that compiles the file at `path`, itself or one that
        includes it; None when there is none."""
        unit = self.unit_for(path)
        return unit if unit == path.resolve() or path.resolve() in self.included_by(unit) else None

    def included_by(self, unit):
        """The files that `unit` includes, each with the macros that the
        unit's own file defines before it is first included."""
        if unit not in self.included:
            compiled_unit = compiled(unit, self.index, self.reader_arguments(unit))
            definitions = [(cursor.extent.start.offset, cursor.spelling)
                           for cursor in compiled_unit.cursor.get_children()
                           if cursor.kind == cindex.CursorKind.MACRO_DEFINITION and
                           cursor.location.file is not None and cursor.location.file.name == str(unit)]
            included, directive = {}, 0
            for inclusion in compiled_unit.get_includes():
                if inclusion.depth == 1:
                    directive = inclusion.location.offset
                included.setdefault(pathlib.Path(inclusion.include.name).resolve(),
                                    {name for offset, name in definitions if offset < directive})
            self.included[unit] = included
        return self.included[unit]

    def defined_before(self, path):
        """The macros that the unit including the header at `path` defines
        before it, which a reading of the header alone does not see."""
        unit = self.including_unit(path)
        if unit is None or unit == path.resolve():
            return set()
        return self.included_by(unit)[path.resolve()]

    def reader_arguments(self, unit):
        arguments, directory = self.commands[unit]
        kept, index = [], 1
        while index < len(arguments):
            found = option_and_value(arguments, index)
            if found is None:
                index += 1
                continue
            option, value, taken = found
            if option in PATH_OPTIONS:
                value = str(directory / value)
            kept += [option, value] if option != "-std=" else [option + value]
            index += taken
        return ["-x", "c++"] + self.compiler_macros(unit) + kept

    def compiler_macros(self, unit):
        """The predefined macros of the unit's compiler, with its options,
        as -D and -U options that libclang takes."""
        arguments, directory = self.commands[unit]
        asked = [arguments[0]] + [argument for argument in arguments[1:]
                                  if argument.startswith(("-std=", "-f", "-m", "-O"))]
        key = tuple(asked)
        self.asked[unit] = key
        if key not in self.predefined:
            try:
                said = subprocess.run(asked + ["-dM", "-E", "-x", "c++", os.devnull], cwd=directory,
                                      capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)
            except (OSError, subprocess.TimeoutExpired) as error:
                raise Refused(f"cannot ask {arguments[0]} for its predefined macros: {error}") from error
            if said.returncode != 0:
                raise Refused(f"cannot ask {arguments[0]} for its predefined macros: {said.stderr.strip()}")
            options, names, kept = [], set(), set()
            for line in said.stdout.splitlines():
                macro = PREDEFINED_MACRO.fullmatch(line)
                if macro is None:
                    continue
                if macro.group("name") in KEPT_COMPILER_MACROS or \
                        macro.group("name").startswith(KEPT_COMPILER_MACRO_PREFIXES):
                    kept.add(macro.group("name"))
                    continue
                names.add(macro.group("name"))
                options.append(f"-D{macro.group('name')}{macro.group('parameters') or ''}={macro.group('value') or ''}")
            undefined = set() if "__clang__" in names else set(CLANG_NAMES)
            options += [f"-U{name}" for name in sorted(undefined)]
            options += ["-Wno-macro-redefined", "-Wno-builtin-macro-redefined"]
            clangs_own = self.libclang_macros(options) - names - undefined
            self.predefined[key] = options
            self.unreadable[key] = (kept | clangs_own, arguments[0])
        return self.predefined[key]

    def libclang_macros(self, options):
        """The names that libclang's own preprocessor defines, given
        `options` (a name that an option undefines among them)."""
        unit = self.index.parse("probe.cpp", args=["-x", "c++"] + options, unsaved_files=[("probe.cpp", "")],
                                options=cindex.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
        return {cursor.spelling for cursor in unit.cursor.get_children()
                if cursor.kind == cindex.CursorKind.MACRO_DEFINITION and cursor.location.file is None}

    def unreadable_macros(self, path):
        """The macros whose value libclang cannot take from the compiler
        that builds the file at `path`, and that compiler: the ones it is
        not given (GCC's version, the language features) and the ones of
        its own that the compiler lacks."""
        unit = self.unit_for(path)
        self.compiler_macros(unit)
        return self.unreadable[self.asked[unit]]


CONDITION_DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(?:if|ifdef|ifndef|elif|elifdef|elifndef)\b(?P<condition>.*)")
# A language feature's macro: libclang has its own for those it knows,
# and a condition on one that neither compiler has may be on g++'s next.
FEATURE_MACRO_PREFIX = "__cpp_"
COMMENT = re.compile(r"/\*.*?\*/|//.*", re.DOTALL)


def refuse_unreadable_conditions(name, source, unreadable, compiler):
    """Refuses the file when a condition of its preprocessor names a macro
    whose value libclang cannot take from the build's compiler, since it
    would read another branch than the build compiles."""
    for line, macro in condition_macros(source):
        if macro in unreadable or macro.startswith(FEATURE_MACRO_PREFIX):
            raise Refused(f"{name}:{line}: its condition names {macro}, whose value libclang "
                          f"cannot take from {compiler}")


def refuse_conditions_on_the_unit(name, source, defined_before):
    """Refuses a header whose condition names a macro that its including
    unit defines before including it: the header is read alone."""
    for line, macro in condition_macros(source):
        if macro in defined_before:
            raise Refused(f"{name}:{line}: its condition names {macro}, which the unit that includes it "
                          f"defines before it")


def condition_macros(source):
    """Each name in a condition of the source's preprocessor, with the
    line of its directive."""
    text = source.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        first, line = number, lines[number]
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + lines[number]
        number += 1
        directive = CONDITION_DIRECTIVE.match(COMMENT.sub(" ", line))
        if directive is None:
            continue
        for macro in re.findall(r"\b[A-Za-z_]\w*\b", directive.group("condition")):
            yield first + 1, macro


# The list of changes that no input can tell from the program


@dataclasses.dataclass(frozen=True)
class Equivalent:
    """An entry of the list, keyed by its file, the function that holds
    the line, and the text of the line before and after the change, blanks
    around it aside, so that it holds wherever the line moves to."""
    name: str
    within: str
    line: str
    changed: str
    reason: str

    def matches(self, change):
        return (change.name, change.function, change.original.strip(), change.changed.strip()) == \
            (self.name, self.within, self.line, self.changed)

    def described(self):
        return f"{self.name}, in {self.within or '(no function)'}: {self.line!r} changed to" \
               f" {self.changed or '(line deleted)'!r}"


def read_equivalents():
    try:
        with EQUIVALENTS_FILE.open("rb") as file:
            document = tomllib.load(file)
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise Refused(f"cannot read {EQUIVALENTS_FILE.relative_to(ROOT)}: {error}") from error
    # A misspelled table would otherwise excuse nothing without a word.
    unknown = sorted(set(document) - {"change"})
    if unknown:
        raise Refused(f"{EQUIVALENTS_FILE.relative_to(ROOT)}: {', '.join(map(repr, unknown))} is no table it"
                      f" knows; each entry is a [[change]]")
    entries = document.get("change", [])
    if not isinstance(entries, list):
        raise Refused(f"{EQUIVALENTS_FILE.relative_to(ROOT)}: 'change' must be a list of tables, [[change]]")
    keys = {"file", "in", "line", "changed", "reason"}
    equivalents = []
    for index, entry in enumerate(entries, start=1):
        if set(entry) != keys or not all(isinstance(value, str) for value in entry.values()) or \
                not entry["reason"].strip():
            raise Refused(f"{EQUIVALENTS_FILE.relative_to(ROOT)}: entry {index} needs exactly these keys,"
                          f" each a string:"
                          f" {', '.join(sorted(keys))}; 'reason' not empty")
        equivalents.append(Equivalent(entry["file"], entry["in"].strip(), entry["line"].strip(),
                                      entry["changed"].strip(), entry["reason"]))
    return equivalents


def equivalent_of(change, equivalents):
    return next((equivalent for equivalent in equivalents if equivalent.matches(change)), None)


def wrong_entries(equivalents, changes, names, sources):
    """What is wrong with the entries for the files `names`, whose changes
    are `changes`, and with any entry for a file that is not among
    `sources`, the C++ sources of src/: each as (entry, what is wrong)."""
    wrong = []
    keys = [dataclasses.replace(equivalent, reason="") for equivalent in equivalents]
    for index, equivalent in enumerate(equivalents):
        if equivalent.name not in sources:
            wrong.append((equivalent, "no such C++ source in src/"))
        elif keys[index] in keys[:index]:
            wrong.append((equivalent, "listed twice"))
        elif equivalent.name in names:
            matched = [change for change in changes if equivalent.matches(change)]
            if not matched:
                sharing = sorted({change.function for change in changes if change.name == equivalent.name and
                                  change.shared_name == equivalent.within})
                wrong.append((equivalent, f"{len(sharing)} functions share that name; name one as --list does:"
                                          f" {', '.join(sharing)}" if sharing else "no such change is made"))
            elif len(matched) > 1:
                lines = ", ".join(str(change.number) for change in matched)
                wrong.append((equivalent, f"it names {len(matched)} changes, on lines {lines}"))
    return wrong


def report_wrong_entries(wrong):
    for equivalent, fault in wrong:
        say(f"wrong entry in {EQUIVALENTS_FILE.relative_to(ROOT)}: {equivalent.described()}: {fault}")


# What the check is given


CXX_SUFFIXES = {".cpp", ".cc", ".cxx", ".c++", ".hpp", ".hh", ".hxx", ".h", ".ipp"}


def is_cxx_source(path):
    return path.suffix in CXX_SUFFIXES


def ignored_by_git(names, root):
    """Those of `names` (relative to `root`) that git ignores; a file that
    it tracks is not ignored, whatever a pattern says. Outside a git work
    tree, or without git, none are: nothing tells which to leave out."""
    if not names or not (root / ".git").exists():
        return set()
    try:
        asked = subprocess.run(["git", "check-ignore", "-z", "--stdin"], cwd=root, input="\0".join(names),
                               capture_output=True, text=True)
    except OSError:
        return set()
    if asked.returncode not in (0, 1):
        raise Refused(f"cannot ask git which files of {root} it ignores: {asked.stderr.strip()}")
    return {name for name in asked.stdout.split("\0") if name}


def refuse_unless_utf8(name):
    """Names go to git, to the list and to the terminal as UTF-8."""
    try:
        name.encode("utf-8")
    except UnicodeEncodeError:
        shown = os.fsencode(name).decode("utf-8", "backslashreplace")
        raise Refused(f"{shown}: its name is not UTF-8; rename it, or move it out of src/") from None


def source_files(root=None):
    """The C++ sources of src/, relative to the work tree: regular files,
    not links, and none that git ignores."""
    root = root or ROOT
    candidates = sorted(str(path.relative_to(root)) for path in (root / "src").rglob("*")
                        if is_cxx_source(path) and path.is_file() and not path.is_symlink())
    for name in candidates:
        refuse_unless_utf8(name)
    ignored = ignored_by_git(candidates, root)
    return [name for name in candidates if name not in ignored]


def named_files(arguments, root=None):
    """The files named on the command line, relative to the work tree; each
    must be a C++ source of src/, however it is named."""
    root = root or ROOT
    names = []
    for argument in arguments:
        resolved = pathlib.Path(argument).resolve()
        refuse_unless_utf8(argument)
        if resolved.is_dir():
            raise Refused(f"{argument}: a folder; name the files in it")
        if resolved.exists() and not resolved.is_file():
            raise Refused(f"{argument}: not a regular file")
        if not resolved.is_file():
            raise Refused(f"{argument}: no such file (a relative path is taken from the current folder,"
                          f" {pathlib.Path.cwd()})")
        if not resolved.is_relative_to(root / "src"):
            raise Refused(f"{argument}: not a file under {root / 'src'}/; only the program's sources are changed")
        name = str(resolved.relative_to(root))
        if not is_cxx_source(resolved):
            raise Refused(f"{argument}: not a C++ source ({', '.join(sorted(CXX_SUFFIXES))})")
        if ignored_by_git([name], root):
            raise Refused(f"{argument}: git ignores it, so the copy would not hold it")
        names.append(name)
    return list(dict.fromkeys(names))


def read_source(name, root=None):
    """The source's bytes, which the changes are made in, so that nothing
    else of the file changes: its line ends, a byte-order mark."""
    source = ((root or ROOT) / name).read_bytes()
    try:
        source.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Refused(f"{name}: not UTF-8 text ({error.reason} at byte {error.start})") from error
    return source


def files_to_copy():
    """The files git tracks and the untracked ones it does not ignore, as
    names relative to the work tree."""
    try:
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"], cwd=ROOT,
                                check=True, capture_output=True, text=True).stdout.split("\0")
    except OSError as error:
        raise Refused(f"cannot run git, which tells what to copy: {error.strerror}") from error
    except subprocess.CalledProcessError as error:
        raise Refused(f"cannot ask git for the files of {ROOT}: {error.stderr.strip()}") from error
    return [name for name in listed if name and (ROOT / name).is_file()]


# Ending the check, and every program it started


class Stop:
    """Set when the check is to end: by a signal (Ctrl-C, SIGTERM, SIGHUP),
    or when a copy meets an error. Its signal handler only sets it, so that
    no signal can raise in the middle of anything, the clean-up included;
    the threads look at it at least every POLL seconds."""
    POLL = 0.2

    def __init__(self):
        self.event = threading.Event()
        self.signal_number = None

    def on_signal(self, signal_number, frame):
        if self.signal_number is None:
            self.signal_number = signal_number
        self.event.set()

    def set(self):
        self.event.set()

    def is_set(self):
        return self.event.is_set()

    def raise_if_set(self):
        if self.event.is_set():
            raise Interrupted()


STOP = Stop()
HANDLED_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


# Every program that the check starts carries this variable, naming its
# copy, and passes it on to whatever it starts: ninja puts each compiler in
# a process group of its own and the tests start avgdev in sessions of
# their own, so neither a process group nor a session holds them all, but
# their environment does.
COPY_VARIABLE = "AVGDEV_MUTATION_CHECK_COPY"


def programs_in(folder):
    """The processes whose copy is `folder` or lies in it."""
    exact = f"{COPY_VARIABLE}={folder}".encode()
    within = exact + os.sep.encode()
    found = []
    for entry in os.scandir("/proc"):
        if entry.name.isdigit():
            try:
                environment = pathlib.Path(entry.path, "environ").read_bytes()
            except OSError:  # ended, or another user's
                continue
            if any(variable == exact or variable.startswith(within) for variable in environment.split(b"\0")):
                found.append(int(entry.name))
    return found


def end_programs_in(folder):
    """Kills every process of a copy in `folder` until none is left; one
    being killed may still start another."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = programs_in(folder)
        if not found:
            return
        for process in found:
            try:
                os.kill(process, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


def run_program(command, copy_folder, directory, environment, timeout=None, output=subprocess.DEVNULL):
    """True when `command` ends with status 0 within `timeout` seconds."""
    return program_status(command, copy_folder, directory, environment, timeout, output) == 0


def program_status(command, copy_folder, directory, environment, timeout=None, output=subprocess.DEVNULL):
    """The status that `command` ends with within `timeout` seconds. Past
    the time-out, or when the check is to stop, every program of its copy
    (named in COPY_VARIABLE of `environment`) is ended: then None, or
    Interrupted."""
    STOP.raise_if_set()
    try:
        # A session of its own: Ctrl-C at the terminal reaches the check
        # alone, which then ends everything in order.
        process = subprocess.Popen(command, cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
    except OSError as error:
        raise Refused(f"cannot run {command[0]}: {error.strerror}") from error
    deadline = None if timeout is None else time.monotonic() + timeout
    while True:
        try:
            process.wait(Stop.POLL)
            break
        except subprocess.TimeoutExpired:
            if STOP.is_set() or (deadline is not None and time.monotonic() > deadline):
                end_programs_in(copy_folder)
                process.wait()
                STOP.raise_if_set()
                if hasattr(output, "write"):  # a log, whose tail may be shown
                    output.write(f"{' '.join(command)}: ended at its time-out, {timeout} s\n")
                    output.flush()
                return None
    STOP.raise_if_set()
    return process.returncode


# Every thread that the check starts, so that none is still writing in the
# throwaway folder when it is removed.
THREADS = []


def in_parallel(work, items, meanwhile=lambda: time.sleep(Stop.POLL)):
    """work(item) for every item, each in a thread of its own, while the
    calling thread runs `meanwhile` again and again, a moment at a time.
    The first error stops the others at once, and is raised when all have
    ended; so is a stop asked for by a signal."""
    errors = []

    def guarded(item):
        try:
            work(item)
        except Interrupted:
            pass
        except BaseException as error:  # handed to the caller's thread
            errors.append(error)
            STOP.set()

    threads = [threading.Thread(target=guarded, args=(item,), daemon=True) for item in items]
    THREADS.extend(threads)
    for thread in threads:
        thread.start()
    while any(thread.is_alive() for thread in threads):
        meanwhile()
    if errors:
        raise errors[0]
    STOP.raise_if_set()


def wait_for_threads(seconds):
    deadline = time.monotonic() + seconds
    for thread in THREADS:
        thread.join(max(0.0, deadline - time.monotonic()))


def remove_throwaway_folder(folder):
    """Ends every program of the copies and removes them. Nothing stops
    this: the signals only set STOP, which is set already."""
    STOP.set()
    end_programs_in(folder)
    # Killed, the programs let their threads end at once; a thread may
    # still put a line back in its copy before it does.
    wait_for_threads(30)
    shutil.rmtree(folder, ignore_errors=True)
    if folder.exists():
        print(f"{PROGRAM}: could not remove all of {folder}", file=sys.stderr)


# The copies


class Copy:
    """One throwaway copy of the work tree with its own test build and its
    own TMPDIR, both inside the check's folder."""

    def __init__(self, folder):
        self.tree = folder / "avgdev"
        self.temporary = folder / "tmp"
        self._folder = folder.resolve()
        self.environment = dict(os.environ, TMPDIR=str(self.temporary), **{COPY_VARIABLE: str(self._folder)})
        # Its share of the cores, for every build of it (set by build_copies).
        self.cores = None
        self.build_log = self._folder / "build.log"

    def write(self, name, source):
        path = (self.tree / name).resolve()
        if not path.is_relative_to(self._folder):
            raise RuntimeError(f"refusing to write {path}, outside the copy {self._folder}")
        path.write_bytes(source)

    def run(self, command, timeout=None, output=subprocess.DEVNULL):
        return run_program(command, self._folder, self.tree, self.environment, timeout, output)

    def build(self, output=subprocess.DEVNULL):
        command = ["cmake", "--build", "--preset", "test"] + (["--parallel", str(self.cores)] if self.cores else [])
        return self.run(command, output=output)

    def tests_pass(self, output=subprocess.DEVNULL):
        """Whether every test and the accuracy check pass; a ctest run that
        fails with no failed test in its record cannot tell."""
        record = self._folder / "ctest-record.xml"
        record.unlink(missing_ok=True)
        if not self.run(["ctest", "--preset", "test", "--stop-on-failure", "--timeout", str(TEST_TIMEOUT),
                         "-j", str(TESTS_AT_ONCE), "--exclude-regex", OWN_TESTS, "--output-junit", str(record)],
                        output=output):
            if not failed_tests(record):
                raise Refused(f"ctest failed in {self.tree}, but its record ({record}) holds no failed test")
            return False
        # Its status 1 is results that differ, or a program that failed:
        # the change's doing. Any other (2: it could not build or write)
        # would make a broken machine look like a caught change.
        status = program_status(["tools/accuracy/check", "400"], self._folder, self.tree, self.environment,
                                ACCURACY_TIMEOUT, output)
        if status not in (0, ACCURACY_DIFFERS, None):
            raise Refused(f"tools/accuracy/check 400 could not check {self.tree} (status {status}):"
                          " a failure of its own, not a result of the change")
        return status == 0

    def outcome_of(self, change, original):
        self.write(change.name, change.applied_to(original))
        try:
            with self.build_log.open("w") as log:
                built = self.build(log)
            if not built:
                return self.not_built(change, original)
            return "passed" if self.tests_pass() else "caught"
        finally:
            self.write(change.name, original)

    def not_built(self, change, original):
        """"not built" when the compiler's error is in the changed file and
        the copy builds again without the change; else what failed is no
        fault of the change, and the check cannot go on."""
        said = self.build_log.read_text(errors="replace")
        in_the_file = change.name in files_with_errors(said, self.tree)
        self.write(change.name, original)
        with self.build_log.open("a") as log:
            log.write(f"\n{PROGRAM}: the file put back, built again:\n")
            log.flush()
            rebuilt = self.build(log)
        if in_the_file and rebuilt:
            return "not built"
        why = "the unchanged copy no longer builds" if not rebuilt else f"no compiler error is in {change.name}"
        raise Refused(f"the build of {change.described()} failed, and {why}:\n{tail_of(self.build_log)}")


# An error as GCC and Clang report it: FILE:LINE[:COLUMN]: error: ...
COMPILER_ERROR = re.compile(r"^(?P<file>[^:\n]+):[0-9]+:(?:[0-9]+:)? error: ", re.MULTILINE)


def files_with_errors(said, tree):
    """The files of `tree`, relative to it, that a compiler's error in the
    build's output `said` is in; a path that is not absolute is taken from
    the tree."""
    tree = tree.resolve()
    files = set()
    for error in COMPILER_ERROR.finditer(said):
        path = (tree / error.group("file")).resolve()
        if path.is_relative_to(tree):
            files.add(str(path.relative_to(tree)))
    return files


def failed_tests(record):
    """The tests that failed, by ctest's JUnit record of its run; none
    when there is no record."""
    try:
        run = xml.etree.ElementTree.parse(record)
    except (OSError, xml.etree.ElementTree.ParseError):
        return []
    return [case.get("name") for case in run.iter("testcase") if case.get("status") == "fail"]


def make_throwaway_folder():
    """The folder that everything the check writes goes in, made in TMPDIR
    (or /tmp); Python would fall back to another without a word, so a
    TMPDIR that is missing or where nothing can be made is refused. Tried,
    not asked: to root, os.access calls even /proc or /sys writable. The
    copies must lie outside the tree they copy, wherever a link leads."""
    named = os.environ.get("TMPDIR") or None  # empty, as every program takes it: unset
    parent = "/tmp" if named is None else named
    shown = parent if named is None else f"TMPDIR={named}"
    if not os.path.isdir(parent):
        raise Refused(f"{shown}: no such folder")
    try:
        folder = pathlib.Path(tempfile.mkdtemp(prefix="avgdev-mutation-", dir=parent)).resolve()
    except OSError as error:
        raise Refused(f"{shown}: cannot be written ({error.strerror})") from error
    if folder.is_relative_to(ROOT):
        folder.rmdir()
        raise Refused(f"the temporary folder {folder.parent} is inside the work tree, which the copies are made of;"
                      f" set TMPDIR elsewhere")
    # What the check's own programs and libclang make goes in it too.
    (folder / "tmp").mkdir()
    os.environ["TMPDIR"] = tempfile.tempdir = str(folder / "tmp")
    return folder


def make_copies(folder, count):
    names = files_to_copy()
    say(f"set-up: copying {len(names)} files (those git tracks, and those untracked that it does not ignore)"
        f" to {folder}, {count} {'copy' if count == 1 else 'copies'}")
    copies = [Copy(folder / f"copy-{index}") for index in range(1, count + 1)]
    for name in names:
        (copies[0].tree / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(ROOT / name, copies[0].tree / name)
    STOP.raise_if_set()
    for copy in copies:
        if copy is not copies[0]:
            shutil.copytree(copies[0].tree, copy.tree, symlinks=True)
            STOP.raise_if_set()
        copy.temporary.mkdir()
    return copies


def build_copies(copies, log_folder):
    say(f"set-up: configuring and building the test preset in {len(copies)} "
        f"{'copy' if len(copies) == 1 else 'copies'}")
    started = time.monotonic()
    cores_each = max(1, usable_cores() // len(copies))

    def configure_and_build(copy):
        copy.cores = cores_each
        with (log_folder / f"build-{copies.index(copy) + 1}.log").open("w") as log:
            if not (copy.run(CONFIGURE, output=log) and copy.build(log)):
                raise Refused(f"the unchanged copy does not build:\n{tail_of(log.name)}")

    in_parallel(configure_and_build, copies)
    say(f"set-up: built in {duration(time.monotonic() - started)}")
    say("set-up: every test and tools/accuracy/check 400 on the unchanged copy")
    started = time.monotonic()
    with (log_folder / "tests.log").open("w") as log:
        if not copies[0].tests_pass(log):
            raise Refused(f"the unchanged copy does not pass its tests:\n{tail_of(log.name)}")
    say(f"set-up: passed in {duration(time.monotonic() - started)}")


# Reporting


def say(text):
    print(text, flush=True)


def tail_of(path, lines=30):
    return "".join(pathlib.Path(path).read_text(errors="replace").splitlines(keepends=True)[-lines:])


def duration(seconds):
    if seconds < 90:
        return f"{seconds:.0f} s"
    minutes, seconds = divmod(round(seconds), 60)
    return f"{minutes} min {seconds} s"


def usable_cores():
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1


OUTCOMES = ["caught", "not built", "equivalent", "survivor"]


def summary(outcomes):
    counted = (f"{outcomes[outcome]} {outcome}{'s' if outcome == 'survivor' and outcomes[outcome] != 1 else ''}"
               for outcome in OUTCOMES)
    return f"{sum(outcomes.values())} changes: " + ", ".join(counted)


class Report:
    """Prints each change as it is decided, each file's totals once its
    last change is, and the whole at the end."""

    def __init__(self, changes, equivalents, started):
        self.changes = changes
        self.equivalents = equivalents
        self.left_in = {name: sum(1 for change in changes if change.name == name)
                        for name in dict.fromkeys(change.name for change in changes)}
        self.totals = {name: dict.fromkeys(OUTCOMES, 0) for name in self.left_in}
        self.survivors = []
        self.listed_but_caught = []
        self.done = 0
        self.started = started
        self.first_change_started = time.monotonic()

    def record(self, change, tested):
        equivalent = equivalent_of(change, self.equivalents)
        if tested == "passed":
            outcome = "equivalent" if equivalent else "survivor"
        else:
            outcome = tested
            if equivalent:
                self.listed_but_caught.append((equivalent, tested))
        if outcome == "survivor":
            self.survivors.append(change)
        self.totals[change.name][outcome] += 1
        self.done += 1
        left = len(self.changes) - self.done
        elapsed = time.monotonic() - self.first_change_started
        estimate = f", about {duration(elapsed / self.done * left)} more" if left else ""
        width = len(str(len(self.changes)))
        say(f"[{self.done:{width}}/{len(self.changes)}, {left} left{estimate}] "
            f"{outcome.upper() if outcome == 'survivor' else outcome}: {change.described()}")
        self.left_in[change.name] -= 1
        if self.left_in[change.name] == 0:
            say(f"{change.name}: {summary(self.totals[change.name])}")

    def totals_line(self, how_far):
        all_totals = {outcome: sum(totals[outcome] for totals in self.totals.values()) for outcome in OUTCOMES}
        files = len(self.totals)
        return f"{files} {'file' if files == 1 else 'files'}, {how_far} in" \
               f" {duration(time.monotonic() - self.started)}: {summary(all_totals)}"

    def finish(self, wrong):
        """The totals, then what needs mending; the exit status."""
        say(self.totals_line("all changes tried"))
        wrong = wrong + [(equivalent, "the tests catch it" if tested == "caught" else "it does not build")
                         for equivalent, tested in self.listed_but_caught]
        report_wrong_entries(wrong)
        for change in self.survivors:
            say(f"survivor: {change.described()}")
        return EXIT_SURVIVOR if self.survivors or wrong else 0


# The check


def arguments():
    parser = argparse.ArgumentParser(prog=PROGRAM, description=__doc__, usage="%(prog)s [--jobs N] [--list] [FILE...]",
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", metavar="FILE", nargs="*", help="a C++ source under src/ (default: all of them)")
    parser.add_argument("--jobs", "-j", type=int, default=max(1, usable_cores() // 2), metavar="N",
                        help="how many copies try changes at once, each building with its share of the cores"
                             " (default: one for every two cores, here %(default)s)")
    parser.add_argument("--list", action="store_true", help="print the changes that would be tried, and stop")
    parsed = parser.parse_args()
    if parsed.jobs < 1:
        parser.error("--jobs must be at least 1")
    return parsed


def try_changes(copies, changes, originals, report):
    """Each copy takes the next change until none is left; the calling
    thread prints each outcome as it comes."""
    waiting = queue.SimpleQueue()
    for change in changes:
        waiting.put(change)
    decided = queue.SimpleQueue()

    def work(copy):
        while not STOP.is_set():
            try:
                change = waiting.get_nowait()
            except queue.Empty:
                return
            decided.put((change, copy.outcome_of(change, originals[change.name])))

    def record_the_next():
        try:
            report.record(*decided.get(timeout=Stop.POLL))
        except queue.Empty:
            pass

    try:
        in_parallel(work, copies, record_the_next)
    finally:
        while not decided.empty():
            report.record(*decided.get())


def list_changes(changes, equivalents, wrong):
    for change in changes:
        marked = " (equivalent)" if equivalent_of(change, equivalents) else ""
        say(f"{change.described()}{marked}")
    say(f"{len(changes)} changes")
    report_wrong_entries(wrong)
    return 1 if wrong else 0


def check(options):
    started = time.monotonic()
    folder = make_throwaway_folder()
    try:
        return check_in(folder, options, started)
    finally:
        remove_throwaway_folder(folder)


def check_in(folder, options, started):
    sources = source_files()
    names = named_files(options.files) if options.files else sources
    equivalents = read_equivalents()
    originals = {name: read_source(name) for name in names}
    changes = []
    if names:
        index = load_libclang()
        flags = BuildFlags(configure_for_compile_commands(folder / "compile-commands"), index)
        for name in names:
            refuse_unreadable_conditions(name, originals[name], *flags.unreadable_macros(ROOT / name))
            refuse_conditions_on_the_unit(name, originals[name], flags.defined_before(ROOT / name))
        for name in names:
            path = ROOT / name
            changes.extend(changes_in(name, originals[name], path, index, flags.arguments_for(path),
                                      flags.including_unit(path)))
            STOP.raise_if_set()
    wrong = wrong_entries(equivalents, changes, names, sources)
    if options.list:
        return list_changes(changes, equivalents, wrong)

    if not changes:
        say(f"{PROGRAM}: no changes to try in {', '.join(names)}")
        report_wrong_entries(wrong)
        return EXIT_SURVIVOR if wrong else 0
    jobs = min(options.jobs, len(changes))
    say(f"{PROGRAM}: {len(changes)} changes of {', '.join(names)}, {jobs} at a time")
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_PER_PROGRAM, resource.getrlimit(resource.RLIMIT_AS)[1]))
    STOP.raise_if_set()
    report = None
    try:
        copies = make_copies(folder, jobs)
        build_copies(copies, folder)
        report = Report(changes, equivalents, started)
        try_changes(copies, changes, originals, report)
        return report.finish(wrong)
    except BaseException:
        if report is not None and report.done < len(changes):
            say(report.totals_line(f"stopped after {report.done} of {len(changes)} changes"))
        raise


def die_of_a_closed_pipe():
    """Ends as a command of a pipeline does when its reader has gone: of
    SIGPIPE, with nothing said."""
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGPIPE)


def main(early_signals=()):
    """Runs the check as tools/mutation-check asks, and exits. The
    script's first lines note each signal that comes before this; those
    in `early_signals` count as if they came now."""
    for signal_number in HANDLED_SIGNALS:
        signal.signal(signal_number, STOP.on_signal)
    for signal_number in early_signals:  # those that came before
        STOP.on_signal(signal_number, None)
    try:
        status = check(arguments())
    except SystemExit as ended:  # --help, or arguments that argparse refused
        status = ended.code if isinstance(ended.code, int) else EXIT_CANNOT_RUN
    except Interrupted:
        status = EXIT_INTERRUPTED
    except BrokenPipeError:
        die_of_a_closed_pipe()
    except Exception as error:  # a refusal, or anything else: said in one line, not as a survivor's status
        # A child in the check's process group (git) takes Ctrl-C too and
        # fails of it: then the signal is the cause, said at the end.
        if STOP.signal_number is None:
            reason = str(error) if isinstance(error, Refused) else f"{type(error).__name__}: {error}"
            print(f"{PROGRAM}: {reason}", file=sys.stderr)
        status = EXIT_CANNOT_RUN
    end_with(status)


def end_with(status):
    """Exits with `status`, or as interrupted when a signal came at any
    moment before; from here on none can come. The clean-up sets STOP
    itself: only a signal makes the run one that was interrupted."""
    try:
        sys.stdout.flush()
    except BrokenPipeError:
        die_of_a_closed_pipe()
    signal.pthread_sigmask(signal.SIG_BLOCK, HANDLED_SIGNALS)
    if STOP.signal_number is not None or status == EXIT_INTERRUPTED:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        status = EXIT_INTERRUPTED
    sys.exit(status)

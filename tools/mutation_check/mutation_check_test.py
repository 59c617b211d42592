#!/usr/bin/python3
"""Tests of the mutation check's parts: which function holds a line, what
an entry of the list excuses, which files it takes, how its programs end,
and how the check ends on a signal or a closed pipe.

    tools/mutation_check/mutation_check_test.py [TestCase...]
"""
import contextlib
import fcntl
import io
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import unittest.mock

# The tests run in the source tree, which a cache of the module
# (tools/mutation_check/__pycache__) must not be left in.
sys.dont_write_bytecode = True
import mutation_check as check  # noqa: E402  (imported without writing that cache)

MODULE = pathlib.Path(check.__file__).resolve()
SCRIPT = MODULE.parent.parent / "mutation-check"


def changes_of(source, name="src/source.hpp"):
    """Every change that the check makes of `source` (text or bytes),
    compiled from a file of its own, as libclang reads files."""
    data = source.encode() if isinstance(source, str) else source
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "source.hpp"
        path.write_bytes(data)
        return check.changes_in(name, data, path)


class FunctionsOf(unittest.TestCase):
    # Each case: a source, and for each line that changes are made on,
    # what holds them. A name is one function, and stays short where
    # no other function of the file has it.
    CASES = {
        "NamespacesClassesLambdasAndMacros": ("""\
#include <array>
namespace one {
inline int f(int x) { return x + 1; }
namespace two::three {
inline namespace v1 {
inline int g(int x) { return x + 1; }
}
}
}
class A {
  public:
    A(int a)
        : a_{a + 1} {}
    int size() const;
    explicit operator bool() const { return a_ != 0; }
    A& operator+=(int b) { a_ += b; return *this; }
  private:
    int a_ = 2;
};
inline int A::size() const {
    return a_ - 1;
}
inline int outer(int x) {
    auto check = [&](int y) {
        return y > x;
    };
    struct Local {
        int inner() { return 5; }
    };
    return check(1) ? Local{}.inner() : 0;
}
constexpr std::array<int, 3> table = [] {
    std::array<int, 3> values{};
    int local = 1;
    values[0] = local + 1;
    return values;
}();
#define NO_COPY(T) T(const T&) = delete;
struct Holder {
    NO_COPY(Holder)
    int get() { return 1; }
};
[[nodiscard("use it")]] inline int k(int x) try {
    return x + 1;
} catch (...) {
    return -1;
}
""", {
            3: "one::f", 6: "one::two::three::v1::g", 13: "A::A", 15: "A::operator bool", 16: "A::operator+=",
            18: "A::a_", 21: "A::size", 25: "outer", 28: "outer::Local::inner", 30: "outer", 32: "table", 33: "table",
            34: "table", 35: "table", 41: "Holder::get", 44: "k", 46: "k"}),
        "SharedNamesMadeWhole": ("""\
template <typename T>
struct Box {
    int size() const { return 4; }
};
template <>
struct Box<int> {
    int size() const { return 5; }
};
namespace {
int same(int x) { return x + 1; }
}
inline int same(int x) { return x - 1; }
inline int spread(int a) { return a + 1; }
inline int spread(int a, bool b) { return b ? a : 1; }
struct Holder {
    int take() & { return 1; }
    int take() && { return 2; }
};
""", {
            3: "Box<T>::size() const", 7: "Box<int>::size() const", 10: "(anonymous namespace)::same(int)",
            12: "same(int)", 13: "spread(int)", 14: "spread(int, bool)", 16: "Holder::take() &",
            17: "Holder::take() &&"}),
    }

    def test_names_what_holds_each_change(self):
        for name, (source, expected) in self.CASES.items():
            with self.subTest(name):
                self.assertEqual({change.number: change.function for change in changes_of(source)}, expected)

    def test_a_source_that_does_not_compile_is_refused(self):
        with self.assertRaises(check.Refused) as refusal:
            changes_of("inline int broken() { return missing + 1; }\n")
        self.assertIn("does not compile as the test build reads it", str(refusal.exception))


class ChangesOf(unittest.TestCase):
    # Each case: a source, and for each line the changes made of it; a
    # line that is not named gets none.
    CASES = {
        "OperatorsConditionsAndFunctions": ("""\
#include <algorithm>
#include <cmath>
inline double f(int a, int b, double c, bool ready) {
    if (a < b) {
        return std::min(a, b) + std::floor(c);
    }
    return ready ? a : b;
}
""", {
            4: {"if (a <= b) {", "if (a > b) {", "if (a >= b) {", "if (a == b) {", "if (a != b) {", "if (!(a < b)) {"},
            5: {"return std::max(a, b) + std::floor(c);", "return std::min(a, b) - std::floor(c);",
                "return std::min(a, b) + std::ceil(c);", "return a + std::floor(c);", "return b + std::floor(c);"},
            7: {"return ready ? b : a;"}}),
        "OverloadedOperators": ("""\
#include <compare>
struct Money {
    int cents;
    friend Money operator+(Money a, Money b) { return Money{a.cents + b.cents}; }
    friend Money operator-(Money a, Money b) { return Money{a.cents}; }
    friend Money operator*(Money a, int b) { return Money{b}; }
    friend auto operator<=>(Money, Money) = default;
};
inline bool more(Money a, Money b) {
    return b < a + b * 2;
}
""", {
            4: {"friend Money operator+(Money a, Money b) { return Money{a.cents - b.cents}; }"},
            10: {"return b <= a + b * 2;", "return b > a + b * 2;", "return b >= a + b * 2;", "return b == a + b * 2;",
                 "return b != a + b * 2;", "return b < a - b * 2;", "return b < a + b * 3;", "return b < a + b * 1;"}}),
        # A template's operator on its parameters, tried on its instantiations.
        "DependentOperators": ("""\
struct Money {
    int cents;
    friend Money operator-(Money a, Money b) { return Money{a.cents}; }
};
template <class T> T difference(T a, T b) {
    return a - b;
}
template <class T> bool smaller(T a, T b) {
    return a < b;
}
inline int use(Money a, int b) { return difference(a, a).cents * smaller(b, b); }
""", {
            9: {"return a <= b;", "return a > b;", "return a >= b;", "return a == b;", "return a != b;"},
            11: {"inline int use(Money a, int b) { return difference(a, a).cents / smaller(b, b); }"}}),
        "LoopsIncrementsAndStatements": ("""\
inline int g(int n, bool done) {
    int count = 0;
    for (int i = 0; i < n; i++) {
        ++count;
    }
    do {
        count--;
    } while (count > 10);
    while (!done) {
        done = true;
    }
    for (;;) {
        count += 2; // a note
        break;
    }
    return count;
}
""", {
            2: {"int count = 1;"},
            3: {"for (int i = 1; i < n; i++) {", "for (int i = 0; !(i < n); i++) {", "for (int i = 0; i <= n; i++) {",
                "for (int i = 0; i > n; i++) {", "for (int i = 0; i >= n; i++) {", "for (int i = 0; i == n; i++) {",
                "for (int i = 0; i != n; i++) {", "for (int i = 0; i < n; i--) {"},
            4: {"--count;", ""},
            7: {"count++;", ""},
            8: {"} while (!(count > 10));", "} while (count < 10);", "} while (count <= 10);", "} while (count >= 10);",
                "} while (count == 10);", "} while (count != 10);", "} while (count > 11);", "} while (count > 9);"},
            9: {"while (!(!done)) {", "while (done) {"},
            10: {"done = false;", ""},
            13: {"count -= 2; // a note", "count += 3; // a note", "count += 1; // a note", ""},
            14: {""}}),
        # A labelled statement keeps its `;`: a label needs one after it.
        "LabelledStatements": ("""\
inline int h(int value) {
    int result = 0;
    switch (value) {
    case 1:
    case 2: result += 5; break;
    default: result--;
    }
    if (result > 0) {
        goto done;
    }
done:
    result++;
    return result;
}
""", {
            2: {"int result = 1;"},
            4: {"case 0:", "case 2:"},
            5: {"case 1: result += 5; break;", "case 3: result += 5; break;", "case 2: result -= 5; break;",
                "case 2: result += 6; break;", "case 2: result += 4; break;", "case 2: ; break;",
                "case 2: result += 5;"},
            6: {"default: result++;", "default: ;"},
            8: {"if (result <= 0) {", "if (result < 0) {", "if (result >= 0) {", "if (result == 0) {",
                "if (result != 0) {", "if (result > 1) {", "if (!(result > 0)) {"},
            12: {"result--;", ";"}}),
        "ConstantsOfEveryForm": ("""\
inline unsigned long long constants() {
    return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;
}
""", {
            2: {"return 0x20 * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1E * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 020 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 016 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b110 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b100 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 11u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 9u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 2LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 0LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'001 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 999 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 * 0x1'0000'0000 * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFE * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 1;",
                "return 0x1F / 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 / 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 / 10u * 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u / 1LL * 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL / 1'000 * 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 / 0xFFFF'FFFF * 0;",
                "return 0x1F * 017 * 0b101 * 10u * 1LL * 1'000 * 0xFFFF'FFFF / 0;"}}),
        "OperatorsWithoutBlanksAndOnWrappedLines": ("""\
#include <utility>
inline bool wrapped(int a, int b, int c) {
    bool ok = a<b &&
              b+c>a;
    return ok;
}
inline std::pair<int, int> pick(bool c, std::pair<int, int> x, int y) {
    return c ? x : std::pair<int, int>{y, y};
}
""", {
            3: {"bool ok = a<=b &&", "bool ok = a>b &&", "bool ok = a>=b &&", "bool ok = a==b &&", "bool ok = a!=b &&",
                "bool ok = a<b ||"},
            4: {"b-c>a;", "b+c<a;", "b+c<=a;", "b+c>=a;", "b+c==a;", "b+c!=a;"},
            8: {"return c ? std::pair<int, int>{y, y} : x;"}}),
        "KindsOfNumbersShiftsAndCalls": ("""\
#include <algorithm>
namespace mine { int max(int a, int b); }
inline unsigned shifted(unsigned b) {
    b <<= 1u;
    return b << 0x00F;
}
inline int rest(int a) {
    return -a % a;
}
inline double scaled(double c) {
    c *= c;
    return c * 0.5f;
}
inline int bounded(int a) {
    return std::min(a, mine::max(a, a));
}
""", {
            4: {"b >>= 1u;", "b <<= 2u;", "b <<= 0u;", ""},
            5: {"return b >> 0x00F;", "return b << 0x010;", "return b << 0x00E;"},
            8: {"return a % a;", "return -a / a;"},
            11: {"c /= c;", ""},
            12: {"return c / 0.5f;", "return c * 1.5f;"},
            15: {"return a;", "return mine::max(a, a);", "return std::max(a, mine::max(a, a));"}}),
        # `if constexpr` negated like any `if`; a floating constant that a
        # step of one cannot move (1e308) left alone.
        "BitsConstexprAndFloatsTooLargeToMove": ("""\
inline double bits(int a, int b) {
    if constexpr (sizeof(int) == 4) {
        a = (a & b) | 1;
    }
    return 1e308 * 0.5;
}
""", {
            2: {"if constexpr (!(sizeof(int) == 4)) {", "if constexpr (sizeof(int) < 4) {",
                "if constexpr (sizeof(int) <= 4) {", "if constexpr (sizeof(int) > 4) {",
                "if constexpr (sizeof(int) >= 4) {", "if constexpr (sizeof(int) != 4) {",
                "if constexpr (sizeof(int) == 5) {", "if constexpr (sizeof(int) == 3) {"},
            3: {"", "a = (a | b) | 1;", "a = (a & b) & 1;", "a = (a & b) | 2;", "a = (a & b) | 0;"},
            5: {"return 1e308 / 0.5;", "return 1e308 * 1.5;"}}),
        "NothingThatAMacroWrote": ("""\
#define DECLARE_AND_BUMP(name) int name = 0; ++name
#define SWAP(a, b) do { int t = a; a = b; b = t; } while (0)
#define LIMIT 3
#define NOTHING
inline int macros(int a, int b) {
    DECLARE_AND_BUMP(q);
    SWAP(a, b);
    a = 1 NOTHING;
    return a > LIMIT ? q : b;
}
""", {
            8: {"a = 2 NOTHING;", "a = 0 NOTHING;"},
            9: {"return a < LIMIT ? q : b;", "return a <= LIMIT ? q : b;", "return a >= LIMIT ? q : b;",
                "return a == LIMIT ? q : b;", "return a != LIMIT ? q : b;", "return a > LIMIT ? b : q;"}}),
        "NothingButCompiledCode": ("""\
// a - b in a comment
/* a comment whose middle line
 * is (a + b) / 2 */
#  if 0
int skipped_one = 1 + 2;
#endif
#if (0)
int skipped_two = 1 + 2;
#elif false
int skipped_three = 1 + 2;
#endif
#ifdef NOT_DEFINED
int skipped_four = 1 + 2;
#endif
#if 1
#else
int skipped_five = 1 + 2;
#endif
inline const char* text() { return "a + b"; }
inline const char* raw() { return R"(
x = a + b;
)"; }
inline char brace() { return '}'; }
struct C {
    C() = default;
    C(const C&) = default;
    C& operator=(const C&) = delete;
    int value;
};
""", {}),
    }

    def test_changes_code_and_nothing_else(self):
        for name, (source, expected) in self.CASES.items():
            with self.subTest(name):
                found = {}
                for change in changes_of(source):
                    found.setdefault(change.number, set()).add(change.changed)
                self.assertEqual(found, expected)

    def test_lines_are_the_compilers_and_their_bytes_stay(self):
        # A byte-order mark, CR LF line ends, and characters that Python
        # but no compiler takes for line breaks: a form feed in a comment,
        # U+2028 in a string.
        source = (b"\xef\xbb\xbfinline int one() { return 1; }\r\n"
                  b"/* \x0c */ inline int two() { return 2; }\r\n"
                  b"inline const char* three() { return \"\xe2\x80\xa8\"; } inline int four() { return 4; }\r\n")
        changes = changes_of(source)
        self.assertEqual([(change.number, change.changed) for change in changes], [
            (1, "inline int one() { return 2; }"), (1, "inline int one() { return 0; }"),
            (2, "/* \x0c */ inline int two() { return 3; }"), (2, "/* \x0c */ inline int two() { return 1; }"),
            (3, "inline const char* three() { return \"\u2028\"; } inline int four() { return 5; }"),
            (3, "inline const char* three() { return \"\u2028\"; } inline int four() { return 3; }")])
        self.assertEqual(changes[0].applied_to(source), source.replace(b"return 1;", b"return 2;"))

    def test_a_deleted_line_goes_with_its_line_end(self):
        source = b"inline void f(int& x) {\r\n    x = 1;\r\n}\r\n"
        deleted = [change for change in changes_of(source) if change.changed == ""]
        self.assertEqual([change.applied_to(source) for change in deleted], [b"inline void f(int& x) {\r\n}\r\n"])


class BuildsView(unittest.TestCase):
    """A header read with the flags of the unit that includes it, as its
    compile command and its compiler (GCC, which CI builds with) say."""
    HEADER = """\
#ifdef NDEBUG
inline int checked() { return 1; }
#else
inline int checked() { return 2; }
#endif
#if defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__)
inline int compiler() { return 3; }
#else
inline int compiler() { return 4; }
#endif
"""

    def test_only_the_branches_that_the_build_compiles_are_changed(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            make_tree(root, {"include/header.hpp": self.HEADER.encode(),
                             "other.cpp": b"int other() { return 0; }\n",
                             "unit.cpp": b'#include "header.hpp"\nint main() { return checked() + compiler(); }\n'})
            (root / "compile_commands.json").write_text(json.dumps([
                {"directory": folder, "file": name, "command": f"g++ {flags} -std=gnu++20 -o x.o -c {name}"}
                for name, flags in (("other.cpp", "-Iinclude"), ("unit.cpp", "-DNDEBUG -O2 -Iinclude"))]))
            index = check.load_libclang()
            header = root / "include/header.hpp"
            changes = check.changes_in("src/header.hpp", header.read_bytes(), header, index,
                                       check.BuildFlags(root, index).arguments_for(header))
        self.assertEqual(sorted({change.number for change in changes}), [2, 7])

    def test_a_templates_operator_is_tried_on_the_units_instantiations(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            make_tree(root, {"include/header.hpp": b"template <class T> T difference(T a, T b) { return a - b; }\n",
                             "unit.cpp": b'#include "header.hpp"\n'
                                         b"struct Money { int cents; friend Money operator-(Money a, Money) "
                                         b"{ return a; } };\n"
                                         b"int main() { return difference(Money{1}, Money{1}).cents; }\n"})
            (root / "compile_commands.json").write_text(json.dumps([
                {"directory": folder, "file": "unit.cpp", "command": "g++ -std=gnu++20 -Iinclude -c unit.cpp"}]))
            index = check.load_libclang()
            header = root / "include/header.hpp"
            flags = check.BuildFlags(root, index)
            changes = check.changes_in("src/header.hpp", header.read_bytes(), header, index,
                                       flags.arguments_for(header), flags.including_unit(header))
        self.assertEqual(changes, [])

    def test_a_header_on_what_its_unit_defines_before_it_is_refused(self):
        # WIDE is defined before the header that includes wide.hpp, LATE after.
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            make_tree(root, {"include/wide.hpp": b"#pragma once\n#ifdef LATE\n#endif\n#ifdef WIDE\n#endif\n",
                             "include/late.hpp": b"#pragma once\n#ifdef LATE\n#endif\n",
                             "include/outer.hpp": b'#include "wide.hpp"\n',
                             "unit.cpp": b"// Past the offset of outer.hpp's #include: only the unit's own count.\n"
                                         b'#define WIDE\n#include "outer.hpp"\n#include "late.hpp"\n#define LATE\n'
                                         b"int main() { return 0; }\n"})
            (root / "compile_commands.json").write_text(json.dumps([
                {"directory": folder, "file": "unit.cpp", "command": "g++ -std=gnu++20 -Iinclude -c unit.cpp"}]))
            flags = check.BuildFlags(root, check.load_libclang())
            for header in ("late.hpp", "outer.hpp"):
                path = root / "include" / header
                check.refuse_conditions_on_the_unit(f"src/{header}", path.read_bytes(), flags.defined_before(path))
            wide = root / "include/wide.hpp"
            with self.assertRaises(check.Refused) as refused:
                check.refuse_conditions_on_the_unit("src/wide.hpp", wide.read_bytes(), flags.defined_before(wide))
        self.assertEqual(str(refused.exception),
                         "src/wide.hpp:4: its condition names WIDE, which the unit that includes it defines before it")

    # What g++ and libclang tell apart: GCC's version, a language feature,
    # a macro of Clang's own; NDEBUG, the build's flags, and Clang's names
    # for itself, which are undefined, are read as g++ reads them.
    CONDITIONS = {
        "gcc_version": ("#if __GNUC__ >= 5\n#endif\n", "1: its condition names __GNUC__"),
        "feature_after_a_continuation": ("// __GNUC__\n#if 0 /* __GNUC__ */ || \\\n defined(__cpp_consteval)\n#endif\n",
                                         "2: its condition names __cpp_consteval"),
        "clangs_own_in_an_elif": ("#if 0\n#elif defined __llvm__\n#endif\n", "2: its condition names __llvm__"),
        "ifndef": ("#ifndef __LITTLE_ENDIAN__\n#endif\n", "1: its condition names __LITTLE_ENDIAN__"),
        "gccs_own": ("#ifdef __GCC_DESTRUCTIVE_SIZE\n#endif\n", "1: its condition names __GCC_DESTRUCTIVE_SIZE"),
        "feature_neither_has": ("#ifdef __cpp_no_such_feature\n#endif\n",
                                "1: its condition names __cpp_no_such_feature"),
        "what_both_read_alike": ("#if defined(NDEBUG) && !defined(__clang__) && __OPTIMIZE__\n#endif\n", None),
    }

    def test_a_condition_on_a_macro_libclang_cannot_take_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            make_tree(root, {"unit.cpp": b"int main() { return 0; }\n"})
            (root / "compile_commands.json").write_text(json.dumps([
                {"directory": folder, "file": "unit.cpp", "command": "g++ -DNDEBUG -O2 -std=gnu++20 -c unit.cpp"}]))
            flags = check.BuildFlags(root, check.load_libclang())
            unreadable = flags.unreadable_macros(root / "unit.cpp")
        for case, (source, refusal) in self.CONDITIONS.items():
            with self.subTest(case):
                if refusal is None:
                    check.refuse_unreadable_conditions("src/a.hpp", source.encode(), *unreadable)
                    continue
                with self.assertRaises(check.Refused) as refused:
                    check.refuse_unreadable_conditions("src/a.hpp", source.encode(), *unreadable)
                self.assertEqual(str(refused.exception),
                                 f"src/a.hpp:{refusal}, whose value libclang cannot take from g++")


SOURCE = """\
inline double average(int count) {
    if (count <= 0) {
        return 0;
    }
    return count;
}
inline double deviation(int count) {
    if (count <= 0) {
        return 1;
    }
    if (count <= 0) {
        return 1;
    }
    return count;
}
inline double spread(int count) {
    if (count <= 0) {
        return 1;
    }
    return count;
}
inline double spread(int count, bool sample) {
    if (count <= 0) {
        return 1;
    }
    return sample ? count : 1;
}
"""


def entry(within, line="if (count <= 0) {", changed="if (count <= 1) {", name="src/statistics.hpp"):
    return check.Equivalent(name, within, line, changed, "a reason")


class EquivalentEntries(unittest.TestCase):

    sources = ["src/statistics.hpp"]

    @classmethod
    def setUpClass(cls):
        cls.changes = changes_of(SOURCE, "src/statistics.hpp")

    def excused_lines(self, equivalent):
        return [change.number for change in self.changes if equivalent.matches(change)]

    def test_an_entry_excuses_its_own_function_only(self):
        self.assertEqual(self.excused_lines(entry("average")), [2])
        self.assertEqual(self.excused_lines(entry("spread(int, bool)")), [23])

    def test_what_is_wrong_with_an_entry(self):
        cases = {
            "KeyedToAParameter": ([entry("count")], "no such change is made"),
            "TwoChangesOfOneFunction": ([entry("deviation")], "it names 2 changes, on lines 8, 11"),
            "MisspelledFile": ([entry("average", name="src/statistic.hpp")], "no such C++ source in src/"),
            "ChangeNotMade": ([entry("average", changed="if (count <= 7) {")], "no such change is made"),
            "OverloadNamedWithoutParameters": ([entry("spread")], "2 functions share that name; name one as --list"
                                               " does: spread(int), spread(int, bool)"),
            "ListedTwice": ([entry("average"), entry("average")], "listed twice"),
        }
        for name, (equivalents, fault) in cases.items():
            with self.subTest(name):
                self.assertEqual(check.wrong_entries(equivalents, self.changes, self.sources, self.sources),
                                 [(equivalents[-1], fault)])
        self.assertEqual(check.wrong_entries([entry("average")], self.changes, self.sources, self.sources), [])


def make_tree(folder, files):
    for name, content in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)


class SourceFiles(unittest.TestCase):
    """Needs git, which the fixture's work tree is made with."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        make_tree(self.root, {
            "src/main.cpp": b"int main() {}\n",
            "src/numbers.hpp": b"#pragma once\n",
            "src/tracked_though_ignored.hpp": b"#pragma once\n",
            "src/generated.hpp": b"#pragma once\n",
            "src/main.cpp~": b"a backup\n",
            "src/.main.cpp.swp": b"\xff\xfe swap\n",
            "src/notes.txt": b"notes\n",
            "tests/outside.cpp": b"int outside;\n",
            ".gitignore": b"*~\n*.swp\ngenerated.hpp\ntracked_though_ignored.hpp\n",
        })
        (self.root / "src" / "link.hpp").symlink_to("../tests/outside.cpp")
        git = ["git", "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], cwd=self.root, check=True)
        subprocess.run(git + ["add", "-f", ".gitignore", "src/main.cpp", "src/tracked_though_ignored.hpp"],
                       cwd=self.root, check=True)

    def tearDown(self):
        self.folder.cleanup()

    def test_takes_the_regular_cxx_sources_that_git_does_not_ignore(self):
        self.assertEqual(check.source_files(self.root),
                         ["src/main.cpp", "src/numbers.hpp", "src/tracked_though_ignored.hpp"])

    def test_outside_a_git_work_tree_ignores_nothing(self):
        (self.root / ".git").rename(self.root / "not-git")
        self.assertIn("src/generated.hpp", check.source_files(self.root))

    def test_refuses_what_it_would_not_take(self):
        cases = {
            "IgnoredByGit": ("src/generated.hpp", "git ignores it"),
            "LinkOutOfSrc": ("src/link.hpp", "not a file under"),
            "SwapFile": ("src/.main.cpp.swp", "not a C++ source"),
            "Folder": ("src", "a folder"),
            "Missing": ("src/absent.hpp", "no such file"),
        }
        for name, (argument, reason) in cases.items():
            with self.subTest(name):
                with self.assertRaises(check.Refused) as refusal:
                    check.named_files([str(self.root / argument)], self.root)
                self.assertIn(reason, str(refusal.exception))

    def test_names_that_are_not_utf8_and_files_that_are_not_regular_are_refused(self):
        (self.root / "src" / os.fsdecode(b"\xff.hpp")).write_bytes(b"#pragma once\n")
        with self.assertRaises(check.Refused) as refusal:
            check.source_files(self.root)
        self.assertEqual(str(refusal.exception),
                         "src/\\xff.hpp: its name is not UTF-8; rename it, or move it out of src/")
        os.mkfifo(self.root / "src" / "pipe.hpp")
        with self.assertRaises(check.Refused) as refusal:
            check.named_files([str(self.root / "src" / "pipe.hpp")], self.root)
        self.assertIn("not a regular file", str(refusal.exception))

    def test_a_source_that_is_not_utf8_is_refused(self):
        make_tree(self.root, {"src/broken.hpp": b"\xff\n"})
        with self.assertRaises(check.Refused) as refusal:
            check.read_source("src/broken.hpp", self.root)
        self.assertIn("not UTF-8 text", str(refusal.exception))


class RunProgram(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.copy = pathlib.Path(self.folder.name) / "copy-1"
        self.copy.mkdir()
        check.STOP.event.clear()

    def tearDown(self):
        check.end_programs_in(pathlib.Path(self.folder.name))
        self.folder.cleanup()
        check.STOP.event.clear()

    def environment(self, copy):
        return dict(os.environ, **{check.COPY_VARIABLE: str(copy)})

    def test_past_its_time_out_every_program_of_the_copy_is_ended(self):
        # A program that never ends and ignores SIGTERM, with one in a
        # session of its own, as a test starts avgdev.
        command = ["sh", "-c", "trap '' TERM; setsid sleep 300 & exec sleep 300"]
        outcome = []
        running = threading.Thread(target=lambda: outcome.append(
            check.run_program(command, self.copy, self.copy, self.environment(self.copy), timeout=1)), daemon=True)
        running.start()
        running.join(60)
        self.assertEqual((outcome, check.programs_in(self.copy)), ([False], []))

    def test_ctrl_c_ends_a_running_program_and_all_of_its_copys(self):
        # STOP set from another thread, as the signal handler sets it, once
        # the program runs: the poll must see it, not wait for the end.
        command = ["sh", "-c", "setsid sleep 300 & exec sleep 300"]
        outcome = []

        def run():
            try:
                check.run_program(command, self.copy, self.copy, self.environment(self.copy))
            except check.Interrupted:
                outcome.append("interrupted")
        running = threading.Thread(target=run, daemon=True)
        running.start()
        deadline = time.monotonic() + 60
        while len(check.programs_in(self.copy)) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        check.STOP.set()
        running.join(60)
        self.assertEqual((outcome, check.programs_in(self.copy)), (["interrupted"], []))

    def test_programs_of_another_copy_are_not_the_copys_own(self):
        other = subprocess.Popen(["sleep", "300"], env=self.environment(str(self.copy) + "0"))
        try:
            self.assertEqual(check.programs_in(self.copy), [])
        finally:
            other.kill()
            other.wait()

    def test_a_missing_program_is_refused_in_one_line(self):
        with self.assertRaises(check.Refused) as refusal:
            check.run_program(["no-such-program"], self.copy, self.copy, self.environment(self.copy))
        self.assertEqual(str(refusal.exception), "cannot run no-such-program: No such file or directory")


class ThrowawayFolder(unittest.TestCase):

    def test_what_the_checks_programs_and_libclang_make_goes_in_it(self):
        with tempfile.TemporaryDirectory() as parent, unittest.mock.patch.dict(os.environ, TMPDIR=parent), \
                unittest.mock.patch.object(tempfile, "tempdir", None):
            folder = check.make_throwaway_folder()
            self.assertEqual((folder.parent, os.environ["TMPDIR"], tempfile.gettempdir()),
                             (pathlib.Path(parent).resolve(), str(folder / "tmp"), str(folder / "tmp")))


class Copies(unittest.TestCase):

    def test_a_copy_writes_nothing_outside_itself(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = check.Copy(pathlib.Path(folder) / "copy-1")
            copy.tree.mkdir(parents=True)
            outside = pathlib.Path(folder) / "outside.hpp"
            with self.assertRaises(RuntimeError):
                copy.write("../../outside.hpp", "broken")
            self.assertFalse(outside.exists())

    def test_a_survivor_or_a_listed_change_that_does_not_build_makes_the_status_1(self):
        change = check.Change("src/tiny.hpp", 3, "return a;", "return b;", "tiny")
        listed = check.Equivalent("src/tiny.hpp", "tiny", "return a;", "return b;", "a reason")
        for tested, equivalents, status in (("passed", [], 1), ("not built", [listed], 1), ("passed", [listed], 0),
                                            ("caught", [], 0)):
            with self.subTest(f"{tested}, {len(equivalents)} listed"):
                with contextlib.redirect_stdout(io.StringIO()):
                    report = check.Report([change], equivalents, time.monotonic())
                    report.record(change, tested)
                    self.assertEqual(report.finish([]), status)


class ChecksOfACopy(unittest.TestCase):
    """A copy's checks, as CI runs them: ctest with its time-out and
    without the check's own tests, then tools/accuracy/check 400 with its own;
    each failure and each hang counts; and its rebuilds. ctest and cmake
    here are stand-ins that write down how they were run."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(self.folder.name)
        self.copy = check.Copy(folder / "copy-1")
        (self.copy.tree / "tools/accuracy").mkdir(parents=True)
        self.copy.temporary.mkdir()
        programs = folder / "programs"
        programs.mkdir()
        self.arguments_written = folder / "arguments-written"
        # A failing run leaves the record that ctest writes, of one failed
        # test, unless NO_RECORD is set.
        self.write_program(programs / "ctest", f'printf "%s\\n" "$@" > {self.arguments_written}\n'
                           'for record; do :; done\n'
                           'test "${CTEST_STATUS:-0}" = 0 || test -n "$NO_RECORD" || echo \'<testsuite><testcase'
                           ' name="T" status="fail"/></testsuite>\' > "$record"\nexit "${CTEST_STATUS:-0}"')
        self.write_program(self.copy.tree / "tools/accuracy/check", 'test "$*" = 400 && exit "${ACCURACY_STATUS:-0}"')
        self.copy.environment["PATH"] = f"{programs}:{os.environ['PATH']}"
        check.STOP.event.clear()

    def tearDown(self):
        check.end_programs_in(pathlib.Path(self.folder.name))
        self.folder.cleanup()

    @staticmethod
    def write_program(path, body):
        path.write_text(f"#!/bin/sh\n{body}\n")
        path.chmod(0o755)

    def test_each_failure_counts(self):
        for name, variables, passed in (("BothPass", {}, True), ("TestsFail", {"CTEST_STATUS": "8"}, False),
                                        ("AccuracyFails", {"ACCURACY_STATUS": "1"}, False),
                                        ("AccuracyCannotCheck", {"ACCURACY_STATUS": "2"}, "could not check"),
                                        ("CtestFailsWithNoFailedTest", {"CTEST_STATUS": "8", "NO_RECORD": "1"},
                                         "holds no failed test")):
            with self.subTest(name):
                environment = dict(self.copy.environment, **variables)
                with unittest.mock.patch.object(self.copy, "environment", environment):
                    if isinstance(passed, str):
                        with self.assertRaises(check.Refused) as refusal:
                            self.copy.tests_pass()
                        self.assertIn(passed, str(refusal.exception))
                    else:
                        self.assertEqual(self.copy.tests_pass(), passed)

    def test_ctest_runs_with_its_time_out_two_at_a_time_and_without_the_checks_own_tests(self):
        self.copy.tests_pass()
        arguments = self.arguments_written.read_text().split()
        self.assertEqual([arguments[arguments.index(option) + 1] for option in ("--timeout", "-j", "--exclude-regex")],
                         ["120", "2", r"^MutationCheck\."])

    def test_the_accuracy_check_runs_with_its_time_out(self):
        with unittest.mock.patch.object(check, "program_status", wraps=check.program_status) as status:
            self.assertTrue(self.copy.tests_pass())
        command, _, _, _, timeout = status.call_args.args[:5]
        self.assertEqual((command, timeout), (["tools/accuracy/check", "400"], 600))

    def test_not_built_only_for_the_compilers_error_in_the_changed_file(self):
        # The stand-in build fails while the file holds the change, or
        # always, saying SAYS.
        self.write_program(pathlib.Path(self.folder.name) / "programs/cmake",
                           'if grep -q changed src/tiny.hpp || test -n "$ALWAYS"; then echo "$SAYS"; exit 1; fi')
        (self.copy.tree / "src").mkdir()
        change = check.Change("src/tiny.hpp", 1, "original", "changed", "tiny", 0, 8, b"changed")
        tree = self.copy.tree.resolve()
        for name, variables, outcome in (
                ("ErrorInTheChangedFile", {"SAYS": f"{tree}/src/tiny.hpp:1:3: error: no"}, "not built"),
                ("ErrorInAnotherFile", {"SAYS": f"{tree}/tests/t.cpp:4:1: error: no"}, "no compiler error is in"),
                ("NoCompilerError", {"SAYS": "No space left on device"}, "no compiler error is in"),
                ("UnchangedCopyFails", {"SAYS": f"{tree}/src/tiny.hpp:1:3: error: no", "ALWAYS": "1"},
                 "the unchanged copy no longer builds")):
            with self.subTest(name):
                environment = dict(self.copy.environment, **variables)
                with unittest.mock.patch.object(self.copy, "environment", environment):
                    if outcome == "not built":
                        self.assertEqual(self.copy.outcome_of(change, b"original"), outcome)
                    else:
                        with self.assertRaises(check.Refused) as refusal:
                            self.copy.outcome_of(change, b"original")
                        self.assertIn(outcome, str(refusal.exception))
                self.assertEqual((self.copy.tree / "src/tiny.hpp").read_bytes(), b"original")

    def test_a_rebuild_uses_the_copys_share_of_the_cores(self):
        self.write_program(pathlib.Path(self.folder.name) / "programs/cmake",
                           f'printf "%s\\n" "$@" > {self.arguments_written}')
        self.copy.cores = 3
        self.assertEqual((self.copy.build(), self.arguments_written.read_text().split()),
                         (True, ["--build", "--preset", "test", "--parallel", "3"]))

    def test_each_copy_builds_with_its_share_of_the_cores_from_its_set_up(self):
        # The stand-in cmake writes how it was last run into its copy's folder.
        self.write_program(pathlib.Path(self.folder.name) / "programs/cmake",
                           'printf "%s\\n" "$@" > ../cmake-arguments')
        other = check.Copy(pathlib.Path(self.folder.name) / "copy-2")
        other.tree.mkdir(parents=True)
        other.environment["PATH"] = self.copy.environment["PATH"]
        with unittest.mock.patch.object(check, "usable_cores", return_value=6), \
                contextlib.redirect_stdout(io.StringIO()):
            check.build_copies([self.copy, other], pathlib.Path(self.folder.name))
        self.assertEqual([(copy.tree.parent / "cmake-arguments").read_text().split() for copy in (self.copy, other)],
                         [["--build", "--preset", "test", "--parallel", "3"]] * 2)

    def test_accuracy_past_its_time_out_is_ended_and_counts(self):
        self.write_program(self.copy.tree / "tools/accuracy/check", "exec sleep 300")
        outcome = []
        with unittest.mock.patch.object(check, "ACCURACY_TIMEOUT", 1):
            running = threading.Thread(target=lambda: outcome.append(self.copy.tests_pass()), daemon=True)
            running.start()
            running.join(60)
        self.assertEqual(outcome, [False])


class Signals(unittest.TestCase):

    def setUp(self):
        check.STOP.event.clear()
        check.STOP.signal_number = None
        self.handlers = {number: signal.signal(number, check.STOP.on_signal) for number in check.HANDLED_SIGNALS}

    def tearDown(self):
        for number, handler in self.handlers.items():
            signal.signal(number, handler)
        # main() blocks them as it exits, which these tests let it do.
        signal.pthread_sigmask(signal.SIG_UNBLOCK, check.HANDLED_SIGNALS)

    def test_an_error_in_a_worker_ends_the_others_and_is_raised(self):
        # Not taken for an interrupt: a copy that does not build is status 2.
        def work(item):
            if item == "failing":
                raise check.Refused("the unchanged copy does not build")
            while not check.STOP.is_set():
                time.sleep(0.01)
        with self.assertRaises(check.Refused):
            check.in_parallel(work, ["waiting", "failing"])

    def test_a_signal_at_the_first_instruction_is_the_status(self):
        # Blocked from before the script starts, each is pending when its
        # first line runs; --help would otherwise end with 0.
        for number in check.HANDLED_SIGNALS:
            with self.subTest(signal.Signals(number).name):
                def pending(number=number):
                    signal.pthread_sigmask(signal.SIG_BLOCK, [number])
                    os.kill(os.getpid(), number)
                running = subprocess.Popen([str(SCRIPT), "--help"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           text=True, preexec_fn=pending)
                error = running.communicate(timeout=60)[1]
                self.assertEqual((running.returncode, error), (130, "tools/mutation-check: interrupted\n"))

    def test_importing_the_module_installs_no_handler_and_runs_nothing(self):
        # Its tests import it as the script does; only the script's first
        # lines and main() may take the signals.
        probe = ("import signal\n"
                 "numbers = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)\n"
                 "before = [signal.getsignal(number) for number in numbers]\n"
                 "import mutation_check\n"
                 "print([signal.getsignal(number) for number in numbers] == before)\n")
        imported = subprocess.run([sys.executable, "-B", "-c", probe], cwd=MODULE.parent, capture_output=True,
                                  text=True, timeout=60)
        self.assertEqual((imported.returncode, imported.stdout, imported.stderr), (0, "True\n", ""))

    def test_a_signal_only_asks_the_check_to_stop(self):
        # Raised by a handler, an exception could cut the removal of the
        # throwaway folder short; so none is raised, however many come.
        for number in (signal.SIGTERM, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            os.kill(os.getpid(), number)
        time.sleep(0.1)
        self.assertEqual((check.STOP.is_set(), check.STOP.signal_number), (True, signal.SIGTERM))
        with self.assertRaises(check.Interrupted):
            check.STOP.raise_if_set()

    def test_a_child_that_fails_of_the_signal_still_makes_it_an_interrupt(self):
        # As git does when Ctrl-C reaches it too: its failure, a refusal,
        # comes before the check looks at the signal.
        def refused_after_a_signal(options):
            # Sent to this process, it is handled before kill returns.
            os.kill(os.getpid(), signal.SIGINT)
            raise check.Refused("cannot ask git for the files of the work tree: ")
        checked, arguments = check.check, sys.argv
        check.check, sys.argv = refused_after_a_signal, [str(SCRIPT)]
        try:
            with self.assertRaises(SystemExit) as ended:
                check.main()
        finally:
            check.check, sys.argv = checked, arguments
        self.assertEqual(ended.exception.code, 130)

    def test_a_run_that_ends_by_itself_keeps_its_status(self):
        # Its clean-up sets STOP to end the copies' programs; that is no
        # interrupt.
        with tempfile.TemporaryDirectory() as folder:
            throwaway = pathlib.Path(folder) / "throwaway"
            throwaway.mkdir()
            checked, arguments = check.check, sys.argv
            check.check = lambda options: (check.remove_throwaway_folder(throwaway), 1)[1]
            sys.argv = [str(SCRIPT)]
            try:
                with self.assertRaises(SystemExit) as ended:
                    check.main()
            finally:
                check.check, sys.argv = checked, arguments
            self.assertEqual((ended.exception.code, throwaway.exists()), (1, False))


# A work tree of its own for whole runs: two small sources, a test program
# that checks them, and the presets and commands that the check runs; its
# warnings are errors, but not in the copies, where deleting `kept = value;`
# leaves two parameters unused and must be tried. With
# `>=` listed as equivalent, `<` listed though the test catches it,
# `false` listed though it does not build and `a * 5` though it is no
# change made, a run must decide each change so, name the wrong entries
# and the one survivor, `a * 3`, and exit with 1. The change that does not build comes last in its file, so a line not
# put back would break the next file's changes.
TINY_TREE = {
    "CMakeLists.txt": b"""\
cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES CXX)
enable_testing()
add_executable(check check.cpp)
target_compile_options(check PRIVATE -Wall -Wextra)
target_compile_definitions(check PRIVATE TINY_BUILD)
target_include_directories(check PRIVATE src)
add_test(NAME Check COMMAND check)
""",
    "CMakePresets.json": b"""\
{"version": 6,
 "configurePresets": [{"name": "test", "generator": "Ninja", "binaryDir": "${sourceDir}/build/test",
                       "cacheVariables": {"CMAKE_COMPILE_WARNING_AS_ERROR": "ON"}}],
 "buildPresets": [{"name": "test", "configurePreset": "test"}],
 "testPresets": [{"name": "test", "configurePreset": "test"}]}
""",
    "check.cpp": b"""\
#include "larger.hpp"
#include "twice.hpp"
int main() {
    int kept = 0;
    keep(kept, 4);
    return larger(1, 2) == 2 && larger(2, 1) == 2 && twice(3) > 5 && kept == 4 ? 0 : 1;
}
""",
    "src/larger.hpp": b"""\
#pragma once
// "a > b" here is no code.
inline int larger(int a, int b) {
    return a > b ? a : b;
}
static_assert(true);
""",
    "src/twice.hpp": b"""\
#pragma once
inline int twice(int a) {
    return a * 2;
}
inline void keep(int& kept, int value) {
    kept = value;
}
""",
    # It passes only under the check's limit of each program's address
    # space, 4 GiB (in KiB).
    "tools/accuracy/check": b'#!/bin/sh\ntest "$(ulimit -v)" = 4194304\n',
    ".gitignore": b"build/\n",
    "tools/mutation_check/equivalent_changes.toml": b"""\
[[change]]
file = "src/larger.hpp"
in = "larger"
line = "return a > b ? a : b;"
changed = "return a >= b ? a : b;"
reason = "For equal values both branches are the same."

[[change]]
file = "src/larger.hpp"
in = "larger"
line = "return a > b ? a : b;"
changed = "return a < b ? a : b;"
reason = "Wrong: the test catches it."

[[change]]
file = "src/larger.hpp"
in = ""
line = "static_assert(true);"
changed = "static_assert(false);"
reason = "Wrong: it does not build."

[[change]]
file = "src/twice.hpp"
in = "twice"
line = "return a * 2;"
changed = "return a * 5;"
reason = "Wrong: no such change is made."
""",
}
TINY_OUTCOMES = [
    ("caught", "src/larger.hpp:4 (in larger): return a < b ? a : b;"),
    ("caught", "src/larger.hpp:4 (in larger): return a <= b ? a : b;"),
    ("equivalent", "src/larger.hpp:4 (in larger): return a >= b ? a : b;"),
    ("caught", "src/larger.hpp:4 (in larger): return a == b ? a : b;"),
    ("caught", "src/larger.hpp:4 (in larger): return a != b ? a : b;"),
    ("caught", "src/larger.hpp:4 (in larger): return a > b ? b : a;"),
    ("not built", "src/larger.hpp:6: static_assert(false);"),
    ("caught", "src/twice.hpp:3 (in twice): return a / 2;"),
    ("SURVIVOR", "src/twice.hpp:3 (in twice): return a * 3;"),
    ("caught", "src/twice.hpp:3 (in twice): return a * 1;"),
    ("caught", "src/twice.hpp:6 (in keep): (line deleted)"),
]


class TinyRun(unittest.TestCase):
    """Whole runs of the check on TINY_TREE; needs git, CMake, Ninja and a
    C++ compiler."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name) / "tiny"
        self.temporary = pathlib.Path(self.folder.name) / "tmp"
        self.temporary.mkdir()
        make_tree(self.root, dict(TINY_TREE, **{"tools/mutation-check": SCRIPT.read_bytes(),
                                                "tools/mutation_check/mutation_check.py": MODULE.read_bytes()}))
        for program in ("tools/mutation-check", "tools/accuracy/check"):
            (self.root / program).chmod(0o755)
        subprocess.run(["git", "init", "-q"], cwd=self.root, check=True)

    def tearDown(self):
        self.folder.cleanup()

    def run_check(self, *arguments, temporary=None, jobs=1):
        environment = dict(os.environ, TMPDIR=str(self.temporary if temporary is None else temporary))
        return subprocess.run([str(self.root / "tools/mutation-check"), "--jobs", str(jobs), *arguments],
                              cwd=self.root, env=environment, capture_output=True, text=True, timeout=600)

    @staticmethod
    def outcomes_of(run):
        return [tuple(line.split("] ", 1)[1].split(": ", 1)) for line in run.stdout.splitlines()
                if line.startswith("[")]

    def test_each_change_decided_and_the_survivor_and_the_wrong_entry_named(self):
        run = self.run_check()
        self.assertEqual(self.outcomes_of(run), TINY_OUTCOMES, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines()[-4:], [
            "wrong entry in tools/mutation_check/equivalent_changes.toml: src/twice.hpp, in twice:"
            " 'return a * 2;' changed to 'return a * 5;': no such change is made",
            "wrong entry in tools/mutation_check/equivalent_changes.toml: src/larger.hpp, in larger:"
            " 'return a > b ? a : b;' changed to 'return a < b ? a : b;': the tests catch it",
            "wrong entry in tools/mutation_check/equivalent_changes.toml: src/larger.hpp, in (no function):"
            " 'static_assert(true);' changed to 'static_assert(false);': it does not build",
            "survivor: src/twice.hpp:3 (in twice): return a * 3;"])
        self.assertEqual((run.returncode, list(self.temporary.iterdir())), (1, []))

    def test_two_copies_decide_each_change_as_one_does(self):
        # Each copy changes its own tree: were they to share one, a change
        # would meet another's.
        run = self.run_check(jobs=2)
        self.assertEqual((sorted(self.outcomes_of(run)), run.returncode, list(self.temporary.iterdir())),
                         (sorted(TINY_OUTCOMES), 1, []), run.stdout + run.stderr)
        self.assertIn(", 2 at a time", run.stdout)

    def test_an_unchanged_copy_that_fails_its_checks_is_refused(self):
        # Every change would count as caught.
        (self.root / "tools/accuracy/check").write_bytes(b"#!/bin/sh\nexit 1\n")
        run = self.run_check("src/twice.hpp")
        self.assertEqual((run.returncode, "the unchanged copy does not pass its tests" in run.stderr),
                         (2, True), run.stdout + run.stderr)

    def test_what_stops_a_run_before_it_copies_anything(self):
        link_into_the_tree = pathlib.Path(self.folder.name) / "link"
        link_into_the_tree.symlink_to(self.root / "src")
        cases = {
            "TmpdirMissing": (["src/twice.hpp"], self.temporary / "absent", 2, "absent: no such folder"),
            "TmpdirEmptyIsUnset": (["--list"], "", 1, "no such change is made"),
            "TmpdirWhereNothingCanBeMade": (["src/twice.hpp"], pathlib.Path("/proc"), 2,
                                            "TMPDIR=/proc: cannot be written"),
            "TmpdirInsideTheWorkTree": (["src/twice.hpp"], self.root / "src", 2, "is inside the work tree"),
            "TmpdirALinkIntoTheWorkTree": (["src/twice.hpp"], link_into_the_tree, 2, "is inside the work tree"),
            "ListWithAWrongEntry": (["--list"], None, 1, "no such change is made"),
            "NoCopies": (["--jobs", "0", "src/twice.hpp"], None, 2, "error: --jobs must be at least 1\n"),
            "WholeRunOfAFileWithNoChangesStillReadsTheList": (["src/empty.hpp"], None, 1,
                                                              "no such C++ source in src/"),
        }
        # Read as the build reads it, with the flags of its only unit.
        (self.root / "src/empty.hpp").write_text(
            "#pragma once\n#ifndef TINY_BUILD\n#error not the build's flags\n#endif\n")
        (self.root / "tools/mutation_check/equivalent_changes.toml").write_text(
            '[[change]]\nfile = "src/twice.hpp"\nin = "twice"\nline = "return a * 2;"\n'
            'changed = "return a * 7;"\nreason = "No such change."\n\n'
            '[[change]]\nfile = "src/no_such_file.hpp"\nin = "twice"\nline = "return a * 2;"\n'
            'changed = "return a * 3;"\nreason = "No such file."\n')
        for name, (arguments, temporary, status, text) in cases.items():
            with self.subTest(name):
                run = self.run_check(*arguments, temporary=temporary)
                self.assertEqual((run.returncode, text in run.stdout + run.stderr), (status, True),
                                 run.stdout + run.stderr)
        self.assertEqual((sorted(path.name for path in (self.root / "src").iterdir()), list(self.temporary.iterdir())),
                         (["empty.hpp", "larger.hpp", "twice.hpp"], []))

    def test_a_condition_the_check_would_misread_stops_the_run_in_one_line(self):
        cases = {
            "GccsVersion": ("#pragma once\n#if __GNUC__ >= 5\n#endif\n", "",
                            "its condition names __GNUC__, whose value libclang cannot take from /usr/bin/c++"),
            "WhatTheUnitDefinesBeforeIt": ("#pragma once\n#ifdef WIDE\n#endif\n", "#define WIDE\n",
                                           "its condition names WIDE, which the unit that includes it defines"
                                           " before it"),
        }
        unit = (self.root / "check.cpp").read_text()
        for name, (header, before, refusal) in cases.items():
            with self.subTest(name):
                (self.root / "src/read.hpp").write_text(header)
                (self.root / "check.cpp").write_text(before + '#include "read.hpp"\n' + unit)
                run = self.run_check("src/read.hpp")
                self.assertEqual((run.returncode, run.stdout, run.stderr.splitlines(), list(self.temporary.iterdir())),
                                 (2, "", [f"tools/mutation-check: src/read.hpp:2: {refusal}"], []))

    def test_a_templates_operator_is_tried_where_its_unit_instantiates_it(self):
        (self.root / "src/difference.hpp").write_text(
            "#pragma once\ntemplate <class T> T difference(T a, T b) { return a - b; }\n")
        unit = (self.root / "check.cpp").read_text()
        (self.root / "check.cpp").write_text(
            '#include "difference.hpp"\nstruct Money { int cents; friend Money operator-(Money a, Money) '
            '{ return a; } };\ninline int spent() { return difference(Money{1}, Money{1}).cents; }\n' + unit)
        run = self.run_check("--list", "src/difference.hpp")
        self.assertEqual((run.returncode, run.stdout), (0, "0 changes\n"), run.stdout + run.stderr)

    def test_a_table_the_list_does_not_know_or_an_entry_without_its_reason_is_refused(self):
        cases = {
            "MisspelledTable": ('[[chnage]]\nfile = "src/twice.hpp"\nin = "twice"\nline = "return a * 2;"\n'
                                'changed = "return a * 3;"\nreason = "Misspelled."\n',
                                "'chnage' is no table it knows; each entry is a [[change]]"),
            "EmptyReason": ('[[change]]\nfile = "src/twice.hpp"\nin = "twice"\nline = "return a * 2;"\n'
                            'changed = "return a * 3;"\nreason = " "\n',
                            "entry 1 needs exactly these keys, each a string: changed, file, in, line, reason;"
                            " 'reason' not empty"),
        }
        for name, (listed, refusal) in cases.items():
            (self.root / "tools/mutation_check/equivalent_changes.toml").write_text(listed)
            for arguments in (["--list"], ["src/twice.hpp"]):
                with self.subTest(name, arguments=" ".join(arguments)):
                    run = self.run_check(*arguments)
                    self.assertEqual((run.returncode, run.stdout, run.stderr),
                                     (2, "", f"tools/mutation-check: tools/mutation_check/equivalent_changes.toml:"
                                             f" {refusal}\n"))

    def test_ctrl_c_ends_the_run_with_130_and_leaves_nothing(self):
        environment = dict(os.environ, TMPDIR=str(self.temporary))
        running = subprocess.Popen([str(self.root / "tools/mutation-check"), "--jobs", "1"], cwd=self.root,
                                   env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for line in running.stdout:
            if line.startswith("set-up: configuring"):
                break
        running.send_signal(signal.SIGINT)
        output, error = running.communicate(timeout=120)
        self.assertEqual((running.returncode, error, list(self.temporary.iterdir())),
                         (130, "tools/mutation-check: interrupted\n", []))


class ClosedPipe(unittest.TestCase):

    def test_a_reader_that_goes_away_ends_the_list_quietly(self):
        # The list is some 30 KB. In a pipe that holds one page, and with
        # one line read, it cannot all be written before the reader goes,
        # however the two processes are scheduled: the check is still
        # writing when the pipe closes.
        reading, writing = os.pipe()
        fcntl.fcntl(writing, fcntl.F_SETPIPE_SZ, 4096)
        listing = subprocess.Popen([str(SCRIPT), "--list"], stdout=writing, stderr=subprocess.PIPE)
        os.close(writing)
        first_line = b""
        while not first_line.endswith(b"\n"):
            byte = os.read(reading, 1)
            self.assertNotEqual(byte, b"", "the list ended before its first line")
            first_line += byte
        os.close(reading)
        with listing.stderr:
            error = listing.stderr.read()
        self.assertEqual((listing.wait(timeout=60), error), (-signal.SIGPIPE, b""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv)

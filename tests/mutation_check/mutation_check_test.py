#!/usr/bin/env python3
"""Tests of tests/mutation-check's parts: which function holds a line, what
an entry of the list excuses, which files it takes, how its programs end,
and how the check ends on a signal or a closed pipe.

    tests/mutation_check/mutation_check_test.py [TestCase...]
"""
import importlib.machinery
import importlib.util
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "mutation-check"
# The tests run in the source tree, which a cache of the loaded script
# (tests/__pycache__) must not be left in.
sys.dont_write_bytecode = True
loader = importlib.machinery.SourceFileLoader("mutation_check", str(SCRIPT))
check = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(check)


class FunctionsOf(unittest.TestCase):
    # Each case: a source, and for each of its lines the function that
    # holds it.
    CASES = {
        "FreeFunctions": ("""\
int first(int count) {
    return count;
}
int second(int count) {
    return -count;
}
""", ["first", "first", "first", "second", "second", "second"]),
        "OneLineFunctionAndHeadOverTwoLines": ("""\
int one() { return 1; }
int two(int a,
        int b) {
    return a + b;
}
""", ["one", "", "two", "two", "two"]),
        "MembersAndFriendsDefinedInAClass": ("""\
class Number {
  public:
    constexpr Number(int value) : value_{value} {}
    Number& operator+=(Number other) {
        value_ += other.value_;
        return *this;
    }
    friend bool operator<(Number first, Number second) { return first.value_ < second.value_; }
    friend Number operator*(Number, int);
  private:
    int value_ = 0;
};
""", ["", "Number", "Number::Number", "Number::operator+=", "Number::operator+=", "Number::operator+=",
      "Number::operator+=", "Number::operator<", "Number", "Number", "Number", "Number"]),
        "BlocksAndInitialisersStayInTheirFunction": ("""\
namespace {
Pair halves(int value) {
    if (value < 0) {
        value = -value;
    } else {
        value = value * 1;
    }
    return Pair{value / 2, value - value / 2};
}
} // namespace
""", ["", "halves", "halves", "halves", "halves", "halves", "halves", "halves", "halves", ""]),
        "TableBuiltByALambda": ("""\
constexpr int limit = 3;
constexpr std::array<int, 3> table = [] {
    std::array<int, 3> values{};
    return values;
}();
""", ["", "table", "table", "table", "table"]),
        "DirectiveCarriedOverLines": ("""\
#if defined(A) || \\
    defined(B)
#error "no"
#endif
inline int after(int value) {
    return value;
}
""", ["", "", "", "", "after", "after", "after"]),
    }

    def test_names_the_function_that_holds_each_line(self):
        for name, (source, expected) in self.CASES.items():
            with self.subTest(name):
                self.assertEqual(check.functions_of(source.splitlines()), expected)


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
"""


def entry(within, line="if (count <= 0) {", changed="if (count <= 1) {", name="src/statistics.hpp"):
    return check.Equivalent(name, within, line, changed, "a reason")


class EquivalentEntries(unittest.TestCase):
    changes = check.changes_in("src/statistics.hpp", SOURCE)
    sources = ["src/statistics.hpp"]

    def excused_lines(self, equivalent):
        return [change.number for change in self.changes if equivalent.matches(change)]

    def test_an_entry_excuses_its_own_function_only(self):
        self.assertEqual(self.excused_lines(entry("average")), [2])

    def test_what_is_wrong_with_an_entry(self):
        cases = {
            "KeyedToAParameter": (entry("count"), "no such change is made"),
            "TwoChangesOfOneFunction": (entry("deviation"), "it names 2 changes, on lines 8, 11"),
            "MisspelledFile": (entry("average", name="src/statistic.hpp"), "no such C++ source in src/"),
            "ChangeNotMade": (entry("average", changed="if (count <= 7) {"), "no such change is made"),
        }
        for name, (equivalent, fault) in cases.items():
            with self.subTest(name):
                self.assertEqual(check.wrong_entries([equivalent], self.changes, self.sources, self.sources),
                                 [(equivalent, fault)])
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

    def environment(self, copy):
        return dict(os.environ, **{check.COPY_VARIABLE: str(copy)})

    def test_past_its_time_out_every_program_of_the_copy_is_ended(self):
        # A program that never ends, with one in a session of its own, as
        # a test starts avgdev.
        command = ["sh", "-c", "setsid sleep 300 & exec sleep 300"]
        outcome = []
        running = threading.Thread(target=lambda: outcome.append(
            check.run_program(command, self.copy, self.copy, self.environment(self.copy), timeout=1)), daemon=True)
        running.start()
        running.join(60)
        self.assertEqual((outcome, check.programs_in(self.copy)), ([False], []))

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


class Signals(unittest.TestCase):

    def setUp(self):
        check.STOP.event.clear()
        check.STOP.signal_number = None
        self.handlers = {number: signal.signal(number, check.STOP.on_signal) for number in check.HANDLED_SIGNALS}

    def tearDown(self):
        for number, handler in self.handlers.items():
            signal.signal(number, handler)

    def test_a_signal_only_asks_the_check_to_stop(self):
        # Raised by a handler, an exception could cut the removal of the
        # throwaway folder short; so none is raised, however many come.
        for number in (signal.SIGTERM, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            os.kill(os.getpid(), number)
        time.sleep(0.1)
        self.assertEqual((check.STOP.is_set(), check.STOP.signal_number), (True, signal.SIGTERM))
        with self.assertRaises(check.Interrupted):
            check.STOP.raise_if_set()


    def test_a_run_that_ends_by_itself_keeps_its_status(self):
        # Its clean-up sets STOP to end the copies' programs; that is no
        # interrupt.
        with tempfile.TemporaryDirectory() as folder:
            throwaway = pathlib.Path(folder) / "throwaway"
            throwaway.mkdir()
            checked, arguments = check.check, sys.argv
            check.check = lambda options: (check.remove_throwaway_folder(throwaway), check.EXIT_SURVIVOR)[1]
            sys.argv = [str(SCRIPT)]
            try:
                with self.assertRaises(SystemExit) as ended:
                    check.main()
            finally:
                check.check, sys.argv = checked, arguments
            self.assertEqual((ended.exception.code, throwaway.exists()), (check.EXIT_SURVIVOR, False))


class ClosedPipe(unittest.TestCase):

    def test_a_reader_that_goes_away_ends_the_list_quietly(self):
        listing = subprocess.Popen([str(SCRIPT), "--list"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        listing.stdout.readline()
        listing.stdout.close()
        error = listing.stderr.read()
        self.assertEqual((listing.wait(timeout=60), error), (-signal.SIGPIPE, b""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv)

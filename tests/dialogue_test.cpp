// The built avgdev run as people meet it: a separate process on pipes, its
// whole standard output compared byte for byte, with its exit status and
// standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "avgdev_under_test.hpp"
#include "child_process.hpp"

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Generous: these only catch a program that hangs or holds its prompt back,
// never a slow one.
constexpr ChildProcess::Duration hang_timeout{60'000};
// How long the program must keep waiting for input to count as waiting.
constexpr ChildProcess::Duration waiting_period{500};

ChildProcess start_avgdev(const std::vector<std::string>& arguments = {}) {
    const std::vector<std::string> words = avgdev_command(arguments);
    return ChildProcess(words.front(), {words.begin() + 1, words.end()});
}

// Windows consoles write text with \r\n line ends; that and nothing else
// differs between the platforms.
std::string console_text(std::string_view text) {
    std::string result;
    for (const char character : text) {
#ifdef _WIN32
        if (character == '\n') {
            result += '\r';
        }
#endif
        result += character;
    }
    return result;
}

const std::string count_prompt = console_text(dialogue_text::count_prompt);
const std::string hint_line = console_text(dialogue_text::hint_line);
const std::string closing_prompt = console_text(dialogue_text::closing_prompt);

std::string result_lines(std::string_view average, std::string_view deviation) {
    return console_text(dialogue_text::result_lines(average, deviation));
}

// The program never echoes its input, so every run writes the same dialogue
// around its two results.
std::string whole_dialogue(std::string_view average, std::string_view deviation) {
    return count_prompt + hint_line + result_lines(average, deviation) + closing_prompt;
}

struct DialogueCase {
    std::string name;
    std::string input;
    // False: input stays open, as at a console where nobody types any more;
    // the program must then end by itself.
    bool ends_with_end_of_input;
    std::string average;
    std::string deviation;
};

// Every case table names its cases for the test names.
template <typename Case> std::string case_name(const testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

// A failure names the case rather than dumping its bytes.
void PrintTo(const DialogueCase& tested, std::ostream* out) {
    *out << tested.name;
}

const std::vector<DialogueCase> dialogue_cases{
    {"FourValues", "4\n1 2 3 4\nq\n", false, "2.5", "1.11803"},
    {"WholeResultsHaveNoPoint", "8\n2 4 4 4 5 5 7 9\nq\n", false, "5", "2"},
    {"SignedValues", "+3\n-1 +0 2\nq\n", false, "0.333333", "1.24722"},
    {"CountAndValuesOnOneLine", "4 1 2 3 4 q\n", false, "2.5", "1.11803"},
    {"ValuesOverSeveralLines", "4\n1\n\n2\t3\n   4\nq\n", false, "2.5", "1.11803"},
    {"WindowsLineEnds", "4\r\n1 2 3 4\r\nq\r\n", false, "2.5", "1.11803"},
    {"SumBeyond32Bits", "2\n2147483647 1\nq\n", false, "1.07374e+09", "1.07374e+09"},
    {"CountZero", "0\nq\n", false, "nan", "nan"},
    {"NegativeCount", "-3\nq\n", false, "-0", "-0"},
    {"SurplusValueAnswersTheClosingRead", "4\n1 2 3 4 5\n", false, "2.5", "1.11803"},
    {"LettersForTheCount", "abc\n", false, "nan", "nan"},
    {"LoneSignForTheCount", "-\n", false, "nan", "nan"},
    {"LetterAmongValues", "3\n1 x\n", false, "0.333333", "0.471405"},
    {"DecimalPointAmongValues", "3\n1.5 2 3\n", false, "0.333333", "0.471405"},
    {"CountAbove32Bits", "99999999999\n", false, "0", "0"},
    {"CountBelow32Bits", "-99999999999\n", false, "-0", "-0"},
    {"ValueAbove32Bits", "2\n99999999999 1\n", false, "1.07374e+09", "1.07374e+09"},
    {"ValueBelow32Bits", "2\n-99999999999 1\n", false, "-1.07374e+09", "1.07374e+09"},
    // One past a limit may take another path through the C++ library than
    // eleven digits do: where long has 32 bits, as on Windows, the library's
    // own range check for long decides, not the int extractor's.
    {"CountOnePastTheLargest", "2147483648\n", false, "0", "0"},
    {"CountOnePastTheSmallest", "-2147483649\n", false, "-0", "-0"},
    {"ValueOnePastTheLargest", "2\n2147483648 1\n", false, "1.07374e+09", "1.07374e+09"},
    {"ValueOnePastTheSmallest", "2\n-2147483649 1\n", false, "-1.07374e+09", "1.07374e+09"},
    // Read in full, the largest count reads the values that follow it.
    {"LargestCountThenEndOfInput", "2147483647\n1 2", true, "1.39698e-09", "4.82525e-05"},
    {"EndOfInputAtTheCount", "", true, "nan", "nan"},
    {"EndOfInputAmongValues", "3\n5\n", true, "1.66667", "2.35702"},
    {"EndOfInputRightAfterDigits", "3\n5", true, "1.66667", "2.35702"},
    {"EndOfInputAfterAllValues", "4\n1 2 3 4", true, "2.5", "1.11803"},
};

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, WritesTheWholeDialogueAndEndsWithStatusZero) {
    const DialogueCase& tested = GetParam();
    ChildProcess avgdev = start_avgdev();
    avgdev.write_input(tested.input);
    if (tested.ends_with_end_of_input) {
        avgdev.close_input();
    }

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 0);
    EXPECT_EQ(avgdev.output(), whole_dialogue(tested.average, tested.deviation));
    EXPECT_EQ(avgdev.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, Dialogue, testing::ValuesIn(dialogue_cases), case_name<DialogueCase>);

// Step by step on pipes, as a person would answer at the console: each
// prompt has been written while the program waits, and the closing read
// waits through blank lines.
TEST(PipedDialogue, ShowsEachPromptWhileWaitingForItsAnswer) {
    ChildProcess avgdev = start_avgdev();

    avgdev.wait_for_output(count_prompt, hang_timeout);
    ASSERT_EQ(avgdev.output(), count_prompt);
    EXPECT_TRUE(avgdev.still_running_after(waiting_period));

    avgdev.write_input("4\n");
    avgdev.wait_for_output(count_prompt + hint_line, hang_timeout);
    ASSERT_EQ(avgdev.output(), count_prompt + hint_line);

    avgdev.write_input("1 2\n");
    EXPECT_TRUE(avgdev.still_running_after(waiting_period));
    EXPECT_EQ(avgdev.output(), count_prompt + hint_line);

    avgdev.write_input("3 4\n");
    avgdev.wait_for_output(whole_dialogue("2.5", "1.11803"), hang_timeout);
    ASSERT_EQ(avgdev.output(), whole_dialogue("2.5", "1.11803"));

    avgdev.write_input("\n \n\t\n");
    EXPECT_TRUE(avgdev.still_running_after(waiting_period));

    avgdev.write_input("q\n");
    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 0);
    EXPECT_EQ(avgdev.output(), whole_dialogue("2.5", "1.11803"));
    EXPECT_EQ(avgdev.errors(), "");
}

// Input read without a failure leaves the closing read waiting. For the
// limits themselves a failed read would print the same results, so only the
// wait tells that they were read as numbers in range.
struct WaitingCase {
    std::string name;
    std::string input;
    std::string average;
    std::string deviation;
};

const std::vector<WaitingCase> waiting_cases{
    {"CountZero", "0\n", "nan", "nan"},
    {"SmallestCount", "-2147483648\n", "-0", "-0"},
    {"LargestValue", "2\n2147483647 1\n", "1.07374e+09", "1.07374e+09"},
    {"SmallestValue", "2\n-2147483648 1\n", "-1.07374e+09", "1.07374e+09"},
};

void PrintTo(const WaitingCase& tested, std::ostream* out) {
    *out << tested.name;
}

class WaitingDialogue : public testing::TestWithParam<WaitingCase> {};

TEST_P(WaitingDialogue, WaitsForTheClosingCharacter) {
    const WaitingCase& tested = GetParam();
    ChildProcess avgdev = start_avgdev();
    avgdev.write_input(tested.input);

    avgdev.wait_for_output(whole_dialogue(tested.average, tested.deviation), hang_timeout);
    ASSERT_EQ(avgdev.output(), whole_dialogue(tested.average, tested.deviation));
    EXPECT_TRUE(avgdev.still_running_after(waiting_period));

    avgdev.write_input("x\n");
    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 0);
    EXPECT_EQ(avgdev.output(), whole_dialogue(tested.average, tested.deviation));
    EXPECT_EQ(avgdev.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(ReadWithoutFailure, WaitingDialogue, testing::ValuesIn(waiting_cases), case_name<WaitingCase>);

// A wait for output stops at the first byte that differs from what is
// expected, not at its time-out: here it is given none that a test run
// would see, so a wait that missed the difference would last until CTest
// ends the test. The prompt expected has a semicolon for its colon.
TEST(PipedDialogue, WaitForOutputEndsAtTheFirstByteThatDiffers) {
    constexpr ChildProcess::Duration beyond_any_test_run = std::chrono::hours{24};
    std::string astray = count_prompt;
    astray[astray.rfind(':')] = ';';
    ChildProcess avgdev = start_avgdev();

    EXPECT_FALSE(avgdev.wait_for_output(astray, beyond_any_test_run));
    EXPECT_TRUE(avgdev.still_running_after(ChildProcess::Duration{0})) << "the wait ended only with the program";
}

TEST(PipedDialogue, IgnoresCommandLineArguments) {
    ChildProcess avgdev = start_avgdev({"--help", "-v", "values.txt"});
    avgdev.write_input("2\n1 3\nq\n");

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 0);
    EXPECT_EQ(avgdev.output(), whole_dialogue("2", "1"));
    EXPECT_EQ(avgdev.errors(), "");
}

// Output that reaches nobody is a failure, reported once the dialogue has
// run its course: one line on standard error with the reason the system
// gives, whose wording is the system's own (Wine's C runtime, for one, says
// "Invalid argument" for a pipe whose reader has gone).
const std::string lost_output_message = "avgdev: cannot write the results: ";

// The rest of the line after `prefix` when `errors` is exactly one line
// that begins with it and goes on; nothing when it is anything else.
std::optional<std::string> one_error_line_after(const std::string& errors, std::string_view prefix) {
    const std::string line_end = console_text("\n");
    if (errors.size() < prefix.size() + line_end.size() || !errors.starts_with(prefix) || !errors.ends_with(line_end)) {
        return std::nullopt;
    }
    std::string rest = errors.substr(prefix.size(), errors.size() - prefix.size() - line_end.size());
    if (rest.empty() || rest.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    return rest;
}

// The reason in `errors` when they are exactly one lost-output line, or
// nothing when they are anything else.
std::optional<std::string> lost_output_reason(const std::string& errors) {
    return one_error_line_after(errors, lost_output_message);
}

TEST(LostOutput, ReaderGoneEndsWithStatusOneAndSaysWhy) {
    ChildProcess avgdev = start_avgdev();
    avgdev.close_output();
    avgdev.write_input("4\n1 2 3 4\nq\n");

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 1);
    EXPECT_NE(lost_output_reason(avgdev.errors()), std::nullopt) << avgdev.errors();
}

// The tests below start the program from a POSIX shell, which gives it a
// standard output that cannot be written or a memory limit.
#ifdef _WIN32
const std::string no_posix_shell = "Windows has no POSIX shell to start avgdev with a redirection";
#else
const std::string no_posix_shell;
#endif

// Starts the avgdev under test from /bin/sh, which runs `script` with the
// avgdev command as its "$@" and `zeroth_argument` as its $0: the command
// and the test's values reach the shell as arguments, never as command text.
ChildProcess start_avgdev_from_shell(const std::string& script, const std::string& zeroth_argument) {
    std::vector<std::string> shell_arguments{"-c", script, zeroth_argument};
    const std::vector<std::string> command = avgdev_command();
    shell_arguments.insert(shell_arguments.end(), command.begin(), command.end());
    return ChildProcess("/bin/sh", shell_arguments);
}

// There the reason's wording is known.
struct LostOutputCase {
    std::string name;
    std::string redirection;
    std::string input;
    std::string reason;
};

const std::string four_values = "4\n1 2 3 4\nq\n";

const std::vector<LostOutputCase> lost_output_cases{
    {"DiskFull", ">/dev/full", four_values, "No space left on device"},
    {"OutputClosed", ">&-", four_values, "Bad file descriptor"},
    // Every read then fails with a reason of its own; the message keeps the
    // first write's.
    {"DiskFullAndInputClosed", ">/dev/full <&-", "", "No space left on device"},
};

void PrintTo(const LostOutputCase& tested, std::ostream* out) {
    *out << tested.name;
}

class LostOutputRedirected : public testing::TestWithParam<LostOutputCase> {
  protected:
    void SetUp() override {
        if (!no_posix_shell.empty()) {
            GTEST_SKIP() << no_posix_shell;
        }
    }
};

TEST_P(LostOutputRedirected, EndsWithStatusOneAndSaysWhy) {
    const LostOutputCase& tested = GetParam();
    ChildProcess avgdev = start_avgdev_from_shell(R"(exec "$@" )" + tested.redirection, "sh");
    avgdev.write_input(tested.input);

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 1);
    EXPECT_EQ(avgdev.output(), "");
    EXPECT_EQ(lost_output_reason(avgdev.errors()), tested.reason) << avgdev.errors();
}

INSTANTIATE_TEST_SUITE_P(Redirections, LostOutputRedirected, testing::ValuesIn(lost_output_cases),
                         case_name<LostOutputCase>);

#ifdef __linux__
// A memory file sealed against writes, which the program's shell opens
// through /proc: every write to it fails with EPERM, errno 1.
class WriteSealedFile {
  public:
    WriteSealedFile() : descriptor_(memfd_create("avgdev-output", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
        // fcntl is the C library's only way to seal a file, and it is variadic.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
        if (descriptor_ < 0 || fcntl(descriptor_, F_ADD_SEALS, F_SEAL_WRITE) != 0) {
            throw std::system_error(errno, std::generic_category(), "a memory file sealed against writes");
        }
    }
    ~WriteSealedFile() { close(descriptor_); }
    WriteSealedFile(const WriteSealedFile&) = delete;
    WriteSealedFile& operator=(const WriteSealedFile&) = delete;
    WriteSealedFile(WriteSealedFile&&) = delete;
    WriteSealedFile& operator=(WriteSealedFile&&) = delete;

    [[nodiscard]] std::string path() const {
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor_);
    }

  private:
    int descriptor_;
};
#endif

// The lowest errno is a reason like any other.
TEST(LostOutput, WriteRefusedSaysWhy) {
#ifdef __linux__
    const WriteSealedFile sealed;
    ChildProcess avgdev = start_avgdev_from_shell(R"(exec "$@" >"$0")", sealed.path());
    avgdev.write_input(four_values);

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 1);
    EXPECT_EQ(lost_output_reason(avgdev.errors()), std::string("Operation not permitted")) << avgdev.errors();
#else
    GTEST_SKIP() << "a file that refuses every write is a Linux memory file sealed against writes";
#endif
}

// The address-space limit that the program starts under, in KiB, where the
// build sets one; where it cannot, it says why (tests/CMakeLists.txt).
#ifdef AVGDEV_MEMORY_LIMIT_KIB
constexpr long long memory_limit_kib = AVGDEV_MEMORY_LIMIT_KIB;
const std::string no_memory_limit_because;
#else
constexpr long long memory_limit_kib = 0;
const std::string no_memory_limit_because = AVGDEV_NO_MEMORY_LIMIT_BECAUSE;
#endif
constexpr long long memory_limit_bytes = memory_limit_kib * 1024LL;
// More values than the whole limit could hold, so the list must outgrow it.
constexpr long long values_beyond_the_limit = memory_limit_bytes / static_cast<long long>(sizeof(int)) + 1;

// How many values the program says it held when memory ran out, when
// `errors` is exactly that one line; nothing when it is anything else.
std::optional<long long> values_held_when_memory_ran_out(const std::string& errors) {
    const std::string_view unit = " values";
    std::optional<std::string> number = one_error_line_after(errors, "avgdev: not enough memory for more than ");
    if (!number || !number->ends_with(unit)) {
        return std::nullopt;
    }
    number->resize(number->size() - unit.size());
    const auto is_digit = [](char character) { return character >= '0' && character <= '9'; };
    if (number->empty() || !std::all_of(number->begin(), number->end(), is_digit)) {
        return std::nullopt;
    }
    return std::stoll(*number);
}

// Sends "1 " values until the program stops reading them; it has ended once
// its end of the input pipe is gone.
void write_values_until_the_program_stops(ChildProcess& avgdev, long long count) {
    constexpr std::size_t values_per_write = 32768;
    std::string chunk;
    for (std::size_t i = 0; i < values_per_write; ++i) {
        chunk += "1 ";
    }
    try {
        for (long long written = 0; written < count; written += static_cast<long long>(values_per_write)) {
            avgdev.write_input(chunk);
        }
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::broken_pipe) {
            throw;
        }
    }
}

// The avgdev under test under the memory limit, its standard output
// redirected as `redirection` says.
ChildProcess start_avgdev_under_the_memory_limit(const std::string& redirection) {
    return start_avgdev_from_shell(R"(ulimit -v "$0" && exec "$@" )" + redirection, std::to_string(memory_limit_kib));
}

void send_more_values_than_the_limit_holds(ChildProcess& avgdev) {
    avgdev.write_input(std::to_string(values_beyond_the_limit) + "\n");
    write_values_until_the_program_stops(avgdev, values_beyond_the_limit);
    avgdev.close_input();
}

void expect_a_count_of_values_held(const std::string& line) {
    const std::optional<long long> values_held = values_held_when_memory_ran_out(line);
    if (!values_held) {
        FAIL() << "no count of values held in: " << line;
    }
    EXPECT_GT(*values_held, 0);
    EXPECT_LT(*values_held, values_beyond_the_limit);
}

class OutOfMemory : public testing::Test {
  protected:
    void SetUp() override {
        if (!no_memory_limit_because.empty()) {
            GTEST_SKIP() << no_memory_limit_because;
        }
    }
};

TEST_F(OutOfMemory, ListTooLongEndsWithStatusOneAndSaysHowFarItGot) {
    ChildProcess avgdev = start_avgdev_under_the_memory_limit("");
    send_more_values_than_the_limit_holds(avgdev);

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 1);
    EXPECT_EQ(avgdev.output(), count_prompt + hint_line);
    expect_a_count_of_values_held(avgdev.errors());
}

// Both failures are told, in the order they happened.
TEST_F(OutOfMemory, OutputLostBeforeIsToldToo) {
    ChildProcess avgdev = start_avgdev_under_the_memory_limit(">/dev/full");
    send_more_values_than_the_limit_holds(avgdev);

    EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 1);
    const std::string& errors = avgdev.errors();
    const std::size_t second_line = errors.find('\n') + 1;
    expect_a_count_of_values_held(errors.substr(0, second_line));
    EXPECT_EQ(lost_output_reason(errors.substr(second_line)), std::string("No space left on device")) << errors;
}

} // namespace

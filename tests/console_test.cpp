// The built avgdev at a console, typed at key by key as a person types:
// what the console shows, echo included, whether the program waits or
// ends, and its exit status. On Linux a terminal in its default mode; on
// Windows a Win32 console, where Ctrl+Z and Enter end the input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "avgdev_under_test.hpp"
#include "console_session.hpp"

namespace {

// Generous: these only catch a program that hangs or holds its prompt back,
// never a slow one.
constexpr ConsoleSession::Duration hang_timeout{60'000};
// How long the program must keep waiting for input to count as waiting.
constexpr ConsoleSession::Duration waiting_period{500};

using dialogue_text::closing_prompt;
using dialogue_text::count_prompt;
using dialogue_text::hint_line;
using dialogue_text::result_lines;

// The keys that end the input at the start of a line, and right after
// digits on the same line. A terminal hands a line over at Ctrl-D, so the
// digits need a second one; a Win32 console reads Ctrl+Z as a character of
// the line that Enter hands over, and the C runtime ends the input there.
#ifdef _WIN32
const std::string end_of_input = "\x1a\n";
const std::string end_of_input_after_digits = "\x1a\n";
#else
const std::string end_of_input = "\x04";
const std::string end_of_input_after_digits = "\x04\x04";
#endif

// Why a case of a terminal's own keys cannot be played here; nothing on a
// terminal.
#ifdef _WIN32
const std::string terminal_only = "a Win32 console has no Ctrl-D: Ctrl+Z and Enter end the input";
#else
const std::string terminal_only;
#endif

// The program shows `shown`, then the person types `typed`.
struct Turn {
    std::string shown;
    std::string typed;
};

enum class Then { keeps_waiting, ends_with_status_zero };

struct ConsoleCase {
    std::string name;
    std::vector<Turn> turns;
    // What the program shows after the last turn.
    std::string shown_at_end;
    Then then;
    // Why this system's console cannot play the case; empty where it can.
    // The braces keep GCC's -Wmissing-field-initializers quiet for the rows
    // that leave it out, which clang-tidy 19 calls redundant.
    std::string skipped_because{}; // NOLINT(readability-redundant-member-init)
};

std::string case_name(const testing::TestParamInfo<ConsoleCase>& tested) {
    return tested.param.name;
}

// A failure names the case rather than dumping its bytes.
void PrintTo(const ConsoleCase& tested, std::ostream* out) {
    *out << tested.name;
}

const std::string four_values_results = result_lines("2.5", "1.11803") + closing_prompt;
const std::string count_zero_results = hint_line + result_lines("nan", "nan") + closing_prompt;

const ConsoleCase documented_session{"DocumentedSession",
                                     {{count_prompt, "4\n"}, {hint_line, "1 2 3 4\n"}, {four_values_results, "q\n"}},
                                     "",
                                     Then::ends_with_status_zero};

const std::vector<ConsoleCase> console_cases{
    documented_session,
    {"PromptShownBeforeAnythingIsTyped", {}, count_prompt, Then::keeps_waiting},
    {"WaitsForTheValuesStillMissing", {{count_prompt, "4\n"}, {hint_line, "1 2\n"}}, "", Then::keeps_waiting},
    {"EnterAndBlanksAtTheClosingPrompt",
     {{count_prompt, "0\n"}, {count_zero_results, "\n"}, {"", "  \n"}},
     "",
     Then::keeps_waiting},
    {"CharacterAfterBlanksAtTheClosingPrompt",
     {{count_prompt, "0\n"}, {count_zero_results, "\n"}, {"", "  \n"}, {"", "q\n"}},
     "",
     Then::ends_with_status_zero},
    {"EndOfInputAtTheCount", {{count_prompt, end_of_input}}, count_zero_results, Then::ends_with_status_zero},
    {"EndOfInputOnALineOfItsOwn",
     {{count_prompt, "3\n"}, {hint_line, "5\n"}, {"", end_of_input}},
     result_lines("1.66667", "2.35702") + closing_prompt,
     Then::ends_with_status_zero},
    {"EndOfInputRightAfterDigits",
     {{count_prompt, "3\n"}, {hint_line, "5" + end_of_input_after_digits}},
     result_lines("1.66667", "2.35702") + closing_prompt,
     Then::ends_with_status_zero},
    {"OneCtrlDRightAfterDigitsOnlyHandsThemOver",
     {{count_prompt, "3\n"}, {hint_line, "5\x04"}},
     "",
     Then::keeps_waiting,
     terminal_only},
    {"EndOfInputAtTheClosingPrompt",
     {{count_prompt, "0\n"}, {count_zero_results, end_of_input}},
     "",
     Then::ends_with_status_zero},
    {"MistypedValue",
     {{count_prompt, "3\n"}, {hint_line, "1 x\n"}},
     result_lines("0.333333", "0.471405") + closing_prompt,
     Then::ends_with_status_zero},
};

// Waits until the console shows `expected`, as given to as_shown(), and
// says so; false, with the difference, once it shows anything else.
bool shows(ConsoleSession& avgdev, const std::string& expected) {
    const std::string shown = ConsoleSession::as_shown(expected);
    avgdev.wait_for_screen(shown, hang_timeout);
    const std::string& screen = avgdev.screen();
    EXPECT_EQ(screen, shown);
    return screen == shown;
}

// Plays `tested` at a console, each turn typed once the console shows
// what comes before it, as a person waits for the prompt; returns what the
// console shows at the end. It stops at the first screen that differs
// from the case's, since nothing typed after it could mend it.
std::string play_at_the_console(const ConsoleCase& tested) {
    ConsoleSession avgdev(avgdev_command());
    std::string expected;
    for (const Turn& turn : tested.turns) {
        expected += turn.shown;
        SCOPED_TRACE("before typing " + testing::PrintToString(turn.typed));
        if (!shows(avgdev, expected)) {
            return avgdev.screen();
        }
        avgdev.type(turn.typed);
        expected += ConsoleSession::echo_of(turn.typed);
    }
    expected += tested.shown_at_end;
    SCOPED_TRACE("after the last turn");
    if (!shows(avgdev, expected)) {
        return avgdev.screen();
    }

    if (tested.then == Then::keeps_waiting) {
        EXPECT_TRUE(avgdev.still_running_after(waiting_period)) << "ended, where it should wait for more input";
    } else {
        EXPECT_EQ(avgdev.wait_for_exit(hang_timeout), 0);
    }
    EXPECT_EQ(avgdev.screen(), ConsoleSession::as_shown(expected)) << "once it has ended or waited";
    return avgdev.screen();
}

class AtTheConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(AtTheConsole, ShowsTheDialogueAsTyped) {
    if (!GetParam().skipped_because.empty()) {
        GTEST_SKIP() << GetParam().skipped_because;
    }
    play_at_the_console(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Typed, AtTheConsole, testing::ValuesIn(console_cases), case_name);

// A wait for the screen stops at the first byte that differs from what is
// expected, not at its time-out: here it is given none that a test run
// would see, so a wait that missed the difference would last until CTest
// ends the test. The prompt expected has a semicolon for its colon.
TEST(ConsoleDialogue, WaitForTheScreenEndsAtTheFirstByteThatDiffers) {
    constexpr ConsoleSession::Duration beyond_any_test_run = std::chrono::hours{24};
    std::string astray = count_prompt;
    astray[astray.rfind(':')] = ';';
    ConsoleSession avgdev(avgdev_command());

    EXPECT_FALSE(avgdev.wait_for_screen(ConsoleSession::as_shown(astray), beyond_any_test_run));
    EXPECT_TRUE(avgdev.still_running_after(ConsoleSession::Duration{0})) << "the wait ended only with the program";
}

std::string read_file(const std::string& path) {
    const std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The session that the user's README shows, in the form that
// ConsoleSession::as_shown takes: its lines, each with "\n".
#ifdef _WIN32
// README.txt, beside avgdev.exe in the zip: the lines indented by four
// blanks under the heading "A session", with CRLF line ends.
std::string documented_screen() {
    std::string readme = read_file(AVGDEV_USER_README);
    std::erase(readme, '\r');
    const std::string heading = "\nA session\n";
    const std::string indent = "    ";
    std::size_t position = readme.find(heading);
    if (position == std::string::npos) {
        return "";
    }
    position = readme.find("\n" + indent, position + heading.size());
    std::string block;
    std::string pending_empty_lines;
    while (position != std::string::npos && position + 1 < readme.size()) {
        const std::size_t line_start = position + 1;
        const std::size_t line_end = readme.find('\n', line_start);
        const std::string line = readme.substr(line_start, line_end - line_start);
        if (line.empty()) {
            pending_empty_lines += '\n';
        } else if (line.starts_with(indent)) {
            block += pending_empty_lines + line.substr(indent.size()) + '\n';
            pending_empty_lines.clear();
        } else {
            break;
        }
        position = line_end;
    }
    return block;
}
#else
// README.md: the first text block under the heading "## A session".
std::string documented_screen() {
    const std::string readme = read_file(AVGDEV_USER_README);
    const std::string fence = "```text\n";
    const std::size_t heading = readme.find("\n## A session\n");
    const std::size_t start = heading == std::string::npos ? std::string::npos : readme.find(fence, heading);
    const std::size_t end = start == std::string::npos ? std::string::npos : readme.find("```", start + fence.size());
    if (end == std::string::npos) {
        return "";
    }
    return readme.substr(start + fence.size(), end - start - fence.size());
}
#endif

TEST(UserReadme, ShowsTheSessionAsTheConsoleShowsIt) {
    const std::string documented = documented_screen();
    ASSERT_NE(documented, "") << "no session found in " << AVGDEV_USER_README;
    const std::string shown = play_at_the_console(documented_session);
    // A session that went astray has failed already, and what it showed
    // up to there is no session to hold the README to.
    if (!HasFailure()) {
        EXPECT_EQ(ConsoleSession::as_shown(documented), shown);
    }
}

} // namespace

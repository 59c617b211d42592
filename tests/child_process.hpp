// A program started with its standard input, output and error on pipes, so
// that a test talks to it the way a person at the console does: it can send
// input a piece at a time, keep input open, and watch what arrives when.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ChildProcess {
  public:
    using Duration = std::chrono::milliseconds;

    // Starts `program` with `arguments`; throws std::system_error when it
    // cannot be started.
    explicit ChildProcess(const std::string& program, const std::vector<std::string>& arguments = {});
    // Kills the program if it is still running, so a failed test never
    // leaves one behind.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    void write_input(std::string_view text);
    // What a person does with Ctrl-D (or Ctrl-Z on Windows): the end of input.
    void close_input();
    // What a reader that goes away does, such as `head` in a pipeline: from
    // then on the program's writes to its standard output fail. On POSIX the
    // program has SIGPIPE ignored, as under the shell's `trap '' PIPE`, so
    // they fail with EPIPE rather than end it; Windows has no such signal.
    void close_output();

    // Collects output until standard output is exactly `expected`, both
    // output pipes close, or `timeout` passes; and at once when it holds
    // what `expected` does not begin with, since a pipe only ever adds to
    // it. True when the output is exactly `expected`.
    bool wait_for_output(std::string_view expected, Duration timeout);
    // Collects output for `period` and reports whether the program has still
    // not ended by then.
    bool still_running_after(Duration period);
    // Collects output until the program ends; its exit status, or nothing
    // when it is still running after `timeout`.
    std::optional<int> wait_for_exit(Duration timeout);

    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] const std::string& errors() const { return errors_; }

  private:
    using Clock = std::chrono::steady_clock;

    // Reads whatever the output pipes hold until `done()` holds, both pipes
    // have closed, or the deadline passes.
    template <typename Predicate> void collect_until(Clock::time_point deadline, Predicate done);
    // One read from the output pipes, waiting until the deadline at most;
    // false once both pipes have closed.
    bool collect_once(Clock::time_point deadline);
    [[nodiscard]] bool output_closed() const;
    // The exit status once the program has ended, without waiting.
    std::optional<int> exit_status();

    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string output_;
    std::string errors_;
};

template <typename Predicate> void ChildProcess::collect_until(Clock::time_point deadline, Predicate done) {
    while (!done() && Clock::now() < deadline && collect_once(deadline)) {
    }
}

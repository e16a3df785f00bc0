#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Outcome
{
    bool ended = false;
    int status = 0;
    std::string output;
    std::string error;
};

class Pipe
{
public:
    Pipe() { ok_ = ::pipe(ends_.data()) == 0; }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return ok_; }
    int Read() const { return ends_[0]; }
    int Write() const { return ends_[1]; }
    void CloseRead() { Close(0); }
    void CloseWrite() { Close(1); }

private:
    void Close(int end)
    {
        if (ends_[end] >= 0)
            ::close(ends_[end]);
        ends_[end] = -1;
    }
    std::array<int, 2> ends_{-1, -1};
    bool ok_ = false;
};

// Runs the built program with `arguments`, without a display and without Qt's platform
// variable, so an answer that needed a window would fail; gives up after `timeout`.
Outcome RunProgram(const std::vector<std::string>& arguments, std::chrono::seconds timeout)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
            variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = QUVARIN_EXECUTABLE;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Outcome outcome;
    Pipe out;
    Pipe err;
    if (!out.Ok() || !err.Ok())
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.Write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Write(), STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    out.CloseWrite();
    err.CloseWrite();

    // Both pipes are drained until the program closes them (it ends) or the deadline passes.
    const auto deadline = Clock::now() + timeout;
    std::array<pollfd, 2> fds{pollfd{out.Read(), POLLIN, 0}, pollfd{err.Read(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&outcome.output, &outcome.error};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    while (Clock::now() < deadline) {
        if (::waitpid(pid, &outcome.status, WNOHANG) == pid) {
            outcome.ended = true;
            return outcome;
        }
        std::this_thread::sleep_for(2ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return outcome;
}

struct Case
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* inOutput; // "" : standard output stays empty
    const char* inError;  // "" : standard error stays empty
};

TEST(ProgramArguments, HelpAndVersionPrintAndEveryOtherArgumentIsRefused)
{
    const Case cases[] = {
        {"--help", {"--help"}, 0, "Usage: " QUVARIN_EXECUTABLE " [options]", ""},
        {"-h", {"-h"}, 0, "-v, --version  Show the version and exit.", ""},
        {"--version", {"--version"}, 0, "quvarin 1.0\n", ""},
        {"-v", {"-v"}, 0, "quvarin 1.0\n", ""},
        {"unknown option", {"--no-such-option"}, 2, "", "quvarin: Unknown option 'no-such-option'."},
        {"positional argument", {"keyword"}, 2, "", "quvarin: unexpected argument 'keyword'."},
        {"end of options alone", {"--"}, 2, "", "quvarin: no arguments are taken."},
        {"Qt's platform option", {"-platform", "offscreen"}, 2, "", "Unknown option 'platform'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunProgram(c.arguments, 20s);
        ASSERT_TRUE(outcome.ended) << "still running after 20 s";
        ASSERT_TRUE(WIFEXITED(outcome.status)) << "ended by signal " << WTERMSIG(outcome.status);
        EXPECT_EQ(WEXITSTATUS(outcome.status), c.exitCode) << outcome.error;
        const std::string output = c.inOutput;
        const std::string error = c.inError;
        if (output.empty())
            EXPECT_EQ(outcome.output, "");
        else
            EXPECT_NE(outcome.output.find(output), std::string::npos) << outcome.output;
        if (error.empty()) {
            EXPECT_EQ(outcome.error, "");
        } else {
            EXPECT_NE(outcome.error.find(error), std::string::npos) << outcome.error;
            EXPECT_NE(outcome.error.find("Try 'quvarin --help'."), std::string::npos) << outcome.error;
        }
    }
}

} // namespace

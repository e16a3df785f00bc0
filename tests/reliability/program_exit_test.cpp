#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/http_server/http_server.h"
#include "support/router/router.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the real program offscreen against `serviceBase`; returns its process id or -1.
pid_t StartProgram(const std::string& serviceBase, int port)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("QUVARIN_", 0) != 0 && variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("QUVARIN_SERVICE_BASE=" + serviceBase);
    variables.push_back("QUVARIN_COUNTER_HOST=127.0.0.1:" + std::to_string(port));
    variables.push_back("QUVARIN_INVITE_URL=" + serviceBase + "/invite");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = QUVARIN_EXECUTABLE;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// Waits up to `timeout` for the child to end; its wait status, or -1 when it still runs.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        std::this_thread::sleep_for(2ms);
    }
    return -1;
}

void Kill(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Ending
{
    int status; // -1: still ran 10 s after the signal (then killed)
    double ms;
};

Ending SignalAndWait(pid_t pid, int signal)
{
    const auto start = Clock::now();
    if (::kill(pid, signal) != 0)
        return {-1, 0};
    const int status = WaitForExit(pid, 10s);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (status == -1)
        Kill(pid);
    return {status, ms};
}

TEST(ProgramExit, TerminationSignalsQuitCleanlyWhileAWorkerHangs)
{
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        support::RawServer stalled("", support::RawServer::Then::Hold);
        const pid_t pid = StartProgram(stalled.BaseUrl(), stalled.Port());
        ASSERT_GT(pid, 0);
        // The counter request of the start-up is taken in and never answered.
        const bool connected = stalled.WaitForConnections(1, 20s);
        if (!connected)
            Kill(pid);
        ASSERT_TRUE(connected);

        const auto [status, exitMs] = SignalAndWait(pid, signal);
        std::printf("program ended %.1f ms after %s\n", exitMs, name);
        ASSERT_NE(status, -1) << "still running 10 s after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

TEST(ProgramExit, ATerminationSignalStopsTheReadingOfALargeAnswer)
{
    // A home configuration of numbers just under the 64 MiB cap: reading it takes long enough to be
    // caught at it, and its document would pass the budget.
    std::string answer = R"({"result":{"hotKeyword":[{"keywords":[)";
    answer.reserve(64u << 20);
    while (answer.size() + 8 < (64u << 20))
        answer += "1.25e-3,";
    answer += "1]}]}}";
    searchtest::Router router; // outlives the server, whose threads call it
    support::HttpServer server;
    router.Attach(server);
    router.On("/", searchtest::Page("<b>&nbsp;x</b>"));
    router.On("//nav/sys/indexconfig?", searchtest::Json(answer));
    const pid_t pid = StartProgram(server.BaseUrl(), server.Port());
    ASSERT_GT(pid, 0);
    // The answer has arrived and is being read once the program holds it and its copy.
    long idle = -1;
    const auto deadline = Clock::now() + 20s;
    bool reading = false;
    while (!reading && Clock::now() < deadline) {
        const long now = ResidentKiB(pid);
        if (idle < 0 || (now > 0 && now < idle))
            idle = now;
        reading = now > idle + 100 * 1024;
        if (!reading)
            std::this_thread::sleep_for(1ms);
    }
    if (!reading)
        Kill(pid);
    ASSERT_TRUE(reading);

    const auto [status, exitMs] = SignalAndWait(pid, SIGTERM);
    std::printf("program ended %.1f ms after SIGTERM while reading a 64 MiB answer\n", exitMs);
    ASSERT_NE(status, -1) << "still running 10 s after the signal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

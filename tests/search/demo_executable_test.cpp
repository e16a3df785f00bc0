#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

extern char** environ;

namespace {

// The demo service program, started on a free port and stopped with SIGTERM.
class DemoProcess
{
public:
    explicit DemoProcess(const char* port)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        output_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>(QUVARIN_DEMO_BINARY), const_cast<char*>(port), nullptr};
        if (posix_spawn(&pid_, QUVARIN_DEMO_BINARY, &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
    }
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;
    ~DemoProcess()
    {
        Stop();
        if (output_ >= 0)
            close(output_);
    }

    bool Started() const { return pid_ > 0; }

    // The first line the program prints, or what arrived before the deadline.
    std::string FirstLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd descriptor{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&descriptor, 1, int(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t got = read(output_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, std::size_t(got));
        }
        return line.substr(0, line.find('\n'));
    }

    // Exit status after SIGTERM; -1 when the process did not end normally.
    int Stop()
    {
        if (pid_ <= 0)
            return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

TEST(DemoExecutable, PrintsItsPortServesAndStopsCleanly)
{
    DemoProcess process("0");
    ASSERT_TRUE(process.Started());
    const std::string line = process.FirstLine(std::chrono::seconds(15));
    const std::string prefix = "quvarin-demo-service listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::stoi(line.substr(prefix.size()));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    const auto counter = client.Get("/count1/count.asp?id=71140&sx=2&ys=43");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->status, 200);
    const auto search = client.Get("//nav/search/list?version_code=18&dev_id=x&api_version=1&q=%E6%98%9F%E8%BE%B0");
    ASSERT_TRUE(search);
    EXPECT_NE(search->body.find("星辰"), std::string::npos);

    EXPECT_EQ(process.Stop(), 0);
}

TEST(DemoExecutable, RefusesAPortThatIsNoNumber)
{
    DemoProcess process("not-a-port");
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(process.FirstLine(std::chrono::seconds(15)), "");
    EXPECT_EQ(process.Stop(), 2);
}

} // namespace

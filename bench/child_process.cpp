#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace bench {

Fd::~Fd()
{
    if (value >= 0)
        close(value);
}

Child::~Child()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

std::unique_ptr<Child> Spawn(const std::string& program, const std::map<std::string, std::string>& settings,
                             int capturedFd, const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        if (!settings.contains(line.substr(0, line.find('='))))
            environment.push_back(line);
    }
    for (const auto& [name, value] : settings)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return nullptr;
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.value, capturedFd);
    std::string path = program;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {path.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    auto child = std::make_unique<Child>();
    const int failed = posix_spawn(&child->pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        child->pid = -1;
        return nullptr;
    }
    child->output = std::move(readEnd);
    return child;
}

std::optional<std::string> LineStarting(Child& child, const std::string& prefix,
                                        std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        for (std::size_t end; (end = child.pending.find('\n')) != std::string::npos;) {
            std::string line = child.pending.substr(0, end);
            child.pending.erase(0, end + 1);
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd wait{child.output.value, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(child.output.value, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        child.pending.append(buffer, static_cast<std::size_t>(n));
    }
}

double StatusMb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

} // namespace bench

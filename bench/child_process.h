#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The programs a probe starts: spawned with extra settings in their environment, one of their
// output streams read line by line, ended (SIGTERM, then reaped) when the handle goes.
namespace bench {

struct Fd
{
    explicit Fd(int value = -1) : value(value) {}
    Fd(Fd&& other) noexcept : value(std::exchange(other.value, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(value, other.value);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int value;
};

struct Child
{
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid = -1;
    Fd output; // the child's stderr or stdout, whichever was asked for
    std::string pending;
};

// Starts `program` with `arguments`, the environment plus `settings`, its `capturedFd` (1 or 2)
// going to `Child::output`; null when it could not start.
std::unique_ptr<Child> Spawn(const std::string& program, const std::map<std::string, std::string>& settings,
                             int capturedFd, const std::vector<std::string>& arguments = {});

// The next whole line of the child's output that starts with `prefix`; none when the output ends
// or `deadline` passes first.
std::optional<std::string> LineStarting(Child& child, const std::string& prefix,
                                        std::chrono::steady_clock::time_point deadline);

// A figure of /proc/PID/status in MB, such as "VmHWM:" (the peak) or "VmRSS:" (now).
double StatusMb(pid_t pid, const std::string& field);

} // namespace bench

// Start-up and memory of the program against a bare Qt window, each started as its own process in
// this same run, and the search driver's figures (longest event-loop gap, memory after a search)
// against a local service that this probe serves. The counter host is a port that takes
// connections and never answers, or a closed port. Prints "name <number> ms|MB" lines.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "inputs.h"

namespace {

using bench::Child;
using bench::Fd;
using bench::LineStarting;
using bench::Spawn;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A loopback socket that is listening: connections complete in the kernel and are never answered.
Fd SilentListener(int& port)
{
    Fd socketFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(socketFd.value, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketFd.value, 128) != 0 ||
        getsockname(socketFd.value, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Fd();
    port = ntohs(address.sin_port);
    return socketFd;
}

// A port on which nothing listens (taken from a socket that is closed again at once).
int ClosedPort()
{
    int port = 0;
    Fd taken = SilentListener(port);
    return port;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct StartFigures
{
    std::vector<double> firstPaintMs;
    std::vector<double> peakRssMb;
};

// One start: process start to the end of the first paint, and the peak memory once it has settled.
bool StartOnce(const std::string& program, const std::map<std::string, std::string>& settings, StartFigures& figures,
               const std::string& argument = {})
{
    const Clock::time_point started = Clock::now();
    std::unique_ptr<Child> child =
        Spawn(program, settings, STDERR_FILENO, argument.empty() ? std::vector<std::string>{} : std::vector{argument});
    if (!child)
        return false;
    const std::optional<std::string> line = LineStarting(*child, "first-paint ", started + 20s);
    if (!line)
        return false;
    const Clock::time_point painted{std::chrono::nanoseconds(std::stoll(line->substr(12)))};
    figures.firstPaintMs.push_back(std::chrono::duration<double, std::milli>(painted - started).count());
    // The start-up work that follows the first paint (workers, the counter request) counts too.
    std::this_thread::sleep_for(500ms);
    figures.peakRssMb.push_back(bench::StatusMb(child->pid, "VmHWM:"));
    return true;
}

void Print(const char* name, double value, const char* unit)
{
    std::printf("%s %.2f %s\n", name, value, unit);
}

#ifdef SEARCH_DRIVER
// Serves the search answer with 10,000 hits whose links point back here, and their detail page.
class LocalService
{
public:
    LocalService()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        const std::string base = "http://127.0.0.1:" + std::to_string(port_);
        answer_ = Replaced(bench::SearchAnswerUtf8(10000), "http://127.0.0.1:18080", base);
        page_ = Replaced(bench::DetailPageUtf8(2000), "http://127.0.0.1/p/", base + "/p/");
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path.find("/nav/search/list") != std::string::npos)
                response.set_content(answer_, "application/json; charset=utf-8");
            else if (request.path.find("/detail/") != std::string::npos)
                response.set_content(page_, "text/html; charset=utf-8");
            else
                response.status = 404;
        });
        // Already listening: requests wait in the queue until the thread takes them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalService()
    {
        server_.stop();
        thread_.join();
    }
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    static std::string Replaced(std::string text, const std::string& from, const std::string& to)
    {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    }

    httplib::Server server_;
    int port_ = 0;
    std::string answer_;
    std::string page_;
    std::thread thread_;
};

// The driver prints its own figure lines on stdout; they are passed on as they are.
bool DriveSearch(const std::string& driver, const std::map<std::string, std::string>& settings)
{
    std::unique_ptr<Child> child = Spawn(driver, settings, STDOUT_FILENO);
    if (!child)
        return false;
    const Clock::time_point deadline = Clock::now() + 60s;
    bool any = false;
    while (std::optional<std::string> line = LineStarting(*child, "", deadline)) {
        if (*line == "done")
            return any;
        std::printf("%s\n", line->c_str());
        any = true;
    }
    return false;
}
#endif

} // namespace

int main()
{
    int silentPort = 0;
    const Fd silent = SilentListener(silentPort);
    const std::string silentHost = "127.0.0.1:" + std::to_string(silentPort);
    const std::string closedHost = "127.0.0.1:" + std::to_string(ClosedPort());
    const std::map<std::string, std::string> notAnswering = {
        {"QUVARIN_REPORT_FIRST_PAINT", "1"},
        {"QUVARIN_COUNTER_HOST", silentHost},
        {"QUVARIN_SERVICE_BASE", "http://" + silentHost},
    };
    const std::map<std::string, std::string> closed = {
        {"QUVARIN_REPORT_FIRST_PAINT", "1"},
        {"QUVARIN_COUNTER_HOST", closedHost},
        {"QUVARIN_SERVICE_BASE", "http://" + closedHost},
    };

    StartFigures ours, bare;
    [[maybe_unused]] StartFigures withSearch, withSearchClosed;
    bool failed = false;
    std::vector<std::function<bool()>> starts = {
        [&] { return StartOnce(QUVARIN_PROGRAM, notAnswering, ours); },
        [&] {
            return StartOnce(BARE_WINDOW, {{"QUVARIN_REPORT_FIRST_PAINT", "1"}}, bare);
        },
#ifdef SEARCH_DRIVER
        // The program with its search logic wired in: the start-up requests go out.
        [&] { return StartOnce(SEARCH_DRIVER, notAnswering, withSearch, "idle"); },
        [&] { return StartOnce(SEARCH_DRIVER, closed, withSearchClosed, "idle"); },
#endif
    };
    // A start runs a little slower or faster for what ended just before it (the X server still
    // tearing down the last window): the order turns by one each round, so each start follows
    // each other one equally often.
    for (int run = 0; run < 12; ++run) {
        for (std::size_t k = 0; k < starts.size(); ++k)
            failed |= !starts[(k + static_cast<std::size_t>(run)) % starts.size()]();
    }
    if (failed)
        std::fprintf(stderr, "window_probe: a window did not report its first paint\n");
    Print("startup_first_paint", Median(ours.firstPaintMs), "ms");
    Print("startup_bare_window", Median(bare.firstPaintMs), "ms");
    Print("rss_idle", Median(ours.peakRssMb), "MB");
    Print("rss_bare_window", Median(bare.peakRssMb), "MB");
#ifdef SEARCH_DRIVER
    Print("startup_first_paint_with_search", Median(withSearch.firstPaintMs), "ms");
    Print("startup_first_paint_with_search_closed_port", Median(withSearchClosed.firstPaintMs), "ms");
    Print("rss_idle_with_search_start", Median(withSearch.peakRssMb), "MB");
#endif

#ifdef SEARCH_DRIVER
    LocalService service;
    const std::map<std::string, std::string> searching = {
        {"QUVARIN_COUNTER_HOST", silentHost},
        {"QUVARIN_SERVICE_BASE", service.Base()},
    };
    if (!DriveSearch(SEARCH_DRIVER, searching))
        std::fprintf(stderr, "window_probe: the search driver gave no figures\n");
#endif
    return failed ? 1 : 0;
}

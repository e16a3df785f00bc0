#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <pthread.h>

#include <httplib.h>

#include "demo_service.h"

namespace {

constexpr int kDefaultPort = 18080;

// The port comes from the first argument, else QUVARIN_DEMO_PORT, else the default; 0 picks a free one.
int ChoosePort(int argc, char** argv)
{
    const char* given = argc > 1 ? argv[1] : std::getenv("QUVARIN_DEMO_PORT");
    if (!given || !*given)
        return kDefaultPort;
    char* end = nullptr;
    const long port = std::strtol(given, &end, 10);
    if (*end != '\0' || port < 0 || port > 65535)
        return -1;
    return int(port);
}

} // namespace

int main(int argc, char** argv)
{
    const int wanted = ChoosePort(argc, argv);
    if (wanted < 0) {
        std::fprintf(stderr, "usage: quvarin-demo-service [port]\n");
        return 2;
    }

    // Signals are taken by sigwait below, not by whichever thread they happen to hit.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server server;
    int port = wanted;
    if (wanted == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", wanted)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "quvarin-demo-service: cannot listen on 127.0.0.1:%d\n", wanted);
        return 1;
    }

    demo::DemoService service(demo::Catalogue::Generate(), "http://127.0.0.1:" + std::to_string(port));
    service.Mount(server);

    std::thread listener([&server] { server.listen_after_bind(); });
    std::printf("quvarin-demo-service listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    listener.join();
    return 0;
}

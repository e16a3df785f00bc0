#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>

#include "demo_server.h"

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

    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    demo::DemoServer server(wanted);
    if (!server.Listening()) {
        std::fprintf(stderr, "quvarin-demo-service: cannot listen on 127.0.0.1:%d\n", wanted);
        return 1;
    }
    std::printf("quvarin-demo-service listening on %s (%zu resources)\n", server.Base().c_str(),
                server.Service().GetCatalogue().Resources().size());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}

#include "demo_server.h"

#include <chrono>

#include <httplib.h>

namespace demo {

DemoServer::DemoServer(int port, Catalogue catalogue) : server_(std::make_unique<httplib::Server>())
{
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else if (server_->bind_to_port("127.0.0.1", port))
        port_ = port;
    if (port_ <= 0) {
        port_ = -1;
        return;
    }
    // Clients keep their connections for the next request; an idle one holds stop() until this
    // runs out, so it is short: a page and its picture still share a connection.
    server_->set_keep_alive_timeout(1);
    service_ = std::make_unique<DemoService>(std::move(catalogue), Base());
    service_->Mount(*server_);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already accepts connections; this only makes stop() below well defined.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

DemoServer::~DemoServer()
{
    if (listener_.joinable()) {
        server_->stop();
        listener_.join();
    }
}

std::string DemoServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

} // namespace demo

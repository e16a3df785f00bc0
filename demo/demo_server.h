#pragma once

#include <memory>
#include <string>
#include <thread>

#include "demo_service.h"

namespace demo {

// The demo service listening on 127.0.0.1 on its own thread, from construction to destruction.
class DemoServer
{
public:
    // Port 0 takes any free port. Check Listening() afterwards.
    explicit DemoServer(int port = 0, Catalogue catalogue = Catalogue::Generate());
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;
    ~DemoServer();

    bool Listening() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Base() const;
    DemoService& Service() { return *service_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<DemoService> service_;
    std::thread listener_;
    int port_ = -1;
};

} // namespace demo

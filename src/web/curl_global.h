#pragma once

namespace web {

// Initialises libcurl for the process while it lives. Create one in main (and in each test
// main) before any thread starts a transfer.
class CurlGlobal
{
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    bool Ready() const { return ready_; }

private:
    bool ready_;
};

} // namespace web

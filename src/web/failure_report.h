#pragma once

#include <functional>
#include <string>
#include <string_view>

// Why a transfer failed, told to whoever the program asks to hear it. Nothing is told unless a
// sink is installed; the routines' results stay the only thing callers rely on.
namespace web {

enum class FailureReason {
    Refused,         // the connection was refused
    Resolve,         // the host name did not resolve
    BadAddress,      // the address cannot be read as one
    TimeOut,         // connect limit, or no byte moving for the idle limit
    Tls,             // the TLS handshake failed
    Certificate,     // the server's certificate is not trusted (unknown issuer, wrong name, expired)
    CutOff,          // the answer broke off before its end
    Status,          // the server answered with an error status (no failure of the transfer)
    TooLarge,        // the header block or the body passed its cap
    Scheme,          // not http or https, also on a redirection
    Redirects,       // more redirections than allowed
    RedirectRefused, // a redirection from https to http
    Cancelled,       // the caller cancelled the transfer
    Other,
};

struct FailureReport
{
    FailureReason reason = FailureReason::Other;
    // scheme://host:port/path only: no user information, query or fragment, which may hold secrets.
    std::string address{};
    long status = 0;      // the HTTP status for FailureReason::Status
    std::string detail{}; // libcurl's words for the failure, when it had any
};

// "refused", "time-out", "status 404", ...
std::string ReasonText(const FailureReport& report);

// The address as a report shows it; "(unreadable address)" when it is none.
std::string ReportedAddress(std::string_view url);

using FailureSink = std::function<void(const FailureReport&)>;

// Installs a sink for failure reports while it lives; the program makes one in main, before any
// transfer, and keeps it until every transfer has ended. The sink is called on the transfer's
// thread. One installation at a time; a second one replaces the first until it goes.
class FailureSinkInstallation
{
public:
    explicit FailureSinkInstallation(FailureSink sink);
    ~FailureSinkInstallation();
    FailureSinkInstallation(const FailureSinkInstallation&) = delete;
    FailureSinkInstallation& operator=(const FailureSinkInstallation&) = delete;

private:
    FailureSink sink_;
    const FailureSink* previous_;
};

// Hands the report to the installed sink, if any.
void ReportFailure(const FailureReport& report);

} // namespace web

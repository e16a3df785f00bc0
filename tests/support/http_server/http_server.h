#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Real HTTP servers on 127.0.0.1 with an ephemeral port, for tests that must see what went over
// the wire. Every server stops promptly when destroyed, also while a reply is stalled.
namespace support {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest
{
    std::string method;  // "GET", "POST", "HEAD", ...
    std::string target;  // path and query exactly as sent on the request line ("//nav/..." stays)
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    HeaderList headers;  // in the order sent, names as spelt by the client
    std::string body;    // as received (NUL bytes kept)

    // Value of the first header of that name (case-insensitive), empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // Every value of that name, in order.
    std::vector<std::string> Headers(std::string_view name) const;
};

struct Reply
{
    enum class Mode {
        Whole,             // status, headers and the whole body with its Content-Length
        NeverAnswer,       // reads the request, then sends nothing until the server goes away
        StallAfterHeaders, // announces body.size() + 1 bytes, sends body, then stalls
        CloseMidBody,      // announces body.size() + 1000 bytes, sends body, closes the connection
        Endless,           // chunked, repeats body forever until the client leaves
        Slow,              // body in pieces of `pieceSize` bytes with `pieceDelay` between them
    };

    int status = 200;
    HeaderList headers; // written in this order (Set-Cookie lines may repeat); Content-Type optional
    std::string body;
    Mode mode = Mode::Whole;
    std::size_t pieceSize = 1;
    std::chrono::milliseconds pieceDelay{10};

    // A reply that redirects to `location`.
    static Reply Redirect(std::string location, int status = 302, std::string body = {});
};

// Programs the reply from the recorded request. Runs on a server thread.
using Handler = std::function<void(const RecordedRequest&, Reply&)>;

// The PEM of the tests' own certificate authority, made once per test program; the test
// programs' libcurl trusts it (curl_environment.cpp), nothing else does.
std::string TestCaPem();

enum class ServerScheme { Http, Https };

struct HttpServerOptions
{
    ServerScheme scheme = ServerScheme::Http;
    // The loopback address listened on: "127.0.0.1", "127.0.0.2" (another host), "::1".
    std::string address = "127.0.0.1";
    // HTTPS: a certificate from the test CA for 127.0.0.1, 127.0.0.2, ::1, localhost and
    // xn--fsqu00a.localhost, instead of a self-signed one nobody trusts.
    bool trusted = false;
    // Answers several requests on one connection, as long as the client keeps it.
    bool keepAlive = false;
};

// cpp-httplib server, plain HTTP or HTTPS with a self-signed certificate for 127.0.0.1
// made at construction (or one from the test CA). One request per connection unless kept
// alive; the default handler answers 200 "ok".
class HttpServer
{
public:
    using Scheme = ServerScheme;
    explicit HttpServer(Scheme scheme = Scheme::Http);
    explicit HttpServer(HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void SetHandler(Handler handler);

    int Port() const;
    std::string BaseUrl() const; // "http://127.0.0.1:<port>", "https://...", "http://[::1]:<port>"
    std::string Url(std::string_view target) const { return BaseUrl() + std::string(target); }

    std::vector<RecordedRequest> Requests() const;
    // The recorded requests whose target starts with `prefix`, in arrival order.
    std::vector<RecordedRequest> RequestsTo(std::string_view prefix) const;
    // True once at least n requests were recorded; false when the timeout passes first.
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Connections accepted so far.
    std::size_t Connections() const;
    // True once at least n TLS handshakes failed (a client that refused the certificate).
    bool WaitForFailedHandshakes(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// One step of a raw reply: wait `pause` (cut short when the server goes away), then send `bytes`.
struct RawStep
{
    std::chrono::milliseconds pause{0};
    std::string bytes;
};

// `bytes` one byte per step, each after `interval`: a live server that sends slowly.
std::vector<RawStep> Drip(std::string_view bytes, std::chrono::milliseconds interval);

// Plain TCP server for faults at the byte level: on each connection it reads the request head,
// sends `reply` as raw bytes, then closes or holds the connection open until destroyed. An empty
// reply with Then::Hold is a server that accepts and never answers.
class RawServer
{
public:
    enum class Then { Close, Hold };
    RawServer(std::string reply, Then then);
    // Plays the steps in order on each connection, then closes or holds.
    RawServer(std::vector<RawStep> script, Then then);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const;
    std::string BaseUrl() const;
    std::string Url(std::string_view target) const { return BaseUrl() + std::string(target); }

    bool WaitForConnections(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Connections whose script has been played to its end (every byte handed to the kernel, or the
    // peer gone).
    std::size_t Played() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A loopback port on which a connection is never completed: its listening socket's queue is
// kept full, so the kernel drops every further attempt and the client waits for an answer.
class UnansweredPort
{
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    int Port() const { return port_; }
    std::string Url(std::string_view target) const;

private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    int port_ = 0;
};

} // namespace support

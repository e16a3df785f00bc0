#include "support/http_server/http_server.h"

#include "support/loopback_server/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool WaitFd(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// The bytes read from one connection; the handler runs on the connection's thread and takes
// the header order from here, since the parsed request keeps headers sorted by name.
struct Connection
{
    std::string raw;
};
thread_local Connection* currentConnection = nullptr;

constexpr int kIoTimeoutMs = 5000;

// What a server thread asks of the server it serves.
struct ServerHooks
{
    std::function<bool()> stopping;
    std::function<void()> accepted;
    bool keepAlive = false;
};

class RecordingStream : public httplib::Stream
{
public:
    RecordingStream(int sock, SSL* ssl, Connection& connection, const ServerHooks& hooks)
        : sock_(sock), ssl_(ssl), connection_(connection), hooks_(hooks)
    {
    }

    bool is_readable() const override
    {
        if (ssl_ != nullptr && SSL_pending(ssl_) > 0) {
            return true;
        }
        // In short steps, so a kept connection never holds up the server's end.
        constexpr int kStepMs = 20;
        for (int waited = 0; waited < kIoTimeoutMs; waited += kStepMs) {
            if (WaitFd(sock_, POLLIN, kStepMs)) {
                return true;
            }
            if (hooks_.stopping && hooks_.stopping()) {
                return false;
            }
        }
        return false;
    }
    bool is_writable() const override { return WaitFd(sock_, POLLOUT, kIoTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!is_readable()) {
            return -1;
        }
        const ssize_t n = ssl_ != nullptr ? SSL_read(ssl_, ptr, static_cast<int>(size)) : ::recv(sock_, ptr, size, 0);
        if (n > 0) {
            connection_.raw.append(ptr, static_cast<size_t>(n));
        }
        return n > 0 ? n : -1;
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) {
            return -1;
        }
        const ssize_t n =
            ssl_ != nullptr ? SSL_write(ssl_, ptr, static_cast<int>(size)) : ::send(sock_, ptr, size, MSG_NOSIGNAL);
        return n > 0 ? n : -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    SSL* ssl_;
    Connection& connection_;
    const ServerHooks& hooks_;
};

// Serves one connection: one request, or with keep-alive as many as the client sends on it.
void ServeConnection(RecordingStream& stream, const ServerHooks& hooks,
                     const std::function<bool(httplib::Stream&, bool, bool&)>& process)
{
    bool closed = false;
    if (!hooks.keepAlive) {
        process(stream, true, closed);
        return;
    }
    while (!closed && !(hooks.stopping && hooks.stopping()) && stream.is_readable()) {
        if (!process(stream, false, closed)) {
            break;
        }
    }
}

void CloseSocket(int sock)
{
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

void MakeBlocking(int sock)
{
    const int flags = ::fcntl(sock, F_GETFL);
    ::fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
    timeval tv{kIoTimeoutMs / 1000, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

class PlainServer : public httplib::Server
{
public:
    explicit PlainServer(ServerHooks hooks) : hooks_(std::move(hooks)) {}

private:
    // Requests read through the recording stream.
    bool process_and_close_socket(socket_t sock) override
    {
        MakeBlocking(sock);
        hooks_.accepted();
        Connection connection;
        currentConnection = &connection;
        RecordingStream stream(sock, nullptr, connection, hooks_);
        ServeConnection(stream, hooks_, [this](httplib::Stream& strm, bool close, bool& closed) {
            return process_request(strm, close, closed, [](httplib::Request&) {});
        });
        currentConnection = nullptr;
        CloseSocket(sock);
        return true;
    }

    ServerHooks hooks_;
};

class TlsServer : public httplib::SSLServer
{
public:
    TlsServer(X509* cert, EVP_PKEY* key, std::function<void()> onFailedHandshake, ServerHooks hooks)
        : httplib::SSLServer(cert, key), onFailedHandshake_(std::move(onFailedHandshake)), hooks_(std::move(hooks))
    {
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        MakeBlocking(sock);
        hooks_.accepted();
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ssl_context()), &SSL_free);
        if (ssl && SSL_set_fd(ssl.get(), sock) == 1 && SSL_accept(ssl.get()) == 1) {
            Connection connection;
            currentConnection = &connection;
            RecordingStream stream(sock, ssl.get(), connection, hooks_);
            ServeConnection(stream, hooks_, [this](httplib::Stream& strm, bool close, bool& closed) {
                return process_request(strm, close, closed, [](httplib::Request&) {});
            });
            currentConnection = nullptr;
            SSL_shutdown(ssl.get());
        } else {
            onFailedHandshake_();
        }
        CloseSocket(sock);
        return true;
    }

    std::function<void()> onFailedHandshake_;
    ServerHooks hooks_;
};

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

struct Issuer
{
    EVP_PKEY* key;
    X509* cert;
};

// A certificate valid for a day: self-signed for 127.0.0.1 and localhost (a CA of its own), a
// CA, or a server certificate that `issuer` signs.
std::pair<KeyPtr, CertPtr> MakeCertificate(const char* commonName = "127.0.0.1",
                                           const char* altNames = "IP:127.0.0.1,DNS:localhost",
                                           const Issuer* issuer = nullptr, bool ca = true)
{
    KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    CertPtr cert(X509_new(), &X509_free);
    if (!key || !cert) {
        throw std::runtime_error("cannot create the test certificate");
    }
    static std::atomic<long> serial{1};
    X509* x = cert.get();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer->cert : x;
    EVP_PKEY* signingKey = issuer != nullptr ? issuer->key : key.get();
    X509_set_issuer_name(x, X509_get_subject_name(signer));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, x, nullptr, nullptr, 0);
    std::vector<std::pair<int, const char*>> extensions{{NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE"}};
    if (altNames != nullptr) {
        extensions.emplace_back(NID_subject_alt_name, altNames);
    }
    if (ca) {
        extensions.emplace_back(NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
    }
    for (auto [nid, value] : extensions) {
        std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> ext(
            X509V3_EXT_conf_nid(nullptr, &ctx, nid, value), &X509_EXTENSION_free);
        if (ext) {
            X509_add_ext(x, ext.get(), -1);
        }
    }
    if (X509_sign(x, signingKey, EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign the test certificate");
    }
    return {std::move(key), std::move(cert)};
}

std::string ToPem(X509* cert)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

// The tests' certificate authority, made on first use and kept for the program's life.
const Issuer& TestCa()
{
    static const auto made = [] {
        auto pair = MakeCertificate("Quvarin test CA", nullptr);
        return std::make_unique<std::pair<KeyPtr, CertPtr>>(std::move(pair));
    }();
    static const Issuer issuer{made->first.get(), made->second.get()};
    return issuer;
}

} // namespace

std::string TestCaPem()
{
    return ToPem(TestCa().cert);
}

std::string RecordedRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

std::vector<std::string> RecordedRequest::Headers(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) {
            values.push_back(value);
        }
    }
    return values;
}

Reply Reply::Redirect(std::string location, int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", std::move(location));
    reply.body = std::move(body);
    return reply;
}

namespace {

// Parses a raw request head into a RecordedRequest (body left empty).
RecordedRequest ParseRequestHead(std::string_view head)
{
    RecordedRequest request;
    size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos) {
            end = head.size();
        }
        const std::string_view line = head.substr(pos, end - pos);
        pos = end + 2;
        if (first) {
            first = false;
            const size_t a = line.find(' ');
            const size_t b = line.rfind(' ');
            if (a != std::string_view::npos && b > a) {
                request.method = line.substr(0, a);
                request.target = line.substr(a + 1, b - a - 1);
                request.version = line.substr(b + 1);
            }
            continue;
        }
        if (line.empty()) {
            break;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return request;
}

} // namespace

struct HttpServer::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<RecordedRequest> requests;
    Handler handler;
    bool stopping = false;
    std::size_t failedHandshakes = 0;
    std::size_t connections = 0;

    bool https = false;
    std::string address;
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    // Waits up to `timeout` or until the server goes away; true when it is going away.
    bool WaitForStop(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return stopping; });
    }
    bool Stopping()
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void Serve(const httplib::Request& req, httplib::Response& res);
    void Apply(const Reply& reply, httplib::Response& res);
};

void HttpServer::State::Serve(const httplib::Request& req, httplib::Response& res)
{
    RecordedRequest recorded;
    if (currentConnection != nullptr) {
        const std::string& raw = currentConnection->raw;
        recorded = ParseRequestHead(std::string_view(raw).substr(0, raw.find("\r\n\r\n")));
    }
    if (currentConnection != nullptr) {
        currentConnection->raw.clear(); // a kept connection's next request starts afresh
    }
    recorded.method = req.method;
    recorded.target = req.target;
    recorded.version = req.version;
    recorded.body = req.body;

    Handler current;
    {
        std::lock_guard lock(mutex);
        requests.push_back(recorded);
        current = handler;
    }
    changed.notify_all();

    Reply reply;
    reply.body = "ok";
    if (current) {
        current(recorded, reply);
    }
    Apply(reply, res);
}

void HttpServer::State::Apply(const Reply& reply, httplib::Response& res)
{
    res.status = reply.status;
    std::string contentType = "text/plain";
    for (const auto& [name, value] : reply.headers) {
        if (SameName(name, "Content-Type")) {
            contentType = value;
        } else {
            res.headers.emplace(name, value);
        }
    }
    const std::string body = reply.body;
    switch (reply.mode) {
    case Reply::Mode::Whole:
        res.set_content(body, contentType);
        break;
    case Reply::Mode::NeverAnswer:
        while (!WaitForStop(std::chrono::seconds(60))) {
        }
        res.status = 503;
        break;
    case Reply::Mode::StallAfterHeaders:
        res.set_content_provider(body.size() + 1, contentType,
                                 [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < body.size()) {
                                         return sink.write(body.data() + offset, body.size() - offset);
                                     }
                                     while (!WaitForStop(std::chrono::seconds(60))) {
                                     }
                                     return false;
                                 });
        break;
    case Reply::Mode::CloseMidBody:
        res.set_content_provider(body.size() + 1000, contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < body.size()) {
                                         sink.write(body.data() + offset, body.size() - offset);
                                     }
                                     return false;
                                 });
        break;
    case Reply::Mode::Endless: {
        std::string piece = body.empty() ? std::string("x") : body;
        while (piece.size() < 65536) {
            piece += piece;
        }
        res.set_chunked_content_provider(contentType, [this, piece](size_t, httplib::DataSink& sink) {
            return !Stopping() && sink.write(piece.data(), piece.size());
        });
        break;
    }
    case Reply::Mode::Slow: {
        const size_t pieceSize = std::max<size_t>(1, reply.pieceSize);
        const auto delay = reply.pieceDelay;
        res.set_content_provider(body.size(), contentType,
                                 [this, body, pieceSize, delay](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (WaitForStop(delay)) {
                                         return false;
                                     }
                                     return sink.write(body.data() + offset, std::min(pieceSize, body.size() - offset));
                                 });
        break;
    }
    }
}

HttpServer::HttpServer(Scheme scheme) : HttpServer(HttpServerOptions{.scheme = scheme}) {}

HttpServer::HttpServer(HttpServerOptions options) : state_(std::make_shared<State>())
{
    State& st = *state_;
    st.https = options.scheme == Scheme::Https;
    st.address = options.address;
    ServerHooks hooks{.stopping = [&st] { return st.Stopping(); },
                      .accepted =
                          [&st] {
                              {
                                  std::lock_guard lock(st.mutex);
                                  ++st.connections;
                              }
                              st.changed.notify_all();
                          },
                      .keepAlive = options.keepAlive};
    if (st.https) {
        auto [key, cert] =
            options.trusted
                ? MakeCertificate("127.0.0.1",
                                  "IP:127.0.0.1,IP:127.0.0.2,IP:::1,DNS:localhost,DNS:xn--fsqu00a.localhost", &TestCa(),
                                  false)
                : MakeCertificate();
        st.server = std::make_unique<TlsServer>(
            cert.get(), key.get(),
            [&st] {
                {
                    std::lock_guard lock(st.mutex);
                    ++st.failedHandshakes;
                }
                st.changed.notify_all();
            },
            hooks);
    } else {
        st.server = std::make_unique<PlainServer>(hooks);
    }
    if (options.keepAlive) {
        st.server->set_keep_alive_max_count(1000);
    }
    auto serve = [&st](const httplib::Request& req, httplib::Response& res) { st.Serve(req, res); };
    st.server->Get(".*", serve);
    st.server->Post(".*", serve);
    st.server->Put(".*", serve);
    st.server->Patch(".*", serve);
    st.server->Delete(".*", serve);
    st.server->Options(".*", serve);
    st.port = st.server->bind_to_any_port(st.address);
    if (st.port <= 0) {
        throw std::runtime_error("test server cannot bind");
    }
    st.thread = std::thread([&st] { st.server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs, so the constructor waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!st.server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpServer::~HttpServer()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->server->stop();
    state_->thread.join();
}

void HttpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

int HttpServer::Port() const
{
    return state_->port;
}

std::string HttpServer::BaseUrl() const
{
    const std::string host =
        state_->address.find(':') != std::string::npos ? "[" + state_->address + "]" : state_->address;
    return (state_->https ? "https://" : "http://") + host + ":" + std::to_string(state_->port);
}

std::size_t HttpServer::Connections() const
{
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::vector<RecordedRequest> HttpServer::Requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordedRequest> HttpServer::RequestsTo(std::string_view prefix) const
{
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : Requests()) {
        if (request.target.rfind(prefix, 0) == 0)
            matching.push_back(request);
    }
    return matching;
}

bool HttpServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= n; });
}

bool HttpServer::WaitForFailedHandshakes(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->failedHandshakes >= n; });
}

struct RawServer::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t connections = 0;
    std::size_t played = 0;

    const std::vector<RawStep> script;
    const Then then;
    LoopbackServer server{[this](int fd) { Talk(fd); }}; // last: its threads go first

    State(std::vector<RawStep> steps, Then after) : script(std::move(steps)), then(after) {}
    void Talk(int fd);
};

void RawServer::State::Talk(int fd)
{
    {
        std::lock_guard lock(mutex);
        ++connections;
    }
    changed.notify_all();
    std::string head;
    char buffer[4096];
    bool open = true;
    while (open && head.find("\r\n\r\n") == std::string::npos) {
        if (!server.WaitReadable(fd)) {
            ::close(fd);
            return;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            open = false;
        } else {
            head.append(buffer, static_cast<size_t>(n));
        }
    }
    for (const RawStep& step : script) {
        open = open && server.Pause(step.pause);
        for (size_t sent = 0; open && sent < step.bytes.size();) {
            const ssize_t n = ::send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                open = false;
            } else {
                sent += static_cast<size_t>(n);
            }
        }
    }
    {
        std::lock_guard lock(mutex);
        ++played;
    }
    changed.notify_all();
    while (open && then == Then::Hold && server.WaitReadable(fd)) {
        open = ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
    CloseSocket(fd);
}

std::vector<RawStep> Drip(std::string_view bytes, std::chrono::milliseconds interval)
{
    std::vector<RawStep> steps;
    for (const char c : bytes) {
        steps.push_back({interval, std::string(1, c)});
    }
    return steps;
}

RawServer::RawServer(std::string reply, Then then) : RawServer(std::vector<RawStep>{{{}, std::move(reply)}}, then) {}

RawServer::RawServer(std::vector<RawStep> script, Then then) : state_(std::make_shared<State>(std::move(script), then))
{
}

RawServer::~RawServer() = default;

int RawServer::Port() const
{
    return state_->server.Port();
}

std::string RawServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(state_->server.Port());
}

bool RawServer::WaitForConnections(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->connections >= n; });
}

std::size_t RawServer::Played() const
{
    std::lock_guard lock(state_->mutex);
    return state_->played;
}

UnansweredPort::UnansweredPort()
{
    // A backlog of 0 holds one connection; the filler takes that place and is never accepted.
    listenFd_ = ListenOnLoopback(0, port_);
    if (listenFd_ < 0) {
        throw std::runtime_error("unanswered port cannot listen");
    }
    fillerFd_ = ConnectToLoopback(port_);
    if (fillerFd_ < 0) {
        throw std::runtime_error("unanswered port cannot fill its queue");
    }
}

UnansweredPort::~UnansweredPort()
{
    ::close(fillerFd_);
    ::close(listenFd_);
}

std::string UnansweredPort::Url(std::string_view target) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

} // namespace support

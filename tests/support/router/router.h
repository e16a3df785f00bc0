#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "http_server/http_server.h"

namespace searchtest {

using support::RecordedRequest;
using support::Reply;

// Answers by the longest registered prefix of the request target; unknown targets get 404.
class Router
{
public:
    using Answer = std::function<Reply(const RecordedRequest&)>;

    void On(std::string prefix, Answer answer)
    {
        const std::lock_guard lock(mutex_);
        routes_[std::move(prefix)] = std::move(answer);
    }
    void On(std::string prefix, Reply reply)
    {
        On(std::move(prefix), [reply](const RecordedRequest&) { return reply; });
    }

    void Attach(support::HttpServer& server)
    {
        server.SetHandler([this](const RecordedRequest& request, Reply& reply) {
            Answer answer;
            {
                const std::lock_guard lock(mutex_);
                std::size_t best = 0;
                for (const auto& [prefix, candidate] : routes_) {
                    if (request.target.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                        best = prefix.size();
                        answer = candidate;
                    }
                }
            }
            if (answer) {
                reply = answer(request);
            } else {
                reply.status = 404;
                reply.body = "not found";
            }
        });
    }

private:
    std::mutex mutex_;
    std::map<std::string, Answer> routes_;
};

inline Reply Json(std::string body)
{
    Reply reply;
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = std::move(body);
    return reply;
}

inline Reply Page(std::string body, std::string contentType = "text/html")
{
    Reply reply;
    reply.headers = {{"Content-Type", std::move(contentType)}};
    reply.body = std::move(body);
    return reply;
}

inline Reply Stalled()
{
    Reply reply;
    reply.mode = Reply::Mode::NeverAnswer;
    return reply;
}

// A port on which nothing listens: bound once to learn a free one, then closed again.
inline int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (socket >= 0)
        ::close(socket);
    return port;
}

} // namespace searchtest

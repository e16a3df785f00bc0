#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "support/http_server/http_server.h"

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

} // namespace searchtest

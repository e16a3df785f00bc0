#include "demo_service.h"

#include <chrono>
#include <cstdio>

#include <httplib.h>

#include "text/codepage.h"

namespace demo {

namespace {

constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 160;

long long Today()
{
    using namespace std::chrono;
    return duration_cast<days>(system_clock::now().time_since_epoch()).count();
}

void AnswerJson(httplib::Response& response, const std::string& body)
{
    response.set_content(body, "application/json; charset=utf-8");
}

// The service refuses a call without its fixed query keys, as the real API does.
bool HasServiceKeys(const httplib::Request& request)
{
    return request.has_param("version_code") && request.has_param("dev_id") && request.has_param("api_version") &&
           !request.get_param_value("dev_id").empty();
}

void AnswerBadRequest(httplib::Response& response)
{
    response.status = 400;
    AnswerJson(response, R"({"code":400,"msg":"bad request","result":null})");
}

} // namespace

std::string JsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

DemoService::DemoService(Catalogue catalogue, std::string publicBase)
    : catalogue_(std::move(catalogue)), publicBase_(std::move(publicBase))
{
    for (int i = 0; i < Catalogue::PictureCount(); ++i) {
        const Raster raster = DrawPreview(i, kPictureWidth, kPictureHeight);
        if (i < Catalogue::PngPictureCount())
            pictures_.push_back({"image/png", EncodePng(raster)});
        else
            pictures_.push_back({"image/jpeg", EncodeJpeg(raster)});
    }
}

std::string DemoService::DetailUrl(const Resource& resource) const
{
    return publicBase_ + "/detail/" + std::to_string(resource.id) + ".html";
}

std::string DemoService::PictureUrl(int picture) const
{
    return publicBase_ + "/pic/" + std::to_string(picture) + (picture < Catalogue::PngPictureCount() ? ".png" : ".jpg");
}

std::string DemoService::SearchAnswer(std::string_view keyword) const
{
    const std::vector<const Resource*> hits = catalogue_.Search(keyword);
    std::string body = R"({"code":0,"msg":"ok","result":{"total":)" + std::to_string(hits.size()) + R"(,"list":[)";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const Resource& hit = *hits[i];
        if (i > 0)
            body += ',';
        body += R"({"id":)" + std::to_string(hit.id) + R"(,"title":")" + JsonEscape(hit.title) + R"(","link":")" +
                JsonEscape(DetailUrl(hit)) + R"(","updated":")" + hit.updated + R"(","tags":[{"title":")" +
                JsonEscape(hit.type) + R"("}]})";
    }
    body += "]}}";
    return body;
}

std::string DemoService::HomeConfigAnswer() const
{
    std::string body =
        R"({"code":0,"msg":"ok","result":{"topInfo":")" + JsonEscape(catalogue_.Announcement()) + R"(","hotKeyword":[)";
    const auto& groups = catalogue_.HotKeywords();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            body += ',';
        body += R"({"title":")" + JsonEscape(groups[g].name) + R"(","keywords":[)";
        for (std::size_t k = 0; k < groups[g].keywords.size(); ++k) {
            if (k > 0)
                body += ',';
            body += '"' + JsonEscape(groups[g].keywords[k]) + '"';
        }
        body += "]}";
    }
    body += "]}}";
    return body;
}

std::string DemoService::DetailPage(const Resource& resource) const
{
    const std::string title = HtmlEscape(resource.title);
    std::string page = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                       " - 资源详情</title>\n</head>\n<body>\n<div class=\"detail\">\n<h1>" + title + "</h1>\n";
    page += "<img src=\"" + PictureUrl(resource.picture) + "\" alt=\"" + title + "\">\n";
    page += "<ul class=\"info\">\n<li><span>类型：</span>" + HtmlEscape(resource.type) + "</li>\n";
    page += "<li><span>更新：</span>" + resource.updated + "</li>\n</ul>\n";
    page += "<p>" + HtmlEscape(resource.summary) + "</p>\n<div class=\"links\">\n";
    for (const DownloadLink& link : resource.links)
        page += "<a href=\"" + HtmlEscape(link.address) + "\" target=\"_blank\" rel=\"nofollow\">" +
                HtmlEscape(link.password) + "</a>\n";
    page += "</div>\n</div>\n</body>\n</html>\n";
    return page;
}

std::string DemoService::CounterPage()
{
    VisitCounts counts;
    {
        const std::lock_guard lock(countMutex_);
        const long long day = Today();
        if (day != countDay_) {
            countDay_ = day;
            counts_.today = 0;
        }
        ++counts_.total;
        ++counts_.today;
        counts = counts_;
    }
    const std::string page = "<html>\n<head><meta charset=\"gbk\"><title>访问统计</title></head>\n<body>\n"
                             "<span>本站&nbsp;累计访问：" +
                             std::to_string(counts.total) + "&#160;次</span>\n<span>今天访问：" +
                             std::to_string(counts.today) + "&#160;次</span>\n</body>\n</html>\n";
    return text::Utf8ToGbk(page);
}

VisitCounts DemoService::Counts() const
{
    const std::lock_guard lock(countMutex_);
    return counts_;
}

void DemoService::Mount(httplib::Server& server)
{
    server.Get(std::string(kSearchListPath), [this](const httplib::Request& request, httplib::Response& response) {
        if (!HasServiceKeys(request))
            return AnswerBadRequest(response);
        AnswerJson(response, SearchAnswer(request.get_param_value("q")));
    });

    server.Get(std::string(kHomeConfigPath), [this](const httplib::Request& request, httplib::Response& response) {
        if (!HasServiceKeys(request))
            return AnswerBadRequest(response);
        AnswerJson(response, HomeConfigAnswer());
    });

    server.Get(R"(/detail/(\d{1,9})\.html)", [this](const httplib::Request& request, httplib::Response& response) {
        const Resource* resource = catalogue_.Find(std::stoi(request.matches[1].str()));
        if (!resource) {
            response.status = 404;
            response.set_content("<html><body><h1>404</h1><p>资源不存在</p></body></html>\n",
                                 "text/html; charset=utf-8");
            return;
        }
        response.set_content(DetailPage(*resource), "text/html; charset=utf-8");
    });

    server.Get(R"(/pic/(\d{1,3})\.(png|jpg))", [this](const httplib::Request& request, httplib::Response& response) {
        const int index = std::stoi(request.matches[1].str());
        const bool png = request.matches[2].str() == "png";
        if (index >= Catalogue::PictureCount() || png != (index < Catalogue::PngPictureCount())) {
            response.status = 404;
            return;
        }
        const Picture& picture = pictures_[std::size_t(index)];
        response.set_content(picture.bytes, picture.contentType.c_str());
    });

    server.Get(R"(/count1/count\.asp)", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(CounterPage(), "text/html; charset=gbk");
    });

    server.Get("/invite", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>加入交流群</title>"
            "</head>\n<body><h1>欢迎加入交流群</h1><p>这是演示服务的邀请页面。</p></body></html>\n",
            "text/html; charset=utf-8");
    });

    server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>演示服务</title>"
            "</head>\n<body><h1>资源搜索演示服务</h1><p>共 " +
                std::to_string(catalogue_.Resources().size()) + " 条虚构资源。</p></body></html>\n",
            "text/html; charset=utf-8");
    });
}

} // namespace demo

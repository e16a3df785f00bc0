#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "pictures.h"

namespace httplib {
class Server;
}

// The local stand-in of the search service and of the visit counter, as routes on a
// cpp-httplib server. Search answers, detail pages and the invitation page are UTF-8; the
// counter page is GBK.
namespace demo {

inline constexpr std::string_view kSearchListPath = "//nav/search/list";
inline constexpr std::string_view kHomeConfigPath = "//nav/sys/indexconfig";
inline constexpr std::string_view kCounterPath = "/count1/count.asp";

struct VisitCounts
{
    long long total = 0;
    long long today = 0;
};

class DemoService
{
public:
    // `publicBase` is the scheme, host and port the answers' addresses point at, for example
    // "http://127.0.0.1:18080" (no trailing slash).
    DemoService(Catalogue catalogue, std::string publicBase);

    // Adds the routes; the service must outlive the server's use of them.
    void Mount(httplib::Server& server);

    const Catalogue& GetCatalogue() const { return catalogue_; }
    const std::string& PublicBase() const { return publicBase_; }
    std::string DetailUrl(const Resource& resource) const;
    std::string PictureUrl(int picture) const;

    // The answers, as the routes send them; exposed so tests can compare.
    std::string SearchAnswer(std::string_view keyword) const;
    std::string HomeConfigAnswer() const;
    std::string DetailPage(const Resource& resource) const;
    const Picture& GetPicture(int index) const { return pictures_.at(std::size_t(index)); }
    // Counts one visit and gives the GBK page that shows it.
    std::string CounterPage();
    VisitCounts Counts() const;

private:
    Catalogue catalogue_;
    std::string publicBase_;
    std::vector<Picture> pictures_;

    mutable std::mutex countMutex_;
    VisitCounts counts_;
    long long countDay_ = -1;
};

// Escapes a UTF-8 text for a JSON string literal (without the quotes).
std::string JsonEscape(std::string_view text);
std::string HtmlEscape(std::string_view text);

} // namespace demo

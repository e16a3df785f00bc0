// UrlHost, UrlPort and UrlPath on arbitrary addresses.
#include "fuzz_input.h"
#include "text/text.h"
#include "web/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string_view url = in.Rest();

    const text::Text host = web::UrlHost(url);
    const text::Text hostWithPort = web::UrlHost(url, true);
    const int port = web::UrlPort(url);
    const text::Text path = web::UrlPath(url);

    FuzzCheck(hostWithPort.starts_with(host), "the host begins the host with port");
    FuzzCheck(text::ToLower(hostWithPort) == hostWithPort, "the host is in lower case");
    FuzzCheck(text::Find(hostWithPort, "/") < 0, "the host holds no slash");
    FuzzCheck(text::Find(host, ":") < 0, "the host without port holds no colon");
    FuzzCheck(hostWithPort.empty() || text::Contains(url, hostWithPort, true), "the host comes from the address");
    FuzzCheck(port >= 0, "the port is not negative");
    FuzzCheck(!path.empty() && path.front() == '/', "the path begins with a slash");
    FuzzCheck(path == "/" || std::string_view(url).ends_with(path), "the path ends the address");
    if (text::Find(hostWithPort, ":") < 0) {
        FuzzCheck(port == 80 || port == 443, "without a port text the port is a default one");
    }
    return 0;
}

#include "web/curl_global.h"

#include <curl/curl.h>

#include "web/connection_cache.h"

namespace web {

CurlGlobal::CurlGlobal() : CurlGlobal(Options{}) {}

CurlGlobal::CurlGlobal(Options options) : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
{
    if (!ready_) {
        return;
    }
    network_ = std::make_unique<detail::ProcessNetwork>();
    if (options.reuseConnections) {
        network_->connections = std::make_unique<detail::ConnectionCache>();
    }
    network_->extraTrustedPem = std::move(options.extraTrustedPem);
    detail::InstallNetwork(network_.get());
}

CurlGlobal::~CurlGlobal()
{
    if (ready_) {
        detail::InstallNetwork(nullptr);
        network_.reset();
        curl_global_cleanup();
    }
}

} // namespace web

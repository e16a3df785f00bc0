#include "search/failure_notices.h"

#include <string>

namespace search {

text::Text FailureReasonText(const web::RequestResult& result)
{
    if (!result.failure)
        return {};
    switch (*result.failure) {
    case web::FailureReason::TimeOut:
        return text::Text(kReasonTimeOut);
    case web::FailureReason::Resolve:
        return text::Text(kReasonNameNotFound);
    case web::FailureReason::Certificate:
        return text::Text(kReasonCertificate);
    case web::FailureReason::Tls:
        return text::Text(kReasonTls);
    case web::FailureReason::CutOff:
        return text::Text(kReasonCutOff);
    case web::FailureReason::TooLarge:
        return text::Text(kReasonTooLarge);
    case web::FailureReason::RedirectRefused:
    case web::FailureReason::Scheme:
        return text::Text(kReasonRedirectRefused);
    case web::FailureReason::Redirects:
        return text::Text(kReasonRedirects);
    case web::FailureReason::BadAddress:
        return text::Text(kReasonBadAddress);
    case web::FailureReason::Status:
        return text::Text(kReasonStatus) + std::to_string(result.status);
    case web::FailureReason::Cancelled:
        return {};
    case web::FailureReason::Refused:
    case web::FailureReason::Other:
        break;
    }
    return text::Text(kReasonUnreachable);
}

namespace {

text::Text Notice(std::string_view prefix, const web::RequestResult& result)
{
    const text::Text reason = FailureReasonText(result);
    return reason.empty() ? text::Text() : text::Text(prefix) + reason;
}

} // namespace

text::Text SearchFailureNotice(const web::RequestResult& result)
{
    return Notice(kSearchFailedPrefix, result);
}

text::Text HotKeywordFailureNotice(const web::RequestResult& result)
{
    return Notice(kHotKeywordsFailedPrefix, result);
}

} // namespace search

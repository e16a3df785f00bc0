#pragma once

#include <string_view>

#include "text/text.h"
#include "web/request_result.h"

// What the lists say when a request failed: the reason, in the window's words. All texts GBK.
namespace search {

// 连接超时
inline constexpr std::string_view kReasonTimeOut = "\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1";
// 找不到服务器
inline constexpr std::string_view kReasonNameNotFound = "\xD5\xD2\xB2\xBB\xB5\xBD\xB7\xFE\xCE\xF1\xC6\xF7";
// 证书无效
inline constexpr std::string_view kReasonCertificate = "\xD6\xA4\xCA\xE9\xCE\xDE\xD0\xA7";
// 安全连接失败
inline constexpr std::string_view kReasonTls = "\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC";
// 无法连接服务器
inline constexpr std::string_view kReasonUnreachable = "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7";
// 连接中断
inline constexpr std::string_view kReasonCutOff = "\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF";
// 回答过大
inline constexpr std::string_view kReasonTooLarge = "\xBB\xD8\xB4\xF0\xB9\xFD\xB4\xF3";
// 重定向被拒绝
inline constexpr std::string_view kReasonRedirectRefused = "\xD6\xD8\xB6\xA8\xCF\xF2\xB1\xBB\xBE\xDC\xBE\xF8";
// 重定向次数过多
inline constexpr std::string_view kReasonRedirects = "\xD6\xD8\xB6\xA8\xCF\xF2\xB4\xCE\xCA\xFD\xB9\xFD\xB6\xE0";
// 地址无效
inline constexpr std::string_view kReasonBadAddress = "\xB5\xD8\xD6\xB7\xCE\xDE\xD0\xA7";
// 服务器返回错误
inline constexpr std::string_view kReasonStatus = "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xB4\xED\xCE\xF3\x20";
// 搜索失败：
inline constexpr std::string_view kSearchFailedPrefix = "\xCB\xD1\xCB\xF7\xCA\xA7\xB0\xDC\xA3\xBA";
// 热搜加载失败：
inline constexpr std::string_view kHotKeywordsFailedPrefix = "\xC8\xC8\xCB\xD1\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA";

// The reason of a failed exchange ("连接超时", "证书无效", "服务器返回错误 404", ...); empty for a
// cancelled one and for none.
text::Text FailureReasonText(const web::RequestResult& result);

// "搜索失败：" and the reason, for a search whose exchange failed before any answer.
text::Text SearchFailureNotice(const web::RequestResult& result);

// "热搜加载失败：" and the reason, for a home configuration that failed (an error status
// included); empty when it did not.
text::Text HotKeywordFailureNotice(const web::RequestResult& result);

} // namespace search

#include <string>

#include <gtest/gtest.h>

#include "search/page_charset.h"

namespace {

using search::PageCharset;

TEST(PageCharset, EveryBrowserLabelOfACharsetReadHereNamesIt)
{
    struct Case
    {
        const char* label;
        std::optional<PageCharset> charset;
    };
    const Case cases[] = {
        {"utf-8", PageCharset::Utf8},
        {"UTF8", PageCharset::Utf8},
        {"unicode-1-1-utf-8", PageCharset::Utf8},
        {"Unicode11UTF8", PageCharset::Utf8},
        {"unicode20utf8", PageCharset::Utf8},
        {"x-unicode20utf8", PageCharset::Utf8},
        {"GBK", PageCharset::Gb18030},
        {"gb2312", PageCharset::Gb18030},
        {"GB_2312-80", PageCharset::Gb18030},
        {"gb_2312", PageCharset::Gb18030},
        {"chinese", PageCharset::Gb18030},
        {"csGB2312", PageCharset::Gb18030},
        {"csiso58gb231280", PageCharset::Gb18030},
        {"iso-ir-58", PageCharset::Gb18030},
        {"x-gbk", PageCharset::Gb18030},
        {"GB18030", PageCharset::Gb18030},
        {"Big5", PageCharset::Big5},
        {"big5-hkscs", PageCharset::Big5},
        {"cn-big5", PageCharset::Big5},
        {"csbig5", PageCharset::Big5},
        {"x-x-big5", PageCharset::Big5},
        {"utf-16", PageCharset::Utf16Le},
        {"UTF-16LE", PageCharset::Utf16Le},
        {"ucs-2", PageCharset::Utf16Le},
        {"unicode", PageCharset::Utf16Le},
        {"utf-16be", PageCharset::Utf16Be},
        {"  \t gbk \n", PageCharset::Gb18030},
        {"\"gbk\"", PageCharset::Gb18030},
        {" 'Big5' ", PageCharset::Big5},
        {"gb-2312", std::nullopt},
        {"g bk", std::nullopt},
        {"gbk;", std::nullopt},
        {"iso-8859-1", std::nullopt},
        {"shift_jis", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(search::CharsetOfLabel(c.label), c.charset);
    }
}

TEST(PageCharset, HeaderThenByteOrderMarkThenTheFirstDeclaringMeta)
{
    struct Case
    {
        const char* name;
        std::string contentType;
        std::string body;
        PageCharset charset;
    };
    const std::string metaGbk = "<html><head><meta charset=\"gbk\"></head>";
    const Case cases[] = {
        {"nothing declared", "text/html", "<html><body>x</body></html>", PageCharset::Utf8},
        {"no header at all", "", "<p>x</p>", PageCharset::Utf8},
        {"header", "text/html; charset=gbk", "<p>x</p>", PageCharset::Gb18030},
        {"header without a blank, in capitals", "TEXT/HTML;CHARSET=GB2312", "", PageCharset::Gb18030},
        {"header, quoted", "text/html; charset=\"Big5\"", "", PageCharset::Big5},
        {"header, blanks around the value", "text/html; charset = x-gbk ", "", PageCharset::Gb18030},
        {"header, charset after another parameter", "text/html; q=\"a;charset=big5\"; charset=gbk", "",
         PageCharset::Gb18030},
        {"header wins over the meta", "text/html; charset=utf-8", metaGbk, PageCharset::Utf8},
        {"header wins over a byte-order mark", "text/html; charset=gbk", "\xEF\xBB\xBF<p>", PageCharset::Gb18030},
        {"an unknown header charset is passed by", "text/html; charset=nonsense", metaGbk, PageCharset::Gb18030},
        {"UTF-8 byte-order mark wins over the meta", "text/html", "\xEF\xBB\xBF" + metaGbk, PageCharset::Utf8},
        {"UTF-16BE byte-order mark", "", "\xFE\xFF", PageCharset::Utf16Be},
        {"UTF-16LE byte-order mark", "", "\xFF\xFE<", PageCharset::Utf16Le},
        {"meta charset", "text/html", metaGbk, PageCharset::Gb18030},
        {"meta charset, capitals, unquoted", "", "<META CHARSET=GB18030>", PageCharset::Gb18030},
        {"meta charset with blanks inside the quotes", "", "<meta charset=' big5 '>", PageCharset::Big5},
        {"meta after a slash", "", "<meta/charset=gbk>", PageCharset::Gb18030},
        {"http-equiv", "", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">", PageCharset::Big5},
        {"http-equiv after its content", "", "<meta content='text/html;charset=GBK' HTTP-EQUIV='content-type'>",
         PageCharset::Gb18030},
        {"content with blanks around the equals sign", "",
         "<meta http-equiv=content-type content=\"text/html; charset = 'gb2312'\">", PageCharset::Gb18030},
        {"content without http-equiv declares nothing", "", "<meta content=\"text/html; charset=gbk\">",
         PageCharset::Utf8},
        {"an unknown label, then a known one", "", "<meta charset=\"klingon\"><meta charset=\"gbk\">",
         PageCharset::Gb18030},
        {"the first declaring meta counts", "", "<meta charset=big5><meta charset=gbk>", PageCharset::Big5},
        {"a meta naming UTF-16 reads as UTF-8", "", "<meta charset=utf-16>", PageCharset::Utf8},
        {"a meta inside a comment", "", "<!-- <meta charset=\"gbk\"> --><p>", PageCharset::Utf8},
        {"after a comment", "", "<!--> <meta charset=\"gbk\">", PageCharset::Gb18030},
        {"inside another tag's attribute", "", "<div title='<meta charset=\"gbk\">'>", PageCharset::Utf8},
        {"a longer tag name", "", "<metadata charset=gbk>", PageCharset::Utf8},
        {"past the first 1,024 bytes", "", "<p>" + std::string(1024, ' ') + "<meta charset=gbk>", PageCharset::Utf8},
        {"ending at byte 1,024", "", std::string(1024 - 18, ' ') + "<meta charset=gbk>", PageCharset::Gb18030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search::DetectPageCharset(c.body, c.contentType), c.charset);
    }
}

} // namespace

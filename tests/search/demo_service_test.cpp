#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo/demo_server.h"
#include "demo/pictures.h"
#include "text/codepage.h"
#include "text/text.h"

namespace {

constexpr const char* kQuery =
    "?version_code=18&dev_id=7c1e4a9b03d5f2686e0b9a4c2d7f1e35860123457092614830&api_version=1";

std::string PercentEncode(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : utf8) {
        if (std::isalnum(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int CountOf(std::string_view haystack, std::string_view needle)
{
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

class DemoServiceTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { server_ = new demo::DemoServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(server_->Listening()); }

    httplib::Result Get(const std::string& target)
    {
        httplib::Client client("127.0.0.1", server_->Port());
        return client.Get(target);
    }

    static demo::DemoServer* server_;
};

demo::DemoServer* DemoServiceTest::server_ = nullptr;

TEST(DemoCatalogue, HoldsAFewHundredDistinctResourcesOfSeveralTypes)
{
    const demo::Catalogue catalogue = demo::Catalogue::Generate();
    std::set<std::string> titles;
    std::set<std::string> types;
    for (const demo::Resource& resource : catalogue.Resources()) {
        titles.insert(resource.title);
        types.insert(resource.type);
        EXPECT_FALSE(resource.links.empty()) << resource.title;
        EXPECT_EQ(catalogue.Find(resource.id), &resource);
    }
    EXPECT_GE(catalogue.Resources().size(), 300u);
    EXPECT_EQ(titles.size(), catalogue.Resources().size());
    EXPECT_GE(types.size(), 5u);
    EXPECT_GE(catalogue.HotKeywords().size(), 3u);
    EXPECT_EQ(catalogue.Find(1), nullptr);
}

TEST(DemoCatalogue, IsTheSameOnEveryRun)
{
    const demo::Catalogue a = demo::Catalogue::Generate();
    const demo::Catalogue b = demo::Catalogue::Generate();
    ASSERT_EQ(a.Resources().size(), b.Resources().size());
    for (std::size_t i = 0; i < a.Resources().size(); ++i) {
        EXPECT_EQ(a.Resources()[i].title, b.Resources()[i].title);
        ASSERT_EQ(a.Resources()[i].links.size(), b.Resources()[i].links.size());
        EXPECT_EQ(a.Resources()[i].links[0].address, b.Resources()[i].links[0].address);
        EXPECT_EQ(a.Resources()[i].links[0].password, b.Resources()[i].links[0].password);
    }
}

TEST(DemoCatalogue, SearchMatchesSubstringsOfTitleOrType)
{
    const demo::Catalogue catalogue = demo::Catalogue::Generate();
    struct Case
    {
        const char* name;
        std::string keyword;
        bool expectHits;
    };
    const Case cases[] = {
        {"chinese word", "星辰", true},
        {"type", "纪录片", true},
        {"ascii in other case", "V2.1", true},
        {"unknown", "没有这个词", false},
        {"divider text", "【【【【分割线】】】】", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = catalogue.Search(c.keyword);
        EXPECT_EQ(!hits.empty(), c.expectHits);
        for (const demo::Resource* hit : hits) {
            const std::string lowered = text::ToLower(hit->title);
            const std::string wanted = text::ToLower(c.keyword);
            EXPECT_TRUE(lowered.find(wanted) != std::string::npos || hit->type.find(c.keyword) != std::string::npos)
                << hit->title;
        }
    }
}

TEST(DemoPictures, AreValidPngAndJpegAndDeterministic)
{
    const demo::Raster raster = demo::DrawPreview(3, 64, 48);
    EXPECT_EQ(raster.rgb, demo::DrawPreview(3, 64, 48).rgb);
    EXPECT_NE(raster.rgb, demo::DrawPreview(4, 64, 48).rgb);

    const std::string png = demo::EncodePng(raster);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::string jpeg = demo::EncodeJpeg(raster);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

TEST_F(DemoServiceTest, SearchListAnswersUtf8JsonForAPercentEncodedKeyword)
{
    const auto result = Get("//nav/search/list" + std::string(kQuery) + "&q=" + PercentEncode("长安"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const std::string& body = result->body;
    EXPECT_EQ(body.rfind(R"({"code":0,"msg":"ok","result":{)", 0), 0u) << body.substr(0, 80);
    const auto hits = server_->Service().GetCatalogue().Search("长安");
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(CountOf(body, R"("title":")"), int(hits.size()) * 2); // the hit's title and its tag's
    EXPECT_NE(body.find(R"("title":")" + hits[0]->title + R"(")"), std::string::npos);
    EXPECT_NE(body.find(R"("link":")" + server_->Base() + "/detail/" + std::to_string(hits[0]->id) + ".html"),
              std::string::npos);
    EXPECT_NE(body.find(R"("tags":[{"title":")" + hits[0]->type + R"("}])"), std::string::npos);
}

TEST_F(DemoServiceTest, SearchListWithoutMatchesHasAnEmptyList)
{
    const auto result = Get("//nav/search/list" + std::string(kQuery) + "&q=" + PercentEncode("a&b#c d"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_NE(result->body.find(R"("list":[])"), std::string::npos);
}

TEST_F(DemoServiceTest, ServesOnlyTheExactApiPaths)
{
    struct Case
    {
        const char* name;
        std::string target;
        int status;
    };
    const Case cases[] = {
        {"search list", "//nav/search/list" + std::string(kQuery) + "&q=x", 200},
        {"home configuration", "//nav/sys/indexconfig" + std::string(kQuery), 200},
        {"search list with one slash", "/nav/search/list" + std::string(kQuery) + "&q=x", 404},
        {"home configuration with one slash", "/nav/sys/indexconfig" + std::string(kQuery), 404},
        {"search list without dev_id", "//nav/search/list?version_code=18&api_version=1&q=x", 400},
        {"unknown detail page", "/detail/99.html", 404},
        {"picture of the wrong type", "/pic/0.jpg", 404},
        {"counter", "/count1/count.asp?id=71140&sx=2&ys=43", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
}

TEST_F(DemoServiceTest, HomeConfigurationHasAnnouncementAndKeywordGroups)
{
    const auto result = Get("//nav/sys/indexconfig" + std::string(kQuery));
    ASSERT_TRUE(result);
    const std::string& body = result->body;
    EXPECT_NE(body.find(R"("topInfo":")" + server_->Service().GetCatalogue().Announcement() + '"'), std::string::npos);
    EXPECT_GE(CountOf(body, R"("keywords":[)"), 3);
    for (const demo::KeywordGroup& group : server_->Service().GetCatalogue().HotKeywords()) {
        for (const std::string& keyword : group.keywords) {
            EXPECT_NE(body.find('"' + keyword + '"'), std::string::npos) << keyword;
            EXPECT_FALSE(server_->Service().GetCatalogue().Search(keyword).empty()) << keyword;
        }
    }
}

TEST_F(DemoServiceTest, DetailPageHoldsLinksPictureAndUpdateLine)
{
    const demo::Resource& resource = server_->Service().GetCatalogue().Resources().at(7);
    const auto result = Get("/detail/" + std::to_string(resource.id) + ".html");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const std::string& page = result->body;
    for (const demo::DownloadLink& link : resource.links) {
        const std::string line =
            "\n<a href=\"" + link.address + "\" target=\"_blank\" rel=\"nofollow\">" + link.password + "</a>\n";
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    const std::string image = "<img src=\"" + server_->Service().PictureUrl(resource.picture) + "\" alt=\"";
    EXPECT_EQ(page.find("<img "), page.find(image));
    EXPECT_NE(page.find("<li><span>更新：</span>" + resource.updated + "</li>"), std::string::npos);
    EXPECT_EQ(CountOf(page, "<a href"), int(resource.links.size()));
}

TEST_F(DemoServiceTest, PicturesAreServedWithTheirType)
{
    for (int index = 0; index < demo::Catalogue::PictureCount(); ++index) {
        SCOPED_TRACE(index);
        const std::string url = server_->Service().PictureUrl(index);
        const auto result = Get(url.substr(server_->Base().size()));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        const bool png = index < demo::Catalogue::PngPictureCount();
        EXPECT_EQ(result->get_header_value("Content-Type"), png ? "image/png" : "image/jpeg");
        EXPECT_EQ(result->body, server_->Service().GetPicture(index).bytes);
        EXPECT_EQ(result->body.substr(0, 2), png ? "\x89P" : "\xFF\xD8");
    }
}

TEST_F(DemoServiceTest, CounterPageIsGbkAndCountsEveryVisit)
{
    const demo::VisitCounts before = server_->Service().Counts();
    const auto first = Get("/count1/count.asp?id=71140&sx=2&ys=43");
    const auto second = Get("/count1/count.asp?id=71140&sx=2&ys=43");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    const demo::VisitCounts after = server_->Service().Counts();
    EXPECT_EQ(after.total, before.total + 2);
    EXPECT_EQ(after.today, before.today + 2);

    const std::string total = ";" + text::Utf8ToGbk("累计访问：") + std::to_string(after.total) + "&#";
    const std::string today = text::Utf8ToGbk("今天访问：") + std::to_string(after.today) + "&#";
    EXPECT_NE(second->body.find(total), std::string::npos);
    EXPECT_NE(second->body.find(today), std::string::npos);
    EXPECT_EQ(second->body.find("累计"), std::string::npos) << "the page must not be UTF-8";
}

} // namespace

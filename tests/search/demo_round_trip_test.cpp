#include <gtest/gtest.h>

#include "demo/demo_server.h"
#include "search/search_client.h"
#include "search/search_texts.h"
#include "support/fake_controls/eventing_controls.h"
#include "text/codepage.h"

namespace {

using search::ControlId;
using search::Row;
using text::Utf8ToGbk;

constexpr std::chrono::seconds kDeadline{15};

// The whole search client against the bundled demo service, as a person would use it.
class DemoRoundTrip : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo_.Listening());
        settings_.serviceBase = demo_.Base();
        settings_.counterHost = "127.0.0.1:" + std::to_string(demo_.Port());
        client_ = std::make_unique<search::SearchClient>(controls_, settings_, counterPage_);
        controls_.SetHandlers(client_.get());
    }

    demo::DemoServer demo_;
    support::EventingControls controls_;
    search::Settings settings_;
    search::Text counterPage_;
    std::unique_ptr<search::SearchClient> client_;
};

TEST_F(DemoRoundTrip, StartUpShowsCountsAnnouncementAndHotKeywords)
{
    client_->OnMainWindowCreated();
    ASSERT_TRUE(client_->WaitIdle(kDeadline));

    const demo::VisitCounts counts = demo_.Service().Counts();
    EXPECT_EQ(counts.total, 1);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签3), Utf8ToGbk("累计访问：1"));
    EXPECT_EQ(controls_.Caption(ControlId::透明标签4), Utf8ToGbk("今天访问：1"));
    const demo::Catalogue& catalogue = demo_.Service().GetCatalogue();
    EXPECT_EQ(controls_.Caption(ControlId::透明标签2), Utf8ToGbk(catalogue.Announcement()));

    std::vector<Row> expected;
    for (const demo::KeywordGroup& group : catalogue.HotKeywords()) {
        for (const std::string& keyword : group.keywords)
            expected.push_back({Utf8ToGbk(keyword)});
        expected.push_back({std::string(search::kDividerRow)});
    }
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框3), expected);
}

TEST_F(DemoRoundTrip, SearchOpenAHitAndCopyALink)
{
    const auto hits = demo_.Service().GetCatalogue().Search("长安");
    ASSERT_FALSE(hits.empty());
    controls_.SetContent(ControlId::编辑框1, Utf8ToGbk("长安"));
    client_->OnSearchClicked();
    ASSERT_TRUE(client_->WaitIdle(kDeadline));

    const std::vector<Row> rows = controls_.Rows(ControlId::超级列表框1);
    ASSERT_EQ(rows.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        const Row expected = {Utf8ToGbk(hits[i]->type), Utf8ToGbk(hits[i]->title), demo_.Service().DetailUrl(*hits[i])};
        EXPECT_EQ(rows[i], expected);
    }

    // A hit with a password on its first link.
    std::size_t chosen = 0;
    while (chosen < hits.size() && hits[chosen]->links[0].password.empty())
        ++chosen;
    ASSERT_LT(chosen, hits.size());
    const demo::Resource& hit = *hits[chosen];
    controls_.SetCurrentRow(ControlId::超级列表框1, int(chosen));
    client_->OnHitChosen();
    ASSERT_TRUE(client_->WaitIdle(kDeadline));

    EXPECT_EQ(controls_.Caption(ControlId::透明1), Utf8ToGbk(hit.title));
    EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：" + hit.updated));
    EXPECT_EQ(controls_.Picture(ControlId::图片框1), text::ToBytes(demo_.Service().GetPicture(hit.picture).bytes));
    std::vector<Row> links;
    for (const demo::DownloadLink& link : hit.links)
        links.push_back({link.address, link.password});
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), links);

    controls_.SetCurrentRow(ControlId::超级列表框2, 0);
    client_->OnLinkChosen();
    EXPECT_EQ(controls_.Clipboard(), hit.links[0].address);
}

TEST_F(DemoRoundTrip, KeywordWithQueryDelimitersFindsNothingAndSaysSo)
{
    // Sent unencoded, the service would see q=v2.1 and answer every software title.
    ASSERT_FALSE(demo_.Service().GetCatalogue().Search("v2.1").empty());
    controls_.SetContent(ControlId::编辑框1, "v2.1&x=#y");
    client_->OnSearchClicked();
    ASSERT_TRUE(client_->WaitIdle(kDeadline));
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框1).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), search::kNoHitsNotice);
}

} // namespace

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "search/search_client.h"
#include "search/search_texts.h"
#include "support/answers/answers.h"
#include "support/fake_controls/eventing_controls.h"
#include "support/http_server/http_server.h"
#include "support/router/router.h"
#include "support/served_client/served_client_test.h"
#include "text/codepage.h"
#include "text/iconv_handle.h"

// The detail load against real pages over loopback: the charset a page declares, NUL bytes, the
// picture apart from the page, a new search during a load, and what the copy items copy.
namespace {

using namespace std::chrono_literals;
using search::ControlId;
using search::Row;
using search::RowAction;
using searchtest::Json;
using searchtest::Page;
using searchtest::Router;
using support::RecordedRequest;
using support::Reply;
using text::Utf8ToGbk;

constexpr std::chrono::seconds kDeadline{15};
constexpr std::string_view kSearchPath = "//nav/search/list?";

// Runs `condition` until it holds; false when the deadline passed first.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string ToBig5(std::string_view utf8)
{
    text::IconvHandle big5("BIG5-HKSCS", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    const char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    EXPECT_EQ(big5.Convert(in, inLeft, to, toLeft), text::IconvHandle::Result::Done);
    out.resize(out.size() - toLeft);
    return out;
}

std::string ToUtf16Le(std::string_view utf8)
{
    std::string out;
    for (const char16_t unit : text::Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

// A reply that waits for `released` before it answers.
Router::Answer HeldBack(std::shared_future<void> released, Reply reply)
{
    return [released, reply](const RecordedRequest&) {
        released.wait();
        return reply;
    };
}

class DetailLoadTest : public searchtest::ServedClientTest
{
protected:
    DetailLoadTest() : ServedClientTest(kDeadline) {}

    void Search(const std::vector<std::array<std::string, 3>>& hits)
    {
        router_.On(std::string(kSearchPath), Json(support::SearchAnswer(hits)));
        controls_.SetContent(ControlId::编辑框1, "hits");
        Client().OnSearchClicked();
        WaitIdle();
        ASSERT_EQ(controls_.Rows(ControlId::超级列表框1).size(), hits.size());
    }

    // Lists one hit per address and chooses the first.
    void SearchAndChoose(const std::vector<std::string>& addresses)
    {
        std::vector<std::array<std::string, 3>> hits;
        for (std::size_t i = 0; i < addresses.size(); ++i)
            hits.push_back({"电影", "hit" + std::to_string(i), addresses[i]});
        Search(hits);
        ChooseHit(0);
    }

    bool PictureWasSet() const
    {
        for (const auto& call : controls_.Calls()) {
            if (call.operation == "SetPicture" && call.control == ControlId::图片框1 && !call.value.empty())
                return true;
        }
        return false;
    }

    void ExpectDetailEmpty()
    {
        EXPECT_EQ(controls_.Caption(ControlId::透明1), "");
        EXPECT_EQ(controls_.Caption(ControlId::透明2), "");
        EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
        EXPECT_TRUE(controls_.Rows(ControlId::超级列表框2).empty());
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    }
};

// ---- the charset a page declares ------------------------------------------------------------------

TEST_F(DetailLoadTest, APageIsReadInTheCharsetItDeclares)
{
    struct Case
    {
        const char* name;
        std::string contentType;
        std::string meta;                                    // in the page's head
        std::function<std::string(std::string_view)> encode; // UTF-8 to the page's bytes
        std::string password = "繁體中文";
    };
    const auto gbk = [](std::string_view utf8) { return Utf8ToGbk(utf8); };
    const auto utf8 = [](std::string_view page) { return std::string(page); };
    const auto withBom = [](std::string_view page) { return "\xEF\xBB\xBF" + std::string(page); };
    const auto utf16 = [](std::string_view page) { return "\xFF\xFE" + ToUtf16Le(page); };
    const Case cases[] = {
        {"GBK in the header and the meta", "text/html; charset=gbk", "<meta charset=\"gbk\">", gbk},
        {"GBK in the header alone", "text/html;charset=GBK", "", gbk},
        {"GB2312 in an http-equiv meta", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", gbk},
        {"GB18030 with a four-byte character", "text/html; charset=\"GB18030\"", "", gbk, "繁體😀"},
        {"a GBK label in the meta, in capitals", "", "<META CHARSET='X-GBK'>", gbk},
        {"Big5 in the header", "text/html; charset=big5", "", ToBig5},
        {"Big5 in the meta", "text/html", "<meta charset=\"Big5-HKSCS\">", ToBig5},
        {"undeclared UTF-8", "text/html", "", utf8},
        {"UTF-8 with a byte-order mark", "text/html", "", withBom},
        {"UTF-8 in the header over a GBK meta", "text/html; charset=utf-8", "<meta charset=gbk>", utf8},
        {"an unknown charset stays UTF-8", "text/html; charset=koi8-r", "<meta charset=\"nonsense\">", utf8},
        {"a meta past the first 1,024 bytes", "text/html", "<!--" + std::string(1100, '-') + "--><meta charset=gbk>",
         utf8},
        {"UTF-16 by its byte-order mark", "text/html", "", utf16},
    };
    const std::string link = "https://pan.test/s/1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = "<html><head>" + c.meta + "<title>page</title></head><body>\n" +
                                 "<ul><li><span>更新：</span>2024年5月</li></ul>\n<a href=\"" + link + "\">" +
                                 c.password + "</a>\n</body></html>";
        router_.On("/detail/page.html", Page(c.encode(page), c.contentType));
        SearchAndChoose({server_.Url("/detail/page.html")});
        WaitIdle();
        EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：2024年5月"));
        EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), (std::vector<Row>{{link, Utf8ToGbk(c.password)}}));
    }
}

TEST_F(DetailLoadTest, ANulByteIsOneInvalidByteAndHidesNothingAfterIt)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        std::string contentType;
        std::string page;
    };
    const std::string body = "<li><span>更新：</span>2024\0-05</li>\n<a href=\"https://pan.test/s/1\">p\0w</a>\n"s;
    const Case cases[] = {
        {"UTF-8", "text/html", "<html>\0<body>\n"s + body},
        {"GBK", "text/html; charset=gbk", "<html>\0<body>\n"s + Utf8ToGbk(body)},
        {"Big5", "text/html; charset=big5", "<html>\0<body>\n"s + ToBig5(body)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.On("/detail/nul.html", Page(c.page, c.contentType));
        SearchAndChoose({server_.Url("/detail/nul.html")});
        WaitIdle();
        EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：2024\uFFFD-05"));
        EXPECT_EQ(controls_.Rows(ControlId::超级列表框2),
                  (std::vector<Row>{{"https://pan.test/s/1", Utf8ToGbk("p\uFFFDw")}}));
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    }
}

// ---- the picture follows on its own -----------------------------------------------------------------

std::string PageWithPicture(std::string_view pictureAddress, std::string_view link = "https://pan.test/s/1")
{
    return "<html><body>\n<img src=\"" + std::string(pictureAddress) +
           "\" alt=\"p\">\n<li><span>更新：</span>2024</li>\n<a href=\"" + std::string(link) + "\">pw</a>\n";
}

TEST_F(DetailLoadTest, TheLinksNameAndUpdateTimeDoNotWaitForThePicture)
{
    struct Case
    {
        const char* name;
        Reply picture;
    };
    Reply dripping = Page(std::string(10000, 'p'), "image/png");
    dripping.mode = Reply::Mode::Slow;
    dripping.pieceDelay = 200ms;
    const Case cases[] = {{"a host that never answers", searchtest::Stalled()}, {"a host that drips", dripping}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.On("/pic/slow.png", c.picture);
        router_.On("/detail/1", Page(PageWithPicture(server_.Url("/pic/slow.png"))));
        const std::size_t picturesBefore = server_.RequestsTo("/pic/slow.png").size();
        SearchAndChoose({server_.Url("/detail/1")});
        ASSERT_TRUE(WaitFor([&] { return !controls_.Rows(ControlId::超级列表框2).empty(); }));
        EXPECT_EQ(controls_.Caption(ControlId::透明1), "hit0");
        EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：2024"));
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "") << "no longer says 正在加载…";
        EXPECT_EQ(controls_.BusyCount(), 0);
        EXPECT_TRUE(WaitFor([&] { return server_.RequestsTo("/pic/slow.png").size() > picturesBefore; }));
        EXPECT_FALSE(Client().WaitIdle(0ms)) << "the picture is still on its way";
        EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
        // A newer choice drops it.
        ChooseHit(-1);
        WaitIdle();
        EXPECT_FALSE(PictureWasSet());
    }
}

TEST_F(DetailLoadTest, APictureStillArrivingAtItsDeadlineIsGivenUp)
{
    // A byte every 100 ms: the idle timer never ends it, and the whole would take 30 minutes.
    Reply dripping = Page(std::string(18000, 'p'), "image/png");
    dripping.mode = Reply::Mode::Slow;
    dripping.pieceDelay = 100ms;
    router_.On("/pic/drip.png", dripping);
    router_.On("/detail/1", Page(PageWithPicture(server_.Url("/pic/drip.png"))));
    Client().SetPictureDeadline(600ms);
    SearchAndChoose({server_.Url("/detail/1")});
    WaitIdle();
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 1u);
    EXPECT_LT(controls_.Picture(ControlId::图片框1).size(), 18000u);
}

TEST_F(DetailLoadTest, ThePictureArrivesAfterThePageAndANewerChoiceDropsIt)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    router_.On("/pic/0.png", HeldBack(released, Page("\x89PNG-zero", "image/png")));
    router_.On("/pic/1.png", Page("\x89PNG-one", "image/png"));
    router_.On("/detail/0", Page(PageWithPicture(server_.Url("/pic/0.png"), "https://pan.test/s/0")));
    router_.On("/detail/1", Page(PageWithPicture(server_.Url("/pic/1.png"), "https://pan.test/s/1")));
    SearchAndChoose({server_.Url("/detail/0"), server_.Url("/detail/1")});
    ASSERT_TRUE(WaitFor([&] { return !server_.RequestsTo("/pic/0.png").empty(); }));
    ChooseHit(1);
    WaitFor([&] { return !controls_.Picture(ControlId::图片框1).empty(); });
    release.set_value();
    WaitIdle();
    EXPECT_EQ(controls_.Picture(ControlId::图片框1), text::ToBytes("\x89PNG-one"));
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), (std::vector<Row>{{"https://pan.test/s/1", "pw"}}));
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "hit1");
}

// ---- a new search during a detail load -------------------------------------------------------------

TEST_F(DetailLoadTest, ANewSearchCancelsTheDetailLoadAndClearsWhatItWouldFill)
{
    enum class HeldAt { Page, Picture, Nothing };
    struct Case
    {
        const char* name;
        HeldAt held;
    };
    const Case cases[] = {
        {"the page still loading", HeldAt::Page},
        {"the page shown, its picture loading", HeldAt::Picture},
        {"everything shown", HeldAt::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        const Reply picture = Page("\x89PNG-old", "image/png");
        const Reply page = Page(PageWithPicture(server_.Url("/pic/old.png"), "https://pan.test/s/old"));
        const auto answer = [&](HeldAt at, const Reply& reply) {
            return c.held == at ? HeldBack(released, reply) : [reply](const RecordedRequest&) { return reply; };
        };
        router_.On("/pic/old.png", answer(HeldAt::Picture, picture));
        router_.On("/detail/old", answer(HeldAt::Page, page));
        SearchAndChoose({server_.Url("/detail/old")});
        if (c.held == HeldAt::Page)
            ASSERT_TRUE(WaitFor([&] { return !server_.RequestsTo("/detail/old").empty(); }));
        else if (c.held == HeldAt::Picture)
            ASSERT_TRUE(WaitFor([&] { return !server_.RequestsTo("/pic/old.png").empty(); }));
        else
            WaitIdle();
        controls_.CopyToClipboard("before");

        router_.On(std::string(kSearchPath), Json(support::SearchAnswer({{"电影", "new", "http://h/new"}})));
        controls_.SetContent(ControlId::编辑框1, "new");
        Client().OnSearchClicked();
        ExpectDetailEmpty();
        release.set_value();
        WaitIdle();
        ASSERT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 1u);
        ExpectDetailEmpty();
        EXPECT_EQ(controls_.BusyCount(), 0);

        // A click where the old links were copies nothing of the old search.
        controls_.SetCurrentRow(ControlId::超级列表框2, 0);
        Client().OnLinkChosen();
        Client().OnRowAction(RowAction::CopyLink, 0);
        Client().OnRowAction(RowAction::CopyAllLinks, -1);
        EXPECT_EQ(controls_.Clipboard(), "before");
        EXPECT_FALSE(c.held != HeldAt::Nothing && PictureWasSet());
        controls_.ClearCalls();
    }
}

// ---- what is copied -----------------------------------------------------------------------------------

TEST_F(DetailLoadTest, LinksFromAPageAndAddressesFromAnAnswerAreCopiedAsOneLine)
{
    const std::string page = "<html><body>\n"
                             "<a href=\"https://pan.test/s/1&#13;&#10;rm -rf ~\">pw&#13;&#10;1</a>\n"
                             "<a href=\"https://pan.test/s/2\r\n\tx&#9;&#x1F;&#1;y\">p\x01w2</a>\n"
                             "</body></html>";
    router_.On("/detail/1", Page(page));
    router_.On(std::string(kSearchPath),
               Json(R"({"result":{"list":[{"title":"page","link":")" + server_.Url("/detail/1") +
                    R"("},)"
                    R"({"title":"名\u0000字\r\n\t二\u001b[31m","link":"http://h/1\r\n\u0007evil\t"}]}})"));
    controls_.SetContent(ControlId::编辑框1, "hits");
    Client().OnSearchClicked();
    WaitIdle();
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 2u);
    ChooseHit(0);
    WaitIdle();
    const std::vector<Row> rows = {{"https://pan.test/s/1rm -rf ~", "pw 1"}, {"https://pan.test/s/2xy", "p\x01w2"}};
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框2), rows);

    struct Case
    {
        const char* name;
        std::function<void()> copy;
        std::string clipboard; // UTF-8
    };
    const Case cases[] = {
        {"a chosen link",
         [&] {
             controls_.SetCurrentRow(ControlId::超级列表框2, 1);
             Client().OnLinkChosen();
         },
         "https://pan.test/s/2xy"},
        {"copy link", [&] { Client().OnRowAction(RowAction::CopyLink, 0); }, "https://pan.test/s/1rm -rf ~"},
        {"copy link with password", [&] { Client().OnRowAction(RowAction::CopyLinkWithPassword, 1); },
         "https://pan.test/s/2xy 提取码: pw2"},
        {"copy all", [&] { Client().OnRowAction(RowAction::CopyAllLinks, -1); },
         "https://pan.test/s/1rm -rf ~ 提取码: pw 1\nhttps://pan.test/s/2xy 提取码: pw2"},
        {"copy password", [&] { Client().OnRowAction(RowAction::CopyPassword, 1); }, "pw2"},
        {"copy hit address", [&] { Client().OnRowAction(RowAction::CopyHitAddress, 1); }, "http://h/1evil"},
        {"copy hit name", [&] { Client().OnRowAction(RowAction::CopyHitName, 1); }, "名字\t二[31m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls_.CopyToClipboard("before");
        c.copy();
        EXPECT_EQ(controls_.Clipboard(), Utf8ToGbk(c.clipboard));
    }
}

} // namespace

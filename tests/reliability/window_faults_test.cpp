#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "search/answers.h"
#include "search/controls.h"
#include "search/search_client.h"
#include "support/answers/answers.h"
#include "support/http_server/http_server.h"
#include "support/lazy_body_server/lazy_body_server.h"
#include "support/pictures/pictures.h"
#include "support/program_window/program_window.h"
#include "support/router/router.h"
#include "support/texts/texts.h"
#include "text/codepage.h"
#include "web/curl_global.h"

namespace {

using namespace std::chrono_literals;
using search::ControlId;
using searchtest::Json;
using searchtest::Page;
using searchtest::Router;
using support::HttpServer;
using support::Q;
using support::RecordedRequest;
using support::Reply;
using support::SearchAnswer;

constexpr int kDeadlineMs = 20000;
// Sanity bounds only: far above what a healthy run shows, low enough to catch a frozen window
// or a body held whole in memory.
constexpr qint64 kStallBoundMs = 2000;
constexpr long kPeakBoundKiB = 1024L * 1024L;

class WindowEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        curl_ = std::make_unique<web::CurlGlobal>();
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override
    {
        application_.reset();
        curl_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "reliability";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<web::CurlGlobal> curl_;
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const kWindow = testing::AddGlobalTestEnvironment(new WindowEnvironment);

const std::string kTwoLinks = "<a href=\"https://pan.test/s/one\" target=\"_blank\">pw01</a>\n"
                              "<a href=\"https://pan.test/s/two\" target=\"_blank\">pw02</a>\n";

// Records the longest gap between ticks of a zero timer, which ticks on every event-loop
// iteration: how long the event loop was kept from running.
class StallMeter
{
public:
    StallMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed());
            clock_.restart();
        });
        clock_.start();
        timer_.start();
    }
    qint64 LongestMs() const { return longest_ / 1000000; }
    double LongestMsExact() const { return static_cast<double>(longest_) / 1e6; }
    // Runs the test's own inspection, which is no work of the program's, outside the measure.
    void Exclude(const std::function<void()>& inspect)
    {
        longest_ = std::max(longest_, clock_.nsecsElapsed());
        inspect();
        clock_.restart();
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Peak resident memory of this process, reset before each row.
void ResetPeakMemory()
{
    // The heap left over from the row before goes back first, so the peak is this row's own.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A figure of /proc/self/status in KiB, such as "VmHWM:" (the peak) or "VmRSS:" (now).
long StatusKiB(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

long PeakMemoryKiB()
{
    return StatusKiB("VmHWM:");
}
long ResidentKiB()
{
    return StatusKiB("VmRSS:");
}

constexpr std::size_t kBodyCap = std::size_t{64} << 20;

// `item` repeated to just under the body cap.
std::string RepeatedUpToCap(std::string_view item)
{
    std::string text;
    text.reserve(kBodyCap);
    while (text.size() + item.size() + 8 < kBodyCap)
        text += item;
    return text;
}

// A server that sends `body` as one whole answer to every request; it holds a single copy, so the
// memory of this process grows only with what the program itself does with the answer.
std::unique_ptr<support::RawServer> AnswerServer(const std::string& body, std::string_view type = "application/json")
{
    return std::make_unique<support::RawServer>("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) +
                                                    "\r\nContent-Length: " + std::to_string(body.size()) +
                                                    "\r\nConnection: close\r\n\r\n" + body,
                                                support::RawServer::Then::Close);
}

// A search answer just under the body cap, `item` repeated as its hits.
std::string CappedAnswer(std::string_view item)
{
    std::string body = R"({"result":{"list":[)";
    body.reserve(kBodyCap);
    while (body.size() + item.size() + 4 < kBodyCap)
        body.append(body.back() == '[' ? "" : ",").append(item);
    return body + "]}}";
}

// The part of the program a fault is applied to.
enum class Target { Search, Counter, Detail, Picture };

// Everything one row may serve its fault from; the main server answers the normal paths.
struct Bench
{
    Router router; // outlives the server, whose threads call it
    HttpServer server;
    std::unique_ptr<HttpServer> secure;
    std::unique_ptr<support::RawServer> raw;
    std::unique_ptr<reliability::LazyBodyServer> lazy;

    std::string SearchTarget(const std::string& keyword) const;
};

class WindowFaults : public testing::Test
{
protected:
    void Open(Bench& bench) { Open(bench.server.BaseUrl(), bench.server.Port()); }

    void Open(const std::string& serviceBase, int counterPort)
    {
        settings_.serviceBase = serviceBase;
        settings_.counterHost = "127.0.0.1:" + std::to_string(counterPort);
        ASSERT_TRUE(program_.Open(settings_, counterPage_));
        window_ = program_.window.get();
        client_ = program_.client.get();
    }

    void Close()
    {
        program_.Close();
        window_ = nullptr;
        client_ = nullptr;
    }

    void TearDown() override { Close(); }

    bool Settle() { return program_.Settle(kDeadlineMs); }

    app::ReportListModel* Model(ControlId id) const { return window_->List(id)->Model(); }
    QString Cell(ControlId id, int row, int column) const { return Model(id)->Cell(row, column); }
    int RowCount(ControlId id) const { return Model(id)->DataRowCount(); }
    // The list shows one more row after its rows, saying `notice`, which cannot be chosen.
    void ExpectLastRowSays(ControlId id, const QString& notice) const
    {
        const app::ReportListModel& model = *Model(id);
        ASSERT_EQ(model.rowCount(), model.DataRowCount() + 1);
        const QModelIndex last = model.index(model.rowCount() - 1, 0);
        EXPECT_EQ(model.data(last, Qt::DisplayRole).toString(), notice);
        EXPECT_EQ(model.flags(last), Qt::NoItemFlags);
        EXPECT_EQ(window_->List(id)->columnSpan(last.row(), 0), model.columnCount());
    }
    QString Notice(ControlId id) const { return Model(id)->Notice(); }
    QString Caption(ControlId id) const { return window_->Label(id)->text(); }

    void TypeAndSearch(const QString& keyword)
    {
        QLineEdit* box = window_->Edit(ControlId::编辑框1);
        // Typed in one go here, where a person's keys would come one per event-loop iteration:
        // the typing stays out of the gap meter, the click that searches does not.
        const auto type = [&] {
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, keyword);
        };
        if (meter_ != nullptr)
            meter_->Exclude(type);
        else
            type();
        QTest::mouseClick(window_->Button(), Qt::LeftButton);
    }

    void ClickRow(ControlId id, int row, int column = 0)
    {
        app::ReportListView* list = window_->List(id);
        list->scrollTo(list->Model()->index(row, column));
        const QRect cell = list->visualRect(list->Model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Every text the window shows, for checking that nothing of a local file got in.
    QString AllShownText() const
    {
        QString all;
        for (const QLabel* label : window_->findChildren<QLabel*>())
            all += label->text() + '\n';
        for (const QLineEdit* edit : window_->findChildren<QLineEdit*>())
            all += edit->text() + '\n';
        for (const ControlId id : {ControlId::超级列表框1, ControlId::超级列表框2, ControlId::超级列表框3}) {
            all += Notice(id) + '\n';
            for (int row = 0; row < RowCount(id); ++row) {
                for (int column = 0; column < Model(id)->columnCount(); ++column)
                    all += Cell(id, row, column) + '\n';
            }
        }
        return all + QGuiApplication::clipboard()->text();
    }

    search::Settings settings_;
    search::Text counterPage_;
    support::ProgramWindow program_;
    StallMeter* meter_ = nullptr; // set while a fault row is measured
    app::MainWindow* window_ = nullptr;
    search::SearchClient* client_ = nullptr;
};

std::string Bench::SearchTarget(const std::string& keyword) const
{
    return "//nav/search/list?version_code=18&dev_id=" + std::string(search::kDefaultDeviceId) +
           "&api_version=1&q=" + keyword;
}

struct FaultRow
{
    const char* name;
    Target target;
    // Serves the fault; returns its address (for the detail page or the picture).
    std::function<std::string(Bench&)> serve;
    // True: the fault holds its request open; the row is ended by the next search or the close.
    bool stalls;
    std::function<void(WindowFaults&, Bench&)> check;
    // What the user does next, measured like the fault itself; runs before the check.
    std::function<void()> then = {};
};

} // namespace

namespace {

struct Measured
{
    std::string name;
    double longestStallMs;
    long peakKiB;
    qint64 durationMs;
};

TEST_F(WindowFaults, EachNetworkFaultLeavesTheWindowWorking)
{
    const QString unreachable = Q("搜索失败：无法连接服务器");
    const QString badAnswer = Q("搜索失败：服务器返回错误");
    const QString pageUnreachable = Q("加载失败：无法打开资源页面");
    auto expectStalled = [this](ControlId list) {
        EXPECT_GT(window_->BusyCount(), 0);
        EXPECT_EQ(RowCount(list), 0);
        EXPECT_EQ(Notice(list), list == ControlId::超级列表框1 ? Q("正在搜索…") : Q("正在加载…"));
    };
    auto expectSearchNotice = [this](const QString& notice) {
        EXPECT_EQ(RowCount(ControlId::超级列表框1), 0);
        EXPECT_EQ(Notice(ControlId::超级列表框1), notice);
    };
    auto expectTwoLinks = [this] {
        ASSERT_EQ(RowCount(ControlId::超级列表框2), 2);
        EXPECT_EQ(Cell(ControlId::超级列表框2, 0, 0), Q("https://pan.test/s/one"));
        EXPECT_EQ(Cell(ControlId::超级列表框2, 1, 1), Q("pw02"));
        EXPECT_EQ(Notice(ControlId::超级列表框2), QString());
    };
    auto expectPageNotice = [this](const QString& notice) {
        EXPECT_EQ(RowCount(ControlId::超级列表框2), 0);
        EXPECT_EQ(Notice(ControlId::超级列表框2), notice);
    };
    auto searchReply = [](Reply reply) {
        return [reply](Bench& bench) {
            bench.router.On(bench.SearchTarget("fault"), reply);
            return std::string();
        };
    };
    // For a large body: made when its row runs, so that the table does not hold every one at once.
    auto searchReplyMade = [](std::function<Reply()> make) {
        return [make](Bench& bench) {
            bench.router.On(bench.SearchTarget("fault"), make());
            return std::string();
        };
    };
    auto pageReply = [](const std::string& path, Reply reply) {
        return [path, reply](Bench& bench) {
            bench.router.On(path, reply);
            return bench.server.Url(path);
        };
    };
    auto replyWith = [](Reply::Mode mode, std::string body, std::string type = "text/html") {
        Reply reply = Page(std::move(body), std::move(type));
        reply.mode = mode;
        return reply;
    };

    std::string longLine = "<html><body>" + kTwoLinks.substr(0, kTwoLinks.find('\n'));
    while (longLine.size() < 20u * 1024u * 1024u)
        longLine += "<span class=\"f\">filler text</span>";
    longLine += kTwoLinks.substr(kTwoLinks.find('\n') + 1, kTwoLinks.size() - kTwoLinks.find('\n') - 2) + "</body>";

    // Answers just under the 64 MiB body cap whose documents would cost the most per byte.
    const auto capped = CappedAnswer;
    const auto cappedNested = [] {
        const std::string head = R"({"result":{"list":)";
        const std::size_t depth = ((64u << 20) - head.size() - 2) / 2;
        return head + std::string(depth, '[') + std::string(depth, ']') + "}}";
    };
    const QString tooLarge = Q("搜索结果过大");

    // 10 M characters, 30 MB in UTF-8.
    std::string longTitle;
    longTitle.reserve(30u * 1024u * 1024u);
    for (int i = 0; i < 10 * 1024 * 1024; ++i)
        longTitle += "长";

    Reply bigHeaders = Page(text::Utf8ToGbk("<b>&nbsp;累计访问：77&#160;</b><b>今天访问：5&#160;</b>"));
    for (int i = 0; i < 60; ++i)
        bigHeaders.headers.emplace_back("X-Padding-" + std::to_string(i), std::string(100, 'p'));

    const std::vector<FaultRow> rows = {
        {"accepts and never answers", Target::Search, searchReply(searchtest::Stalled()), true,
         [&](WindowFaults&, Bench&) { expectStalled(ControlId::超级列表框1); }},
        {"headers then stall", Target::Detail,
         pageReply("/detail/stall", replyWith(Reply::Mode::StallAfterHeaders, "<html>" + kTwoLinks)), true,
         [&](WindowFaults&, Bench&) { expectStalled(ControlId::超级列表框2); }},
        {"closed mid-body", Target::Detail,
         pageReply("/detail/cut", replyWith(Reply::Mode::CloseMidBody, "<html>" + kTwoLinks)), false,
         [&](WindowFaults&, Bench&) { expectTwoLinks(); }},
        {"endless body", Target::Search,
         searchReply(replyWith(Reply::Mode::Endless, R"({"title":"x"},)", "application/json")), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(badAnswer); }},
        {"1 GiB body", Target::Picture,
         [](Bench& bench) {
             bench.lazy = std::make_unique<reliability::LazyBodyServer>(1ull << 30, "image/png");
             return bench.lazy->Url("/pic/huge.png");
         },
         false,
         [&](WindowFaults&, Bench& bench) {
             EXPECT_TRUE(window_->Picture(ControlId::图片框1)->Picture().isNull());
             expectTwoLinks();
             EXPECT_LT(bench.lazy->BytesSent(), 1ull << 30);
         }},
        {"1 GiB search answer behind a redirect", Target::Search,
         [](Bench& bench) {
             bench.lazy = std::make_unique<reliability::LazyBodyServer>(1ull << 30, "application/json");
             bench.router.On(bench.SearchTarget("fault"), Reply::Redirect(bench.lazy->Url("/huge.json")));
             return std::string();
         },
         false, [&](WindowFaults&, Bench&) { expectSearchNotice(badAnswer); }},
        {"1 GiB counter page", Target::Counter,
         [](Bench& bench) {
             bench.lazy = std::make_unique<reliability::LazyBodyServer>(1ull << 30, "text/html");
             bench.router.On("/count1/count.asp?", Reply::Redirect(bench.lazy->Url("/count.asp")));
             return std::string();
         },
         false,
         [&](WindowFaults&, Bench&) {
             EXPECT_EQ(Caption(ControlId::透明标签3), Q("累计访问："));
             EXPECT_EQ(Caption(ControlId::透明标签4), Q("今天访问："));
         }},
        {"endless detail page", Target::Detail,
         pageReply("/detail/endless", replyWith(Reply::Mode::Endless, "<p>" + kTwoLinks + "</p>")), false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框2), search::kMaxLinkRows);
             EXPECT_EQ(Cell(ControlId::超级列表框2, 0, 0), Q("https://pan.test/s/one"));
             EXPECT_EQ(Cell(ControlId::超级列表框2, search::kMaxLinkRows - 1, 1), Q("pw02"));
             ExpectLastRowSays(ControlId::超级列表框2, Q("只列出了前 20000 条连接"));
         }},
        {"search answer with 400000 hits", Target::Search,
         [](Bench& bench) {
             std::vector<std::array<std::string, 3>> hits(400000, {"t", "n", "http://h/x"});
             hits.front() = {"电影", "第一", "http://h/first"};
             bench.router.On(bench.SearchTarget("fault"), Json(SearchAnswer(hits)));
             return std::string();
         },
         false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框1), search::kMaxHitRows);
             EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1), Q("第一"));
             EXPECT_EQ(Cell(ControlId::超级列表框1, search::kMaxHitRows - 1, 2), Q("http://h/x"));
             ExpectLastRowSays(ControlId::超级列表框1, Q("只列出了前 20000 条结果"));
         }},
        {"64 MiB answer of nested arrays", Target::Search, searchReplyMade([=] { return Json(cappedNested()); }), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(tooLarge); }},
        {"64 MiB answer of numbers", Target::Search, searchReplyMade([=] { return Json(capped("1")); }), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(tooLarge); }},
        {"64 MiB answer of empty hits", Target::Search, searchReplyMade([=] { return Json(capped("{}")); }), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(tooLarge); }},
        {"64 MiB answer of empty strings", Target::Search, searchReplyMade([=] { return Json(capped("\"\"")); }), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(tooLarge); }},
        {"64 MiB answer of small objects", Target::Search, searchReplyMade([=] { return Json(capped(R"({"a":1})")); }),
         false, [&](WindowFaults&, Bench&) { expectSearchNotice(tooLarge); }},
        {"64 MiB detail page of tiny link elements", Target::Detail,
         [](Bench& bench) {
             bench.raw = AnswerServer(RepeatedUpToCap("<a href='u'>p</a>\n"), "text/html");
             return bench.raw->Url("/detail/tiny");
         },
         false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框2), search::kMaxLinkRows);
             ExpectLastRowSays(ControlId::超级列表框2, Q("只列出了前 20000 条连接"));
         }},
        {"64 MiB page of empty link elements, UTF-16", Target::Detail,
         [](Bench& bench) {
             bench.raw = AnswerServer("\xF0\x9F\x98\x80" + RepeatedUpToCap("<a href=''></a>"), "text/html");
             return bench.raw->Url("/detail/empty");
         },
         false, [&](WindowFaults&, Bench&) { expectPageNotice(Q("页面只读取了一部分，可能还有链接未列出")); }},
        {"header block over 5000 bytes", Target::Counter,
         [bigHeaders](Bench& bench) {
             bench.router.On("/count1/count.asp?", bigHeaders);
             return std::string();
         },
         false,
         [&](WindowFaults&, Bench&) {
             EXPECT_EQ(Caption(ControlId::透明标签3), Q("累计访问：77"));
             EXPECT_EQ(Caption(ControlId::透明标签4), Q("今天访问：5"));
         }},
        {"redirect loop", Target::Search,
         [](Bench& bench) {
             bench.router.On(bench.SearchTarget("fault"),
                             Reply::Redirect(bench.server.Url(bench.SearchTarget("fault"))));
             return std::string();
         },
         // A redirection that never arrives is a failed exchange, not an answer; the list says why.
         false, [&](WindowFaults&, Bench&) { expectSearchNotice(Q("搜索失败：重定向次数过多")); }},
        {"redirect to file:///etc/passwd", Target::Detail,
         pageReply("/detail/local", Reply::Redirect("file:///etc/passwd")), false,
         [&](WindowFaults&, Bench&) { expectPageNotice(pageUnreachable); }},
        {"hit address file:///etc/passwd", Target::Detail, [](Bench&) { return std::string("file:///etc/passwd"); },
         false, [&](WindowFaults&, Bench&) { expectPageNotice(pageUnreachable); }},
        {"https with an untrusted certificate", Target::Detail,
         [](Bench& bench) {
             bench.secure = std::make_unique<HttpServer>(HttpServer::Scheme::Https);
             bench.secure->SetHandler([](const RecordedRequest&, Reply& reply) { reply = Page("<html>" + kTwoLinks); });
             return bench.secure->Url("/detail/secure.html");
         },
         false,
         [&](WindowFaults&, Bench& bench) {
             expectPageNotice(pageUnreachable);
             EXPECT_TRUE(bench.secure->WaitForFailedHandshakes(1, 0s));
         }},
        {"body with NUL bytes", Target::Search,
         searchReply(Json(SearchAnswer({{"电影", "零字节", "http://h/nul"}}) + std::string("\0{\"junk\"", 8))), false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框1), 1);
             EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1), Q("零字节"));
         }},
        {"body not UTF-8", Target::Search,
         searchReply(Json(SearchAnswer({{"\xB5\xE7\xD3\xB0", "\xD6\xD0\xCE\xC4\xFF\xFE", "http://h/gbk"}}))), false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框1), 1);
             EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 2), Q("http://h/gbk"));
         }},
        {"answer not JSON", Target::Search, searchReply(Page("<html><body>502 Bad Gateway</body></html>")), false,
         [&](WindowFaults&, Bench&) { expectSearchNotice(badAnswer); }},
        {"detail page of 20 MB on one line", Target::Detail, pageReply("/detail/long", Page(longLine)), false,
         [&](WindowFaults&, Bench&) { expectTwoLinks(); }},
        {"hit title of 30 MB", Target::Search,
         [&longTitle](Bench& bench) {
             bench.router.On(bench.SearchTarget("fault"), Json(SearchAnswer({{"电影", longTitle, "http://h/long"},
                                                                             {"电影", "短", "http://h/short"}})));
             return std::string();
         },
         false,
         [&](WindowFaults&, Bench&) {
             ASSERT_EQ(RowCount(ControlId::超级列表框1), 2);
             EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1).size(), 10 * 1024 * 1024);
             EXPECT_TRUE(Caption(ControlId::透明1).startsWith(Q("长长长")));
         },
         // Chosen, the name goes to the label above the picture too.
         [&] {
             ClickRow(ControlId::超级列表框1, 0, 1);
             ASSERT_TRUE(Settle());
         }},
        {"preview picture: 5700 x 5700 progressive JPEG", Target::Picture,
         pageReply("/pic/large.jpg",
                   [] {
                       const search::Bytes& jpeg = support::LargeProgressiveJpeg();
                       return Page(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
                   }()),
         false,
         [&](WindowFaults&, Bench&) {
             const app::PictureBox* preview = window_->Picture(ControlId::图片框1);
             EXPECT_EQ(preview->Picture().size(), preview->InnerRect().size());
             expectTwoLinks();
         }},
        {"preview picture that is not an image", Target::Picture,
         pageReply("/pic/fake.png", Page("<html>not a picture</html>", "image/png")), false,
         [&](WindowFaults&, Bench&) {
             EXPECT_TRUE(window_->Picture(ControlId::图片框1)->Picture().isNull());
             EXPECT_EQ(Caption(ControlId::透明2), Q("更新时间：2020-01-02"));
             expectTwoLinks();
         }},
    };

    std::vector<Measured> measured;
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        Bench bench;
        bench.router.Attach(bench.server);
        bench.router.On("/", Page("fallback"));
        bench.router.On(bench.SearchTarget("next"), Json(SearchAnswer({{"电影", "下一个", "http://h/next"}})));
        const std::string fault = row.serve(bench);
        if (row.target == Target::Detail)
            bench.router.On(bench.SearchTarget("hits"), Json(SearchAnswer({{"电影", "故障页", fault}})));
        if (row.target == Target::Picture) {
            bench.router.On("/detail/picture.html", Page("<html><body>\n<img src=\"" + fault +
                                                         "\" alt=\"p\">\n<li><span>更新：</span>2020-01-02</li>\n" +
                                                         kTwoLinks + "</body></html>"));
            bench.router.On(bench.SearchTarget("hits"),
                            Json(SearchAnswer({{"电影", "故障图", bench.server.Url("/detail/picture.html")}})));
        }

        ResetPeakMemory();
        Open(bench);
        if (row.target != Target::Counter) {
            ASSERT_TRUE(Settle());
        }
        StallMeter meter;
        meter_ = &meter;
        QElapsedTimer clock;
        clock.start();
        const std::size_t before = bench.server.Requests().size();
        switch (row.target) {
        case Target::Search:
            TypeAndSearch(QStringLiteral("fault"));
            break;
        case Target::Counter:
            break;
        case Target::Detail:
        case Target::Picture:
            TypeAndSearch(QStringLiteral("hits"));
            ASSERT_TRUE(
                support::WaitWithEventLoop([this] { return RowCount(ControlId::超级列表框1) == 1; }, kDeadlineMs));
            ClickRow(ControlId::超级列表框1, 0, 1);
            break;
        }
        if (row.stalls) {
            ASSERT_TRUE(bench.server.WaitForRequests(before + 1 + (row.target == Target::Detail ? 1 : 0),
                                                     std::chrono::milliseconds(kDeadlineMs)));
            // The window keeps running while the request hangs.
            support::WaitWithEventLoop([] { return false; }, 300);
        } else {
            ASSERT_TRUE(Settle());
        }
        if (row.then)
            row.then();
        meter.Exclude([&] { row.check(*this, bench); });

        TypeAndSearch(QStringLiteral("next"));
        EXPECT_TRUE(support::WaitWithEventLoop(
            [this] {
                return RowCount(ControlId::超级列表框1) == 1 && Cell(ControlId::超级列表框1, 0, 1) == Q("下一个");
            },
            kDeadlineMs));
        meter.Exclude([&] { EXPECT_FALSE(AllShownText().contains(QStringLiteral("root:"))); });

        const qint64 stall = meter.LongestMs();
        const double stallExact = meter.LongestMsExact();
        meter_ = nullptr;
        Close();
        const long peak = PeakMemoryKiB();
        EXPECT_LT(stall, kStallBoundMs);
        EXPECT_LT(peak, kPeakBoundKiB);
        measured.push_back({row.name, stallExact, peak, clock.elapsed()});
    }

    std::printf("%-44s %16s %14s %10s\n", "fault", "longest stall ms", "peak RSS MiB", "row ms");
    for (const Measured& m : measured)
        std::printf("%-44s %16.2f %14.1f %10lld\n", m.name.c_str(), m.longestStallMs,
                    static_cast<double>(m.peakKiB) / 1024.0, static_cast<long long>(m.durationMs));
    // One figure line for the benchmark report: the worst row, by name.
    const auto worst = std::max_element(measured.begin(), measured.end(), [](const Measured& a, const Measured& b) {
        return a.longestStallMs < b.longestStallMs;
    });
    if (worst != measured.end())
        std::printf("ui_gap_fault_worst %.2f ms %s\n", worst->longestStallMs, worst->name.c_str());
}

} // namespace

namespace {

std::string KeywordOf(const RecordedRequest& request)
{
    return request.target.substr(request.target.rfind("q=") + 2);
}

TEST_F(WindowFaults, FiftyQuickHotKeywordChoicesLeaveOnlyTheNewestRows)
{
    constexpr int kChoices = 50;
    Bench bench;
    bench.router.Attach(bench.server);
    bench.router.On("/", Page("fallback"));
    std::string keywords;
    for (int i = 0; i < kChoices; ++i)
        keywords += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\"";
    bench.router.On("//nav/sys/indexconfig?", Json(R"({"result":{"hotKeyword":[{"keywords":[)" + keywords + "]}]}}"));
    // Slow answers whose delays do not follow the order of the requests.
    bench.router.On(bench.SearchTarget(""), [](const RecordedRequest& request) {
        const std::string keyword = KeywordOf(request);
        Reply reply = Json(SearchAnswer({{"电影", keyword + "-a", "http://h/" + keyword + "/a"},
                                         {"软件", keyword + "-b", "http://h/" + keyword + "/b"}}));
        reply.mode = Reply::Mode::Slow;
        reply.pieceSize = 24;
        reply.pieceDelay = std::chrono::milliseconds(std::hash<std::string>{}(keyword) % 40);
        return reply;
    });
    Open(bench);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(RowCount(ControlId::超级列表框3), kChoices + 1);

    StallMeter meter;
    const std::size_t before = bench.server.Requests().size();
    // Each choice comes once the one before is on the wire, so many slow answers are under way.
    for (int i = 0; i < kChoices; ++i) {
        ClickRow(ControlId::超级列表框3, i);
        const std::size_t sent = before + static_cast<std::size_t>(i) + 1;
        ASSERT_TRUE(support::WaitWithEventLoop([&] { return bench.server.Requests().size() >= sent; }, kDeadlineMs));
    }
    ASSERT_TRUE(Settle());

    const QString newest = QStringLiteral("k%1").arg(kChoices - 1);
    EXPECT_EQ(window_->Edit(ControlId::编辑框1)->text(), newest);
    ASSERT_EQ(RowCount(ControlId::超级列表框1), 2);
    EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1), newest + "-a");
    EXPECT_EQ(Cell(ControlId::超级列表框1, 1, 1), newest + "-b");
    EXPECT_EQ(Notice(ControlId::超级列表框1), QString());
    EXPECT_EQ(window_->BusyCount(), 0);
    std::size_t searches = 0;
    for (const RecordedRequest& request : bench.server.Requests())
        searches += request.target.find("/nav/search/list?") != std::string::npos;
    EXPECT_EQ(searches, static_cast<std::size_t>(kChoices));
    std::printf("%d hot-keyword choices: %zu searches reached the server, longest UI stall %lld ms\n", kChoices,
                searches, static_cast<long long>(meter.LongestMs()));
}

TEST_F(WindowFaults, AGbkPageShowsAtOnceWhileItsPictureHangsAndANewSearchClearsItsDetail)
{
    support::RawServer silent("", support::RawServer::Then::Hold); // accepts, never answers
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    Bench bench;
    bench.router.Attach(bench.server);
    bench.router.On("/", Page("fallback"));
    const std::string page = "<html><head><meta charset=\"gbk\"></head><body>\n<img src=\"" +
                             silent.Url("/pic/never.png") +
                             "\" alt=\"p\">\n<li><span>更新：</span>2020-01-02</li>\n"
                             "<a href=\"https://pan.test/s/one&#13;&#10;rm -rf ~\">提取码&#10;甲乙</a>\n</body></html>";
    bench.router.On("/detail/gbk.html", Page(text::Utf8ToGbk(page), "text/html; charset=GBK"));
    bench.router.On("/detail/held.html", [released](const RecordedRequest&) {
        released.wait();
        return Page("<html>" + kTwoLinks);
    });
    bench.router.On(bench.SearchTarget("hits"),
                    Json(SearchAnswer({{"电影", "图不来", bench.server.Url("/detail/gbk.html")},
                                       {"电影", "页不来", bench.server.Url("/detail/held.html")}})));
    bench.router.On(bench.SearchTarget("next"), Json(SearchAnswer({{"电影", "下一个", "http://h/next"}})));
    Open(bench);
    ASSERT_TRUE(Settle());
    TypeAndSearch(QStringLiteral("hits"));
    ASSERT_TRUE(support::WaitWithEventLoop([this] { return RowCount(ControlId::超级列表框1) == 2; }, kDeadlineMs));

    ClickRow(ControlId::超级列表框1, 0, 1);
    ASSERT_TRUE(support::WaitWithEventLoop([this] { return RowCount(ControlId::超级列表框2) == 1; }, kDeadlineMs));
    EXPECT_EQ(Caption(ControlId::透明1), Q("图不来"));
    EXPECT_EQ(Caption(ControlId::透明2), Q("更新时间：2020-01-02"));
    EXPECT_EQ(Cell(ControlId::超级列表框2, 0, 1), Q("提取码 甲乙"));
    EXPECT_EQ(Notice(ControlId::超级列表框2), QString());
    EXPECT_EQ(window_->BusyCount(), 0);
    EXPECT_TRUE(silent.WaitForConnections(1)) << "the picture is asked for and never comes";
    EXPECT_TRUE(window_->Picture(ControlId::图片框1)->Picture().isNull());
    // The link goes to the clipboard as one line.
    ClickRow(ControlId::超级列表框2, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://pan.test/s/onerm -rf ~"));

    ClickRow(ControlId::超级列表框1, 1, 1);
    ASSERT_TRUE(
        support::WaitWithEventLoop([&] { return !bench.server.RequestsTo("/detail/held.html").empty(); }, kDeadlineMs));
    EXPECT_EQ(Notice(ControlId::超级列表框2), Q("正在加载…"));
    TypeAndSearch(QStringLiteral("next"));
    ASSERT_TRUE(support::WaitWithEventLoop(
        [this] { return RowCount(ControlId::超级列表框1) == 1 && Cell(ControlId::超级列表框1, 0, 1) == Q("下一个"); },
        kDeadlineMs));
    release.set_value();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(RowCount(ControlId::超级列表框2), 0);
    EXPECT_EQ(Notice(ControlId::超级列表框2), QString());
    EXPECT_EQ(Caption(ControlId::透明1), QString());
    EXPECT_EQ(Caption(ControlId::透明2), QString());
    EXPECT_TRUE(window_->Picture(ControlId::图片框1)->Picture().isNull());
    EXPECT_EQ(window_->BusyCount(), 0);
    Close();
}

TEST_F(WindowFaults, ClosingWithTwentyWorkersOnAStalledServerJoinsThemPromptly)
{
    constexpr std::size_t kWorkers = 20;
    support::RawServer stalled("", support::RawServer::Then::Hold);
    Open(stalled.BaseUrl(), stalled.Port());
    // The counter and home-configuration requests, then one search after another, every one left hanging.
    ASSERT_TRUE(stalled.WaitForConnections(2, std::chrono::milliseconds(kDeadlineMs)));
    for (std::size_t i = 2; i < kWorkers; ++i) {
        TypeAndSearch(QStringLiteral("s%1").arg(i));
        ASSERT_TRUE(stalled.WaitForConnections(i + 1, std::chrono::milliseconds(kDeadlineMs)));
    }
    EXPECT_FALSE(client_->WaitIdle(std::chrono::milliseconds(0)));

    QElapsedTimer clock;
    clock.start();
    window_->close();
    program_.client.reset();
    const qint64 joinedMs = clock.elapsed();
    std::printf("window closed with %zu workers on a stalled server: all joined after %lld ms\n", kWorkers,
                static_cast<long long>(joinedMs));
    EXPECT_LT(joinedMs, kStallBoundMs);
}

} // namespace

namespace {

// The CPU time one thread of this process has run, with its start time: a thread id the system
// hands out again belongs to another thread.
struct ThreadClock
{
    unsigned long long startTicks = 0;
    unsigned long long runNs = 0;
};

bool ReadThreadClock(const std::string& tid, ThreadClock& clock)
{
    std::ifstream stat("/proc/self/task/" + tid + "/stat");
    std::ifstream schedstat("/proc/self/task/" + tid + "/schedstat");
    std::string line;
    if (!std::getline(stat, line) || !(schedstat >> clock.runNs))
        return false;
    // Fields after the name in parentheses; the start time is the 22nd field of the line.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        fields >> skipped;
    return static_cast<bool>(fields >> clock.startTicks);
}

// How much work the threads running at a mark still do after it, until each ends: what a read
// that was told to stop went on to spend. A thread of its own samples every thread of the process
// each millisecond, so a thread's last figure before it ends is kept; the test's own thread (the
// UI thread) and the sampler are left out.
class WorkAfterMark
{
public:
    WorkAfterMark() : sampler_([this] { Run(); })
    {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return samplerTid_ != 0; });
    }
    ~WorkAfterMark()
    {
        stop_ = true;
        sampler_.join();
    }
    WorkAfterMark(const WorkAfterMark&) = delete;
    WorkAfterMark& operator=(const WorkAfterMark&) = delete;

    void Mark()
    {
        const std::lock_guard lock(mutex_);
        followed_.clear();
        for (const auto& [tid, clock] : Sample())
            followed_[tid] = {clock, clock};
    }
    // CPU milliseconds the threads alive at the mark have run since it.
    double Ms()
    {
        const std::lock_guard lock(mutex_);
        Update();
        double ns = 0;
        for (const auto& [tid, clocks] : followed_)
            ns += static_cast<double>(clocks.second.runNs - clocks.first.runNs);
        return ns / 1e6;
    }

private:
    std::map<std::string, ThreadClock> Sample() const
    {
        std::map<std::string, ThreadClock> clocks;
        const std::string self = std::to_string(samplerTid_.load());
        const std::string ui = std::to_string(::getpid());
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            const std::string tid = entry.path().filename().string();
            ThreadClock clock;
            if (tid != self && tid != ui && ReadThreadClock(tid, clock))
                clocks[tid] = clock;
        }
        return clocks;
    }
    void Update()
    {
        for (const auto& [tid, clock] : Sample()) {
            const auto followed = followed_.find(tid);
            if (followed != followed_.end() && followed->second.first.startTicks == clock.startTicks)
                followed->second.second = clock;
        }
    }
    void Run()
    {
        {
            const std::lock_guard lock(mutex_);
            samplerTid_ = ::gettid();
        }
        started_.notify_all();
        while (!stop_) {
            {
                const std::lock_guard lock(mutex_);
                Update();
            }
            std::this_thread::sleep_for(1ms); // the sampling period, not a wait for work
        }
    }

    std::mutex mutex_;
    std::map<std::string, std::pair<ThreadClock, ThreadClock>> followed_;
    std::condition_variable started_;
    std::atomic<pid_t> samplerTid_{0};
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

// Numbers read until the document passes the budget, near the end: a read that is long and
// whose memory grows all along.
std::string NumbersAnswer()
{
    return CappedAnswer("1.25e-3");
}

// About a thousand hits named `name`, each carrying 60,000 bytes the list never shows.
std::string PaddedHitsAnswer(std::string_view name)
{
    const std::string hit = R"({"title":")" + std::string(name) + R"(","link":"http://h/)" + std::string(name) +
                            R"(","tags":[{"title":"t"}],"pad":")" + std::string(60000, 'p') + "\"}";
    return CappedAnswer(hit);
}

// Waits until the `served`-th answer of `server` has been sent whole and the program has gone on to
// what follows the download: a copy of the body (the one handed out, the text the parse reads) or
// the tree has come on top of it. The lowest figure since the answer went out is the base.
bool WaitForReadUnderWay(const support::RawServer& server, std::size_t served, int deadlineMs)
{
    long low = 0;
    return support::WaitWithEventLoop(
        [&] {
            if (server.Played() < served)
                return false;
            const long now = ResidentKiB();
            low = low == 0 ? now : std::min(low, now);
            return now > low + 32 * 1024;
        },
        deadlineMs);
}

// Millions of elements without an address, with a character that takes the UTF-16 search: the
// slowest page to read, in eight stretches. Its picture and update time come first, as on a real
// detail page, so that looking them up ends at once: what a cancelled load still does is then the
// link reading the cancel stops, not two 64 MiB scans for markers that a cancel does not skip.
std::string SlowDetailPage()
{
    const std::string head = "\xF0\x9F\x98\x80<img src=\"\" alt=\"\"><li><span>更新：</span>2026-12-31</li>";
    const std::string_view item = "<a href=''></a>";
    std::string page = head + RepeatedUpToCap(item);
    // As many elements go as the head takes, so the page stays under the body cap.
    page.resize(page.size() - (head.size() + item.size() - 1) / item.size() * item.size());
    return page;
}

class LargeAnswers : public WindowFaults
{
protected:
    // Searches `keyword` once, undisturbed, and gives the work its worker does from the moment its
    // read is seen under way to the end: what an answer caught at that moment still costs when
    // nothing stops it.
    // Opens the window on `bench` with each keyword's search redirected to its address.
    void OpenWithSearches(Bench& bench, const std::vector<std::pair<std::string, std::string>>& searches)
    {
        bench.router.Attach(bench.server);
        bench.router.On("/", Page("fallback"));
        for (const auto& [keyword, address] : searches)
            bench.router.On(bench.SearchTarget(keyword), Reply::Redirect(address));
        Open(bench);
        ASSERT_TRUE(Settle());
    }

    double WorkLeftWhenUndisturbed(const QString& keyword, const support::RawServer& server)
    {
        return WorkLeftWhenUndisturbed([&] { TypeAndSearch(keyword); }, server);
    }
    // The same for what `start` begins and `server` answers.
    double WorkLeftWhenUndisturbed(const std::function<void()>& start, const support::RawServer& server)
    {
        WorkAfterMark work;
        const std::size_t served = server.Played() + 1;
        start();
        if (!WaitForReadUnderWay(server, served, kDeadlineMs))
            return 0;
        work.Mark();
        if (!Settle())
            return 0;
        return work.Ms();
    }
};

TEST_F(LargeAnswers, ClosingWhileA64MiBAnswerIsReadStopsTheRead)
{
    const std::unique_ptr<support::RawServer> answerServer = AnswerServer(NumbersAnswer());
    Bench bench;
    ASSERT_NO_FATAL_FAILURE(OpenWithSearches(bench, {{"big", answerServer->Url("/big.json")}}));
    const double workLeft = WorkLeftWhenUndisturbed(QStringLiteral("big"), *answerServer);
    ASSERT_GT(workLeft, 0);

    WorkAfterMark work;
    TypeAndSearch(QStringLiteral("big"));
    ASSERT_TRUE(WaitForReadUnderWay(*answerServer, 2, kDeadlineMs));
    work.Mark();
    QElapsedTimer clock;
    clock.start();
    window_->close();
    program_.client.reset();
    const qint64 joinedMs = clock.elapsed();
    const double workAfterClose = work.Ms();
    std::printf("window closed while a 64 MiB answer was read: joined after %lld ms, %.1f CPU ms of work after the "
                "close (undisturbed, %.1f)\n",
                static_cast<long long>(joinedMs), workAfterClose, workLeft);
    EXPECT_LT(joinedMs, kStallBoundMs);
    // What remains is copying the body, never the parse that is most of the work.
    EXPECT_LT(workAfterClose, workLeft / 2);
}

TEST_F(LargeAnswers, ThreeQuick64MiBSearchesShowTheNewestAndStopTheOlderReads)
{
    const std::unique_ptr<support::RawServer> olderServer = AnswerServer(NumbersAnswer());
    const std::unique_ptr<support::RawServer> newestServer = AnswerServer(PaddedHitsAnswer("newest"));
    Bench bench;
    ASSERT_NO_FATAL_FAILURE(OpenWithSearches(bench, {{"first", olderServer->Url("/older.json")},
                                                     {"second", olderServer->Url("/older.json")},
                                                     {"third", newestServer->Url("/newest.json")}}));
    const double workLeft = WorkLeftWhenUndisturbed(QStringLiteral("first"), *olderServer);
    ASSERT_GT(workLeft, 0);

    WorkAfterMark superseded;
    ResetPeakMemory();
    const long idle = ResidentKiB();
    QElapsedTimer clock;
    clock.start();
    // The second search comes while the first answer is being read, the third once the second
    // answer is on its way.
    TypeAndSearch(QStringLiteral("first"));
    ASSERT_TRUE(WaitForReadUnderWay(*olderServer, 2, kDeadlineMs));
    superseded.Mark();
    TypeAndSearch(QStringLiteral("second"));
    // The undisturbed search, the first and the second.
    ASSERT_TRUE(olderServer->WaitForConnections(3, std::chrono::milliseconds(kDeadlineMs)));
    TypeAndSearch(QStringLiteral("third"));
    ASSERT_TRUE(Settle());
    const qint64 elapsedMs = clock.elapsed();
    const double work = superseded.Ms();
    const long peakOverIdle = PeakMemoryKiB() - idle;

    ASSERT_GT(RowCount(ControlId::超级列表框1), 1000);
    for (int row = 0; row < RowCount(ControlId::超级列表框1); ++row)
        ASSERT_EQ(Cell(ControlId::超级列表框1, row, 1), QStringLiteral("newest")) << "row " << row;
    EXPECT_EQ(Notice(ControlId::超级列表框1), QString());
    EXPECT_EQ(window_->BusyCount(), 0);
    std::printf("three 64 MiB searches: the newest rows after %lld ms; the first read went on for %.1f CPU ms after "
                "the second search (undisturbed, %.1f); peak %.1f MiB over idle\n",
                static_cast<long long>(elapsedMs), work, workLeft, static_cast<double>(peakOverIdle) / 1024.0);
    EXPECT_LT(work, workLeft / 2);
    // One answer is read at a time, and a superseded one lets go early: within what one answer may take.
    EXPECT_LT(peakOverIdle, 4L * 64 * 1024);
}

TEST_F(LargeAnswers, ASupersededDetailLoadStopsReadingItsPage)
{
    const std::unique_ptr<support::RawServer> slowPage = AnswerServer(SlowDetailPage(), "text/html");
    Bench bench;
    bench.router.On("/detail/quick", Page("<html>" + kTwoLinks));
    bench.router.On(bench.SearchTarget("hits"),
                    Json(SearchAnswer({{"电影", "慢页", slowPage->Url("/detail/slow")},
                                       {"电影", "快页", bench.server.Url("/detail/quick")}})));
    ASSERT_NO_FATAL_FAILURE(OpenWithSearches(bench, {}));
    TypeAndSearch(QStringLiteral("hits"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(RowCount(ControlId::超级列表框1), 2);
    const double workLeft = WorkLeftWhenUndisturbed([&] { ClickRow(ControlId::超级列表框1, 0, 1); }, *slowPage);
    ASSERT_GT(workLeft, 0);
    EXPECT_EQ(Notice(ControlId::超级列表框2), Q("页面只读取了一部分，可能还有链接未列出"));
    EXPECT_EQ(Caption(ControlId::透明2), Q("更新时间：2026-12-31"));

    WorkAfterMark superseded;
    // Another hit first, so that choosing the slow one again loads it.
    ClickRow(ControlId::超级列表框1, 1, 1);
    ASSERT_TRUE(Settle());
    ClickRow(ControlId::超级列表框1, 0, 1);
    ASSERT_TRUE(WaitForReadUnderWay(*slowPage, 2, kDeadlineMs));
    superseded.Mark();
    ClickRow(ControlId::超级列表框1, 1, 1);
    ASSERT_TRUE(Settle());
    const double work = superseded.Ms();
    ASSERT_EQ(RowCount(ControlId::超级列表框2), 2);
    EXPECT_EQ(Cell(ControlId::超级列表框2, 1, 1), Q("pw02"));
    std::printf("superseded 64 MiB detail page: its reading went on for %.1f CPU ms (undisturbed, %.1f)\n", work,
                workLeft);
    // What remains is the conversion and the stretch under way at most.
    EXPECT_LT(work, workLeft / 2);
}

} // namespace

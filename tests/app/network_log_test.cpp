#include "app/network_log.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

#include "support/http_server/http_server.h"
#include "web/failure_report.h"
#include "web/http_request_object_client.h"

namespace {

// What reached Qt's message handler, with its category.
struct Captured
{
    std::mutex mutex;
    QStringList lines;
};
Captured* captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard lock(captured->mutex);
    captured->lines << QString::fromUtf8(context.category) + ": " + message;
}

class NetworkLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        captured = &capture_;
        previous_ = qInstallMessageHandler(&Capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        captured = nullptr;
    }
    QStringList Lines()
    {
        std::lock_guard lock(capture_.mutex);
        return capture_.lines;
    }
    // A loopback address whose port refuses: the server that had it is gone.
    static std::string RefusedUrl(const std::string& target)
    {
        return std::make_unique<support::HttpServer>()->Url(target);
    }

    Captured capture_;
    QtMessageHandler previous_ = nullptr;
    const web::FailureSinkInstallation sink_{&app::LogNetworkFailure};
};

TEST_F(NetworkLog, NamesARefusedConnectionWhenSwitchedOn)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quvarin.*=true"));
    const std::string url = RefusedUrl("/list?dev_id=secret");
    EXPECT_TRUE(web::HttpRequestObjectClient(url).empty());
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    const QString address = QString::fromStdString(url.substr(0, url.find('?')));
    EXPECT_TRUE(lines[0].startsWith("quvarin.network: " + address + " failed: refused")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("secret"));
}

TEST_F(NetworkLog, IsOffByDefault)
{
    EXPECT_TRUE(web::HttpRequestObjectClient(RefusedUrl("/x")).empty());
    EXPECT_TRUE(Lines().isEmpty()) << Lines().join('\n').toStdString();
}

} // namespace

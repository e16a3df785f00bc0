#include "support/qt_app/qt_application.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace apptest {

namespace {

class ApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override { EnsureApplication(); }
    void TearDown() override { application_.reset(); }

    static std::unique_ptr<QApplication> application_;
};

std::unique_ptr<QApplication> ApplicationEnvironment::application_;

int argc = 1;
char name[] = "quvarin-test";
char* argv[] = {name, nullptr};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

void EnsureApplication()
{
    if (QApplication::instance() == nullptr)
        ApplicationEnvironment::application_ = std::make_unique<QApplication>(argc, argv);
}

bool WaitWithoutEvents(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace apptest

#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"

namespace apptest {

// A test with its own main window (no invitation address), shown and exposed before the test runs.
class ShownWindowTest : public testing::Test
{
protected:
    void SetUp() override;

    std::unique_ptr<app::MainWindow> window;
};

} // namespace apptest

// What opening the window loads. Its own binary, so no other test has loaded a plugin before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/main_window.h"
#include "support/pictures/pictures.h"
#include "support/qt_app/qt_application.h"

namespace {

// The image-format plugins mapped into this process, one path a line.
std::string LoadedImagePlugins()
{
    std::ifstream maps("/proc/self/maps");
    std::string loaded;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t at = line.find("/imageformats/");
        if (at != std::string::npos && loaded.find(line.substr(line.find('/'))) == std::string::npos)
            loaded += line.substr(line.find('/')) + "\n";
    }
    return loaded;
}

TEST(WindowStartUp, ShowsItsIconWithoutLoadingAnyImagePlugin)
{
    apptest::EnsureApplication();
    ASSERT_EQ(LoadedImagePlugins(), "");
    // Built, not shown: what the style paints with is the style's business, not the window's.
    const app::MainWindow window{QUrl()};
    EXPECT_FALSE(window.windowIcon().pixmap(48, 48).isNull());
    EXPECT_EQ(LoadedImagePlugins(), "") << "start-up pays for every image format";

    // The first picture that needs a plugin loads it: the probe sees plugins when they are there.
    const text::Bytes jpeg = support::EncodedPicture(support::FilledPicture({8, 8}, Qt::red), "jpeg");
    ASSERT_FALSE(jpeg.empty());
    EXPECT_NE(LoadedImagePlugins(), "");
}

} // namespace

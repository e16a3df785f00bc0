#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/picture_decoder.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/pictures/pictures.h"
#include "support/qt_app/qt_application.h"
#include "support/qt_app/shown_window.h"

namespace {

using search::Bytes;
using search::ControlId;
using support::EncodedPicture;
using support::FilledPicture;
using support::LargeProgressiveJpeg;

constexpr int kDeadlineMs = 20000;
const QSize kPreviewInner(174, 238);

TEST(DecodePicture, ScalesToTheBoxOrGivesNothing)
{
    apptest::EnsureApplication();
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool shown;
    };
    const Case cases[] = {
        {"PNG larger than the box", EncodedPicture(FilledPicture({1000, 800}, Qt::green), "png"), true},
        {"PNG smaller than the box", EncodedPicture(FilledPicture({20, 10}, Qt::green), "png"), true},
        {"5700 x 5700 progressive JPEG", LargeProgressiveJpeg(), true},
        // PNG and JPEG decode straight to a smaller size; BMP only whole, here 64 MB: over the limit.
        {"BMP over the allocation limit", EncodedPicture(FilledPicture({4096, 4096}, Qt::green), "bmp"), false},
        {"BMP within the allocation limit", EncodedPicture(FilledPicture({2000, 2000}, Qt::green), "bmp"), true},
        {"not a picture", Bytes{'<', 'h', 't', 'm', 'l', '>'}, false},
        {"no bytes", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.shown && c.bytes.empty()) << "the test picture could not be made";
        const QImage picture = app::DecodePicture(c.bytes, kPreviewInner);
        EXPECT_EQ(picture.isNull(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(picture.size(), kPreviewInner);
        }
    }
}

class PictureWindow : public apptest::ShownWindowTest
{
protected:
    app::PictureBox& Preview() const { return *window->Picture(ControlId::图片框1); }
    bool WaitDecoded() const
    {
        return QTest::qWaitFor([this] { return !Preview().Decoding(); }, kDeadlineMs);
    }
};

TEST_F(PictureWindow, ALargePictureIsDecodedOffTheUiThreadAtTheBoxSize)
{
    ASSERT_FALSE(LargeProgressiveJpeg().empty());
    window->Controls().SetPicture(ControlId::图片框1, LargeProgressiveJpeg());
    // The call returned before any decoding: the box is empty and waits for its worker.
    EXPECT_TRUE(Preview().Picture().isNull());
    EXPECT_TRUE(Preview().Decoding());
    ASSERT_TRUE(WaitDecoded());
    EXPECT_EQ(Preview().Picture().size(), Preview().InnerRect().size()) << "kept at the size it is shown";
}

TEST_F(PictureWindow, OnlyTheNewestPictureIsShown)
{
    window->Controls().SetPicture(ControlId::图片框1, LargeProgressiveJpeg());
    window->Controls().SetPicture(ControlId::图片框1, EncodedPicture(FilledPicture({40, 40}, Qt::green), "png"));
    ASSERT_TRUE(WaitDecoded());
    const QImage shown = Preview().grab().toImage();
    const QRect inner = Preview().InnerRect();
    EXPECT_EQ(shown.pixelColor(inner.center()), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(inner.topLeft() + QPoint(2, 2)), QColor(Qt::green));

    window->Controls().SetPicture(ControlId::图片框1, Bytes{'n', 'o', 't'});
    EXPECT_TRUE(Preview().Picture().isNull()) << "the old picture goes at once";
    ASSERT_TRUE(WaitDecoded());
    EXPECT_TRUE(Preview().Picture().isNull());
}

} // namespace

// The real window on the screens of tests/app/screens (each run of this test uses one of them:
// sizes, panels-free areas, scales, a second screen): where it opens, and how sharp its pictures are.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/pictures/pictures.h"
#include "support/qt_app/shown_window.h"

namespace {

using search::ControlId;

class WindowOnItsScreen : public apptest::ShownWindowTest
{
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        // The frame is fitted once the window system has decorated the window.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowOnItsScreen, OpensCentredInTheAvailableAreaOrWithItsTopLeftInsideIt)
{
    QScreen* screen = window->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, QGuiApplication::primaryScreen());
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    SCOPED_TRACE(testing::Message() << "area " << area.x() << "," << area.y() << " " << area.width() << "x"
                                    << area.height() << ", frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "x" << frame.height() << ", scale "
                                    << screen->devicePixelRatio());
    EXPECT_TRUE(area.contains(frame.topLeft())) << "the title bar can be reached";
    struct Axis
    {
        const char* name;
        int start, room, outerStart, outer;
    };
    const Axis axes[] = {
        {"horizontal", area.left(), area.width(), frame.left(), frame.width()},
        {"vertical", area.top(), area.height(), frame.top(), frame.height()},
    };
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.name);
        if (a.outer <= a.room) {
            const int before = a.outerStart - a.start;
            const int after = a.start + a.room - (a.outerStart + a.outer);
            EXPECT_GE(before, 0);
            EXPECT_GE(after, 0);
            EXPECT_LE(std::abs(before - after), 1) << "centred";
        } else {
            EXPECT_EQ(a.outerStart, a.start) << "too large: it starts at the area's edge";
        }
    }
    for (QWidget* control :
         {static_cast<QWidget*>(window->Edit(ControlId::编辑框1)), static_cast<QWidget*>(window->Button())}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(area.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
            << "the search box and button are on the screen";
    }
}

TEST_F(WindowOnItsScreen, DecodesThePreviewAtTheBoxsDevicePixelsAndStretchesItToTheBox)
{
    app::PictureBox* preview = window->Picture(ControlId::图片框1);
    const qreal scale = preview->devicePixelRatioF();
    const QSize inner = preview->InnerRect().size();
    const QSize devicePixels(static_cast<int>(std::lround(inner.width() * scale)),
                             static_cast<int>(std::lround(inner.height() * scale)));
    // Finer than the box in both directions, so a decode at the box's logical size would lose detail.
    window->Controls().SetPicture(ControlId::图片框1,
                                  support::EncodedPicture(support::FilledPicture({1000, 1200}, Qt::darkCyan), "png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->Decoding(); }, 10000));
    const QPixmap& picture = preview->Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), devicePixels) << "scale " << scale;
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), scale);
    EXPECT_EQ((picture.deviceIndependentSize().toSize()), inner) << "drawn over the whole box";

    const QImage shown = preview->grab().toImage();
    const QRect area = preview->InnerRect().adjusted(2, 2, -2, -2);
    for (const QPoint at : {area.topLeft(), area.bottomRight(), area.center()}) {
        const QPoint device(static_cast<int>(at.x() * scale), static_cast<int>(at.y() * scale));
        EXPECT_EQ(shown.pixelColor(device), QColor(Qt::darkCyan)) << at.x() << "," << at.y();
    }
}

} // namespace

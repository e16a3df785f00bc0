#include "support/program_window/program_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "app/picture_box.h"
#include "text/codepage.h"

namespace support {

bool ProgramWindow::Open(const search::Settings& settings, search::Text& counterPage)
{
    window = std::make_unique<app::MainWindow>(QUrl(QString::fromStdU16String(text::GbkToUtf16(settings.inviteUrl))));
    client = std::make_unique<search::SearchClient>(window->Controls(), settings, counterPage);
    window->Bind(*client);
    window->NotifyCreated();
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

void ProgramWindow::Close()
{
    if (window)
        window->close();
    client.reset();
    window.reset();
}

bool ProgramWindow::Settle(int deadlineMs)
{
    // Pictures are decoded after the worker that fetched them is done.
    const auto decoding = [this] {
        const QList<app::PictureBox*> boxes = window->findChildren<app::PictureBox*>();
        return std::any_of(boxes.begin(), boxes.end(), [](const app::PictureBox* box) { return box->Decoding(); });
    };
    const bool idle =
        WaitWithEventLoop([&] { return client->WaitIdle(std::chrono::milliseconds(0)) && !decoding(); }, deadlineMs);
    QCoreApplication::processEvents();
    return idle;
}

bool WaitWithEventLoop(const std::function<bool()>& condition, int deadlineMs)
{
    if (condition())
        return true;
    bool met = false;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = condition();
        if (met || clock.elapsed() > deadlineMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return met;
}

} // namespace support

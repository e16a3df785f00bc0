#include "program_window.h"

#include <QCoreApplication>
#include <QTest>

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
    const bool idle = QTest::qWaitFor([this] { return client->WaitIdle(std::chrono::milliseconds(0)); }, deadlineMs);
    QCoreApplication::processEvents();
    return idle;
}

} // namespace support

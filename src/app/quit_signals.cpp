#include "app/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <cerrno>

namespace app {

namespace {

// A signal handler may only write to a descriptor; the UI thread reads the other end.
int signalWriteEnd = -1;
int signalReadEnd = -1;
constexpr std::array kQuitSignals = {SIGTERM, SIGINT};
std::array<struct sigaction, kQuitSignals.size()> previousActions{};

extern "C" void OnQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QWidget& window) : window_(window)
{
    int ends[2];
    if (signalReadEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    struct sigaction action
    {
    };
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &action, &previousActions[i]);
    notifier_ = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::OnSignalled);
}

QuitSignals::~QuitSignals()
{
    if (notifier_ == nullptr)
        return;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    ::close(signalReadEnd);
    ::close(signalWriteEnd);
    signalReadEnd = signalWriteEnd = -1;
}

void QuitSignals::OnSignalled()
{
    char bytes[16];
    while (::read(signalReadEnd, bytes, sizeof bytes) > 0) {
    }
    window_.close();
}

} // namespace app

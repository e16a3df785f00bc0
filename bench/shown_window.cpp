#include "shown_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

namespace bench {

void ShowUntilExposed(QWidget& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (waited.elapsed() > 10000)
            throw std::runtime_error("the window was never shown");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace bench

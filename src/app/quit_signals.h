#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace app {

// While it lives, SIGTERM and SIGINT close `window` as the user would (its closing work runs and
// the message loop ends), so a program told to stop by its session or a service manager still
// exits through its normal clean-up with code 0. One instance at a time.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QWidget& window);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void OnSignalled();

    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app

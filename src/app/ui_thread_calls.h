#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace app {

// Carries work to the UI thread for callers on any thread. On the UI thread a call runs directly;
// from a worker it is posted and the worker waits until it is done. Close() releases every
// waiting worker and makes later calls from workers return at once without running.
// Create it on the UI thread.
class UiThreadCalls
{
public:
    UiThreadCalls();
    ~UiThreadCalls();
    UiThreadCalls(const UiThreadCalls&) = delete;
    UiThreadCalls& operator=(const UiThreadCalls&) = delete;

    bool OnUiThread() const;
    // Runs `work` on the UI thread; false when it did not run to its end because calls are closed.
    bool Run(const std::function<void()>& work);
    // Posts `start` to the UI thread; the call completes when `start`'s finish callback runs, or
    // at Close() even if it never does. For work that keeps nothing of the caller's.
    void RunDetached(std::function<void(std::function<void()> finish)> start);

    // Idempotent; true the first time. Run it on the UI thread.
    bool Close();
    bool IsClosed() const;
    // Workers currently waiting for the UI thread.
    int Waiting() const;

private:
    struct Shared;
    struct Call;

    // Blocks until the call is done or dropped; true when it ran to its end.
    bool Wait(const std::shared_ptr<Call>& call);
    static bool Begin(Shared& shared, Call& call);
    static void Finish(Shared& shared, Call& call);

    std::unique_ptr<QObject> context_;
    std::shared_ptr<Shared> shared_;
};

} // namespace app

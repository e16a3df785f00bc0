#include "app/ui_thread_calls.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace app {

struct UiThreadCalls::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    int waiting = 0;
};

struct UiThreadCalls::Call
{
    enum class State { Pending, Running, Done, Dropped };
    State state = State::Pending;
    // A call whose work reads or writes the worker's own variables must finish before the worker leaves.
    bool keepsCallerData = true;
};

UiThreadCalls::UiThreadCalls() : context_(std::make_unique<QObject>()), shared_(std::make_shared<Shared>()) {}

UiThreadCalls::~UiThreadCalls()
{
    Close();
}

bool UiThreadCalls::OnUiThread() const
{
    return QThread::currentThread() == context_->thread();
}

bool UiThreadCalls::Wait(const std::shared_ptr<Call>& call)
{
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    ++shared.waiting;
    shared.changed.wait(lock, [&] {
        using State = Call::State;
        return call->state == State::Done || call->state == State::Dropped ||
               (shared.closed && (call->state == State::Pending || !call->keepsCallerData));
    });
    if (call->state == Call::State::Pending)
        call->state = Call::State::Dropped;
    --shared.waiting;
    // Read here, under the lock: the UI thread may still look at the call after the worker left.
    return call->state == Call::State::Done;
}

// On the UI thread, before a posted call runs: false (and the caller told) when calls have
// closed or the caller stopped waiting meanwhile.
bool UiThreadCalls::Begin(Shared& shared, Call& call)
{
    std::lock_guard lock(shared.mutex);
    if (call.state != Call::State::Pending)
        return false;
    if (shared.closed) {
        call.state = Call::State::Dropped;
        shared.changed.notify_all();
        return false;
    }
    call.state = Call::State::Running;
    return true;
}

void UiThreadCalls::Finish(Shared& shared, Call& call)
{
    {
        std::lock_guard lock(shared.mutex);
        call.state = Call::State::Done;
    }
    shared.changed.notify_all();
}

bool UiThreadCalls::Run(const std::function<void()>& work)
{
    if (OnUiThread()) {
        work();
        return true;
    }
    auto shared = shared_;
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(shared->mutex);
        if (shared->closed)
            return false;
    }
    // `work` belongs to the waiting worker; it is touched only while the worker still waits.
    QMetaObject::invokeMethod(
        context_.get(),
        [shared, call, &work] {
            if (!Begin(*shared, *call))
                return;
            work();
            Finish(*shared, *call);
        },
        Qt::QueuedConnection);
    return Wait(call);
}

void UiThreadCalls::RunDetached(std::function<void(std::function<void()> finish)> start)
{
    auto shared = shared_;
    auto call = std::make_shared<Call>();
    call->keepsCallerData = false;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->closed)
            return;
    }
    QMetaObject::invokeMethod(
        context_.get(),
        [shared, call, start = std::move(start)] {
            if (!Begin(*shared, *call))
                return;
            start([shared, call] { Finish(*shared, *call); });
        },
        Qt::QueuedConnection);
    Wait(call);
}

bool UiThreadCalls::Close()
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed)
            return false;
        shared_->closed = true;
    }
    shared_->changed.notify_all();
    return true;
}

bool UiThreadCalls::IsClosed() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->closed;
}

int UiThreadCalls::Waiting() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->waiting;
}

} // namespace app

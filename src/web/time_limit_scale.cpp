#include "web/time_limit_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace web {

namespace {

std::atomic<double> scale{1.0};

} // namespace

TimeLimitScaling::TimeLimitScaling(double factor) : previous_(scale.exchange(std::clamp(factor, 1e-6, 1.0))) {}

TimeLimitScaling::~TimeLimitScaling()
{
    scale.store(previous_);
}

long ScaledLimitMs(long ms)
{
    if (ms <= 0) {
        return ms;
    }
    return std::max(1L, std::lround(static_cast<double>(ms) * scale.load(std::memory_order_relaxed)));
}

} // namespace web

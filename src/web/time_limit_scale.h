#pragma once

// Shortens every time limit a transfer applies (connect and idle alike) by one factor while it
// lives, so a test can watch a 60-second limit act in a fraction of that. The program never
// makes one. One at a time; a second one replaces the first until it goes.
namespace web {

class TimeLimitScaling
{
public:
    // factor in (0, 1]; 0.1 turns 30 s into 3 s.
    explicit TimeLimitScaling(double factor);
    ~TimeLimitScaling();
    TimeLimitScaling(const TimeLimitScaling&) = delete;
    TimeLimitScaling& operator=(const TimeLimitScaling&) = delete;

private:
    double previous_;
};

// A limit in milliseconds as transfers apply it: 0 (no limit) stays 0, any other value stays at
// least 1 ms.
long ScaledLimitMs(long ms);

} // namespace web

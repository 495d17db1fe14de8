#pragma once

// Wall time and one-shot timers behind one interface, so rules that depend on time (toast
// life, cache age) run in tests on a clock the test moves by hand.

#include <QList>
#include <functional>
#include <memory>

class Clock {
public:
    // A scheduled call. Destroying the handle cancels the call if it has not run yet.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~Clock() = default;
    // Unix time in seconds.
    virtual double now() const = 0;
    // Runs fire once, on the main thread, after the given number of seconds.
    [[nodiscard]] virtual std::unique_ptr<Timer> singleShot(double seconds, std::function<void()> fire) = 0;

    // The process-wide wall clock.
    static Clock &system();
};

class SystemClock : public Clock {
public:
    double now() const override;
    std::unique_ptr<Timer> singleShot(double seconds, std::function<void()> fire) override;
};

// Time stands still until the test moves it; due timers fire inside advance(), in due order.
class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0);
    ~ManualClock() override;

    double now() const override;
    std::unique_ptr<Timer> singleShot(double seconds, std::function<void()> fire) override;

    void setNow(double seconds);
    void advance(double seconds);
    // Timers scheduled and not yet fired or cancelled.
    int pendingTimers() const;

private:
    struct State;
    class Handle;
    std::shared_ptr<State> d;
};

#pragma once

// Where the main thread is while it stalls. A watcher thread follows the main thread's ticks;
// once they stop for longer than a threshold, it samples the main thread's stack every
// millisecond until they resume (a signal whose handler takes a backtrace). The report names
// the longest stalls and the functions the samples were taken in, so a stall is traced to its
// cause by measurement. A diagnosis aid only: the backtrace is taken inside a signal handler,
// which the C library does not promise to be safe, and one five-round run did crash.

#include <QString>
#include <memory>

class StallStacks {
public:
    // Call on the main thread; samples once a tick is thresholdMs late.
    explicit StallStacks(double thresholdMs);
    ~StallStacks();
    StallStacks(const StallStacks &) = delete;
    StallStacks &operator=(const StallStacks &) = delete;

    // From the main thread's ticker.
    void tick();
    // Stops watching until the next tick: the time between two measured runs is no stall.
    void rest();
    // The longest stalls (at most `stalls`) with the innermost frames of their samples, most
    // frequent first.
    QString report(int stalls = 3, int frames = 14) const;

private:
    struct State;
    std::unique_ptr<State> d;
};
